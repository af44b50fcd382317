#pragma once
// First-order low-pass filter (bilinear design with prewarping, unit gain at 0 Hz), a plain
// record so that owners can embed it. A filter whose cutoff or rate is not positive is disabled
// and passes values through.

struct LowPassFilter {
  double m_dSampleRate = 0;  // Hz
  double m_dB0 = 0;
  double m_dB1 = 0;
  double m_dA1 = 0;
  double m_dCutoff = 0;  // Hz
  double m_dOutput = 0;  // the previous output
  double m_dPreviousInput = 0;
  bool m_bEnabled = false;
};

// Zeroes the record, then configures it.
void InitialiseLowPassFilter(LowPassFilter* filter, double cutoff, double rate);
// Designs for the cutoff and the rate (both Hz) and clears the state.
void ConfigureLowPassFilter(LowPassFilter* filter, double cutoff, double rate);
double ApplyLowPassFilter(LowPassFilter* filter, double x);
// Sets the state as if x had been the input for ever.
void ResetLowPassFilter(LowPassFilter* filter, double x);
// For tests: the program configures its filters whole (ConfigureLowPassFilter).
void SetLowPassSampleRate(LowPassFilter* filter, double rate);
// Configures again with the stored cutoff and rate, which clears the state.
void RestartLowPassFilter(LowPassFilter* filter);
double GetLowPassOutput(const LowPassFilter& filter);
