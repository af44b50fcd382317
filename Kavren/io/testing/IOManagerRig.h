#pragma once
// A paving I/O manager on memory CAN ports and the driven tick, with test doubles for the sensor
// set, the positioning engine and the control-system interface that write what the I/O manager
// asks of them to one call log with the tick. The rig runs the real thread: Settle returns once
// the thread has done everything the current tick asks of it (two round trips through its wait
// set), and DeliverPosition makes the sensor set report a measurement on the thread, as a
// device handler would.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kavren/io/ControlSystemInterface.h"
#include "Kavren/io/IOManager.h"
#include "Kavren/io/MachineObjects.h"
#include "Kavren/position/PositioningEngine.h"
#include "Kavren/position/SensorSet.h"
#include "SharedLib/threads/CallbackEvent.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/testing/DeviceTexts.h"
#include "devices/testing/MemoryCANPort.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"
#include "host/kernel/Wait.h"

namespace kavren::testing {

struct CCall {
  std::string what;
  DWORD tick;
};

class CCallLog {
 public:
  void Add(const std::string& what) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(CCall{what, GetCurrentTickCount()});
  }
  std::vector<CCall> Take() {
    std::lock_guard<std::mutex> guard(m_lock);
    return std::exchange(m_calls, {});
  }
  size_t Count(const std::string& what) const {
    std::lock_guard<std::mutex> guard(m_lock);
    size_t n = 0;
    for (const CCall& call : m_calls) n += call.what == what ? 1 : 0;
    return n;
  }

 private:
  mutable std::mutex m_lock;
  std::vector<CCall> m_calls;
};

// A device handler that only has a name.
class CNamedHandler : public CDeviceHandlerBase {
 public:
  explicit CNamedHandler(const std::string& name)
      : CDeviceHandlerBase(
            CDeviceHandlerConnectionInfo(1, CSoftwareVersionPair::UnknownTwoPart(), 0, name, 1, false, 0)) {}
};

class CFakeSensorSet : public C3DSensorSet {
 public:
  CFakeSensorSet(CPositionProcessingHandler* handler, CCallLog& log) : C3DSensorSet(handler), m_log(log) {}
  bool CalculateSolution(C3DSolution& solution) override {
    m_log.Add("solve");
    if (HANDLE block = m_hBlock.load()) {
      SetEvent(m_hBlocked);
      WaitForSingleObject(block, 30000);
    }
    solution.m_dHeading = 1.0;
    return m_bSolves;
  }
  void PublishSensorDiagnostics(const C3DSolution&) override { m_log.Add("diagnostics"); }
  void StopSensors() override { m_log.Add("stop sensors"); }
  void OnSensorStatus(const CSensorData&) override {}
  bool Report() { return ProcessPosition(); }
  using C3DSensorSet::AddSensor;

  std::atomic<bool> m_bSolves{true};
  std::atomic<HANDLE> m_hBlock{nullptr};                            // CalculateSolution waits for it while set
  HANDLE m_hBlocked = CreateEvent(nullptr, FALSE, FALSE, nullptr);  // set as it starts waiting
  ~CFakeSensorSet() override { CloseHandle(m_hBlocked); }

 private:
  CCallLog& m_log;
};

class CFakeEngine : public C3DPositioningEngine {
 public:
  explicit CFakeEngine(CCallLog& log) : m_log(log) {}
  bool GetLineGuidanceAtFramePoint(int, const C3DCoord&, const C3DSolution&, int, CGuidableElementLocation&) override {
    return false;
  }
  bool GetDesignSlopeAlongHeading(double, const C3DCoord&, double&) override { return false; }
  bool GetDesignElevationAt(const C3DCoord&, double&) override { return false; }
  void PublishNavigationParameters(const C3DSolution&) override { m_log.Add("navigation"); }
  void PublishScreedModelData(const C3DSolution&) override { m_log.Add("epoch"); }

 private:
  CCallLog& m_log;
};

class CFakeInterface : public CControlSystemInterface {
 public:
  static constexpr uint32_t kRestFrameId = 0x0CFE10F6;

  CFakeInterface(std::shared_ptr<C3DPositioningEngine> engine, CCallLog& log, bool sideOffsets)
      : CControlSystemInterface(std::move(engine)), m_log(log), m_bSideOffsets(sideOffsets) {}
  const void* GetOutputState() override { return m_adState; }
  void ProcessSolution(const C3DSolution&) override { m_log.Add("drive"); }
  void StopDeviceHandlers() override { m_log.Add("stop interface"); }
  void ProcessTimeout(DWORD) override { m_log.Add("timeout"); }
  void SetDesign(std::shared_ptr<C3DPositioningEngine>) override {}
  std::vector<CCANFrame> GetSafeStateFrames() const override {
    CCANFrame frame;
    frame.id = kRestFrameId;
    frame.length = 8;
    return {frame};
  }
  bool AcceptsSideOffsets() const override { return m_bSideOffsets; }
  using CControlSystemInterface::AddDeviceHandler;
  void SetSideOffset(double metres, int side) override { m_offsets.emplace_back(metres, side); }

