#pragma once
// "ZB655 Connections": the operator connects one sonic tracer at a time and sets it as the left
// or the right one. The set request goes to the tracer's handler; on success every handler runs
// its manual restart and the dialog checks every 3500 ms whether the handlers have let go of the
// request (its own hold the only one left) before it draws the tracer under its new side.
// Responses are taken only for the request that is current, and nothing is sent again by
// itself. A set that gets no answer ends at its time-out (a cancel update to the handlers), and
// one that is answered but still held 10 s later counts as failed, so the dialog never stays
// unusable; Esc while a set runs cancels it and closes. One dialog at a time. UI thread only.

#include <memory>

#include "Kelvor/runscreen/DiagramStatic.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/Request.h"

class CActionMessageWindow;

namespace setup {

using CZB655DialogMessages = MaxRate<CResponse, MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>>>;

class CZB655ConnectionsDialog
    : public UI::CSubscribingDialog<CZB655DialogMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 1114;
  static constexpr int kDiagram = 20555;
  static constexpr LONG kSetLeft = 54;
  static constexpr LONG kSetRight = 55;
  static constexpr DWORD kRequestTimeoutMs = 10000;
  static constexpr DWORD kRestartWaitMs = 3500;
  // The handlers' last holders of an answered set must be gone within this time.
  static constexpr DWORD kCompletionLimitMs = 10000;
  // Holders of the set request at which it counts as released: the dialog alone.
  static constexpr long kReleasedHolders = 1;
  static constexpr DWORD kMessageMinimumMs = 1000;
  static constexpr int kLeftDevice = 27;
  static constexpr int kRightDevice = 28;
  static constexpr int kUnassignedDevice = 31;
  static constexpr int kTracerModel = 26;
  static constexpr unsigned int kPanelEvent = 78;
  static constexpr unsigned int kPresentDevicesChanged = 157;

  explicit CZB655ConnectionsDialog(CWnd* parent);
  ~CZB655ConnectionsDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;

  // Draws which sides hold a tracer and labels the keys that apply; nothing while a set runs or
  // when nothing changed since the last drawing.
  void RefreshConnectionState();
  // Stops the completion timer and the answers to the set.
  void StopWaitingForResponse();
  // The completion timer's check: ends an answered set once the handlers have let go of it.
  void OnThreadedTimer(WPARAM timer);

  bool IsRequestCurrent() const { return m_pRequest != nullptr; }
  bool IsRestartRequested() const { return m_bRestartRequested; }
  bool IsMessageShown() const;
  static bool IsOpen();

 private:
  void ReadPresence();
  void EndRequest();
  void ShowFailure();
  void CloseWith(int result);

  CDiagramStatic m_diagram;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
  std::shared_ptr<const CRequest> m_pRequest;
  std::shared_ptr<CThreadedTimer> m_pRestartTimer;
  std::shared_ptr<CThreadedTimer> m_pTimeoutTimer;
  bool m_bRestartRequested = false;
  bool m_abPresent[3] = {};
  bool m_abShown[3] = {};
  DWORD m_dwWaitStart = 0;
  bool m_bResponseHandled = false;
  bool m_bFailureBoxOpen = false;
  bool m_bOwnsOpenFlag = false;
};

}  // namespace setup
