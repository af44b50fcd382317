#pragma once
// CIOManagerBase: the common base of the inner managers that the I/O manager thread builds at
// each activation and destroys at its deactivation. It owns the CAN frame buffer (the recording
// of recent traffic, which therefore starts empty at each activation) and the frame router that
// hands every received frame to the CAN stacks, and it turns a few system messages into actions
// on the router and on the controls state manager. It is a proxied subscriber: every handler
// runs on the I/O manager thread.

#include <memory>
#include <string>
#include <vector>

#include "devices/can/CANFrameBuffer.h"
#include "devices/can/CANFrameRouter.h"
#include "devices/can/CANPortBase.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/iomanager/IOManagerModuleInterface.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"

class CJ1939_ControlBoxHandlerStack;

class CIOManagerBase : public CProxyThreadedSubscriber<CIOManagerProxy> {
 public:
  // Design states as the controls state manager takes them.
  static constexpr int kDesignNone = 0;
  static constexpr int kDesignOff = 1;
  static constexpr int kDesignOn = 2;
  static constexpr int kDesignLoading = 3;

  CIOManagerBase(std::shared_ptr<HW::CCAN_PortBase> port, size_t recordingCapacity);
  ~CIOManagerBase() override;

  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CCANFrame> payload) override;
  // Mute (0) and unmute (1) go to every live J1939 stack: the stacks are not bus subscribers.
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EDeviceCommandEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CDebugCANFrame_Internal> payload) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> payload) override;
  void ProcessMessage(
      std::shared_ptr<const CSimpleMessage<std::shared_ptr<CCANFrameBuffer>, ECANBufferingEvent>> payload) override;
  // To the application's beeper, through the I/O manager's services.
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EBeeperGradeEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>> payload) override;
  // The plane's design state, read through the I/O manager, becomes the controls' design state.
  void ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) override;
  // The operator's latest activity (a key, a switch) becomes the controls' last activity time,
  // which the activity interlock measures its minute from.
  void ProcessMessage(
      std::shared_ptr<const CTypeTaggedMessage<CTimeOfOperatorActivityTagClass, DWORD>> payload) override;

  // The thread's name while this manager runs.
  virtual std::string GetName() const override = 0;
  // One epoch or control cycle.
  virtual void RunEpoch(CIOManagerModuleInterface& module) = 0;
  // Builds the devices and calculators; Stop stops and deletes them.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // The J1939 stack of the control-box device handler, for the CAN bus listener.
  virtual std::shared_ptr<CJ1939_ControlBoxHandlerStack> GetControlBoxStack() { return nullptr; }
  // The connection record of the last device handler that serves the system device, or null.
  const CDeviceHandlerConnectionInfo* GetDeviceInfo(int32_t systemDevice) const;
  // Replaces the list with the control-box handler's record and then every device handler's, in
  // list order; the number of device handlers.
  size_t GetAllDeviceInfo(std::vector<CDeviceHandlerConnectionInfo>* records) const;
  // The control-box handler's record (null while there is none) and the records of the device
  // handlers in the order of the manager's device-handler list.
  virtual const CDeviceHandlerConnectionInfo* GetControlBoxInfo() const { return nullptr; }
  virtual size_t GetDeviceHandlerCount() const { return 0; }
  virtual const CDeviceHandlerConnectionInfo* GetDeviceHandlerInfo(size_t index) const {
    static_cast<void>(index);
    return nullptr;
  }
  // The controls state manager of the derived manager; null when it has none.
  virtual CControlsStateInterface* GetControlsStateManager() { return nullptr; }
  // The system snapshot's notification; the replier answers it.
  virtual void ProcessTrackedNotification(std::shared_ptr<const CTrackedNotificationMessageData> notification,
                                          CMessageInterface* replier);
  // 6 restarts the machine positions from the design model, 18 tells the controls state manager
  // that the guidance settings changed, 40 resets it; other changes do nothing here.
  virtual void ProcessConfigurationChange(int change);
  // The change with its parameter; the default ignores the parameter.
  virtual void ProcessConfigurationChange(int change, unsigned parameter) {
    static_cast<void>(parameter);
    ProcessConfigurationChange(change);
  }

  // A design-plane state (0 off design, 1 on a 3D design, 2 on a fudged design, 3 loading)
  // given to the controls state manager; states outside 0..3 are ignored.
  void OnDesignPlaneState(int planeState, DWORD tick);
  // A design state (kDesignNone .. kDesignLoading) for the controls state manager; only a change
  // of the stored state is passed on, the loading flag first.
  void SetDesignState(int state, DWORD tick);
  int GetDesignState() const { return m_nDesignState; }

  // A frame that the I/O manager read from the port: to every CAN stack, recorded as received,
  // and counted for the epoch.
  void OnFrameReceived(const CCANFrame& frame);
  // Frames received since the count was last taken (the guidance-only epoch reports them).
  unsigned TakeReceivedFrameCount();

  const std::shared_ptr<CCANFrameRouter>& GetRouter() const { return m_pRouter; }
  const std::shared_ptr<CCANFrameBuffer>& GetFrameBuffer() const { return m_pFrameBuffer; }
  const std::shared_ptr<HW::CCAN_PortBase>& GetPort() const { return m_pPort; }

 protected:
  // The setting Model (0 when there are no settings).
  virtual BYTE ReadDesignModel() const;

 private:
  std::shared_ptr<CCANFrameBuffer> m_pFrameBuffer;
  int m_nDesignState = kDesignNone;
  BYTE m_bDesignModel = 0;
  std::shared_ptr<HW::CCAN_PortBase> m_pPort;
  std::shared_ptr<CCANFrameRouter> m_pRouter;
  unsigned m_nReceivedSinceEpoch = 0;
};
