/*
 * The dialog edits one limit and one automatics flag for each of three modes, plus an SBAS flag
 * for Coarse, showing one mode at a time while the edits of all three keep their values.
 * OnAfterInit fills the edits from the GPS key, the softkeys switch modes or fill in values, and
 * OnOK checks all three limits before it writes anything. Limits are held in metres and scaled
 * only for display and parsing. The limit edit returns its last set number exactly until it is
 * modified, which keeps display rounding out of the change tests in OnOK and OnCancel.
 */
#include "Kelvor/dialogs/setup/GPSAccuracyLimitsDialog.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/DisplayUnits.h"

namespace {

constexpr UINT kUnusedText = 2514;
constexpr UINT kYes = 20082;
constexpr UINT kNo = 20083;
constexpr UINT kModeKeys[3] = {2519, 2520, 2521};
constexpr UINT kSetUnused = 2510;
constexpr UINT kDefaultSet = 1553;
constexpr UINT kGroupTitles[3] = {2507, 2508, 2509};
constexpr UINT kDescriptions[3] = {2511, 2512, 2513};
constexpr UINT kDiagrams[3] = {325, 326, 327};
constexpr UINT kValueErrorTitle = 20300;
constexpr UINT kPressOk = 20509;
constexpr UINT kLimitRange = 2515;
// Indexed by the pair of modes compared in OnOK, not by mode: Fine with Medium, Medium with
// Coarse, Fine with Coarse.
constexpr UINT kOrderTexts[3] = {2516, 2517, 2560};
constexpr UINT kNoModeUsed = 2518;
constexpr UINT kAbandonTitle = 20102;
constexpr UINT kAbandonText = 20103;
constexpr UINT kAbandonWhatToDo = 20104;

std::string LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return std::string(text);
}

CKelvorRegKey* GPSKey() { return GetSectionKey(ESection::eGPS); }

bool IsFeet(int units) { return units == 0 || units == 2; }

}  // namespace

// ---- The edit with a special value ----

CEditDoubleWithSpecialValue::CEditDoubleWithSpecialValue(double special, std::string specialText)
    : m_dSpecial(special), m_strSpecial(std::move(specialText)) {}

// The modified flag is cleared last, so GetValue returns this exact number and not the rounded
// text. A caller that wants the value to count as user input must call SetModify(TRUE) afterwards.
void CEditDoubleWithSpecialValue::SetValue(double value) {
  m_dLastSet = value;
  m_bSpecialShown = value == m_dSpecial;
  m_formatter.UpdateFromDistanceUnits();
  // A scale of 1e308 means that no scale is set, so the value is shown as it is.
  const double shown = m_formatter.m_dScale == 1e308 ? value : value * m_formatter.m_dScale;
  SetText(m_bSpecialShown ? m_strSpecial : m_formatter.Format(shown));
  SetModify(FALSE);
}

// The scale and the decimal count are passed by address; a negative count, meaning no limit on
// decimals, is handed over as 1e308.
double CEditDoubleWithSpecialValue::ParseText() {
  const double decimals = m_formatter.m_nMaxDecimals < 0 ? 1e308 : m_formatter.m_nMaxDecimals;
  return GetDoubleFromWindow(this, &m_formatter.m_dScale, &decimals);
}

// The order of the tests matters. An unmodified edit gives back m_dLastSet, so 0.0333 shown as
// 0.03 still reads 0.0333, and the special text is caught before ParseText could try to read it as
// a number.
double CEditDoubleWithSpecialValue::GetValue() {
  if (!GetModify()) return m_dLastSet;
  if (m_bSpecialShown) return m_dSpecial;
  return ParseText();
}

// Tab is let through so that moving between controls keeps the special text. Any other key clears
// it, and the edit then counts as modified; if it is left empty, GetValue gives 1e308 and the
// range check in OnOK refuses it.
void CEditDoubleWithSpecialValue::LeaveSpecialText(UINT key) {
  if (!m_bSpecialShown || key == VK_TAB) return;
  m_bSpecialShown = false;
  SetText(std::string());
  SetModify(TRUE);
}

