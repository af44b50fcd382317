// The set-up menu: opening it up to its first painted page on the headless screen, changing the
// page, and the operator options query as the run screen's soft keys make it (once per option on
// every refresh).
#include <benchmark/benchmark.h>

#include "HeapAllocations.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "Kelvor/wizard/testing/ConfigMenuResources.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace {

SOperatorOptionsMachine Grader() {
  SOperatorOptionsMachine machine;
  machine.m_nMachineType = 24;
  return machine;
}

// A grader's settings, the menu's resources and the headless screen of control box type 2.
struct CMenuBench {
  CMachineTestRegistry m_registry{24};
  ui::testing::CToolkitScreen m_screen{2};
  wizard::testing::CConfigMenuResources m_resources;
  wizard::testing::CRecordingMenuServices m_services;
  COperatorOptions m_options{Grader()};
  CMenuBench() {
    m_options.ApplyStoredForm({});
    m_options.SetManagerMode(true);
  }
};

void BM_OpenToFirstPaintedPage(benchmark::State& state) {
  CMenuBench bench;
  for (auto _ : state) {
    CConfigMenuDialog menu(nullptr, bench.m_services, &bench.m_options);
    ui::testing::CInsideModalLoop inside([&menu] {
      ui::testing::CModalScript::Paint();
      menu.GetDialogSheet().EndDialog(IDCANCEL);
    });
    benchmark::DoNotOptimize(menu.DoModal());
  }
}
BENCHMARK(BM_OpenToFirstPaintedPage)->Unit(benchmark::kMillisecond);

void BM_PageChangePainted(benchmark::State& state) {
  CMenuBench bench;
  CConfigMenuDialog menu(nullptr, bench.m_services, &bench.m_options);
  ui::testing::CInsideModalLoop inside([&] {
    int key = 1;
    for (auto _ : state) {
      menu.SoftkeyReleased(key);
      ui::testing::CModalScript::Paint();
      key = 1 - key;
    }
    menu.GetDialogSheet().EndDialog(IDCANCEL);
  });
  menu.DoModal();
}
BENCHMARK(BM_PageChangePainted)->Unit(benchmark::kMillisecond);

void BM_OperatorOptionQuery(benchmark::State& state) {
  COperatorOptions options(Grader());
  options.ApplyStoredForm({});
  SetProgramOperatorOptions(&options);
  SetOperatorOptionsQuery(IsOperatorOptionEnabledInList);
  int option = 0;
  const unsigned long long before = bench_heap::HeapAllocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(IsOperatorOptionEnabled(option));
    option = (option + 37) % kOperatorOptionCount;
  }
  state.counters["allocations/query"] =
      static_cast<double>(bench_heap::HeapAllocations() - before) / static_cast<double>(state.iterations());
  SetOperatorOptionsQuery(nullptr);
  SetProgramOperatorOptions(nullptr);
}
BENCHMARK(BM_OperatorOptionQuery);

}  // namespace
