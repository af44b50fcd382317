/*
 * Works out which sensor calibrations a machine offers, lists them and starts the chosen one. The
 * menu dialog takes one snapshot of the machine's facts when it is constructed; the item list and
 * the choice of dialog both follow from that snapshot, and a list row is the index of its item.
 * The orientations dialog keeps its changes in a bit mask, shows live angles through that mask,
 * and writes to the settings only on OK. At the end, two of the dialogs can also be run by name.
 */
#include "Kelvor/dialogs/excavator/ExcavatorCalibrationMenu.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/dialogs/excavator/ArmObservationDialogs.h"
#include "Kelvor/dialogs/excavator/ArmSensorConnections.h"
#include "Kelvor/dialogs/excavator/BodySensorCalibration.h"
#include "Kelvor/dialogs/excavator/CabRotationCalibration.h"
#include "Kelvor/dialogs/excavator/EStickCalibration.h"
#include "Kelvor/dialogs/excavator/ExcavatorCalibrationParts.h"
#include "Kelvor/dialogs/excavator/KV655CalibrationDialogs.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/MessageBox.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"
#include "settings/schema/MachineCodes.h"

namespace excavator {

namespace {

// Needs a dialog type that is constructed from a parent window; the dialog lives only for the
// call.
template <class T>
INT_PTR RunModal(CWnd* parent) {
  T dialog(parent);
  return dialog.DoModal();
}

}  // namespace

// ---- The menu ------------------------------------------------------------------------------------

CalibrationMenuFacts ReadCalibrationMenuFacts() {
  // All settings the menu depends on are read here, so the functions that take the facts can be
  // used with made-up ones.
  CalibrationMenuFacts facts;
  const int type = ReadStoredMachineType();
  facts.m_bExcavatorOrBackhoe = IsExcavatorFamilyType(type);
  facts.m_bBackhoe = type == eBackhoeLoader;
  facts.m_nBodySensor = ReadByte(ESection::eDimensions, regid::Dimensions::ExcavatorBodySensor);
  facts.m_nArmSensorType = ReadByte(ESection::eDimensions, regid::Dimensions::ArmSensorType);
  facts.m_bTwoPieceBoom = HasTwoPieceBoom();
  facts.m_bExtendableStick = HasExtendableStick();
  facts.m_bRotationGuidance = IsExcavatorRotationGuidanceOn();
  return facts;
}

// The order of the pushes is the order on screen. Body sensor 3 gives no body entry, and the
// orientations need arm sensor type 1. For example, body sensor 3 with arm type 2 and no extras
// gives Boom, Stick and Bucket.
std::vector<CalibrationMenuItem> GetCalibrationMenuItems(const CalibrationMenuFacts& f) {
  std::vector<CalibrationMenuItem> items;
  if (!f.m_bExcavatorOrBackhoe) return items;
  if (f.m_nBodySensor == 0 || f.m_nBodySensor == 2) {
    items.push_back({ECalibrationItem::eBody, "Body Sensor Calibration"});
  } else if (f.m_nBodySensor != 3) {
    items.push_back({ECalibrationItem::eBody, "Body Sensor(s) Calibration"});
  }
  if (f.m_nArmSensorType == 1) items.push_back({ECalibrationItem::eOrientations, "KV655/KV79x Sensor Orientations"});
  if (f.m_nArmSensorType == 1 || f.m_nArmSensorType == 2) {
    items.push_back({ECalibrationItem::eBoom, "Boom Sensor Calibration"});
    if (f.m_bTwoPieceBoom) items.push_back({ECalibrationItem::eVABoom, "VA Boom Sensor Calibration"});
    items.push_back({ECalibrationItem::eStick, "Stick Sensor Calibration"});
    // The extendable stick is offered on a backhoe only, even if another machine has the option
    // set.
    if (f.m_bBackhoe && f.m_bExtendableStick)
      items.push_back({ECalibrationItem::eEStick, "E-Stick Sensor Calibration"});
    items.push_back({ECalibrationItem::eBucket, "Bucket Sensor Calibration"});
  }
  if (f.m_bRotationGuidance) items.push_back({ECalibrationItem::eCabRotation, "Cab Rotation Sensor Calibration"});
  return items;
}

// Returns the dialog's own result, or 0 without showing anything when the facts rule the item out.
// Arm sensor type 1 selects the CKV655 dialogs, any other type the CN7W3 ones.
INT_PTR RunCalibrationItem(ECalibrationItem item, const CalibrationMenuFacts& f, CWnd* parent) {
  const bool kv655 = f.m_nArmSensorType == 1;
  switch (item) {
    case ECalibrationItem::eBody: return RunBodySensorCalibration(f.m_nBodySensor, parent);
    case ECalibrationItem::eOrientations: return RunModal<CKV655SensorDirectionsDialog>(parent);
    case ECalibrationItem::eBoom:
      return kv655 ? RunModal<CKV655CalibrationObservationsDialog_Boom>(parent)
                   : RunModal<CN7W3CalibrationObservationsDialog_Boom>(parent);
    case ECalibrationItem::eVABoom: return kv655 ? RunModal<CKV655CalibrationObservationsDialog_VABoom>(parent) : 0;
    case ECalibrationItem::eStick:
      return kv655 ? RunModal<CKV655CalibrationObservationsDialog_Stick>(parent)
                   : RunModal<CN7W3CalibrationObservationsDialog_Stick>(parent);
    case ECalibrationItem::eBucket:
      return kv655 ? RunModal<CKV655CalibrationObservationsDialog_Bucket>(parent)
                   : RunModal<CN7W3CalibrationObservationsDialog_Bucket>(parent);
    case ECalibrationItem::eEStick: return f.m_bExtendableStick ? StartEStickCalibration(parent) : 0;
    case ECalibrationItem::eCabRotation:
      return f.m_bRotationGuidance ? RunModal<CCabRotationCalibrationDialog>(parent) : 0;
  }
  return 0;
}

CCalibrateSensorsDialog::CCalibrateSensorsDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_facts(ReadCalibrationMenuFacts()) {}

void CCalibrateSensorsDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CCalibrateSensorsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_items = GetCalibrationMenuItems(m_facts);
  // Strings are added in the order of m_items because OnOK uses the row as an index into it; a
  // list that sorted itself would start the wrong calibration.
  for (const CalibrationMenuItem& item : m_items) m_list.AddString(item.m_strText.c_str());
  if (!m_items.empty()) m_list.SetCurSel(0);
  m_list.SetFocus();
}