void CEditDoubleWithSpecialValue::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  LeaveSpecialText(nChar);
  CQM_Edit::OnKeyDown(nChar, nRepCnt, nFlags);
}

// Normally OnKeyDown has already cleared the special text, and this call does nothing. It matters
// for a character that arrives without a key-down message.
void CEditDoubleWithSpecialValue::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  LeaveSpecialText(nChar);
  CQM_Edit::OnChar(nChar, nRepCnt, nFlags);
}

void CEditDoubleWithSpecialValue::OnKillFocus(CWnd* pNewWnd) {
  // A typed number equal to the special value turns into its text when the focus leaves, so typing
  // 0 ends up as "Unused". The edit stays modified, and GetValue then returns the special value.
  if (GetModify() && !m_bSpecialShown && ParseText() == m_dSpecial) {
    m_bSpecialShown = true;
    SetText(m_strSpecial);
    SetModify(TRUE);
  }
  CQM_Edit::OnKillFocus(pNewWnd);
}

namespace setup {

using namespace regid;

const CRegEntryID& GetAccuracyLimitEntry(int mode) {
  switch (mode) {
    case 0: return GPS::GPSAccuracyFineSigmaLimit;
    case 1: return GPS::GPSAccuracyMediumLimit;
    default: return GPS::GPSAccuracyCoarseLimit;
  }
}

const CRegEntryID& GetAccuracyAutoEntry(int mode) {
  switch (mode) {
    case 0: return GPS::GPSAccuracyFineAllowsAuto;
    case 1: return GPS::GPSAccuracyMediumAllowsAuto;
    default: return GPS::GPSAccuracyCoarseAllowsAuto;
  }
}

// A mode outside 0 to 2 starts from 1. With limits {0, 0, 5} and mode 1, the steps go 1 to 0 to 2
// and stop there. Three steps visit each mode once, so when every limit is 0 the loop ends back at
// the start mode.
int MoveOffUnusedMode(int mode, const std::array<double, 3>& limits) {
  static constexpr int kNext[3] = {2, 0, 1};
  if (mode < 0 || mode > 2) mode = 1;
  for (int tries = 0; tries < 3 && limits[mode] == 0; ++tries) mode = kNext[mode];
  return mode;
}

CGPSAccuracyLimitsDialog::CGPSAccuracyLimitsDialog(int mode, CWnd* parent)
    : CWindowsMessageHandlerAdapter(kDialogId, parent),
      m_limits{{CEditDoubleWithSpecialValue(0.0, LoadText(kUnusedText)),
                CEditDoubleWithSpecialValue(0.0, LoadText(kUnusedText)),
                CEditDoubleWithSpecialValue(0.0, LoadText(kUnusedText))}},
      m_nMode(mode < 0 || mode > 2 ? 0 : mode) {
  const int units = GetDistanceUnits();
  CDistanceUnitsDescriptor descriptor;
  MakeDistanceUnitsDescriptor(units, false, &descriptor);
  for (int i = 0; i < 3; ++i) {
    const CKelvorRegKey* key = GPSKey();
    const CRegEntry<double>* entry = key ? key->GetDoubleEntry(GetAccuracyLimitEntry(i)) : nullptr;
    double value = entry ? entry->GetDefault() : 0.0;
    // In feet the defaults are the nearest round hundredth of a foot.
    if (IsFeet(units) && descriptor.m_dFactor != 0)
      value = std::round(value * descriptor.m_dFactor * 100.0) / 100.0 / descriptor.m_dFactor;
    m_adDefaults[i] = value;
  }
}

void CGPSAccuracyLimitsDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter::DoDataExchange(exchange);
  DDX_Control(exchange, kDiagram, m_diagram);
  for (int i = 0; i < 3; ++i) DDX_Control(exchange, kAutoEdits[i], m_autos[i]);
  DDX_Control(exchange, kSBASEdit, m_sbas);
}

