/*
 * Drives the transfer as a chain of three steps, where the completion callback of one step begins
 * the next. A step subscribes, publishes a request and waits; a matching message or the dialog's
 * timer ends the wait through CWaitForMessage::Complete, which cleans up before it calls back into
 * the dialog. The request and its tick, kept in the step's base, decide which responses count and
 * when the step has run out of time. The scratchpad itself does not come through the step: after
 * the last answer it is fetched from the store of latest messages and checked. Success or refusal,
 * the dialog then closes through Finish.
 */
#include "Kelvor/dialogs/measureup/TamsoHexMeasureUpDialog.h"

#include <cmath>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/wizard/ConfigMenuServices.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "devices/framework/Request.h"
#include "devices/totalstation/TamsoScratchpadMessage.h"

namespace measureup {

namespace {

constexpr LONG kDeviceListRequest = 67;
constexpr LONG kScratchpadRequest = 22;
constexpr int kRadioDevice = 53;
constexpr int kInstrumentDevice = 8;
// Sent with 1 when the dialog opens and with 0 when it closes; m_bOpenEvent keeps the two paired.
constexpr int kOpenEvent = 78;
constexpr const char* kPressEnter = "Press %ENTER% to continue";

}  // namespace

// Subscribing the same handler twice does nothing, and a different handler replaces the earlier
// one, so each Subscribe that took effect is undone by a single Unsubscribe.
void CResponseAndConnectionSubscription::Subscribe(CMessageInterface* handler) {
  if (m_pHandler == handler) return;
  Unsubscribe();
  SubscribeToMessage<CResponse>(handler);
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(handler);
  m_pHandler = handler;
}

void CResponseAndConnectionSubscription::Unsubscribe() {
  if (!m_pHandler) return;
  UnsubscribeFromMessage<CResponse>(m_pHandler);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(m_pHandler);
  m_pHandler = nullptr;
}

CWaitForMessage::CWaitForMessage(CWnd* owner, std::string name, std::function<void(bool)> completed)
    : m_pOwner(owner), m_strName(std::move(name)), m_completed(std::move(completed)) {}

CWaitForMessage::~CWaitForMessage() = default;

void CWaitForMessage::Begin() {
  // The window is made at the first Begin and used again when the step is retried.
  if (!m_pMessage) m_pMessage = std::make_unique<CActionMessageWindow>(m_pOwner);
  m_pMessage->Show(m_strName, std::string(), 0xC0C0C0);
  // Set before Start, because the message handlers ignore whatever arrives while the step is not
  // waiting, and an answer could come as soon as the request is out.
  m_bWaiting = true;
  Start();
}

// Answers and the time-out both end here. Clearing m_bWaiting first makes the first of them win,
// so the callback runs at most once for each Begin.
void CWaitForMessage::Complete(bool success) {
  if (!m_bWaiting) return;
  m_bWaiting = false;
  if (m_pMessage) m_pMessage->Hide(kMessageShownMs);
  if (m_pOwner && m_pOwner->m_hWnd) m_pOwner->SetFocus();
  Stop();
  DropRequest();
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Hex ZWJ Measure-up transfer: %s step %s",
                     m_strName.c_str(), success ? "completed" : "failed");
  // Has to stay last: the callback may open a modal box and then Begin this same step again. A
  // Stop or DropRequest after it would take the subscription and the request away from the new
  // wait.
  if (m_completed) m_completed(success);
}

void CWaitForMessage::CheckTimeout(DWORD now) {
  // The unsigned difference stays right when the tick counter wraps: a request at 0xFFFFFF00
  // checked at 0x00002610 gives 256 + 9744 = 10000, which is just enough to fail the step.
  if (m_bWaiting && m_pRequest && now - m_dwRequestTick >= kRequestTimeoutMs) Complete(false);
}

void CWaitForMessage::PublishStepRequest(LONG kind) {
  auto request = std::make_shared<const CRequest>(kind, 0, kRequestTimeoutMs);
  // Request and tick are kept before publishing, so that Answers can already match a response that
  // comes back at once.
  m_pRequest = request;
  m_dwRequestTick = GetCurrentTickCount();
  PublishSharedRequest(request);
}

// Matching by id keeps out answers meant for other requests. After Complete has dropped the
// request nothing matches, so a late answer cannot end a wait that is over.
bool CWaitForMessage::Answers(const CResponse& response) const {
  return m_pRequest && response.m_dwRequestId == m_pRequest->GetId();
}

CWaitForConnection::CWaitForConnection(CWnd* owner, std::string name, int device, int state1, int state2,
                                       std::function<void(bool)> completed)
    : CWaitForMessage(owner, std::move(name), std::move(completed)),
      m_nDevice(device),
      m_nState1(state1),
      m_nState2(state2) {}

