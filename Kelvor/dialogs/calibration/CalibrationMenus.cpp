/*
 * Runs calibration choices from the set-up menu: the list of sensor procedures, the choice between
 * valve calibration and valve tuning, and the blade's current bolt hole. RunCalibrationDialog
 * turns a class name into a modal dialog and hands back its result. For the sensor list, the
 * machine facts are read once at opening, filtered into rows, and the code of the selected row
 * picks the procedure. A procedure result of 3 closes the list too and is passed on. The bolt hole
 * dialog keeps the choice in its edit and writes the setting only on OK.
 */
#include "Kelvor/dialogs/calibration/CalibrationMenus.h"

#include <algorithm>

#include "Kelvor/dialogs/calibration/ElectricMastCalibrationWizard.h"
#include "Kelvor/dialogs/calibration/IndividualSensorCalDialog.h"
#include "Kelvor/dialogs/calibration/SensorCalibrationWizard.h"
#include "Kelvor/dialogs/dimensions/BladeAndAntennaDetailsDialog.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/ui/MessageBox.h"
#include "devices/valvetune/AutoTuneDialog.h"
#include "settings/registry/Registry.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"

namespace calibration {

namespace {

constexpr int kInUse = 2;
// Private message that the sensor list posts to its own window; WindowProc handles it.
constexpr UINT kRunSingleRow = WM_APP + 61;
constexpr const char* kNotAvailable = "N/A";

bool InUse(int device) { return GetDeviceExpectation(device) == kInUse; }

}  // namespace

// ---- "Calibrate Sensors" ----

SensorCalMenuFacts ReadSensorCalMenuFacts() {
  SensorCalMenuFacts f;
  const std::shared_ptr<const CMachine> machine = GetMachine();
  // Without a machine this is false, which drops the five blade sensor rows; the two mast rows do
  // not look at it.
  f.m_bBladeSensorCapability = machine && machine->m_bHasAnyBladeSensor;
  f.m_bMillingMachine = ReadMachineType() == eMillerPlaner;
  f.m_bMainfallInUse = InUse(kMainfallSensor);
  f.m_bSlopeInUse = InUse(kBladeSlopeSensor);
  f.m_bPitchInUse = InUse(kBladePitchSensor);
  f.m_bRotationInUse = InUse(kRotationSensor);
  // One mast of type 1 is enough here, whereas the linked calibration below needs both masts to be
  // UW755.
  f.m_bElectricMastType = ReadByte(ESection::eDimensions, regid::Dimensions::LeftMastType) == 1 ||
                          ReadByte(ESection::eDimensions, regid::Dimensions::RightMastType) == 1;
  f.m_bBothMastsUW755 = IsLeftMastUW755() && IsRightMastUW755();
  f.m_nMastSensorType = GetMastSensorType();
  // Each row of the list has one of these seven options. They are collected here so that
  // GetSensorCalRows can work from the facts alone.
  for (int option = 167; option <= 173; ++option)
    if (IsOperatorOptionEnabledInList(option)) f.m_enabledOptions.push_back(option);
  return f;
}

// A row needs both its machine condition and its operator option, and the table order is the order
// on screen. With blade sensors, slope and pitch in use, no milling machine and only options 168
// and 169 enabled, the result is the combined wizard and the blade slope row; pitch stays out
// because 170 is missing.
std::vector<SensorCalRow> GetSensorCalRows(const SensorCalMenuFacts& f) {
  auto on = [&f](int option) {
    return std::find(f.m_enabledOptions.begin(), f.m_enabledOptions.end(), option) != f.m_enabledOptions.end();
  };
  const bool blade = f.m_bBladeSensorCapability;
  const struct {
    const char* text;
    int code;
    bool condition;
    int option;
  } rows[] = {
      {"Mainfall, blade slope and rotation sensors", eProcedureWizard,
       blade && (f.m_bMainfallInUse || f.m_bSlopeInUse || f.m_bRotationInUse) && !f.m_bMillingMachine, 168},
      {"Blade slope sensor", eProcedureBladeSlope, blade && f.m_bSlopeInUse, 169},
      {"Blade pitch sensor", eProcedureBladePitch, blade && f.m_bPitchInUse, 170},
      {"Blade rotation sensor", eProcedureRotation, blade && f.m_bRotationInUse, 171},
      {"Mainfall sensor", eProcedureMainfall, blade && f.m_bMainfallInUse, 172},
      {"Electric mast(s)", eProcedureElectricMasts, f.m_bElectricMastType, 173},
      {"Linked UW755 Calibration", eProcedureLinkedMasts, f.m_bBothMastsUW755 && f.m_nMastSensorType == eDual2D, 167},
  };
  std::vector<SensorCalRow> result;
  for (const auto& row : rows)
    if (row.condition && on(row.option)) result.push_back({row.text, row.code});
  return result;
}

// Each procedure runs modally, so the call returns only when it has closed. Both mast codes open
// the same wizard, and its first argument tells it whether the linked calibration was chosen.
INT_PTR RunSensorCalProcedure(int code, CWnd* parent) {
  switch (code) {
    case eProcedureWizard: {
      CSensorCalibrationWizard wizard(ReadMachineType());
      return wizard.Run(parent);
    }
    case eProcedureBladeSlope: {
      CBladeSlopeSensorCalDialog dialog(parent);
      return dialog.DoModal();
    }
    case eProcedureBladePitch: {
      CBladePitchSensorCalDialog dialog(parent);
      return dialog.DoModal();
    }
    case eProcedureRotation: {
      CRotationSensorCalDialog dialog(parent);
      return dialog.DoModal();
    }
    case eProcedureMainfall: {
      CMainfallSensorCalDialog dialog(parent);
      return dialog.DoModal();
    }
    case eProcedureElectricMasts:
    case eProcedureLinkedMasts: {
      CCalibrateElectricMastWizard wizard(code == eProcedureLinkedMasts, parent);
      return wizard.DoModal();
    }
    // An unknown code opens nothing and counts as cancelled.
    default: return IDCANCEL;
  }
}

CSelectSensorCalMethodDialog::CSelectSensorCalMethodDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {}

void CSelectSensorCalMethodDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CSelectSensorCalMethodDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  // OnOK uses the list position as an index into m_rows, so the strings must stand in the list in
  // the same order as the rows.
  m_rows = GetSensorCalRows(ReadSensorCalMenuFacts());
  m_list.ResetContent();
  for (const SensorCalRow& row : m_rows) m_list.AddString(row.m_strText.c_str());
  // With no rows nothing is selected, and OnOK then does nothing.
  if (!m_rows.empty()) {
    m_list.SetCurSel(0);
    m_list.SetFocus();
  }
  // The only procedure opens at once, once the dialog is up.
  if (m_rows.size() == 1) ::PostMessage(m_hWnd, kRunSingleRow, 0, 0);
}

LRESULT CSelectSensorCalMethodDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunSingleRow) {
    // The message is posted only when there is exactly one row, so front() is valid here.
    const INT_PTR result = RunSensorCalProcedure(m_rows.front().m_nCode, this);
    // The list closes whatever the procedure returned, as there is no other row to go back to;
    // only 3 is passed on as it is.
    GetDialogSheet().EndDialog(result == 3 ? 3 : IDOK);
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CSelectSensorCalMethodDialog::OnOK() {
  const int selected = m_list.GetCurSel();
  // GetCurSel gives a negative value when nothing is selected.
  if (selected < 0 || static_cast<size_t>(selected) >= m_rows.size()) return;
  // Any result but 3 leaves the list open, so the operator can run another procedure.
  if (RunSensorCalProcedure(m_rows[selected].m_nCode, this) == 3) return GetDialogSheet().EndDialog(3);
  m_list.SetFocus();
}

// ---- "Valve Calibration / Valve Tune" ----

CSelectAutoTuneOrValveCalDialog::CSelectAutoTuneOrValveCalDialog(CWnd*)
    : UI::CStandaloneDialog(kDialogId), m_restore(*this) {
  AddBlankSoftkeys(1);
}

void CSelectAutoTuneOrValveCalDialog::DoDataExchange(CDataExchange* exchange) {
  UI::CStandaloneDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CSelectAutoTuneOrValveCalDialog::OnAfterInit() {
  UI::CStandaloneDialog::OnAfterInit();
  GetDialogSheet().SetWindowText("Valve Calibration / Valve Tune");
  SetWindowText("Valve Calibration / Valve Tune");
  ::SetDlgItemText(m_hWnd, kText, "Select the valve calibration or valve tuning option and press OK.");
  m_list.ResetContent();
  const int calibration = m_list.AddString("Valve Calibration");
  // The item data carries the meaning of each entry, so later code does not depend on its position
  // in the list.
  m_list.SetItemData(calibration, kValveCalibration);
  const int tune = m_list.AddString("Valve Tune");
  m_list.SetItemData(tune, kValveTune);
  m_list.SetCurSel(calibration);
  m_list.SetFocus();
  // Selecting from code sends no LBN_SELCHANGE, so m_restore has to be brought in line with the
  // first selection by hand.
  SelectionChanged();
}

void CSelectAutoTuneOrValveCalDialog::SelectionChanged() {
  const int selected = m_list.GetCurSel();
  m_restore.Show(selected >= 0 && static_cast<int>(m_list.GetItemData(selected)) == kValveTune);
}

LRESULT CSelectAutoTuneOrValveCalDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = UI::CStandaloneDialog::WindowProc(message, wParam, lParam);
  // Runs after the base class has handled the message, whose result is returned unchanged.
  if (message == WM_COMMAND && LOWORD(wParam) == kList && HIWORD(wParam) == LBN_SELCHANGE) SelectionChanged();
  return result;
}

void CSelectAutoTuneOrValveCalDialog::OnOK() {
  const int selected = m_list.GetCurSel();
  if (selected < 0) return;
  // The dialog stays open after either choice and the focus goes back to the list.
  if (static_cast<int>(m_list.GetItemData(selected)) == kValveTune)
    CAutoTuneDialog::Run();
  else
    RunValveCalibration();
  m_list.SetFocus();
}

// ---- "Adjust Bolt Hole" ----

bool IsBoltHoleMeasured(int n) {
  const CRegistry* registry = GetRegistry();
  // Without a registry no hole counts as measured, and the bolt hole dialog opens disabled.
  return registry && registry->IsBoltHoleDefined(n);
}

// Each step moves to the next measured hole, wrapping from 7 to 1. From 6, with only 2 and 6
// measured, the tries are 7, 1 and 2, and it stops at 2. The seventh try is the current hole
// itself, so the value stays put when no other hole is measured.
void CBoltHoleEdit::Increment(int steps) {
  for (int step = 0; step < steps; ++step)
    for (int tried = 1; tried <= 7; ++tried) {
      const int next = (m_nValue - 1 + tried) % 7 + 1;
      if (!IsBoltHoleMeasured(next)) continue;
      m_nValue = next;
      break;
    }
  ShowValue();
}

void CBoltHoleEdit::Decrement(int steps) {
  for (int step = 0; step < steps; ++step)
    for (int tried = 1; tried <= 7; ++tried) {
      // Adding 14 keeps the left side of % from going negative, where C++ would give a negative
      // remainder. From 1 the first try is (0 - 1 + 14) % 7 + 1 = 7.
      const int previous = (m_nValue - 1 - tried + 14) % 7 + 1;
      if (!IsBoltHoleMeasured(previous)) continue;
      m_nValue = previous;
      break;
    }
  ShowValue();
}

void CBoltHoleEdit::TypeDigit(int digit, int repeatCount) {
  const int before = m_nValue;
  CEnumEdit::TypeDigit(digit, repeatCount);
  const int typed = m_nValue;
  // The base class may have put an unmeasured number into m_nValue, so the old value is restored
  // first and the typed one must pass SetDefinedValue. A refused digit leaves the value as it was,
  // and the field is redrawn.
  m_nValue = before;
  if (SetDefinedValue(typed)) {
    m_bChangedByKey = true;
  } else {
    ShowValue();
  }
}

bool CBoltHoleEdit::SetDefinedValue(int n) {
  if (n < 1 || n > 7 || !IsBoltHoleMeasured(n)) return false;
  SetNumber(n);
  return true;
}

void CBoltHoleEdit::ShowValue() { ShowText(IsBoltHoleMeasured(m_nValue) ? std::to_string(m_nValue) : kNotAvailable); }

CBladePitchDialog::CBladePitchDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {
  // Stops at the first measured hole. If there is none, the edit is disabled and IsChanged stays
  // false, so OK stores nothing.
  for (int n = 1; n <= 7 && !m_bUsable; ++n) m_bUsable = IsBoltHoleMeasured(n);
}

void CBladePitchDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  // The controls are attached on the first exchange only; later ones find the edit's window and
  // stop here.
  if (m_edit.m_hWnd) return;
  DDX_Control(exchange, kEdit, m_edit);
  DDX_Control(exchange, kPicture, m_picture);
}

void CBladePitchDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_picture.SetBitmap(kPictureBitmap);
  if (m_bUsable) {
    // Kept exactly as stored, even when out of range, because IsChanged compares the choice with
    // it.
    m_nOpening = ReadByte(ESection::eDimensions, regid::Dimensions::CurrentBoltHole);
    // A current bolt hole that is not measured shows "N/A" until the operator steps to one.
    m_edit.SetNumber(m_nOpening >= 1 && m_nOpening <= 7 ? m_nOpening : 1);
    // Has to follow SetNumber, since it replaces only the visible text. The edit still holds a
    // number while the field reads "N/A".
    if (m_nOpening == 255 || !IsBoltHoleMeasured(m_nOpening)) ::SetWindowText(m_edit.m_hWnd, kNotAvailable);
    m_edit.SetFocus();
    // A start of -1 removes the selection, so no text is left highlighted.
    m_edit.SendMessage(EM_SETSEL, -1, -1);
  } else {
    m_edit.EnableWindow(FALSE);
    ::SetWindowText(m_edit.m_hWnd, kNotAvailable);
  }
}

// A different number alone does not prove a choice. If 255 was stored and hole 1 is measured, the
// edit holds 1 behind "N/A" although the operator did nothing; in that case m_bChangedByKey must
// be set as well.
bool CBladePitchDialog::IsChanged() const {
  const int chosen = m_edit.GetNumber();
  const bool openingShown = m_nOpening >= 1 && m_nOpening <= 7 && IsBoltHoleMeasured(m_nOpening);
  return m_bUsable && chosen != m_nOpening && IsBoltHoleMeasured(chosen) && (openingShown || m_edit.m_bChangedByKey);
}

