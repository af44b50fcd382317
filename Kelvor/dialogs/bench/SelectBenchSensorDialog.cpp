/*
 * Lists the machine components that can be benched and opens the 3D or 1D bench dialog for the
 * chosen one. PopulateList rebuilds the list control and m_rows together from the guidance
 * settings, the fitted masts, the used devices and their connection records; OpenSelectedBench
 * then turns the selected index into a row code and the code into a dialog. RefreshList repeats
 * this after a bench and on every connection message, keeping the last opened component selected.
 * Once the dialog is up, a posted message runs checks that may open a bench or close the dialog.
 */
#include "Kelvor/dialogs/bench/SelectBenchSensorDialog.h"

#include <algorithm>
#include <cmath>

#include "Kelvor/dialogs/bench/OneDBenchDialog.h"
#include "Kelvor/dialogs/bench/OneDBenchProcessor.h"
#include "Kelvor/dialogs/bench/ThreeDBenchDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/MessageBox.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"
#include "settings/schema/MachineCodes.h"

namespace bench {

namespace {

constexpr int kLaserReceiver = 3;
constexpr int kSonicTracer = 4;
constexpr int kLinkedMethod = 10;
constexpr int kLiftMethod = 11;
constexpr int kColumnGap = 4;
constexpr UINT kInitialChecks = WM_APP + 44;
constexpr const char* kNotBenched = "Not benched";

TraceCategory* Category() {
  static TraceCategory* category = RegisterTraceCategory("CSelectBenchSensorDialog", 1);
  return category;
}

// NaN, infinities and magnitudes from 1e300 up all count as absent, which includes the 1e308
// marker in either sign.
bool IsAbsent(double value) { return !std::isfinite(value) || std::fabs(value) >= 1e300; }

// The sensor states in which a stored bench value means something to the operator.
bool ShowsValue(int status) {
  static constexpr int kShown[] = {0, 1, 18, 20, 31, 36, 54, 55, 58, 59, 60};
  return std::find(std::begin(kShown), std::end(kShown), status) != std::end(kShown);
}

// A device without a record counts as not connected.
bool IsConnected(const std::shared_ptr<const CDeviceHandlerConnectionInfo>& record) {
  return record && record->m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected;
}

}  // namespace

// Looks at settings and fitted equipment but not at connection records, whereas PopulateList also
// needs a record for each row. It can therefore be true while the list stays empty, which
// RunInitialChecks handles.
bool IsBenchAvailable() {
  const int machine = ReadMachineType();
  if (machine == eSoilCompactor || machine == eAsphaltCompactor) return false;
  if (IsLaserAugmentedSystem() || GetMastSensorType() == kLaserReceiver) return true;
  const CVerticalGuidanceSettings guidance;
  if (!HasQJ655Mast() && ((IsLeftMastFitted() && guidance.GetLeftSensorType() == kLaserReceiver) ||
                          (IsRightMastFitted() && guidance.GetRightSensorType() == kLaserReceiver)))
    return true;
  const CDeviceSet used = GetUsedDevices();
  return (used.Contains(27) && guidance.GetLeftSensorType() == kSonicTracer) ||
         (used.Contains(28) && guidance.GetRightSensorType() == kSonicTracer);
}

CSelectBenchSensorDialog::CSelectBenchSensorDialog(CWnd* parent) : CSubscribingDialog(kDialogId, parent) {}

void CSelectBenchSensorDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
  DDX_Control(exchange, kComponentHeader, m_componentHeader);
  DDX_Control(exchange, kDetailsHeader, m_detailsHeader);
}

// OpenSelectedBench uses the list index directly in m_rows, so rows must enter both in the same
// order.
void CSelectBenchSensorDialog::AddRow(int code, const std::string& component, const std::string& details) {
  const int index = m_list.AddRow({component, details});
  if (index >= 0) m_list.SetItemData(index, static_cast<DWORD_PTR>(code));
  m_rows.push_back({component, details, code});
}

