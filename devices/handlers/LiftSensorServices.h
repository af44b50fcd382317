#pragma once
// What the lift sensor handlers (electric masts, laser receivers) read of the machine and of the
// vertical guidance settings, which live above devices/.
//
// The machine facts come from the program through SetLiftSensorMachineFacts; until then every
// fact is 0 or false (no laser-on-mast machine, no electric mast, no mounting location), which
// makes the handlers take no bench for granted and move nothing on their own.
//
// CLiftGuidanceView reads the vertical guidance keys of the settings store when asked: the
// guidance method and the sensor types in their 2D or 3D form, the laser lift vertical offsets
// and reference offsets of each side. A key the store does not hold reads as its empty value (0
// for the method and types, no value for the reference offsets, 0 for the lift offsets).

#include <functional>

#include "settings/schema/MachineCodes.h"

struct CLiftSensorMachineFacts {
  int m_nMastSensorType = 0;
  int m_nCurrentLeftMastType = 0;  // 1: an electric mast
  int m_nCurrentRightMastType = 0;
  int m_nCurrentMastMountingLocation = 0;
  int m_nMastMountingLocation = 0;  // the setting, for the side kinds
  bool m_bGNSSAntennaOnMast = false;
  bool m_bIs3DSystem = false;

  // Laser receivers on electric masts: a 2D mast sensor type and neither mast of type 3.
  bool IsLaserOnElectricMast() const {
    return Is2DMastSensorType(m_nMastSensorType) && m_nCurrentLeftMastType != 3 && m_nCurrentRightMastType != 3;
  }
  bool IsMastUW755(int side) const { return (side == 0 ? m_nCurrentLeftMastType : m_nCurrentRightMastType) == 1; }
  // Side 0 left, 1 right: 0 without a mounting location, 3 in the centre, else 1 left or 2 right.
  int GetMastSideSensorKind(int side) const;
};

// Null withdraws the facts.
void SetLiftSensorMachineFacts(std::function<CLiftSensorMachineFacts()> facts);
CLiftSensorMachineFacts GetLiftSensorMachineFacts();

class CLiftGuidanceView {
 public:
  static constexpr int kLiftLiftLinked = 10;  // "Lift + Lift, Linked"
  static constexpr int kSensorLaser = 3;
  static constexpr int kSensorSonic = 4;

  static int GetVerticalGuidanceMethod();
  static bool IsLiftLiftLinked() { return GetVerticalGuidanceMethod() == kLiftLiftLinked; }
  // Side 0 left, 1 right: 0 none, 1 cross slope, 2 3D, 3 laser, 4 sonic.
  static int GetSensorType(int side);
  static bool IsSonicSensor(int side) { return GetSensorType(side) == kSensorSonic; }
  static double GetLaserLiftVerticalOffset(int side);
  static double GetLaserReferenceOffset(int side);
};
