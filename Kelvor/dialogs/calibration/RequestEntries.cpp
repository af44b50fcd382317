/*
 * Carries a page's OK and Esc through a request answered asynchronously. Proceed publishes the
 * request and keeps the page's continuation, ProcessMessage counts the matching responses, and
 * OnAllAnswered lets the page go on, reports a failure or ends a cancel. A held m_pRequest marks
 * the entry as busy, while m_eState decides how the wait ends. The window timer covers responses
 * that never arrive. Two small display entries fill a picture and a number's text.
 */
#include "Kelvor/dialogs/calibration/RequestEntries.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/format/DoubleFormatter.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"

namespace UI {

void CQMMessageBoxFunctor::HandleErrors(const std::vector<std::shared_ptr<const CResponse>>&) {
  ShowMessageBoxStrings(m_strTitle, m_strText, m_strWhatToDo);
}

CRequestEntryBase::CRequestEntryBase(int expectedResponses, std::unique_ptr<CProgressHandlerBase> progress,
                                     std::unique_ptr<CErrorHandlerBase> errors)
    : m_nExpected(expectedResponses), m_pProgress(std::move(progress)), m_pErrors(std::move(errors)) {
  SubscribeToMessage<CResponse>(this);
}

// Unsubscribing comes first, so that no response is delivered to an entry that is being taken
// apart.
CRequestEntryBase::~CRequestEntryBase() {
  UnsubscribeFromMessage<CResponse>(this);
  CancelHeldRequest();
  m_pProgress.reset();
  m_pErrors.reset();
}

void CRequestEntryBase::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  m_eState = eIdle;
}

// m_pProceed is a plain pointer into the page, so it must not be kept once the dialog is gone.
void CRequestEntryBase::OnDialogDestroyed() {
  CancelHeldRequest();
  m_pProceed = nullptr;
  m_eState = eIdle;
}

void CRequestEntryBase::CancelHeldRequest() {
  m_pGiveUpTimer.reset();
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
  m_responses.clear();
}

// Drops the request without publishing an update, unlike CancelHeldRequest; later responses to it
// are ignored because no request is held.
void CRequestEntryBase::Reset() {
  m_eState = eIdle;
  m_pGiveUpTimer.reset();
  m_pRequest.reset();
  m_responses.clear();
}

// The give-up timer keeps running, so a cancel whose responses get lost ends as well.
bool CRequestEntryBase::CanCancel() {
  if (!m_pRequest) return true;
  PublishRequestUpdate(0, m_pRequest);
  if (m_pProgress) m_pProgress->Cancelling();
  m_eState = eCancelling;
  // The page stays until the stopped request's responses are in.
  return false;
}

void CRequestEntryBase::Proceed(CProceedObject* proceed) {
  // The success is used up here: this OK goes on, and the one after it sends a new request.
  if (m_eState == eSucceeded) {
    m_eState = eIdle;
    proceed->Proceed();
    return;
  }
  if (m_pRequest) return;  // OK again while waiting sends nothing more
  m_pRequest = MakeRequest();
  // Without a request the page stays and the entry keeps its state.
  if (!m_pRequest) return;
  m_responses.clear();
  PublishSharedRequest(m_pRequest);
  if (m_nExpected != 0) {
    m_eState = eWaiting;
    m_nOutstanding = m_nExpected;
    m_pProceed = proceed;
    if (m_pProgress) m_pProgress->Start(GetDialog());
    const auto timeout = m_pRequest->GetTimeoutMessage();
    // With a 10000 ms request the wait ends 11000 ms after the start. The timer belongs to the
    // entry's own window, whose WindowProc receives it.
    if (m_hWnd && timeout) m_pGiveUpTimer = StartWindowTimer(m_hWnd, timeout->GetInterval() + kGiveUpMarginMs, false);
    return;
  }
  // Nothing to wait for: the entry stays succeeded, so that a further OK on the page goes on
  // without sending the request again.
  m_eState = eSucceeded;
  m_pRequest.reset();
  OnCompleted();
  proceed->Proceed();
}

