// The two-receiver 3D dozer from its GNSS records to the valve drive. The training machine's two
// simulated receivers (as training mode makes them: the real receiver handlers of the device
// assembly in its master and slave roles) claim their addresses, tell their versions and are
// configured; then each cycle both receivers' position frames come in through the machine-control
// I/O manager's receive path to their handlers, which hand the records to the 3D system through
// the assembly's sinks; the epochs pair, the engine estimates the blade from the two antennas and
// steers it to the design plane, the position step publishes the machine position and its cut
// and fill, and the valve drive reaches the valve module; then the rest of the I/O manager's
// cycle (the manager's control step and timing check, the handlers' heartbeat, the port status
// poll). Navigation's design plane, a level plane, arrives before each cycle, outside the
// measured window, as the program keeps it. The machine drives north at 5 m/s with the blade
// 5 to 7 cm above the plane, so every cycle drives.
//
// Reports the 99th percentile of the time per cycle ("p99_us", goal under 1000), the heap
// allocations per cycle after the first cycles ("allocs_per_cycle", goal 0) and the share of
// cycles whose valve drive moved a valve ("driving", 1 when every cycle drives). The second
// benchmark times the 3D machine position step alone on the engine's own estimate (goal under
// 100 us).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "Kelvor/control/GNCManagerDozer3D.h"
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
#include "gnc/Records.h"

namespace {

using CLatestPlane = KeepLatestMessage::GetLatest<CDesignPlaneParameters>;

// Antenna heights above the blade's cutting edge and their distance behind it (m).
constexpr double kMastHeight = 2.0;
constexpr double kAntennaBack = 0.2;

// The two-receiver 3D dozer of the training machine on the I/O manager's bus, both valves in
// automatic.
class CDozer3DOnBus {
 public:
  CDozer3DOnBus() {
    m_bench.m_fakes.Machine().m_b3DSystem = true;
    m_bench.m_fakes.Machine().m_nMastSensorType = 1;
    m_method.emplace(0);
    m_bench.m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
    namespace d = regid::Dimensions;
    for (const CRegEntryID* id : {&d::LeftMastTopHeightAboveBolts_n[0], &d::RightMastTopHeightAboveBolts_n[0]})
      WriteDouble(ESection::eDimensions, *id, kMastHeight, eLogNever);
    for (const CRegEntryID* id :
         {&d::LeftAntennaBackFromCuttingEdgeBolts_n[0], &d::RightAntennaBackFromCuttingEdgeBolts_n[0]})
      WriteDouble(ESection::eDimensions, *id, kAntennaBack, eLogNever);
    m_bench.PutValveTable(4);
    m_bench.PutValveTable(1);
    m_bench.m_controlsFactory.m_abStart[0] = 5;
    m_bench.m_controlsFactory.m_abStart[1] = 5;
    SetGNSSReceiverMachineFacts([] {
      CGNSSReceiverMachineFacts facts;
      facts.m_bTwoGNSSReceivers = true;
      facts.m_bAssumedPresent = true;
      return facts;
    });
    // The assembly with the training machine's receivers, as training mode adds them.
    SetGNCDeviceManagerFactory([](CJ1939_ControlBoxHandlerStack& stack, CIOManagerGNC& manager,
                                  CGNCDeviceHandlerList& handlers) -> std::unique_ptr<CGNCDeviceManager> {
      CGNCDeviceFacts facts = ReadGNCDeviceFacts();
      facts.m_config.m_requirement = [](int) { return 2; };
      facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(false);
      auto devices = std::make_unique<CGNCDevices>(stack, manager, handlers, CDeviceSet{}, facts);
      devices->AddTrainingGNSSReceivers(true, training::kMasterReceiverInstanceBits,
                                        training::kSlaveReceiverInstanceBits, training::kReceiverNoDataTimeoutMs);
      return devices;
    });
    m_loop.emplace(m_bench.m_pPort, false, 64, [](int mode) { return CGNCManagerBase::GetManagerFactory(mode); });
    m_wait.emplace(m_bench.m_clock, *m_loop);
    m_loop->Start();
    m_pManager = dynamic_cast<CGNCManager_Dozer_3D*>(m_loop->GetGNCManager());
    if (!m_pManager || !m_pManager->GetEngine() || !m_pManager->GetEngine()->IsInitialised() ||
        !m_pManager->HasDualReceivers())
      return;
    // The antennas where the manager declared them on the blade (x right, y forward, z up).
    for (const auto& sensor : m_pManager->GetBladeSet().m_vecSensors) {
      if (sensor.m_nId == static_cast<int>(m_pManager->GetLeftSlot().m_nSensorId)) m_aAntennas[0] = sensor.m_position;
      if (sensor.m_nId == static_cast<int>(m_pManager->GetRightSlot().m_nSensorId)) m_aAntennas[1] = sensor.m_position;
    }
    // The operator engages both axes.
    dynamic_cast<testing_dozer::CRecordingControls*>(m_loop->GetControls())->Allow(5, 5);
    using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
    m_pManager->ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(26), 0}));
    m_pPlane->m_nResult = 1;
    m_pPlane->m_point = {0, 0, kPlaneHeight};
    m_pPlane->m_normal = {0, 0, 1};
    m_vecSent.reserve(256);
    // The position history, as coverage keeps it in the program.
    m_pHistory = RegisterHistoryClient(1000, 10000);
    for (uint8_t source : kSources) m_loop->OnFrameReceived(training::MakeTrainingReceiverClaim(source, Now()));
    // The receivers claim, answer the version poll and are configured; the engine settles.
    for (int i = 0; i < 200; ++i) Cycle();
    m_bReady = m_pManager->GetLeftSlot().m_position.GetStatus() == eSensorDataValid &&
               m_pManager->GetRightSlot().m_position.GetStatus() == eSensorDataValid;
  }
  ~CDozer3DOnBus() {
    m_loop->Stop();
    m_loop.reset();
    if (m_pHistory) UnregisterHistoryClient(m_pHistory);
    CLatestPlane::GetRecord() = {};
    SetGNCDeviceManagerFactory(nullptr);
    SetGNSSReceiverMachineFacts(nullptr);
  }
  CDozer3DOnBus(const CDozer3DOnBus&) = delete;
  CDozer3DOnBus& operator=(const CDozer3DOnBus&) = delete;

  bool IsReady() const { return m_bReady; }
  CGNCManager_Dozer_3D& Manager() { return *m_pManager; }

  // One cycle; the frames and the epoch alone are timed and counted.
  void Cycle(double* microseconds = nullptr, unsigned long long* allocations = nullptr, bool* drove = nullptr) {
    m_module.m_vecRecord.clear();
    AnswerPolls();
    KeepPlane();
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
    m_loop->RunEpoch(*m_wait);
    const auto end = std::chrono::steady_clock::now();
    if (allocations) *allocations += bench_heap::HeapAllocations() - before;
    if (microseconds) *microseconds = std::chrono::duration<double, std::micro>(end - start).count();
    if (drove) *drove = m_module.DrivesSince(0) > 0;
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

 private:
  static constexpr double kPlaneHeight = 100.0;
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
  std::optional<CGuidanceMethodForTest> m_method;  // 3D, blade centre
  std::optional<CIOManagerGNC> m_loop;
  std::optional<bench_gnc::CManagerQueueWait> m_wait;
  testing_dozer::CRecordingValveModule m_module;
  CGNCManager_Dozer_3D* m_pManager = nullptr;
  std::array<C3DCoord, 2> m_aAntennas{};
  std::shared_ptr<CDesignPlaneParameters> m_pPlane = std::make_shared<CDesignPlaneParameters>(0);
  std::vector<CCANFrame> m_vecSent;
  CHistoryClient* m_pHistory = nullptr;
  uint8_t m_bSequence = 0;
  uint8_t m_bTime = 0;
  double m_dNorth = 0.0;
  size_t m_nCycle = 0;
  bool m_bReady = false;
};

