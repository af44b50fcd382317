/*
 * Shows the machine's devices in a list with a required section and a not-required section below
 * it, and opens detail screens from the soft keys. The list is first filled from the collected
 * connection records; after that each arriving record replaces or adds its device's row, and the
 * not-required section is then torn down and built again from the devices present and in use.
 * Every device row carries its device number as item data and each header a tag, which is how rows
 * are found again. Soft-key setup stores modes and flags that the key handler reads later, so it
 * must run before a key is handled.
 */
#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"

#include <mutex>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/dialogs/diagnostics/CANSensorDiagnosticsDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/SystemType.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/iomanager/InnerManagerParts.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace diagnostics {
namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

constexpr const char* kDashes29 = "-----------------------------";
constexpr const char* kDashes15 = "---------------";

// Soft-key captions and the operator options behind them.
constexpr UINT kGPSText = 1721, kQYJText = 20101, kZWJText = 20073, kValvesText = 1736, kArmSensorsText = 2148,
               kSensorsText = 1556, kArmPositionsText = 2235, kArmLengthsText = 2324, kMachineVectorsText = 2339,
               kRecheckText = 20106;
constexpr int kGPSOption = 55, kTotalStationOption = 127, kValvesOption = 61, kArmSensorsOption = 62,
              kArmPositionsOption = 63, kArmLengthsOption = 64, kMachineVectorsOption = 65, kRecheckOption = 66,
              kSensorsOption = 128;

// Guards g_screens, which is written by SetDiagnosticsScreens and read by RunRegistered.
std::mutex g_screensLock;
SDiagnosticsScreens g_screens;
// The dialog object that exists now, set by the constructor and cleared by the destructor.
// RunDiagnosticsDialog relies on it to refuse a second one.
CDiagnosticsDialog* g_pOpen = nullptr;

// The bucket tilt sensor counts where the tilt sits on the quick hitch or on the bucket.
bool IsBucketTiltSensorCounted() {
  // With any other style AddOrUpdate holds the sensor's record back, and it is listed in the
  // not-required section instead.
  const int style = GetCurrentExcavatorBucket().TiltMechanismStyle();
  return style == 0 || style == 1;
}

bool IsCompactor(int type) { return type == eSoilCompactor || type == eAsphaltCompactor; }
bool IsPositionedByGNSS() { return IsGNSSSystem(); }
bool IsPositionedByTotalStation() { return GetMastSensorType() == eTotalStation; }

// Devices 31 and 34 are left out of the not-required rows where another sensor takes their place.
bool SkipsNotRequired(int device, int machineType) {
  // On a 3D dozer the blade pitch sensor decides: with one, 34 is left out and 31 may be listed;
  // with a blade-on-ground sensor and no pitch sensor, 31 is left out and 34 may be listed. With
  // neither, both may be listed.
  if (IsDozerFamilyType(machineType) && Is3DSystem()) {
    if (device == 31) return HasBladeOnGroundSensor() && !HasBladePitchSensor();
    if (device == 34) return HasBladePitchSensor();
    return false;
  }
  // A 3D grader leaves out 34 when it has no blade-on-ground sensor; 31 is not skipped there.
  return device == 34 && machineType == eGrader && Is3DSystem() && !HasBladeOnGroundSensor();
}

// Several entries of one kind collapse into one number. The set is ordered, so the not-required
// rows built from it come in ascending device number.
std::set<int> Kinds(const CDeviceSet& set) {
  std::set<int> kinds;
  for (const CDeviceEntry& entry : set) kinds.insert(entry.m_nUniqueIdKind);
  return kinds;
}

void PublishUIEvent(unsigned event, unsigned parameter) {
  (new CMessage<CUIEvent>(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter})))->Publish();
}

