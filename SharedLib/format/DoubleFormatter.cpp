#include "SharedLib/format/DoubleFormatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "SharedLib/numeric/Numeric.h"

namespace {

constexpr int kSignificantDigits = 15;

int ValidStep(int32_t step) { return step >= 1 && step <= 10 ? step : 1; }

// The decimal digits of a non-negative finite x, most significant first, and its decimal exponent
// (x = d0.d1d2... x 10^e). The digits are the shortest that read back as x, so a value exact in
// binary (6000000.5) gives its own digits and 0.3 gives 3, not 2999...; past them every digit is
// 0. Working the digits out by repeated multiplication of x / 10^e instead loses the low digits
// of large values (6000000.5 came out as 6000000.49999999).
class CDecimalDigits {
 public:
  explicit CDecimalDigits(double x) {
    if (x == 0) return;
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific);
    const char* p = text;
    for (; p != result.ptr && *p != 'e'; ++p)
      if (*p != '.' && m_nCount < sizeof m_digits) m_digits[m_nCount++] = *p;
    if (p != result.ptr) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), result.ptr, m_nExponent);
  }
  int Exponent() const { return m_nExponent; }
  int Next() { return m_nNext < m_nCount ? m_digits[m_nNext++] - '0' : 0; }

 private:
  char m_digits[24];  // a double's shortest form has at most 17 digits
  size_t m_nCount = 0;
  size_t m_nNext = 0;
  int m_nExponent = 0;
};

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

  // x = m * 10^e with 1 <= m < 10, m given digit by digit.
  CDecimalDigits m(x);
  const int e = m.Exponent();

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
    int digit = m.Next();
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
    int digit = m.Next();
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