// Reads what the field shows, which can be "N/A" while GetNumber still returns a hole.
std::string CBladePitchDialog::GetEditText() const {
  char text[16] = {};
  ::GetWindowText(m_edit.m_hWnd, text, sizeof text);
  return text;
}

void CBladePitchDialog::OnOK() {
  // Only a measured bolt hole the operator chose is ever stored ("N/A" left alone is no choice).
  if (IsChanged()) {
    const int chosen = m_edit.GetNumber();
    // IsChanged has limited the number to a measured hole, and the setting is written before the
    // change is published so that whoever reacts to it can read the new value.
    WriteByte(ESection::eDimensions, regid::Dimensions::CurrentBoltHole, static_cast<BYTE>(chosen));
    PublishConfigurationChange(11, 0);
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CBladePitchDialog::OnCancel() {
  if (IsChanged()) {
    const int answer = ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                             "Press OK to close without saving changes, or press Esc to cancel.");
    // Esc returns to the dialog with the choice intact. An answer of 3, given while the program
    // shuts down, closes it just as OK does.
    if (answer != IDOK && answer != 3) return;
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

// ---- the set-up menu's names ----

bool RunCalibrationDialog(const std::string& name, CWnd* parent, INT_PTR* result) {
  if (name == "CSelectSensorCalMethodDialog") {
    CSelectSensorCalMethodDialog dialog(parent);
    *result = dialog.DoModal();
    return true;
  }
  if (name == "CSelectAutoTuneOrValveCalDialog") {
    CSelectAutoTuneOrValveCalDialog dialog(parent);
    *result = dialog.DoModal();
    return true;
  }
  if (name == "CDimensionsSelectionDialog") {
    dimensions::CDimensionsSelectionDialog dialog(parent);
    *result = dialog.DoModal();
    return true;
  }
  if (name == "CBladeAndAntennaDetailsDialog") {
    dimensions::CBladeAndAntennaDetailsDialog sheet;
    *result = sheet.DoModal();
    return true;
  }
  if (name == "CBladePitchDialog") {
    CBladePitchDialog dialog(parent);
    *result = dialog.DoModal();
    return true;
  }
  // An unknown name leaves *result untouched, so the caller must look at it only after true. For a
  // known name, result must not be null.
  return false;
}

}  // namespace calibration
