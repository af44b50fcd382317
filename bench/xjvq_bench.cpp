// The serial GNSS receiver's XJVQ reports: assembling and decoding one full four-page report
// of 1008 bytes (aim: under 5 us); and one report's received bytes through the packetizer and the
// handler to its published positions (aim: under 100 us, 0.2 % of a core at 20 reports a second);
// and the same from training mode's simulated receiver port, report built from the generator.

#include <benchmark/benchmark.h>

#include "Kelvor/extras/GPSSerialDeviceHandler.h"
#include "Kelvor/extras/SimulatedSerialOutput.h"
#include "Kelvor/extras/XJVQDecoder.h"
#include "Kelvor/extras/testing/XJVQReportBuilder.h"
#include "devices/testing/DeviceHandlerTestBench.h"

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

// A port the benchmark fills by hand: the handler's receive thread is not started.
class CIdlePort : public extras::CGPSBytePort {
 public:
  bool IsOpen() const override { return true; }
  extras::EGPSPortKind GetKind() const override { return extras::EGPSPortKind::eSimulated; }
  size_t Read(BYTE*, size_t) override { return 0; }
  bool Write(const BYTE*, size_t count, size_t* written) override {
    *written = count;
    return true;
  }
  bool GetLine(extras::SGPSLineSettings*) const override { return false; }
  bool SetLine(const extras::SGPSLineSettings&) override { return false; }
  void Unblock() override {}
};

void BM_ReportBytesToPublishedPositions(benchmark::State& state) {
  CDeviceHandlerTestBench bench;
  int positions = 0;
  extras::SGPSSerialHooks hooks;
  hooks.position = [&positions](const CGPSPositionData&) { ++positions; };
  extras::CGPSSerialDeviceHandler handler(std::make_unique<CIdlePort>(), extras::SGPSSerialSettings{}, hooks, false);
  ReportBuilder report;
  report.PositionTime(123456).Zone(1000, 2000, 50).Velocity().PDOP(1.5f).Attitude(123400);
  report.Zeros(17).End(extras::eXJVQMasterDiagnostics).U8(1).U8(2).U8(3).U8(4).U8(5).End(extras::eXJVQAccuracyStats);
  std::vector<BYTE> bytes;
  for (const auto& page : report.Pages()) {
    BYTE frame[CDataCollectorPacket::kMaxData + CDataCollectorPacket::kFrameOverhead];
    const int n = page.ToFrame(frame);
    bytes.insert(bytes.end(), frame, frame + n);
  }
  for (auto _ : state) {
    handler.FeedForTesting(bytes.data(), bytes.size());
    handler.ProcessReceivedData(bench.m_clock.Now());
  }
  state.counters["positions per report"] = benchmark::Counter(positions, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReportBytesToPublishedPositions);

void BM_GeneratorReportToPublishedPositions(benchmark::State& state) {
  CDeviceHandlerTestBench bench;
  int positions = 0;
  extras::SGPSSerialHooks hooks;
  hooks.position = [&positions](const CGPSPositionData&) { ++positions; };
  auto generator =
      std::make_unique<training::CPositionGenerator>(training::CTrainingSteps{}, training::CTrainingGeometrySettings{});
  generator->Jump(C3DCoord{5000, 6000, 100});
  generator->OnTrainingKey(training::CPositionGenerator::eFaster);
  extras::CGPSSerialDeviceHandler handler(std::make_unique<extras::CXJVQGeneratorPort>(std::move(generator), 2300),
                                          extras::SGPSSerialSettings{}, hooks, false);
  for (auto _ : state) {
    bench.m_clock.Advance(extras::CXJVQGeneratorPort::kReportPeriodMs);
    benchmark::DoNotOptimize(handler.PumpPort());
    handler.ProcessReceivedData(bench.m_clock.Now());
  }
  state.counters["positions per report"] = benchmark::Counter(positions, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GeneratorReportToPublishedPositions);

}  // namespace

BENCHMARK_MAIN();
