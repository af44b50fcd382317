#pragma once
// CIOManager: the paving program's control core, one threaded module (thread "IOManager") that
// owns CAN port 0 (the J1939 machine bus) and CAN port 1 (the raw-CAN devices; 125 000 bit/s on
// pavers) and runs, on its thread, the control box handler, the sensor set, the positioning
// engine and the control-system interface, all proxied subscribers that take no locks.
//
// Epochs. The sensor set calls ProcessPosition for each measurement it takes in: the solution is
// calculated, handed to the control-system interface, published and given to the engine, and the
// end-of-epoch step (DoEpoch) runs at once; the loop's wait then returns and starts anew. A wait
// that sees no measurement for 120 % of the sensor set's epoch period (120 ms) runs the
// interface's ProcessTimeout and DoEpoch by itself, then every 120 ms after. DoEpoch sends the
// time broadcast when due, steps both routers and the J1939 stacks, publishes CIOManagerHeartbeat
// synchronously (every device handler's periodic work runs inside it) and has the set and the
// engine publish their diagnostics.
//
// Any machine object may be missing (unknown machine type or model, no builder registered):
// every call checks, so a missing set gives no solution and a missing interface drives nothing.
//
// After every settings commit the I/O manager publishes store::CRevision; its post-commit
// callback is removed again when the thread ends and when the object goes, so a re-created I/O
// manager leaves no callback into a deleted one.
//
// The watchdog (Display.Application.IOManagerWatchdog) sends the interface's rest frames on a
// stall and keeps the automatics off until EngageAutomatics (IOManagerWatchdog.h), which the
// operator's reset of the machine stop system (UI event 133) calls.
//
// A port that will not open: no epochs run, no position is taken and nothing is sent, but the
// thread stays until it is stopped. It answers requests and tracked notifications (a system
// snapshot does not wait out its time-out), keeps the watchdog kicked (the thread is not hung)
// and raises the run screen's port warning (kPortFailureMessageId) once a second, so a run
// screen made after the failure shows it as well.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kavren/io/IOManagerWatchdog.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/position/PositionProcessingHandler.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/threads/CallbackEvent.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "devices/can/CANFrameBuffer.h"
#include "devices/can/CANFrameRouter.h"
#include "devices/ports/CreateCANPort.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThread.h"

class CDebugCANFrame_Internal;
class CRequest;

namespace store {
class CAppSettings;
}

namespace kavren {

class C3DPositioningEngine;
class C3DSensorSet;
class CControlBoxHandler;
class CControlSystemInterface;
class CPavingMachineObjects;

// What the I/O manager is built from: the command line's port options and the settings.
struct CIOManagerOptions {
  std::string serverHost;  // "-server": CAN over TCP at this host, port 0 on serverPort, 1 on serverPort + 1
  int serverPort = 0;
  bool canOverUSB = false;  // "-canusb"
  bool jxo = false;         // "-jxo"

