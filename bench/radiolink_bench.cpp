// The radio-link worker's frame path: the radio's channel-frequency replies cut into reads of a
// few bytes, as a serial port hands them over, through the packetizer and the session, which
// stores each frequency and asks for the next channel. Reported per frame, with the heap
// allocations a frame costs: with the frequency's log line (whose text the trace formats into a
// string of its own) and with the log's information lines muted, the worker's own share.

#include <benchmark/benchmark.h>

#include <vector>

#include "Kelvor/dialogs/radio/RadiolinkWorker.h"
#include "SharedLib/trace/TraceSink.h"
#include "bench/HeapAllocations.h"

namespace {

using namespace radiolink;

class CCountingLine : public CRadiolinkLine {
 public:
  void SetLine(DWORD, BYTE) override {}
  void PurgeReceive() override {}
  void Write(const BYTE*, size_t size) override { m_bytes += size; }
  void SetBreak(bool) override {}
  size_t m_bytes = 0;
};

// Each reply's log line is formatted as in the program; only its writing out is left out.
void DropLine(const TraceHandle&, TraceLineBuffer&) {}

std::vector<BYTE> FrequencyReply(DWORD hertz) {
  return Frame(kRadioType, {0xA0, 0x0F, 0, static_cast<BYTE>(hertz >> 24), static_cast<BYTE>(hertz >> 16),
                            static_cast<BYTE>(hertz >> 8), static_cast<BYTE>(hertz), 0});
}

void BM_FrequencyRepliesInSplitReads(benchmark::State& state) {
  const size_t chunk = static_cast<size_t>(state.range(0));
  const bool logged = state.range(1) != 0;
  const std::string id = "CORVANE795;38400,8,O,1;V2.07;";
  const std::vector<BYTE> identification = Frame(kIdentificationType, std::vector<BYTE>(id.begin(), id.end()));
  const std::vector<BYTE> channel = Frame(kRadioType, {0xA0, 0x0D, 1, 0, 0, 0, 0, 255});
  const std::vector<BYTE> reply = FrequencyReply(458125000);

  const auto previousSink = SetTraceSink(&DropLine);
  SetTraceThreshold(GetDefaultTraceCategory(), logged ? 1 : 2);
  CCountingLine line;
  CRadiolinkSession session(line);
  DWORD now = 1000;
  // Identified and reading the 255 channels; a new reading starts when one ends.
  const auto startReading = [&] {
    session.Begin(true, 1, now);
    session.OnBytes(identification.data(), identification.size(), now);
    session.Step(now += kPauseAfterIdReplyMs);
    session.OnBytes(channel.data(), channel.size(), now);
  };
  startReading();
  // The last reply of a reading also publishes the record of all channels: counted apart.
  size_t frames = 0, records = 0;
  unsigned long long frameAllocations = 0, recordAllocations = 0;
  for (auto _ : state) {
    const unsigned long long before = bench_heap::HeapAllocations();
    for (size_t at = 0; at < reply.size(); at += chunk)
      session.OnBytes(reply.data() + at, std::min(chunk, reply.size() - at), now);
    const unsigned long long made = bench_heap::HeapAllocations() - before;
    if (session.GetState() == eFinished) {
      recordAllocations += made;
      ++records;
      state.PauseTiming();
      startReading();
      state.ResumeTiming();
    } else {
      frameAllocations += made;
      ++frames;
    }
  }
  state.counters["allocations_per_frame"] = static_cast<double>(frameAllocations) / static_cast<double>(frames);
  if (records > 0)
    state.counters["allocations_per_record"] = static_cast<double>(recordAllocations) / static_cast<double>(records);
  benchmark::DoNotOptimize(line.m_bytes);
  SetTraceThreshold(GetDefaultTraceCategory(), 1);
  SetTraceSink(previousSink);
}
BENCHMARK(BM_FrequencyRepliesInSplitReads)->ArgNames({"read", "logged"})->ArgsProduct({{1, 3, 14}, {1, 0}});

}  // namespace

BENCHMARK_MAIN();
