#pragma once
// A two-receiver 3D machine on the machine-control I/O manager's bus, for the benchmarks of its
// blade control manager. The training machine's two simulated GNSS receivers, as training mode
// makes them (the real receiver handlers in the device assembly's master and slave roles), claim
// their addresses, answer the versions poll and are configured; then each cycle both receivers'
// position frames come in through the I/O manager's receive path to their handlers, which hand the
// records to the 3D system through the assembly's sinks, and one epoch of the I/O manager runs its
// control cycle. Navigation's level design plane arrives before each cycle, kept as the program
// keeps it and handed to the manager; the position history is kept as coverage keeps it. The
// machine drives north at 5 m/s with the blade 5 to 7 cm above the plane, so the lifts drive.
//
// Only the frames, the machine's other readings (`m_readings`) and the epoch are timed and
// counted; what the simulated receivers answer, navigation's messages and other devices' answers
// (`m_betweenCycles`) come between cycles. Only one source file of a benchmark program includes
// it (it includes HeapAllocations.h).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Kelvor/control/GNC_3D_System.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/DozerPlant.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/PositionHistory.h"
#include "Kelvor/training/TrainingCANFrames.h"
#include "Kelvor/training/TrainingGNSSReceivers.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/testing/GuidanceMethodForTest.h"
#include "SharedLib/threads/LatestMessage.h"
#include "bench/HeapAllocations.h"
#include "bench/ManagerQueueWait.h"
#include "devices/handlers/GNSSReceiverMachineFacts.h"
#include "gnc/Engine.h"

namespace bench_gnc {

class CTwoReceiverMachineOnBus {
 public:
  using CLatestPlane = KeepLatestMessage::GetLatest<CDesignPlaneParameters>;
  static constexpr double kPlaneHeight = 100.0;
  // Antenna heights above the cutting edge and their distance behind it (m).
  static constexpr double kMastHeight = 2.0;
  static constexpr double kAntennaBack = 0.2;

  struct CCycleFigures {
    double m_dMicroseconds = 0.0;
    unsigned long long m_ullAllocations = 0;
    bool m_bDrove = false;
  };

  // The bench's machine with both masts measured and a GNSS receiver on each, and the devices of
  // `records` besides; the caller adds the machine's own settings before Start.
  explicit CTwoReceiverMachineOnBus(int machineType, CDeviceSet records = {}) : m_bench(machineType) {
    m_bench.m_fakes.Machine().m_b3DSystem = true;
    m_bench.m_fakes.Machine().m_nMastSensorType = 1;
    m_method.emplace(0);  // 3D, the blade centre
    m_bench.m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
    namespace d = regid::Dimensions;
    for (const CRegEntryID* id : {&d::LeftMastTopHeightAboveBolts_n[0], &d::RightMastTopHeightAboveBolts_n[0]})
      WriteDouble(ESection::eDimensions, *id, kMastHeight, eLogNever);
    for (const CRegEntryID* id :
         {&d::LeftAntennaBackFromCuttingEdgeBolts_n[0], &d::RightAntennaBackFromCuttingEdgeBolts_n[0]})
      WriteDouble(ESection::eDimensions, *id, kAntennaBack, eLogNever);
    SetGNSSReceiverMachineFacts([] {
      CGNSSReceiverMachineFacts facts;
      facts.m_bTwoGNSSReceivers = true;
      facts.m_bAssumedPresent = true;
      return facts;
    });
    // The assembly with the training machine's receivers, as training mode adds them.
    SetGNCDeviceManagerFactory([records](CJ1939_ControlBoxHandlerStack& stack, CIOManagerGNC& manager,
                                         CGNCDeviceHandlerList& handlers) -> std::unique_ptr<CGNCDeviceManager> {
      CGNCDeviceFacts facts = ReadGNCDeviceFacts();
      facts.m_config.m_requirement = [](int) { return 2; };
      facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(false);
      auto devices = std::make_unique<CGNCDevices>(stack, manager, handlers, records, facts);
      devices->AddTrainingGNSSReceivers(true, training::kMasterReceiverInstanceBits,
                                        training::kSlaveReceiverInstanceBits, training::kReceiverNoDataTimeoutMs);
      return devices;
    });
    m_pPlane->m_nResult = 1;
    m_pPlane->m_point = {0, 0, kPlaneHeight};
    m_pPlane->m_normal = {0, 0, 1};
    m_vecSent.reserve(256);
  }
  ~CTwoReceiverMachineOnBus() {
    if (m_loop) m_loop->Stop();
    m_loop.reset();
    if (m_pHistory) UnregisterHistoryClient(m_pHistory);
    CLatestPlane::GetRecord() = {};
    SetGNCDeviceManagerFactory(nullptr);
    SetGNSSReceiverMachineFacts(nullptr);
  }
  CTwoReceiverMachineOnBus(const CTwoReceiverMachineOnBus&) = delete;
  CTwoReceiverMachineOnBus& operator=(const CTwoReceiverMachineOnBus&) = delete;

