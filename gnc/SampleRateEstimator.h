#pragma once
// CSampleRateEstimator: the sample period of one sensor input, from the sample times of the last
// window, rounded to a multiple of the rate quantum. The times sit in a fixed ring, so adding a
// time never allocates; a ring that fills up (a rate far above any sensor in use) drops its oldest.

#include <array>
#include <cstddef>

namespace GNC {

class CSampleRateEstimator {
 public:
  // Seconds, seconds, hertz.
  CSampleRateEstimator(double window = 1.0, double defaultPeriod = 0.1, double rateQuantum = 5.0)
      : m_dWindow(window), m_dDefaultPeriod(defaultPeriod), m_dRateQuantum(rateQuantum) {}

  // Appends a sample time (seconds) and returns the current period. A non-finite time is not kept.
  double AddSampleTime(double time);
  // The default period until the times span half a window.
  double GetSamplePeriod() const;

 private:
  static constexpr size_t kCapacity = 256;
  double Oldest() const { return m_dTimes[m_nFirst]; }
  double Newest() const { return m_dTimes[(m_nFirst + m_nCount - 1) % kCapacity]; }

  double m_dWindow;
  double m_dDefaultPeriod;
  double m_dRateQuantum;
  std::array<double, kCapacity> m_dTimes{};
  size_t m_nFirst = 0;
  size_t m_nCount = 0;
};

}  // namespace GNC
