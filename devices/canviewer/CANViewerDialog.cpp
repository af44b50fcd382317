/*
 * Links the traffic list to a frame buffer owned elsewhere by exchanging messages. Opening the
 * dialog subscribes, asks for a buffer and starts the refresh timer; an offered buffer then goes
 * to the list, which the timer refreshes. Keys switch between pausing, restarting and the display
 * modes, and the dialog and list keep their pause state and mode in step. EndViewing undoes the
 * opening, whichever way the dialog goes.
 */
#include "devices/canviewer/CANViewerDialog.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"

namespace {

void PublishBuffering(int event) {
  (new CMessage<CCANBufferingMessage>(
       MakePooled<CCANBufferingMessage>(CCANBufferingMessage{nullptr, static_cast<ECANBufferingEvent>(event)})))
      ->Publish();
}

// The caption names the mode the next press leads to, not the current one.
const char* ModeKeyCaption(int mode) {
  switch (mode) {
    case CCANFrameList::kIdentifiers: return "Show\nNames";
    case CCANFrameList::kNames: return "Show\nFields";
    default: return "Show\nIDs";
  }
}

}  // namespace

CCANViewerDialog::CCANViewerDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kTemplate, parent) {}

CCANViewerDialog::~CCANViewerDialog() { EndViewing(); }

void CCANViewerDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CCANViewerDialog::OnAfterInit() {
  SubscribeToMessage<CCANBufferingMessage>(this);
  m_bSubscribed = true;
  // Publishing comes after subscribing, so that the answering offer finds this dialog already
  // listening.
  PublishBuffering(kBufferWanted);
  m_pTimer = StartWindowTimer(m_hWnd, kRefreshMs, true);
  SetCaptions();
  m_list.Size();
}

void CCANViewerDialog::ProcessMessage(std::shared_ptr<const CCANBufferingMessage> payload) {
  // The dialog's own requests have this same message type, so only an offer that carries a buffer
  // passes. An offer arriving after EndViewing is dropped too.
  if (static_cast<int>(payload->m_Param) != kBufferOffered || !payload->m_Event || !m_bSubscribed) return;
  m_pBuffer = payload->m_Event;
  m_list.SetBuffer(m_pBuffer);
  // The user may have paused before the buffer arrived, so the new buffer has to be frozen as
  // well.
  if (m_bPaused) m_list.Freeze();
}

LRESULT CCANViewerDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    m_list.Refresh();
    return 0;
  }
  // Covers a window destroyed without OnOK or OnCancel.
  if (message == WM_DESTROY) EndViewing();
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

BOOL CCANViewerDialog::PreTranslateMessage(MSG* message) {
  const bool keyDown = message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN;
  if (keyDown && (message->wParam == VK_UP || message->wParam == VK_DOWN) && m_hWnd &&
      (message->hwnd == m_hWnd || ::IsChild(m_hWnd, message->hwnd))) {
    // Pausing first keeps the timer's refreshes from moving the rows while the user scrolls.
    Pause();
    // Alt held: a page of rows.
    m_list.ScrollRows(message->wParam == VK_UP, message->message == WM_SYSKEYDOWN || (::GetKeyState(VK_MENU) & 0x8000));
    return TRUE;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::PreTranslateMessage(message);
}

void CCANViewerDialog::SetCaptions() {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  if (!keys) return;
  keys->GetButton(0)->SetCaption(m_bPaused ? "Restart" : "Pause", 0);
  keys->GetButton(1)->SetCaption("Filter\nOptions", 0);
  keys->GetButton(4)->SetCaption(ModeKeyCaption(m_nMode), 0);
}

void CCANViewerDialog::Pause() {
  if (m_bPaused) return;
  m_bPaused = true;
  m_list.Freeze();
  SetCaptions();
  GetDialogSheet().SetWindowText("CAN Traffic Viewer - Paused");
}

void CCANViewerDialog::Restart() {
  // Cleared before SetCaptions, which picks "Pause" or "Restart" from it.
  m_bPaused = false;
  m_list.Clear();
  SetCaptions();
  GetDialogSheet().SetWindowText("CAN Traffic Viewer");
}

void CCANViewerDialog::SoftkeyPressed(int index) {
  switch (index) {
    case 0:
      if (m_bPaused)
        Restart();
      else
        Pause();
      break;
    case 1:
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "CAN traffic viewer filter: not built yet - skipped");
      break;
    case 4:
      // From names (1) the key goes to fields (2), then identifiers (0), then names again.
      m_nMode = (m_nMode + 1) % 3;
      m_list.SetDisplayMode(m_nMode);
      SetCaptions();
      break;
    default: break;
  }
}

// Can run several times, for example from OnCancel, then WM_DESTROY, then the destructor. The
// subscription flag lets the closing event go out once per opening; the other steps are repeated.
void CCANViewerDialog::EndViewing() {
  if (m_pBuffer) m_pBuffer->ResetFilters();
  m_bPaused = false;
  m_list.Clear();
  if (m_bSubscribed) {
    UnsubscribeFromMessage<CCANBufferingMessage>(this);
    m_bSubscribed = false;
    PublishBuffering(kViewerClosed);
  }
  m_pTimer.reset();
}

void CCANViewerDialog::OnOK() {
  EndViewing();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CCANViewerDialog::OnCancel() {
  EndViewing();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}