void CRequestEntryBase::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Matching the id drops responses to other entries' requests and late ones to a request already
  // finished.
  if (!response || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId()) return;
  if (response->m_lStatus == kProgressResult) return;
  --m_nOutstanding;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceDebug,
                     "Request response recieved to request %d, result code = %d",
                     static_cast<int>(response->m_dwRequestId), static_cast<int>(response->m_lStatus));
  m_responses.push_back(response);
  if (m_nOutstanding > 0) return;
  OnAllAnswered();
}

void CRequestEntryBase::OnAllAnswered() {
  m_pGiveUpTimer.reset();
  // A cancelled wait ends quietly whatever the results were: no error report and no proceed.
  if (m_eState == eCancelling) {
    m_pRequest.reset();
    if (m_pProgress) m_pProgress->Stop();
    m_responses.clear();
    m_eState = eIdle;
    return;
  }
  if (m_eState != eWaiting) return;
  // Results are judged only once all are in, so for {0, 17} the error handler receives both.
  for (const auto& response : m_responses)
    if (response->m_lStatus != eResponseDone) {
      Fail();
      return;
    }
  m_eState = eSucceeded;
  if (m_pProgress) m_pProgress->Stop();
  CProceedObject* proceed = m_pProceed;
  // The answers may have changed what the page's entries accept: a page that now refuses stays,
  // and the request counts as failed.
  if (proceed && !proceed->CanAllProceed()) {
    Fail();
    return;
  }
  // The entry is cleared before the page goes on, so a call back into it finds no held request.
  m_pProceed = nullptr;
  m_pRequest.reset();
  m_responses.clear();
  if (proceed) proceed->Proceed();
}

// The handler runs last because a message box pumps messages while open; by then the entry is idle
// and its progress message stopped.
void CRequestEntryBase::Fail() {
  m_pRequest.reset();
  m_pProceed = nullptr;
  if (m_pProgress) m_pProgress->Stop();
  const std::vector<std::shared_ptr<const CResponse>> responses = std::move(m_responses);
  m_responses.clear();
  m_eState = eIdle;
  if (m_pErrors) m_pErrors->HandleErrors(responses);
}

void CRequestEntryBase::OnGiveUp() {
  if (!m_pRequest) return;
  // A response that never comes: the handlers are told to stop and the wait ends as timed out.
  PublishRequestUpdate(0, m_pRequest);
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Request %d: %d responses still missing at its time-out",
                     static_cast<int>(m_pRequest->GetId()), m_nOutstanding);
  // The made-up response stands for all the missing ones: one success out of two expected is
  // reported as {0, 3}.
  m_responses.push_back(std::make_shared<const CResponse>(m_pRequest->GetId(), eResponseNoAnswerInTime));
  m_nOutstanding = 0;
  if (m_eState == eCancelling) {
    OnAllAnswered();
    return;
  }
  m_pGiveUpTimer.reset();
  Fail();
}

LRESULT CRequestEntryBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pGiveUpTimer, wParam)) {
    OnGiveUp();
    return 0;
  }
  return CNonThreadedWindowMessageQueue::WindowProc(message, wParam, lParam);
}

void CBitmapControl::DoDataExchange(CDataExchange* exchange) {
  // The control is attached on the first exchange only; later ones find the window handle set.
  if (!m_picture.m_hWnd) DDX_Control(exchange, m_nControlId, m_picture);
}

void CBitmapControl::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  m_picture.SetBitmap(m_nBitmapId);
}

void CRegDoubleAsStatic::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  Update();
}

void CRegDoubleAsStatic::Show(bool show) {
  if (show) Update();
}

std::string CRegDoubleAsStatic::Format(double value) const {
  // Tested before scaling, since 1e308 times 1000 would overflow to infinity. An ordinary 0.01234
  // with scale 1000 and one decimal gives "12.3".
  if (value == 1e308) return "N/A";
  const CQM_DoubleFormatter formatter(m_nDecimals, m_nDecimals, 1, false, true, false, 1);
  return formatter.Format(value * m_dScale);
}

void CRegDoubleAsStatic::Update() {
  CWnd* dialog = GetDialog();
  if (!dialog || !dialog->m_hWnd) return;
  ::SetDlgItemText(dialog->m_hWnd, m_nControlId, Format(m_read ? m_read() : 0.0).c_str());
}

}  // namespace UI