  double m_adState[2] = {3.0, 4.0};
  std::vector<std::pair<double, int>> m_offsets;

 private:
  CCallLog& m_log;
  bool m_bSideOffsets;
};

// Builds the doubles for machine types 0 and 1 (anything else through the base, which builds
// none); the interface only when `withInterface`.
class CFakeMachineObjects : public CPavingMachineObjects {
 public:
  explicit CFakeMachineObjects(CCallLog& log) : m_log(log) {}
  std::shared_ptr<C3DPositioningEngine> CreateEngine(int machineType) override {
    if (machineType != 0 && machineType != 1) return CPavingMachineObjects::CreateEngine(machineType);
    return std::make_shared<CFakeEngine>(m_log);
  }
  std::shared_ptr<C3DSensorSet> CreateSensorSet(int machineType, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                std::shared_ptr<CCANFrameRouter> router,
                                                CPositionProcessingHandler* handler) override {
    if (machineType != 0 && machineType != 1)
      return CPavingMachineObjects::CreateSensorSet(machineType, stack, router, handler);
    auto set = std::make_shared<CFakeSensorSet>(handler, m_log);
    m_pSet = set;
    return set;
  }

  bool m_bWithInterface = true;
  bool m_bSideOffsets = false;
  std::weak_ptr<CFakeSensorSet> m_pSet;  // the set the I/O manager holds
  std::vector<int> m_vecKerbModels;
  std::vector<int> m_vecPaverInterfaces;

 protected:
  std::shared_ptr<CControlSystemInterface> CreateKerbInterface(int model,
                                                               std::shared_ptr<CJ1939_ControlBoxHandlerStack>,
                                                               std::shared_ptr<C3DPositioningEngine> engine) override {
    m_vecKerbModels.push_back(model);
    return m_bWithInterface ? std::make_shared<CFakeInterface>(engine, m_log, m_bSideOffsets) : nullptr;
  }
  std::shared_ptr<CControlSystemInterface> CreatePaverInterface(int controlInterface,
                                                                std::shared_ptr<CJ1939_ControlBoxHandlerStack>,
                                                                std::shared_ptr<CCANFrameRouter>,
                                                                std::shared_ptr<C3DPositioningEngine> engine) override {
    m_vecPaverInterfaces.push_back(controlInterface);
    return m_bWithInterface ? std::make_shared<CFakeInterface>(engine, m_log, m_bSideOffsets) : nullptr;
  }

 private:
  CCallLog& m_log;
};

// A memory port that remembers what it was asked to set and can refuse to open.
class CRecordingPort : public testing_can::CMemoryCANPort {
 public:
  using CMemoryCANPort::CMemoryCANPort;
  bool Open() override {
    if (HANDLE hold = m_hHoldOpen.load()) WaitForSingleObject(hold, 30000);
    return !m_bRefuseOpen && CMemoryCANPort::Open();
  }
  bool SetBitRate(int bitsPerSecond) override {
    m_nBitRate = bitsPerSecond;
    return false;
  }
  double SetSamplePoint(double fraction) override {
    m_dSamplePoint = fraction;
    return -1.0;
  }
  // Flooding: every read gives a full batch and the receive event stays set.
  bool Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) override {
    if (!m_bFlood) return CMemoryCANPort::Receive(frames, maxCount, count);
    for (unsigned i = 0; i < maxCount; ++i) frames[i] = CCANFrame{0x18FEF1A0u, 0, 8, 1, 0, {}};
    *count = maxCount;
    ++m_nFloodReads;
    return true;
  }
  HANDLE GetReceiveEvent() override { return m_bFlood ? m_hFlood : CMemoryCANPort::GetReceiveEvent(); }
  ~CRecordingPort() override { CloseHandle(m_hFlood); }

  bool m_bFlood = false;  // set before the port is opened
  std::atomic<unsigned> m_nFloodReads{0};
  HANDLE m_hFlood = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  bool m_bRefuseOpen = false;
  std::atomic<HANDLE> m_hHoldOpen{nullptr};  // Open waits for it while set, as a port whose link hangs
  int m_nBitRate = 0;
  double m_dSamplePoint = 0.0;
};

class CIOManagerRig {
 public:
  CIOManagerRig() : m_pObjects(std::make_shared<CFakeMachineObjects>(m_log)) {}
  ~CIOManagerRig() { Destroy(); }