// The member pointer picks which registered screen to run, so one function serves every slot; the
// name is used for the trace alone.
void RunRegistered(std::function<void(CWnd*)> SDiagnosticsScreens::*screen, const char* name, CWnd* parent) {
  std::function<void(CWnd*)> run;
  {
    std::lock_guard<std::mutex> guard(g_screensLock);
    // Copied under the lock and run after its release. A screen can stay open for long, and a call
    // to SetDiagnosticsScreens from inside it would otherwise block on the held mutex.
    run = g_screens.*screen;
  }
  // Calling an empty std::function throws, so a slot nobody filled ends in a trace line.
  if (run) {
    run(parent);
  } else {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "%s: no screen registered - not shown", name);
  }
}

}  // namespace

// Replaces the whole set: a slot left empty in the argument loses the screen it had before.
void SetDiagnosticsScreens(SDiagnosticsScreens screens) {
  std::lock_guard<std::mutex> guard(g_screensLock);
  g_screens = std::move(screens);
}

// Drops bytes 0x00 to 0x1F and 0x7F, so "A\tB" becomes "AB". Tabs matter most, because a row's
// text separates its columns with them and Recheck cuts at the first one. The cast to unsigned
// keeps bytes from 0x80 up, which would compare as negative where char is signed.
std::string CleanColumnText(const std::string& text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
  return clean;
}

LRESULT CDiagnosticsDialog::CDeviceList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A paint has got through, so no forced one is due; the next list change starts a new waiting
  // period.
  if (message == WM_PAINT) m_owner.m_nRepaintDeadline = -1;
  return CMultipleColumnListBox::WindowProc(message, wParam, lParam);
}

CDiagnosticsDialog::CDiagnosticsDialog(CWnd* parent) : CSubscribingDialog(kDialogId, parent) { g_pOpen = this; }

CDiagnosticsDialog::~CDiagnosticsDialog() {
  // Runs the cleanup even if the window was never destroyed in the usual way. It may therefore run
  // twice, which the event flag and the handle checks in it allow.
  OnBeforeDestroy();
  if (g_pOpen == this) g_pOpen = nullptr;
}

bool CDiagnosticsDialog::IsOpen() { return g_pOpen != nullptr; }

INT_PTR RunDiagnosticsDialog(CWnd* parent) {
  // A second request while the dialog exists returns as if cancelled, without showing anything.
  if (CDiagnosticsDialog::IsOpen()) return IDCANCEL;
  CDiagnosticsDialog dialog(parent);
  return dialog.DoModal();
}

void CDiagnosticsDialog::OnBeforeInit() {
  CSubscribingDialog::OnBeforeInit();
  // The flag pairs the opening event, parameter 1, with the closing one, parameter 0, in
  // OnBeforeDestroy: a repeated init or cleanup publishes nothing more.
  if (!m_bEventPublished) {
    m_bEventPublished = true;
    PublishUIEvent(kDiagnosticsOpenEvent, 1);
  }
}

void CDiagnosticsDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  if (!m_list.m_hWnd) m_list.SubclassDlgItem(kList, this);
  std::vector<CWnd*> headers;
  for (int i = 0; i < 4; ++i) {
    // The header controls belong to the dialog template and are merely attached here, so
    // OnBeforeDestroy detaches them again. The handle check keeps a second init from attaching
    // twice.
    if (!m_headers[i].m_hWnd) m_headers[i].Attach(::GetDlgItem(m_hWnd, kHeaders[i]));
    headers.push_back(&m_headers[i]);
  }
  SetupSoftkeys();
  // The headers must be attached by now: the columns take their positions from them, and
  // InsertHeader, called from RebuildList, measures the last one.
  m_list.AlignColumnsToHeaders(headers, kColumnMargin);
  RebuildList();
  m_list.SetFocus();
  // On an excavator the encoder test comes up at once, after the list behind it has been filled.
  if (ReadMachineType() == eExcavator) RunRegistered(&SDiagnosticsScreens::m_encoderTest, "Encoder test", this);
}

void CDiagnosticsDialog::OnBeforeDestroy() {
  m_pRecheckTimer.reset();
  if (m_bEventPublished) {
    m_bEventPublished = false;
    PublishUIEvent(kDiagnosticsOpenEvent, 0);
  }
  // Done before the base class cleanup, so that the CWnd members let go of windows they do not
  // own.
  for (CWnd& header : m_headers)
    if (header.m_hWnd) header.Detach();
  CSubscribingDialog::OnBeforeDestroy();
}

