#pragma once
// "Device Connections": every device the I/O manager knows with its connection status and its
// application and loader versions, one row per device in ascending device kind, updated live;
// "Recheck" makes every device handler restart its connection procedure, at most once per
// 3500 ms. And "Direct Steering Control" (manager mode with developer access only): the kerb-and-
// gutter machine's front and rear track valves driven with typed outputs while the dialog is open.
// UI thread only.

#include <map>
#include <memory>
#include <string>

#include "Kavren/messages/DirectValveDrive.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/MultipleColumnListBox.h"
#include "SharedLib/ui/entries/FreeStringEditEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"

namespace setup {

class CDiagnosticsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 20062;
  static constexpr int kList = 20063;
  static constexpr int kHeaders[4] = {20064, 20067, 20066, 20068};
  static constexpr DWORD kRestartHoldMs = 3500;
  static constexpr int kHiddenKind = 74;
  static constexpr int kUIEvent = 77;

  explicit CDiagnosticsDialog(CWnd* parent = nullptr);
  ~CDiagnosticsDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  // OK and Esc both end the dialog with IDOK.
  void OnOK() override { CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK(); }
  void OnCancel() override { CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK(); }
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

  void Recheck();
  void UpdateDeviceRows(int kind);
  void StripStatusColumns();
  CMultipleColumnListBox& GetList() { return m_list; }
  bool IsRestartHeld() const { return m_bRestart; }

 private:
  CMultipleColumnListBox m_list;
  CStatic m_headers[4];
  std::map<int, CDeviceHandlerConnectionInfo> m_records;
  std::shared_ptr<const CRequest> m_pRequest;
  std::shared_ptr<CThreadedTimer> m_pRestartTimer;
  bool m_bRestart = false;
  bool m_bSubscribed = false;
};

void ShowDiagnosticsDialog();

namespace DirectSteeringControl {

// One track valve's typed output over its shared drive record. Building it starts the direct
// drive at output 0; destroying it ends direct drive for every controller.
class CValveOutput : public UI::CFreeStringEditEntry {
 public:
  CValveOutput(int control, std::shared_ptr<const CDirectValveDrive> record, int minDrive, int maxDrive);
  ~CValveOutput() override;
  // The typed text as an integer (a sign and leading digits; anything else 0), held to
  // MinDrive..MaxDrive, into the record.
  void ApplyEditedValue();
  const std::shared_ptr<const CDirectValveDrive>& GetRecord() const { return m_pRecord; }

 private:
  std::shared_ptr<const CDirectValveDrive> m_pRecord;
  int m_nMinDrive, m_nMaxDrive;
};

// The dialog: renews both records every 200 ms from its timer, so the interface, which ends an
// entry not renewed for 500 ms, stops the valves when the UI thread stalls.
class CDirectSteeringDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 126;
  static constexpr DWORD kRenewMs = 200;
  CDirectSteeringDialog();
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CValveOutput* Front() const { return m_pFront; }
  CValveOutput* Rear() const { return m_pRear; }

 private:
  CValveOutput* m_pFront = nullptr;
  CValveOutput* m_pRear = nullptr;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

}  // namespace DirectSteeringControl

// Refused (logged) outside manager mode with developer access.
void ShowDirectSteeringControl();

}  // namespace setup
