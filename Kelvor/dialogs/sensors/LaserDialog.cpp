/*
 * Picks a dialog template and two strike displays from the fitted mast types, then feeds the
 * displays from a subscription to raw laser strikes. OnAfterInit fills in the captions and the
 * linked offset, hides what the machine lacks, and only then subscribes. The softkey captions and
 * the key handler ask the same questions, bench::IsBenchAvailable and CanReturnToBench, so a key
 * with a blank caption also does nothing here. A return to bench goes out as a request whose wait
 * message blocks further keys and Enter until it is over.
 */
#include "Kelvor/dialogs/sensors/LaserDialog.h"

#include <cmath>
#include <string>

#include "Kelvor/dialogs/bench/OneDBenchDialog.h"
#include "Kelvor/dialogs/bench/SelectBenchSensorDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/format/FormatterTexts.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "devices/handlers/LiftRequests.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/DisplayUnits.h"

namespace sensors {

namespace {

constexpr int kQJ655Mast = 3;

bool IsAbsent(double value) { return !std::isfinite(value) || std::fabs(value) >= 1e300; }

// One such mast on either side is enough, because the template is chosen for the whole dialog.
bool UsesQJ655Template() {
  return ReadByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType) == kQJ655Mast ||
         ReadByte(ESection::eDimensions, regid::Dimensions::CurrentRightMastType) == kQJ655Mast;
}

std::unique_ptr<CLaserStrikeControl> MakeStrikeControl(bool qj655) {
  if (qj655) return std::make_unique<CQJ655LaserStrikeControl>();
  return std::make_unique<CVJ7x5LaserStrikeControl>();
}

bool HasBenchExtension(const CRegEntryID& id) { return !IsAbsent(ReadDouble(ESection::eNavigation, id)); }

}  // namespace

// The base class needs its template number before any member exists, so the number comes from a
// free function, which is called again for m_bQJ655Template. Both flags are const: a change of
// mast type or guidance method shows only in a newly built dialog.
CLaserDialog::CLaserDialog(CWnd* parent)
    : CElectricMastDialog(UsesQJ655Template() ? kQJ655DialogId : kDialogId, parent),
      m_pLeftStrike(MakeStrikeControl(IsQJ655MastFitted(1) || IsQJ655MastFitted(3))),
      m_pRightStrike(MakeStrikeControl(IsQJ655MastFitted(2))),
      m_bQJ655Template(UsesQJ655Template()),
      m_bLinked(CVerticalGuidanceSettings().GetVerticalGuidanceMethod() == kLinkedMethod) {}

// Ends the subscription while the strike controls that ProcessMessage draws into still exist.
CLaserDialog::~CLaserDialog() { m_strikes.Reset(); }

void CLaserDialog::SetBenchSensor(bool left, int sensorType) {
  m_bBenchLeft = left;
  m_nBenchSensorType = sensorType;
  m_bBenchSensorChosen = true;
}

void CLaserDialog::DoDataExchange(CDataExchange* exchange) {
  CElectricMastDialog::DoDataExchange(exchange);
  // Attaches the control objects to their windows. Until then their m_hWnd is null, which is why
  // later code tests it before use.
  DDX_Control(exchange, kLeftStrike, *m_pLeftStrike);
  DDX_Control(exchange, kRightStrike, *m_pRightStrike);
}

void CLaserDialog::HideControl(int id) {
  if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
}

void CLaserDialog::SetSideLabel(int label, int side) {
  // Sensor kinds 3 and 4 name the place themselves and win over the side; for other kinds side 0
  // is left and any other value is right.
  const int kind = GetMastSideSensorKind(side);
  const char* text = kind == 3   ? "Center strike"
                     : kind == 4 ? "Cab strike"
                     : side == 0 ? "Left strike"
                                 : "Right strike";
  if (CWnd* control = GetDlgItem(label)) control->SetWindowText(text);
}

void CLaserDialog::OnAfterInit() {
  CElectricMastDialog::OnAfterInit();
  if (m_bLinked && IsOperatorOptionEnabledInList(kShowLinkedOffsetOption)) {
    CDialogDistanceValueScalerFormatter distance;
    distance.UpdateFromDistanceUnits();
    const double offset = GetLinkedCalibrationOffset();
    // A scale of 1e308 means none is set, and the offset is then formatted unscaled.
    const double scale = distance.m_dScale == 1e308 ? 1.0 : distance.m_dScale;
    const std::string value = IsAbsent(offset) ? formatter_texts::NotAvailable() : distance.Format(offset * scale);
    if (CWnd* control = GetDlgItem(kOffsetValue)) control->SetWindowText(value.c_str());
    CDistanceUnitsDescriptor units;
    MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
    if (CWnd* control = GetDlgItem(kOffsetUnit)) control->SetWindowText(units.m_strLabel.c_str());
  } else if (!m_bQJ655Template) {
    // Reached only with the standard template, when the machine is not linked or the option is
    // off.
    for (int id : {kOffsetLabel, kOffsetValue, kOffsetUnit}) HideControl(id);
  }
  for (int id : {kLeftEdit, kRightEdit})
    if (CWnd* edit = GetDlgItem(id)) edit->SetWindowText("");
  // A side without its mast has no display, and the other side's caption goes with it: a lone
  // caption would name a side the operator cannot compare with.
  if (IsLeftMastFitted()) {
    SetSideLabel(kLeftLabel, 0);
  } else {
    for (int id : {kLeftEdit, kLeftLabel, kRightLabel}) HideControl(id);
    if (m_pLeftStrike->m_hWnd) m_pLeftStrike->ShowWindow(SW_HIDE);
  }
  if (IsRightMastFitted()) {
    // Sets the text only and does not show the control, so a caption hidden above for a missing
    // left mast stays hidden.
    SetSideLabel(kRightLabel, 1);
  } else {
    for (int id : {kRightEdit, kLeftLabel, kRightLabel}) HideControl(id);
    if (m_pRightStrike->m_hWnd) m_pRightStrike->ShowWindow(SW_HIDE);
  }
  HideControl(kLeftEdit);
  HideControl(kRightEdit);
  // Subscribing comes after the controls are labelled and hidden, so the first strike meets a
  // finished dialog.
  m_strikes.Set(this);
  UpdateSoftkeys();
}

