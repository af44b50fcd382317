/*
 * Turns a slope, held as rise over run, into text in one of seven units, and derives its direction
 * from that same text. SetSlopeUnits takes the decimals from a table, and Format converts the
 * value and leaves rounding and digits to the base formatter. GetSlopeDirection reads the number
 * back out of Format's text, so what counts as level follows the decimals shown. The symbol
 * functions map a unit code to a string resource.
 */
#include "SharedLib/format/SlopeFormatter.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "SharedLib/format/FormatterTexts.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"

namespace Formatters {
namespace {

struct SlopeUnitsRow {
  ESlopeUnits m_eUnits;
  int32_t m_nDecimals;
};

// One row per slope unit, in unit order.
constexpr SlopeUnitsRow kSlopeUnits[] = {
    {eSlopeRatio, 2},
    {eSlopePercent1, 1},
    {eSlopePercent2, 2},
    {eSlopeDegrees1, 1},
    {eSlopePercent3, 3},
    {eSlopeRatio3, 3},
    {eSlopeDegrees0, 0},
};

// Just above 0.0001, so that a slope of exactly 0.0001 still counts as level.
constexpr double kLevelSlope = 0.00010001;

// The number at the start of the text, as the C library reads it (blanks and a sign allowed,
// any rest ignored), independent of the locale; 1e308 when the text does not start with one.
double ReadLeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // from_chars does not accept a leading plus sign, so it is skipped by hand.
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0;
  auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
  return result.ec == std::errc() ? value : kNoValue;
}

}  // namespace

Slope::Slope(ESlopeUnits units) : CQM_DoubleFormatter(-1, 0, 1, false, true, false, 1), m_eUnits(units) {
  SetSlopeUnits(units);
  m_nMinDecimals = -1;
  m_bRoundingOn = true;
  m_bShowPlus = false;
  UpdateRoundingOffset();
}

void Slope::SetSlopeUnits(ESlopeUnits units) {
  m_eUnits = units;
  // The unit is the index, so the rows must stay in enum order.
  if (units < std::size(kSlopeUnits)) m_nMaxDecimals = kSlopeUnits[units].m_nDecimals;
  UpdateRoundingOffset();
}

std::string Slope::Format(double slope, int32_t* decimalPoint) const {
  if (decimalPoint) *decimalPoint = -1;
  // Tested before any scaling, because 1e308 * 100 would overflow to infinity.
  if (slope == kNoValue) return formatter_texts::NotAvailable();
  if (std::fabs(slope) < kLevelSlope) slope = 0;
  switch (m_eUnits) {
    case eSlopeRatio:
    case eSlopeRatio3: {
      if (slope == 0) return formatter_texts::Level();
      SlopeRatio ratio = SlopeToRatio(slope);
      return FormatRatioPart(ratio.m_dRise) + ":" + CQM_DoubleFormatter::Format(ratio.m_dRun);
    }
    case eSlopeDegrees1:
    case eSlopeDegrees0:
      return CQM_DoubleFormatter::Format(std::atan(slope) * 180.0 / kPi, decimalPoint);
    case eSlopePercent1:
    case eSlopePercent2:
    case eSlopePercent3:
      return CQM_DoubleFormatter::Format(slope * 100.0, decimalPoint);
    default:
      return std::string();
  }
}

int Slope::GetSlopeDirection(double slope) const {
  // With one percent decimal 0.0004 shows as "0.0" and is level; with three it shows as "0.040"
  // and rises.
  std::string text = Format(std::fabs(slope));
  double shown = ReadLeadingNumber(text);
  // "Level" holds no number and reads as 1e308, so it needs its own test.
  if (std::fabs(shown) < kSmallValue || text == formatter_texts::Level()) return 1;
  return slope > 0 ? 2 : 0;
}

SlopeRatio SlopeToRatio(double slope) {
  if (slope == 0) return {0, 1};
  if (std::fabs(slope) > 1) return {slope, 1};
  if (slope < 0) return {-1, -1 / slope};
  return {1, 1 / slope};
}

SlopeRatio ScaleRatio(const SlopeRatio& ratio, double x) {
  if (ratio.m_dRise == kNoValue || ratio.m_dRun == kNoValue || ratio.m_dRun == 0) return ratio;
  // For 1:4 and x = 100 the factor is 25, which gives 25:100.
  double factor = x / ratio.m_dRun;
  return {factor * ratio.m_dRise, factor * ratio.m_dRun};
}

}  // namespace Formatters

uint32_t GetSlopeUnitSymbolId(int slopeUnits) {
  switch (slopeUnits) {
    case 0:
    case 5: return 20102;
    case 3:
    case 6: return 20182;
    case 1:
    case 2:
    case 4: return 20403;
    default: return 0;
  }
}

std::string GetSlopeUnitSymbol(int slopeUnits) {
  const uint32_t id = GetSlopeUnitSymbolId(slopeUnits);
  return id ? LoadResourceString(id) : std::string();
}
