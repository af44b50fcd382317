#pragma once
// The firmware upgrade's file-selection dialog: the firmware files of the storage card's root
// folder and of the internal disk's firmware folder that fit a device on the CAN bus, in a
// two-column list (name, version). OK opens the upgrade dialog for the selected file.
//
// On opening it publishes UI event 78 with 1 (with 0 when it closes) and asks the I/O manager for
// the devices (request 67). No device, no firmware file, no valid name or no fitting file: one
// box says so and the dialog closes. Storage card events rebuild the list. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"
#include "devices/firmware/FirmwareFileCatalogue.h"
#include "devices/framework/Request.h"

namespace firmware {

class CSelectDeviceUpgradeFileDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 20344;
  static constexpr int kFileListControl = 20346;
  static constexpr int kTitleControl = 20420;
  static constexpr UINT kCaptionText = 20333;
  static constexpr UINT kNoDevicesText = 20383;
  static constexpr UINT kNoFilesCaption = 20384;
  static constexpr UINT kNoFilesText = 20385;
  static constexpr UINT kNoValidNamesText = 20386;
  static constexpr UINT kNoneFittingText = 20387;
  static constexpr int kDialogOpenEvent = 78;  // simple UI event: 1 opened, 0 closed
  static constexpr DWORD kDeviceInformationTimeoutMs = 10000;
  static constexpr LONG kDeviceInformationRequest = 67;
  static constexpr double kNameColumn = 0.6;
  // The upgrade dialog's result when the power went off: this dialog ends with it too.
  static constexpr INT_PTR kEndedByShutdown = 3;

  // `diskFolder` is the internal disk's firmware folder; `parentId` identifies the menu entry.
  CSelectDeviceUpgradeFileDialog(std::string cardFolder, std::string diskFolder, UINT parentId, std::string title,
                                 CWnd* parent);
  ~CSelectDeviceUpgradeFileDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) override;

  CTwoColumnListBox& GetFileList() { return m_list; }
  const std::vector<CFirmwareFileEntry>& GetEntries() const { return m_vecEntries; }
  DWORD GetDeviceInformationRequestId() const { return m_dwInfoRequest; }
  UINT GetParentId() const { return m_uParentId; }

  // The text of a storage card event's state: 2 "Filesystem Ready" … 6 "Space OK", else "".
  static const char* GetStorageStateText(int state);

 private:
  void RequestDevices();
  // Builds the list from the folders; false (after the box that says why) when it is empty.
  bool RebuildList();
  // Rebuilds the list and closes the dialog when it came out empty.
  void RebuildOrClose();
  void PublishOpenEvent(unsigned int open);

  const std::string m_strCardFolder;
  const std::string m_strDiskFolder;
  const UINT m_uParentId;
  const std::string m_strTitle;
  CTwoColumnListBox m_list;
  std::vector<CFirmwareDevice> m_vecDevices;
  std::vector<CFirmwareFileEntry> m_vecEntries;
  DWORD m_dwInfoRequest = 0;
  bool m_bDevicesKnown = false;
  bool m_bUpgradeOpen = false;
  bool m_bSubscribed = false;
};

// The set-up menus' "Upgrade Firmware": the dialog over the data card's root folder and the
// internal disk's firmware folder, without a parent; its result.
INT_PTR RunSelectDeviceUpgradeFileDialog(UINT parentId);

}  // namespace firmware
