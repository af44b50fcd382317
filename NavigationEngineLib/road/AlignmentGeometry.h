#pragma once
// Horizontal geometry of a road: arcs, clothoid spirals (simple and compound), points along an
// element, the element governing a station, and station/offset of a position (offset positive to
// the right of the direction of travel). Points are double[3]: north, east, elevation.

#include "NavigationEngineLib/road/Alignment.h"

int alignment_GetArcParameters(int32_t type, const ALIGNMENT_RECORD& record, int32_t* direction, double* radius,
                               double* length, double* deflection);
double alignment_GetElementLength(int32_t type, const ALIGNMENT_RECORD& record);
void alignment_ClothoidSeries(double l, double a2, double tolerance, double* x, double* y);
void alignment_SpiralLocal(double r1, double r2, double length, double u, double tolerance, double* theta, double* x,
                           double* y);
// kind: 1 entry right, 2 entry left, 0 exit right, 3 exit left.
void alignment_SpiralPoint(int kind, double r1, double r2, double length, double s, double tolerance, double thetaL,
                           double xL, double yL, double* deflection, double* x, double* y);
int alignment_PointOnElement(int32_t type, const ALIGNMENT_RECORD& record, double d, double* azimuth, double* station,
                             double* point);
int alignment_FindElementAtStation(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, int list, double station);
int alignment_PositionAtStation(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, double station, double* north,
                                double* east, double* azimuth);
void alignment_LocateNearestElement(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, const double* point);
// All outputs kNoValue (and 0 returned) when no element takes the point.
int alignment_StationOffset(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, const double* point, double* station,
                            double* offset, double* footNorth, double* footEast, double* azimuth);

// Validates the horizontal list: chains the start values, completes compound spirals, checks
// each end against the world range and removes zero-length elements.
int alignment_ValidateHorizontal(ALIGNMENT_ROAD* road, ALIGNMENT_ERROR* error, double worldMax, double worldMin);
