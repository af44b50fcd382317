/*
 * Turns the settings, fixed facts and compaction statistics into named text macros for a report
 * template. The constructor does all the work: it settles the units and time offset, then adds the
 * settings, the fixed facts and, given a report, its data. Single values become global macros,
 * while repeated rows use a group number that starts at 0. Lengths and areas are converted from
 * metres with the m_units factor, and compaction values from tenths to whole units. Later steps
 * rely on members set by earlier ones, so the order of the calls matters.
 */
#include "Kelvor/reporting/InFieldReportMacros.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "Kelvor/coverage/CompactionStatistics.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "SharedLib/format/StationFormatter.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/ResourceString.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineSections.h"

namespace reporting {

namespace {

namespace C = regid::Coverage;

constexpr UINT kMinutes = 3377;
constexpr UINT kSeconds = 3378;
constexpr UINT kKZQ = 3345;
constexpr UINT kNone = 5635;

// The arguments go through a C variadic call, so a std::string must be passed as c_str(). Results
// are limited to 255 characters; longer text is cut.
template <class... T>
std::string Format(const char* format, T... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string OneDecimal(double value) { return Format("%.1f", value); }

// Both 0 and 2147483647 count as "no time". Dates then show dashes and the duration stays empty.
bool IsValidTime(int64_t time) { return time != 0 && time != 2147483647; }

}  // namespace

// Units and offset must be set first because the Add methods use them. AddSettingsMacros also has
// to precede the report data, since AddBandMacros needs its m_nTarget. With a null report the data
// macros are simply not defined.
CInFieldReportMacros::CInFieldReportMacros(std::shared_ptr<const CInFieldCompactionReportResponse> report, SFacts facts)
    : m_pReport(std::move(report)), m_facts(std::move(facts)) {
  // A fact that is given wins over the stored setting; a negative unit means that none was given.
  const int units = m_facts.m_nDistanceUnits >= 0 ? m_facts.m_nDistanceUnits : GetDistanceUnits();
  MakeDistanceUnitsDescriptor(units, false, &m_units);
  const double hours =
      m_facts.m_dUtcOffsetHours != kNoValue ? m_facts.m_dUtcOffsetHours : ReadStoreDouble("Display.Units.UTCOffset");
  // Kept in whole minutes so that offsets with part hours work: 5.75 hours give 345 and -3.5 give
  // -210. Without a stored offset, times stay in UTC.
  m_nOffsetMinutes = hours == kNoValue ? 0 : static_cast<int>(hours * 60);
  AddSettingsMacros();
  AddFixedMacros();
  if (m_pReport) AddReportDataMacros(*m_pReport);
}

std::string CInFieldReportMacros::Distance(double metres, int decimals) const {
  return Format("%.*f %s", decimals, metres * m_units.m_dFactor, m_units.m_strLabel.c_str());
}

// Expects metres and converts them before formatting. Equal minimum and maximum decimals force
// exactly one, and the rounding offset is updated after that change and before Format.
std::string CInFieldReportMacros::StationText(double metres) const {
  const int format = m_facts.m_nStationFormat >= 0 ? m_facts.m_nStationFormat : ReadStoreInt("Display.Units.Station");
  Formatters::Station station(static_cast<EStationFormatType>(format));
  station.m_nMaxDecimals = station.m_nMinDecimals = 1;
  station.UpdateRoundingOffset();
  return station.Format(metres * m_units.m_dFactor);
}

void CInFieldReportMacros::AddSettingsMacros() {
  // Areas need the factor twice: in feet, 1 square metre becomes 3.28 * 3.28, about 10.8.
  const double square = m_units.m_dFactor * m_units.m_dFactor;
  AddGlobalMacro("Machine", ReadString(ESection::eMachineApplication, regid::MachineApplication::MachineName));
  AddGlobalMacro("Target Pass Count", Format("%i", ReadByte(ESection::eCoverage, C::CoverageRequiredPasses)));
  // Stored in tenths and cut to a whole number: 705 gives 70. AddBandMacros computes its limits
  // from this cut value.
  m_nTarget = static_cast<int>(ReadUShort(ESection::eCoverage, C::CoverageTargetKZQ) * 0.1);
  AddGlobalMacro("Target KZQ", Format("%i", m_nTarget));
  AddGlobalMacro("Target Lift Thickness", Distance(ReadDouble(ESection::eCoverage, C::MaxLiftThickness), 3));
  AddGlobalMacro("Layer", Format("%i", ReadByte(ESection::eCoverage, C::InFieldReportLayerNumber)));
  AddGlobalMacro("Max Filter Areas", Format("%i", ReadByte(ESection::eCoverage, C::InFieldReportNumberOfAreas)));
  AddGlobalMacro("Low KZQ Filter Area",
                 Format("%.1f %s\xC2\xB2", ReadDouble(ESection::eCoverage, C::InFieldReportAreaSize) * square,
                        m_units.m_strLabel.c_str()));
  AddGlobalMacro("Low Pass Filter Area",
                 Format("%.1f %s\xC2\xB2", ReadDouble(ESection::eCoverage, C::InFieldReportAreaSizePassCount) * square,
                        m_units.m_strLabel.c_str()));
}

void CInFieldReportMacros::AddFixedMacros() {
  AddGlobalMacro("Serial Number",
                 m_facts.m_strSerial.empty() ? GetControlBoxSerial().m_strSerial : m_facts.m_strSerial);
  // The macro name is a backslash followed by the letter t, and its value is a real tab, which
  // lets a template ask for column alignment.
  AddGlobalMacro("\\t", "\t");
  AddGlobalMacro("Units", m_units.m_strLabel);
  AddGlobalMacro("KZQ", m_facts.m_strKZQName.empty() ? LoadBrandedString(kKZQ) : m_facts.m_strKZQName);
  std::string design = ReadString(ESection::eNavigation, regid::Navigation::LoadedFile);
  // Reduces \d\Road.dxf to Road. The folder goes first, so that a dot in a folder name is not
  // taken for the extension. A value without a backslash is used unchanged.
  const size_t slash = design.rfind('\\');
  if (slash != std::string::npos) {
    design = design.substr(slash + 1);
    const size_t dot = design.rfind('.');
    if (dot != std::string::npos) design.resize(dot);
  }
  AddGlobalMacro("Site Design", design);
}

// Defines the same four names whether or not the time is valid, so a template finds them in either
// case.
void CInFieldReportMacros::AddDateTimeMacros(const std::string& prefix, int64_t time) {
  if (!IsValidTime(time)) {
    AddGlobalMacro(prefix + " Year", "----");
    AddGlobalMacro(prefix + " Month", "--");
    AddGlobalMacro(prefix + " Day", "--");
    AddGlobalMacro(prefix + " Time", "--:--:--");
    return;
  }
  // The times are UTC seconds; the display offset makes them the site's time.
  const time_t shifted = static_cast<time_t>(time + static_cast<int64_t>(m_nOffsetMinutes) * 60);
  std::tm parts{};
  // The offset is already added, so the UTC conversion is used; a local conversion would shift the
  // time a second time. Years count from 1900 and months from 0, hence the additions below.
  gmtime_r(&shifted, &parts);
  AddGlobalMacro(prefix + " Year", Format("%04i", parts.tm_year + 1900));
  AddGlobalMacro(prefix + " Month", Format("%02i", parts.tm_mon + 1));
  AddGlobalMacro(prefix + " Day", Format("%02i", parts.tm_mday));
  AddGlobalMacro(prefix + " Time", Format("%02i:%02i:%02i", parts.tm_hour, parts.tm_min, parts.tm_sec));
}

void CInFieldReportMacros::AddReportDataMacros(const CInFieldCompactionReportResponse& report) {
  const int64_t start = report.GetFirstPassTime();
  const int64_t end = m_facts.m_nReportTime >= 0 ? m_facts.m_nReportTime : report.GetReportTime();
  AddDateTimeMacros("Start", start);
  AddDateTimeMacros("End", end);
  std::string duration;
  // The duration stays empty if either time is missing or the end lies before the start. From 60
  // seconds on only whole minutes are shown: 7325 seconds give 122, while 59 seconds stay in
  // seconds.
  if (IsValidTime(start) && IsValidTime(end) && end >= start) {
    const int64_t d = end - start;
    duration = d / 60 >= 1 ? Format("%d ", static_cast<int>(d / 60)) + LoadResourceString(kMinutes)
                           : Format("%d ", static_cast<int>(d)) + LoadResourceString(kSeconds);
  }
  AddGlobalMacro("Duration", duration);
  const auto station = [this](const CInFieldCompactionReportResponse::SGuidanceEntry& entry) {
    return entry.m_bEmpty || entry.m_dStation == kNoValue ? std::string() : StationText(entry.m_dStation);
  };
  AddGlobalMacro("Start Station", station(report.m_lowest));
  AddGlobalMacro("End Station", station(report.m_highest));
  AddGlobalMacro(
      "Total Area",
      Format("%s %s\xC2\xB2", OneDecimal(report.GetCoveredArea() * m_units.m_dFactor * m_units.m_dFactor).c_str(),
             m_units.m_strLabel.c_str()));
  AddGlobalMacro("Avg Pass Count", Format("%.1f", report.GetMeanPassCount()));
  AddGlobalMacro("Avg KZQ", OneDecimal(report.GetMeanKZQ() / 10));
  const SRunningStatistics& lift = report.m_lift;
  // Without any lift sample the text is empty, so the initial minimum and maximum never reach the
  // report.
  const auto liftText = [&](double metres) {
    return lift.m_nCount == 0 || metres == kNoValue ? std::string() : Distance(metres, m_units.m_nDecimals);
  };
  AddGlobalMacro("Avg Lift Thickness", liftText(lift.m_nCount ? lift.m_dSum / lift.m_nCount : kNoValue));
  AddGlobalMacro("Max Lift Thickness", liftText(lift.m_dMax));
  AddGlobalMacro("Min Lift Thickness", liftText(lift.m_dMin));
  AddGlobalMacro("Over Lift Percent",
                 Format("%3.0f%%", ReadDouble(ESection::eCoverage, C::InFieldReportOverLiftPercent)));
  AddGlobalMacro("Low Pass Filter Passes", Format("%i", ReadByte(ESection::eCoverage, C::InFieldReportPassCount)));
  // The share is taken of the cells with a lift value, not of all covered cells: 5 of 77 shows as
  // 6%. With no such cell it is 0, which avoids a division by zero.
  AddGlobalMacro("Over Lift Ratio",
                 Format("%3.0f%%", lift.m_nCount ? 100.0 * report.m_nOverLiftCells / lift.m_nCount : 0.0));
  AddPassCountMacros(report);
  AddBandMacros(report);
  AddAreaMacros("Low KZQ", report, false);
  AddAreaMacros("Low Pass", report, true);
}

void CInFieldReportMacros::AddPassCountMacros(const CInFieldCompactionReportResponse& report) {
  const int target = ReadByte(ESection::eCoverage, C::CoverageRequiredPasses);
  // Groups count from 0 and passes from 1, with one more row for everything above the target. A
  // target of 6 gives "=1" to "=6" and then ">6", seven rows.
  for (int i = 1; i <= target + 1; ++i) {
    AddMacro("Pass Count", i - 1, i <= target ? Format("=%i", i) : Format(">%i", target));
    AddMacro("Pass Count Percent", i - 1, Format("%3.0f%%", report.GetPassCountPercent(i)));
  }
  // The shorter table merges the lower half into its first row. For a target of 6 the rows are
  // "<=3", "=4", "=5", "=6" and ">6"; below 4 it is not defined.
  if (target < 4) return;
  const int half = target / 2;
  double share = 0;
  // Adds the unrounded percentages, so rounding happens once for the merged row.
  for (int i = 1; i <= half; ++i) share += report.GetPassCountPercent(i);
  AddMacro("Pass Count Half Bin", 0, Format("<=%i", half));
  AddMacro("Pass Count Percent Half Bin", 0, Format("%3.0f%%", share));
  int group = 1;
  for (int i = half + 1; i <= target + 1; ++i, ++group) {
    AddMacro("Pass Count Half Bin", group, i <= target ? Format("=%i", i) : Format(">%i", target));
    AddMacro("Pass Count Percent Half Bin", group, Format("%3.0f%%", report.GetPassCountPercent(i)));
  }
}

void CInFieldReportMacros::AddBandMacros(const CInFieldCompactionReportResponse& report) {
  const CRegEntryID* scales[4] = {&C::KZQScale4, &C::KZQScale3, &C::KZQScale2, &C::KZQScale1};
  int t[4];
  // Each scale is a percentage of the target, cut to a whole number. With a target of 70, scales
  // of 70, 80, 90 and 100 give 49, 56, 63 and 70, and so the rows " <49", "49-56", "56-63",
  // "63-70" and " >70".
  for (int g = 0; g < 4; ++g) t[g] = static_cast<int>(ReadUShort(ESection::eCoverage, *scales[g]) * m_nTarget / 100.0);
  for (int g = 0; g <= 4; ++g) {
    std::string range = g == 0   ? Format(" <%2d", t[0])
                        : g == 4 ? Format(" >%2d", t[3])
                                 : Format("%2d-%2d", t[g - 1], t[g]);
    AddMacro("KZQ Percent Range", g, range + "$#=" + std::to_string(5 - g));
    // Rows and bins run in opposite directions: row 0 takes bin 4 and row 4 takes bin 0. The
    // number after "$#=" is the bin plus one, so the two must change together.
    AddMacro("KZQ Percent Value", g, Format("%3.0f%%", report.GetBinPercent(static_cast<size_t>(4 - g))));
  }
}

void CInFieldReportMacros::AddAreaMacros(const char* name, const CInFieldCompactionReportResponse& report,
                                         bool passes) {
  const std::string n = name;
  const auto& areas = passes ? report.GetUnderPassedAreas() : report.GetWeakAreas();
  const bool stations = report.m_bStationOffset;
  // With no areas neither heading macro is added, and the columns of both layouts are defined as
  // empty so that either row can be filled.
  if (areas.empty()) {
    AddMacro(n + " Idx", 0, LoadResourceString(kNone));
    AddMacro(n + " Avg", 0, "");
    // Either row layout shows "None" once.
    for (const char* part : {" Stn", " Offs", " Pos X", " Pos Y"}) AddMacro(n + part, 0, "");
    return;
  }
  // Only the heading of the layout in use is defined, matching the columns added in the loop.
  AddMacro(n + (stations ? " Stn Head" : " Pos Head"), 0, "");
  for (size_t k = 0; k < areas.size() && k < static_cast<size_t>(kMaxGroups); ++k) {
    const int group = static_cast<int>(k);
    const auto& area = areas[k];
    AddMacro(n + " Idx", group, std::to_string(k + 1));
    // Mean passes are shown as they are, while mean compaction values are in tenths: 245 becomes
    // 24.5.
    AddMacro(n + " Avg", group, passes ? Format("%.1f", area.m_dMean) : OneDecimal(area.m_dMean / 10));
    // The same two fields hold station and offset or x and y, depending on m_bStationOffset. All
    // are in metres and are converted for display.
    if (stations) {
      AddMacro(n + " Stn", group, StationText(area.m_dFirst));
      AddMacro(n + " Offs", group, OneDecimal(area.m_dSecond * m_units.m_dFactor));
    } else {
      AddMacro(n + " Pos X", group, OneDecimal(area.m_dFirst * m_units.m_dFactor));
      AddMacro(n + " Pos Y", group, OneDecimal(area.m_dSecond * m_units.m_dFactor));
    }
  }
}

}  // namespace reporting