bool CLaserDialog::CanReturnToBench() const {
  if (!HasUW755Mast() || !IsMast2DWithoutQJ655()) return false;
  const int left = GetLeftMastState();
  const int right = GetRightMastState();
  // One mast that is not ready refuses the move for both: states 0 and 13 give false even with
  // both extensions stored.
  if (!CanMoveElectricMasts(IsLeftMastUsable(), IsRightMastUsable(), left, right) || left == kMastNotReady ||
      right == kMastNotReady)
    return false;
  // One benched side is enough. With 0.25 stored on the left and 1e308 on the right the answer is
  // still true, provided the left mast is a UW755.
  return (IsLeftMastUW755() && HasBenchExtension(regid::Navigation::LeftElectricMastExtensionAt1DBench)) ||
         (IsRightMastUW755() && HasBenchExtension(regid::Navigation::RightElectricMastExtensionAt1DBench));
}

void CLaserDialog::UpdateSoftkeys() {
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    if (auto button = keys->GetButton(kBenchKey)) button->SetCaption(bench::IsBenchAvailable() ? "Bench" : "", 0);
    if (auto button = keys->GetButton(kReturnKey)) button->SetCaption(CanReturnToBench() ? "Return\n to bench" : "", 0);
  }
  CElectricMastDialog::UpdateSoftkeys();
}

void CLaserDialog::SoftkeyReleased(int index) {
  // Returns before the base class too, so the mast keys are equally dead while a message is up or
  // a request is pending.
  if (IsWaitMessageShown() || IsRequestPending()) return;
  if (index == kBenchKey && bench::IsBenchAvailable()) {
    if (!m_bBenchSensorChosen) {
      bench::CSelectBenchSensorDialog dialog(this);
      dialog.DoModal();
    } else if (m_bLinked && IsAbsent(GetLinkedCalibrationOffset())) {
      ShowMessageBoxStrings("No Linked UW755 Calibration", "No Linked UW755 Calibration",
                            "A Linked UW755 Calibration has not been performed. Perform a Linked UW755 Calibration in "
                            "order to operate in Lift+Lift Linked mode.\n\nPress OK to continue.");
    } else {
      bench::C1DBenchDialog dialog(m_bBenchLeft, m_nBenchSensorType, this);
      dialog.DoModal();
    }
  } else if (index == kReturnKey && CanReturnToBench()) {
    // The number of answers to wait for: two connected masts make 2, one makes 1.
    const int connected = (IsDeviceConnected(kLeftMast) ? 1 : 0) + (IsDeviceConnected(kRightMast) ? 1 : 0);
    StartRequest(std::make_shared<const CSideSpecificRequest>(kReturnToBench, 0, kRequestTimeoutMs, IsLeftMastUW755(),
                                                              IsRightMastUW755()),
                 connected, "Returning mast(s) to bench height ...", "Press Esc to stop the mast(s).");
  }
  // Any index that passes the guard reaches the base class, including the two handled above.
  CElectricMastDialog::SoftkeyReleased(index);
}

void CLaserDialog::OnOK() {
  // Swallows Enter while a message is up, so the dialog cannot be accepted in the middle of a mast
  // move.
  if (IsWaitMessageShown()) return;
  CElectricMastDialog::OnOK();
}

void CLaserDialog::ProcessMessage(std::shared_ptr<const CRawLaserStrike> strike) {
  if (!strike) return;
  CLaserStrikeControl* control = nullptr;
  if (strike->m_nSystemDevice == kLeftReceiver)
    control = m_pLeftStrike.get();
  else if (strike->m_nSystemDevice == kRightReceiver)
    control = m_pRightStrike.get();
  else if (strike->m_nSystemDevice == kMastReceiver)
    control = IsQJ655MastFitted(2) ? m_pRightStrike.get() : m_pLeftStrike.get();
  // A strike from any other device leaves the pointer null and is dropped, as is one whose display
  // has no window yet.
  if (control && control->m_hWnd) control->AddStrike(strike->m_dAbsoluteStrikeHeight);
}

}  // namespace sensors
