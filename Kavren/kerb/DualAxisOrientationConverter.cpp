#include "Kavren/kerb/DualAxisOrientationConverter.h"

#include <cmath>

#include "SharedLib/trace/Trace.h"

namespace kavren {

namespace {

constexpr double kNoValue = 1e308;

bool IsPresent(double value) { return std::isfinite(value) && std::fabs(value) < 1e300; }

double Signed(int sign, double value) { return IsPresent(value) ? sign * value : kNoValue; }

// One row a mounting: whether pitch comes from channel B (and cross slope from A), and the signs.
struct STurn {
  int code;
  bool swap;
  int pitchSign;
  int crossSign;
};
constexpr STurn kTurns[] = {
    {0, false, 1, 1},    // connector back: the machine's axes
    {1, true, -1, 1},    // connector left: A is the cross slope, B the negative pitch
    {2, false, -1, -1},  // connector front: both reversed
    {4, true, 1, -1},    // connector right: A is the negative cross slope, B the pitch
};

}  // namespace

EDualAxisSensorOrientation ResolveMountingOrientation(int setting, int machineModel, bool mouldSide) {
  if (setting != eOrientationAutomatic) return static_cast<EDualAxisSensorOrientation>(setting);
  if (machineModel == 2 || machineModel == 3) return static_cast<EDualAxisSensorOrientation>(mouldSide ? 1 : 4);
  return static_cast<EDualAxisSensorOrientation>(0);
}

CMountingTurn::CMountingTurn(EDualAxisSensorOrientation orientation, bool upsideDown)
    : m_eOrientation(orientation), m_bUpsideDown(upsideDown) {
  const STurn* turn = nullptr;
  for (const STurn& row : kTurns)
    if (row.code == orientation) turn = &row;
  if (!turn) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                        "Tilt sensor mounting orientation %d is not a mounting: taken as connector facing back",
                        static_cast<int>(orientation));
    turn = &kTurns[0];
  }
  m_bSwap = turn->swap;
  m_nPitchSign = turn->pitchSign;
  m_nCrossSign = upsideDown ? -turn->crossSign : turn->crossSign;
}

void CMountingTurn::Turn(double a, double b, double& pitch, double& crossSlope) const {
  pitch = Signed(m_nPitchSign, m_bSwap ? b : a);
  crossSlope = Signed(m_nCrossSign, m_bSwap ? a : b);
}

double CMountingTurn::Yaw(double rate) const { return Signed(m_bUpsideDown ? -1 : 1, rate); }

}  // namespace kavren
