/*
 * Matches published responses to one request by its id and hands the first match to the thread
 * blocked in Wait. The publishing thread stores the response under the lock and then signals the
 * event; Wait reads it back under the same lock. A time-out, a failed wait or an event that could
 * not be created ends in a substitute response instead of null.
 */
#include "devices/framework/WaitForResponse.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/ProgramTickWait.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"

CWaitForResponse::CWaitForResponse(std::shared_ptr<const CRequest> request)
    : m_hEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)), m_pRequest(std::move(request)) {
  SubscribeToMessage<CResponse>(this);
}

CWaitForResponse::~CWaitForResponse() {
  // Once this returns no publication of a response is under way to this waiter.
  UnsubscribeFromMessage<CResponse>(this);
  if (m_hEvent) CloseHandle(m_hEvent);
}

void CWaitForResponse::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!response || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId()) return;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_pResponse) return;
    m_pResponse = std::move(response);
  }
  SetEvent(m_hEvent);
}

std::shared_ptr<const CResponse> CWaitForResponse::Wait(DWORD timeoutMs) {
  const DWORD result = m_hEvent ? WaitForObjectsOnProgramTick(1, &m_hEvent, timeoutMs) : WAIT_FAILED;
  if (result == WAIT_OBJECT_0) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_pResponse) return m_pResponse;
  }
  return std::make_shared<const CResponse>(m_pRequest ? m_pRequest->GetId() : 0, eResponseNoAnswerInTime);
}

std::shared_ptr<const CResponse> SendRequestAndWait(std::shared_ptr<const CRequest> request, DWORD timeoutMs) {
  CWaitForResponse waiter(request);
  // An answer given inside this call is not lost: the event stays set until Wait consumes it.
  PublishSharedRequest(std::move(request));
  return waiter.Wait(timeoutMs);
}
