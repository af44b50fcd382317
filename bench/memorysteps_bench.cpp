// The run screen's depth memory step on a settings store of 5000 entries: the current memory
// stepped in one change set, committed and the registry backed up (BM_RunScreenMemoryStep), and
// the backup alone (BM_RegistryBackup), which gives the backup's share of the step. The goal is
// under 20 ms for the whole step.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "Kelvor/dialogs/guidance/MemorySteps.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/access/SettingsExport.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr int kEntries = 5000;

// An excavator's settings on a temporary system root, filled up to 5000 store entries, with two
// depth memories and a depth increment of 1 cm.
struct CStepBench {
  host::testing::CTemporaryFolder m_root{"quenrix-memorysteps"};
  std::string m_savedRoot = host::GetSystemRoot();
  std::optional<CMachineTestRegistry> m_registry;

  CStepBench() {
    host::SetSystemRoot(m_root.Path());
    m_registry.emplace(25);
    DeclareVerticalGuidanceSettingsKeys();
    store::CAppSettings& settings = store::GetAppSettings();
    const size_t existing = settings.FindKeys("").size();
    for (int i = static_cast<int>(existing); i < kEntries; ++i) {
      store::CKeyID<int> key;
      key.Initialise(settings, "Bench.Filler.Entry" + std::to_string(i),
                     store::MakeIntegerKeyAttributes(i, 0, 1 << 20));
    }
    GetNavigationRegKey()->SetDouble(regid::Navigation::DepthMemoryAdjustmentIncrement, 0.01, eLogNever);
    store::CChangeSet changes;
    CVerticalGuidanceSettings().SetDepthMemories({0.5, 1.25}, &changes);
  }
  ~CStepBench() {
    m_registry.reset();
    host::SetSystemRoot(m_savedRoot);
  }
};

void BM_RunScreenMemoryStep(benchmark::State& state) {
  CStepBench bench;
  int direction = 1;
  for (auto _ : state) {
    // Up and down in turn, so that the memory stays within its limits however long it runs.
    if (guidance::StepDepthMemory(direction) != guidance::EMemoryStep::eStored) {
      state.SkipWithError("the step stored nothing");
      break;
    }
    direction = -direction;
  }
  state.counters["entries"] = static_cast<double>(store::GetAppSettings().FindKeys("").size());
}
BENCHMARK(BM_RunScreenMemoryStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegistryBackup(benchmark::State& state) {
  CStepBench bench;
  for (auto _ : state) BackupKelvorRegistry();
}
BENCHMARK(BM_RegistryBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