std::string CGPSAccuracyLimitsDialog::FormatDistance(double metres) {
  CDialogDistanceValueScalerFormatter formatter;
  formatter.UpdateFromDistanceUnits();
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  const double shown = formatter.m_dScale == 1e308 ? metres : metres * formatter.m_dScale;
  return formatter.Format(shown) + " " + units.m_strLabel;
}

void CGPSAccuracyLimitsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter::OnAfterInit();
  // This must be known before ShowMode runs, because ShowMode and UpdateSBASRow use it to decide
  // which rows may appear.
  m_bHasControls = QueryControlsState(0) != 0;
  if (!m_bHasControls)
    for (int id : {kAutoLabel, kAutoEdits[0], kAutoEdits[1], kAutoEdits[2], kAutoText, kSBASText})
      if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  const CKelvorRegKey* key = GPSKey();
  for (int i = 0; i < 3; ++i) {
    m_limits[i].Attach(static_cast<UINT>(kLimitEdits[i]), this, eClassDigits | eClassDecimalPoint);
    m_limits[i].SetValue(key ? key->GetDouble(GetAccuracyLimitEntry(i)) : 0.0);
    m_autos[i].SetLabels({{0, kNo}, {1, kYes}});
    m_autos[i].SetValue(key && key->GetBool(GetAccuracyAutoEntry(i)) ? 1 : 0);
    m_autos[i].ShowValue();
  }
  m_sbas.SetLabels({{0, kNo}, {1, kYes}});
  m_sbas.SetValue(key && key->GetBool(GPS::GPSAccuracyCoarseAllowsSBAS) ? 1 : 0);
  m_sbas.ShowValue();
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  SetDlgItemText(kUnit, units.m_strLabel.c_str());
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    for (int i = 0; i < 3; ++i)
      if (auto button = keys->GetButton(i)) button->SetCaption(kModeKeys[i], 0);
    if (auto button = keys->GetButton(kUnusedKey)) button->SetCaption(kSetUnused, 0);
  }
  // Comes last because it shows, hides and focuses edits that have to be attached and filled
  // first.
  ShowMode(m_nMode);
}

// Switching modes only changes visibility and captions, so unsaved input in the other modes is
// kept for OnOK. An index out of range leaves the current mode showing.
void CGPSAccuracyLimitsDialog::ShowMode(int mode) {
  if (mode < 0 || mode > 2) return;
  m_nMode = mode;
  m_diagram.SetDiagram(kDiagrams[mode]);
  for (int i = 0; i < 3; ++i) {
    m_limits[i].ShowWindow(i == mode ? SW_SHOW : SW_HIDE);
    m_autos[i].ShowWindow(i == mode && m_bHasControls ? SW_SHOW : SW_HIDE);
  }
  UpdateSBASRow();
  SetDlgItemText(kGroupBox, LoadText(kGroupTitles[mode]).c_str());
  SetDlgItemText(kDescription, LoadText(kDescriptions[mode]).c_str());
  // The focus is set after the loop has made this edit visible, since a hidden edit could not
  // usefully take input.
  m_limits[mode].SetFocus();
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto button = keys->GetButton(kDefaultKey))
      button->SetCaption(FormatString1(LoadText(kDefaultSet), FormatDistance(m_adDefaults[mode])), 0);
}

void CGPSAccuracyLimitsDialog::UpdateSBASRow() {
  // SBAS matters only where Coarse keeps automatics off.
  const bool shown = m_nMode == eCoarse && m_autos[eCoarse].GetValue() == 0;
  for (int id : {kSBASLabel, kSBASEdit, kSBASText}) {
    const bool text = id == kSBASText;
    // The label and the edit follow the condition alone; the explanatory text also needs automatic
    // controls to be present.
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(shown && (!text || m_bHasControls) ? SW_SHOW : SW_HIDE);
  }
}

BOOL CGPSAccuracyLimitsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Changing the Coarse automatics edit, by hand or by code, can make the SBAS row appear or
  // vanish at once.
  if (LOWORD(wParam) == kAutoEdits[eCoarse] && HIWORD(wParam) == EN_CHANGE) UpdateSBASRow();
  return CWindowsMessageHandlerAdapter::OnCommand(wParam, lParam);
}

void CGPSAccuracyLimitsDialog::SoftkeyReleased(int index) {
  if (index >= 0 && index <= 2) {
    ShowMode(index);
  } else if (index == kUnusedKey) {
    m_limits[m_nMode].SetValue(0.0);
    // SetValue has just cleared the flag. Setting it again makes the edit count as user input.
    m_limits[m_nMode].SetModify(TRUE);
  } else if (index == kDefaultKey) {
    const CKelvorRegKey* key = GPSKey();
    m_limits[m_nMode].SetValue(m_adDefaults[m_nMode]);
    // With the flag set, GetValue parses the text on show instead of returning m_adDefaults
    // directly.
    m_limits[m_nMode].SetModify(TRUE);
    const CRegEntry<bool>* automatics = key ? key->GetBoolEntry(GetAccuracyAutoEntry(m_nMode)) : nullptr;
    if (automatics) {
      m_autos[m_nMode].SetValue(automatics->GetDefault() ? 1 : 0);
      m_autos[m_nMode].ShowValue();
    }
    if (m_nMode == eCoarse)
      if (const CRegEntry<bool>* sbas = key ? key->GetBoolEntry(GPS::GPSAccuracyCoarseAllowsSBAS) : nullptr) {
        m_sbas.SetValue(sbas->GetDefault() ? 1 : 0);
        m_sbas.ShowValue();
      }
    // The row depends on the automatics value, so it is refreshed after the defaults are in place.
    UpdateSBASRow();
  }
}

