/*
 * Shows which of the left, right and unassigned devices are present and sends requests to set one
 * as left or right. A key press creates a shared request, and while m_pRequest is held the keys,
 * OK and redrawing are blocked. A failed answer ends the set with an error box; a good one asks
 * for a manual restart and then polls until the other holders have let go of the request. A timer
 * covers a missing answer, and presence changes that arrive meanwhile are drawn once the request
 * is gone.
 */
#include "Kelvor/dialogs/setup/ZB655ConnectionsDialog.h"

#include <atomic>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "devices/framework/DeviceCommand.h"

namespace setup {

namespace {

constexpr UINT kSetting = 2301;
constexpr UINT kSetRightCaption = 3054;
constexpr UINT kSetLeftCaption = 1103;
constexpr UINT kErrorTitle = 3046;
constexpr UINT kErrorText = 3047;
constexpr UINT kPressOk = 20509;
constexpr int kLeftKey = 0;
constexpr int kRightKey = 5;
// Beyond the request's own time-out, so that a handler's own time-out answer comes first.
constexpr DWORD kGiveUpMarginMs = 1000;

// Shared by all instances; the instance that changes it from false to true owns it and is the one
// to clear it.
std::atomic<bool> g_bOpen{false};

}  // namespace

bool CZB655ConnectionsDialog::IsOpen() { return g_bOpen.load(); }

CZB655ConnectionsDialog::CZB655ConnectionsDialog(CWnd* parent) : CSubscribingDialog(kDialogId, parent) {
  PublishSimpleUIEvent(kPanelEvent, 1);
}

CZB655ConnectionsDialog::~CZB655ConnectionsDialog() {
  PublishSimpleUIEvent(kPanelEvent, 0);
  // A request still running is ended for its handlers while the pointer is still there to name it.
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
  m_pRestartTimer.reset();
  m_pTimeoutTimer.reset();
  m_pMessage.reset();
  if (m_bOwnsOpenFlag) g_bOpen = false;
}

void CZB655ConnectionsDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kDiagram, m_diagram);
}

void CZB655ConnectionsDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  // Tests and sets the flag in one step, so two dialogs cannot both win. The loser returns without
  // ownership and without a message window, which is why m_pMessage is checked before use
  // elsewhere.
  bool expected = false;
  if (!g_bOpen.compare_exchange_strong(expected, true)) {
    // Another one is open already.
    GetDialogSheet().PostMessage(WM_COMMAND, IDCANCEL, 0);
    return;
  }
  m_bOwnsOpenFlag = true;
  ReadPresence();
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
  // The first drawing always draws.
  m_abShown[0] = !m_abPresent[0];
  RefreshConnectionState();
}

bool CZB655ConnectionsDialog::IsMessageShown() const { return m_pMessage && m_pMessage->IsShown(); }

void CZB655ConnectionsDialog::ReadPresence() {
  const CDeviceSet present = GetPresentDevices();
  const int devices[3] = {kLeftDevice, kRightDevice, kUnassignedDevice};
  for (int i = 0; i < 3; ++i) m_abPresent[i] = present.Find(devices[i], kTracerModel) != nullptr;
}

// Anything that ends a request must drop m_pRequest before calling this, or the call returns
// without drawing.
void CZB655ConnectionsDialog::RefreshConnectionState() {
  // A change made while a set runs is drawn when the set is over.
  if (m_pRequest) return;
  if (m_abPresent[0] == m_abShown[0] && m_abPresent[1] == m_abShown[1] && m_abPresent[2] == m_abShown[2]) return;
  for (int i = 0; i < 3; ++i) m_abShown[i] = m_abPresent[i];
  const bool left = m_abPresent[0], right = m_abPresent[1], unassigned = m_abPresent[2];
  // The unassigned device does not affect the picture: 480 is both sides, 479 neither, 477 left
  // only and 478 right only.
  m_diagram.SetDiagram(left && right ? 480 : !left && !right ? 479 : left ? 477 : 478);
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  if (!keys) return;
  auto leftKey = keys->GetButton(kLeftKey);
  auto rightKey = keys->GetButton(kRightKey);
  if (rightKey) rightKey->SetCaption(std::string(), 0);
  if (leftKey) leftKey->SetCaption(std::string(), 0);
  // A side is offered only when it is empty and another device is there to fill it. An unassigned
  // device alone offers both keys under picture 479; a left device alone offers only the right
  // key.
  if (rightKey && !right && (left || unassigned)) rightKey->SetCaption(kSetRightCaption, 0);
  if (leftKey && !left && (right || unassigned)) leftKey->SetCaption(kSetLeftCaption, 0);
}

void CZB655ConnectionsDialog::StopWaitingForResponse() {
  m_pRestartTimer.reset();
  UnsubscribeFromMessage<CResponse>(this);
}

