// The in-field compaction report of a map of 1,000,000 cells (1000 x 1000 cells of 0.5 m): the
// statistics pass with weak and under-passed area searches, the macro table and the report
// printed into the bitmap file. The operator waits for this after Generate Report and Print
// Report; the goal is under 2 s.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Kelvor/coverage/CellTypes.h"
#include "Kelvor/coverage/CompactionStatistics.h"
#include "Kelvor/coverage/GridModel.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/reporting/InFieldReportMacros.h"
#include "Kelvor/reporting/PrinterDrivers.h"
#include "Kelvor/reporting/ReportPrinter.h"
#include "host/file/ShellOpen.h"

namespace {

constexpr int kSide = 1000;

// The doubled backslash leaves a literal backslash and t in the text handed to the printer,
// whereas \n is a real line break.
const char kTemplate[] =
    "$BIG$In-Field Report\n$=\nMachine:\\t%MACHINE%\nStart:\\t%START_YEAR%-%START_MONTH%-%START_DAY% %START_TIME%\n"
    "Area:\\t%TOTAL_AREA%\nAvg passes:\\t%AVG_PASS_COUNT%\nAvg %KZQ%:\\t%AVG_KZQ%\n$-\n"
    "$REP$$BAR$%PASS_COUNT%\\t%PASS_COUNT_PERCENT%\n$-\n$REP$$ICO$%KZQ_PERCENT_RANGE%\\t%KZQ_PERCENT_VALUE%\n$-\n"
    "$REP$%LOW_KZQ_IDX% %LOW_KZQ_AVG% %LOW_KZQ_POS_X% %LOW_KZQ_POS_Y%\n$REP$%LOW_PASS_IDX% %LOW_PASS_AVG%\n$///";

void BM_InFieldReport(benchmark::State& state) {
  CMachineTestRegistry registry(32);
  // The 50 and 64 must match m_nCellSize and m_nCellsPerSide below, and the 6 is passed again to
  // GatherStatistics.
  std::unique_ptr<CGridModel> grid = CreateGridModel(6, 50, 64);
  // A fixed pattern, so each run measures the same map: x = 3, y = 2 gives the value 100 + 47 =
  // 147, the third argument 6 and the cell centre {175, 125}.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      grid->SetKZQCell(static_cast<WORD>(100 + (x * 7 + y * 13) % 600), 5, static_cast<BYTE>(1 + (x + y) % 9), kNoValue,
                       kNoValue, 1000 + x, {25 + 50 * x, 25 + 50 * y});
  auto settings = std::make_shared<CCompactionStatisticsSettings>();
  // At 100 units a metre, the cell size of 50 is 0.5 m.
  settings->m_dScale = 100;
  settings->m_nCellSize = 50;
  settings->m_nCellsPerSide = 64;
  settings->m_dWeakAreaSize = 4;
  settings->m_dUnderPassedAreaSize = 4;
  settings->m_nWeakAreas = 5;
  settings->m_nUnderPassedAreas = 5;
  settings->m_nPassCountLimit = 4;
  // Takes no arguments, so the sizes above have to be set first.
  settings->ComputeWindowSizes();
  // Stands in for the shell while the benchmark runs and merely reports success; it is
  // process-wide, hence the reset at the end.
  host::SetShellOpenHandler([](const std::string&) { return true; });
  const std::string folder = std::filesystem::temp_directory_path().string();
  reporting::SInFieldReportFacts facts;
  facts.m_nDistanceUnits = 1;
  facts.m_dUtcOffsetHours = 0;
  facts.m_nStationFormat = 1;
  facts.m_strSerial = "SN";
  facts.m_strKZQName = "KZQ";
  for (auto _ : state) {
    // A new report each iteration keeps earlier totals out of the figures.
    auto report = std::make_shared<CInFieldCompactionReportResponse>(settings);
    GatherStatistics(*grid, 6, *report, *settings);
    reporting::CInFieldReportMacros macros(report, facts);
    reporting::CReportPrinter printer(kTemplate, false);
    std::vector<reporting::SReportTextLine> lines;
    // The first rendering only collects text lines; the second, below, draws through the driver.
    printer.Render(&lines, nullptr, macros);
    reporting::tBitmapFile_PrinterDriver driver("COM3:", 38400, -1);
    driver.m_strFileName = "REPORT_BENCH.BMP";
    // The driver's file name is relative, so the working directory decides where the bitmap goes;
    // it is put back before the next iteration.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    printer.Render(nullptr, &driver, macros);
    std::filesystem::current_path(before);
    benchmark::DoNotOptimize(lines.size());
  }
  host::SetShellOpenHandler(nullptr);
  std::filesystem::remove(std::filesystem::path(folder) / "REPORT_BENCH.BMP");
}
BENCHMARK(BM_InFieldReport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
