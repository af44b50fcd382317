#pragma once
// Request handlers: one long-running request (a firmware upgrade, a calibration) carried out on
// behalf of one device handler. The device handler owns its one request handler by a plain
// pointer, gives it every frame of the device first (OnCANFrame), ticks it on every periodic step
// (ProcessPeriodic, true when finished) and deletes it when it has finished. The handler keeps the
// request and its stack by shared pointer, so neither goes while it runs. I/O manager thread only.
//
//   CRequestHandler <- CCANRequestHandlerBase <- CCANRequestHandler<Stack>

#include <memory>

#include "devices/can/CANFrame.h"
#include "devices/framework/Request.h"

class CRequestHandler {
 public:
  CRequestHandler(std::shared_ptr<const CRequest> request, DWORD startTimeoutMs)
      : m_pRequest(std::move(request)), m_dwStartTimeoutMs(startTimeoutMs) {}
  virtual ~CRequestHandler() = default;
  CRequestHandler(const CRequestHandler&) = delete;
  CRequestHandler& operator=(const CRequestHandler&) = delete;

  virtual bool ProcessPeriodic(DWORD now) = 0;
  virtual bool IsForRequest(DWORD requestId) const { return m_pRequest && m_pRequest->GetId() == requestId; }
  virtual bool CANRespond() = 0;

  // Answers the request with that status when CANRespond allows it.
  bool RespondIfReady(LONG status);

  const std::shared_ptr<const CRequest>& GetRequest() const { return m_pRequest; }

 protected:
  std::shared_ptr<const CRequest> m_pRequest;
  // The longest time from the request's creation to the first transmission.
  const DWORD m_dwStartTimeoutMs;
};

class CCANRequestHandlerBase : public CRequestHandler {
 public:
  CCANRequestHandlerBase(std::shared_ptr<const CRequest> request, DWORD startTimeoutMs)
      : CRequestHandler(std::move(request), startTimeoutMs) {}

  // True when the frame was this handler's; the device handler then does not decode it.
  virtual bool OnCANFrame(const CCANFrame& frame, DWORD now) = 0;
  virtual void OnDataCollectorPacket(const void* packet) { (void)packet; }
  // False holds off a restart of the device while it announces itself after a reset.
  virtual bool OnHandlePCReady(DWORD now) {
    (void)now;
    return true;
  }
  virtual void OnRequestUpdate(LONG value) { (void)value; }

  // What the owning device handler does with a CRequestUpdate for this handler's request: value
  // 0 (cancel) raises m_bCancelRequested first; every value reaches OnRequestUpdate.
  void ApplyRequestUpdate(LONG value) {
    if (value == 0) m_bCancelRequested = true;
    OnRequestUpdate(value);
  }

  bool m_bCancelRequested = false;
};

template <class Stack>
class CCANRequestHandler : public CCANRequestHandlerBase {
 public:
  CCANRequestHandler(std::shared_ptr<const CRequest> request, std::shared_ptr<Stack> stack, DWORD startTimeoutMs)
      : CCANRequestHandlerBase(std::move(request), startTimeoutMs), m_pStack(std::move(stack)) {}

 protected:
  std::shared_ptr<Stack> m_pStack;
};

// The answer of a long-running request: its status and how far it has come.
class CCANProgressResponse : public CResponse {
 public:
  CCANProgressResponse(DWORD requestId, LONG status, DWORD progress)
      : CResponse(requestId, status), m_dwProgress(progress) {}
  DWORD m_dwProgress;  // percent, 0..100
};

// Publishes a CCANProgressResponse for the request as a CResponse message, asynchronously.
void PublishProgressResponse(const std::shared_ptr<const CRequest>& request, DWORD progress, LONG status);
// Publishes CSimpleMessage<EDeviceCommandEvent, unsigned int>: 0 mutes every J1939 stack, 1 resumes.
void PublishDeviceCommand(int event, unsigned parameter);
