#pragma once
// Blocks a thread until the response to one request arrives, or its own time-out passes on the
// program tick. The waiter subscribes to CResponse at construction, so make it before the
// request is published (SendRequestAndWait does both).
//
// Responses are delivered on the publishing thread (a trigger): that thread keeps the first
// matching response under the waiter's lock and sets the event. The destructor unsubscribes
// before it closes the event, so no publication can still reach a closed event.

#include <memory>
#include <mutex>

#include "SharedLib/bus/MessageTrigger.h"
#include "devices/framework/Request.h"

class CWaitForResponse : public CMessageTrigger {
 public:
  explicit CWaitForResponse(std::shared_ptr<const CRequest> request);
  ~CWaitForResponse() override;
  CWaitForResponse(const CWaitForResponse&) = delete;
  CWaitForResponse& operator=(const CWaitForResponse&) = delete;

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

  // The response, or a new one with the request's id and status 3 when none came within
  // `timeoutMs` of the program tick (or the wait failed).
  std::shared_ptr<const CResponse> Wait(DWORD timeoutMs);

 private:
  HANDLE m_hEvent;  // auto-reset
  const std::shared_ptr<const CRequest> m_pRequest;
  std::mutex m_lock;  // guards m_pResponse between the publishing and the waiting thread
  std::shared_ptr<const CResponse> m_pResponse;
};

// Publishes the request and waits for its response as CWaitForResponse::Wait does.
std::shared_ptr<const CResponse> SendRequestAndWait(std::shared_ptr<const CRequest> request, DWORD timeoutMs);