void CDiagnosticsDialog::SetKey(int index, UINT textId, int option) {
  design::SetDesignSoftkey(*this, index, LoadResourceString(textId), design::GetDesignOptionColour(option));
}

void CDiagnosticsDialog::SetupSoftkeys() {
  const int type = ReadMachineType();
  m_bValvesAvailable = QueryControlsState(0) != 0;
  // Key 1 is shared. On an excavator the arm sensors caption set further down replaces this one,
  // and OpenScreen tests m_bArmSensors first, so caption and action agree.
  if (m_bValvesAvailable && design::IsDesignOptionEnabled(kValvesOption) && type != eKWOBLTTT)
    SetKey(1, kValvesText, kValvesOption);
  if (design::IsDesignOptionEnabled(kRecheckOption)) SetKey(kRecheckKey, kRecheckText, kRecheckOption);
  if (!IsCompactor(type)) {
    if (IsExcavatorFamilyType(type)) {
      if (design::IsDesignOptionEnabled(kArmSensorsOption)) {
        SetKey(1, kArmSensorsText, kArmSensorsOption);
        m_bArmSensors = true;
      }
      // Only the mode is noted here; the caption for index 2 is set at the end, once the machine
      // type has settled which of the three screens the key opens.
      if (design::IsDesignOptionEnabled(kArmPositionsOption)) m_nSoftkey3Mode = 3;
      if (design::IsDesignOptionEnabled(kArmLengthsOption)) {
        SetKey(3, kArmLengthsText, kArmLengthsOption);
        m_bArmLengths = true;
      }
      // The machine vectors key needs a position source, either GNSS or a total station.
      if ((IsPositionedByGNSS() || IsPositionedByTotalStation()) &&
          design::IsDesignOptionEnabled(kMachineVectorsOption)) {
        SetKey(4, kMachineVectorsText, kMachineVectorsOption);
        m_bMachineVectors = true;
      }
    } else {
      const CDeviceSet used = GetUsedDevices();
      // One sensor is enough to offer the blade sensor screen: a mast of either side, a blade or
      // mainfall sensor, or device 27 or 28 in use.
      const bool canSensors = IsLeftMastUW755() || IsRightMastUW755() || HasBladeCrossSlopeSensor() ||
                              HasBladePitchSensor() || HasBladeRotationSensor() || HasBladeOnGroundSensor() ||
                              HasMainFallSensor() || used.Contains(27) || used.Contains(28);
      if (canSensors) {
        if (design::IsDesignOptionEnabled(kSensorsOption)) m_nSoftkey3Mode = 2;
      } else if (type == eKWOBLTTT) {
        m_nSoftkey3Mode = 2;
      }
    }
  } else if (design::IsDesignOptionEnabled(kSensorsOption) &&
             ReadByte(ESection::eMachineApplication, regid::MachineApplication::IntelligentCompactionSetting) != 0) {
    // Compactors get mode 1, and only with the intelligent compaction setting on.
    m_nSoftkey3Mode = 1;
  }
  if (m_nSoftkey3Mode == 3) SetKey(2, kArmPositionsText, kArmPositionsOption);
  if (m_nSoftkey3Mode == 1 || m_nSoftkey3Mode == 2) SetKey(2, kSensorsText, kSensorsOption);
}

