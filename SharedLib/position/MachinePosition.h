#pragma once
// CMachinePosition: the machine position calculation's record of one cycle: where the blade (or
// bucket) is, how the machine is oriented and moving, and the status that was valid when it was
// computed. Lengths in metres, angles in radians, speeds in metres per second, site grid
// coordinates (x east, y north, z up); headings clockwise from grid north in [0, 2pi). 1e308 is
// no value; the invalid point has all three components 1e308. Records come from the pools
// (MakePooled), are shared and are never changed after they are published.

#include <memory>
#include <string>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/position/PositionGNSSDetails.h"
#include "host/win/WinTypes.h"

class CMachinePositionStatus;
class CNaNThrottleMap;
class CVerticalGuidanceSettings;

// The GNSS details (m_bGNSSDetailsPresent, m_dHorizontalQuality, m_dVerticalQuality) come from
// CPositionGNSSDetails.
class CMachinePosition : public CPositionGNSSDetails {
 public:
  static constexpr int kMaxOutlinePoints = 9;
  static constexpr C3DCoord kInvalidPoint{kNoValue, kNoValue, kNoValue};

  // The blade focus is the Navigation BladeFocus setting in force (0 left, 1 right, 2 centre).
  explicit CMachinePosition(DWORD timeStamp, int bladeFocus = 0);
  CMachinePosition(const CMachinePosition&) = default;
  CMachinePosition& operator=(const CMachinePosition&) = default;
  virtual ~CMachinePosition();

  // "%s : L(%s) R(%s) CS(..) M(..) VelAz(..) MacOr(..) BladeOr(..) GPS(Hacc(..) Vacc(..))" and
  // the status components on a second line.
  virtual std::string ToString() const;
  // Replaces every not-a-number double by 1e308 and every point with a not-a-number component by
  // the invalid point, each reported through the caller's throttle map.
  virtual void CheckForNaN(CNaNThrottleMap& throttle, DWORD now);

  // 0 LeftPosition, 1 RightPosition, 2 CentrePosition; any other value LeftPosition.
  C3DCoord& GetFocusPoint(int bladeFocus);
  const C3DCoord& GetFocusPoint(int bladeFocus) const;
  // The fifth point when the blade focus is 1, else the fourth.
  const C3DCoord& GetTrackPoint() const { return m_nBladeFocus == 1 ? m_fifthPoint : m_fourthPoint; }
  // Appending to a full outline does nothing.
  void AppendOutlinePoint(double x, double y);
  // "x=%.3f, y=%.3f, z=%.3f", an absent component printed as a not-a-number.
  static std::string FormatPoint(const C3DCoord& point);

  DWORD GetTimeStamp() const { return m_dwTimeStamp; }
  const std::shared_ptr<const CMachinePositionStatus>& GetStatus() const { return m_pStatus; }
  void SetStatus(std::shared_ptr<const CMachinePositionStatus> status) { m_pStatus = std::move(status); }

  int m_nValid = 1;
  std::shared_ptr<const CVerticalGuidanceSettings> m_pGuidanceSettings;
  C3DCoord LeftPosition = kInvalidPoint;
  C3DCoord RightPosition = kInvalidPoint;
  C3DCoord CentrePosition = kInvalidPoint;
  C3DCoord m_fourthPoint = kInvalidPoint;  // the track points
  C3DCoord m_fifthPoint = kInvalidPoint;
  C3DCoord LeftMastUnitVector{0, 0, 1};
  C3DCoord RightMastUnitVector{0, 0, 1};
  int32_t m_nBladeFocus = 0;
  double BladeRoll = kNoValue;
  double FilteredBladeRoll = kNoValue;
  double BladeOrientation = kNoValue;
  double MachinePitch = kNoValue;
  double MachineRoll = kNoValue;
  double BladePitch = kNoValue;
  double BOGSensorValue = kNoValue;
  double BOGDetectionValue = kNoValue;
  double MoldBoardRoll = kNoValue;
  double MachOrientation = kNoValue;
  double VelocityAzimuth = kNoValue;
  double VelocityHorizontalSize = kNoValue;
  double VelocityVerticalSize = kNoValue;
  C3DCoord TerrainPosition = kInvalidPoint;
  double DesignCrossSlope = kNoValue;
  double DesignMainfall = kNoValue;

 private:
  DWORD m_dwTimeStamp;
  std::shared_ptr<const CMachinePositionStatus> m_pStatus;

 public:
  double InterAntennaDistance = kNoValue;
  int m_nMachineGear = 7;
  int m_nCalculatorState = 2;
  int m_nControlsHint = 6;
  int m_bValveCalibration = 0;
  int m_nOutlinePointCount = 0;
  double m_adOutline[kMaxOutlinePoints][2] = {};
  BYTE m_bLeftReceiverEpoch = 0;
  BYTE m_bGNSSMode = 15;
  BYTE m_bFlag = 0;
  BYTE m_bLiftValuesPresent = 0;
  double m_dLeftLiftValue = kNoValue;
  double m_dRightLiftValue = kNoValue;
  int m_nLeftPositionType = 0;
  int m_nRightPositionType = 0;

 protected:
  static void CheckPoint(C3DCoord& point, const char* name, CNaNThrottleMap& throttle, DWORD now);
  static void CheckValue(double& value, const char* name, CNaNThrottleMap& throttle, DWORD now);
};

class CCompactorMachinePosition : public CMachinePosition {
 public:
  CCompactorMachinePosition();
  explicit CCompactorMachinePosition(DWORD timeStamp) : CMachinePosition(timeStamp) {}

  int16_t m_anCompaction[4] = {-1, -1, -1, -1};
  int32_t m_anCompactionState[2] = {0, 0};
};

class CExcavatorMachinePosition : public CMachinePosition {
 public:
  explicit CExcavatorMachinePosition(DWORD timeStamp, int bladeFocus = 2) : CMachinePosition(timeStamp, bladeFocus) {}

  std::string ToString() const override;
  void CheckForNaN(CNaNThrottleMap& throttle, DWORD now) override;

  C3DCoord BoomPivotPosition = kInvalidPoint;
  C3DCoord VABoomPivotPosition = kInvalidPoint;
  C3DCoord StickPivotPosition = kInvalidPoint;
  C3DCoord BucketPivotPosition = kInvalidPoint;
  C3DCoord BucketLinkagePosition = kInvalidPoint;
  C3DCoord StickLaserCatcherPosition = kInvalidPoint;
  C3DCoord TiltBucketPivotPosition = kInvalidPoint;
  C3DCoord KL = kInvalidPoint;
  double EStick = kNoValue;
  int32_t m_anExcavatorState[2] = {0, 0};
  // One bit per arm sensor in error; the nine lowest are the ones the bucket point depends on.
  uint32_t m_uSensorErrorMask = 0;
};
