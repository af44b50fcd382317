#include "SharedLib/format/DoubleFormatter.h"

#include <algorithm>
#include <cmath>

#include "SharedLib/numeric/Numeric.h"

namespace {

constexpr int kSignificantDigits = 15;
constexpr double kLog10Of2 = 0.30102999566398119521;

int ValidStep(int32_t step) { return step >= 1 && step <= 10 ? step : 1; }

// The next decimal digit of the mantissa m (1 <= m < 10 on the first call).
int NextDigit(double* m) {
  int digit = static_cast<int>(std::floor(*m));
  digit = std::clamp(digit, 0, 9);
  *m = (*m - digit) * 10.0;
  return digit;
}

}  // namespace

CQM_DoubleFormatter::CQM_DoubleFormatter(int32_t maxDecimals, int32_t minDecimals, int32_t minIntegerDigits,
                                         bool showPlus, bool roundingOn, bool scientific, int32_t roundingStep)
    : m_bScientific(scientific),
      m_bShowPlus(showPlus),
      m_nMaxDecimals(maxDecimals < -1 ? -1 : maxDecimals),
      m_nMinIntegerDigits(minIntegerDigits < 0 ? 1 : minIntegerDigits),
      m_nMinDecimals(minDecimals < -1 ? 0 : minDecimals),
      m_nRoundingStep(ValidStep(roundingStep)),
      m_bRoundingOn(roundingOn) {
  UpdateRoundingOffset();
}

void CQM_DoubleFormatter::UpdateRoundingOffset() {
  if (m_bRoundingOn && m_nMaxDecimals >= 0 && m_nMaxDecimals < 15)
    m_dRoundingOffset = 0.5 * std::pow(10.0, -m_nMaxDecimals) * ValidStep(m_nRoundingStep);
  else
    m_dRoundingOffset = 0;
}

void CQM_DoubleFormatter::SetRoundingResolution(double resolution) {
  // A resolution that is not a positive number leaves the formatter as it is.
  if (!(resolution > 0) || !std::isfinite(resolution)) return;
  if (resolution < 1) {
    int decimals = static_cast<int>(std::ceil(-std::log10(resolution)));
    double step = std::floor(resolution * RaiseToIntegerPower(10.0, decimals) + 0.5);
    m_nMaxDecimals = m_nMinDecimals = decimals;
    m_nRoundingStep = step >= 1 && step <= 10 ? static_cast<int32_t>(step) : 1;
  } else {
    m_nMaxDecimals = m_nMinDecimals = 0;
    m_nRoundingStep = 1;
  }
  UpdateRoundingOffset();
}

std::string CQM_DoubleFormatter::FormatRatioPart(double value) const {
  if (value == 0) return "0";
  if (value == 1) return "1";
  if (value == -1) return "-1";
  // The plain number text, also when a derived formatter has its own Format.
  return CQM_DoubleFormatter::Format(value);
}

std::string CQM_DoubleFormatter::Format(double value, int32_t* decimalPoint) const {
  if (decimalPoint) *decimalPoint = -1;
  if (value == kNoValue || !std::isfinite(value)) return "";
  bool negative = value < 0;
  double x = std::fabs(value) + m_dRoundingOffset;

  // x = m * 10^e with 1 <= m < 10; the 2^-52 keeps digits such as the 5 of 0.5 from being read
  // as 4999...
  double m = 0;
  int e = 0;
  if (x != 0) {
    e = static_cast<int>(std::floor(kLog10Of2 * std::ilogb(x)));
    // 10^e underflows for the smallest subnormals: divide in two steps there.
    m = e < -290 ? (x * 1e300) / std::pow(10.0, e + 300) : x / std::pow(10.0, e);
    m += 0x1p-52;
    while (m < 1) {
      m *= 10;
      --e;
    }
    while (m >= 10) {
      m /= 10;
      ++e;
    }
  }

  int mantissaDigits, trailingIntegerZeros = 0, leadingFractionZeros = 0;
  if (m_bScientific) {
    mantissaDigits = 1;
  } else if (e < 0) {
    mantissaDigits = 0;
    leadingFractionZeros = -e - 1;
  } else if (e < kSignificantDigits) {
    mantissaDigits = e + 1;
  } else {
    mantissaDigits = kSignificantDigits;
    trailingIntegerZeros = e - (kSignificantDigits - 1);
  }

  bool nonZero = false;
  std::string integer;
  int integerDigits = mantissaDigits + trailingIntegerZeros;
  if (integerDigits < m_nMinIntegerDigits) integer.assign(m_nMinIntegerDigits - integerDigits, '0');
  for (int i = 0; i < mantissaDigits; ++i) {
    int digit = NextDigit(&m);
    if (digit) nonZero = true;
    integer.push_back(static_cast<char>('0' + digit));
  }
  integer.append(trailingIntegerZeros, '0');

  int maxDecimals = m_nMaxDecimals < -1 ? -1 : m_nMaxDecimals;
  bool limited = maxDecimals >= 0;
  int zeros = limited ? std::min(leadingFractionZeros, maxDecimals) : leadingFractionZeros;
  int significant = 0;
  if (mantissaDigits < kSignificantDigits && (!limited || zeros < maxDecimals)) {
    significant = kSignificantDigits - mantissaDigits;
    if (limited && zeros + significant > maxDecimals) significant = maxDecimals - zeros;
  }
  if (significant == 0 && m_nMinDecimals != -1) zeros = std::min(zeros, std::max(m_nMinDecimals, 0));

  std::string fraction(zeros, '0');
  int step = ValidStep(m_nRoundingStep);
  int heldZeros = 0;
  for (int i = 0; i < significant; ++i) {
    int digit = NextDigit(&m);
    int length = static_cast<int>(fraction.size()) + heldZeros + 1;
    if (limited && length == maxDecimals) digit -= digit % step;
    // A zero is written only once a non-zero digit follows it.
    if (digit == 0) {
      ++heldZeros;
      continue;
    }
    fraction.append(heldZeros, '0');
    heldZeros = 0;
    fraction.push_back(static_cast<char>('0' + digit));
    nonZero = true;
  }
  int length = static_cast<int>(fraction.size());
  if (m_nMinDecimals >= 0 && length < m_nMinDecimals)
    fraction.append(m_nMinDecimals - length, '0');
  else if (m_nMinDecimals == -1 && limited && length < maxDecimals)
    fraction.append(maxDecimals - length, '0');

  if (integer.empty() && fraction.empty()) return m_bShowPlus ? "+0" : "0";
  std::string text;
  if (negative && nonZero)
    text = "-";
  else if (m_bShowPlus)
    text = "+";
  text += integer;
  if (!fraction.empty()) {
    if (decimalPoint) *decimalPoint = static_cast<int32_t>(text.size());
    text += '.';
    text += fraction;
  }
  if (m_bScientific) {
    text += 'e';
    text += std::to_string(e);
  }
  return text;
}