// Returns the index of the row to select, not a count. A missing device record ends the method
// early with 0, and the rows added before it remain.
int CSelectBenchSensorDialog::PopulateList() {
  m_list.ResetContent();
  m_rows.clear();
  const std::shared_ptr<const CMachinePositionStatus> status =
      KeepLatestMessage::GetLatest<CMachinePositionStatus>::Get(0);
  // Both lists are already empty here, so RefreshList finds no rows and leaves the selection
  // alone.
  if (!status) {
    WriteCategoryTrace(Category(), eTraceError, "Could not continue SBSD::PopulateList() due to null pointer.");
    return 0;
  }
  CDialogDistanceValueScalerFormatter distance;
  distance.UpdateFromDistanceUnits();
  distance.m_nMaxDecimals = 3;
  distance.m_nMinDecimals = 3;
  // The details of a component: "Not benched" while its device is away, the stored value while
  // its sensor is in a state where the value counts, else nothing.
  auto details = [&](bool connected, int statusIndex, double value) -> std::string {
    // Tested before the value, so a device that is away never shows an old stored offset.
    if (!connected) return kNotBenched;
    if (!ShowsValue(status->GetSensorStatus(statusIndex)) || IsAbsent(value)) return std::string();
    // A scale of 1e308 means that none is set, and the value is then shown unscaled; with a scale
    // of 1000, 0.5 would be formatted as 500.
    const double scale = distance.m_dScale == 1e308 ? 1.0 : distance.m_dScale;
    return distance.Format(value * scale);
  };

  const CVerticalGuidanceSettings guidance;
  const int left = guidance.GetLeftSensorType();
  const int right = guidance.GetRightSensorType();
  int selected = 0;

  if (HasQJ655Mast() && GetMastSensorType() == kLaserReceiver) {
    auto record = FindDeviceHandlerInfo(3);
    if (!record) record = FindDeviceHandlerInfo(8);
    if (!record) return 0;
    AddRow(e3DMast, record->m_strSystemDeviceName, details(IsConnected(record), 1, guidance.GetBenchHeight()));
  }
  if (IsLaserAugmentedSystem()) {
    auto record = FindDeviceHandlerInfo(48);
    if (!record) return 0;
    // Status 18 is among those ShowsValue accepts, but for this system it means the row reads "Not
    // benched" even while connected.
    const bool benched = IsConnected(record) && status->GetSensorStatus(14) != 18;
    AddRow(eLaserSystem, record->m_strSystemDeviceName, details(benched, 14, guidance.GetBenchHeight()));
  }
  // A laser receiver on a mast of its own: its name from the receiver's record, its connection
  // from the mast's when the mast has one.
  auto laserRow = [&](bool isLeft) {
    const int device = isLeft ? 51 : 52;
    auto record = FindDeviceHandlerInfo(device);
    auto state = record;
    if (record) {
      if (auto mast = FindDeviceHandlerInfo(isLeft ? 49 : 50)) state = mast;
    } else {
      // Without a receiver record of its own, device 48 supplies both the name and the connection;
      // if that is missing too, the list ends here.
      record = state = FindDeviceHandlerInfo(48);
    }
    if (!record) return false;
    AddRow(isLeft ? eLeftLaser : eRightLaser, record->m_strSystemDeviceName,
           details(IsConnected(state), isLeft ? 8 : 9,
                   isLeft ? guidance.GetLeftLaserReferenceOffset() : guidance.GetRightLaserReferenceOffset()));
    // Selects the row just added. With lasers on both sides the right one is added last and wins:
    // rows 0 and 1 give 1.
    if (guidance.GetVerticalGuidanceMethod() == kLiftMethod) selected = static_cast<int>(m_rows.size()) - 1;
    return true;
  };
  if (!HasQJ655Mast()) {
    if (IsLeftMastFitted() && left == kLaserReceiver && !laserRow(true)) return 0;
    if (IsRightMastFitted() && right == kLaserReceiver && !laserRow(false)) return 0;
  }
  const CDeviceSet used = GetUsedDevices();
  auto sonicRow = [&](bool isLeft) {
    auto record = FindDeviceHandlerInfo(isLeft ? 78 : 79);
    // Devices 78 and 79 are used only once their state is set; a record without one still falls
    // back to 76 or 77.
    if (!record || !record->IsStateSet()) record = FindDeviceHandlerInfo(isLeft ? 76 : 77);
    if (!record) return false;
    AddRow(isLeft ? eLeftSonic : eRightSonic, record->m_strSystemDeviceName,
           details(IsConnected(record), isLeft ? 10 : 11,
                   isLeft ? guidance.GetLeftSonicReferenceOffset() : guidance.GetRightSonicReferenceOffset()));
    return true;
  };
  if (used.Contains(27) && left == kSonicTracer && !sonicRow(true)) return 0;
  if (used.Contains(28) && right == kSonicTracer && !sonicRow(false)) return 0;
  return selected;
}

