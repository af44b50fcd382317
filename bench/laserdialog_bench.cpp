// The laser dialog's live strikes: two receivers at 20 Hz, each strike taken on the UI thread
// and its strike display repainted before the next one is handed over. The goal is under 1 ms of
// UI thread a strike (a frame at 20 Hz is 50 ms, so a strike drawn within its own handling is
// drawn within one frame of its arrival).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Kelvor/dialogs/sensors/LaserDialog.h"
#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "bench/DialogBench.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineSections.h"

namespace {

benchmark::State* g_pState = nullptr;
sensors::CLaserDialog* g_pDialog = nullptr;

// Runs the timed loop inside the dialog's own modal loop, then ends the dialog.
LRESULT StrikeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProc(hwnd, message, wParam, lParam);
  auto* sheet = dynamic_cast<CQM_SoftkeyPropertySheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
  if (!sheet) {
    PostMessage(hwnd, WM_APP, 0, 0);
    return 0;
  }
  int n = 0;
  for (auto _ : *g_pState) {
    // Left and right receivers in turn, each moving a few millimetres a strike.
    const bool left = (n & 1) == 0;
    const double metres = 0.001 * ((n / 2) % 50) - 0.025;
    g_pDialog->ProcessMessage(std::make_shared<const CRawLaserStrike>(
        metres, left ? sensors::CLaserDialog::kLeftReceiver : sensors::CLaserDialog::kRightReceiver));
    CLaserStrikeControl& control = left ? g_pDialog->GetLeftStrikeControl() : g_pDialog->GetRightStrikeControl();
    ::UpdateWindow(control.m_hWnd);
    ++n;
  }
  sheet->EndDialog(IDCANCEL);
  return 0;
}

void BM_LaserDialogLiveStrikes(benchmark::State& state) {
  const bench_dialogs::CProgramResources resources(state, QUENRIX_PROGRAM_RESOURCES);
  if (!resources.IsLoaded()) return;
  ui::testing::CToolkitScreen screen{3};
  CMachineTestRegistry registry{2};
  DeclareVerticalGuidanceSettingsKeys();
  {
    const CVerticalGuidanceSettings guidance;
    store::CChangeSet changes;
    guidance.SetLeftSensorType(3, &changes);  // laser receivers on both sides
    guidance.SetRightSensorType(3, &changes);
    guidance.SetVerticalGuidanceMethod(9, &changes);
  }
  registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 4);
  for (const CRegEntryID* id : {&regid::Dimensions::LeftMastType, &regid::Dimensions::RightMastType,
                                &regid::Dimensions::CurrentLeftMastType, &regid::Dimensions::CurrentRightMastType})
    registry.SetByte(ESection::eDimensions, *id, 1);
  auto records = std::make_shared<sensors::testing::CDeviceRecords>();
  for (int mast : {sensors::CLaserDialog::kLeftMast, sensors::CLaserDialog::kRightMast})
    records->m_states[mast] = CDeviceHandlerConnectionInfo::eConnected;
  SetMachineDeviceServices(records);
  WNDCLASS wc{};
  wc.lpfnWndProc = StrikeProc;
  wc.lpszClassName = "LaserDialogBenchStrikes";
  RegisterClass(&wc);
  HWND driver = CreateWindowEx(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  {
    sensors::CLaserDialog dialog(screen.GetWindow());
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
BENCHMARK(BM_LaserDialogLiveStrikes)->Unit(benchmark::kMicrosecond);

}  // namespace