void CDiagnosticsDialog::SetSoftkey1() {
  // Blanked first, because RebuildList can run again after the positioning has changed, and an old
  // caption would otherwise remain.
  design::SetDesignSoftkey(*this, 0, std::string(), 0);
  m_nSoftkey1Mode = 0;
  if (IsPositionedByGNSS()) {
    m_nSoftkey1Mode = 2;
  } else if (IsPositionedByTotalStation()) {
    // Mode 2 stands for GNSS, 3 for a total station with QYJType 1 and 4 for one with any other
    // type. The mode is stored even when the option is disabled, which is why OpenScreen tests the
    // option again.
    m_nSoftkey1Mode = ReadByte(ESection::eQYJ, regid::QYJ::QYJType) == 1 ? 3 : 4;
  }
  if (m_nSoftkey1Mode == 2 && design::IsDesignOptionEnabled(kGPSOption)) SetKey(0, kGPSText, kGPSOption);
  if (m_nSoftkey1Mode == 3 && design::IsDesignOptionEnabled(kTotalStationOption))
    SetKey(0, kQYJText, kTotalStationOption);
  if (m_nSoftkey1Mode == 4 && design::IsDesignOptionEnabled(kTotalStationOption))
    SetKey(0, kZWJText, kTotalStationOption);
}

bool CDiagnosticsDialog::ListsEveryDevice() const {
  // False just for a 2D system on a machine outside the excavator family. There the upper section
  // is limited to what ReadRequiredDevices returns.
  return !Is2DSystemType(GetSystemType()) || IsExcavatorFamilyType(ReadMachineType());
}

// Has a side effect: it sets m_bDevicesMissing when the sensor combination is not satisfied but
// does not clear it otherwise. UpdateNotRequired clears the flag before it calls this.
std::set<int> CDiagnosticsDialog::ReadRequiredDevices() {
  const int type = ReadMachineType();
  const CVerticalGuidanceSettings settings;
  const CDeviceSet used = GetUsedDevices();
  CDeviceSet present = GetPresentDevices();
  const int combination = GetSensorCombination(type, used, settings.GetVerticalGuidanceMethod(),
                                               settings.GetLeftSensorType(), settings.GetRightSensorType());
  CDeviceSet named;
  if (!IsSensorCombinationSatisfied(type, combination, present, &named)) {
    // With the combination unsatisfied, the devices in use stand in for those present, so that
    // required devices which were not found still count as required.
    present = used;
    m_bDevicesMissing = true;
  }
  return Kinds(GetRequiredDevices(type, combination, present, named));
}

// Gives -1 when no row carries the device number. This works because every row, including those
// rewritten by Recheck, has its item data set.
int CDiagnosticsDialog::FindRow(DWORD_PTR device) const {
  for (int row = m_list.GetCount() - 1; row >= 0; --row)
    if (m_list.GetItemData(row) == device) return row;
  return -1;
}

// Without a not-required header the result is the row count, which as an insert position means the
// end. Rows [Required, A, Not required, B] give 2; [Required, A, B] give 3.
int CDiagnosticsDialog::FindNotRequiredHeader() const {
  // The Required header is always the first row, so a header further down is the other one.
  for (int row = m_list.GetCount() - 1; row > 0; --row)
    if (m_list.GetItemData(row) == kHeaderTag) return row;
  return m_list.GetCount();
}

// An index of -1 appends. A record that yields no diagnostics row still gets a list row, with no
// column texts, so its device can be found.
int CDiagnosticsDialog::InsertRow(const CDeviceHandlerConnectionInfo& info, int index) {
  std::vector<std::vector<std::string>> table;
  info.AppendDiagnosticsRow(&table);
  std::vector<std::string> columns = table.empty() ? std::vector<std::string>{} : table.front();
  for (std::string& column : columns) column = CleanColumnText(column);
  const int row = m_list.AddRow(columns, index);
  if (row >= 0) m_list.SetItemData(row, static_cast<DWORD_PTR>(info.m_nSystemDevice));
  return row;
}

int CDiagnosticsDialog::InsertHeader(UINT textId, int index) {
  // The last column is not cut to a header: its rule ends inside the list.
  std::string lastRule = kDashes15;
  if (m_list.m_hWnd && m_headers[3].m_hWnd) {
    // The header's screen position is converted to list coordinates, so the width runs from the
    // last column's left edge to the list's inner right edge, less the margin. With an inner width
    // of 600 and a left edge at 450, the rule gets 150 minus kColumnMargin.
    CRect last, client;
    m_headers[3].GetWindowRect(&last);
    m_list.ScreenToClient(&last);
    m_list.GetClientRect(&client);
    lastRule = CutTextToWidth(m_list.m_hWnd, lastRule, client.right - last.left - kColumnMargin);
  }
  const int row = m_list.AddRow({LoadResourceString(textId), kDashes29, kDashes15, lastRule}, index);
  if (row >= 0) m_list.SetItemData(row, kHeaderTag);
  return row;
}