// Two states can count as connected. The radio passes 3 for both and so accepts one state, while
// the instrument accepts 5 or 3.
bool CWaitForConnection::IsConnected(const CDeviceHandlerConnectionInfo& info) const {
  return info.m_nSystemDevice == m_nDevice &&
         (info.m_nConnectionState == m_nState1 || info.m_nConnectionState == m_nState2);
}

void CWaitForConnection::Start() {
  // Subscribed before the request goes out, so neither its answer nor a connection record
  // published meanwhile is missed.
  m_subscription.Subscribe(this);
  PublishStepRequest(kDeviceListRequest);
}

void CWaitForConnection::Stop() { m_subscription.Unsubscribe(); }

void CWaitForConnection::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // A response with a failure status does not fail the step. It goes on waiting, since a
  // connection record may still arrive before the time-out.
  if (!response || !IsWaiting() || !Answers(*response) || response->m_lStatus != 0) return;
  const auto* list = dynamic_cast<const CDeviceInfoResponse*>(response.get());
  if (!list) return;
  // The list covers a device that was connected before the step began and may send no new record.
  // A list without the device leaves the step waiting.
  for (const CDeviceHandlerConnectionInfo& info : list->m_records)
    if (IsConnected(info)) {
      Complete(true);
      return;
    }
}

// Connection records are not answers to the request, so there is no id to compare: a record from
// the right device in a right state is enough.
void CWaitForConnection::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  if (info && IsWaiting() && IsConnected(*info)) Complete(true);
}

CWaitForRadio::CWaitForRadio(CWnd* owner, std::function<void(bool)> completed)
    : CWaitForConnection(owner, "Radio", kRadioDevice, 3, 3, std::move(completed)) {}

CWaitForTamso::CWaitForTamso(CWnd* owner, std::function<void(bool)> completed)
    : CWaitForConnection(owner, "Tamso", kInstrumentDevice, 5, 3, std::move(completed)) {}

CTransferScratchpad::CTransferScratchpad(CWnd* owner, std::function<void(bool)> completed)
    : CWaitForMessage(owner, "Scratchpad", std::move(completed)) {}

// The base destructor cannot call Stop, which is pure virtual there, so the subscription is given
// back here. The connection steps need no such call, because their subscription member
// unsubscribes itself.
CTransferScratchpad::~CTransferScratchpad() { Stop(); }

void CTransferScratchpad::Start() {
  // The flag pairs each subscription with one unsubscription, also when Stop runs again from the
  // destructor.
  if (!m_bSubscribed) SubscribeToMessage<CResponse>(this);
  m_bSubscribed = true;
  PublishStepRequest(kScratchpadRequest);
}

void CTransferScratchpad::Stop() {
  if (m_bSubscribed) UnsubscribeFromMessage<CResponse>(this);
  m_bSubscribed = false;
}

void CTransferScratchpad::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // 13: the handler is still receiving the scratchpad.
  if (response && IsWaiting() && Answers(*response) && response->m_lStatus != kStillTransferring) Complete(true);
}

bool IsMeasureUpScratchPadValid(const CScratchPad* scratchPad) {
  if (!scratchPad) return false;
  const CScratchPad::CEnvironmental* environmental = nullptr;
  const CScratchPad::CHexDual3DBodyMeasureUp* dual = nullptr;
  const CScratchPad::CHexSingle3DBodyMeasureUp* single = nullptr;
  const CScratchPad::CHex2DBodyMeasureUp* body2D = nullptr;
  const CScratchPad::CHexArmMeasureUp* arm = nullptr;
  // Each finder starts from a null pointer and so yields the first record of its kind, or leaves
  // null when there is none.
  scratchPad->FindNextEnvironmental(&environmental);
  scratchPad->FindNextHexDual3DBodyMeasureUp(&dual);
  scratchPad->FindNextHexSingle3DBodyMeasureUp(&single);
  scratchPad->FindNextHex2DBodyMeasureUp(&body2D);
  scratchPad->FindNextHexArmMeasureUp(&arm);
  // Counts kinds, not records: two single-body records still give 1, while one single and one dual
  // record give 2 and are refused.
  const int bodies = (dual ? 1 : 0) + (single ? 1 : 0) + (body2D ? 1 : 0);
  if (bodies != 1 || !environmental || !arm) return false;
  for (double value : {environmental->m_dPpm, environmental->m_dHorizontalScale, environmental->m_dTemperature,
                       environmental->m_dPressure})
    if (!std::isfinite(value)) return false;
  return true;
}

CTamsoHexHeasureUpDialog::CTamsoHexHeasureUpDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_radio(this, [this](bool success) { OnRadio(success); }),
      m_tamso(this, [this](bool success) { OnTamso(success); }),
      m_transfer(this, [this](bool success) { OnTransfer(success); }) {}

