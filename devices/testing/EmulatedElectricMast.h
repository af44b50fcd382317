#pragma once
// An electric mast of the Crelvane family on a test's bus: it moves at a set speed between its
// lower and upper limits as it is told (raise, lower, stop, a set-point, or follow the laser beam
// to the height where its receiver is on the beam), broadcasts its absolute position and its
// flags (bit 0 at the lower limit, bit 1 at the upper limit, bit 2 moving) every 100 ms, and can
// be made to stall (the motor runs, the mast does not move). It keeps every command it was sent.

#include <vector>

#include "devices/testing/EmulatedCrelvaneDevice.h"

namespace testing_can {

class CEmulatedElectricMast : public CEmulatedCrelvaneDevice {
 public:
  enum EMotion { eStopped, eRaising, eLowering, eToSetPoint, eFollowing };
  static constexpr uint32_t kPositionPgn = 0xFE73;
  static constexpr double kNoBeam = 1e308;

  CEmulatedElectricMast(uint8_t address, uint64_t name) : CEmulatedCrelvaneDevice(address, name, 4) {}

  void Periodic(DWORD now) override;
  // How many commands with this move code it was sent (1 stop, 15 raise, 17 lower, 19 follow).
  int CountMoves(uint8_t code) const;
  bool IsMotorOn() const { return m_motion != eStopped; }
  bool IsAtLower() const { return m_dPosition <= m_dLowerLimit; }
  bool IsAtUpper() const { return m_dPosition >= m_dUpperLimit; }

  double m_dPosition = 0.3;  // absolute, metres
  double m_dLowerLimit = 0.01;
  double m_dUpperLimit = 1.0;
  double m_dSpeed = 0.1;     // metres a second
  double m_dBeam = kNoBeam;  // the absolute position at which the receiver is on the beam
  bool m_bStalled = false;
  bool m_bBroadcasting = true;
  EMotion m_motion = eStopped;
  double m_dSetPoint = 0;  // absolute
  uint8_t m_bLaserReceiverAddress = 254;
  std::vector<uint8_t> m_vecMoves;
  std::vector<uint32_t> m_vecSetPoints;  // raw set-point values

 protected:
  void OnCommand(const CCANFrame& frame) override;

 private:
  DWORD m_dwLastStep = 0;
  DWORD m_dwLastBroadcast = 0;
  bool m_bMovedLastStep = false;
};

}  // namespace testing_can