void CDiagnosticsDialog::AddOrUpdate(const CDeviceHandlerConnectionInfo& info, bool notRequired) {
  const int device = info.m_nSystemDevice;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceDebug, "Try to Add: %s(%d)", info.m_strSystemDeviceName.c_str(),
                     device);
  if (device == kNeverListed) return;
  int index = FindRow(static_cast<DWORD_PTR>(device));
  if (index >= 0) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceDebug, "Removing: %d", device);
    // The old row goes before the checks below, so a record that fails them takes its device off
    // the list. One that passes is inserted at the same index and keeps its place.
    m_list.DeleteString(static_cast<UINT>(index));
  } else {
    // A device new to the list joins the section above the not-required rows, which the update
    // after it rebuilds.
    index = m_bNotRequiredHeaderShown && !notRequired ? FindNotRequiredHeader() : m_list.GetCount();
  }
  // A handler's record shows once it is always shown or has found its device; a stand-in row is
  // made to be shown ("Not Found" is its state when the combination lacks devices).
  if (!notRequired && !(info.m_nExpectation == 2 || (info.m_nExpectation == 1 && info.IsStateSet()))) return;
  // Kept aside instead of inserted; UpdateNotRequired appends it to the lower section. A later
  // record of the same device replaces the held one.
  if (device == kBucketTiltSensor && !IsBucketTiltSensorCounted()) {
    m_deferred = info;
    return;
  }
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceDebug, "Adding: %s", info.m_strSystemDeviceName.c_str());
  InsertRow(info, index);
}

void CDiagnosticsDialog::UpdateNotRequired() {
  // Removes the header and everything under it. If there is no such header the row count comes
  // back and nothing is deleted; an empty list gives 0 and is passed over.
  if (const int header = FindNotRequiredHeader(); header > 0) {
    while (m_list.GetCount() > header) m_list.DeleteString(static_cast<UINT>(header));
    m_bNotRequiredHeaderShown = false;
  }
  const CDeviceSet present = GetPresentDevices();
  std::set<int> used = Kinds(GetUsedDevices());
  const int type = ReadMachineType();
  // For the limited list, "used" means required by the sensor combination. The missing flag is
  // cleared first, so it reflects this reading and not an earlier one.
  if (!ListsEveryDevice()) {
    m_bDevicesMissing = false;
    used = ReadRequiredDevices();
  }
  // Present but not used: with 27, 30 and 31 present and 30 used, 27 and 31 remain.
  std::set<int> notRequired;
  for (int kind : Kinds(present))
    if (!used.count(kind)) notRequired.insert(kind);
  if (notRequired.empty() && !m_deferred) return;

  int headerRow = -1;
  if (!m_bNotRequiredHeaderShown) {
    headerRow = InsertHeader(kNotRequiredHeader, -1);
    m_bNotRequiredHeaderShown = true;
  }
  // Counted after the header went in, so an unchanged count at the end means that no row followed
  // it and the header is taken out again.
  const int rowsBefore = m_list.GetCount();
  for (int device : notRequired) {
    if (SkipsNotRequired(device, type) || device == kUnknownDevice || device == kNeverNotRequired) continue;
    // A device that already has a row in the upper section is not listed a second time.
    if (FindRow(static_cast<DWORD_PTR>(device)) >= 0) continue;
    AddOrUpdate(MakeMissingDeviceInfo(device, m_bDevicesMissing), true);
  }
  // The held-back device stays held: every update rebuilds this section, so it is appended again
  // each time rather than lost after the first.
  if (m_deferred) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Adding: %s to Unused Devices",
                       m_deferred->m_strSystemDeviceName.c_str());
    InsertRow(*m_deferred, -1);
  }
  if (headerRow >= 0 && m_list.GetCount() == rowsBefore) {
    m_list.DeleteString(static_cast<UINT>(headerRow));
    m_bNotRequiredHeaderShown = false;
  }
}

