/*
 * Keeps the shown accuracy mode in m_nMode, a working copy that is loaded when the dialog opens,
 * moved by the softkeys and stored only by OK. The laser switch is different: it goes to the
 * settings at once and Cancel does not take it back. UpdateSoftkeys decides which keys are offered
 * by giving them a caption or bitmap, and SoftkeyReleased reads exactly that back before it acts,
 * so the two must be changed together. Whatever moves m_nMode has to run both UpdateSoftkeys and
 * RefreshModeDisplay.
 */
#include "Kelvor/dialogs/sensors/GPSDialog.h"

#include <cstdio>

#include "Kelvor/dialogs/setup/GPSAccuracyLimitsDialog.h"
#include "Kelvor/dialogs/setup/LaserTransmitterDialog.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"
#include "settings/schema/DisplayUnits.h"

namespace sensors {

namespace {

using namespace regid;

// This table and the next are indexed by mode, 0 to 2, so the index must be checked first.
constexpr UINT kModeTexts[3] = {2826, 2827, 2828};
constexpr UINT kDiagrams[3] = {428, 429, 430};
constexpr UINT kYes = 20082;
constexpr UINT kNo = 20083;
constexpr UINT kEditModes = 2830;
constexpr UINT kLaserCaption = 2083;
constexpr UINT kLaserOn = 2084;
constexpr UINT kLaserOff = 2085;
constexpr UINT kLaserSetup = 3075;
constexpr UINT kNextModeBitmap = 485;
constexpr UINT kMastPicture = 486;
constexpr UINT kPlainPicture = 472;
constexpr UINT kAbandonTitle = 20102;
constexpr UINT kAbandonText = 20103;
constexpr UINT kAbandonWhatToDo = 20104;
constexpr int kLast3DMethod = 6;

std::string LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return std::string(text);
}

// A limit of 0 marks a mode as not in use; a mode outside 0 to 2 also reads as 0.
double StoredLimit(int mode) {
  if (mode < 0 || mode > 2) return 0.0;
  return ReadDouble(ESection::eGPS, setup::GetAccuracyLimitEntry(mode));
}

// The stored byte is returned unchecked, so users of the result must cope with values above 2.
int StoredMode() { return ReadByte(ESection::eGPS, GPS::GPSAccuracyCurrentMode); }

bool IsOptionEnabled(int option) { return IsOperatorOptionEnabledInList(option); }

}  // namespace

// Tries the other two modes in turn. With limits 0.03, 0 and 0.1, mode 0 skips 1 and gives 2. A
// mode out of range counts as 0. The starting mode's own limit is not tested, so it can come back
// even when it is 0.
int StepToNextUsableMode(int mode) {
  const int start = mode < 0 || mode > 2 ? 0 : mode;
  for (int next = (start + 1) % 3; next != start; next = (next + 1) % 3)
    if (StoredLimit(next) != 0) return next;
  return start;
}

CGPSDialog::CGPSDialog(CWnd* parent) : CElectricMastDialog(kDialogId, parent) {}

void CGPSDialog::DoDataExchange(CDataExchange* exchange) {
  DDX_Control(exchange, kPictureControl, GetPicture());
  DDX_Control(exchange, kDiagram, m_diagram);
  DDX_Control(exchange, kModeText, m_modeText);
  CElectricMastDialog::DoDataExchange(exchange);
}

void CGPSDialog::OnAfterInit() {
  // Loaded before the base class initialises, so that a key update made from there sees the stored
  // mode and not the initial 1.
  m_nMode = StoredMode();
  CElectricMastDialog::OnAfterInit();
  // RefreshModeDisplay sets the automatics text later but never shows the control, so what is
  // hidden here stays hidden.
  if (QueryControlsState(0) == 0)
    for (int id : {kAutoText, kAutoLabel})
      if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  RefreshModeDisplay();
}

void CGPSDialog::LoadPicture() {
  const int mast = GetMastSensorType();
  GetPicture().SetBitmap(mast == 1 || mast == 2 ? kMastPicture : kPlainPicture);
}

bool CGPSDialog::HasLaserKeys() const {
  if (!IsLaserAugmentedSystem()) return false;
  const int method = ReadGuidanceMethod();
  return method >= 0 && method <= kLast3DMethod;
}

int CGPSDialog::ReadGuidanceMethod() const { return CVerticalGuidanceSettings().GetVerticalGuidanceMethod(); }

