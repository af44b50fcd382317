#pragma once
// The excavator body measure-up: one record per mast of points measured with a survey instrument
// in its own frame, and their conversion into machine space (origin at the right-hand boom
// pivot, x right, y forward, z up, levelled by the measured body pitch and roll). Lengths are
// metres, angles radians; 1e308 is no value.

#include <optional>

#include "SharedLib/numeric/Transform.h"
#include "SharedLib/trace/TraceCategory.h"

struct CHexMeasureUp {
  C3DCoord Mast = GetInvalidCoord();
  C3DCoord MastOffset = GetInvalidCoord();  // subtracted from the mast point in machine space
  C3DCoord BoomPivotRHS = GetInvalidCoord();
  C3DCoord BucketTipCentre = GetInvalidCoord();  // lies on the machine's centre line
  C3DCoord CentreOfRotation = GetInvalidCoord();
  double Pitch = kNoValue;
  double Roll = kNoValue;
};

// Any needed point with an absent component, or an absent pitch or roll.
bool IsIncomplete(const CHexMeasureUp& record, bool corRequired);
// The seven "Name = (...)" lines, each when the handle's level is enabled.
void Dump(const CHexMeasureUp& record, const TraceHandle& trace);

// Machine space to the measure-up frame: the yaw that puts the bucket tip centre on the centre
// line (x = -w relative to the right-hand pivot), then the record's pitch and roll, translated to
// the pivot. NoSolutionTransform when no yaw does it.
Transform4 MachineTransform(const C3DCoord& boomPivotRHS, const C3DCoord& bucketTipCentre, double halfPivotWidth,
                            double pitch, double roll);

struct CSingleMastConversion {
  C3DCoord m_mastToCOR;                // height component 0
  C3DCoord m_sensorToBoomPivotCentre;  // the boom pivot centre is (-w, 0, 0)
  C3DCoord m_check;                    // the machine transform applied to m_mastToCOR as a point
};
// Nothing when the machine transform has no solution.
std::optional<CSingleMastConversion> ConvertSingleMast(const CHexMeasureUp& record, const C3DCoord& sensorOffset,
                                                       double halfPivotWidth, const TraceHandle& trace);

struct CDualMastConversion {
  C3DCoord m_leftToRight;  // unit vector from the left sensor to the right sensor
  C3DCoord m_leftSensorToBoomPivotCentre;
};
// Nothing when either transform has no solution or the two sensors coincide.
std::optional<CDualMastConversion> ConvertDualMast(const CHexMeasureUp& left, const CHexMeasureUp& right,
                                                   const C3DCoord& leftOffset, const C3DCoord& rightOffset,
                                                   double halfPivotWidth, const TraceHandle& trace);
