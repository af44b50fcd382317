#include "devices/firmwaredialogs/SelectDeviceUpgradeFileDialog.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"
#include "SharedLib/bus/payloads/StoragePayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "devices/firmwaredialogs/UpgradeFirmwareDialog.h"
#include "devices/iomanager/InnerManagerParts.h"

namespace firmware {

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

constexpr UINT kPressOK = 20509;  // "Press OK to continue."
constexpr int kListGap = 10;

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// The devices the file list is built for: a system device that is expected available and
// active, or one expected available whose connection state is already known.
std::vector<CFirmwareDevice> DetectedDevices(const std::vector<CDeviceHandlerConnectionInfo>& records) {
  std::vector<CFirmwareDevice> devices;
  for (const CDeviceHandlerConnectionInfo& record : records) {
    if (record.m_nSystemDevice == 0) continue;
    if (record.m_nExpectation == 2 || (record.m_nExpectation == 1 && record.IsStateSet())) {
      devices.push_back({record.m_bPreferredAddress, record.m_bReferencePresent,
                         record.m_strSystemDeviceName.find("KJ228") != std::string::npos});
    }
  }
  return devices;
}

}  // namespace

CSelectDeviceUpgradeFileDialog::CSelectDeviceUpgradeFileDialog(std::string cardFolder, std::string diskFolder,
                                                               UINT parentId, std::string title, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_strCardFolder(std::move(cardFolder)),
      m_strDiskFolder(std::move(diskFolder)),
      m_uParentId(parentId),
      m_strTitle(std::move(title)) {}

CSelectDeviceUpgradeFileDialog::~CSelectDeviceUpgradeFileDialog() { OnBeforeDestroy(); }

const char* CSelectDeviceUpgradeFileDialog::GetStorageStateText(int state) {
  switch (state) {
    case 2: return "Filesystem Ready";
    case 3: return "Removed";
    case 4: return "Door Open";
    case 5: return "Space Low";
    case 6: return "Space OK";
    default: return "";
  }
}

void CSelectDeviceUpgradeFileDialog::PublishOpenEvent(unsigned int open) {
  (new CMessage<CUIEvent>(
       std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(kDialogOpenEvent), open})))
      ->Publish();
}

void CSelectDeviceUpgradeFileDialog::OnAfterInit() {
  ::SetDlgItemText(m_hWnd, kTitleControl, m_strTitle.c_str());
  m_list.SubclassDlgItem(kFileListControl, this);
  m_list.SetColumnSplit(kNameColumn, kListGap);
  SubscribeToMessage<CResponse>(this);
  SubscribeToMessage<CRemovableStorageDeviceEvent>(this);
  m_bSubscribed = true;
  PublishOpenEvent(1);
  RequestDevices();
}

void CSelectDeviceUpgradeFileDialog::OnBeforeDestroy() {
  if (!m_bSubscribed) return;
  m_bSubscribed = false;
  m_dwInfoRequest = 0;  // a pending answer is dropped
  UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this);
  UnsubscribeFromMessage<CResponse>(this);
  PublishOpenEvent(0);
}

void CSelectDeviceUpgradeFileDialog::RequestDevices() {
  auto request = std::make_shared<const CRequest>(kDeviceInformationRequest, 0, kDeviceInformationTimeoutMs);
  m_dwInfoRequest = request->GetId();
  PublishSharedRequest(std::move(request));
}

bool CSelectDeviceUpgradeFileDialog::RebuildList() {
  m_vecEntries.clear();
  if (m_list.m_hWnd) m_list.ResetContent();
  CFirmwareListResult result = BuildFirmwareList(m_vecDevices, m_strDiskFolder, m_strCardFolder);
  if (result.m_eOutcome != CFirmwareListResult::eListed) {
    WriteTraceIfEnabled(kInfo, "Select Device Upgrade File: No S-Records found.");
    if (result.m_eOutcome == CFirmwareListResult::eNoneFitting) {
      ShowMessageBox(kCaptionText, kNoneFittingText, kPressOK);
    } else if (ListFirmwareFiles(m_strDiskFolder).empty() && ListFirmwareFiles(m_strCardFolder).empty()) {
      ShowMessageBox(kNoFilesCaption, kNoFilesText, kPressOK);
    } else {
      ShowMessageBox(kCaptionText, kNoValidNamesText, kPressOK);
    }
    return false;
  }
  m_vecEntries = std::move(result.m_vecEntries);
  if (!m_list.m_hWnd) return true;
  for (const CFirmwareFileEntry& entry : m_vecEntries) {
    m_list.AddItem(FormatEntryName(entry), entry.m_version.Format(CSoftwareVersion::eWithPrefix));
  }
  m_list.SetCurSel(0);
  return true;
}

void CSelectDeviceUpgradeFileDialog::RebuildOrClose() {
  if (!RebuildList()) GetDialogSheet().EndDialog(IDCANCEL);
}

void CSelectDeviceUpgradeFileDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (m_dwInfoRequest == 0 || response->m_dwRequestId != m_dwInfoRequest) return;
  m_dwInfoRequest = 0;
  // A time-out (status 4) carries no records: no devices.
  const auto* info = dynamic_cast<const CDeviceInfoResponse*>(response.get());
  m_vecDevices = DetectedDevices(info ? info->m_vecRecords : std::vector<CDeviceHandlerConnectionInfo>{});
  m_bDevicesKnown = true;
  if (m_vecDevices.empty()) {
    ShowMessageBox(kCaptionText, kNoDevicesText, kPressOK);
    GetDialogSheet().EndDialog(IDCANCEL);
    return;
  }
  RebuildOrClose();
}

void CSelectDeviceUpgradeFileDialog::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) {
  const int state = event->m_nKind;
  if (state != CRemovableStorageDeviceEvent::kCardAvailable && state != CRemovableStorageDeviceEvent::kCardRemoved &&
      state != CRemovableStorageDeviceEvent::kCardDoorOpened) {
    return;
  }
  if (state != CRemovableStorageDeviceEvent::kCardAvailable) {
    WriteTraceIfEnabled(kInfo, "Upgrade firmware - Storage card event - %s.", GetStorageStateText(state));
  }
  // Before the devices are known there is no list; while the upgrade dialog is open the list is
  // rebuilt when it ends, and that dialog handles the card itself.
  if (!m_bDevicesKnown || m_bUpgradeOpen) return;
  RebuildOrClose();
}

void CSelectDeviceUpgradeFileDialog::OnOK() {
  const int selected = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  if (selected < 0 || static_cast<size_t>(selected) >= m_vecEntries.size()) return;
  INT_PTR result = 0;
  {
    CUpgradeFirmwareDialog upgrade(m_vecEntries[static_cast<size_t>(selected)], this);
    m_bUpgradeOpen = true;
    result = upgrade.DoModal();
    m_bUpgradeOpen = false;
  }
  if (result == kEndedByShutdown) {
    GetDialogSheet().EndDialog(static_cast<int>(kEndedByShutdown));
    return;
  }
  RebuildOrClose();
}

INT_PTR RunSelectDeviceUpgradeFileDialog(UINT parentId) {
  CSelectDeviceUpgradeFileDialog dialog(GetStorageCardFolder(), GetDiskFolder() + "\\Firmware", parentId,
                                        "Select the upgrade file:", nullptr);
  return dialog.DoModal();
}

}  // namespace firmware
