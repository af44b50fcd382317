/*
 * Turns a mast key into one request on the bus and holds the dialog in a waiting state until the
 * masts have answered or the request is given up. SoftkeyReleased builds the request, StartRequest
 * makes it pending and publishes it, and the response handler counts the answers down until
 * EndWait returns the dialog to idle. The pending request is the state the rest turns on: while it
 * is set, captioned keys are disabled, Enter is ignored and Esc with the wait message up sends a
 * cancel. Connection and diagnostics messages keep the flags and reading states from which
 * UpdateSoftkeys decides whether the mast keys have captions.
 */
#include "Kelvor/dialogs/sensors/ElectricMastDialog.h"

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "devices/handlers/LiftRequests.h"

namespace sensors {

namespace {

constexpr int kRaiseKey = 0;
constexpr int kLowerKey = 1;
constexpr const char* kFailureTitle = "Electric mast failure";
constexpr const char* kPressOk = "Press OK to continue.";
// Filled, so that the message reads over the picture.
constexpr COLORREF kWaitBackground = RGB(255, 255, 255);

}  // namespace

CElectricMastDialog::CElectricMastDialog(UINT dialogId, CWnd* parent) : CSubscribingDialog(dialogId, parent) {}

CElectricMastDialog::~CElectricMastDialog() {
  // The masts must not drive on once the dialog has gone.
  CancelPendingRequest();
  // The message was created with this dialog as its parent, so it is released while the dialog's
  // members still exist.
  m_pWaitMessage.reset();
}

void CElectricMastDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kPictureControl, m_picture);
}

void CElectricMastDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_pWaitMessage = std::make_unique<CActionMessageWindow>(this);
  // These queries give only the starting values; from then on the connection messages move the two
  // flags.
  m_bLeftMastUsable = IsDeviceOk(kLeftMast) && IsDeviceSoftwareAcceptable(kLeftMast);
  m_bRightMastUsable = IsDeviceOk(kRightMast) && IsDeviceSoftwareAcceptable(kRightMast);
  LoadPicture();
  UpdateSoftkeys();
}

// The cancel goes out before the base class does its part of the teardown. The destructor may
// cancel again without effect, since nothing is pending by then.
void CElectricMastDialog::OnBeforeDestroy() {
  CancelPendingRequest();
  CSubscribingDialog::OnBeforeDestroy();
}

void CElectricMastDialog::OnShutdown() {
  CancelPendingRequest();
  CSubscribingDialog::OnShutdown();
}

void CElectricMastDialog::LoadPicture() { m_picture.SetBitmap(kPictureBitmap); }

void CElectricMastDialog::UpdateSoftkeys() {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  if (!keys) return;
  // Both reading states start as no sensor data, so the mast keys stay blank after opening until a
  // diagnostics message brings a usable state.
  const bool movable = CanMoveElectricMasts(m_bLeftMastUsable, m_bRightMastUsable, m_nLeftMastState, m_nRightMastState);
  const struct {
    int index;
    const char* caption;
  } mastKeys[] = {{kLowerKey, "Lower\nMast(s)"}, {kRaiseKey, "Raise\nMast(s)"}};
  for (const auto& key : mastKeys) {
    std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(key.index);
    if (!button) continue;
    // A key that is up already keeps its caption, so that it is not redrawn under the finger.
    if (!movable)
      button->SetCaption(std::string(), 0);
    else if (!button->m_hWnd || !button->IsWindowEnabled())
      button->SetCaption(key.caption, 0);
  }
  // The captioned keys work only while nothing runs.
  for (int index = 0; index < CSoftkeyButtonArray::kButtonCount; ++index) {
    // Covers all buttons, not just the two mast keys, so captions a derived dialog has set before
    // calling this get the same enabling.
    std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(index);
    if (!button || !button->m_hWnd || button->GetCaption().empty()) continue;
    const bool enabled = !IsRequestPending();
    // IsWindowEnabled returns a BOOL, which is made a bool before comparing because any nonzero
    // value means enabled. Only a key whose state differs is touched.
    if (static_cast<bool>(button->IsWindowEnabled()) != enabled) button->EnableWindow(enabled);
  }
}

