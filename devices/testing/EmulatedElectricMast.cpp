/*
 * Simulates the mast's motion and reports it on the bus. OnCommand only records a command and sets
 * the motion or set-point; Periodic does the moving, from the time elapsed since its last call,
 * and then broadcasts when 100 ms have passed.
 */
#include "devices/testing/EmulatedElectricMast.h"

#include <algorithm>
#include <cmath>

namespace testing_can {

namespace {

constexpr uint32_t kPositionOffset = 2097152000;
constexpr DWORD kBroadcastMs = 100;

// Counts of 0.01 mm above the offset: 0.3 m gives 30000 + 2097152000 = 2097182000.
uint32_t Raw(double absolute) { return static_cast<uint32_t>(std::llround(absolute * 100000) + kPositionOffset); }

}  // namespace

void CEmulatedElectricMast::OnCommand(const CCANFrame& frame) {
  if (frame.length >= 3 && frame.data[0] == 0xDF && frame.data[1] == 0x54) {
    const uint8_t code = frame.data[2];
    m_vecMoves.push_back(code);
    if (code == 1) m_motion = eStopped;
    if (code == 15) m_motion = eRaising;
    if (code == 17) m_motion = eLowering;
    if (code == 19) m_motion = eFollowing;
  } else if (frame.length == 8 && frame.data[0] == 0xDF && frame.data[1] == 0x57) {
    const uint32_t raw = frame.data[2] | frame.data[3] << 8 | frame.data[4] << 16 | uint32_t(frame.data[5]) << 24;
    m_vecSetPoints.push_back(raw);
    // Subtracting as double lets a raw value below the offset come out negative: 2097151000 gives
    // -0.01 m.
    m_dSetPoint = (static_cast<double>(raw) - kPositionOffset) / 100000;
    m_motion = eToSetPoint;
  } else if (frame.length >= 3 && frame.data[0] == 0xDF && frame.data[1] == 0x55) {
    m_bLaserReceiverAddress = frame.data[2];
  }
}

int CEmulatedElectricMast::CountMoves(uint8_t code) const {
  return static_cast<int>(std::count(m_vecMoves.begin(), m_vecMoves.end(), code));
}

void CEmulatedElectricMast::Periodic(DWORD now) {
  // Zero means no step has been taken yet; the first call only sets the time base, so the mast
  // does not jump by the clock's whole value.
  const DWORD elapsed = m_dwLastStep == 0 ? 0 : now - m_dwLastStep;
  m_dwLastStep = now;
  const double before = m_dPosition;
  if (!m_bStalled && !m_bSilent) {
    const double step = m_dSpeed * elapsed / 1000.0;
    // Staying put is the default goal, which also covers following while there is no beam.
    double goal = m_dPosition;
    if (m_motion == eRaising) goal = m_dUpperLimit;
    if (m_motion == eLowering) goal = m_dLowerLimit;
    if (m_motion == eToSetPoint) goal = m_dSetPoint;
    if (m_motion == eFollowing && m_dBeam != kNoBeam) goal = m_dBeam;
    goal = std::clamp(goal, m_dLowerLimit, m_dUpperLimit);
    // Lands exactly on the goal instead of overshooting, which the limit flags rely on. At 0.1 m/s
    // a 10 ms step is 1 mm. The motion state stays set on arrival, so IsMotorOn remains true.
    if (std::fabs(goal - m_dPosition) <= step) {
      m_dPosition = goal;
    } else {
      m_dPosition += goal > m_dPosition ? step : -step;
    }
  }
  m_bMovedLastStep = m_dPosition != before;
  if (!m_bBroadcasting || now - m_dwLastBroadcast < kBroadcastMs) return;
  m_dwLastBroadcast = now;
  const uint32_t raw = Raw(m_dPosition);
  const uint8_t flags =
      static_cast<uint8_t>((IsAtLower() ? 1 : 0) | (IsAtUpper() ? 2 : 0) | (m_bMovedLastStep ? 4 : 0));
  const uint8_t data[8] = {0xFF,
                           0xFF,
                           static_cast<uint8_t>(raw),
                           static_cast<uint8_t>(raw >> 8),
                           static_cast<uint8_t>(raw >> 16),
                           static_cast<uint8_t>(raw >> 24),
                           flags,
                           0xFF};
  if (!m_bSilent) Broadcast(kPositionPgn, data, 8);
}

}  // namespace testing_can
