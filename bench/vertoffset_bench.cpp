// Opening the vertical offset dialog on an 800x480 screen: the settings read, the three lines
// (two offsets and a vertical lift) laid out with the method's picture, the first paint, then
// closed. The goal is under 50 ms.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Kelvor/dialogs/guidance/VerticalOffsetDialog.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/resources/ResourceModule.h"
#include "settings/AppSettings.h"
#include "settings/schema/CommonSections.h"

namespace {

int g_nClosed = 0;  // dialogs found up and painted

// Paints what waits to be painted and ends the modal dialog in front: posted before the dialog
// runs, it is looked at once the dialog's loop has started.
LRESULT CloseProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProc(hwnd, message, wParam, lParam);
  MSG msg;
  for (int i = 0; i < 10000 && PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) DispatchMessage(&msg);
  if (auto* sheet = dynamic_cast<CQM_SoftkeyPropertySheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()))) {
    ++g_nClosed;
    sheet->EndDialog(IDCANCEL);
  } else
    PostMessage(hwnd, WM_APP, 0, 0);
  return 0;
}

void BM_OpenVerticalOffsetDialog(benchmark::State& state) {
  std::ifstream in(QUENRIX_PROGRAM_RESOURCES, std::ios::binary);
  const std::vector<char> bundle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  host::SetCurrentResourceModule(host::CResourceModule::FromBundle(bundle.data(), bundle.size(), &error));
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  ui::testing::CToolkitScreen screen{3};  // 800x480
  CMachineTestRegistry registry{23};
  DeclareVerticalGuidanceSettingsKeys();
  CRegisteredVerticalGuidanceFakes fakes;
  fakes.Machine().m_b3DSystem = true;
  registry.SetByte(ESection::eNavigation, regid::Navigation::Model, 1);
  {
    const CVerticalGuidanceSettings settings;
    store::CChangeSet changes;
    settings.SetVerticalGuidanceMethod(eVGM3DLift, &changes);
    settings.SetLeftSensorType(eGuidanceSource3D, &changes);
    settings.SetRightSensorType(eGuidanceSourceLaser, &changes);
    settings.SetVerticalOffsetAppliedTo(eSurfaceVerticalOffset, &changes);
  }
  WNDCLASS wc{};
  wc.lpfnWndProc = CloseProc;
  wc.lpszClassName = "VerticalOffsetBenchClose";
  RegisterClass(&wc);
  HWND closer = CreateWindowEx(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  for (auto _ : state) {
    guidance::CVerticalOffsetDialog dialog;
    PostMessage(closer, WM_APP, 0, 0);
    benchmark::DoNotOptimize(dialog.DoModal());
  }
  DestroyWindow(closer);
  state.counters["painted"] = benchmark::Counter(g_nClosed, benchmark::Counter::kAvgIterations);
  host::SetCurrentResourceModule(nullptr);
}
BENCHMARK(BM_OpenVerticalOffsetDialog)->Unit(benchmark::kMillisecond);

}  // namespace
