// One cycle of the machine position calculator with a clean record: the trigger test, a fresh
// status, the not-a-number check, the history push with a client registered, the status compare
// and the publication to a listener, on a 3D GNSS machine, cycles 100 ms apart. Over 100,000
// cycles it reports the median, 99th percentile and largest cycle time ("p50_us", "p99_us",
// "max_us") and the heap allocations per cycle after the warm-up ("allocs_per_cycle"), counted
// by a replacement operator new ("new_per_cycle") and at the C library ("heap_per_cycle").
//
// BM_DozerEpoch: one epoch of a dozer with one GNSS receiver driving a gentle curve at 1.5 m/s,
// 10 Hz: the receiver record through the calculator's callback, the cycle inputs, the estimator
// feed (every 180 ms), the blade frame solve, the tips, the status, the not-a-number check and the
// publication. The same counters per epoch.
//
// BM_GraderBladeControlEpoch and BM_DozerBladeControlEpoch: the same epoch on the blade machines
// under automatic control, from the master receiver's record through the geometry, the status,
// the not-a-number check, the history, the navigation and the valve controllers to the valve
// command the valve module receives: a grader on two receivers with both lifts and the sideshift
// under automatic control, and a dozer on one receiver with lift and tilt.
//
// BM_Single3DExcavatorEpoch: one 10 Hz epoch of an excavator on one GNSS receiver whose centre
// of rotation is in Guidance with 512 buffered points, the body swinging 1.5 degrees an epoch so
// that every epoch adds a point: the receiver record through the calculator, the solver step
// (plane fit, circle fit and rotation extent over the whole buffer), the status broadcast offer
// to the J1939 stack, then the cycle. The same counters per epoch.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "Kelvor/position/BladeMachineCalculators.h"
#include "Kelvor/position/PositionHistory.h"
#include "Kelvor/position/testing/FakeBladeControlServices.h"
#include "Kelvor/position/testing/TestPositionCalculator.h"
#include "Kelvor/position/testing/TestSingle3DCalculator.h"
#include "Kelvor/position/testing/TestStandardCalculator.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceSettings.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "bench/HeapAllocations.h"
#include "devices/j1939/J1939Stack.h"
#include "devices/sensors/GPSPositionData.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/valves/ValveModuleDeviceHandler.h"
#include "gnc/testing/FakeNavigationCalculator.h"
#include "settings/schema/MachineCodes.h"

// The replacement pairs operator new with malloc and operator delete with free, which GCC's
// mismatch check cannot see through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<unsigned long long> g_ullNewCalls{0};
}  // namespace

void* operator new(size_t size) {
  g_ullNewCalls.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }

namespace {

// A listener on the positions and statuses: handles each message at once.
class CCountingListener : public CMessageInterface {
 public:
  CCountingListener() {
    SubscribeToMessage<CMachinePosition>(this);
    SubscribeToMessage<CMachinePositionStatus>(this);
  }
  ~CCountingListener() override {
    UnsubscribeFromMessage<CMachinePosition>(this);
    UnsubscribeFromMessage<CMachinePositionStatus>(this);
  }
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override { message->DeliverTo(*this); }
  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMachinePosition>) override { ++m_nPositions; }
  void ProcessMessage(std::shared_ptr<const CMachinePositionStatus>) override { ++m_nStatuses; }
  size_t m_nPositions = 0;
  size_t m_nStatuses = 0;
};

