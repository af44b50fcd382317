#pragma once
// CIOManager: the persistent threaded module that runs the device side of the program. It owns
// the CAN port, and its thread is the one thread of every proxied subscriber (device handlers,
// J1939 stacks, position calculators, the controls state manager, the blade control managers).
//
// Each activation by the shell builds an inner manager (CIOManagerBase) on the thread, runs its
// epochs until the I/O manager is deactivated, and destroys it again. Between activations the
// thread is idle: it serves its own queue and the CAN receive event and drops received frames.
//
//   shell thread                         I/O manager thread
//   Initialise(command line)  (port made and opened before the threads start)
//   Activate(start event) --- wake ----> Idle -> Building (active event set, inner manager made)
//                                        waits for the start event, then runs epochs
//   Deactivate() ------------ flag ----> tears the inner manager down, sets the idle event
//
// Activate and Deactivate wait at most 10000 ms for the thread (on the program tick). A thread
// that does not answer in time is logged, eKelvorIOManagerThreadWontDie (116) is published and
// the thread is parked at its next wait: it never runs the device side again, since it could be
// driving with what it had when the shell gave up on it.
//
// One process-wide lock guards the inner manager while it is built or torn down and while another
// thread holds it between GetIOManagerBase and ReleaseIOManagerBase.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/threads/CallbackEvent.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "devices/framework/ParamEditQuery.h"
#include "devices/iomanager/CanBusListener.h"
#include "devices/iomanager/GNCManager.h"
#include "devices/iomanager/IOManagerBase.h"
#include "devices/iomanager/IOManagerModuleInterface.h"
#include "devices/ports/CreateCANPort.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThread.h"
#include "host/kernel/Sync.h"

// The fields of the shell's command-line record that the I/O manager reads.
struct CIOManagerCommandLine {
  int m_nCANAdapter = 0;       // 0 Vector, 3 lawicel, 4 ixxat, 5 valuecan3
  bool m_bVirtualCAN = false;  // "virtual": the Vector driver's virtual channel
  std::string m_strServer;     // "server=": host of CAN over a network connection, empty when none
  unsigned short m_nServerPort = 2000;
  bool m_bAllowLateGPSRight = false;  // "allow_late_gps_right"
};

// What one activation builds its inner manager from.
struct CInnerManagerArguments {
  bool m_bMachineControl = false;  // the machine-control manager, else the guidance-only one
  std::shared_ptr<HW::CCAN_PortBase> m_pPort;
  CIOManagerModuleInterface* m_pModule = nullptr;
  bool m_bMachineTypeChanged = false;
  bool m_bAllowLateGPSRight = false;
  size_t m_nRecordingCapacity = 20480;
};

// What the I/O manager asks of the program at each activation. The defaults answer for a dozer
// without machine control and build no inner manager.
class CIOManagerServices {
 public:
  virtual ~CIOManagerServices() = default;
  virtual int ReadMachineType() { return 23; }
  // The machine-control engine applies (its setting allows it and the machine supports it).
  virtual bool IsTindrellEnabled() { return false; }
  // Runs on the I/O manager thread under the inner-manager lock; null when none can be built.
  virtual std::unique_ptr<CIOManagerBase> CreateInnerManager(const CInnerManagerArguments& arguments);
  // The blade control manager factory for a control mode (1, 2 or 4) on this machine and sensor
  // set. The blade control managers are above this library: the default factory makes none.
  virtual std::unique_ptr<CGNCManagerFactoryInterface> CreateGNCManagerFactory(int mode);
  // The application's beeper takes the grade and laser-catcher events the inner manager receives
  // (on the I/O manager thread); without one they are dropped.
  virtual void OnBeeperGradeEvent(const CSimpleMessage<EBeeperGradeEvent, unsigned int>& event);
  virtual void OnBeeperLaserCatcherEvent(const CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>& event);
  // The simulation flag and the settings that choose CAN over a serial port.
  virtual bool IsSimulation();
  virtual bool IsSimulatorInput();
  virtual int GetGPSCommPort();
  // The design payloads are defined on the design side of the program, which reads them here;
  // without it a design file message announces nothing and a design plane carries no state.
  // Whether the design file message names a design (a deselection does not).
  virtual bool IsDesignAnnounced(const std::shared_ptr<const CDesignFileDetails>& details);
  // The design state (0..3) and the tick that the design plane carries; false when it has none.
  virtual bool ReadDesignPlaneState(const std::shared_ptr<const CDesignPlaneParameters>& plane, int* state,
                                    DWORD* tick);
};

