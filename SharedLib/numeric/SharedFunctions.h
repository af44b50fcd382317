#pragma once
// Small functions that several subsystems call: geometry helpers, the raw compaction value test
// and the stretching of a beep pattern's steps. None keeps state. The helpers over entities and
// profiles are NavigationEngineLib/entities/EntityFunctions.h, the compactor position
// SharedLib/position/CompactorPosition.h.

#include <cstdint>

#include "host/gdi/GdiTypes.h"
#include "host/win/WinTypes.h"

// A bearing (radians, clockwise from world y, north) and a distance.
class CPolarCoord {
 public:
  // The bearing is wrapped into [-pi, pi); the no-value 1e308 stays.
  CPolarCoord(double bearing, double distance);
  double GetBearing() const { return m_dBearing; }
  double GetDistance() const { return m_dDistance; }
  // (sin(bearing) * distance, cos(bearing) * distance).
  void ToVector(double* x, double* y) const;

 private:
  double m_dBearing;
  double m_dDistance;
};

// Divides both components by the length when it is at least 1e-9; shorter vectors stay.
void NormaliseVector2D(double* x, double* y);
// All four values 0.
void ClearRect(RECT* rect);
// Both corners moved by the vector.
void MoveRect(RECT* rect, const POINT& vector);
// Maps `count` points of a local frame into integer or pixel space: the local x axis runs from
// (a, b) to (c, d), which is `unit` local units long, and local y is perpendicular to it (screen
// up). X = a + (x (c - a) - (b - d) y) / unit, Y = b + (x (d - b) - y (c - a)) / unit, in integer
// arithmetic (the quotient rounds toward zero; the products are taken in 64 bits).
void TransformPolygon(LONG a, LONG b, LONG c, LONG d, int count, const POINT* points, POINT* output, LONG unit);

// False for the two markers 0xFFFF and 0xFFFE.
bool IsRawCompactionValueValid(uint16_t value);
// A beep pattern: up to 8 steps of 8 on/off bits, and whether it may be changed.
struct CBeepPatternRecord {
  BYTE m_bCount = 0;
  BYTE m_abSteps[8] = {};
  bool m_bLocked = false;
};
// Makes each step of the pattern last `periodMs` (a multiple of 25 from 25 to 200) by shifting
// its step bytes by period / 25 bits, the count growing by one when below 8; answers 8 - period /
// 25. Another period, a locked pattern, or a full pattern whose last byte is not empty changes
// nothing and answers the period rounded down to a multiple of 25.
int StretchPatternBits(int periodMs, CBeepPatternRecord* pattern);