void CGPSDialog::UpdateSoftkeys() {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  if (keys) {
    if (auto next = keys->GetButton(kNextModeKey)) {
      // The option alone is not enough: with a single mode in use the key would lead nowhere, so
      // it loses its bitmap and SoftkeyReleased ignores it.
      if (IsOptionEnabled(kNextModeOption) && StepToNextUsableMode(m_nMode) != m_nMode) {
        next->SetBitmapId(kNextModeBitmap);
      } else {
        next->DeleteBitmaps();
      }
    }
    if (auto edit = keys->GetButton(kEditModesKey)) {
      // The option's key colour shows the manager which keys operators do not get.
      edit->SetCaption(IsOptionEnabled(kEditModesOption) ? LoadText(kEditModes) : std::string(),
                       static_cast<COLORREF>(GetOperatorOptionSoftkeyStateInList(kEditModesOption)));
    }
    const bool laser = HasLaserKeys();
    if (auto toggle = keys->GetButton(kLaserKey)) {
      const bool used = ReadBool(ESection::eLasers, Lasers::UsedForGuidance);
      // Two texts make up the caption, such as "Laser:" on one line and "Off" on the next. An
      // empty caption withdraws the key.
      toggle->SetCaption(laser && IsOptionEnabled(kLaserOption)
                             ? LoadText(kLaserCaption) + LoadText(used ? kLaserOn : kLaserOff)
                             : std::string(),
                         static_cast<COLORREF>(GetOperatorOptionSoftkeyStateInList(kLaserOption)));
    }
    if (auto setupKey = keys->GetButton(kLaserSetupKey)) {
      const bool offered = laser && IsOptionEnabled(kLaserSetupOption);
      setupKey->SetCaption(offered ? LoadText(kLaserSetup) : std::string(),
                           static_cast<COLORREF>(GetOperatorOptionSoftkeyStateInList(kLaserSetupOption)));
    }
  }
  // The mast keys last: they also enable the captioned keys by the request state.
  CElectricMastDialog::UpdateSoftkeys();
}

void CGPSDialog::RunLaserTransmitterSetup() {
  setup::CLaserTransmitterDialog sheet(this);
  sheet.DoModal();
}

void CGPSDialog::RunAccuracyLimits(int mode) {
  setup::CGPSAccuracyLimitsDialog dialog(mode, this);
  dialog.DoModal();
}

void CGPSDialog::SoftkeyReleased(int index) {
  // While the masts are moving or a message is up, this dialog's own keys do nothing, but the base
  // class still gets the key below.
  if (!IsWaitMessageShown() && !IsRequestPending()) {
    CSoftkeyButtonArray* keys = GetSoftkeyButtons();
    auto button = keys ? keys->GetButton(index) : nullptr;
    const bool offered = button && (!button->GetCaption().empty() || button->GetBitmapId() != 0);
    if (index == kLaserSetupKey && offered) {
      RunLaserTransmitterSetup();
      UpdateSoftkeys();
    } else if (index == kLaserKey && offered) {
      WriteBool(ESection::eLasers, Lasers::UsedForGuidance, !ReadBool(ESection::eLasers, Lasers::UsedForGuidance));
      // Announced after the write, so that a listener reading the setting finds the new value.
      PublishConfigurationChange(kLaserChange, 0);
      UpdateSoftkeys();
    } else if (index == kEditModesKey && offered) {
      RunAccuracyLimits(m_nMode);
      // The settings dialog may have set the shown mode's limit to 0. If Medium is cleared while
      // Coarse is in use, the display goes from 1 to 2; if no other mode is in use, it stays.
      if (StoredLimit(m_nMode) == 0) m_nMode = StepToNextUsableMode(m_nMode);
      UpdateSoftkeys();
      RefreshModeDisplay();
    } else if (index == kNextModeKey && offered) {
      m_nMode = StepToNextUsableMode(m_nMode);
      UpdateSoftkeys();
      RefreshModeDisplay();
    }
  }
  CElectricMastDialog::SoftkeyReleased(index);
}

void CGPSDialog::RefreshModeDisplay() {
  if (!m_hWnd) return;
  // An unknown mode borrows the first mode's text and diagram, but shows a limit of 0 and no
  // automatics.
  const bool known = m_nMode >= 0 && m_nMode <= 2;
  const int mode = known ? m_nMode : 0;
  m_modeText.SetWindowText(LoadText(kModeTexts[mode]).c_str());
  m_diagram.SetDiagram(kDiagrams[mode]);
  const bool coarse = m_nMode == 2;
  for (int id : {kSBASLabel, kSBASText})
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(coarse ? SW_SHOW : SW_HIDE);
  if (coarse)
    SetDlgItemText(kSBASText,
                   LoadText(ReadBool(ESection::eGPS, GPS::GPSAccuracyCoarseAllowsSBAS) ? kYes : kNo).c_str());
  const bool automatics = known && ReadBool(ESection::eGPS, setup::GetAccuracyAutoEntry(mode));
  SetDlgItemText(kAutoText, LoadText(automatics ? kYes : kNo).c_str());
  CDialogDistanceValueScalerFormatter formatter;
  formatter.UpdateFromDistanceUnits();
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  const double limit = known ? StoredLimit(mode) : 0.0;
  // A scale of exactly 1e308 is replaced by 1, so the limit is then shown unscaled.
  const double scale = formatter.m_dScale == 1e308 ? 1.0 : formatter.m_dScale;
  SetDlgItemText(kLimitText, ("+/- " + formatter.Format(limit * scale) + " " + units.m_strLabel).c_str());
}

void CGPSDialog::OnOK() {
  if (IsRequestPending()) return;
  WriteByte(ESection::eGPS, GPS::GPSAccuracyCurrentMode, static_cast<BYTE>(m_nMode));
  // The controls take the mode's rules before the dialog has gone.
  PublishConfigurationChange(kAccuracyChange, 0);
  CElectricMastDialog::OnOK();
}

void CGPSDialog::OnCancel() {
  if (!CanClose()) return;
  // Asks only if the mode differs from the stored one; any answer but IDOK keeps the dialog open.
  if (m_nMode != StoredMode() && ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK) return;
  // Calls CSubscribingDialog directly and so passes over CElectricMastDialog, which is why
  // CanClose has to be tested above.
  CSubscribingDialog::OnCancel();
}

}  // namespace sensors
