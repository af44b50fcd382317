#pragma once
// What both inner managers do alike: the answers to the device-information and diagnostic-text
// requests, the system snapshot, and the configuration changes that say the devices were built.

#include <memory>
#include <string>
#include <vector>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/ControlsStateManager.h"

class CIOManagerBase;
class CMessageInterface;
class CTrackedNotificationMessageData;

using CDeviceHandlerList = std::vector<std::unique_ptr<CDeviceHandlerBase>>;

class CDeviceInfoResponse : public CResponse {
 public:
  CDeviceInfoResponse(DWORD requestId, LONG status, std::vector<CDeviceHandlerConnectionInfo> records)
      : CResponse(requestId, status), m_vecRecords(std::move(records)) {}
  std::vector<CDeviceHandlerConnectionInfo> m_vecRecords;
};

class CStringDiagnosticResponse : public CResponse {
 public:
  CStringDiagnosticResponse(DWORD requestId, LONG status, std::string text)
      : CResponse(requestId, status), m_strText(std::move(text)) {}
  std::string m_strText;
};

namespace inner_manager {

constexpr LONG kDeviceInformationRequest = 67;
constexpr LONG kDiagnosticTextRequest = 72;
constexpr LONG kDiagnosticTextNotAvailable = 43;

// Request 67: every handler's record in list order, status 0. Request 72: the text with status
// 43. Both cancel the request's own time-out, since the answer is final. Other kinds: false.
bool AnswerRequest(const CRequest& request, const CDeviceHandlerList& handlers, const std::string& diagnosticText);

// Notification kind 4: downgrades the controls, has every handler write its diagnostic files and
// publishes the job that writes the CAN log "\SystemSnap\Log.can" on the worker thread and then
// replies. Any other kind is answered at once.
void ProcessTrackedNotification(CIOManagerBase& manager, CControlsStateManager* controls,
                                const CDeviceHandlerList& handlers,
                                std::shared_ptr<const CTrackedNotificationMessageData> notification,
                                CMessageInterface* replier);

// One beat of the device side at the tick: CIOManagerHeartbeat published synchronously (every
// proxied subscriber does its periodic work inside the call), the J1939 stacks' heartbeat, then
// the router's port-status poll.
void Beat(CIOManagerBase& manager, DWORD tick);

// Configuration change 85 the first time an inner manager builds in the process, then 46.
void PublishDevicesBuilt();
// Forgets that an inner manager built in this process (tests only).
void ResetFirstBuildForTesting();

}  // namespace inner_manager
