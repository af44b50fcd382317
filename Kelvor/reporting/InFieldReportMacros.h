#pragma once
// The macro table of the in-field compaction report: the machine's and the report settings'
// values, fixed texts (serial number, TAB, units, the compaction value's name, the site design),
// and with a report response its data: start and end times and the duration, stations, area,
// averages, lift thicknesses, pass-count and compaction-value rows, and the weak and under-passed
// areas. Without a response (a test print) only the settings and fixed macros are there.

#include <memory>
#include <string>

#include "Kelvor/reporting/TemplateMacros.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/units/Utilities.h"

class CInFieldCompactionReportResponse;

namespace reporting {

// What the macros read beside the settings; the defaults are the program's.
struct SInFieldReportFacts {
  int m_nDistanceUnits = -1;            // -1: "Display.Units.Distance"
  double m_dUtcOffsetHours = kNoValue;  // 1e308: "Display.Units.UTCOffset"
  int m_nStationFormat = -1;            // -1: "Display.Units.Station"
  std::string m_strSerial;              // empty: the control box serial
  std::string m_strKZQName;             // empty: string 3345 through the brand mapping
  int64_t m_nReportTime = -1;           // -1: the response's report time
};

class CInFieldReportMacros : public CTemplateMacros {
 public:
  using SFacts = SInFieldReportFacts;

  explicit CInFieldReportMacros(std::shared_ptr<const CInFieldCompactionReportResponse> report,
                                SFacts facts = SFacts());

 private:
  void AddSettingsMacros();
  void AddFixedMacros();
  void AddReportDataMacros(const CInFieldCompactionReportResponse& report);
  void AddDateTimeMacros(const std::string& prefix, int64_t time);
  void AddPassCountMacros(const CInFieldCompactionReportResponse& report);
  void AddBandMacros(const CInFieldCompactionReportResponse& report);
  void AddAreaMacros(const char* name, const CInFieldCompactionReportResponse& report, bool passes);
  std::string Distance(double metres, int decimals) const;
  std::string StationText(double metres) const;

  std::shared_ptr<const CInFieldCompactionReportResponse> m_pReport;
  SFacts m_facts;
  CDistanceUnitsDescriptor m_units;
  int m_nOffsetMinutes = 0;
  int m_nTarget = 0;
};

}  // namespace reporting
