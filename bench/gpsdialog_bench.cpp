// The GNSS dialog's live values: the sensor diagnostics that come with the receivers' positions
// (10 Hz), each taken on the UI thread and the dialog repainted before the next one is handed
// over. The goal is under 0.2 ms of UI thread a message.

#include <benchmark/benchmark.h>

#include <memory>

#include "Kelvor/dialogs/sensors/GPSDialog.h"
#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "bench/DialogBench.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"

namespace {

benchmark::State* g_pState = nullptr;
sensors::CGPSDialog* g_pDialog = nullptr;

// Runs the timed loop inside the dialog's own modal loop, then ends the dialog.
LRESULT LiveProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProc(hwnd, message, wParam, lParam);
  auto* sheet = dynamic_cast<CQM_SoftkeyPropertySheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
  if (!sheet) {
    PostMessage(hwnd, WM_APP, 0, 0);
    return 0;
  }
  int n = 0;
  for (auto _ : *g_pState) {
    // The masts' readings move a little and change state now and then, as a receiver's do.
    auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
    for (int mast : {sensors::CElectricMastDialog::kLeftMast, sensors::CElectricMastDialog::kRightMast}) {
      CTypicalSensorData reading(mast, 0.3 + 0.001 * (n % 20), 0, 0);
      reading.SetStatus((n / 50) % 2);
      diagnostics->Set(reading);
    }
    g_pDialog->ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics));
    ::UpdateWindow(sheet->m_hWnd);
    ++n;
  }
  sheet->EndDialog(IDCANCEL);
  return 0;
}

void BM_GPSDialogLiveValues(benchmark::State& state) {
  const bench_dialogs::CProgramResources resources(state, QUENRIX_PROGRAM_RESOURCES);
  if (!resources.IsLoaded()) return;
  ui::testing::CToolkitScreen screen{3};
  CMachineTestRegistry registry{23};
  auto records = std::make_shared<sensors::testing::CDeviceRecords>();
  for (int mast : {sensors::CElectricMastDialog::kLeftMast, sensors::CElectricMastDialog::kRightMast})
    records->m_states[mast] = CDeviceHandlerConnectionInfo::eConnected;
  SetMachineDeviceServices(records);
  WNDCLASS wc{};
  wc.lpfnWndProc = LiveProc;
  wc.lpszClassName = "GPSDialogBenchLive";
  RegisterClass(&wc);
  HWND driver = CreateWindowEx(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  {
    sensors::CGPSDialog dialog(screen.GetWindow());
    g_pDialog = &dialog;
    g_pState = &state;
    PostMessage(driver, WM_APP, 0, 0);
    dialog.DoModal();
  }
  g_pDialog = nullptr;
  g_pState = nullptr;
  DestroyWindow(driver);
  SetMachineDeviceServices(nullptr);
}
BENCHMARK(BM_GPSDialogLiveValues)->Unit(benchmark::kMicrosecond);

}  // namespace
