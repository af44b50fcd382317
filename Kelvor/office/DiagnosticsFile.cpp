/*
 * Builds a text report on a machine's setup and state, and either stores it as a .dia file or
 * returns it as a string. A registered source function supplies one SDiagnosticsFacts snapshot,
 * and the writer turns it into sections chosen and ordered by machine type. All output goes
 * through WriteLine, which narrows the text, adds the line end and remembers a failed write, so
 * the file's creator can check for errors once at the end. The source is shared state behind a
 * mutex; it must be registered before a report is made, or the report holds default facts.
 */
#include "Kelvor/office/DiagnosticsFile.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "Kelvor/office/OfficeLog.h"
#include "SharedLib/numeric/ScaleFactor.h"
#include "settings/schema/MachineCodes.h"

namespace {

constexpr const char* kRule = "------------------------------------";
// Least number of free bytes for starting a file. The test is a strict less-than, so 512000 passes
// and 511999 is refused.
constexpr uint64_t kRoomNeeded = 512000;

// Guards g_source, which one thread may replace while another gathers facts. It is held for the
// copy or the assignment and not while the source runs.
std::mutex g_sourceLock;
std::function<SDiagnosticsFacts()> g_source;

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

// Narrows UTF-8 to 8-bit characters: each character keeps the low byte of its code.
std::string Narrow(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned code = c;
    size_t length = 1;
    // An e-acute arrives as C3 A9: (03 << 6) | 29 gives E9, one byte out. Higher codes are folded,
    // so the euro sign, 20AC, ends as AC. A lead byte whose sequence is cut off at the end of the
    // text fails the length tests and passes through as it is, which can happen when WriteLine
    // shortens a line in the middle of a character.
    if (c >= 0xC0 && c < 0xE0 && i + 1 < text.size()) {
      code = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
      length = 2;
    } else if (c >= 0xE0 && c < 0xF0 && i + 2 < text.size()) {
      code = ((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
      length = 3;
    } else if (c >= 0xF0 && i + 3 < text.size()) {
      code = ((text[i + 2] & 0x3Fu) << 6) | (text[i + 3] & 0x3Fu);
      length = 4;
    }
    out.push_back(static_cast<char>(code & 0xFF));
    i += length;
  }
  return out;
}

int ValveSpeedPercent(double factor) { return ScaleFactorToPercent(factor); }

std::string MetresOrNotSet(const std::optional<double>& value) {
  if (!value) return "Not Set";
  char text[64];
  std::snprintf(text, sizeof text, "%.3fm", *value);
  return text;
}

const char* MastHeightReferenceName(int reference) {
  switch (reference) {
    case 0: return "Center of QYJ Target";
    case 1: return "Measure-up Tool";
    case 2: return "Top of Mast";
    case 3: return "Top of GPS Lower Housing";
    case 4: return "Center of ZWJ Target";
    default: return "Unknown";
  }
}

// tm counts years from 1900 and months from 0, while SDiagnosticsTime holds the calendar year and
// months 1 to 12. gmtime_r fills a local tm, so threads do not share the static buffer of gmtime.
SDiagnosticsTime UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return SDiagnosticsTime{static_cast<unsigned>(parts.tm_year + 1900), static_cast<unsigned>(parts.tm_mon + 1),
                          static_cast<unsigned>(parts.tm_mday),        static_cast<unsigned>(parts.tm_hour),
                          static_cast<unsigned>(parts.tm_min),         static_cast<unsigned>(parts.tm_sec)};
}

}  // namespace

const char* GetMonthAbbreviation(unsigned month) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 1 && month <= 12 ? kMonths[month - 1] : "XXX";
}

// Formats values from -100 up to but not including 100. The negated test also sends NaN to the
// text, which a plain pair of out-of-range comparisons would let through. With the arguments
// WriteBoltHoles passes, 0.25 gives 0.250m and 1e308 gives Not Calibrated.
std::string FormatValueOrText(double value, const char* text, const char* unit) {
  if (!(value >= -100 && value < 100)) return text;
  char out[64];
  std::snprintf(out, sizeof out, "%.3f%s", value, unit);
  return out;
}

// 1e308 marks a missing coordinate. The comparison is exact, so the marker must be stored as that
// very value and not result from arithmetic.
std::string FormatCoordinateOrNull(double value) {
  if (value == 1e308) return "Null";
  char out[64];
  std::snprintf(out, sizeof out, "%.3f", value);
  return out;
}

