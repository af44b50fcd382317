/*
 * Puts requests, updates and responses on the message bus and gives each published request a
 * time-out. Constructing a request creates the publish hook if need be, and publishing it brings
 * it to the hook, which registers the request's time-out. Unless cancelled, that time-out ends in
 * a status 4 response under the request's id, the only link between a response and its request.
 */
#include "devices/framework/Request.h"

#include <atomic>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

std::atomic<DWORD> g_dwNextRequestId{1};

// Registers the time-out of every published request, whoever publishes it, on the publishing
// thread. One per process, subscribed from its creation on; never destroyed, as threads that
// publish may outlive the exit of main.
class CRequestPublishHook : public CMessageTrigger {
 public:
  CRequestPublishHook() { SubscribeToMessage<CRequest>(this); }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    if (request) PublishRegisterTimeout(request->GetTimeoutMessage());
  }
};

void EnsurePublishHook() {
  // The first request of the process creates it; the static's initialisation is the lock.
  [[maybe_unused]] static CRequestPublishHook* const hook = new CRequestPublishHook;
}

}  // namespace

// Holds the id and not the request: the request owns this time-out, so a pointer back would keep
// both alive for good.
void CRequest::CRequestTimedOut::OnTimeout() const { PublishResponseFor(m_dwRequestId, eResponseTimedOut); }

// The time-out is built from m_dwId, so the id must stay declared before m_pTimeout in the class.
CRequest::CRequest(LONG type, LONG argument, DWORD timeoutMs)
    : m_dwCreated(GetCurrentTickCount()),
      m_lType(type),
      m_lArgument(argument),
      m_dwId(g_dwNextRequestId.fetch_add(1, std::memory_order_relaxed)),
      m_pTimeout(std::make_shared<CRequestTimedOut>(timeoutMs, m_dwId)) {
  // Done on construction, so that the hook is subscribed before there is a request to publish.
  EnsurePublishHook();
}

void PublishSharedRequest(std::shared_ptr<const CRequest> request) {
  if (request) (new CMessage<CRequest>(std::move(request)))->Publish();
}

// Takes ownership: the request may be gone when this returns, so a caller reads its id beforehand.
void PublishRequest(CRequest* newRequest) { PublishSharedRequest(std::shared_ptr<const CRequest>(newRequest)); }

void PublishRequestUpdate(LONG updateKind, std::shared_ptr<const CRequest> request) {
  (new CMessage<CRequestUpdate>(MakePooled<CRequestUpdate>(updateKind, std::move(request))))->Publish();
}

void PublishRequestUpdate(LONG updateKind, std::shared_ptr<const CRequest> request, double pitch, double roll) {
  (new CMessage<CRequestUpdate>(MakePooled<CRequestUpdate>(updateKind, std::move(request), pitch, roll)))->Publish();
}

void PublishResponse(CResponse* newResponse) {
  (new CMessage<CResponse>(std::shared_ptr<const CResponse>(newResponse)))->Publish();
}

void RespondToRequest(const std::shared_ptr<const CRequest>& request, LONG status) {
  if (request) PublishResponseFor(request->GetId(), status);
}

void PublishResponseFor(DWORD requestId, LONG status) {
  (new CMessage<CResponse>(MakePooled<CResponse>(requestId, status)))->Publish();
}

LONG MapYF735CalibrationError(LONG errorCode) {
  LONG status = eResponseFailed;
  switch (errorCode) {
    case 6: status = 51; break;
    case 8: status = 53; break;
    case 10: status = 54; break;
    case 11:
    case 12: status = 57; break;
    case 13: status = 50; break;
    case 14: status = 56; break;
    case 15: status = 58; break;
    default:
      // Reached within the range by 2 to 5, 7 and 9, which share 49; a code outside it, such as 0
      // or 16, keeps eResponseFailed.
      if (errorCode >= 2 && errorCode <= 15) status = 49;
      break;
  }
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                      "YF735 Calibration Error code: %d, Response Status = %d", static_cast<int>(errorCode),
                      static_cast<int>(status));
  return status;
}