// Does not call the base class, so the menu stays open and another calibration can follow.
void CCalibrateSensorsDialog::OnOK() {
  const int selected = m_list.GetCurSel();
  // With nothing selected the list returns a negative index; an empty menu ends here as well.
  if (selected < 0 || static_cast<size_t>(selected) >= m_items.size()) return;
  const ECalibrationItem item = m_items[static_cast<size_t>(selected)].m_eItem;
  // A runner, when set, takes the place of the real dialogs.
  if (m_runner) {
    m_runner(item, this);
  } else {
    RunCalibrationItem(item, m_facts, this);
  }
  m_list.SetFocus();
}

// ---- The orientations ------------------------------------------------------------------------------

std::string FormatOrientationReading(double radians, bool inverted) {
  if (!HasAngle(radians) || !std::isfinite(radians)) return "N/A";
  // An inverted sensor's angle is mirrored as pi minus the angle: 30 degrees shows as 150. For -30
  // the mirror is 210, more than half a turn, hence the wrapping.
  const double degrees = WrapAngle(inverted ? kPi - radians : radians, -kPi) * 180.0 / kPi;
  char text[32];
  // The format writes a sign and two decimals, so the trimming below stops at the point at the
  // latest and keeps zeros of the whole part: "+150.00" becomes "+150" and "+12.50" becomes
  // "+12.5".
  std::snprintf(text, sizeof text, "%+.2f", degrees);
  std::string shown = text;
  // At most two decimals, none required.
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

CKV655SensorDirectionsDialog::CKV655SensorDirectionsDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {
  using namespace regid::Dimensions;
  m_bTwoPieceBoom = HasTwoPieceBoom();
  const auto bit = [](const CRegEntryID& id, unsigned value) {
    return ReadBool(ESection::eDimensions, id) ? value : 0u;
  };
  // m_uStored remains as the baseline and m_uBits is the copy being edited; comparing the two
  // decides whether OK writes and whether Cancel asks.
  m_uStored = bit(BoomCalibrateInvert, 1) | bit(kStickCalibrateInvert, 2) | bit(BucketCalibrateInvert, 4) |
              bit(VABoomCalibrateInvert, 8);
  m_uBits = m_uStored;
}

// Covers a dialog that goes away without OnBeforeDestroy having run.
CKV655SensorDirectionsDialog::~CKV655SensorDirectionsDialog() { m_diagnostics.Reset(); }

// These values must match the ones used in the constructor and in OnOK. A set bit means inverted,
// shown as "Left".
unsigned CKV655SensorDirectionsDialog::BitOf(ESensor sensor) {
  switch (sensor) {
    case eBoom: return 1;
    case eVABoom: return 8;
    case eStick: return 2;
    case eBucket: return 4;
  }
  return 0;
}

// With a two-piece boom the enumerator itself is the row, so ESensor must keep the order boom, VA
// boom, stick, bucket from 0. Without one, stick and bucket move up a row and the VA boom gets -1,
// which callers must test before indexing.
int CKV655SensorDirectionsDialog::RowOf(ESensor sensor) const {
  if (m_bTwoPieceBoom) return static_cast<int>(sensor);
  switch (sensor) {
    case eBoom: return 0;
    case eStick: return 1;
    case eBucket: return 2;
    default: return -1;
  }
}

std::string CKV655SensorDirectionsDialog::GetItemText(int id) const {
  char text[256] = {};
  if (m_hWnd) ::GetDlgItemText(m_hWnd, id, text, sizeof text);
  return text;
}

void CKV655SensorDirectionsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  if (m_bTwoPieceBoom) {
    ::SetDlgItemText(m_hWnd, kRows[1].m_nLabel, "VA Boom sensor:");
    ::SetDlgItemText(m_hWnd, kRows[2].m_nLabel, "Stick sensor:");
    ::SetDlgItemText(m_hWnd, kRows[3].m_nLabel, "Bucket sensor:");
    const char* captions[] = {"Boom\nSensor", "VA Boom\nSensor", "Stick\nSensor", "Bucket\nSensor"};
    for (int i = 0; i < 4; ++i) SetSoftkeyCaption(this, i, captions[i]);
  } else {
    // Three sensors fill three rows, so the fourth is hidden.
    for (int id : {kRows[3].m_nLabel, kRows[3].m_nReading, kRows[3].m_nOrientation})
      ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    const char* captions[] = {"Boom\nSensor", "Stick\nSensor", "Bucket\nSensor"};
    for (int i = 0; i < 3; ++i) SetSoftkeyCaption(this, i, captions[i]);
  }
  for (const Row& row : kRows) ::SetDlgItemText(m_hWnd, row.m_nReading, "N/A");
  ShowOrientations();
  // Comes last, so that the first diagnostics find the rows already set up.
  m_diagnostics.Set(this);
}

