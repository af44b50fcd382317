#pragma once
// Body orientations from two measured tilt angles, optionally with one measured point: the
// excavator position calculator's solvers. Every result is a Transform4 without translation;
// all elements 1e308 (NoSolutionTransform) when there is no solution.
//
// Two tilt conventions exist: "pitch" (the x axis tilted by the pitch, the y axis by the roll,
// each about the other axis) and "slope" (both angles are elevations of the body axes).

#include "SharedLib/numeric/Transform.h"

// Rows 0 to 2 of the rotation are the body x axis (cos p, 0, -sin p), the y axis (0, cos r,
// -sin r) made orthogonal to x, and their cross product.
Transform4 RotationFromRollAndPitch(double roll, double pitch);
// Columns x = (sqrt(1 - f^2 - sin^2 s), f, sin s), y = (0, cos r, sin r) and x cross y, with
// f = -sin s sin r / cos r; no solution when the x axis cannot be a unit vector.
Transform4 RotationFromRollAndSlope(double roll, double slope);

// The rotation of the two angles, turned about the vertical so that the body point r lands in
// the direction of the measured point M.
Transform4 OrientToPointFromRollAndPitch(const C3DCoord& bodyPoint, const C3DCoord& measured, double roll,
                                         double pitch);
Transform4 OrientToPointFromRollAndSlope(const C3DCoord& bodyPoint, const C3DCoord& measured, double roll,
                                         double slope);

// Only the roll is known: the other angle and the heading come from the measured point M, the
// image of the body point r (T r = M), in the slope or the pitch convention.
Transform4 SolveSlopeRotationFromPoint(const C3DCoord& bodyPoint, const C3DCoord& measured, double roll);
Transform4 SolvePitchRotationFromPoint(const C3DCoord& bodyPoint, const C3DCoord& measured, double roll);

// The solver steps, for callers that need them on their own.
// The two unit x axes orthogonal to the y axis whose dot product with M is rx; a candidate
// that does not exist has all three components 1e308.
void SolveXAxisCandidates(const C3DCoord& bodyPoint, const C3DCoord& measured, const C3DCoord& yAxis,
                          C3DCoord* first, C3DCoord* second);
// The headings (x-axis azimuths) that can carry r onto M at that roll; 1e308 where none.
void SolveHeadingCandidates(const C3DCoord& bodyPoint, const C3DCoord& measured, double roll, double* first,
                            double* second);
// The best pitch-convention rotation with the given heading. When sinSquaredPitch is given it
// receives the two roots t1, t2 of the pitch equation (1e308 when there are none).
Transform4 SolvePitchRotationForHeading(const C3DCoord& bodyPoint, const C3DCoord& measured, double heading,
                                        double roll, double sinSquaredPitch[2] = nullptr);