// Polls for the end of a set that was answered well: the handlers' release of the request shows
// only in its use count.
void CZB655ConnectionsDialog::OnThreadedTimer(WPARAM) {
  if (!m_pRequest) return;
  if (m_pRequest.use_count() > kReleasedHolders) {
    if (GetCurrentTickCount() - m_dwWaitStart < kCompletionLimitMs) return;
    // Still held long after its answer: the set counts as failed, and the dialog is usable again.
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning}, "%s",
               "ZB655 Connections dialog - Set request still held after its answer; counted as failed.");
    // Everything is cleared before the box opens, because messages can still reach the dialog
    // while the box waits for the operator.
    m_bRestartRequested = false;
    m_pRestartTimer.reset();
    EndRequest();
    ShowFailure();
    RefreshConnectionState();
    return;
  }
  EndRequest();
  RefreshConnectionState();
  m_bRestartRequested = false;
  m_pRestartTimer.reset();
}

void CZB655ConnectionsDialog::ShowFailure() {
  // A second failure while the box is open is dropped instead of stacking another box.
  if (m_bFailureBoxOpen) return;
  m_bFailureBoxOpen = true;
  ShowMessageBox(kErrorTitle, kErrorText, kPressOk);
  m_bFailureBoxOpen = false;
}

void CZB655ConnectionsDialog::SoftkeyReleased(int index) {
  if (IsMessageShown() || m_pRequest) return;
  if (index != kLeftKey && index != kRightKey) return;
  // The request and the cleared answer flag must be in place before publishing, so that even an
  // immediate answer is matched. Keeping another copy in the dialog would raise the use count that
  // the release check waits on.
  m_pRequest = std::make_shared<const CRequest>(index == kLeftKey ? kSetLeft : kSetRight, 0, kRequestTimeoutMs);
  m_bResponseHandled = false;
  if (m_pMessage) m_pMessage->ShowText(kSetting);
  m_pTimeoutTimer = StartWindowTimer(m_hWnd, kRequestTimeoutMs + kGiveUpMarginMs, false);
  PublishSharedRequest(m_pRequest);
}

// Does not tell the handlers, so a caller that stops a running set publishes the update first. The
// restart timer and its flag are also left to the caller.
void CZB655ConnectionsDialog::EndRequest() {
  m_pTimeoutTimer.reset();
  m_pRequest.reset();
  if (m_pMessage) m_pMessage->Hide(kMessageMinimumMs);
}

void CZB655ConnectionsDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Only the answer to the current request counts, once.
  if (!response || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId() || m_bResponseHandled) return;
  m_bResponseHandled = true;
  if (response->m_lStatus != 0) {
    EndRequest();
    ShowFailure();
    RefreshConnectionState();
    return;
  }
  // The answer is in, so the time limit in OnThreadedTimer takes over. The request stays held
  // until its release, which keeps the keys and OK blocked.
  m_pTimeoutTimer.reset();
  if (!m_bRestartRequested) {
    m_pRestartTimer = StartWindowTimer(m_hWnd, kRestartWaitMs, true);
    m_dwWaitStart = GetCurrentTickCount();
    m_bRestartRequested = true;
    (new CMessage<CManualRestart>(std::make_shared<const CManualRestart>()))->Publish();
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s",
               "ZB655 Connections dialog - Requesting manual restart procedure.");
  }
  RefreshConnectionState();
}

void CZB655ConnectionsDialog::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) {
  if (!event || static_cast<unsigned int>(event->GetEvent()) != kPresentDevicesChanged) return;
  // Presence is read even during a set. The shown state then stays behind, and that difference
  // triggers the drawing afterwards.
  ReadPresence();
  RefreshConnectionState();
}

LRESULT CZB655ConnectionsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Must be tested before the general timer branch below, which takes every remaining window timer
  // message as a poll.
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimeoutTimer, wParam)) {
    // A set without an answer ends here: the handlers stop it and the dialog can close again.
    if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
    EndRequest();
    RefreshConnectionState();
    return 0;
  }
  if (message == kWindowTimerMessage) {
    OnThreadedTimer(wParam);
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

// The common way out for OK and Esc. The timers and the response subscription end before the base
// class closes the window.
void CZB655ConnectionsDialog::CloseWith(int result) {
  if (m_pMessage) m_pMessage->Hide(kMessageMinimumMs);
  m_bRestartRequested = false;
  m_pTimeoutTimer.reset();
  StopWaitingForResponse();
  if (result == IDOK)
    CSubscribingDialog::OnOK();
  else
    CSubscribingDialog::OnCancel();
}

void CZB655ConnectionsDialog::OnOK() {
  if (m_pRequest) return;
  CloseWith(IDOK);
}

// Esc also ends a running set, as on the other screens that wait for a device: the handler is
// told to stop it, and the operator is never kept in the dialog by a set that hangs.
void CZB655ConnectionsDialog::OnCancel() {
  if (m_pRequest) {
    // Published before the pointer is dropped; the empty pointer then keeps the destructor from
    // announcing the end a second time.
    PublishRequestUpdate(0, m_pRequest);
    m_pRequest.reset();
  }
  CloseWith(IDCANCEL);
}

}  // namespace setup