void CDiagnosticsDialog::RebuildList() {
  // Drawing stays off while rows come and go, to avoid flicker; it must be switched on again below
  // or the list would stay unpainted.
  m_list.SetRedraw(FALSE);
  m_list.ResetContent();
  m_bNotRequiredHeaderShown = false;
  InsertHeader(kRequiredHeader, 0);
  std::vector<CDeviceHandlerConnectionInfo> infos;
  CollectConnectionRecords(&infos);
  if (ListsEveryDevice()) {
    for (const CDeviceHandlerConnectionInfo& info : infos) AddOrUpdate(info);
  } else {
    // Read once before the loop, since it queries devices and settings anew on each call.
    const std::set<int> required = ReadRequiredDevices();
    for (const CDeviceHandlerConnectionInfo& info : infos)
      if (required.count(info.m_nSystemDevice)) AddOrUpdate(info);
  }
  UpdateNotRequired();
  // Row 0 is the Required header, so the selection starts on the row below it.
  m_list.SetCurSel(1);
  m_list.SetRedraw(TRUE);
  m_list.Invalidate();
  SetSoftkey1();
}

// Ends an update begun with SetRedraw(FALSE). The selection is the row number saved before the
// change, so it stays at a position and does not follow a device that moved.
void CDiagnosticsDialog::AfterListChange(int selection) {
  m_list.SetCurSel(selection);
  m_list.SetRedraw(TRUE);
  m_list.Invalidate();
  ApplyRepaintDeadline();
}

// Windows hands out WM_PAINT only when no other messages wait, so a steady stream of records could
// keep the list from being painted. The first change sets a deadline of now plus kRepaintMs, a
// paint clears it, and a change that arrives at or after it forces the paint.
void CDiagnosticsDialog::ApplyRepaintDeadline() {
  const int64_t now = GetCurrentTickCount();
  if (m_nRepaintDeadline < 0) {
    m_nRepaintDeadline = now + kRepaintMs;
  } else if (now >= m_nRepaintDeadline) {
    UpdateWindow();
    m_nRepaintDeadline = -1;
  }
}

void CDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  if (!info || !m_list.m_hWnd) return;
  m_list.SetRedraw(FALSE);
  const int selection = m_list.GetCurSel();
  // On a limited list a record of a device that is not required skips this step, but the lower
  // section is still rebuilt, where the device may show up.
  if (ListsEveryDevice() || ReadRequiredDevices().count(info->m_nSystemDevice)) AddOrUpdate(*info);
  UpdateNotRequired();
  AfterListChange(selection);
}

void CDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CUIEvent> event) {
  // The list window must exist, and other UI events, which arrive here as well, leave the list
  // alone.
  if (!event || !m_list.m_hWnd || static_cast<unsigned>(event->m_Event) != kSensorsChangedEvent) return;
  m_list.SetRedraw(FALSE);
  const int selection = m_list.GetCurSel();
  UpdateNotRequired();
  AfterListChange(selection);
}