  CIOManagerOptions& Options() { return m_options; }
  CFakeMachineObjects& Objects() { return *m_pObjects; }
  CCallLog& Log() { return m_log; }
  CDrivenTickClock& Clock() { return m_clock; }
  CIOManager& Manager() { return *m_pManager; }
  CRecordingPort& Port(int index) { return *m_apPorts[static_cast<size_t>(index)]; }
  std::vector<HW::CCANPortDescription>& Descriptions() { return m_vecDescriptions; }

  // Makes the I/O manager (the ports are made with it) and the rig's events in its wait set.
  void Create(store::CAppSettings* settings = nullptr) {
    m_pManager = std::make_unique<CIOManager>(
        nullptr, m_options,
        [this](const HW::CCANPortDescription& description) -> std::shared_ptr<HW::CCAN_PortBase> {
          m_vecDescriptions.push_back(description);
          if (m_bRealPorts) return HW::CreateCANPort(description);
          auto port = std::make_shared<CRecordingPort>(description.portNumber);
          port->m_bRefuseOpen = m_nRefuseOpen == description.portNumber;
          port->m_bFlood = m_nFlood == description.portNumber;
          m_apPorts[static_cast<size_t>(description.portNumber)] = port;
          return port;
        },
        m_pObjects, settings);
    m_hPosition = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hProbe = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hProbeDone = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_pPositionEntry = std::make_unique<CCallbackEvent>(m_hPosition, [this](CCallbackEvent&) {
      if (auto set = m_pObjects->m_pSet.lock()) set->Report();
    });
    m_pProbeEntry = std::make_unique<CCallbackEvent>(m_hProbe, [this](CCallbackEvent&) {
      // Served after the wait's time-out has run out, the probe is answered before the time-out
      // path runs: the rig then asks again.
      m_bTimeOutPending = GetCurrentTickCount() - m_pManager->GetWaitStartTick() >= m_pManager->GetEpochTimeout();
      SetEvent(m_hProbeDone);
    });
    m_pManager->AddProxyWaitObject(m_pPositionEntry.get());
    m_pManager->AddProxyWaitObject(m_pProbeEntry.get());
  }
  void RefuseOpen(int port) { m_nRefuseOpen = port; }
  void Flood(int port) { m_nFlood = port; }
  // The ports the descriptions ask for, made by the program's port factory (Port() is not used).
  void UseRealPorts() { m_bRealPorts = true; }

  void Start() {
    StartThread();
    Settle();
  }
  void StartThread() {
    m_bStarted = true;
    ASSERT_TRUE(m_pManager->Start());
  }
  // The thread has finished the work of the current tick and waits again: a probe is served in
  // a wait whose time-out has not yet run out.
  void Settle() {
    for (int round = 0; round < 1000; ++round) {
      SetEvent(m_hProbe);
      ASSERT_EQ(WaitForSingleObject(m_hProbeDone, 10000), WAIT_OBJECT_0) << "the I/O manager thread did not answer";
      if (!m_bTimeOutPending) return;
      // The wait serves a signalled probe before its own time-out: give the thread the moment it
      // needs to run the time-out path before the next probe.
      Sleep(1);
    }
    FAIL() << "the I/O manager's wait never started anew";
  }
  void DeliverPosition() {
    SendPosition();
    Settle();
  }
  // The measurement without waiting for the thread to take it.
  void SendPosition() { SetEvent(m_hPosition); }
  void Advance(DWORD milliseconds) {
    m_clock.Advance(milliseconds);
    Settle();
  }
  void Destroy() {
    if (!m_pManager) return;
    if (m_bStarted) m_pManager->Die(CIOManager::kStopTimeoutMs);
    m_pManager->RemoveProxyWaitObject(m_pPositionEntry.get());
    m_pManager->RemoveProxyWaitObject(m_pProbeEntry.get());
    m_pManager.reset();
    for (HANDLE handle : {m_hPosition, m_hProbe, m_hProbeDone}) CloseHandle(handle);
  }

 private:
  CDeviceTexts m_texts;
  CDrivenTickClock m_clock;
  CCallLog m_log;
  std::shared_ptr<CFakeMachineObjects> m_pObjects;
  CIOManagerOptions m_options;
  std::array<std::shared_ptr<CRecordingPort>, 2> m_apPorts;
  std::vector<HW::CCANPortDescription> m_vecDescriptions;
  int m_nRefuseOpen = -1;
  int m_nFlood = -1;
  bool m_bStarted = false;
  bool m_bRealPorts = false;
  std::unique_ptr<CIOManager> m_pManager;
  HANDLE m_hPosition = nullptr;
  HANDLE m_hProbe = nullptr;
  HANDLE m_hProbeDone = nullptr;
  std::atomic<bool> m_bTimeOutPending{false};
  std::unique_ptr<CCallbackEvent> m_pPositionEntry;
  std::unique_ptr<CCallbackEvent> m_pProbeEntry;
};

}  // namespace kavren::testing
