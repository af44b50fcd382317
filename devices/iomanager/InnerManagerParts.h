#pragma once
// What both inner managers share: CInnerManager owns the control-box handler, the controls state
// manager and the device-handler list and answers for them (device records, the requests 67 and
// 72, settings revisions, automatic-controls modes, the system snapshot); the free functions
// beat the device side and announce that the devices were built.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/controlbox/ControlBoxDeviceHandler.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/Request.h"
#include "devices/framework/StringDiagnosticResponse.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/iomanager/IOManagerBase.h"

using CDeviceHandlerList = std::vector<std::unique_ptr<CDeviceHandlerBase>>;

class CDeviceInfoResponse : public CResponse {
 public:
  CDeviceInfoResponse(DWORD requestId, LONG status, std::vector<CDeviceHandlerConnectionInfo> records)
      : CResponse(requestId, status), m_vecRecords(std::move(records)) {}
  std::vector<CDeviceHandlerConnectionInfo> m_vecRecords;
};

namespace inner_manager {

constexpr LONG kDeviceInformationRequest = 67;
constexpr LONG kDiagnosticTextRequest = 72;
constexpr LONG kDiagnosticTextNotAvailable = 43;

// One beat of the device side at the tick: CIOManagerHeartbeat published synchronously (every
// proxied subscriber does its periodic work inside the call), the J1939 stacks' heartbeat, then
// the router's port-status poll.
void Beat(CIOManagerBase& manager, DWORD tick);

// Configuration change 85 the first time an inner manager builds in the process, then 46.
void PublishDevicesBuilt();
// Forgets that an inner manager built in this process (tests only).
// Marks that the device recheck (configuration change 85) was issued by the operator, so the
// manager does not issue it by itself after building its devices.
void SetDeviceRecheckIssued();
void ResetFirstBuildForTesting();

}  // namespace inner_manager

class CInnerManager : public CIOManagerBase {
 public:
  // Automatic-controls events from 1 up to maxControlsMode set the controls mode.
  CInnerManager(std::shared_ptr<HW::CCAN_PortBase> port, size_t recordingCapacity, int maxControlsMode);
  ~CInnerManager() override;

  using CIOManagerBase::ProcessMessage;
  // Gives the new settings revision to every device handler's SetTarget, in list order.
  void ProcessMessage(std::shared_ptr<const store::CRevision> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EAutoControlsEvent, unsigned int>> payload) override;
  // Request 67: every handler's record in list order, status 0. Request 72: the diagnostic text
  // with status 43. Both cancel the request's own time-out, since the answer is final.
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override;

  std::shared_ptr<CJ1939_ControlBoxHandlerStack> GetControlBoxStack() override;
  const CDeviceHandlerConnectionInfo* GetControlBoxInfo() const override;
  size_t GetDeviceHandlerCount() const override { return m_vecDeviceHandlers.size(); }
  const CDeviceHandlerConnectionInfo* GetDeviceHandlerInfo(size_t index) const override;
  CControlsStateInterface* GetControlsStateManager() override { return m_pControls.get(); }
  // Kind 4: downgrades the controls, has every handler write its diagnostic files and publishes
  // the job that writes the CAN log "\SystemSnap\Log.can" on the worker thread and then replies.
  // Any other kind is answered at once.
  void ProcessTrackedNotification(std::shared_ptr<const CTrackedNotificationMessageData> notification,
                                  CMessageInterface* replier) override;

  // Devices that the program adds to those the manager builds itself (training mode's simulated
  // receivers): called on the I/O manager thread at each Start, after the manager's own handlers
  // and before the devices are announced as built.
  using CDeviceSetUp = std::function<void(CInnerManager& manager)>;
  void SetDeviceSetUp(CDeviceSetUp setUp) { m_deviceSetUp = std::move(setUp); }

  CControlsStateInterface* GetControls() { return m_pControls.get(); }
  CKelvorControlBoxDeviceHandler* GetControlBoxHandler() { return m_pControlBox.get(); }
  CDeviceHandlerList& GetDeviceHandlers() { return m_vecDeviceHandlers; }

 protected:
  // The text of request 72; none by default.
  virtual std::string GetDiagnosticText() const { return std::string(); }
  // Stops every handler, then deletes them last first.
  void StopAndDeleteDeviceHandlers();
  void RunDeviceSetUp() {
    if (m_deviceSetUp) m_deviceSetUp(*this);
  }

  CDeviceHandlerList m_vecDeviceHandlers;
  std::unique_ptr<CControlsStateInterface> m_pControls;
  std::shared_ptr<CKelvorControlBoxDeviceHandler> m_pControlBox;

 private:
  int m_nMaxControlsMode;
  CDeviceSetUp m_deviceSetUp;
};