  int machineType = -1;               // Machine.MachineType
  int kerbMachineModel = 0;           // Machine.CurbMachine.MachineModel
  int paverControlInterface = 1;      // Machine.Paver.Controller.MachineControlInterface
  size_t canBufferCapacity = 100000;  // Display.CANPortBuffer
  bool watchdogEnabled = false;       // Display.Application.IOManagerWatchdog
  std::string programVersion = "1.10";
  BYTE minorVersion = 10;
  std::string controlBoxSerial;
};

// The settings part of the options, read from the paving keys (declared).
void ReadIOManagerSettings(CIOManagerOptions& options);
// Port 0 and port 1 as the command line asks: "-server" kind 2 (TCP), else "-canusb" kind 5,
// else kind 0 on channels 0 and 1; "-jxo" alone keeps both on kind 0, channel 0.
std::array<HW::CCANPortDescription, 2> BuildPortDescriptions(const CIOManagerOptions& options);

using CCANBufferingMessage = CSimpleMessage<std::shared_ptr<CCANFrameBuffer>, ECANBufferingEvent>;
using CIOManagerUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

class CIOManager final
    : public CSubscribingObject<MaxRate<CCANBufferingMessage, MaxRate<CDebugCANFrame_Internal,
                                                                      MaxRate<CRequest, MaxRate<CIOManagerUIEvent>>>>,
                                CProxyThread<CIOManagerProxy>>,
      public CPositionProcessingHandler,
      public CWatchedIOManager {
 public:
  using CPortFactory = std::function<std::shared_ptr<HW::CCAN_PortBase>(const HW::CCANPortDescription&)>;

  static constexpr DWORD kStopTimeoutMs = 10000;
  static constexpr DWORD kWatchdogStopTimeoutMs = 1000;
  static constexpr unsigned kReceiveBatch = 255;
  static constexpr int kPaverRawBitRate = 125000;
  static constexpr double kPaverRawSamplePoint = 0.875;
  static constexpr LONG kDeviceInformationRequest = 66;
  static constexpr int kOffsetParameterNotOstrem = 3;
  // The operator resets the machine stop system: the automatics may drive again.
  static constexpr unsigned kEngageAutomaticsEvent = 133;
  // The run screen's flashing warning for a CAN port that will not open, and how often it is
  // raised again while the thread waits.
  static constexpr uint32_t kPortFailureMessageId = 25;
  static constexpr DWORD kPortFailureRepeatMs = 1000;

  // Without a factory the ports are made by HW::CreateCANPort; without machine objects the
  // registered ones (GetPavingMachineObjects) build them. The settings store is the one whose
  // commits are announced (the program's store by default).
  CIOManager(HANDLE startEvent, CIOManagerOptions options, CPortFactory factory = {},
             std::shared_ptr<CPavingMachineObjects> objects = nullptr, store::CAppSettings* settings = nullptr);
  ~CIOManager() override;

  // CThreadedModule.
  std::string GetThreadName() const override { return "IOManager"; }
  DWORD GetThreadNumber() const override { return 44; }
  bool Stop() override { return Die(kStopTimeoutMs); }
  void ThreadBody() override;

  using CSubscribingObject::ProcessMessage;
  // A request (event 1) is answered with this I/O manager's frame buffer and event 0.
  void ProcessMessage(std::shared_ptr<const CCANBufferingMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CDebugCANFrame_Internal> payload) override;
  // Kind 66: the device records of the set's handlers, the interface's handlers and the control
  // box, answered with status 0.
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override;
  // UI event 133 (the operator reset the machine stop system) engages the automatics again.
  void ProcessMessage(std::shared_ptr<const CIOManagerUIEvent> payload) override;
  // Kind 4: the CAN log is written on the worker thread, which then answers.
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;

  // CPositionProcessingHandler.
  bool ProcessPosition() override;
  const void* GetOutputState() override;

  // The end-of-epoch step.
  void DoEpoch();
  // The loop's wait: 120 % of the sensor set's epoch period (of 100 ms without a set).
  DWORD GetEpochTimeout() const override { return m_dwEpochTimeout.load(std::memory_order_relaxed); }
  // The program tick at which the loop's current wait began.
  DWORD GetWaitStartTick() const { return m_dwWaitStart.load(std::memory_order_relaxed); }

  // The watchdog's stall path (its own thread): sends the interface's rest frames straight to
  // the ports and keeps the automatics off. The number of frames sent.
  size_t BringOutputsToRest() override;
  // The operator engaged the automatics again: solutions reach the interface once more.
  void EngageAutomatics();
  bool AreAutomaticsInhibited() const { return m_bAutomaticsInhibited.load(std::memory_order_acquire); }

  // An Ostrem offset parameter written remotely (numbers 0 and 1 side 0, 2 and 3 side 1; metres
  // = (raw - 32 000) x 0.0001): the error code, 3 when the interface takes no side offsets.
  int OnOffsetParameterWritten(int number, int rawValue);

  const std::shared_ptr<CCANFrameBuffer>& GetFrameBuffer() const override { return m_pFrameBuffer; }
  const std::shared_ptr<HW::CCAN_PortBase>& GetPort(int index) const { return m_apPorts[static_cast<size_t>(index)]; }
  const std::shared_ptr<CCANFrameRouter>& GetRouter(int index) const { return m_apRouters[static_cast<size_t>(index)]; }
  const std::shared_ptr<C3DSensorSet>& GetSensorSet() const { return m_pSensorSet; }
  const std::shared_ptr<CControlSystemInterface>& GetControlSystemInterface() const { return m_pInterface; }
  const std::shared_ptr<C3DPositioningEngine>& GetEngine() const { return m_pEngine; }
  const std::shared_ptr<CControlBoxHandler>& GetControlBoxHandler() const { return m_pControlBox; }
  CIOManagerWatchdog& GetWatchdog() { return *m_pWatchdog; }
  const CIOManagerOptions& GetOptions() const { return m_options; }

 private:
  void BuildMachineInterfaces();
  void DrainPort(size_t index);
  void RemovePostCommitCallback();
  void ShutDownMachineObjects();
  // The thread's life after a port failed to open: answers its queue until it is stopped.
  void WaitWithFailedPort();

  CIOManagerOptions m_options;
  std::shared_ptr<CPavingMachineObjects> m_pObjects;
  store::CAppSettings* m_pSettings;
  std::unique_ptr<CIOManagerWatchdog> m_pWatchdog;
  std::shared_ptr<C3DSensorSet> m_pSensorSet;
  std::shared_ptr<CControlSystemInterface> m_pInterface;
  C3DSolution m_solution;
  double m_adDefaultOutputState[2] = {0.0, 0.0};
  std::array<std::shared_ptr<HW::CCAN_PortBase>, 2> m_apPorts;
  bool m_bPositionProcessed = false;
  bool m_bPortFailed = false;  // I/O manager thread only
  std::array<std::shared_ptr<CCANFrameRouter>, 2> m_apRouters;
  std::shared_ptr<CControlBoxHandler> m_pControlBox;
  std::array<std::unique_ptr<CCallbackEvent>, 2> m_apReceiveEntries;
  std::shared_ptr<CCANFrameBuffer> m_pFrameBuffer;
  std::shared_ptr<C3DPositioningEngine> m_pEngine;
  std::atomic<DWORD> m_dwEpochTimeout{120};
  std::atomic<DWORD> m_dwWaitStart{0};
  bool m_bPostCommitCallbackAdded = false;
  bool m_bWatchdogStarted = false;
  std::atomic<bool> m_bAutomaticsInhibited{false};
  // The interface's rest frames by port, taken when the interface is built; the watchdog reads
  // them from its thread.
  std::mutex m_restFramesLock;
  std::array<std::vector<CCANFrame>, 2> m_aRestFrames;
  std::array<CCANFrame, kReceiveBatch> m_aReceiveBuffer{};
};

}  // namespace kavren
