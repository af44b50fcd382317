#include "Kelvor/dialogs/skyplot/GPSTime.h"

#include <cmath>

#include "host/kernel/Tick.h"

namespace skyplot {
namespace {

uint64_t SystemFileTime() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  return static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

FileTimeSource g_source = nullptr;

}  // namespace

void SetFileTimeSource(FileTimeSource source) { g_source = source; }

uint64_t CurrentFileTime() { return g_source ? g_source() : SystemFileTime(); }

}  // namespace skyplot

using namespace skyplot;

CGPSWeekTime CGPSWeekTime::Now() {
  const uint64_t now = CurrentFileTime();
  if (now < kGPSEpochFileTime) return {1000, 0};
  const uint64_t since = now - kGPSEpochFileTime;
  return {static_cast<int32_t>(since / kFileTimePerWeek), static_cast<double>(since % kFileTimePerWeek / 10000000ULL)};
}

void CGPSWeekTime::AddSeconds(double seconds) {
  // Beyond a few thousand years the week number would not hold the result.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e11) return;
  m_dSeconds += seconds;
  // A whole number of weeks at once: a huge step must not loop for long.
  // Exactly the end of a week stays in that week, as the loops below leave it.
  if (m_dSeconds < 0 || m_dSeconds > kSecondsPerWeek) {
    const double weeks =
        m_dSeconds < 0 ? std::floor(m_dSeconds / kSecondsPerWeek) : std::ceil(m_dSeconds / kSecondsPerWeek) - 1;
    m_nWeek += static_cast<int32_t>(weeks);
    m_dSeconds -= weeks * kSecondsPerWeek;
  }
  while (m_dSeconds < 0) {
    --m_nWeek;
    m_dSeconds += kSecondsPerWeek;
  }
  while (m_dSeconds > kSecondsPerWeek) {
    ++m_nWeek;
    m_dSeconds -= kSecondsPerWeek;
  }
}

CGPSWeekTime CGPSWeekTime::PreviousStep(double step) const {
  const double d = m_dSeconds - std::fmod(m_dSeconds, step);
  if (d < 0) return {m_nWeek - 1, d + kSecondsPerWeek};
  return {m_nWeek, d};
}

CGPSWeekTime CGPSWeekTime::NextStep(double step) const {
  const double d = m_dSeconds + step - std::fmod(m_dSeconds, step);
  if (d > kSecondsPerWeek) return {m_nWeek + 1, d - kSecondsPerWeek};
  return {m_nWeek, d};
}

double CGPSWeekTime::Difference(const CGPSWeekTime& a, const CGPSWeekTime& b) {
  return a.m_dSeconds + static_cast<double>(a.m_nWeek - b.m_nWeek) * kSecondsPerWeek - b.m_dSeconds;
}

CGPSTimeStamp::CGPSTimeStamp(int32_t week, double seconds) {
  m_dSeconds = static_cast<double>(week) * kSecondsPerWeek + seconds;
  // A time a file time cannot hold (an almanac field out of all reason) keeps only its seconds.
  if (!(m_dSeconds > -1e10 && m_dSeconds < 1e12)) return;
  const double whole = std::floor(m_dSeconds);
  m_ullFileTime =
      static_cast<uint64_t>(static_cast<int64_t>(whole) * 10000000LL + static_cast<int64_t>(kGPSEpochFileTime) +
                            static_cast<int64_t>((m_dSeconds - whole) * 1e7));
}

CGPSTimeStamp CGPSTimeStamp::Now() {
  CGPSTimeStamp stamp;
  stamp.m_ullFileTime = CurrentFileTime();
  if (stamp.m_ullFileTime != 0)
    stamp.m_dSeconds = stamp.m_ullFileTime >= kGPSEpochFileTime
                           ? static_cast<double>(stamp.m_ullFileTime - kGPSEpochFileTime) * 1e-7
                           : -static_cast<double>(kGPSEpochFileTime - stamp.m_ullFileTime) * 1e-7;
  return stamp;
}
