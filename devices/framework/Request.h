#pragma once
// Requests to device handlers and their responses.
//
// Any thread asks for work by publishing a CRequest (shared, never copied); the handler whose
// device and request kind match takes it on the I/O manager thread, cancels the request's own
// time-out and answers once with a CResponse carrying the request's id. Every published request
// registers its time-out with the timeout thread (the publish hook sees each one), so a request
// nobody takes is answered with status 4 after its duration.

#include <memory>

#include "SharedLib/toolkit/RegisterTimeoutMessage.h"
#include "host/win/WinTypes.h"

// Response statuses shared by every request kind; a kind may define further ones.
enum EResponseStatus : LONG {
  eResponseDone = 0,
  eResponseFailed = 1,          // failed, or abandoned (a manual restart)
  eResponseNoAnswerInTime = 3,  // the waiter's or the handler's time-out ran out
  eResponseTimedOut = 4,        // the request's own time-out expired: nobody took it
};

class CRequest {
 public:
  // The request's own time-out: fires a response with status 4 unless the handler that takes
  // the request cancels it first.
  class CRequestTimedOut : public CRegisterTimeoutMessage {
   public:
    CRequestTimedOut(DWORD durationMs, DWORD requestId) : m_dwDuration(durationMs), m_dwRequestId(requestId) {}
    bool IsOneShot() const override { return true; }
    DWORD GetInterval() const override { return m_dwDuration; }
    void OnTimeout() const override;

   private:
    const DWORD m_dwDuration;
    const DWORD m_dwRequestId;
  };

  // Stamps the program tick and takes the next id of the process (the first request gets 1).
  CRequest(LONG type, LONG argument, DWORD timeoutMs);
  virtual ~CRequest() = default;
  CRequest(const CRequest&) = delete;
  CRequest& operator=(const CRequest&) = delete;

  virtual std::shared_ptr<const CRequestTimedOut> GetTimeoutMessage() const { return m_pTimeout; }
  virtual LONG GetType() const { return m_lType; }

  DWORD GetCreatedTick() const { return m_dwCreated; }
  LONG GetArgument() const { return m_lArgument; }
  DWORD GetId() const { return m_dwId; }

 private:
  const DWORD m_dwCreated;
  const LONG m_lType;
  const LONG m_lArgument;  // meaning by kind: a target, a value, a duration in seconds
  const DWORD m_dwId;
  const std::shared_ptr<const CRequestTimedOut> m_pTimeout;
};

// A request to one GNSS receiver, named by the mount position it sits at (1 left, 2 right,
// 3 centre, 4 cab): its position and diagnostics lines (38, 39), a reconnect (40), a soft or
// hard reset (41, 42). The receiver at another mount leaves it alone.
class CReceiverMountRequest : public CRequest {
 public:
  CReceiverMountRequest(LONG type, LONG mount, DWORD timeoutMs = 10000)
      : CRequest(type, 0, timeoutMs), m_lMount(mount) {}
  const LONG m_lMount;
};

// Something new about a request that a handler holds.
class CRequestUpdate {
 public:
  CRequestUpdate(LONG updateKind, std::shared_ptr<const CRequest> request)
      : m_lUpdateKind(updateKind), m_pRequest(std::move(request)) {}
  // An update that carries the angles to apply (action 7 writes pitch and roll offsets).
  CRequestUpdate(LONG updateKind, std::shared_ptr<const CRequest> request, double pitch, double roll)
      : m_lUpdateKind(updateKind), m_pRequest(std::move(request)), m_dPitch(pitch), m_dRoll(roll) {}
  LONG m_lUpdateKind;
  std::shared_ptr<const CRequest> m_pRequest;
  double m_dPitch = 1e308;  // radians; 1e308: none
  double m_dRoll = 1e308;   // radians; 1e308: none
};

class CResponse {
 public:
  CResponse(DWORD requestId, LONG status) : m_dwRequestId(requestId), m_lStatus(status) {}
  virtual ~CResponse() = default;
  // Whether this answers the request: false when there is none.
  bool IsResponseTo(const std::shared_ptr<const CRequest>& request) const {
    return request && request->GetId() == m_dwRequestId;
  }
  DWORD m_dwRequestId;
  LONG m_lStatus;
};

// Publish asynchronously; the message owns what it is given.
void PublishSharedRequest(std::shared_ptr<const CRequest> request);
void PublishRequest(CRequest* newRequest);
void PublishRequestUpdate(LONG updateKind, std::shared_ptr<const CRequest> request);
void PublishRequestUpdate(LONG updateKind, std::shared_ptr<const CRequest> request, double pitch, double roll);
void PublishResponse(CResponse* newResponse);
// Answers the request with a plain response of that status.
void RespondToRequest(const std::shared_ptr<const CRequest>& request, LONG status);
void PublishResponseFor(DWORD requestId, LONG status);

// The response status for an error code of the YF735 sensor's calibration; logs the mapping.
LONG MapYF735CalibrationError(LONG errorCode);
