#include "NavigationEngineLib/entities/ForegroundArtist.h"

#include <cmath>

namespace {

// The vector turned clockwise by the given number of quarter turns.
void TurnClockwise(int64_t& x, int64_t& y, int quarters) {
  for (int i = 0; i < ((quarters % 4) + 4) % 4; ++i) {
    const int64_t t = x;
    x = y;
    y = -t;
  }
}

}  // namespace

CIntegerPoint CForegroundArtist::ToScreen(const CIntegerPoint& p) const {
  const CIntegerPoint origin = GetViewOrigin();
  int64_t x = int64_t{p.x} - origin.x, y = int64_t{p.y} - origin.y;
  TurnClockwise(x, y, GetViewRotation());
  const int64_t perPixel = GetUnitsPerPixel() > 0 ? GetUnitsPerPixel() : 1;
  return {CIntegerPoint::Wrap(x / perPixel), CIntegerPoint::Wrap(-y / perPixel)};
}

CIntegerPoint CForegroundArtist::ScreenOffset(double angle, double pixels) const {
  // Turned in doubles the same way as points, a quarter turn at a time.
  double x = std::cos(angle) * pixels, y = std::sin(angle) * pixels;
  for (int i = 0; i < ((GetViewRotation() % 4) + 4) % 4; ++i) {
    const double t = x;
    x = y;
    y = -t;
  }
  return {CIntegerPoint::Truncate(x), CIntegerPoint::Truncate(-y)};
}
