#include "SharedLib/numeric/IIRFilter.h"

#include <bit>
#include <cmath>
#include <complex>
#include <map>
#include <mutex>
#include <tuple>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace {

using Complex = std::complex<double>;

constexpr double kChebyshevRippleDb = 0.5;

struct SpecLess {
  static auto Key(const IIRFilterSpec& s) {
    return std::make_tuple(s.m_nResponseType, s.m_nBandType, s.m_nOrder, std::bit_cast<uint64_t>(s.m_dFirstFrequency),
                           std::bit_cast<uint64_t>(s.m_dSecondFrequency),
                           std::bit_cast<uint64_t>(s.m_dSamplingFrequency));
  }
  bool operator()(const IIRFilterSpec& a, const IIRFilterSpec& b) const { return Key(a) < Key(b); }
};

// The design cache. Filters are built on more than one thread (position calculators, the
// display filters), so the map is locked although a design is made only once per key.
struct DesignCache {
  std::mutex m_mutex;
  std::map<IIRFilterSpec, IIRCoefficients, SpecLess> m_designs;
  size_t m_nDesignCount = 0;
};

DesignCache& GetDesignCache() {
  static DesignCache cache;
  return cache;
}

// Poles of the low-pass prototype of order n, prewarped to D = tan(pi f / fs) and mapped into
// the z plane with the bilinear transform s = (z - 1) / (z + 1).
std::vector<Complex> DigitalLowPassPoles(int32_t responseType, int n, double d) {
  double sinhMu = 1, coshMu = 1;
  if (responseType == eIIRChebyshev) {
    double epsilon = std::sqrt(std::pow(10.0, kChebyshevRippleDb / 10.0) - 1.0);
    double mu = std::asinh(1.0 / epsilon) / n;
    sinhMu = std::sinh(mu);
    coshMu = std::cosh(mu);
  }
  std::vector<Complex> poles;
  for (int k = 0; k < n; ++k) {
    double theta = kPi * (2 * k + 1) / (2.0 * n);
    // Butterworth: the unit circle; Chebyshev: the ellipse of the ripple.
    Complex analogue(-sinhMu * std::sin(theta) * d, coshMu * std::cos(theta) * d);
    poles.push_back((1.0 + analogue) / (1.0 - analogue));
  }
  return poles;
}

// The coefficients of prod (1 - root z^-1), lowest power of z^-1 first.
std::vector<double> ExpandRoots(const std::vector<Complex>& roots) {
  std::vector<Complex> poly{1.0};
  for (const Complex& root : roots) {
    poly.push_back(0.0);
    for (size_t i = poly.size() - 1; i > 0; --i) poly[i] -= root * poly[i - 1];
  }
  std::vector<double> out;
  for (const Complex& c : poly) out.push_back(c.real());
  return out;
}

Complex Evaluate(const std::vector<double>& poly, Complex zInverse) {
  Complex sum = 0, power = 1;
  for (double c : poly) {
    sum += c * power;
    power *= zInverse;
  }
  return sum;
}

bool IsValidSpec(const IIRFilterSpec& s) {
  double fs = s.m_dSamplingFrequency, f1 = s.m_dFirstFrequency, f2 = s.m_dSecondFrequency;
  if (s.m_nResponseType != eIIRButterworth && s.m_nResponseType != eIIRChebyshev) return false;
  if (s.m_nOrder < 0 || s.m_nOrder > kMaxIIROrder) return false;
  if (s.m_nOrder == 0) return true;
  if (!(fs > 0) || !std::isfinite(fs)) return false;
  double nyquist = fs / 2.0;
  switch (s.m_nBandType) {
    case eIIRLowPass: return f2 > 0 && f2 < nyquist;
    case eIIRHighPass: return f1 > 0 && f1 < nyquist;
    case eIIRBandPass: return s.m_nOrder % 2 == 0 && f1 > 0 && f1 < f2 && f2 < nyquist;
    default: return false;
  }
}

}  // namespace

