#pragma once
// The calibration records of the N7W3 arm sensor module, as the machine configuration stores them
// and the module's offset calibration reads them.

#include <vector>

#include "SharedLib/numeric/Numeric.h"

// One calibration record of the arm sensor module: the module's reading, the height measured for
// it and (boom table only) the body pitch at the time; metres and radians, 1e308 none.
struct CArmModuleObservation {
  double m_dReading = kNoValue;
  double m_dHeight = kNoValue;
  double m_dBodyPitch = kNoValue;
};
using CArmModuleObservations = std::vector<CArmModuleObservation>;