void CSelectBenchSensorDialog::RefreshList(bool keepSelection) {
  // A connection message can call this while the list has no window.
  if (!m_list.m_hWnd) return;
  int selected = PopulateList();
  if (m_rows.empty()) return;
  if (keepSelection) {
    // Matched by code and not by index, because rows can appear or vanish between refreshes. If
    // the code is no longer listed, the choice of PopulateList stands.
    for (size_t row = 0; row < m_rows.size(); ++row)
      if (m_rows[row].m_nCode == m_nLastOpened) selected = static_cast<int>(row);
  }
  m_list.SetCurSel(selected);
  m_list.SetFocus();
}

bool CSelectBenchSensorDialog::OpenSelectedBench() {
  const int index = m_list.GetCurSel();
  if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) return false;
  const int code = m_rows[index].m_nCode;
  // Stored before the dialog opens, so that a refresh while it is up already selects this row.
  m_nLastOpened = code;
  if (code == e3DMast || code == eLaserSystem) {
    C3DBenchDialog dialog(this);
    return dialog.DoModal() == IDOK;
  }
  // Relies on the order of the codes: those for the 1D dialog must not lie above eRightSonic.
  if (code > eRightSonic) return false;
  const bool isLeft = code == eLeftLaser || code == eLeftSonic;
  const int sensorType = code == eLeftLaser || code == eRightLaser ? kLaserReceiver : kSonicTracer;
  C1DBenchDialog dialog(isLeft, sensorType, this);
  return dialog.DoModal() == IDOK;
}

void CSelectBenchSensorDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_list.AlignColumnsToHeaders({&m_componentHeader, &m_detailsHeader}, kColumnGap);
  RefreshList(false);
  // The checks that may close the dialog run once it is up.
  ::PostMessage(m_hWnd, kInitialChecks, 0, 0);
}

void CSelectBenchSensorDialog::RunInitialChecks() {
  // Each check runs whatever the one before did, so that the linked calibration warning also
  // follows a single component's bench.
  if (m_rows.empty()) {
    ShowMessageBoxStrings(" ", "No machine components are able to be benched.", "Press OK to continue.");
    GetDialogSheet().EndDialog(IDOK);
  }
  // With one component there is nothing to choose, so its bench opens at once and this dialog
  // closes whatever the outcome.
  if (m_rows.size() == 1) {
    OpenSelectedBench();
    GetDialogSheet().EndDialog(IDOK);
  }
  // Linked lift needs the linked mast calibration: without it the operator is told so.
  if (CVerticalGuidanceSettings().GetVerticalGuidanceMethod() == kLinkedMethod && IsLeftMastFitted() &&
      IsAbsent(GetLinkedCalibrationOffset())) {
    ShowMessageBoxStrings("No Linked UW755 Calibration", "No Linked UW755 Calibration",
                          "A Linked UW755 Calibration has not been performed. Perform a Linked UW755 Calibration in "
                          "order to operate in Lift+Lift Linked mode.\n\nPress OK to continue.");
    GetDialogSheet().EndDialog(IDOK);
  }
}

LRESULT CSelectBenchSensorDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kInitialChecks) {
    RunInitialChecks();
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

BOOL CSelectBenchSensorDialog::PreTranslateMessage(MSG* message) {
  // Bit 30 of the key data is set for an auto-repeat of a key that was already down.
  if (message->message == WM_KEYDOWN && !(message->lParam & (1 << 30))) m_bKeyDownSeen = true;
  return CSubscribingDialog::PreTranslateMessage(message);
}

void CSelectBenchSensorDialog::OnOK() {
  // The key that opened this dialog may still be held down, and its repeats would open a bench at
  // once. OK is ignored until a fresh key press has been seen here.
  if (!m_bKeyDownSeen) return;
  OpenSelectedBench();
  // The bench may have changed the stored offsets, so the details are read again.
  RefreshList(true);
}

// The content of the message is not used: a row can depend on several records, so all are looked
// up again.
void CSelectBenchSensorDialog::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>) {
  RefreshList(true);
}

}  // namespace bench
