#pragma once
// "Select Radio Band": asks the machine radio which band its exchangeable band module is set to
// and which it can use, offers the first other usable band (450, 900, 2400 MHz in that order) on
// soft key 1, and asks the radio handler to switch. No answer within 5000 ms, no band module, no
// radio or nothing to choose: a warning, and the dialog closes. A refused change: a warning, and
// the operator may try again. One warning at a time. UI thread only.

#include <memory>
#include <string>

#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"
#include "devices/handlers/QYJInfo.h"

namespace units {

using CIvraMessages = MaxRate<CIvraInfo, MaxRate<CResponse, MaxRate<CDeviceHandlerConnectionInfo>>>;

class CIvraConfigDialog
    : public UI::CSubscribingDialog<CIvraMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 4371;
  static constexpr int kCurrentText = 3485;
  static constexpr int kInstruction = 3486;
  static constexpr LONG kGetModule = 23;
  static constexpr LONG kSetModule = 24;
  static constexpr DWORD kRequestTimeoutMs = 10000;
  static constexpr DWORD kFirstAnswerMs = 5000;
  static constexpr DWORD kMessageMinimumMs = 1000;
  static constexpr UINT kFailedText = 4387;
  static constexpr UINT kNoRadioText = 4388;
  static constexpr BYTE kNoBand = 255;

  explicit CIvraConfigDialog(CWnd* parent, int mode = 0);
  ~CIvraConfigDialog() override;

  void OnAfterInit() override;
  void OnOK() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CSubscribingDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CIvraInfo> info) override;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> record) override;

  BYTE GetTargetBand() const { return m_bTargetBand; }
  bool IsWarningShown() const { return m_bWarningShown; }
  // The text of the warning shown last, empty before any.
  const std::string& GetLastWarning() const { return m_strLastWarning; }

 private:
  // Runs the warning modally unless one is on screen; whether it was shown.
  bool ShowWarning(UINT text);
  void ShowBands(const CIvraInfo& info);
  void PublishSetRadioType();
  void EnableControls(bool enable);
  void HideMessage();
  // The first selectable band, kNoBand for none.
  BYTE FirstSelectable() const;

  bool m_bMay450 = false;
  bool m_bMay900 = false;
  bool m_bMay2400 = false;
  BYTE m_bTargetBand = kNoBand;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
  std::shared_ptr<const CRequest> m_pPending;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  bool m_bInformationReceived = false;
  bool m_bWarningShown = false;
  std::string m_strLastWarning;
};

}  // namespace units
