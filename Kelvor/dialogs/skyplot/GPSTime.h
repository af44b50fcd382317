#pragma once
// GPS time in the two forms the sky plot computes with: week and seconds of week, and seconds
// since the GPS epoch (6 January 1980) beside the file time. Leap seconds are not applied: the
// system clock's UTC is taken as GPS time. The clock can be replaced, so tests and benchmarks run
// at a time of their choosing.

#include <cstdint>

namespace skyplot {

inline constexpr uint64_t kGPSEpochFileTime = 119604384000000000ULL;  // 100 ns units since 1601
inline constexpr uint64_t kFileTimePerWeek = 6048000000000ULL;
inline constexpr double kSecondsPerWeek = 604800.0;

// The system clock as a file time; 0 when it cannot be read.
using FileTimeSource = uint64_t (*)();
// Replaces the clock (null: the system clock again). For tests: the program keeps the system clock.
void SetFileTimeSource(FileTimeSource source);
uint64_t CurrentFileTime();

}  // namespace skyplot

class CGPSWeekTime {
 public:
  CGPSWeekTime() = default;
  CGPSWeekTime(int32_t week, double seconds) : m_nWeek(week), m_dSeconds(seconds) {}
  // The clock now, in whole seconds; week 1000, 0 s when the clock cannot be read.
  static CGPSWeekTime Now();

  void AddSeconds(double seconds);
  // The step of `step` seconds at or before this time, and the one strictly after it.
  CGPSWeekTime PreviousStep(double step) const;
  CGPSWeekTime NextStep(double step) const;
  // a minus b, in seconds.
  static double Difference(const CGPSWeekTime& a, const CGPSWeekTime& b);

  bool operator<(const CGPSWeekTime& other) const {
    return m_nWeek < other.m_nWeek || (m_nWeek == other.m_nWeek && m_dSeconds < other.m_dSeconds);
  }
  bool operator==(const CGPSWeekTime& other) const {
    return m_nWeek == other.m_nWeek && m_dSeconds == other.m_dSeconds;
  }
  bool operator!=(const CGPSWeekTime& other) const { return !(*this == other); }

  int32_t m_nWeek = 0;
  double m_dSeconds = 0;
};

class CGPSTimeStamp {
 public:
  CGPSTimeStamp() = default;
  CGPSTimeStamp(int32_t week, double seconds);
  static CGPSTimeStamp Now();

  // The seconds since the GPS epoch; 0 for a time before it.
  double Value() const { return m_dSeconds < 0 ? 0 : m_dSeconds; }
  bool operator<(const CGPSTimeStamp& other) const { return Value() < other.Value(); }

  uint64_t m_ullFileTime = 0;
  double m_dSeconds = 0;
};