class CIOManager final : public CSubscribingObject<
                             MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>, MaxRate<CDesignFileDetails>>,
                             CProxyThread<CIOManagerProxy>>,
                         public CIOManagerModuleInterface {
 public:
  using CPortFactory = std::function<std::shared_ptr<HW::CCAN_PortBase>(const HW::CCANPortDescription&)>;

  static constexpr DWORD kHandshakeTimeoutMs = 10000;
  static constexpr DWORD kStopTimeoutMs = 10000;
  static constexpr size_t kRecordingCapacity = 20480;
  static constexpr unsigned kReceiveBatch = 255;
  static constexpr LONG kRunningPriority = 101;
  static constexpr LONG kIdlePriority = 250;
  // Asked for while a design is announced and loads; the load's configuration change 6 asks for
  // the running priority again.
  static constexpr LONG kDesignAnnouncedPriority = 250;
  static constexpr unsigned kCANPortFailedToOpen = 115;
  static constexpr unsigned kThreadWontDie = 116;
  // The epoch of an activation that has no inner manager: the thread only serves its events.
  static constexpr DWORD kBareEpochMs = 100;

  // Without services the defaults apply; without a factory the ports are made from the
  // description (HW::CreateCANPort).
  explicit CIOManager(std::shared_ptr<CIOManagerServices> services = nullptr, CPortFactory factory = {});
  ~CIOManager() override;

  // The I/O manager of the process, null while there is none.
  static CIOManager* GetInstance();

  // The description of the port that the command line asks for.
  static HW::CCANPortDescription BuildPortDescription(const CIOManagerCommandLine& commandLine, bool simulation,
                                                      bool simulatorInput, int gpsCommPort);

  // Shell thread, before the threads start: makes the port and opens it; the port-open flag.
  bool Initialise(const CIOManagerCommandLine& commandLine);
  // Shell thread. False when the thread did not answer in time (see above).
  bool Activate(HANDLE startEvent);
  bool Deactivate();
  // Configuration menu, between activations: closes the port (Activate opens it again).
  void ReleaseCANPort();
  // Shell, at shutdown after every module is gone: closes and drops the port.
  void FreeCANPort();

  // Any thread: the inner manager or null, with the inner-manager lock held in both cases; every
  // call is paired with one ReleaseIOManagerBase.
  CIOManagerBase* GetIOManagerBase();
  void ReleaseIOManagerBase();

  CIOManagerServices& GetServices() const { return *m_pServices; }
  bool IsPortOpen() const { return m_bPortOpen.load(); }
  std::shared_ptr<HW::CCAN_PortBase> GetPort() const;
  HANDLE GetIdleEvent() const { return m_hIdle; }
  HANDLE GetActiveEvent() const { return m_hActive; }
  bool IsMachineTypeChanged() const { return m_bMachineTypeChanged; }
  // The bus listener while the port is open, else null.
  CCanBusListener* GetBusListener() const { return m_pBusListener.get(); }
  // Where a device's handler registers its parameter reader.
  CParamEditQueryResponder& GetParamEditQueries() { return m_paramEditQueries; }
  // The priority level last asked for (101 running, 250 idle or a design announced), 0 before the first.
  LONG GetPriorityLevel() const { return m_lPriorityLevel.load(); }

  // CThreadedModule.
  std::string GetThreadName() const override;
  DWORD GetThreadNumber() const override { return 5; }
  bool Stop() override { return Die(kStopTimeoutMs); }
  void ThreadBody() override;
  using CSubscribingObject::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;
  void ProcessMessage(std::shared_ptr<const CDesignFileDetails> payload) override;

  // CIOManagerModuleInterface.
  void WaitForEvents(DWORD milliseconds) override;
  bool IsActive() override;
  void InterruptWait() override { Interrupt(); }
  // To the services' beeper.
  void OnBeeperGradeEvent(const CSimpleMessage<EBeeperGradeEvent, unsigned int>& event) override {
    m_pServices->OnBeeperGradeEvent(event);
  }
  void OnBeeperLaserCatcherEvent(const CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>& event) override {
    m_pServices->OnBeeperLaserCatcherEvent(event);
  }
  bool ReadDesignPlaneState(const std::shared_ptr<const CDesignPlaneParameters>& plane, int* state,
                            DWORD* tick) override {
    return m_pServices->ReadDesignPlaneState(plane, state, tick);
  }

 private:
  bool OpenCANPort();
  void CloseCANPort();
  void OnCANFramesReceived();
  void RunActivation();
  void SetPriority(LONG level);
  // Waits for the thread's event; on a time-out logs, publishes 116 and parks the thread.
  bool WaitForThread(HANDLE event, const char* operation);

  std::shared_ptr<CIOManagerServices> m_pServices;
  CPortFactory m_portFactory;

  mutable CCriticalSection m_portLock;  // the port, its open flag; never held while the wait set's lock is taken
  std::atomic<bool> m_bPortOpen{false};
  std::shared_ptr<HW::CCAN_PortBase> m_pPort;
  std::unique_ptr<CCallbackEvent> m_pReceiveEntry;
  // Made with the open port, deleted as it closes; connected to each inner manager's control-box stack.
  std::unique_ptr<CCanBusListener> m_pBusListener;
  std::unique_ptr<CCriticalSection> m_pInnerLock = std::make_unique<CCriticalSection>();
  CIOManagerBase* m_pInner = nullptr;  // owned; changed on the thread under the inner-manager lock
  std::atomic<HANDLE> m_hStartEvent{nullptr};
  HANDLE m_hIdle;
  HANDLE m_hActive;
  HANDLE m_hLeftIdle;      // set by the thread as it takes an activation
  HANDLE m_hDeactivation;  // set by Deactivate, reset by Activate
  std::atomic<bool> m_bDeactivationRequested{false};
  std::atomic<bool> m_bActivationPending{false};
  int m_nLastMachineType = 23;
  bool m_bMachineTypeChanged = true;
  CIOManagerCommandLine m_commandLine;
  std::atomic<LONG> m_lPriorityLevel{0};
  std::atomic<bool> m_bParked{false};
  CCANFrame m_aReceiveBuffer[kReceiveBatch];  // filled by the port: receiving allocates nothing
  // Answers the technician's parameter queries for as long as the I/O manager lives.
  CParamEditQueryResponder m_paramEditQueries;
};
