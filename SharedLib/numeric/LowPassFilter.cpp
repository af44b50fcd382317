#include "SharedLib/numeric/LowPassFilter.h"

#include <cmath>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

void InitialiseLowPassFilter(LowPassFilter* filter, double cutoff, double rate) {
  *filter = LowPassFilter{};
  ConfigureLowPassFilter(filter, cutoff, rate);
}

void ConfigureLowPassFilter(LowPassFilter* filter, double cutoff, double rate) {
  filter->m_bEnabled = true;
  if (cutoff > 0 && rate > 0) {
    filter->m_dCutoff = cutoff;
    filter->m_dSampleRate = rate;
    double c = cutoff / rate;
    // A cutoff at or above half the rate has no first-order design: the pole would sit on or
    // beyond the unit circle and the output ring or diverge. Such a filter passes values through,
    // like one without a cutoff, until a new rate makes the design possible.
    if (c < 0.5) {
      double alpha = std::sin((0.25 - c) * kPi) / std::sin((0.25 + c) * kPi);
      filter->m_dB0 = filter->m_dB1 = (1.0 - alpha) / 2.0;
      filter->m_dA1 = alpha;
      filter->m_dOutput = 0;
      filter->m_dPreviousInput = 0;
      return;
    }
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning}, "Low-pass filter cutoff %g Hz is not below half the rate %g Hz: the filter passes its input "
                           "through",
                           cutoff, rate);
  }
  filter->m_bEnabled = false;
}

double ApplyLowPassFilter(LowPassFilter* filter, double x) {
  if (filter->m_bEnabled) {
    filter->m_dOutput = filter->m_dB0 * x + filter->m_dB1 * filter->m_dPreviousInput + filter->m_dA1 * filter->m_dOutput;
    filter->m_dPreviousInput = x;
  } else {
    filter->m_dOutput = x;
  }
  return filter->m_dOutput;
}

void ResetLowPassFilter(LowPassFilter* filter, double x) {
  filter->m_dPreviousInput = x;
  filter->m_dOutput = x;
}

void SetLowPassSampleRate(LowPassFilter* filter, double rate) { ConfigureLowPassFilter(filter, filter->m_dCutoff, rate); }

void RestartLowPassFilter(LowPassFilter* filter) {
  ConfigureLowPassFilter(filter, filter->m_dCutoff, filter->m_dSampleRate);
}

double GetLowPassOutput(const LowPassFilter& filter) { return filter.m_dOutput; }