void CKV655SensorDirectionsDialog::OnBeforeDestroy() {
  // Stops the diagnostics before the base class takes the window down.
  m_diagnostics.Reset();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

void CKV655SensorDirectionsDialog::ShowOrientations() {
  for (ESensor sensor : {eBoom, eVABoom, eStick, eBucket}) {
    const int row = RowOf(sensor);
    if (row < 0) continue;
    ::SetDlgItemText(m_hWnd, kRows[row].m_nOrientation, (m_uBits & BitOf(sensor)) ? "Left" : "Right");
  }
}

// The key's position has to be turned into a sensor: the second key is the VA boom with a
// two-piece boom and the stick without one.
void CKV655SensorDirectionsDialog::SoftkeyReleased(int index) {
  ESensor sensor;
  if (m_bTwoPieceBoom) {
    if (index < 0 || index > 3) return;
    sensor = static_cast<ESensor>(index);
  } else {
    static constexpr ESensor kKeys[] = {eBoom, eStick, eBucket};
    if (index < 0 || index > 2) return;
    sensor = kKeys[index];
  }
  if (RowOf(sensor) < 0) return;
  // Toggling twice restores the stored bits, and OK then counts as no change.
  m_uBits ^= BitOf(sensor);
  ShowOrientations();
}

void CKV655SensorDirectionsDialog::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (!diagnostics) return;
  static constexpr std::pair<ESensor, int> kDevices[] = {{eBoom, 36}, {eVABoom, 37}, {eStick, 39}, {eBucket, 41}};
  const DWORD now = GetCurrentTickCount();
  for (const auto& [sensor, device] : kDevices) {
    const int row = RowOf(sensor);
    if (row < 0) continue;
    std::shared_ptr<const CSensorData> record = diagnostics->Get(device);
    const auto* reading = dynamic_cast<const CTypicalSensorData*>(record.get());
    // A reading counts for less than 1000 ticks: at 5000 a stamp of 4001 is live and one of 4000
    // is not. The unsigned difference survives the counter's wrap, and a stamp later than now
    // becomes a huge age and shows "N/A".
    const bool live = reading && record->GetStatus() == eSensorDataValid && now - record->GetTimeStamp() < 1000;
    std::string& text = m_astrReadings[static_cast<size_t>(row)];
    // Uses the edited bits, so the operator sees the effect of a softkey at the next diagnostics,
    // before saving.
    text = live ? FormatOrientationReading(reading->m_dValue, (m_uBits & BitOf(sensor)) != 0) : std::string("N/A");
    if (m_hWnd) ::SetDlgItemText(m_hWnd, kRows[row].m_nReading, text.c_str());
  }
}