void CElectricMastDialog::SoftkeyReleased(int index) {
  // Both checks are needed: the message outlasts an answered request until its minimum time is
  // over, and a request started without a text is pending with no message.
  if (IsWaitMessageShown() || IsRequestPending()) return;
  if (index == kRaiseKey || index == kLowerKey) {
    // Counts the masts connected at the moment of the key press, which is the number of answers to
    // wait for. With none connected the request is still sent, and its first answer ends the wait.
    const int connected = (IsDeviceConnected(kLeftMast) ? 1 : 0) + (IsDeviceConnected(kRightMast) ? 1 : 0);
    const bool raise = index == kRaiseKey;
    std::shared_ptr<const CRequest> request;
    try {
      request = std::make_shared<const CRequest>(raise ? kRaise : kLower, 0, kRequestTimeoutMs);
    } catch (const std::bad_alloc&) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal, "%s",
                         raise ? "UW dialog failed to allocate memory for raise request"
                               : "UW dialog failed to allocate memory for lower request");
    }
    if (request)
      StartRequest(request, connected, raise ? "Raising mast(s) ..." : "Lowering mast(s) ...",
                   "Press Esc to stop the mast(s).");
  }
  UpdateSoftkeys();
}

bool CElectricMastDialog::StartRequest(std::shared_ptr<const CRequest> request, int expectedResponses,
                                       const std::string& text, const std::string& secondary) {
  if (!request || IsRequestPending()) return false;
  // Set before the publish below, so that an answer coming back at once already finds its request
  // and count.
  m_pPendingRequest = request;
  m_nOutstandingResponses = expectedResponses;
  // A request without a text runs without covering the dialog.
  if (m_pWaitMessage && !text.empty()) m_pWaitMessage->Show(text, secondary, kWaitBackground);
  // A handler that took the request and then fell silent would leave it running for good: the
  // dialog gives it up a little after the request's own time-out.
  const DWORD timeout = request->GetTimeoutMessage() ? request->GetTimeoutMessage()->GetInterval() : kRequestTimeoutMs;
  // For a mast key this is 10000 + 1000 = 11000 ms: at 10999 ms the request is still pending.
  if (m_hWnd) m_pGiveUpTimer = StartWindowTimer(m_hWnd, timeout + kGiveUpMarginMs, false);
  PublishSharedRequest(request);
  UpdateSoftkeys();
  return true;
}

// Leaves the wait message alone; a caller that keeps the dialog open also calls EndWait to hide
// it. Does nothing more than drop the timer when no request is pending, so it can be called
// repeatedly.
void CElectricMastDialog::CancelPendingRequest() {
  m_pGiveUpTimer.reset();
  if (!m_pPendingRequest) return;
  PublishRequestUpdate(0, m_pPendingRequest);
  m_pPendingRequest.reset();
  m_nOutstandingResponses = 0;
}

// Publishes no cancel. The request is cleared at once, while the message may stay up for the rest
// of its minimum time.
void CElectricMastDialog::EndWait() {
  m_pGiveUpTimer.reset();
  if (m_pWaitMessage) m_pWaitMessage->Hide(kWaitMessageMinimumMs);
  m_pPendingRequest.reset();
  m_nOutstandingResponses = 0;
}

void CElectricMastDialog::OnGiveUp() {
  if (!m_pPendingRequest) return;
  // Read now, because CancelPendingRequest drops the request before the failure is reported.
  const LONG kind = m_pPendingRequest->GetType();
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                     "Electric mast request %lu not answered in time: cancelled",
                     static_cast<unsigned long>(m_pPendingRequest->GetId()));
  CancelPendingRequest();
  EndWait();
  UpdateSoftkeys();
  // Comes last because the box runs its own message loop: by then the dialog is idle and its keys
  // are up to date.
  ReportFailure(kind, eResponseNoAnswerInTime);
}

