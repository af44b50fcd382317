#include "Kelvor/sync/FixedPoint.h"

#include <cmath>

namespace {

constexpr int kOffsetZero = 32767;
// A value given in whole thousandths (1.005) keeps that count: its product with 1000 may lie a
// rounding step below the whole number (1004.9999...), which plain truncation would cut to 1004.
constexpr double kAllowance = 1e-9;

}  // namespace

uint16_t EncodeThousandths(double x) {
  const double product = x * 1000.0;
  const double truncated = std::trunc(product + (product < 0 ? -kAllowance : kAllowance));
  return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(truncated)) & 0xFFFFu);
}

double DecodeOffsetThousandths(uint16_t v) { return static_cast<uint16_t>(v - kOffsetZero) / 1000.0; }

double DecodeOffsetThousandthsScaled(uint16_t v, uint16_t scale) {
  return (static_cast<int>(v) - kOffsetZero) / (1000.0 * (scale == 0 ? 1 : scale));
}
