#pragma once
// CPositionBenchServices: what a machine position calculator's benching reads and writes of the
// settings, as calls its owner fills in (PositionCalculatorSettings.h reads them from the
// settings registry). A call left empty answers nothing: without the bench height a bench has no
// height.

#include <functional>

#include "SharedLib/numeric/Coord.h"

struct CPositionBenchServices {
  std::function<double()> benchHeight;            // the entered bench height, 1e308 none
  std::function<double()> benchHeightAdjustment;  // the current one
  std::function<void(double)> setBenchHeightAdjustment;
  std::function<double()> divergeLimit;    // Navigation DivergeLimit_20081007
  std::function<bool()> transmitterKnown;  // Lasers LaserTransmitterPosition has a value
  // Lasers BenchPoint and ExpectedOffsetFromGPS, then configuration change 28.
  std::function<void(const C3DCoord& point, double expectedOffset)> storeLaserBench;
};
