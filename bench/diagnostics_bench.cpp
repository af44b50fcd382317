// The diagnostics screens' costs: the rate limiter's drop path on the I/O manager thread (a tick
// comparison, no allocation: the goal is under 1 us and none), and opening the device list with
// 60 devices (the list rebuilt, first paint, closed: the rebuild's goal is under 20 ms).

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SubscribeAtRate.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "bench/HeapAllocations.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "host/resources/ResourceModule.h"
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

int g_nClosed = 0;

// Paints what waits and ends the dialog in front, once the dialog's loop has started.
LRESULT CloseProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProc(hwnd, message, wParam, lParam);
  MSG msg;
  for (int i = 0; i < 10000 && PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) DispatchMessage(&msg);
  if (auto* sheet = dynamic_cast<CQM_SoftkeyPropertySheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()))) {
    ++g_nClosed;
    sheet->EndDialog(IDCANCEL);
  } else {
    PostMessage(hwnd, WM_APP, 0, 0);
  }
  return 0;
}

void BM_OpenDeviceListOf60Devices(benchmark::State& state) {
  std::ifstream in(QUENRIX_PROGRAM_RESOURCES, std::ios::binary);
  const std::vector<char> bundle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  host::SetCurrentResourceModule(host::CResourceModule::FromBundle(bundle.data(), bundle.size(), &error));
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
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
  WNDCLASS wc{};
  wc.lpfnWndProc = CloseProc;
  wc.lpszClassName = "DiagnosticsBenchClose";
  RegisterClass(&wc);
  HWND closer = CreateWindowEx(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  for (auto _ : state) {
    diagnostics::CDiagnosticsDialog dialog(screen.GetWindow());
    PostMessage(closer, WM_APP, 0, 0);
    benchmark::DoNotOptimize(dialog.DoModal());
  }
  DestroyWindow(closer);
  state.counters["painted"] = benchmark::Counter(g_nClosed, benchmark::Counter::kAvgIterations);
  SetMachineDeviceServices(nullptr);
  host::SetCurrentResourceModule(nullptr);
}
BENCHMARK(BM_OpenDeviceListOf60Devices)->Unit(benchmark::kMillisecond);

}  // namespace
