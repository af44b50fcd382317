#pragma once
// Reports from templates: a template's lines (comments ";" dropped, "$CFG$" configuration
// entries collected) are expanded through a macro table and parsed for their line codes; the
// result is the list of report text lines (shown on screen and written to the report text
// file) and, with a printer driver, the printout: text drawn into a band bitmap with the
// platform's text drawing and sent as dots, rules, bar gauges, images made of characters, paper
// feeds, tab stops and raw printer bytes. Created per report on the thread that produces it.

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/reporting/PrinterDrivers.h"
#include "host/win/WinTypes.h"

namespace reporting {

class CTemplateMacros;

struct SReportTextLine {
  std::string m_strText;
  int m_nIcon = 0;
  bool operator==(const SReportTextLine& other) const = default;
};

enum class EReportLineKind { eText, eImage, eRaw, eTabs, eBar, eSingleRule, eDoubleRule, eDottedRule, eFeed };

struct SParsedReportLine {
  std::string m_strText;  // what the text list shows
  std::string m_strRaw;   // what the printer gets
  EReportLineKind m_kind = EReportLineKind::eText;
  int m_nIcon = 0;
  bool m_bBig = false;
  bool m_bSmall = false;
  bool m_bReverse = false;
};

class CReportPrinter {
 public:
  // Template text beyond this size, and lines beyond this length, are not read.
  static constexpr size_t kMaxTemplateSize = 1 << 20;
  static constexpr size_t kMaxLineLength = 4096;

  CReportPrinter(const std::string& templateText, bool testPrint);
  ~CReportPrinter();

  static SParsedReportLine ParseLineCodes(const std::string& line);

  // Reads the printer settings and the template's configuration, and makes the driver (not
  // opened).
  std::unique_ptr<tSerialPrinterDriverBase> CreateDriver();
  // Every report line expanded and parsed, into the text list and the driver where given.
  bool Render(std::vector<SReportTextLine>* lines, tSerialPrinterDriverBase* driver, const CTemplateMacros& macros);
  // "<folder>\<machine>_<kind>Report_<UTC time>.txt" beside the loaded design (or on the card),
  // written through a working file; false when it cannot be written. `path` receives the name.
  bool WriteReportFile(const std::string& kind, const std::vector<SReportTextLine>& lines, std::string* path = nullptr);

  const std::vector<std::string>& GetConfiguration() const { return m_configuration; }
  const std::vector<std::string>& GetReportLines() const { return m_lines; }
  const std::string& GetPrinterType() const { return m_strPrinterType; }
  bool HasByteOrderMark() const { return m_bByteOrderMark; }
  // The tab stops of the last print pass, in dots.
  const std::vector<int>& GetTabStops() const { return m_tabStops; }
  void SetTabStops(const std::string& text);
  int GetPrinterWidth() const { return m_nWidth; }
  int GetResolution() const { return m_nResolution; }

  // The machine part of the report file name; the machine name or serial by default.
  std::string m_strMachinePart;

 private:
  struct SBand;

  bool BeginPrint(tSerialPrinterDriverBase* driver);
  void EndPrint(tSerialPrinterDriverBase* driver);
  void RenderTemplateLine(const std::string& line, std::vector<SReportTextLine>* lines,
                          tSerialPrinterDriverBase* driver, const CTemplateMacros& macros);
  void PrintLine(const SParsedReportLine& line, tSerialPrinterDriverBase* driver);
  void PrintText(const SParsedReportLine& line, tSerialPrinterDriverBase* driver);
  void FullRow(tSerialPrinterDriverBase* driver, bool dotted) const;

  bool m_bTestPrint;
  std::vector<std::string> m_configuration;
  std::vector<std::string> m_lines;
  std::string m_strPrinterType = "BMP";
  bool m_bByteOrderMark = false;
  int m_nWidth = 0;
  int m_nResolution = 0;
  std::vector<int> m_tabStops;
  std::unique_ptr<SBand> m_pBand;
};

}  // namespace reporting