bool DesignIIRFilter(const IIRFilterSpec& spec, IIRCoefficients* out) {
  if (!IsValidSpec(spec)) return false;
  int n = spec.m_nOrder;
  if (n == 0) {
    *out = {{1.0}, {1.0}, 0};
    return true;
  }
  double fs = spec.m_dSamplingFrequency, f1 = spec.m_dFirstFrequency, f2 = spec.m_dSecondFrequency;
  std::vector<Complex> poles, zeros;
  Complex passBand;  // z^-1 at the frequency where the gain is made 1
  switch (spec.m_nBandType) {
    case eIIRLowPass:
      poles = DigitalLowPassPoles(spec.m_nResponseType, n, std::tan(kPi * f2 / fs));
      zeros.assign(n, -1.0);
      passBand = 1.0;
      break;
    case eIIRHighPass:
      // The low-pass at fs/2 - f1 mirrored about a quarter of the sampling frequency (z -> -z).
      for (const Complex& p : DigitalLowPassPoles(spec.m_nResponseType, n, std::tan(kPi * (fs / 2.0 - f1) / fs)))
        poles.push_back(-p);
      zeros.assign(n, 1.0);
      passBand = -1.0;
      break;
    default: {
      // A prototype of half the order at the bandwidth, moved to the band with the low-pass to
      // band-pass substitution z^-1 -> -z^-1 (z^-1 - alpha) / (1 - alpha z^-1).
      double alpha = std::cos(kPi * (f2 + f1) / fs) / std::cos(kPi * (f2 - f1) / fs);
      for (const Complex& q : DigitalLowPassPoles(spec.m_nResponseType, n / 2, std::tan(kPi * (f2 - f1) / fs))) {
        Complex sum = alpha * (1.0 + q);
        Complex root = std::sqrt(sum * sum - 4.0 * q);
        poles.push_back((sum + root) / 2.0);
        poles.push_back((sum - root) / 2.0);
      }
      zeros.assign(n / 2, 1.0);
      zeros.insert(zeros.end(), n / 2, -1.0);
      passBand = std::conj(std::polar(1.0, std::acos(alpha)));
      break;
    }
  }
  IIRCoefficients c;
  c.m_adB = ExpandRoots(zeros);
  c.m_adA = ExpandRoots(poles);
  c.m_nOrder = static_cast<uint32_t>(n);
  // Gain in decibels from the power ratio, then the numerator scaled to remove it.
  double power = std::norm(Evaluate(c.m_adB, passBand) / Evaluate(c.m_adA, passBand));
  double gainDb = 10.0 / std::log(10.0) * std::log(power);
  double scale = std::pow(10.0, -0.05 * gainDb);
  if (!std::isfinite(scale)) return false;
  for (double& b : c.m_adB) b *= scale;
  *out = std::move(c);
  return true;
}

size_t GetIIRDesignCount() {
  DesignCache& cache = GetDesignCache();
  std::lock_guard<std::mutex> lock(cache.m_mutex);
  return cache.m_nDesignCount;
}

CIIRFilter::CIIRFilter(int32_t responseType, int32_t bandType, int32_t order, double firstFrequency,
                       double secondFrequency, double samplingFrequency) {
  IIRFilterSpec spec{responseType, bandType, order, firstFrequency, secondFrequency, samplingFrequency};
  DesignCache& cache = GetDesignCache();
  {
    std::lock_guard<std::mutex> lock(cache.m_mutex);
    auto found = cache.m_designs.find(spec);
    if (found == cache.m_designs.end()) {
      IIRCoefficients designed;
      ++cache.m_nDesignCount;
      if (!DesignIIRFilter(spec, &designed)) designed = {{1.0}, {1.0}, 0};
      found = cache.m_designs.emplace(spec, std::move(designed)).first;
      if (found->second.m_nOrder == 0 && order != 0)
        WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning}, "IIR filter design refused (type %d, band %d, order %d, %g Hz, %g Hz, sampling %g Hz): "
                               "the filter passes its input through",
                               responseType, bandType, order, firstFrequency, secondFrequency, samplingFrequency);
    }
    m_coefficients = found->second;
  }
  m_adState.assign(m_coefficients.m_nOrder + 1, 0.0);
}

void CIIRFilter::Reset() {
  std::fill(m_adState.begin(), m_adState.end(), 0.0);
  m_dOutput = 0;
}

void CIIRFilter::Initialise(double x) {
  double sumB = 0, sumA = 0;
  for (double b : m_coefficients.m_adB) sumB += b;
  for (double a : m_coefficients.m_adA) sumA += a;
  // A high-pass or band-pass numerator sums to 0: the steady state then follows from the
  // denominator instead of dividing by zero.
  double state = std::fabs(sumB) > kSmallValue ? x / sumB : (std::fabs(sumA) > kSmallValue ? x / sumA : 0.0);
  std::fill(m_adState.begin(), m_adState.end(), state);
  m_dOutput = x;
}

double CIIRFilter::Filter(double x) {
  size_t n = m_coefficients.m_nOrder;
  if (n == 0) {
    m_dOutput = x;
    return m_dOutput;
  }
  const std::vector<double>& a = m_coefficients.m_adA;
  const std::vector<double>& b = m_coefficients.m_adB;
  double w0 = x;
  for (size_t k = 1; k <= n; ++k) w0 -= a[k] * m_adState[k];
  m_adState[0] = w0;
  double y = 0;
  for (size_t k = 0; k <= n; ++k) y += b[k] * m_adState[k];
  m_dOutput = y;
  for (size_t k = n; k > 0; --k) m_adState[k] = m_adState[k - 1];
  return m_dOutput;
}

double CIIRFilter::GetOutput() const { return m_dOutput; }
