// The diagnostics screens' costs: the rate limiter's drop path on the I/O manager thread (a tick
// comparison, no allocation: the goal is under 1 us and none), and opening the device list with
// 60 devices (the list rebuilt, first paint, closed: the rebuild's goal is under 20 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SubscribeAtRate.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "bench/DialogBench.h"
#include "bench/HeapAllocations.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "settings/schema/MachineSections.h"

namespace {

uint32_t g_now = 0;
uint32_t Now() { return g_now; }

// A message every 10 ms of program time: 99 of each 100 are dropped.
void BM_SubscribeAtRateDropPath(benchmark::State& state) {
  CNullMessageInterface target;
  CSubscribeAtRate<CCANSensorDiagnostics, 1000> limiter(&Now);
  limiter.Start(&target);
  const std::shared_ptr<const CMessageBase> message(
      new CMessage<CCANSensorDiagnostics>(std::make_shared<const CCANSensorDiagnostics>()),
      [](const CMessageBase* m) { delete m; });
  const unsigned long long before = bench_heap::HeapAllocations();
  for (auto _ : state) {
    g_now += 10;
    limiter.QueueMessage(message);
  }
  const auto allocations = bench_heap::HeapAllocations() - before;
  limiter.Stop();
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SubscribeAtRateDropPath)->Unit(benchmark::kNanosecond);

void BM_OpenDeviceListOf60Devices(benchmark::State& state) {
  const bench_dialogs::CProgramResources resources(state, QUENRIX_PROGRAM_RESOURCES);
  if (!resources.IsLoaded()) return;
  ui::testing::CToolkitScreen screen{3};
  CMachineTestRegistry registry{24};
  auto records = std::make_shared<sensors::testing::CDeviceRecords>();
  SetMachineDeviceServices(records);
  registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, 2);  // 3D
  CDeviceSet present;
  for (int kind = 1; kind <= 60; ++kind) {
    auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
    info->m_nSystemDevice = kind;
    info->m_strSystemDeviceName = "Device " + std::to_string(kind);
    info->m_nExpectation = 2;
    info->m_nConnectionState = CDeviceHandlerConnectionInfo::eConnected;
    info->m_strStatusText = "Connected";
    if (kind % 2) records->m_records[kind] = info;  // the other half only present
    present.Insert(CDeviceEntry(kind, 0, 65536 * kind, kind));
  }
  WriteDeviceSet(ESection::eMachineApplication, regid::MachineApplication::PresentDevices, present, eLogNever);
  const bench_dialogs::CDialogCloser closer;
  const int closedBefore = bench_dialogs::CDialogCloser::Closed();
  for (auto _ : state) {
    diagnostics::CDiagnosticsDialog dialog(screen.GetWindow());
    closer.Arm();
    benchmark::DoNotOptimize(dialog.DoModal());
  }
  state.counters["painted"] =
      benchmark::Counter(bench_dialogs::CDialogCloser::Closed() - closedBefore, benchmark::Counter::kAvgIterations);
  SetMachineDeviceServices(nullptr);
}
BENCHMARK(BM_OpenDeviceListOf60Devices)->Unit(benchmark::kMillisecond);

}  // namespace
