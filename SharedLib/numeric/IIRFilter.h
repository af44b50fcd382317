#pragma once
// Recursive (IIR) filters designed from a small specification: Butterworth or Chebyshev
// (0.5 dB pass-band ripple), low-pass, band-pass or high-pass, by the bilinear transform with
// prewarping. A design is made once per distinct specification and shared for the life of the
// process; each filter keeps its own state (direct form II).

#include <cstddef>
#include <cstdint>
#include <vector>

enum EIIRResponseType : int32_t { eIIRButterworth = 0, eIIRChebyshev = 1 };
enum EIIRBandType : int32_t { eIIRLowPass = 0, eIIRBandPass = 1, eIIRHighPass = 2 };

// The design key. Frequencies in Hz: a low-pass uses the second frequency as its cutoff, a
// high-pass the first, a band-pass runs from the first to the second (its order is the total
// order, even). Two specifications are the same design when all six fields are equal bit for bit.
struct IIRFilterSpec {
  int32_t m_nResponseType = eIIRButterworth;
  int32_t m_nBandType = eIIRLowPass;
  int32_t m_nOrder = 0;
  double m_dFirstFrequency = 0;
  double m_dSecondFrequency = 0;
  double m_dSamplingFrequency = 0;
};

constexpr uint32_t kNoIIRDesign = 0xFFFF;
// Higher orders lose their precision when the polynomials are multiplied out.
constexpr int32_t kMaxIIROrder = 16;

struct IIRCoefficients {
  std::vector<double> m_adB;  // b0 .. bn
  std::vector<double> m_adA;  // a0 .. an, a0 = 1
  uint32_t m_nOrder = kNoIIRDesign;
};

// Designs the filter with unit gain in its pass band (at 0 Hz, at half the sampling frequency,
// at the centre of the band). False for a specification that has no design (unknown type, an
// order outside 0 to 16 or odd for a band-pass, frequencies outside (0, fs/2) or out of order).
bool DesignIIRFilter(const IIRFilterSpec& spec, IIRCoefficients* coefficients);

// How many designs the process has made so far (each distinct specification once).
size_t GetIIRDesignCount();

class CIIRFilter {
 public:
  // A specification without a design gives a filter that passes its input through, after a
  // warning in the log.
  CIIRFilter(int32_t responseType, int32_t bandType, int32_t order, double firstFrequency, double secondFrequency,
             double samplingFrequency);
  virtual ~CIIRFilter() = default;

  // State and output to 0.
  virtual void Reset();
  // Sets the state so that a constant input x continues without a transient; output := x.
  virtual void Initialise(double x);
  virtual double Filter(double x);
  virtual double GetOutput() const;

  const IIRCoefficients& GetCoefficients() const { return m_coefficients; }

 private:
  IIRCoefficients m_coefficients;
  std::vector<double> m_adState;  // w0 .. wn
  double m_dOutput = 0;
};