std::string Format3DPoint(const SDiagnosticsPoint& p) {
  return FormatCoordinateOrNull(p.m_x) + ", " + FormatCoordinateOrNull(p.m_y) + ", " + FormatCoordinateOrNull(p.m_z);
}

// The time is packed into one number and padded to six digits: 09:07:03 gives 9 * 10000 + 7 * 100
// + 3 = 90703, written as 090703. The padding keeps names of the same day in time order.
std::string DiagnosticsFileName(const SDiagnosticsTime& t) {
  char name[64];
  std::snprintf(name, sizeof name, "Diag%02u%s%04u_%06u.dia", t.m_day, GetMonthAbbreviation(t.m_month), t.m_year,
                t.m_hour * 10000 + t.m_minute * 100 + t.m_second);
  return name;
}

void SetDiagnosticsFactsSource(std::function<SDiagnosticsFacts()> source) {
  std::lock_guard<std::mutex> lock(g_sourceLock);
  g_source = std::move(source);
}

SDiagnosticsFacts GatherDiagnosticsFacts() {
  // The copy lets the source run after the lock is released. A slow source then does not block
  // SetDiagnosticsFactsSource, and a source that calls it does not deadlock on the non-recursive
  // mutex.
  std::function<SDiagnosticsFacts()> source;
  {
    std::lock_guard<std::mutex> lock(g_sourceLock);
    source = g_source;
  }
  SDiagnosticsFacts facts = source ? source() : SDiagnosticsFacts{};
  // Year 0 marks a time the source did not supply. A time it did supply is kept, so the header and
  // the file name follow the source's clock.
  if (facts.m_utc.m_year == 0) facts.m_utc = UtcNow();
  return facts;
}

// ---- Writer -----------------------------------------------------------------------------------------

void CDiagnosticsFileWriter::WriteLine(const char* format, ...) {
  char text[1025];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  const std::string line = Narrow(text) + (m_bHtml ? "<br>\r\n" : "\r\n");
  // m_bGood is cleared and not set again here, so one failed or short write marks the whole
  // report. A null file counts as a failure. fwrite may just fill the stdio buffer, so a full disk
  // can show up later, at the flush.
  if (m_pFile == nullptr || std::fwrite(line.data(), 1, line.size(), m_pFile) != line.size()) m_bGood = false;
}

void CDiagnosticsFileWriter::Section(const char* title) {
  WriteLine("\r\n");
  WriteLine("%s", kRule);
  WriteLine("%s", title);
  WriteLine("%s", kRule);
}

void CDiagnosticsFileWriter::WriteAll() { WriteAll(GatherDiagnosticsFacts()); }