double Percentile99(std::vector<double>& durations) {
  if (durations.empty()) return 0.0;
  std::sort(durations.begin(), durations.end());
  return durations[durations.size() * 99 / 100];
}

void BM_GNSSFramesToValveDriveAndControlCycle(benchmark::State& state) {
  CDozer3DOnBus dozer;
  if (!dozer.IsReady()) {
    state.SkipWithError("the two-receiver 3D dozer did not start on the bus");
    return;
  }
  std::vector<double> durations;
  durations.reserve(1 << 20);
  unsigned long long allocations = 0;
  size_t cycles = 0, driving = 0;
  for (auto _ : state) {
    double microseconds = 0;
    bool drove = false;
    dozer.Cycle(&microseconds, &allocations, &drove);
    if (durations.size() < durations.capacity()) durations.push_back(microseconds);
    ++cycles;
    if (drove) ++driving;
  }
  state.counters["p99_us"] = Percentile99(durations);
  state.counters["allocs_per_cycle"] = cycles ? static_cast<double>(allocations) / static_cast<double>(cycles) : 0.0;
  state.counters["driving"] = cycles ? static_cast<double>(driving) / static_cast<double>(cycles) : 0.0;
}
BENCHMARK(BM_GNSSFramesToValveDriveAndControlCycle);

// The 3D machine position step alone, on the engine's last estimate of the running dozer: every
// step 200 ms after the last, so that each one publishes its machine position and the cut and
// fill against the kept plane.
void BM_MachinePositionStep3D(benchmark::State& state) {
  CDozer3DOnBus dozer;
  const auto* engine = dozer.IsReady() ? dozer.Manager().GetEngine() : nullptr;
  const auto* latest = engine ? dynamic_cast<const GNC::CEstimates3D*>(engine->GetEstimates()) : nullptr;
  if (!latest || !latest->HasValidEstimate()) {
    state.SkipWithError("the engine made no 3D estimate");
    return;
  }
  GNC::CEstimates3D estimates = *latest;
  std::vector<double> durations;
  durations.reserve(1 << 20);
  const unsigned long long allocationsBefore = bench_heap::HeapAllocations();
  size_t steps = 0;
  for (auto _ : state) {
    dozer.Advance(200);
    dozer.KeepPlane();
    estimates.m_dMeasurementTime = CDozer3DOnBus::Now() / 1000.0;
    const auto start = std::chrono::steady_clock::now();
    dozer.Manager().OnEstimates(estimates);
    const auto end = std::chrono::steady_clock::now();
    if (durations.size() < durations.capacity())
      durations.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    ++steps;
  }
  const unsigned long long allocations = bench_heap::HeapAllocations() - allocationsBefore;
  state.counters["p99_us"] = Percentile99(durations);
  state.counters["positions_kept"] = static_cast<double>(GetMachinePositionHistorySize());
  state.counters["allocs_per_step"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
}
BENCHMARK(BM_MachinePositionStep3D);

}  // namespace
