#pragma once
// The paving program's information-screen lines: 21 line types, each reading the newest message
// of one kind (positioning, guidance, stationing, total station, 2D offsets) or one setting and
// showing one value with its caption, units and, for some, a direction arrow or slope picture.
// The operator picks the type of every line in the Display.TextScreens lists; the information
// display window builds them with CreateInfoScreenLine and calls Update and ApplyUnits. A message
// older than a second counts as none, and no value shows as an empty value with no arrow.
// UI thread only.

#include <memory>

#include "ShellLib/runscreen/InfoScreenDisplayLine.h"

namespace kavren {

enum EPavingInfoLine : int {
  eNorthingLine = 1,
  eEastingLine = 2,
  eElevationLine = 3,
  eStationLine = 4,
  eCenterlineOffsetLine = 5,
  eOrientationLine = 6,
  eMainfallLine = 7,
  eOffLineLine = 8,
  eCrossSlopeLine = 9,
  eSpeedLine = 10,
  eFrontRaiseLowerLine = 11,
  eRearRaiseLowerLine = 12,
  eLeftRaiseLowerLine = 13,
  eRightRaiseLowerLine = 14,
  eDesignElevationLine = 15,
  eDesignCrossSlopeLine = 16,
  eDesignMainfallLine = 17,
  eFrontSteeringOfflineValue = 18,
  eZWJDistanceLine = 19,
  eVECOffsetLine = 20,
  e2DManualElevationAdjustmentLine = 21,
};

// Indicator states of the raise/lower lines, as CLineWithIndicator colours them.
enum EIndicatorState : int { eIndicatorNone = 0, eIndicatorLow = 1, eIndicatorHigh = 2, eIndicatorWithin = 3 };

// A message at least this old is not shown.
constexpr unsigned kInfoLineMaxAgeMs = 1000;

// The line of a type (the caller applies its units before the first Update); null for 0 and for
// types above 21.
std::shared_ptr<CInfoScreenDisplayLine> CreateInfoScreenLine(int lineType);

}  // namespace kavren