// Uses an unnamed temporary file because the writer works on a FILE; closing it also deletes it.
// An empty result can mean that the temporary file could not be created.
std::string WriteDiagnosticsText() {
  std::FILE* file = std::tmpfile();
  if (!file) return {};
  CDiagnosticsFileWriter(file, false).WriteAll();
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// Graders get their measurements ahead of the operating hours, dozers and scrapers get theirs
// after the device list, and excavators have a set of sections of their own. A type in none of
// these families gets the common sections, plus the GNC part if there is text for it.
void CDiagnosticsFileWriter::WriteAll(const SDiagnosticsFacts& f) {
  const int t = f.m_machineType;
  WriteLine("Diagnostics file Revision: %d.%d", 1, 3);
  WriteLine("Diagnostics file created on %s %02u, %04u at %u:%02u:%02u.", GetMonthAbbreviation(f.m_utc.m_month),
            f.m_utc.m_day, f.m_utc.m_year, f.m_utc.m_hour, f.m_utc.m_minute, f.m_utc.m_second);
  WriteSystem(f);
  WriteMachine(f);
  WriteStatus(f);
  if (IsGraderFamilyType(t)) {
    WriteBoltHoles(f);
    WriteBladeDimensions(f);
    WriteMachineMeasureup(f);
    WriteValveCalibrationTables(f);
  }
  Section("|  Operating Hours                 |");
  WriteLine("Minutes in Auto          = %d", f.m_minutes[0]);
  WriteLine("Minutes in Inactive Auto = %d", f.m_minutes[1]);
  WriteLine("Minutes in Manual        = %d", f.m_minutes[2]);
  WriteLine("Minutes in Indicate      = %d", f.m_minutes[3]);
  WriteLine("Total Minutes            = %d", f.m_minutes[4]);
  Section("|  Device Descriptors              |");
  WriteDevices(f);
  WriteLine("Brackentide K7:W3 - Software Group Information = %s", f.m_softwareGroup.c_str());
  if (IsDozerOrRubberTyreDozerType(t) || IsScraperFamilyType(t)) {
    WriteMastMeasureup(f);
    WriteBladeDimensions(f);
    WriteMachineMeasureup(f);
    if (IsDozerOrRubberTyreDozerType(t)) WriteValveCalibrationTables(f);
  }
  if (IsExcavatorFamilyType(t)) WriteExcavator(f);
  if (IsDozerOrRubberTyreDozerType(t) || IsGraderFamilyType(t) || IsExcavatorFamilyType(t) || IsScraperFamilyType(t))
    WriteRadio(f);
  if (!f.m_gncText.empty()) {
    std::vector<std::string> lines;
    size_t at = 0;
    // Splits at line feeds and drops empty lines: a, two line feeds and b give the two lines a and
    // b. After a trailing line feed, at equals the size; substr accepts that and returns an empty
    // string, and find then returns npos, which ends the loop.
    while (at <= f.m_gncText.size()) {
      const size_t end = f.m_gncText.find('\n', at);
      const std::string line = f.m_gncText.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (!line.empty()) lines.push_back(line);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    Section("|  GNC Diagnostics                 |");
    for (const std::string& line : lines) WriteLine("%s", line.c_str());
  }
}

void CDiagnosticsFileWriter::WriteSystem(const SDiagnosticsFacts& f) {
  Section("|  System Information              |");
  for (const std::string& line : f.m_productLines) WriteLine("%s", line.c_str());
  for (const std::string& line : f.m_versionLines) WriteLine("%s", line.c_str());
  WriteLine("Operation Mode = %s", f.m_operationMode == 0   ? "Normal"
                                   : f.m_operationMode == 1 ? "Demonstration (playback) mode"
                                                            : "unknown");
  if (!f.m_managerModeLine.empty()) WriteLine("%s", f.m_managerModeLine.c_str());
  if (f.m_externalFree)
    WriteLine("External flash drive available space = %llu bytes", static_cast<unsigned long long>(*f.m_externalFree));
  if (f.m_internalFree)
    WriteLine("Internal flash disk available space = %llu bytes", static_cast<unsigned long long>(*f.m_internalFree));
  WriteLine("Available RAM = %u bytes", static_cast<unsigned>(f.m_availableRam));
}

// Shared by the machine section and the device section. An empty field drops its label too, so a
// device with just a name gives a line with the name alone.
void CDiagnosticsFileWriter::WriteDevices(const SDiagnosticsFacts& f) {
  for (const SDiagnosticsDevice& d : f.m_devices) {
    std::string line = d.m_name + (d.m_bOptional ? " (optional)" : "");
    if (!d.m_status.empty()) line += ", Status = " + d.m_status;
    if (!d.m_application.empty()) line += ", Application Firmware = " + d.m_application;
    if (!d.m_loader.empty()) line += ", Loader Firmware = " + d.m_loader;
    WriteLine("%s", line.c_str());
  }
}

void CDiagnosticsFileWriter::WriteMachine(const SDiagnosticsFacts& f) {
  const int t = f.m_machineType;
  Section("|  Machine Information             |");
  WriteLine("Machine Type = %s", f.m_subClassName.c_str());
  WriteLine("Machine Name = %s", f.m_machineName.c_str());
  if (t == eForemansTruck) WriteLine("Antenna Type = %s", f.m_antennaSetting == 85 ? "Talvex" : "Centered w/13inch GP");
  const char* left = f.m_leftMastType.c_str();
  const char* right = f.m_rightMastType.c_str();
  // A single mast in the center or on the cab takes its type from the left-mast field. In case 7
  // that field describes the center mast and the right field the right one. A code outside 0 to 7
  // writes no line.
  switch (f.m_mastMounting) {
    case 0: WriteLine("No masts mounted"); break;
    case 1: WriteLine("%s on left", left); break;
    case 2: WriteLine("%s on right", right); break;
    case 3: WriteLine("%s on center", left); break;
    case 4: WriteLine("%s on cab", left); break;
    case 5: WriteLine("%s on left, %s on right", left, right); break;
    case 6: WriteLine("%s on left, %s on center", left, right); break;
    case 7: WriteLine("%s on center, %s on right", left, right); break;
    default: break;
  }
  if (t == eGeneric) WriteLine(f.m_bPitchFixed ? "Pitch = Fixed (level)" : "Pitch = Calculated");
  if (f.m_bHasDataRadio) {
    switch (f.m_radioType) {
      case 0: WriteLine("Radio = Corvane"); break;
      case 1: WriteLine("Radio = Third party"); break;
      case 2: WriteLine("Radio = QWK09X Internal"); break;
      default:
        WriteLine("Radio = Unknown");
        OfficeLog(eTraceFatal, "Unknown radio type");
        break;
    }
  }
  if (IsDozerOrRubberTyreDozerType(t) || t == eGeneric)
    WriteLine(f.m_bBladeAngled ? "Blade = Angled" : "Blade = Straight");
  // Valve lines need at least one configured control, and the sideshift line needs bit 2 as well:
  // a mask of 5 gives the main valve alone, a mask of 6 gives both. Valve type 7 changes the label
  // and leaves the name as it is.
  if (f.m_configuredControls != 0) {
    if (f.m_valveType == 7)
      WriteLine("Valve Interface = %s", f.m_valveName.c_str());
    else
      WriteLine("Valve Type = %s", f.m_valveName.c_str());
    if (f.m_configuredControls & 2) {
      if (f.m_sideshiftValveType == 7)
        WriteLine("Sideshift/Horizontal Valve Interface = %s", f.m_sideshiftValveName.c_str());
      else
        WriteLine("Sideshift Valve Type = %s", f.m_sideshiftValveName.c_str());
    }
  }
  WriteLine(f.m_bLightbars ? "Lightbars = Enabled" : "Lightbars = Disabled");
  WriteDevices(f);
}

// The first mask that holds the bit wins, in the order auto, inactive auto, manual. With
// m_autoControls 4 and m_manualControls 5, and no inactive bits, bit 4 reads Auto and bit 1 reads
// Manual. A bit in none of the masks reads Not Configured.
void CDiagnosticsFileWriter::WriteControlLine(const SDiagnosticsFacts& f, const char* name, unsigned bit) {
  const char* state = (f.m_autoControls & bit)           ? "Auto"
                      : (f.m_inactiveAutoControls & bit) ? "Inactive Auto"
                      : (f.m_manualControls & bit)       ? "Manual"
                                                         : "Not Configured";
  WriteLine("%s Controls = %s", name, state);
}

void CDiagnosticsFileWriter::WriteStatus(const SDiagnosticsFacts& f) {
  const int t = f.m_machineType;
  Section("|  Machine Status                  |");
  for (const std::string& line : f.m_positionStatusLines) WriteLine("%s", line.c_str());
  for (const std::string& line : f.m_guidanceLines) WriteLine("%s", line.c_str());
  if (f.m_horizontalOffset) WriteLine("Horizontal Offset = %s", f.m_horizontalOffset->c_str());
  if (f.m_bUsesDesigns) WriteLine("Design = %s", f.m_design.empty() ? "None" : f.m_design.c_str());
  // Bits 4 and 1 carry two meanings: lift and tilt in one setup, left and right lift in the other.
  // Lift and tilt takes precedence if both flags are set, and with neither flag no line is written
  // here.
  if (f.m_bLiftAndTilt) {
    WriteControlLine(f, "Lift", 4);
    WriteControlLine(f, "Tilt", 1);
  } else if (f.m_bTwoLiftSides) {
    WriteControlLine(f, "Left Lift", 4);
    WriteControlLine(f, "Right Lift", 1);
  }
  if (IsGraderFamilyType(t)) WriteControlLine(f, "Sideshift", 2);
  WriteLine("Current Bolt Hole = %d", f.m_boltHole);
  WriteLine("GPS Accuracy Mode = %s", f.m_accuracyMode == 0   ? "Fine"
                                      : f.m_accuracyMode == 1 ? "Medium"
                                      : f.m_accuracyMode == 2 ? "Coarse"
                                                              : "");
  WriteLine("Production Reporting = %s", f.m_bProductionReporting ? "On" : "Off");
  // Excavators get no valve speed lines, so anything added below this return does not reach them.
  if (IsExcavatorFamilyType(t)) return;
  if (f.m_b3DGuidance) {
    WriteLine("Left Valve Speed = %d", ValveSpeedPercent(f.m_valveSpeeds3D[0]));
    WriteLine("Right Valve Speed = %d", ValveSpeedPercent(f.m_valveSpeeds3D[1]));
    WriteLine("Aux Valve Speed = %d", ValveSpeedPercent(f.m_valveSpeeds3D[2]));
  } else {
    WriteLine("Left Valve Speed = %d", ValveSpeedPercent(f.m_valveSpeeds2D[0]));
    WriteLine("Right Valve Speed = %d", ValveSpeedPercent(f.m_valveSpeeds2D[1]));
  }
}

void CDiagnosticsFileWriter::WriteBoltHoles(const SDiagnosticsFacts& f) {
  for (const SDiagnosticsBoltHole& hole : f.m_boltHoles) {
    char title[64];
    std::snprintf(title, sizeof title, "|  Mast Measureup Bolt Hole %d      |", hole.m_position);
    Section(title);
    WriteLine("Mast Height To = %s", MastHeightReferenceName(hole.m_heightReference));
    // Not Calibrated covers an absent offset as well as one FormatValueOrText finds out of range.
    // The string that function returns lives until the end of the whole call, so its c_str() is
    // still valid inside WriteLine.
    WriteLine("Linked Calibration Offset\t\t\t= %s",
              hole.m_linkedOffset ? FormatValueOrText(*hole.m_linkedOffset, "Not Calibrated", "m").c_str()
                                  : "Not Calibrated");
    bool second = false;
    for (const SDiagnosticsMastSide& s : hole.m_sides) {
      const char* side = s.m_side.c_str();
      WriteLine("%s UW755 Lean In From BladeTip\t\t= %.3f", side, s.m_leanIn);
      WriteLine("%s UW755 Lean Back\t\t\t\t= %.3f", side, s.m_leanBack);
      WriteLine("%s Mast Back From Cutting Edge Bolts\t\t= %.3fm", side, s.m_back);
      if (second)
        WriteLine("%s Mast Above Cutting Edge Bolts\t\t= %.3fm", side, s.m_above);
      else
        WriteLine("%s Mast above Cutting Edge Bolts\t\t= %.3fm", side, s.m_above);
      WriteLine("%s Mast In From Blade Tip\t\t\t= %.3fm", side, s.m_in);
      second = true;
    }
  }
}

void CDiagnosticsFileWriter::WriteMastMeasureup(const SDiagnosticsFacts& f) {
  Section("|  Mast Measureup                  |");
  WriteLine("Mast Height To = %s", MastHeightReferenceName(f.m_mastHeightReference));
  WriteLine("Left Mast Type = %s", f.m_leftMastType.c_str());
  WriteLine("Right Mast Type = %s", f.m_rightMastType.c_str());
  WriteLine("Mast Mounting Location = %s", f.m_mastMountingName.c_str());
  WriteLine("Left UW755 Lean In From Front = %.3f", f.m_leftLeanIn);
  WriteLine("Left UW755 Lean Back = %.3f", f.m_leftLeanBack);
  WriteLine("Right UW755 Lean In From Front = %.3f", f.m_rightLeanIn);
  WriteLine("Right UW755 Lean Back = %.3f", f.m_rightLeanBack);
  WriteLine("Variable Blade Angle = %s", YesNo(f.m_bVariableBladeAngle));
  // The mast and antenna arrays hold the distances back, above and in, in that order.
  WriteLine("Left Mast Back From Cutting Edge Bolts\t\t= %s", MetresOrNotSet(f.m_leftMast[0]).c_str());
  WriteLine("Left Mast above Cutting Edge Bolts\t\t= %s", MetresOrNotSet(f.m_leftMast[1]).c_str());
  WriteLine("Left Mast In From Blade Tip\t\t\t= %s", MetresOrNotSet(f.m_leftMast[2]).c_str());
  WriteLine("Right Mast Back From Cutting Edge Bolts\t\t= %s", MetresOrNotSet(f.m_rightMast[0]).c_str());
  WriteLine("Right Mast Above Cutting Edge Bolts\t\t= %s", MetresOrNotSet(f.m_rightMast[1]).c_str());
  WriteLine("Right Mast In From Blade Tip\t\t\t= %s", MetresOrNotSet(f.m_rightMast[2]).c_str());
  WriteLine("Centre Antenna Back From Cutting Edge Bolts\t= %s", MetresOrNotSet(f.m_centreAntenna[0]).c_str());
  WriteLine("Centre Mast Above Cutting Edge Bolts\t\t= %s", MetresOrNotSet(f.m_centreAntenna[1]).c_str());
  WriteLine("Centre Antenna In From Blade Tip\t\t= %s", MetresOrNotSet(f.m_centreAntenna[2]).c_str());
}

void CDiagnosticsFileWriter::WriteBladeDimensions(const SDiagnosticsFacts& f) {
  Section("|  Blade Dimensions                |");
  WriteLine("Blade Height = %.3fm", f.m_bladeHeight);
  WriteLine("Blade Width = %.3fm", f.m_bladeWidth);
  WriteLine("Valve Pivot Distance = %.3fm", f.m_valvePivot);
  WriteLine("Cutting Edge Depth = %.3fm", f.m_edgeDepth);
  WriteLine("Cutting Edge Angle = %.3f", f.m_edgeAngle);
  if (IsGraderFamilyType(f.m_machineType)) {
    // The cast keeps the comparison signed; against an unsigned size a negative value would turn
    // huge and read as Not Set. With 5 holes, 5 is printed and 6 reads Not Set.
    if (f.m_referenceBoltHole > static_cast<int>(f.m_boltHoles.size()))
      WriteLine("Reference Bolt Hole = Not Set");
    else
      WriteLine("Reference Bolt Hole = %d", f.m_referenceBoltHole);
  } else {
    WriteLine("Minimum Blade to Pitch Angle = %.3f", f.m_minBladeToPitch);
    WriteLine("Blade Width Tolerance = %.3f", f.m_bladeWidthTolerance);
  }
}

void CDiagnosticsFileWriter::WriteMachineMeasureup(const SDiagnosticsFacts& f) {
  const int t = f.m_machineType;
  Section("|  Machine Measureup               |");
  WriteLine("Ripper Back From Blade = %.3fm", f.m_ripperBack);
  WriteLine("Ripper Width = %.3fm", f.m_ripperWidth);
  WriteLine("Ripper Offset = %.3fm", f.m_ripperOffset);
  if (!IsDozerOrRubberTyreDozerType(t)) {
    WriteLine("Machine Front Forward Of Blade = %.3fm", f.m_frontForward);
    WriteLine("Machine Body Back From Blade = %.3fm", f.m_bodyBack);
  }
  if (t == eGrader && f.m_bTindrell) WriteLine("A-Frame length = %.3fm", f.m_aFrameLength);
}

void CDiagnosticsFileWriter::WriteValveCalibrationTables(const SDiagnosticsFacts& f) {
  for (const SDiagnosticsValveTable& table : f.m_valveTables) {
    if (table.m_entries.empty()) continue;
    const SDiagnosticsTime& s = table.m_stamp;
    Section("|  Valve Calibration Table         |");
    WriteLine("Valve Calibration Date = %02u %s %04u %u:%02u:%02u", s.m_day, GetMonthAbbreviation(s.m_month), s.m_year,
              s.m_hour, s.m_minute, s.m_second);
    WriteLine("%s\t\t\t\t%s", table.m_name.c_str(), table.m_name.c_str());
    WriteLine("Raise\t\t\t\tLower");
    WriteLine("Velocity\tCommand\t\tVelocity\tCommand");
    // Raise and lower values share a row. The mask shows a command as an unsigned byte, so a
    // stored -1 prints as 255.
    for (const SDiagnosticsValveTable::SEntry& e : table.m_entries)
      WriteLine("%d\t\t%d\t\t%d\t\t%d", e.m_raiseVelocity, e.m_raiseCommand & 0xFF, e.m_lowerVelocity,
                e.m_lowerCommand & 0xFF);
  }
}

void CDiagnosticsFileWriter::WriteExcavator(const SDiagnosticsFacts& f) {
  auto side = [](bool right) { return right ? "Right" : "Left"; };
  Section("|  Sensor Orientation              |");
  WriteLine("Boom Sensor Side = %s", side(f.m_boomRight));
  WriteLine("VA Boom Sensor Side = %s", side(f.m_vaBoomRight));
  WriteLine("Stick Sensor Side = %s", side(f.m_stickRight));
  WriteLine("Laser Catcher Present = %s", YesNo(f.m_bLaserCatcher));
  WriteLine("Laser Catcher Connector = %s", f.m_bCatcherUp ? "Up" : "Down");

  Section("|  Machine Measureup               |");
  // These strings are used as formats, so each needs exactly one floating-point conversion. Their
  // position decides which length they print.
  std::vector<const char*> names = {"Boom Lateral Offset = %.3fm", "Boom Reach Offset = %.3fm"};
  // The VA boom has two lengths where the plain boom has one, so the stick length sits at index 4
  // or at index 3. m_excavatorLengths must be filled for the same choice, or the values after the
  // boom land under the wrong names.
  if (f.m_bVABoom) {
    names.push_back("Length A-B1 Boom = %.3fm");
    names.push_back("Length B1-B VA Boom = %.3fm");
  } else {
    names.push_back("Length A-B Boom = %.3fm");
  }
  for (const char* name :
       {"Length B-G Stick = %.3fm", "Length D-G = %.3fm", "Length D-F = %.3fm", "Length F-H = %.3fm",
        "Length G-H = %.3fm", "Length G-I = %.3fm", "Length G-J = %.3fm", "Length B-J = %.3fm", "Length F-G = %.3fm",
        "Length B-L Stick Pivot to Center of Laser Catcher = %.3fm",
        "Length L-M Laser Catcher to Stick Center Line = %.3fm", "Machine Width = %.3fm",
        "Height of Boom Pin Above Ground = %.3fm", "Boom Range Pole Target To Boom Centerline = %.3fm"})
    names.push_back(name);
  // Names without a value print 0.000m; values beyond the last name are not printed.
  for (size_t i = 0; i < names.size(); ++i)
    WriteLine(names[i], i < f.m_excavatorLengths.size() ? f.m_excavatorLengths[i] : 0.0);
  static constexpr const char* kPoints[10] = {"LeftMast",
                                              "RightMast",
                                              "LeftMastOffset",
                                              "RightMastOffset",
                                              "LeftBucketTipCentre",
                                              "RightBucketTipCentre",
                                              "LeftBoomPivotRHS",
                                              "RightBoomPivotRHS",
                                              "LeftCentreOfRotation",
                                              "RightCentreOfRotation"};
  // Reads entries 0 to 9, so m_points must hold ten, in the order of kPoints.
  for (int i = 0; i < 10; ++i) WriteLine("%s: (N, E,  E) %s", kPoints[i], Format3DPoint(f.m_points[i]).c_str());

  Section("|  Sensor Calibration              |");
  for (const std::string& line : f.m_sensorCalibrationLines) WriteLine("%s", line.c_str());

  Section("|  Bucket Definitions              |");
  const int buckets = static_cast<int>(f.m_buckets.size());
  for (int i = 0; i < buckets; ++i) {
    const SDiagnosticsBucket& b = f.m_buckets[i];
    const char* n = b.m_name.c_str();
    WriteLine("Bucket %d of %d = \"%s\" %s", i + 1, buckets, n, b.m_bCurrent ? "(Current Bucket)" : "");
    WriteLine("\"%s\" LengthB(G-H) = %.3fm", n, b.m_lengthB);
    WriteLine("\"%s\" LengthC(G-I) = %.3fm", n, b.m_lengthC);
    WriteLine("\"%s\" LengthA(G-J) = %.3fm", n, b.m_lengthA);
    WriteLine("\"%s\" Width = %.3fm", n, b.m_width);
    // An absent length prints without a unit, in the %g form of the value that
    // FormatCoordinateOrNull treats as missing.
    auto optional = [](const std::optional<double>& v) {
      if (!v) return std::string("1e+308");
      char text[64];
      std::snprintf(text, sizeof text, "%.3fm", *v);
      return std::string(text);
    };
    WriteLine("\"%s\" Length jk = %s", n, optional(b.m_jk).c_str());
    WriteLine("\"%s\" Length Gi = %s", n, optional(b.m_gi).c_str());
    WriteLine("\"%s\" Length Gj = %s", n, optional(b.m_gj).c_str());
    WriteLine("\"%s\" TiltMechanismStyle = %s", n,
              b.m_tiltStyle == 1   ? "On Bucket"
              : b.m_tiltStyle == 2 ? "On Quick Hitch"
                                   : "No Tilt");
    WriteLine("\"%s\" TiltAxisAngleAdjustment = %.3fm", n, b.m_tiltAxisAdjustment);
    WriteLine("\"%s\" TiltCalibration = %.3fm", n, b.m_tiltCalibration);
    WriteLine("\"%s\" NegateRollSensorReadings = %s", n, YesNo(b.m_bNegateRoll));
    WriteLine("\"%s\" OffsetRollSensorReadings = %s", n, YesNo(b.m_bOffsetRoll));
  }

  Section("|  Profile Definitions             |");
  const int profiles = static_cast<int>(f.m_profiles.size());
  for (int i = 0; i < profiles; ++i) {
    const SDiagnosticsProfile& p = f.m_profiles[i];
    WriteLine("Profile %d of %d: \"%s\"", i + 1, profiles, p.m_name.c_str());
    // Steps are offsets from the previous point, starting at {0, 0}, and the report shows running
    // sums: steps {1, 0} and {0.5, 2} print as {1.000, 0.000} and {1.500, 2.000}.
    double x = 0, y = 0;
    const int points = static_cast<int>(p.m_steps.size());
    for (int k = 0; k < points; ++k) {
      x += p.m_steps[k].first;
      y += p.m_steps[k].second;
      WriteLine("%s\\Point %d of %d = {%.3f, %.3f}", p.m_name.c_str(), k + 1, points, x, y);
    }
  }
}

void CDiagnosticsFileWriter::WriteRadio(const SDiagnosticsFacts& f) {
  Section("|Coordinates of Blade Tip w/ Focus |");
  if (f.m_focus) {
    WriteLine("Northing = %.5fm", f.m_focus->m_y);
    WriteLine("Easting  = %.5fm", f.m_focus->m_x);
    WriteLine("Height   = %.5fm", f.m_focus->m_z);
  } else {
    WriteLine("Failed to retreive a machine position");
  }
  Section("|  Radio Settings                  |");
  // A stored 0 prints as 0 and stays distinct from Not Present.
  auto present = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("Not Present"); };
  WriteLine("450MHz Channel = %d", f.m_channel450);
  WriteLine("900 MHz Network Number= %s", present(f.m_network900).c_str());
  WriteLine("2400 MHz GPS Network Number= %s", present(f.m_gps2400).c_str());
  WriteLine("2400 MHz ZWJ Network Number = %s", present(f.m_zwj2400).c_str());
  WriteLine("Wireless Comms Enabled = %s", YesNo(f.m_bWirelessComms));
}

// ---- The file ---------------------------------------------------------------------------------------

int CreateZOLKDiagFile(const std::string& hostRoot, const SDiagnosticsFileQueries& queries, std::string* name,
                       std::string* path) {
  // Taken once and used for both the name and the contents, so the time in the file name equals
  // the time in the header. Name and path are set before the checks and hold their values on a
  // failure return too.
  const SDiagnosticsFacts facts = GatherDiagnosticsFacts();
  *name = DiagnosticsFileName(facts.m_utc);
  *path = (std::filesystem::path(hostRoot) / *name).string();
  // Comes before the open because wb would empty a file that is being sent. A transfer query that
  // is not set counts as no transfer, and a card query that is not set as a card present. The
  // results are 7 in transfer, 3 no card, 14 too little room, 11 open or write failure, 0 success.
  if (queries.m_isInTransfer && queries.m_isInTransfer(*path)) return 7;
  if (queries.m_cardPresent && !queries.m_cardPresent()) {
    OfficeLog(eTraceInfo, "CreateZOLKDiagFile: No data card.");
    return 3;
  }
  uint64_t available = 0;
  if (queries.m_freeBytes) {
    available = queries.m_freeBytes();
  } else {
    struct statvfs vfs {};
    // If statvfs fails, available stays 0 and the call ends with code 14. f_bavail counts units of
    // f_frsize bytes; f_bsize steps in where that size is reported as 0.
    if (statvfs(hostRoot.c_str(), &vfs) == 0)
      available = static_cast<uint64_t>(vfs.f_bavail) * (vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize);
  }
  if (available < kRoomNeeded) {
    OfficeLog(eTraceError, "CreateZOLKDiagFile: Not enough data card space to create diag file.");
    return 14;
  }
  std::FILE* file = std::fopen(path->c_str(), "wb");
  if (file == nullptr) {
    OfficeLog(eTraceError, "Exception opening %s file, cause = %d", path->c_str(), errno);
    return 11;
  }
  // The order of the tests below matters: fflush hands the stdio buffer to the kernel, and fsync
  // then forces it to the device.
  CDiagnosticsFileWriter writer(file, false);
  writer.WriteAll(facts);
  // A short file is never sent as good: every line, the flush and the sync must succeed.
  const bool good = writer.IsGood() && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
  // Closed in either case, so a failed write does not leak the handle. A close error alone also
  // makes the file bad.
  const bool closed = std::fclose(file) == 0;
  if (!good || !closed) {
    OfficeLog(eTraceError, "Exception writing %s file, cause = %d", path->c_str(), errno);
    // The error_code overload reports a file system error without throwing, so a failed removal
    // still ends in code 11.
    std::error_code error;
    std::filesystem::remove(*path, error);
    return 11;
  }
  return 0;
}