void CElectricMastDialog::ReportFailure(LONG kind, LONG result) {
  if (kind != kRaise && kind != kLower && kind != kReturnToBench) return;
  if (m_bFailureBoxShown) return;
  const char* text = nullptr;
  // A status that matches neither case leaves the text null and shows no box, as with the answer
  // to a request stopped by Esc.
  if (result == eResponseFailed || result == eResponseNoAnswerInTime)
    text = "Please check that the electric mast is operating properly.";
  else if (result == eLiftOutOfMastRange)
    text =
        "The vertical offset you have entered is invalid because it would cause the mast to drive outside its "
        "limits.";
  if (!text) return;
  // The box's loop keeps delivering bus messages: a second failure must not open a second box.
  m_bFailureBoxShown = true;
  ShowMessageBoxStrings(kFailureTitle, text, kPressOk);
  m_bFailureBoxShown = false;
}

void CElectricMastDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!response || !m_pPendingRequest || response->m_dwRequestId != m_pPendingRequest->GetId()) return;
  // Keeps the request alive past EndWait, which clears the member, since its type is still needed
  // for the report.
  const std::shared_ptr<const CRequest> answered = m_pPendingRequest;
  OnResponse(response);
  // With two masts the count goes 2, 1, 0 and the second answer ends the wait. A count that
  // started at 0 stays there, so the first answer ends it.
  if (m_nOutstandingResponses > 0) --m_nOutstandingResponses;
  if (m_nOutstandingResponses == 0) EndWait();
  // A failure is reported at once, even while the other mast has still to answer.
  ReportFailure(answered->GetType(), response->m_lStatus);
  UpdateSoftkeys();
}

void CElectricMastDialog::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  if (!info) return;
  const bool connected = info->m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected;
  // News of any other device finds no flag and is ignored.
  bool* usable = info->m_nSystemDevice == kLeftMast    ? &m_bLeftMastUsable
                 : info->m_nSystemDevice == kRightMast ? &m_bRightMastUsable
                                                       : nullptr;
  if (!usable || *usable == connected) return;
  *usable = connected;
  UpdateSoftkeys();
}

void CElectricMastDialog::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (!diagnostics) return;
  bool changed = false;
  // The pairs hold pointers, so writing through state changes the members themselves. A mast
  // without a record in this message keeps its last state.
  for (auto [device, state] : {std::pair{kLeftMast, &m_nLeftMastState}, std::pair{kRightMast, &m_nRightMastState}}) {
    const std::shared_ptr<const CSensorData> record = diagnostics->Get(device);
    if (!record || record->GetStatus() == *state) continue;
    *state = record->GetStatus();
    changed = true;
  }
  if (changed) UpdateSoftkeys();
}

bool CElectricMastDialog::CanClose() {
  if (!IsWaitMessageShown()) return true;
  std::string text, secondary;
  m_pWaitMessage->GetTexts(&text, &secondary);
  if (text.empty()) return false;
  if (!m_pPendingRequest) return false;  // the message waits out its minimum time
  // Unlike CancelPendingRequest this keeps the request pending and its timer running: the masts'
  // answers to the cancelled request end the wait, or the give-up does.
  PublishRequestUpdate(0, m_pPendingRequest);
  m_pWaitMessage->Hide(kWaitMessageMinimumMs);
  UpdateWindow();
  m_pWaitMessage->Show("Canceling ...", std::string(), kWaitBackground);
  return false;
}

void CElectricMastDialog::OnOK() {
  // Closing while masts move would leave them driving: Enter waits until the request is over.
  if (IsRequestPending()) return;
  CSubscribingDialog::OnOK();
}

void CElectricMastDialog::OnCancel() {
  if (CanClose()) CSubscribingDialog::OnCancel();
}

LRESULT CElectricMastDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pGiveUpTimer, wParam)) {
    OnGiveUp();
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

bool CElectricMastDialog::IsWaitMessageShown() const { return m_pWaitMessage && m_pWaitMessage->IsShown(); }

// Joins the two texts with a line break; with no second text, as for "Canceling ...", none is
// added.
std::string CElectricMastDialog::GetWaitText() const {
  std::string text, secondary;
  if (IsWaitMessageShown()) m_pWaitMessage->GetTexts(&text, &secondary);
  return secondary.empty() ? text : text + "\n" + secondary;
}

}  // namespace sensors
