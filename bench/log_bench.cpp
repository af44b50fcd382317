// Program log throughput: info lines traced and written to the log file by the writer's thread,
// in batches small enough that none is dropped (items = lines accepted and written). The
// debugger output is replaced by a sink that discards, so the figure is the log's own cost.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceSink.h"
#include "host/file/SystemRoot.h"

namespace {

void DiscardSink(const TraceHandle&, TraceLineBuffer&) {}

// Lines per batch: below the 200 droppable lines that may wait before new ones are dropped.
constexpr int kBatch = 150;

void BM_LogLinesAcceptedAndWritten(benchmark::State& state) {
  std::string root = (std::filesystem::temp_directory_path() / "quenrix-log-bench-XXXXXX").string();
  if (!mkdtemp(root.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string savedRoot = host::GetSystemRoot();
  host::SetSystemRoot(root);
  std::filesystem::create_directories(root + "/Logs");
  const TraceSink savedSink = SetTraceSink(&DiscardSink);
  TraceCategory* category = RegisterTraceCategory("Bench", 1);
  StartProgramLogWriter(new CProgramLogWriter("\\Logs", "Log", "5234SM"));

  int64_t lines = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      WriteCategoryTrace(category, eTraceInfo, "Position %d: %.3f %.3f %.3f fix %s", i, 1234567.891, 7654321.123,
                         101.25, "RTK");
    while (GetPendingDroppableLogLines() > 0) std::this_thread::yield();
    lines += kBatch;
  }
  if (GetDroppedLogLines() != 0) state.SkipWithError("lines were dropped");
  state.SetItemsProcessed(lines);

  StopProgramLog();
  SetTraceSink(savedSink);
  host::SetSystemRoot(savedRoot);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_LogLinesAcceptedAndWritten)->UseRealTime();

}  // namespace
