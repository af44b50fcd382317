// The paving calibration's per-cycle costs on the I/O manager thread.
//
// BM_VecUpdate: one virtual elevation controller update with 30-sample windows, a steady
// trailing-edge error and the paver moving (steps taken now and then). Reported: the time per
// update (goal: under 1 us) and the heap allocations per update (goal: 0).
//
// BM_ControlCycle/0 and /1: one kerb-and-gutter valve cycle (five outputs, front grade in direct
// drive) without and with a dialog thread writing the drive record at 100 Hz. Reported: the 99th
// percentile of the cycle in microseconds (goal: with the writer within 5 % of without).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "HeapAllocations.h"
#include "Kavren/kerb/KerbAndGutterControlSystemInterface.h"
#include "Kavren/messages/DirectValveDrive.h"
#include "Kavren/messages/VirtualElevationController.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "settings/AppSettings.h"

namespace {

using namespace kavren;
using Clock = std::chrono::steady_clock;

void BM_VecUpdate(benchmark::State& state) {
  CVirtualElevationController vec(30);
  const CVirtualElevationController::SSettings settings;
  double offset = 0, y = 0;
  // Warm: the windows full.
  for (int i = 0; i < 100; ++i) vec.Update(0, y += 0.5, 0.003, 0.012, settings, offset);
  const unsigned long long before = bench_heap::HeapAllocations();
  unsigned long long updates = 0;
  for (auto _ : state) {
    y += 0.5;
    benchmark::DoNotOptimize(vec.Update(0, y, 0.003 + (updates & 1) * 1e-4, 0.012, settings, offset));
    ++updates;
    // Keep the offset off its limit, so that steps go on being taken.
    if (offset > 0.15) offset = 0;
  }
  state.counters["allocations_per_update"] =
      static_cast<double>(bench_heap::HeapAllocations() - before) / static_cast<double>(std::max(updates, 1ull));
}
BENCHMARK(BM_VecUpdate);

void BM_ControlCycle(benchmark::State& state) {
  const bool writer = state.range(0) != 0;
  store::CAppSettings store;
  DeclareKeys(store);
  CDrivenTickClock clock(100000);
  {
    auto kerb = CreateKerbControlInterface(eQuillonQ36, nullptr, nullptr);
    auto record = std::make_shared<CDirectValveDrive>(CKerbAndGutterControlSystemInterface::eFrontGrade, 10.0);
    kerb->ProcessMessage(std::shared_ptr<const CDirectValveDrive>(record));
    std::atomic<bool> stop{false};
    std::atomic<unsigned> writes{0};
    std::thread dialog;
    if (writer) {
      dialog = std::thread([&] {
        int value = 0;
        while (!stop.load()) {
          record->SetDrive(static_cast<double>(value++ % 40));
          ++writes;
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      });
    }
    const int32_t kinds[] = {
        CKerbAndGutterControlSystemInterface::eFrontGrade, CKerbAndGutterControlSystemInterface::eRearGrade,
        CKerbAndGutterControlSystemInterface::eFrontSteering, CKerbAndGutterControlSystemInterface::eRearSteering,
        CKerbAndGutterControlSystemInterface::eSlope};
    std::vector<CKerbAndGutterControlSystemInterface::ControllerChannel> channels;
    for (int32_t kind : kinds) channels.push_back(kerb->GetChannel(kind));
    // 10 ns bins up to 100 us: the run lasts long enough for the writer to write a few hundred
    // times.
    std::vector<unsigned> bins(10001, 0);
    size_t cycles = 0, measured = 0;
    for (auto _ : state) {
      clock.Advance(10);
      // The renewal arrives on this thread, as the bus delivers it to the I/O manager thread.
      if (cycles % 20 == 0) kerb->ProcessMessage(std::shared_ptr<const CDirectValveDrive>(record));
      CValveDriveContainer container;
      const Clock::time_point start = Clock::now();
      for (auto& channel : channels)
        benchmark::DoNotOptimize(kerb->DriveController(clock.Now(), 0.01, channel, container));
      const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
      if (cycles++ > 100) {
        ++bins[std::min<size_t>(static_cast<size_t>(ns / 10), bins.size() - 1)];
        ++measured;
      }
    }
    stop = true;
    if (dialog.joinable()) dialog.join();
    auto percentile = [&](size_t per100) {
      size_t seen = 0;
      for (size_t i = 0; i < bins.size(); ++i)
        if ((seen += bins[i]) * 100 >= measured * per100) return static_cast<double>(i + 1) * 0.01;
      return 0.0;
    };
    if (measured > 0) {
      state.counters["p99_us"] = percentile(99);
      state.counters["p50_us"] = percentile(50);
    }
    state.counters["writes"] = static_cast<double>(writes.load());
  }
  ReleasePavingKeys(store);
}
BENCHMARK(BM_ControlCycle)->Arg(0)->Arg(1)->Iterations(15000000);

}  // namespace
