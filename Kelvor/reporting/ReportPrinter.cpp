/*
 * Turns a report template into plain text lines, dots for a printer driver, or both in one pass.
 * The constructor separates configuration entries from body lines; CreateDriver combines those
 * entries with the settings, and Render expands the macros of each body line, parses its codes and
 * passes the result on. Printed text is first drawn into an off-screen band one line high and then
 * read back pixel by pixel. CreateDriver belongs before Render and WriteReportFile, because it
 * sets the printer type and the byte order mark flag they use. The band and the tab stops are set
 * up by BeginPrint, and EndPrint releases the band.
 */
#include "Kelvor/reporting/ReportPrinter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/reporting/PrinterDrivers.h"
#include "Kelvor/reporting/ProductionFiles.h"
#include "Kelvor/reporting/TemplateMacros.h"
#include "SharedLib/file/SafeFile.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/units/Utilities.h"
#include "host/gdi/Gdi.h"
#include "settings/schema/CommonSections.h"

namespace reporting {

namespace {

namespace C = regid::Coverage;

constexpr int kTabStops = 10;

// With `keepEmpty`, "a;;b" gives three fields and an empty text gives one empty field; without it
// they give two and none. Keeping empty fields preserves blank template lines and the positions of
// omitted values.
std::vector<std::string> Split(const std::string& text, char separator, bool keepEmpty) {
  std::vector<std::string> fields;
  std::string field;
  for (char c : text) {
    if (c == separator) {
      if (keepEmpty || !field.empty()) fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  if (keepEmpty || !field.empty()) fields.push_back(field);
  return fields;
}

bool RemoveAll(std::string* text, const std::string& code, const std::string& with = std::string()) {
  bool found = false;
  // The search goes on behind the inserted text, so a replacement that contains part of the code
  // is not matched again and the loop ends.
  for (size_t at = text->find(code); at != std::string::npos; at = text->find(code, at + with.size())) {
    text->replace(at, code.size(), with);
    found = true;
  }
  return found;
}

// A whole number from the start of the field, halves away from zero; false when it holds none.
bool ReadWholeNumber(const std::string& field, long* value) {
  const double number = StringToDouble(field, 0);
  // The limit of 2e9 keeps the rounded number inside a 32-bit long, whose maximum is 2147483647.
  // On false `value` is left untouched, so callers keep their earlier setting.
  if (number == kNoValue || !std::isfinite(number) || std::fabs(number) > 2e9) return false;
  *value = std::lround(number);
  return true;
}

// The machine's name when it has one, otherwise the serial of the control box.
std::string MachinePart() {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  if (machine && !machine->m_strMachineName.empty()) return machine->m_strMachineName;
  return GetControlBoxSerial().m_strSerial;
}

}  // namespace

// The band of one text line: a 32-bit top-down section the text is drawn into, white on black.
struct CReportPrinter::SBand {
  HDC m_hDC = nullptr;
  HBITMAP m_hBitmap = nullptr;
  HGDIOBJ m_hOldBitmap = nullptr;
  HFONT m_hNormal = nullptr;
  HFONT m_hSmall = nullptr;
  HGDIOBJ m_hOldFont = nullptr;
  HBRUSH m_hHatch = nullptr;
  HBITMAP m_hPattern = nullptr;
  HPEN m_hPen = nullptr;
  // Points into the memory of m_hBitmap and is not freed separately; null until the bitmap has
  // been created.
  uint32_t* m_pBits = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nScale = 1;

  // The objects that were in the context before are selected back first, because GDI does not
  // delete a bitmap or font that is still selected. Handles still null after a partial setup are
  // skipped.
  ~SBand() {
    if (m_hDC) {
      if (m_hOldFont) ::SelectObject(m_hDC, m_hOldFont);
      if (m_hOldBitmap) ::SelectObject(m_hDC, m_hOldBitmap);
      ::DeleteDC(m_hDC);
    }
    for (HGDIOBJ object :
         {static_cast<HGDIOBJ>(m_hBitmap), static_cast<HGDIOBJ>(m_hNormal), static_cast<HGDIOBJ>(m_hSmall),
          static_cast<HGDIOBJ>(m_hHatch), static_cast<HGDIOBJ>(m_hPattern), static_cast<HGDIOBJ>(m_hPen)})
      if (object) ::DeleteObject(object);
  }
  // The top byte of a 32-bit pixel is not colour and is masked off. For the greys of smoothed text
  // the comparison is a half-way threshold: 0x808080 counts as white, 0x7F7F7F does not. The
  // caller keeps x and y inside the band.
  bool IsWhite(int x, int y) const { return (m_pBits[static_cast<size_t>(y) * m_nWidth + x] & 0x00FFFFFF) > 0x7F7F7F; }
};

CReportPrinter::CReportPrinter(const std::string& templateText, bool testPrint) : m_bTestPrint(testPrint) {
  std::string text = templateText.substr(0, std::min(templateText.size(), kMaxTemplateSize));
  // Dropping carriage returns lets the split on line feeds handle both kinds of line ending.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  if (m_bTestPrint) m_lines.push_back("$REV$Test Print");
  for (std::string line : Split(text, '\n', true)) {
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
    // Lines starting with a semicolon are template comments and reach neither the report nor the
    // configuration.
    if (!line.empty() && line[0] == ';') continue;
    // Handled before the test print limit below, so configuration lines further down the template
    // still take effect.
    if (line.compare(0, 5, "$CFG$") == 0) {
      RemoveAll(&line, "$CFG$");
      m_configuration.push_back(line);
      continue;
    }
    // The title line already counts, so a test print takes at most three template lines and, with
    // the closing line, has five at most. Going on instead of stopping lets later configuration
    // lines be collected.
    if (m_bTestPrint && m_lines.size() >= 4) continue;
    m_lines.push_back(line);
  }
  if (m_bTestPrint) m_lines.push_back("$REV$End Test");
}

CReportPrinter::~CReportPrinter() = default;

// Splits a line into the text for the report file and the raw content for the printer. Codes are
// looked for only when the line starts with '$', and they are then removed wherever they stand in
// it.
SParsedReportLine CReportPrinter::ParseLineCodes(const std::string& line) {
  SParsedReportLine parsed;
  parsed.m_strText = parsed.m_strRaw = line;
  if (line.empty() || line[0] != '$') return parsed;
  std::string& text = parsed.m_strText;
  // The index outlives the loop because "$ICO$" takes its number from a preceding "$#=".
  // "$#=3$ICO$Area" stops at 3, gets icon 3 and leaves "Area", just as "$ICO3$Area" does. Without
  // a match the index ends at 11 and "$ICO$" is not looked at.
  int i = 0;
  for (; i <= 10; ++i) {
    if (RemoveAll(&text, "$#=" + std::to_string(i))) break;
    if (RemoveAll(&text, "$ICO" + std::to_string(i) + "$")) {
      parsed.m_nIcon = i;
      break;
    }
  }
  if (i <= 9 && RemoveAll(&text, "$ICO$")) parsed.m_nIcon = i;
  struct SCode {
    const char* code;
    const char* with;
    EReportLineKind kind;
    int style;  // 0 none, 1 big, 2 small, 3 reverse
    bool empties;
  };
  using K = EReportLineKind;
  // The table is applied in order and each code works on what the earlier ones left. Style codes
  // leave the kind alone, so a bar can also be big or reversed; among the other codes the last
  // match decides the kind.
  static const SCode kCodes[] = {
      {"$IMG$", "", K::eImage, 0, true},     {"$PRT$", "", K::eRaw, 0, true},
      {"$TAB$", "", K::eTabs, 0, true},      {"$BAR$", "", K::eBar, 0, false},
      {"$BIG$", "", K::eText, 1, false},     {"$SML$", "", K::eText, 2, false},
      {"$REV$", "", K::eText, 3, false},     {"$-", "-", K::eSingleRule, 0, false},
      {"$=", "=", K::eDoubleRule, 0, false}, {"$.", ".", K::eDottedRule, 0, false},
      {"$/", "/", K::eFeed, 0, false},
  };
  bool emptied = false, feed = false;
  for (const SCode& code : kCodes) {
    if (!RemoveAll(&text, code.code, code.with)) continue;
    // Taken before the text is cleared below, so image, raw and tab lines keep their content for
    // the printer: "$TAB$20;40" ends with raw "20;40" and an empty text.
    parsed.m_strRaw = text;
    if (code.style == 0) parsed.m_kind = code.kind;
    if (code.style == 1) parsed.m_bBig = true;
    if (code.style == 2) parsed.m_bSmall = true;
    if (code.style == 3) parsed.m_bReverse = true;
    emptied = emptied || code.empties;
    feed = feed || code.kind == K::eFeed;
  }
  if (emptied) text.clear();
  // A line feed instead of an empty text makes RenderTemplateLine keep the line; it strips the
  // character there and a blank report line remains.
  if (feed) text = "\n";
  return parsed;
}

// Starts from the settings and lets the template's configuration entries override them in order,
// so the last entry for a value wins.
std::unique_ptr<tSerialPrinterDriverBase> CReportPrinter::CreateDriver() {
  m_strPrinterType = ReadString(ESection::eCoverage, C::InFieldReportPrinter);
  if (m_strPrinterType.empty()) m_strPrinterType = "BMP";
  char port[32];
  std::snprintf(port, sizeof port,
                "COM%u:", static_cast<unsigned>(ReadByte(ESection::eCoverage, C::InFieldReportPort)));
  std::string portName = port;
  long baud = static_cast<long>(ReadULong(ESection::eCoverage, C::InFieldReportBaud));
  CKelvorRegKey* coverage = GetSectionKey(ESection::eCoverage);
  // Minus one is handed to the driver when the settings hold no resolution.
  long dpi = coverage && HasSettingsEntry(ESection::eCoverage, C::InFieldReportDPI)
                 ? static_cast<long>(coverage->GetLong(C::InFieldReportDPI))
                 : -1;
  m_bByteOrderMark = ReadBool(ESection::eCoverage, C::InFieldReportBOM);
  for (const std::string& entry : m_configuration) {
    const std::vector<std::string> fields = Split(entry, '=', true);
    // An entry has to be exactly one key and one value; anything else is ignored.
    if (fields.size() != 2) continue;
    if (fields[0] == "PRT") {
      // The fields are type, port, baud and resolution. "PRT=BMP;;9600" changes the type and the
      // baud rate and leaves the port and resolution as they were, because an empty or absent
      // field overrides nothing.
      const std::vector<std::string> values = Split(fields[1], ';', true);
      if (values.size() > 0 && !values[0].empty()) m_strPrinterType = values[0];
      // The port named by a template is only ever a serial port.
      if (values.size() > 1 && !values[1].empty()) portName = values[1];
      long number = 0;
      if (values.size() > 2 && !values[2].empty() && ReadWholeNumber(values[2], &number)) baud = number;
      if (values.size() > 3 && !values[3].empty() && ReadWholeNumber(values[3], &number)) dpi = number;
    } else if (fields[0] == "TXT") {
      // Works in both directions: a TXT entry without BOM switches off a mark that the settings
      // had switched on.
      m_bByteOrderMark = fields[1].find("BOM") != std::string::npos;
    }
  }
  // Limits the rate wherever it came from: a template asking for 100 gets 300.
  baud = std::clamp(baud, 300L, 921600L);
  if (m_strPrinterType == "BMP")
    return std::make_unique<tBitmapFile_PrinterDriver>(portName, static_cast<DWORD>(baud), static_cast<int>(dpi));
  return std::make_unique<tESCPOS_PrinterDriver>(portName, static_cast<DWORD>(baud), static_cast<int>(dpi));
}

// Leaves exactly ten stops whatever the input. Positions are millimetres and have to rise
// strictly; an unreadable field counts as 0, fails that test and discards the whole list in favour
// of the even spacing. A shorter valid list is filled up by repeating its last stop.
void CReportPrinter::SetTabStops(const std::string& text) {
  m_tabStops.clear();
  long previous = 0;
  for (const std::string& field : Split(text, ';', false)) {
    long mm = 0;
    if (!ReadWholeNumber(field, &mm)) mm = 0;
    if (mm <= previous) {
      m_tabStops.clear();
      break;
    }
    previous = mm;
    // Millimetres to inches to dots, rounded down: 25 mm at 200 dots per inch is 196.85 and gives
    // 196.
    m_tabStops.push_back(static_cast<int>(static_cast<double>(mm * m_nResolution) * 0.0393700787));
    if (m_tabStops.size() == kTabStops) break;
  }
  if (m_tabStops.empty()) {
    const int width = m_pBand ? m_pBand->m_nWidth : m_nWidth;
    // Ten equal columns: a width of 576 gives 57, 115 and so on up to 576.
    for (int k = 1; k <= kTabStops; ++k) m_tabStops.push_back(width * k / kTabStops);
  }
  while (m_tabStops.size() < kTabStops) m_tabStops.push_back(m_tabStops.back());
}

// Either output may be null. A printer that cannot be started does not stop the text lines from
// being collected, and the result is true in that case too.
bool CReportPrinter::Render(std::vector<SReportTextLine>* lines, tSerialPrinterDriverBase* driver,
                            const CTemplateMacros& macros) {
  if (driver && !BeginPrint(driver)) {
    // Without a band the text lines cannot be drawn; the printout is ended as it stands.
    EndPrint(driver);
    // Keeps the loop from printing and the end of the function from ending the job a second time.
    driver = nullptr;
  }
  for (const std::string& line : m_lines) RenderTemplateLine(line, lines, driver, macros);
  if (driver) EndPrint(driver);
  return true;
}

void CReportPrinter::RenderTemplateLine(const std::string& line, std::vector<SReportTextLine>* lines,
                                        tSerialPrinterDriverBase* driver, const CTemplateMacros& macros) {
  std::string expanded;
  // A line whose expansion reports false is dropped from both outputs.
  if (!macros.Expand(line, &expanded, "\n")) return;
  // One template line can expand to several. Each piece is parsed on its own, so a code affects
  // only the piece it stands in.
  for (const std::string& one : Split(expanded, '\n', true)) {
    const SParsedReportLine parsed = ParseLineCodes(one);
    // Keeps a line that was empty to begin with but drops one emptied by its codes, so a "$TAB$"
    // line leaves no gap in the report file.
    if (lines && (!parsed.m_strText.empty() || one.empty())) {
      std::string text = parsed.m_strText;
      text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
      lines->push_back({text, parsed.m_nIcon});
    }
    if (driver) PrintLine(parsed, driver);
  }
}

bool CReportPrinter::WriteReportFile(const std::string& kind, const std::vector<SReportTextLine>& lines,
                                     std::string* path) {
  const std::string design = ReadString(ESection::eNavigation, regid::Navigation::LoadedFile);
  std::string folder;
  if (design.empty()) {
    folder = GetStorageCardFolder();
  } else {
    // The report goes beside the loaded design: "\\d\\Road.dxf" gives the folder "\\d". Without a
    // design it goes to the storage card.
    const size_t slash = design.rfind('\\');
    folder = slash == std::string::npos ? design : design.substr(0, slash);
  }
  const std::string machine = m_strMachinePart.empty() ? MachinePart() : m_strMachinePart;
  // The machine name comes from CAN text: it can name no other folder.
  const std::string name =
      SafeNamePart(machine) + "_" + SafeNamePart(kind) + "Report_" + GetUtcTimestampString() + ".txt";
  const std::string file = folder + "\\" + name;
  // Set before the file is opened, so the caller can name the file even when writing fails.
  if (path) *path = file;
  CSafeFile out(4096);
  if (!out.OpenSafely(file.c_str(), CFileCE::modeCreate | CFileCE::modeWrite)) return false;
  // Collects failures without stopping: each Write stands before `&& ok` and therefore runs even
  // after an earlier one failed.
  bool ok = true;
  if (m_bByteOrderMark) ok = out.Write("\xEF\xBB\xBF", 3) && ok;
  for (const SReportTextLine& line : lines) {
    ok = out.Write(line.m_strText.data(), static_cast<UINT>(line.m_strText.size())) && ok;
    ok = out.Write("\r\n", 2) && ok;
  }
  // Close comes first in the expression, so the file is closed after a failed write as well, and a
  // failing Close also makes the result false.
  return out.Close() && ok;
}

// ---- Printing ---------------------------------------------------------------------------------------

bool CReportPrinter::BeginPrint(tSerialPrinterDriverBase* driver) {
  // Default values that the driver may change through the pointers in Setup. Band size, fonts and
  // tab stops are derived from them, so Setup has to come first.
  m_nWidth = tESCPOS_PrinterDriver::kWidth;
  m_nResolution = tESCPOS_PrinterDriver::kResolution;
  driver->Setup(m_strPrinterType, &m_nWidth, &m_nResolution);
  m_pBand = std::make_unique<SBand>();
  SBand& band = *m_pBand;
  band.m_nWidth = std::max(m_nWidth, 8);
  // A quarter of the width, 144 rows for 576 dots, and at least 8. PrintText cuts off text that is
  // taller.
  band.m_nHeight = std::max(m_nWidth / 4, 8);

  static const BYTE kPattern[] = {0xEE, 0, 0xDD, 0, 0xBB, 0, 0x77, 0, 0xEE, 0, 0xDD, 0, 0xBB, 0, 0x77, 0};
  band.m_hPattern = ::CreateBitmap(8, 8, 1, 1, kPattern);
  band.m_hHatch = band.m_hPattern ? ::CreatePatternBrush(band.m_hPattern) : nullptr;
  band.m_hPen = ::CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
  LOGFONT font{};
  ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  // A negative height asks for character height, here 10 points at the printer's resolution: at
  // 200 dots per inch -2000 / 72 gives -27, and the small font gets -13.
  font.lfHeight = (m_nResolution * -10) / 72;
  band.m_hNormal = ::CreateFontIndirect(&font);
  font.lfHeight /= 2;
  band.m_hSmall = ::CreateFontIndirect(&font);

  // The job is already open when the drawing surface is created below, so a false result still
  // requires EndPrint.
  driver->BeginJob();
  // Needs the band's width from above for the even spacing; it also clears stops left by an
  // earlier printout.
  SetTabStops(std::string());
  band.m_hDC = ::CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = band.m_nWidth;
  // A negative height makes the bitmap top-down, so row y starts at y times the width in m_pBits.
  // At 32 bits per pixel the rows have no padding.
  info.bmiHeader.biHeight = -band.m_nHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  band.m_hBitmap = band.m_hDC ? ::CreateDIBSection(band.m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!band.m_hDC || !band.m_hBitmap || !bits) return false;
  band.m_pBits = static_cast<uint32_t*>(bits);
  // The previous bitmap and font are kept for the destructor to select back.
  band.m_hOldBitmap = ::SelectObject(band.m_hDC, band.m_hBitmap);
  band.m_hOldFont = ::SelectObject(band.m_hDC, band.m_hNormal);
  ::SetTextColor(band.m_hDC, RGB(255, 255, 255));
  ::SetBkColor(band.m_hDC, RGB(0, 0, 0));
  ::SetBkMode(band.m_hDC, TRANSPARENT);
  return true;
}

// Also called after a failed BeginPrint, with a band that is only partly built.
void CReportPrinter::EndPrint(tSerialPrinterDriverBase* driver) {
  driver->EndJob();
  if (m_bTestPrint) driver->EndTestPage();
  driver->ReleaseImage();
  m_pBand.reset();
}

void CReportPrinter::FullRow(tSerialPrinterDriverBase* driver, bool dotted) const {
  driver->NewRasterLine();
  // A dotted row sets the odd columns 1, 3, 5 and so on and still sends a dot value for every
  // column.
  for (int x = 0; x < m_nWidth; ++x) driver->PutDot(!dotted || (x % 2) == 1);
}

void CReportPrinter::PrintLine(const SParsedReportLine& line, tSerialPrinterDriverBase* driver) {
  using K = EReportLineKind;
  switch (line.m_kind) {
    case K::eImage:
      driver->NewRasterLine();
      // One character is one dot and a space is a blank one, so each image line of a template
      // prints a single raster row.
      for (char c : line.m_strRaw) driver->PutDot(c != ' ');
      break;
    case K::eSingleRule:
    case K::eDottedRule:
      driver->FeedLines(1);
      FullRow(driver, line.m_kind == K::eDottedRule);
      driver->FeedLines(1);
      break;
    case K::eDoubleRule:
      driver->FeedLines(1);
      FullRow(driver, false);
      driver->FeedLines(2);
      FullRow(driver, false);
      driver->FeedLines(1);
      break;
    case K::eFeed:
      // Feeds one line per slash: "$//" is parsed to "//" and feeds two.
      driver->FeedLines(static_cast<int>(std::count(line.m_strRaw.begin(), line.m_strRaw.end(), '/')));
      break;
    case K::eRaw: driver->SendRaw(line.m_strRaw); break;
    // Prints nothing; the stops hold for the following lines until another tab line or the next
    // job.
    case K::eTabs: SetTabStops(line.m_strRaw); break;
    case K::eText:
    case K::eBar: PrintText(line, driver); break;
  }
}

// Draws the line into the band, adds the gauge for a bar line, and sends the used rows to the
// driver. The small font is selected near the start and the normal one put back at the end, so a
// return added in between would leave the small font active for later lines.
void CReportPrinter::PrintText(const SParsedReportLine& line, tSerialPrinterDriverBase* driver) {
  if (!m_pBand || !m_pBand->m_pBits) return;
  SBand& band = *m_pBand;
  HDC dc = band.m_hDC;
  const int scale = line.m_bBig ? 2 : 1;
  // Big wins when a line carries both codes.
  const bool small = line.m_bSmall && !line.m_bBig;
  if (small) ::SelectObject(dc, band.m_hSmall);
  std::string raw = line.m_strRaw;
  raw.erase(std::remove(raw.begin(), raw.end(), '\n'), raw.end());
  // A space gives an empty line the height of the font, so it takes up paper like any other line.
  if (raw.empty()) raw = " ";

  // Wipes the previous line, since text is drawn with a transparent background.
  RECT all{0, 0, band.m_nWidth, band.m_nHeight};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  SIZE extent{0, 0};
  ::GetTextExtentPoint32(dc, raw.c_str(), static_cast<int>(raw.size()), &extent);
  const int height = std::clamp(static_cast<int>(extent.cy), 1, band.m_nHeight);

  int x = 0;
  for (const std::string& column : Split(raw, '\t', true)) {
    ::TextOut(dc, x, 0, column.c_str(), static_cast<int>(column.size()));
    SIZE size{0, 0};
    ::GetTextExtentPoint32(dc, column.c_str(), static_cast<int>(column.size()), &size);
    // Moves on by at least one dot, so an empty column also advances to the next stop. With stops
    // at 57 and 115, text 60 dots wide continues at 115. Past the last stop the next column
    // follows directly.
    x += std::max(1, static_cast<int>(size.cx));
    for (int stop : m_tabStops)
      if (stop > x) {
        x = stop;
        break;
      }
  }

  if (line.m_kind == EReportLineKind::eBar) {
    // Reads the number directly before the last percent sign, collecting digits and points
    // backwards: "Area 45.5%" gives "45.5". Without such a number, or outside 0 to 100, the line
    // prints as plain text.
    const size_t percent = raw.rfind('%');
    std::string digits;
    if (percent != std::string::npos)
      for (size_t i = percent; i-- > 0 && (std::isdigit(static_cast<unsigned char>(raw[i])) || raw[i] == '.');)
        digits.insert(digits.begin(), raw[i]);
    const double p = digits.empty() ? -1 : StringToDouble(digits, 1);
    if (percent != std::string::npos && p >= 0 && p <= 100) {
      // The gauge takes the room from the position after the last column to the right edge of the
      // band.
      RECT gauge{x, 0, band.m_nWidth - 1, height};
      HGDIOBJ oldPen = ::SelectObject(dc, band.m_hPen);
      HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
      // Quarter marks over the full height. The frame is drawn 4 dots further in and its inside is
      // then blacked out, so just the ends of the marks stay visible above and below it.
      for (int m = 1; m <= 3; ++m) {
        const int gx = gauge.left + (gauge.right - gauge.left) * m / 4;
        ::MoveToEx(dc, gx, 0, nullptr);
        ::LineTo(dc, gx, height);
      }
      ::InflateRect(&gauge, -1, -4);
      ::Rectangle(dc, gauge.left, gauge.top, gauge.right, gauge.bottom);
      ::InflateRect(&gauge, -1, -1);
      ::FillRect(dc, &gauge, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      // An inner width of 200 at 45.5 percent gives 91 filled dots. A line is drawn at the end of
      // the filling, so the value shows even without the hatch.
      const int fill = static_cast<int>((gauge.right - gauge.left) * p / 100);
      RECT filled{gauge.left, gauge.top, gauge.left + fill, gauge.bottom};
      // A monochrome pattern brush takes its colours from the context's text and background
      // colours, so the text colour is set before filling.
      if (band.m_hHatch) {
        ::SetTextColor(dc, RGB(255, 255, 255));
        ::FillRect(dc, &filled, band.m_hHatch);
      }
      ::MoveToEx(dc, gauge.left + fill, gauge.top, nullptr);
      ::LineTo(dc, gauge.left + fill, gauge.bottom);
      ::SelectObject(dc, oldBrush);
      ::SelectObject(dc, oldPen);
    }
  }

  // Sends the rows the text occupies, not the whole band. For big text each pixel becomes two dots
  // in each of two rows, so the font itself is not enlarged.
  for (int y = 0; y < height; ++y)
    for (int repeat = 0; repeat < scale; ++repeat) {
      driver->NewRasterLine();
      for (int px = 0; px < band.m_nWidth; ++px) {
        // The comparison inverts the dot for a reversed line, so its background prints and its
        // letters stay blank.
        const bool dot = band.IsWhite(px, y) != line.m_bReverse;
        for (int s = 0; s < scale; ++s) driver->PutDot(dot);
      }
    }
  if (small) ::SelectObject(dc, band.m_hNormal);
}

}  // namespace reporting