void CDiagnosticsDialog::Recheck() {
  // Further presses are ignored until the timer message in WindowProc clears the flag, so a
  // restart cannot be requested again during the lockout.
  if (m_bRecheckPending) return;
  m_pRecheckTimer = StartWindowTimer(m_hWnd, kRecheckLockoutMs, true);
  m_bRecheckPending = true;
  (new CMessage<CConfigurationChange>(
       MakePooled<CConfigurationChange>(CConfigurationChange{static_cast<EConfigurationChange>(kRecheckChange), 0})))
      ->Publish();
  inner_manager::SetDeviceRecheckIssued();
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                     "Diagnostics dialog - Requesting manual restart procedure.");
  (new CMessage<CManualRestart>(std::make_shared<const CManualRestart>()))->Publish();
  // Until the handlers report again, each device shows its name only.
  const int selection = m_list.GetCurSel();
  for (int row = 0; row < m_list.GetCount(); ++row) {
    const DWORD_PTR data = m_list.GetItemData(row);
    // Headers and rows without a device number keep their full text.
    if (data == 0 || data == kHeaderTag) continue;
    CString text;
    m_list.GetText(row, text);
    const std::string line(text);
    // Column texts are joined by tabs, so "Name\tA\tB" is cut to "Name". A row without a tab is
    // already cut and stays as it is.
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // A list box cannot change a row's text in place. Deleting and inserting at the same index
    // leaves the count and the following rows unchanged, so the loop can go on.
    m_list.DeleteString(static_cast<UINT>(row));
    m_list.InsertString(row, line.substr(0, tab).c_str());
    // The item data went with the deleted row. Without it FindRow would miss the device when its
    // handler reports again, and a second row would be added.
    m_list.SetItemData(row, data);
  }
  // Deleting the selected row drops the selection, so it is put back.
  m_list.SetCurSel(selection);
  m_list.Invalidate();
}

// The index counts from 0, so index 2 is the key that m_nSoftkey3Mode describes.
void CDiagnosticsDialog::OpenScreen(int index) {
  const int type = ReadMachineType();
  switch (index) {
    case 0:
      if (m_nSoftkey1Mode == 2 && design::IsDesignOptionEnabled(kGPSOption)) {
        RunRegistered(&SDiagnosticsScreens::m_gps, "COperatorGPSDiagnosticsDialog", this);
      } else if ((m_nSoftkey1Mode == 3 || m_nSoftkey1Mode == 4) && design::IsDesignOptionEnabled(kTotalStationOption)) {
        RunTotalStationDiagnostics(m_nSoftkey1Mode == 3, this);
      }
      break;
    case 1:
      if (m_bArmSensors) {
        RunExcavatorSensorDiagnostics(this);
      } else if (m_bValvesAvailable && type != eKWOBLTTT && design::IsDesignOptionEnabled(kValvesOption)) {
        RunRegistered(&SDiagnosticsScreens::m_valves, "CValveDiagnosticsDialog", this);
      }
      break;
    case 2:
      if (m_nSoftkey3Mode == 1) {
        // Mode 2 is shared by two screens: the machine type sends eKWOBLTTT to its registered
        // screen, and other machines get the blade sensor dialog.
        RunRegistered(&SDiagnosticsScreens::m_compactorSensors, "CCompactorSensorDiagnosticDialog", this);
      } else if (m_nSoftkey3Mode == 2 && type == eKWOBLTTT) {
        RunRegistered(&SDiagnosticsScreens::m_kwoblSensors, "CKWOBLSensorDiagnosticsDialog", this);
      } else if (m_nSoftkey3Mode == 2) {
        CCANSensorDiagnosticsDialog dialog(this);
        dialog.DoModal();
      } else if (m_nSoftkey3Mode == 3) {
        RunExcavatorPositionsDiagnostics(this);
      }
      break;
    case 3:
      if (m_bArmLengths) RunArmLengthsDiagnostics(this);
      break;
    case 4:
      if (m_bMachineVectors) RunMachineVectorDiagnostics(this);
      break;
    default: break;
  }
}

void CDiagnosticsDialog::SoftkeyReleased(int index) {
  if (index == kRecheckKey) {
    if (design::IsDesignOptionEnabled(kRecheckOption)) Recheck();
  } else {
    OpenScreen(index);
  }
  // Reached after a screen opened by OpenScreen has returned, and for the recheck key as well.
  CSubscribingDialog::SoftkeyReleased(index);
}

LRESULT CDiagnosticsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Takes just the lockout timer's own message; any other timer message goes on to the base class.
  // Clearing the flag here is what makes the recheck key work again.
  if (message == kWindowTimerMessage && m_pRecheckTimer && MatchesWindowTimer(m_pRecheckTimer, wParam)) {
    m_bRecheckPending = false;
    m_pRecheckTimer.reset();
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

}  // namespace diagnostics
