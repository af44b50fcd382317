#pragma once
// CControlSystemInterface: the one object through which the paving program drives a machine's
// steering, slope and elevation hydraulics or a paver's 2D control system. The I/O manager builds
// it with its machine objects and drives it from its own thread: each solution goes to
// ProcessSolution, a wait without one to ProcessTimeout, and StopDeviceHandlers runs before the
// interface is replaced and when the thread ends. The concrete interfaces (kerb-and-gutter
// machines, pavers) derive from it.
//
// GetSafeStateFrames gives the CAN frames that bring every output of the interface to rest (zero
// drives, and the machine stop where one is fitted). The watchdog sends them from its own thread
// when the I/O manager thread stalls, so they are made when the interface is built and need
// nothing of the stalled thread.

#include <memory>
#include <vector>

#include "devices/can/CANFrame.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/ValveDriveContainer.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"

class C3DSolution;

namespace kavren {

class C3DPositioningEngine;

class CControlSystemInterface : public CProxyThreadedSubscriber<CIOManagerProxy> {
 public:
  explicit CControlSystemInterface(std::shared_ptr<C3DPositioningEngine> engine);
  ~CControlSystemInterface() override;
  CControlSystemInterface(const CControlSystemInterface&) = delete;
  CControlSystemInterface& operator=(const CControlSystemInterface&) = delete;

  // The interface's output state block (the kerb-and-gutter curvature pair; zeros on pavers).
  virtual const void* GetOutputState() = 0;
  virtual void ProcessSolution(const C3DSolution& solution) = 0;
  // Stops every device handler the interface made, in creation order.
  virtual void StopDeviceHandlers();
  virtual void ProcessTimeout(DWORD tick) = 0;
  virtual void SetDesign(std::shared_ptr<C3DPositioningEngine> engine) = 0;
  // The rest frames; each frame's channel names its port (0 or 1).
  virtual std::vector<CCANFrame> GetSafeStateFrames() const { return {}; }
  // Side offsets written remotely (the Ostrem 2D system): only an interface that takes them
  // says so.
  virtual bool AcceptsSideOffsets() const { return false; }
  virtual void SetSideOffset(double metres, int side) {
    static_cast<void>(metres);
    static_cast<void>(side);
  }

  // Appends each device handler's connection record, in creation order.
  void CollectDeviceRecords(std::vector<CDeviceHandlerConnectionInfo>& records) const;
  const std::vector<std::shared_ptr<CDeviceHandlerBase>>& GetDeviceHandlers() const { return m_vecDeviceHandlers; }
  const std::shared_ptr<C3DPositioningEngine>& GetEngine() const { return m_pEngine; }

 protected:
  void AddDeviceHandler(std::shared_ptr<CDeviceHandlerBase> handler) {
    m_vecDeviceHandlers.push_back(std::move(handler));
  }
  void SetEngine(std::shared_ptr<C3DPositioningEngine> engine) { m_pEngine = std::move(engine); }
  // Publishes the container synchronously, so that the valve handlers act within this epoch.
  static void PublishValveDrives(const CValveDriveContainer& drives);

 private:
  std::vector<std::shared_ptr<CDeviceHandlerBase>> m_vecDeviceHandlers;
  std::shared_ptr<C3DPositioningEngine> m_pEngine;
};

}  // namespace kavren
