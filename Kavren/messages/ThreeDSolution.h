#pragma once
// C3DSolution: the positioning result of one measurement, which the sensor set fills and the I/O
// manager publishes as CMessage<C3DSolution> (a copy of every member). Grid coordinates (x east,
// y north, z up), metres, radians; 1e308 absent.
//
// A machine frame is four vectors: the origin, the X axis (across the machine, to its right), the
// Y axis (the machine's forward direction) and the Z axis (up). A point (x, y, z) in frame
// coordinates is the grid point origin + x X + y Y + z Z. The cross slope of a frame is X.z over
// the horizontal length of X, its mainfall Y.z over the horizontal length of Y.

#include <array>
#include <cstddef>

#include <boost/container/static_vector.hpp>

#include "Kavren/messages/NoValue.h"
#include "SharedLib/numeric/Coord.h"

struct CMachineFrame {
  C3DCoord m_origin{kNoValue, kNoValue, kNoValue};
  C3DCoord m_xAxis{kNoValue, kNoValue, kNoValue};
  C3DCoord m_yAxis{kNoValue, kNoValue, kNoValue};
  C3DCoord m_zAxis{kNoValue, kNoValue, kNoValue};
};

class C3DSolution {
 public:
  static constexpr size_t kPointCount = 17;
  // The frames a sensor set gives its solutions: frame 0 is the machine body; a paver's frames 1
  // and 2 are its left and right masts.
  static constexpr size_t kMachineFrame = 0;
  static constexpr size_t kLeftMastFrame = 1;
  static constexpr size_t kRightMastFrame = 2;
  static constexpr size_t kMaxFrames = 3;

  C3DSolution() { m_points.fill(C3DCoord{kNoValue, kNoValue, kNoValue}); }

  double m_dSpeed = kNoValue;    // filtered horizontal travel speed, m/s
  double m_dHeading = kNoValue;  // azimuth of the forward vector, clockwise from grid north
  bool m_bDirection = false;     // the travel-direction flag: false forward, true reverse
  // The named machine points; which index holds which point is the sensor set's. An index the
  // set does not compute keeps what it held.
  std::array<C3DCoord, kPointCount> m_points;
  // Sized by the sensor set at the start of every calculation (kerb-and-gutter 1, paver 3). Held
  // in place, so copying a solution into its message allocates nothing.
  boost::container::static_vector<CMachineFrame, kMaxFrames> m_frames;
};
