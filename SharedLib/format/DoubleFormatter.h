#pragma once
// The shared number-to-text formatter behind every unit formatter of the UI: maximum and
// minimum decimals, minimum integer digits, an optional plus sign, rounding to a step of the
// last decimal place, and an optional exponent form. At most 15 significant digits, no trailing
// zeros beyond the minimum decimals, and no text at all for the no-value marker.

#include <cstdint>
#include <string>

class CQM_DoubleFormatter {
 public:
  // maxDecimals below -1 is stored as -1 (no limit); minDecimals below -1 as 0; minIntegerDigits
  // below 0 as 1; a rounding step outside 1 to 10 as 1.
  CQM_DoubleFormatter(int32_t maxDecimals, int32_t minDecimals, int32_t minIntegerDigits, bool showPlus,
                      bool roundingOn, bool scientific, int32_t roundingStep);
  virtual ~CQM_DoubleFormatter() = default;

  // The text of the value; decimalPoint (when given) receives the index of "." in it, or -1
  // when the text has no fraction. 1e308 and values that are not finite give "".
  virtual std::string Format(double value, int32_t* decimalPoint = nullptr) const;

  // Recomputes the rounding offset after a caller changed the maximum decimals, the rounding
  // switch or the rounding step: 0.5 x 10^-decimals x step, or 0 when rounding is off or the
  // decimals are unlimited or 15 or more.
  void UpdateRoundingOffset();

  // Decimals and step for a display resolution r: below 1, d = ceil(-log10 r) decimals (maximum
  // and minimum) and the step of r's leading digit (1 to 10, else 1); from 1 up, 0 decimals and
  // step 1.
  void SetRoundingResolution(double resolution);

  // "0", "1" and "-1" for exactly those values (the short forms used in ratios), otherwise Format.
  std::string FormatRatioPart(double value) const;

  bool m_bScientific;
  bool m_bShowPlus;
  int32_t m_nMaxDecimals;      // -1 = unlimited
  int32_t m_nMinIntegerDigits;
  int32_t m_nMinDecimals;      // -1 = pad to the maximum decimals
  int32_t m_nRoundingStep;     // 1 to 10
  bool m_bRoundingOn;
  double m_dRoundingOffset = 0;
};