void CKV655SensorDirectionsDialog::OnOK() {
  if (m_uBits != m_uStored) {
    using namespace regid::Dimensions;
    WriteBool(ESection::eDimensions, BoomCalibrateInvert, (m_uBits & 1) != 0);
    WriteBool(ESection::eDimensions, kStickCalibrateInvert, (m_uBits & 2) != 0);
    WriteBool(ESection::eDimensions, BucketCalibrateInvert, (m_uBits & 4) != 0);
    // Without a two-piece boom no key reaches this bit, so its setting is left alone.
    if (m_bTwoPieceBoom) WriteBool(ESection::eDimensions, VABoomCalibrateInvert, (m_uBits & 8) != 0);
    // Sent once, after all the writes, so that listeners read a complete set.
    PublishConfigurationChange(kObservationsChange, 0);
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CKV655SensorDirectionsDialog::OnCancel() {
  // The question appears only if something differs from the stored bits; any answer but OK keeps
  // the dialog and its changes.
  if (m_uBits != m_uStored && ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                                    "Press OK to close without saving changes, or press Esc to "
                                                    "cancel.") != IDOK)
    return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

// ---- The set-up menu's names ---------------------------------------------------------------------

bool RunExcavatorCalibrationDialog(const std::string& name, CWnd* parent, INT_PTR* result) {
  // Names must match exactly. For an unknown name the function returns false and leaves *result
  // untouched, so callers must look at the return value first; for a known one result must not be
  // null.
  if (name == "CCalibrateSensorsDialog") {
    *result = RunModal<CCalibrateSensorsDialog>(parent);
    return true;
  }
  if (name == "CCableEncoderConnectionsDialog") {
    *result = RunModal<CCableEncoderConnectionsDialog>(parent);
    return true;
  }
  return false;
}

}  // namespace excavator
