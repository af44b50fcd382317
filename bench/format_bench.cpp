// Throughput of the text formatters: a typical program-log line through the growing formatter
// (items = formatted lines), and station and slope display texts (items = texts).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "SharedLib/format/DoubleFormatter.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/format/StationFormatter.h"
#include "SharedLib/text/StringFormat.h"

namespace {

// A line as the modules trace it: a 64-bit counter, texts, a 32-bit value and a coordinate.
void BM_FormatLogLine(benchmark::State& state) {
  std::string line;
  int64_t sequence = 0;
  for (auto _ : state) {
    ++sequence;
    AssignFormattedString(&line, "%I64d %S: state %s after %lu ms at %.15lg %.15lg %.15lg (0x%08x)", sequence,
                          "NavigationProcessor", "Converging", static_cast<uint32_t>(sequence & 0xFFFF),
                          1234567.891, 7654321.123, 101.25, 0xC0FFEEu);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatLogLine);

// The same line straight through the C library, for the cost of the format mapping.
void BM_FormatLogLineCLibraryOnly(benchmark::State& state) {
  char line[256];
  int64_t sequence = 0;
  for (auto _ : state) {
    ++sequence;
    snprintf(line, sizeof line, "%lld %s: state %s after %u ms at %.15lg %.15lg %.15lg (0x%08x)",
             static_cast<long long>(sequence), "NavigationProcessor", "Converging",
             static_cast<uint32_t>(sequence & 0xFFFF), 1234567.891, 7654321.123, 101.25, 0xC0FFEEu);
    benchmark::DoNotOptimize(line);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatLogLineCLibraryOnly);

int32_t AppendFormatted(std::string* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t result = FormatIntoString(text, text->size(), format, args);
  va_end(args);
  return result;
}

// Appending short records to a growing text, as a table is written into one log entry.
void BM_AppendShortRecord(benchmark::State& state) {
  std::string text;
  int32_t n = 0;
  for (auto _ : state) {
    if (text.size() > (1 << 16)) text.clear();
    ++n;
    AppendFormatted(&text, "%d:%.3f;", n, n * 0.125);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendShortRecord);

void BM_StationText(benchmark::State& state) {
  Formatters::Station station(static_cast<EStationFormatType>(state.range(0)));
  station.SetRoundingResolution(0.01);
  double value = 0;
  for (auto _ : state) {
    value += 12.345;
    if (value > 1e6) value = 0;
    std::string text = station.Format(value);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StationText)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

void BM_SlopeText(benchmark::State& state) {
  Formatters::Slope slope(static_cast<ESlopeUnits>(state.range(0)));
  double value = -0.5;
  for (auto _ : state) {
    value += 0.00731;
    if (value > 0.5) value = -0.5;
    std::string text = slope.Format(value);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlopeText)->DenseRange(0, 6);

void BM_NumberText(benchmark::State& state) {
  CQM_DoubleFormatter formatter(3, 3, 1, false, true, false, 1);
  double value = 0;
  for (auto _ : state) {
    value += 1.2345;
    std::string text = formatter.Format(value);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberText);

}  // namespace