void CGPSAccuracyLimitsDialog::OnOK() {
  CKelvorRegKey* key = GPSKey();
  // Without a key there is nothing to check against or write to, so the dialog simply closes.
  if (!key) return CWindowsMessageHandlerAdapter::OnOK();
  std::array<double, 3> limits{};
  // Hidden modes are read too, because the checks below compare all three limits.
  for (int i = 0; i < 3; ++i) limits[i] = m_limits[i].GetValue();
  if (limits[0] == 0 && limits[1] == 0 && limits[2] == 0) {
    ShowMessageBox(kValueErrorTitle, kNoModeUsed, kPressOk);
    return;
  }
  CDialogDistanceValueScalerFormatter formatter;
  formatter.UpdateFromDistanceUnits();
  const double scale = formatter.m_dScale == 1e308 ? 1.0 : formatter.m_dScale;
  for (int i = 0; i < 3; ++i) {
    const CRegEntry<double>* entry = key->GetDoubleEntry(GetAccuracyLimitEntry(i));
    if (!entry) continue;
    // 1e308 is finite, so it needs its own test; it stands for an empty or unreadable edit.
    if (std::isfinite(limits[i]) && limits[i] != 1e308 && entry->IsInRange(limits[i])) continue;
    const double step = formatter.m_nMaxDecimals < 0 ? 0.0 : std::pow(10.0, -formatter.m_nMaxDecimals);
    // The printed minimum is nudged upward by 0.4 of the last decimal place: with two decimals,
    // 0.004 is added before formatting. Without a decimal limit the step is 0 and nothing is
    // added.
    const std::string lowest = formatter.Format(entry->GetMin() * scale + 0.4 * step);
    const std::string highest = formatter.Format(entry->GetMax() * scale);
    ShowMessageBox(kValueErrorTitle, kLimitRange, kPressOk, lowest.c_str(), highest.c_str());
    // The faulty limit may belong to a hidden mode, so its mode is brought up for correction.
    ShowMode(i);
    return;
  }
  // The third pair is needed when Medium is unused. With limits {3, 0, 2} the first two pairs are
  // skipped for the zero, and only Fine with Coarse finds that 3 is not below 2. Equal limits are
  // refused as well.
  static constexpr int kPairs[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  for (int p = 0; p < 3; ++p) {
    const int first = kPairs[p][0];
    const int second = kPairs[p][1];
    if (limits[first] == 0 || limits[second] == 0 || limits[first] < limits[second]) continue;
    ShowMessageBox(kValueErrorTitle, kOrderTexts[p], kPressOk);
    const HWND focus = ::GetFocus();
    // If the user is already in one of the two conflicting edits, the view stays there, as either
    // limit can be corrected.
    if (focus != m_limits[first].m_hWnd && focus != m_limits[second].m_hWnd) ShowMode(first);
    return;
  }
  bool written = false;
  const int stored = key->GetByte(GPS::GPSAccuracyCurrentMode);
  // The new limits are used, not the stored ones, so a mode set to unused in this session is left
  // at once. A stored mode out of range is replaced here too.
  const int current = MoveOffUnusedMode(stored, limits);
  if (current != stored) {
    key->SetByte(GPS::GPSAccuracyCurrentMode, static_cast<BYTE>(current), eLogAlways);
    written = true;
  }
  for (int i = 0; i < 3; ++i)
    if (key->GetDouble(GetAccuracyLimitEntry(i)) != limits[i]) {
      key->SetDouble(GetAccuracyLimitEntry(i), limits[i], eLogAlways);
      written = true;
    }
  if (m_bHasControls)
    for (int i = 0; i < 3; ++i) {
      const bool allows = m_autos[i].GetValue() != 0;
      if (key->GetBool(GetAccuracyAutoEntry(i)) != allows) {
        key->SetBool(GetAccuracyAutoEntry(i), allows, eLogAlways);
        written = true;
      }
    }
  // Without controls the automatics edits are not saved, so the stored flag decides.
  const bool coarseAuto =
      m_bHasControls ? m_autos[eCoarse].GetValue() != 0 : key->GetBool(GPS::GPSAccuracyCoarseAllowsAuto);
  // SBAS is stored as off whenever Coarse allows automatics, whatever the hidden SBAS edit still
  // holds.
  const bool sbas = !coarseAuto && m_sbas.GetValue() != 0;
  if (key->GetBool(GPS::GPSAccuracyCoarseAllowsSBAS) != sbas) {
    key->SetBool(GPS::GPSAccuracyCoarseAllowsSBAS, sbas, eLogAlways);
    written = true;
  }
  // The controls re-read the modes before the dialog is gone.
  if (written) PublishConfigurationChange(kConfigurationChange, 0);
  CWindowsMessageHandlerAdapter::OnOK();
}

// Compares with the key as it is now, not with a copy from opening. Without a key nothing counts
// as changed, so OnCancel closes without asking.
bool CGPSAccuracyLimitsDialog::IsAnythingChanged() {
  const CKelvorRegKey* key = GPSKey();
  if (!key) return false;
  for (int i = 0; i < 3; ++i) {
    if (m_limits[i].GetValue() != key->GetDouble(GetAccuracyLimitEntry(i))) return true;
    if ((m_autos[i].GetValue() != 0) != key->GetBool(GetAccuracyAutoEntry(i))) return true;
  }
  return (m_sbas.GetValue() != 0) != key->GetBool(GPS::GPSAccuracyCoarseAllowsSBAS);
}

void CGPSAccuracyLimitsDialog::OnCancel() {
  // The question appears only after a change, and any answer other than OK keeps the dialog open
  // with its input.
  if (IsAnythingChanged() && ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK) return;
  CWindowsMessageHandlerAdapter::OnCancel();
}

}  // namespace setup