// Runs prepare (untimed) and step (timed) warmUp + count times; reports the median, 99th
// percentile and largest step and the allocations per step after the warm-up.
template <class Prepare, class Step>
void TimeSteps(benchmark::State& state, int count, int warmUp, const std::string& unit, Prepare prepare, Step step) {
  std::vector<double> durations;
  durations.reserve(count);
  unsigned long long newBefore = 0, heapBefore = 0;
  for (auto _ : state) {
    for (int i = 0; i < count + warmUp; ++i) {
      if (i == warmUp) {
        newBefore = g_ullNewCalls.load();
        heapBefore = bench_heap::HeapAllocations();
      }
      prepare();
      const auto start = std::chrono::steady_clock::now();
      step();
      const auto end = std::chrono::steady_clock::now();
      if (i >= warmUp) durations.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
  }
  const double newCalls = static_cast<double>(g_ullNewCalls.load() - newBefore);
  const double heapCalls = static_cast<double>(bench_heap::HeapAllocations() - heapBefore);
  std::sort(durations.begin(), durations.end());
  state.counters["p50_us"] = durations[durations.size() / 2];
  state.counters["p99_us"] = durations[durations.size() * 99 / 100];
  state.counters["max_us"] = durations.back();
  state.counters["new_per_" + unit] = newCalls / count;
  state.counters["heap_per_" + unit] = heapCalls / count;
}

void BM_PositionCycle(benchmark::State& state) {
  constexpr int kCycles = 100000;
  constexpr int kWarmUp = 1000;
  CDrivenTickClock clock(100000);
  CScopedPositionStatusFacts facts;
  auto settings = std::make_shared<CFakeVerticalGuidanceSettings>();
  settings->Set({0, 2, 2, false, 0});
  CFakeNavigationCalculator navigation;
  CRecordingStatusReceiver controls;
  CMachinePositionCalculator::CCollaborators collaborators;
  collaborators.pNavigation = &navigation;
  collaborators.pSettings = settings;
  CTestPositionCalculator calculator(std::move(collaborators));
  CCountingListener listener;
  CHistoryClient* client = RegisterHistoryClient(500, 1000);
  CGPSPositionData trigger(1, eSensorDataValid, clock.Now());
  calculator.OnGPSPositionData(trigger);

  TimeSteps(
      state, kCycles, kWarmUp, "cycle",
      [&] {
        clock.Advance(100);
        trigger.SetTimeStamp(clock.Now());
      },
      [&] {
        if (calculator.IsCycleTrigger(trigger)) calculator.CalculateAndPublish(trigger.GetTimeStamp());
      });
  state.counters["positions"] = static_cast<double>(listener.m_nPositions);
  state.counters["statuses"] = static_cast<double>(listener.m_nStatuses);
  UnregisterHistoryClient(client);
}
BENCHMARK(BM_PositionCycle)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DozerEpoch(benchmark::State& state) {
  constexpr int kEpochs = 100000;
  constexpr int kWarmUp = 1000;
  CDrivenTickClock clock(100000);
  CScopedPositionStatusFacts facts;
  auto settings = std::make_shared<CFakeVerticalGuidanceSettings>();
  settings->Set({0, 2, 2, false, 0});
  CMachinePositionCalculator::CCollaborators collaborators;
  collaborators.pSettings = settings;
  collaborators.gnss.nAccuracyMode = 1;
  CStandardMachineFacts machine;
  machine.m_nMastSensorType = 2;
  machine.m_nMachineType = 23;
  CTestStandardCalculator calculator(std::move(collaborators), machine, {}, CTestStandardCalculator::DozerInputs(2));
  calculator.m_bRecord = false;
  calculator.OnMachineGear(1);
  CCountingListener listener;
  CGPSPositionData record(1, eSensorDataValid, clock.Now());
  record.m_nQuality = 6;
  record.m_wErrorEstimate1 = 10;
  record.m_wErrorEstimate2 = 15;
  C3DCoord antenna{1000, 1000, 50};
  double heading = 0;

  TimeSteps(
      state, kEpochs, kWarmUp, "epoch",
      [&] {
        clock.Advance(100);
        heading += 0.0005;
        antenna = antenna + C3DCoord{0.15 * std::sin(heading), 0.15 * std::cos(heading), 0.001};
        record.m_position = antenna;
        record.SetTimeStamp(clock.Now());
        record.m_dwReceiverTime = clock.Now();
      },
      [&] { calculator.OnGNSSData(record); });
  state.counters["positions"] = static_cast<double>(listener.m_nPositions);
  state.counters["cycles"] = static_cast<double>(calculator.m_nCycles);
}
BENCHMARK(BM_DozerEpoch)->Iterations(1)->Unit(benchmark::kMillisecond);

// A valve controller with a fixed command, recording nothing.
class CBenchValveController : public CValvePIDController {
 public:
  explicit CBenchValveController(int mask) : m_nMask(mask) {}
  int GetValveMask() const override { return m_nMask; }
  void LoadSettings(bool) override {}
  bool Run(DWORD, float error, float, bool, int, CValveDriveEntry& entry) override {
    entry.m_nDrive = error > 0 ? 40 : -40;
    return true;
  }
  void Reset() override {}
  void SetDeadbandMode(bool) override {}
  bool HasCalibration() const override { return true; }
  int ReloadCalibration(bool) override { return kCalibrated; }
  std::string GetCalibrationName() const override { return std::string(); }
  void WriteTable(std::string&) const override {}
  int LoadTable(std::istream&, int) override { return 1; }
  void SaveCalibration() override {}

 private:
  int m_nMask;
};

class CBenchNavigation : public CFakeNavigationCalculator {
 public:
  CControlErrors GetControlErrors(const CVerticalGuidanceParameters&, const CMachinePositionStatus&, int,
                                  int) override {
    return CControlErrors{12.0, -8.0, 0, 0, false};
  }
};

template <class Calculator>
void RunBladeControlEpochs(benchmark::State& state, int machineType, int mastSensorType, unsigned valves) {
  constexpr int kEpochs = 100000;
  constexpr int kWarmUp = 1000;
  CDeviceHandlerTestBench bench(100000);
  CDrivenTickClock& clock = bench.m_clock;
  CScopedPositionStatusFacts facts;
  auto previous = SetValveControllerFactory(
      [](EValveControllerKind, int type, double, int) { return std::make_unique<CBenchValveController>(type); });
  auto settings = std::make_shared<CFakeVerticalGuidanceSettings>();
  settings->Set({0, 2, 2, false, 0});
  CBenchNavigation navigation;
  CMachinePositionCalculator::CCollaborators collaborators;
  collaborators.pNavigation = &navigation;
  collaborators.pSettings = settings;
  collaborators.gnss.nAccuracyMode = 1;
  CStandardMachineFacts machine;
  machine.m_nMastSensorType = mastSensorType;
  machine.m_nMachineType = machineType;
  machine.m_bLeftMastFitted = true;
  machine.m_bRightMastFitted = mastSensorType == 1;
  auto services = std::make_shared<CFakeBladeControlServices>();
  services->m_states[0] = valves;
  services->m_states[3] = valves;
  CBladeMachineParts parts;
  parts.pServices = services;
  parts.uControlledValves = valves;
  parts.control.m_bDozerLike = machineType == eDozer;
  parts.control.m_bGraderOrMiller = machineType == eGrader;
  CDimensionConverterInputs inputs = CTestStandardCalculator::DozerInputs(mastSensorType);
  inputs.m_nMachineType = machineType;
  if (mastSensorType == 1) inputs.m_nMountingLocation = 5;  // a mast on each side
  Calculator calculator(
      std::move(collaborators), machine, {}, std::move(parts), [inputs] { return inputs; },
      CTestStandardCalculator::MakeOrientation(mastSensorType != 1), CTestStandardCalculator::MakePitch());
  CValveModuleDeviceHandler module(CDeviceHandlerConnectionInfo(15, {}, 24, "GX735 - Lift/Tilt", 2, false, 1),
                                   {{1, false}, {2, false}, {3, false}});
  calculator.SetValveHandlers(&module, &module);
  calculator.OnMachineGear(1);
  CCountingListener listener;
  CGPSPositionData master(1, eSensorDataValid, clock.Now());
  master.m_nQuality = 6;
  master.m_wErrorEstimate1 = 10;
  master.m_wErrorEstimate2 = 15;
  CGPSPositionData slave = master;
  slave.SetKind(2);
  C3DCoord antenna{1000, 1000, 50};
  double heading = 0;
  size_t commands = 0;
  // One plane, renewed in place each epoch, as the navigation processor keeps it current.
  auto plane = std::make_shared<CDesignPlaneParameters>(clock.Now());
  plane->m_nResult = 1;
  plane->m_normal = C3DCoord{0, 0, 1};
  calculator.OnDesignPlane(plane);
  DWORD lastCommand = 0;

  TimeSteps(
      state, kEpochs, kWarmUp, "epoch",
      [&] {
        clock.Advance(100);
        heading += 0.0005;
        antenna = antenna + C3DCoord{0.15 * std::sin(heading), 0.15 * std::cos(heading), 0.001};
        master.m_position = antenna;
        master.SetTimeStamp(clock.Now());
        master.m_dwReceiverTime = clock.Now();
        if (mastSensorType == 1) {
          slave.m_position = antenna + C3DCoord{3.0 * std::cos(heading), -3.0 * std::sin(heading), 0};
          slave.SetTimeStamp(clock.Now());
          slave.m_dwReceiverTime = clock.Now();
          calculator.OnGNSSData(slave);
        }
        plane->m_dwTimeStamp = clock.Now();
      },
      [&] { calculator.OnGNSSData(master); });
  if (!module.GetCommands().empty()) lastCommand = module.GetCommands().back().m_dwTick;
  commands = module.GetCommands().size();
  state.counters["positions"] = static_cast<double>(listener.m_nPositions);
  state.counters["valve_commands_kept"] = static_cast<double>(commands);
  state.counters["last_command_tick"] = static_cast<double>(lastCommand);
  SetValveControllerFactory(previous);
}

void BM_GraderBladeControlEpoch(benchmark::State& state) {
  RunBladeControlEpochs<CGraderMachinePositionCalculator>(state, 24, 1, 7);
}
BENCHMARK(BM_GraderBladeControlEpoch)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DozerBladeControlEpoch(benchmark::State& state) {
  RunBladeControlEpochs<CDozerMachinePositionCalculator>(state, 23, 2, 5);
}
BENCHMARK(BM_DozerBladeControlEpoch)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Single3DExcavatorEpoch(benchmark::State& state) {
  constexpr int kEpochs = 20000;
  constexpr int kWarmUp = 1000;
  testing_can::CJ1939TestBench bus;
  CScopedPositionStatusFacts facts;
  facts.Facts().m_bIsExcavator = true;
  auto settings = std::make_shared<CFakeVerticalGuidanceSettings>();
  settings->Set({0, 2, 2, false, 0});
  CMachinePositionCalculator::CCollaborators collaborators;
  collaborators.pSettings = settings;
  auto stack = std::make_shared<CSendingJ1939Stack>(bus.m_pRouter);
  CTestSingle3DCalculator calculator(CSingle3DHexMachinePositionCalculator::eGNSS, stack,
                                     MakeTestSingle3DConfiguration(), {0, 0, 0.3}, MakeTestSingleMastMeasureUp(),
                                     std::move(collaborators));
  CCountingListener listener;
  const double radius = calculator.GetSolver()->GetMeasuredRadius();
  const C3DCoord cor{2000, 3000, 100};
  double angle = 0;
  CGPSPositionData fix(calculator.GetGNSS().GetFirstComponent(), eSensorDataValid, bus.m_clock.Now());
  fix.m_nQuality = 4;
  fix.m_wErrorEstimate1 = fix.m_wErrorEstimate2 = 10;
  auto next = [&](double step) {
    bus.Run(100);
    angle += step;
    const double a = angle * kPi / 180;
    fix.m_position = cor + C3DCoord{radius * std::cos(a), radius * std::sin(a), 0.3};
    fix.SetTimeStamp(bus.m_clock.Now());
    CPitchRollSensorData body(44, 0.01, -0.02, 0, 0, bus.m_clock.Now());
    body.m_eUpdatedChannel = 2;
    calculator.OnDualAxisRecord(body);
  };
  // Swing to Guidance, then on until the buffer is full.
  for (int i = 0; i < 2000 && calculator.GetSolver()->GetPoints().size() < 512; ++i) {
    next(calculator.GetSolver()->GetState() == CCORSolver::eGuidance ? 1.5 : 10.0);
    calculator.OnGPSPositionData(fix);
  }
  TimeSteps(
      state, kEpochs, kWarmUp, "epoch", [&] { next(1.5); }, [&] { calculator.OnGPSPositionData(fix); });
  state.counters["guidance"] = calculator.GetSolver()->GetState() == CCORSolver::eGuidance ? 1 : 0;
  state.counters["buffered"] = static_cast<double>(calculator.GetSolver()->GetPoints().size());
  state.counters["positions"] = static_cast<double>(listener.m_nPositions);
}
BENCHMARK(BM_Single3DExcavatorEpoch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
