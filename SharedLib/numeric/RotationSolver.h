#pragma once
// Body orientations from two measured tilt angles, optionally with one measured point: the
// excavator position calculator's solvers. Every result is a Transform4 without translation;
// all elements 1e308 (NoSolutionTransform) when there is no solution.
//
// The two tilt conventions, "pitch" and "slope", and the rotations of two angles in each
// (RotationFromRollAndPitch, RotationFromRollAndSlope) are in Transform.h.

#include "SharedLib/numeric/Transform.h"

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