  // Makes the I/O manager and its manager, engages the axes of `axes` (controls mask bits) and
  // runs 200 cycles. True when the manager is `Manager` with an engine and both receivers'
  // positions are valid.
  template <class Manager>
  bool Start(BYTE axes) {
    m_bench.m_controlsFactory.m_abStart[0] = axes;
    m_bench.m_controlsFactory.m_abStart[1] = axes;
    m_loop.emplace(m_bench.m_pPort, false, 64, [](int mode) { return CGNCManagerBase::GetManagerFactory(mode); });
    m_wait.emplace(m_bench.m_clock, *m_loop);
    m_loop->Start();
    auto* manager = dynamic_cast<Manager*>(m_loop->GetGNCManager());
    if (!manager || !manager->GetEngine() || !manager->GetEngine()->IsInitialised() || !manager->HasDualReceivers())
      return false;
    m_pManager = manager;
    m_pSystem = manager;
    // The antennas where the manager declared them on the blade (x right, y forward, z up).
    for (const auto& sensor : manager->GetBladeSet().m_vecSensors) {
      if (sensor.m_nId == static_cast<int>(m_pSystem->GetLeftSlot().m_nSensorId)) m_aAntennas[0] = sensor.m_position;
      if (sensor.m_nId == static_cast<int>(m_pSystem->GetRightSlot().m_nSensorId)) m_aAntennas[1] = sensor.m_position;
    }
    // The operator engages the axes.
    dynamic_cast<testing_dozer::CRecordingControls*>(m_loop->GetControls())->Allow(axes, axes);
    using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
    m_pManager->ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(26), 0}));
    m_pHistory = RegisterHistoryClient(1000, 10000);
    for (uint8_t source : kSources) m_loop->OnFrameReceived(training::MakeTrainingReceiverClaim(source, Now()));
    for (int i = 0; i < 200; ++i) Cycle();
    return m_pSystem->GetLeftSlot().m_position.GetStatus() == eSensorDataValid &&
           m_pSystem->GetRightSlot().m_position.GetStatus() == eSensorDataValid;
  }

  // One cycle, its figures added to `figures`.
  void Cycle(CCycleFigures* figures = nullptr) {
    m_module.m_vecRecord.clear();
    AnswerPolls();
    KeepPlane();
    if (m_betweenCycles) m_betweenCycles(Now());
    ++m_bSequence;
    m_bTime = static_cast<uint8_t>(m_bTime + 10);
    m_dNorth += 0.5;
    const double above = 0.05 + 0.01 * static_cast<double>(m_nCycle++ % 3);
    std::array<CCANFrame, 8> frames;
    for (int i = 0; i < 2; ++i) {
      const C3DCoord at = C3DCoord{1000.0, 2000.0 + m_dNorth, kPlaneHeight + above} + m_aAntennas[i];
      const auto four = training::MakeTrainingReceiverFrames(kSources[i], at, m_bSequence, m_bTime, Now());
      std::copy(four.begin(), four.end(), frames.begin() + 4 * i);
    }
    const unsigned long long before = bench_heap::HeapAllocations();
    const auto start = std::chrono::steady_clock::now();
    for (const CCANFrame& frame : frames) m_loop->OnFrameReceived(frame);
    if (m_readings) m_readings(Now());
    m_loop->RunEpoch(*m_wait);
    const auto end = std::chrono::steady_clock::now();
    if (!figures) return;
    figures->m_ullAllocations += bench_heap::HeapAllocations() - before;
    figures->m_dMicroseconds = std::chrono::duration<double, std::micro>(end - start).count();
    figures->m_bDrove = m_module.DrivesSince(0) > 0;
  }

  // Navigation's newest plane, kept as the program keeps it and handed to the manager.
  void KeepPlane() {
    m_pPlane->m_dwTimeStamp = Now();
    CLatestPlane::GetRecord().m_pMessage = m_pPlane;
    CLatestPlane::GetRecord().m_dwTick = Now();
    m_pManager->ProcessMessage(std::shared_ptr<const CDesignPlaneParameters>(m_pPlane));
  }
  void Advance(DWORD milliseconds) { m_bench.m_clock.Advance(milliseconds); }
  static DWORD Now() { return GetCurrentTickCount(); }
  // What the display sent in the last cycle (the simulated receivers have answered it).
  const std::vector<CCANFrame>& SentInLastCycle() const { return m_vecSent; }

  testing_dozer::CDozerManagerBench& Bench() { return m_bench; }
  CGNCManagerBase& Manager() { return *m_pManager; }
  CGNC_3D_System& System() { return *m_pSystem; }
  // The assembly the I/O manager built.
  CGNCDevices& Devices() { return *dynamic_cast<CGNCDevices*>(m_loop->GetDeviceManager()); }
  CIOManagerGNC& Loop() { return *m_loop; }

  // Between cycles: navigation's messages, other devices' answers to SentInLastCycle.
  std::function<void(DWORD now)> m_betweenCycles;
  // With the receivers' frames: the machine's other readings.
  std::function<void(DWORD now)> m_readings;

 private:
  static constexpr uint8_t kSources[2] = {training::kFirstReceiverAddress, training::kSecondReceiverAddress};

  // The simulated receivers answer what the display asked since the last cycle: address claims
  // and the versions poll. The port's record keeps its room.
  void AnswerPolls() {
    m_vecSent.assign(m_bench.m_pPort->Sent().begin(), m_bench.m_pPort->Sent().end());
    m_bench.m_pPort->ClearSent();
    for (const CCANFrame& frame : m_vecSent)
      for (uint8_t source : kSources) {
        if (training::IsTrainingReceiverClaimRequest(frame, source))
          m_loop->OnFrameReceived(training::MakeTrainingReceiverClaim(source, Now()));
        if (training::IsTrainingReceiverVersionsRequest(frame))
          m_loop->OnFrameReceived(training::MakeTrainingReceiverDeviceInfo(source, Now()));
      }
  }

  testing_dozer::CDozerManagerBench m_bench;
  std::optional<CGuidanceMethodForTest> m_method;
  std::optional<CIOManagerGNC> m_loop;
  std::optional<CManagerQueueWait> m_wait;
  testing_dozer::CRecordingValveModule m_module;
  CGNCManagerBase* m_pManager = nullptr;
  CGNC_3D_System* m_pSystem = nullptr;
  std::array<C3DCoord, 2> m_aAntennas{};
  std::shared_ptr<CDesignPlaneParameters> m_pPlane = std::make_shared<CDesignPlaneParameters>(0);
  std::vector<CCANFrame> m_vecSent;
  CHistoryClient* m_pHistory = nullptr;
  uint8_t m_bSequence = 0;
  uint8_t m_bTime = 0;
  double m_dNorth = 0.0;
  size_t m_nCycle = 0;
};

inline double Percentile99(std::vector<double>& durations) {
  if (durations.empty()) return 0.0;
  std::sort(durations.begin(), durations.end());
  return durations[durations.size() * 99 / 100];
}

// Runs the benchmark's cycles and reports "p99_us", "allocs_per_cycle" and "driving" (the share
// of cycles whose valve drive moved a valve).
inline void MeasureCycles(benchmark::State& state, CTwoReceiverMachineOnBus& machine) {
  std::vector<double> durations;
  durations.reserve(1 << 20);
  CTwoReceiverMachineOnBus::CCycleFigures figures;
  size_t cycles = 0, driving = 0;
  for (auto _ : state) {
    machine.Cycle(&figures);
    if (durations.size() < durations.capacity()) durations.push_back(figures.m_dMicroseconds);
    ++cycles;
    if (figures.m_bDrove) ++driving;
  }
  const double n = cycles ? static_cast<double>(cycles) : 1.0;
  state.counters["p99_us"] = Percentile99(durations);
  state.counters["allocs_per_cycle"] = static_cast<double>(figures.m_ullAllocations) / n;
  state.counters["driving"] = static_cast<double>(driving) / n;
}

}  // namespace bench_gnc
