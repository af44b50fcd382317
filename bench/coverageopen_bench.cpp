// Opening a coverage grid file of 10,000 and 100,000 blocks (pass-count cells, N = 10): the time
// of OpenZXQFile and the heap it holds afterwards, with the file's size.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "Kelvor/coverage/CellTypes.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "bench/HeapBytes.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace {

void BM_OpenGridFile(benchmark::State& state) {
  CDrivenTickClock clock;
  const std::string root = host::testing::MakeTemporaryFolder("zxq-bench");
  host::SetSystemRoot(root);
  const int blocks = static_cast<int>(state.range(0));
  {
    // This grid lives only in the inner block, so it is destroyed before the first timed open.
    auto grid = CreateGridModel(1, 34, 10);
    // The publisher owns each job it is handed: it runs it at once on this thread, then deletes
    // it.
    grid->SetJobPublisher([](CThreadedJob* job) {
      job->Run();
      delete job;
    });
    grid->Create(L"\\bench.zxq", L"bench");
    const int side = 1000;
    for (int b = 0; b < blocks; ++b) {
      // One cell is set per block, at 340 cm steps and 1000 blocks to a row: b = 12345 gives x =
      // 345 * 340 + 17 = 117317 and y = 12 * 340 + 17 = 4097.
      grid->SetCoverageCell(1, 1, {(b % side) * 340 + 17, (b / side) * 340 + 17});
      if (b % 20 == 19) grid->FlushAll();
    }
    grid->FlushAll();
  }
  long long held = 0;
  for (auto _ : state) {
    auto grid = CreateGridModel(1, 34, 10);
    // Read once the empty grid exists, so the difference covers only what the open adds; the last
    // iteration's figure is the one reported.
    const long long before = bench_heap::HeapBytes();
    if (grid->OpenZXQFile(L"\\bench.zxq") != EZXQOpenResult::eOpened) state.SkipWithError("open failed");
    held = bench_heap::HeapBytes() - before;
  }
  state.counters["heap_bytes"] = static_cast<double>(held);
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(root + "/bench.zxq"));
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_OpenGridFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
