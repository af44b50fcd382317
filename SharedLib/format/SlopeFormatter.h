#pragma once
// Slopes (rise over run) in the operator's slope units: ratios rise:run, percent or degrees.

#include <cstdint>
#include <string>

#include "SharedLib/format/DoubleFormatter.h"

enum ESlopeUnits : uint32_t {
  eSlopeRatio = 0,      // rise:run, 2 decimals
  eSlopePercent1 = 1,   // percent, 1 decimal
  eSlopePercent2 = 2,   // percent, 2 decimals
  eSlopeDegrees1 = 3,   // degrees, 1 decimal
  eSlopePercent3 = 4,   // percent, 3 decimals
  eSlopeRatio3 = 5,     // rise:run, 3 decimals
  eSlopeDegrees0 = 6,   // degrees, no decimals
};

namespace Formatters {

class Slope : public CQM_DoubleFormatter {
 public:
  explicit Slope(ESlopeUnits units);

  // Sets the units and their decimals; units above 6 change only the stored units.
  void SetSlopeUnits(ESlopeUnits units);

  // The slope's text: "N/A" for 1e308; magnitudes below 0.00010001 count as 0, which a ratio
  // shows as "Level". decimalPoint receives the index of "." in a percent or degree text, and -1
  // for a ratio.
  std::string Format(double slope, int32_t* decimalPoint = nullptr) const override;

  // 0 falling, 1 level, 2 rising, as the operator will see the slope in these units.
  int GetSlopeDirection(double slope) const;

  ESlopeUnits m_eUnits;
};

struct SlopeRatio {
  double m_dRise;
  double m_dRun;
};

// 0 -> (0, 1); |s| > 1 -> (s, 1); otherwise (+-1, 1/|s|), signed like s.
SlopeRatio SlopeToRatio(double slope);
// The ratio scaled so that its run becomes x / run times itself; unchanged when a part is 1e308
// or the run is 0.
SlopeRatio ScaleRatio(const SlopeRatio& ratio, double x);

}  // namespace Formatters

// The string resource of a slope unit's symbol: 20102 (a space) for 0 and 5, 20182 (the degree
// sign) for 3 and 6, 20403 ("%") for 1, 2 and 4; 0 (no symbol) for any other code.
uint32_t GetSlopeUnitSymbolId(int slopeUnits);
// Its text; empty without a symbol.
std::string GetSlopeUnitSymbol(int slopeUnits);
