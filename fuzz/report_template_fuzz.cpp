// Report templates from the storage card through the report printer's text pass and the driver
// choice: the input is the template. The text lines stay bounded, and the driver's resolution
// and baud rate stay within what the drivers take.

#include <cstdlib>
#include <string>
#include <vector>

#include "Kelvor/reporting/PrinterDrivers.h"
#include "Kelvor/reporting/ReportPrinter.h"
#include "Kelvor/reporting/TemplateMacros.h"
#include "fuzz/FuzzSupport.h"

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("report",
            "; in-field report\n$CFG$PRT=ESCPOS-GSv00;COM4:;9600;180\n$CFG$TXT=BOM\n$BIG$%MACHINE%\n$=\n"
            "$REP$$ICO$%RANGE%\\t%VALUE%\n$IF$%HEAD%\n$TAB$20;40\n$BAR$Area 45.5%\n$IMG$ x x\n$///\n%IDS=20509%\n");
  seeds.Add("test print", "$CFG$PRT=BMP\nline 1\nline 2\nline 3\nline 4\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  reporting::CTemplateMacros macros;
  macros.m_loadString = [](UINT id) { return std::to_string(id); };
  macros.AddGlobalMacro("Machine", "Roller %RANGE% 7");
  for (int g = 0; g < 5; ++g) {
    macros.AddMacro("Range", g, "$#=" + std::to_string(g) + " %VALUE%");
    macros.AddMacro("Value", g, std::to_string(g * 10) + "%");
  }
  for (bool test : {false, true}) {
    reporting::CReportPrinter printer(text, test);
    std::vector<reporting::SReportTextLine> lines;
    printer.Render(&lines, nullptr, macros);
    for (const reporting::SReportTextLine& line : lines)
      if (line.m_strText.size() > reporting::CTemplateMacros::kMaxExpandedLine || line.m_nIcon < 0 || line.m_nIcon > 10)
        std::abort();
    std::unique_ptr<reporting::tSerialPrinterDriverBase> driver = printer.CreateDriver();
    if (!driver || driver->GetBaudRate() < 300 || driver->GetBaudRate() > 921600) std::abort();
    int width = 0, dpi = 0;
    driver->Setup(printer.GetPrinterType(), &width, &dpi);
    if (width < 1 || width > 4 * 568 || dpi < 1 || dpi > 4 * 203) std::abort();
  }
  return 0;
}
