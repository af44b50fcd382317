// Opening the vertical offset dialog on an 800x480 screen: the settings read, the three lines
// (two offsets and a vertical lift) laid out with the method's picture, the first paint, then
// closed. The goal is under 50 ms.

#include <benchmark/benchmark.h>

#include "Kelvor/dialogs/guidance/VerticalOffsetDialog.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "bench/DialogBench.h"
#include "settings/AppSettings.h"
#include "settings/schema/CommonSections.h"

namespace {

void BM_OpenVerticalOffsetDialog(benchmark::State& state) {
  const bench_dialogs::CProgramResources resources(state, QUENRIX_PROGRAM_RESOURCES);
  if (!resources.IsLoaded()) return;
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
  const bench_dialogs::CDialogCloser closer;
  const int closedBefore = bench_dialogs::CDialogCloser::Closed();
  for (auto _ : state) {
    guidance::CVerticalOffsetDialog dialog;
    closer.Arm();
    benchmark::DoNotOptimize(dialog.DoModal());
  }
  state.counters["painted"] =
      benchmark::Counter(bench_dialogs::CDialogCloser::Closed() - closedBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenVerticalOffsetDialog)->Unit(benchmark::kMillisecond);

}  // namespace
