// The serial GNSS receiver's XJVQ reports: assembling and decoding one full four-page report
// of 1008 bytes (aim: under 5 us).

#include <benchmark/benchmark.h>

#include "Kelvor/extras/XJVQDecoder.h"
#include "Kelvor/extras/testing/XJVQReportBuilder.h"

namespace {

using extras::xjvq_testing::ReportBuilder;

// The records a dual-antenna receiver sends, repeated until the report fills four pages.
ReportBuilder FullReport() {
  ReportBuilder report;
  report.PositionTime(123456).Zone(1000, 2000, 50).Velocity().PDOP(1.5f).Attitude(123400);
  report.Zeros(17).End(extras::eXJVQMasterDiagnostics).U8(1).U8(2).U8(3).U8(4).U8(5).End(extras::eXJVQAccuracyStats);
  while (report.Bytes().size() + 42 <= extras::kXJVQMaxReportBytes) report.Zone(1000, 2000, 50);
  const int rest = extras::kXJVQMaxReportBytes - static_cast<int>(report.Bytes().size()) - 2;
  report.Zeros(rest).End(255);
  return report;
}

void BM_AssembleAndDecodeFullReport(benchmark::State& state) {
  const auto pages = FullReport().Pages();
  extras::CXJVQDecoder decoder;
  for (auto _ : state) {
    for (const auto& page : pages) decoder.AddPage(page);
    benchmark::DoNotOptimize(decoder.Decode());
    benchmark::DoNotOptimize(decoder.GetZonePosition().m_dX);
  }
  state.counters["report bytes"] = decoder.GetReportLength();
}
BENCHMARK(BM_AssembleAndDecodeFullReport);

}  // namespace

BENCHMARK_MAIN();
