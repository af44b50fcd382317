// Opening the run-screen text items dialog on an 800x480 screen with every view offered and
// filled: the settings read, the tree of every item built in text order, the first paint, then
// closed. The goal is under 50 ms.

#include <benchmark/benchmark.h>

#include "Kelvor/dialogs/preferences/TextItemsDialog.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "bench/DialogBench.h"
#include "settings/AppSettings.h"
#include "settings/schema/InfoScreenKeys.h"

namespace {

void BM_OpenTextItemsDialog(benchmark::State& state) {
  const bench_dialogs::CProgramResources resources(state, QUENRIX_PROGRAM_RESOURCES);
  if (!resources.IsLoaded()) return;
  ui::testing::CToolkitScreen screen{3};  // 800x480
  CMachineTestRegistry registry{24};
  CSectionBuildContext::Facts buildFacts;
  buildFacts.m_readMastMountingLocation = [] { return BYTE{1}; };
  CSectionBuildContext context(buildFacts, nullptr);
  DeclareInfoScreenKeys(context);
  {
    store::CChangeSet changes;
    int item = 1;
    for (int view = 0; view < preferences::kTextViewCount; ++view)
      for (int line = 0; line < preferences::GetTextViewLineCount(view); ++line, item = item % 70 + 1)
        GetInfoScreenLineKey(view, line).SetValue(item == 27 || item == 28 || item == 29 ? 30 : item, &changes);
  }
  preferences::STextItemsFacts facts;
  facts.m_abOffered = {true, true, true, false, false, true, true};
  facts.m_bPositioningMast = true;
  const bench_dialogs::CDialogCloser closer;
  const int closedBefore = bench_dialogs::CDialogCloser::Closed();
  for (auto _ : state) {
    preferences::CTextItemsDialog dialog(facts);
    closer.Arm();
    benchmark::DoNotOptimize(dialog.DoModal());
  }
  state.counters["painted"] =
      benchmark::Counter(bench_dialogs::CDialogCloser::Closed() - closedBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenTextItemsDialog)->Unit(benchmark::kMillisecond);

}  // namespace