CTamsoHexHeasureUpDialog::~CTamsoHexHeasureUpDialog() {
  // Covers a dialog that ends without passing through Finish, so listeners still get the closing
  // event.
  if (m_bOpenEvent) PublishSimpleUIEvent(kOpenEvent, 0);
}

void CTamsoHexHeasureUpDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  PublishSimpleUIEvent(kOpenEvent, 1);
  m_bOpenEvent = true;
  GetConfigMenuServices().BeginReconfiguration(0);
  // The I/O manager builds the transfer calculator for the excavator while the mode is set; it
  // stays set until the machine object is made again on the next configuration change.
  SetTransferMeasureUpMode(true);
  // Comes after the mode is set, so that the modules made again are built for the transfer.
  GetConfigMenuServices().RecreateThreadedModules();
  // The timer is what makes time-outs happen. With a tick every 200 ms, a silent step fails up to
  // about 200 ms after its 10000 ms are over.
  m_pTimer = StartWindowTimer(m_hWnd, 200, true);
  m_radio.Begin();
}

void CTamsoHexHeasureUpDialog::OnBeforeDestroy() {
  // The timer goes first, while the window it posts to still exists.
  m_pTimer.reset();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

LRESULT CTamsoHexHeasureUpDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    if (CWaitForMessage* step = GetActiveStep()) step->CheckTimeout(GetCurrentTickCount());
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

// At most one step waits at a time, since each is begun from the completion of another or from its
// own retry. While a failure box is open none waits, so the timer cannot fail a step behind the
// box.
CWaitForMessage* CTamsoHexHeasureUpDialog::GetActiveStep() const {
  for (CWaitForMessage* step : {static_cast<CWaitForMessage*>(const_cast<CWaitForRadio*>(&m_radio)),
                                static_cast<CWaitForMessage*>(const_cast<CWaitForTamso*>(&m_tamso)),
                                static_cast<CWaitForMessage*>(const_cast<CTransferScratchpad*>(&m_transfer))})
    if (step->IsWaiting()) return step;
  return nullptr;
}

void CTamsoHexHeasureUpDialog::OnRadio(bool success) {
  if (success)
    m_tamso.Begin();
  else
    OfferRetry("Failed to configure to Radio", m_radio);
}

void CTamsoHexHeasureUpDialog::OnTamso(bool success) {
  if (success)
    m_transfer.Begin();
  else
    OfferRetry("Failed to connect to ZWJ", m_tamso);
}

void CTamsoHexHeasureUpDialog::OnTransfer(bool success) {
  if (!success) {
    // Goes back to the instrument step, not to the transfer: the connection is confirmed again
    // before a new scratchpad request is sent.
    OfferRetry("Failed to transfer measure up data", m_tamso);
    return;
  }
  if (IsTransferredMeasureUpValid()) {
    // Announced only after the check has passed, so a refused scratchpad sets off no configuration
    // change.
    PublishConfigurationChange(1, 0);
    ShowMessageBoxStrings("Success", "Measure up information saved.", kPressEnter);
  } else {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "Hex ZWJ Measure-up transfer: invalid or no scratchpad since the request");
    ShowMessageBoxStrings("Error", "Invalid measure up information.", kPressEnter);
  }
  // Refused data also ends with IDOK. The result tells that the transfer ran to its end, not that
  // something was saved.
  Finish(IDOK);
}

void CTamsoHexHeasureUpDialog::OfferRetry(const char* text, CWaitForMessage& retry) {
  if (ShowMessageBoxStrings("Hello1", text, "OK try again, ESC to quit") == IDOK)
    retry.Begin();
  else
    Finish(IDCANCEL);
}

void CTamsoHexHeasureUpDialog::Finish(INT_PTR result) {
  if (m_bOpenEvent) {
    // Cleared here so that the destructor does not send the closing event a second time.
    m_bOpenEvent = false;
    PublishSimpleUIEvent(kOpenEvent, 0);
  }
  if (result == IDOK)
    CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
  else
    CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

bool CTamsoHexHeasureUpDialog::IsTransferredMeasureUpValid() const {
  // Only what arrived since this transfer's request: an older scratchpad is not this transfer's.
  const DWORD age = GetCurrentTickCount() - m_transfer.GetTransferTick() + 1;
  const std::shared_ptr<const CTamsoScratchpadMessage> message =
      KeepLatestMessage::GetLatest<CTamsoScratchpadMessage>::Get(age);
  return message && IsMeasureUpScratchPadValid(message->m_pScratchPad.get());
}

INT_PTR RunTamsoHexMeasureUp(CWnd* parent) {
  CTamsoHexHeasureUpDialog dialog(parent);
  return dialog.DoModal();
}

}  // namespace measureup
