#pragma once
// A settable clock for the sky plot's tests and benchmarks, and the almanac fixtures: while a
// CSkyPlotClock exists the sky plot's GPS time reads its time instead of the system clock.

#include <cstdint>
#include <string>

#include "Kelvor/dialogs/skyplot/Almanac.h"
#include "Kelvor/dialogs/skyplot/GPSTime.h"

class CSkyPlotClock {
 public:
  explicit CSkyPlotClock(const CGPSWeekTime& now) {
    Set(now);
    skyplot::SetFileTimeSource(&Read);
  }
  ~CSkyPlotClock() { skyplot::SetFileTimeSource(nullptr); }
  CSkyPlotClock(const CSkyPlotClock&) = delete;
  CSkyPlotClock& operator=(const CSkyPlotClock&) = delete;

  static void Set(const CGPSWeekTime& now) { FileTime() = CGPSTimeStamp(now.m_nWeek, now.m_dSeconds).m_ullFileTime; }
  static void Advance(double seconds) { FileTime() += static_cast<uint64_t>(seconds * 1e7); }

 private:
  static uint64_t& FileTime() {
    static uint64_t fileTime = 0;
    return fileTime;
  }
  static uint64_t Read() { return FileTime(); }
};

// The almanac week of the fixtures (testdata/skyplot, made by make_almanac.py).
inline constexpr int kFixtureWeek = 1455;
inline constexpr double kFixtureCollectionTime = 518400.0;

// The almanac of a fixture file, loaded at a time when it is fresh.
inline std::map<int, CAlmanacRecord> ReadFixtureRecords(const std::string& path) {
  std::map<int, CAlmanacRecord> records;
  CAlmanacFileReader::Read(path, &records);
  return records;
}
