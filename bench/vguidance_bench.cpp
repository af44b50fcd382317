// Vertical guidance settings view figures: the reads every position cycle makes (the method,
// which first asks the machine for its system type, the effective target cross slope and the
// guidance point insets), alone and with four readers while a committer writes the settings:
// flat out (the worst case: every commit runs both hooks and publishes a configuration change)
// and at a thousand commits a second (far more than operators and dialogs make).
// The view reads the key store only: the registry hive is pointed at a file that must still be
// missing afterwards.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "host/registry/Registry.h"

namespace {

const std::string& HivePath() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("vguidance_bench_hive_" + std::to_string(std::random_device()()) + ".db"))
                                      .string();
  return path;
}

// Declared once on the program's store, with a 3D machine whose answers are in memory.
void Prepare() {
  static const bool prepared = [] {
    host::SetRegistryHivePath(HivePath());
    DeclareVerticalGuidanceSettingsKeys();
    auto machine = std::make_shared<CFakeVerticalGuidanceMachine>();
    machine->m_b3DSystem = true;
    SetVerticalGuidanceMachine(machine);
    CVerticalGuidanceSettings().SetVerticalGuidanceMethod(eVGM3DTips, nullptr);
    return true;
  }();
  (void)prepared;
}

void CheckHiveUntouched(benchmark::State& state) {
  if (std::filesystem::exists(HivePath())) state.SkipWithError("the view reached the registry hive");
}

void BM_ViewReadMethod(benchmark::State& state) {
  Prepare();
  const CVerticalGuidanceSettings view;
  for (auto _ : state) benchmark::DoNotOptimize(view.GetVerticalGuidanceMethod());
  CheckHiveUntouched(state);
}
BENCHMARK(BM_ViewReadMethod);

void BM_ViewReadEffectiveTargetCrossSlope(benchmark::State& state) {
  Prepare();
  const CVerticalGuidanceSettings view;
  for (auto _ : state) benchmark::DoNotOptimize(view.GetEffectiveTargetCrossSlope());
  CheckHiveUntouched(state);
}
BENCHMARK(BM_ViewReadEffectiveTargetCrossSlope);

void BM_ViewGuidancePointInsets(benchmark::State& state) {
  Prepare();
  const CVerticalGuidanceSettings view;
  double first = 0, second = 0;
  for (auto _ : state) benchmark::DoNotOptimize(view.GetGuidancePointInsets(3.6, &first, &second));
  CheckHiveUntouched(state);
}
BENCHMARK(BM_ViewGuidancePointInsets);

std::atomic<bool> g_bStop{false};
std::thread g_committer;

void BM_ViewReadMethodWhileCommitting(benchmark::State& state) {
  Prepare();
  const auto pause = std::chrono::microseconds(state.range(0));
  if (state.thread_index() == 0) {
    g_bStop = false;
    g_committer = std::thread([pause] {
      const CVerticalGuidanceSettings writer;
      double offset = 0;
      while (!g_bStop) {
        {
          store::CChangeSet set(true);
          writer.Set3DVerticalOffset(offset = offset > 1 ? 0 : offset + 0.01, &set);
        }
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
      }
    });
  }
  const CVerticalGuidanceSettings view;
  for (auto _ : state) benchmark::DoNotOptimize(view.GetVerticalGuidanceMethod());
  if (state.thread_index() == 0) {
    g_bStop = true;
    g_committer.join();
    CheckHiveUntouched(state);
  }
}
BENCHMARK(BM_ViewReadMethodWhileCommitting)->Arg(0)->Arg(1000)->Threads(4)->UseRealTime();

}  // namespace
