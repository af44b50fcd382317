#pragma once
// The firmware upgrade dialog over CUpgradeFirmwareSession: the devices the chosen file fits in a
// two-column list (name, version), the monitor, "disconnect the others" and version warnings
// before an upgrade, the progress window while it runs and the outcome in the same window.
//
// While an upgrade runs Esc does not end anything: the session asks the device's handler to
// cancel and the window stays until the final status arrives, so the operator always sees the
// outcome. No upgrade starts while automatic control is engaged; a box says why.
//
// The dialog asks the I/O manager for the devices (request 67) and takes the records of its
// answer; every response reaches it on the UI thread through its own window. UI thread only.

#include <memory>
#include <string>

#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/ui/Progress.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"
#include "devices/firmware/UpgradeFirmwareSession.h"
#include "devices/framework/Request.h"

namespace firmware {

// The monitor warning: 20373 (KJ205, variant 0) or 20374 (KJ225, variant 1); OK confirms.
class CKJ205MonitorUpgradeWarningDialog : public CQM_SoftkeyDialog {
 public:
  static constexpr UINT kDialogId = 20341;
  static constexpr int kTextControl = 20342;

  CKJ205MonitorUpgradeWarningDialog(int variant, CWnd* parent);
  UINT GetTextId() const { return m_nVariant == 1 ? 20374 : 20373; }
  void OnAfterInit() override;

 private:
  const int m_nVariant;
};

// The progress window of one upgrade. Esc while the upgrade runs asks for the cancel and keeps
// the window; once the outcome is shown OK and Esc close it.
class CUpgradeFirmwareProgress : public CProgress {
 public:
  CUpgradeFirmwareProgress(CUpgradeFirmwareSession& session, CWnd* parent);
  // Shows the final status: caption, the operator's text and "Press OK to continue.".
  void ShowOutcome(LONG status);
  void OnCancel() override;

 private:
  CUpgradeFirmwareSession& m_session;
};

class CUpgradeFirmwareDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 20343;
  static constexpr int kInstructionControl = 20348;
  static constexpr int kDeviceListControl = 20349;
  static constexpr UINT kCaptionText = 20333;
  // Why no upgrade starts while automatic control is engaged.
  static constexpr UINT kAutomaticControlText = 20376;
  static constexpr DWORD kDeviceInformationTimeoutMs = 10000;
  static constexpr LONG kDeviceInformationRequest = 67;
  static constexpr double kNameColumn = 0.57;

  CUpgradeFirmwareDialog(CFirmwareFileEntry entry, CWnd* parent);
  ~CUpgradeFirmwareDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void OnCancel() override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) override;

  CUpgradeFirmwareSession& GetSession() { return m_session; }
  CTwoColumnListBox& GetDeviceList() { return m_list; }
  // The progress window while it is open, else null.
  CUpgradeFirmwareProgress* GetProgress() { return m_pProgress; }
  DWORD GetDeviceInformationRequestId() const { return m_dwInfoRequest; }

 private:
  void RequestDevices();
  void FillList();
  // The warnings before the upgrade of the listed device; false when the operator abandons.
  bool ConfirmWarnings(size_t index);
  void RunUpgrade(size_t index);

  CUpgradeFirmwareSession m_session;
  CTwoColumnListBox m_list;
  CUpgradeFirmwareProgress* m_pProgress = nullptr;
  DWORD m_dwInfoRequest = 0;
  bool m_bSubscribed = false;
};

}  // namespace firmware
