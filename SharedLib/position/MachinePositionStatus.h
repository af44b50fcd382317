#pragma once
// CMachinePositionStatus: how far one machine position may be trusted. A horizontal and a
// vertical accuracy class and one status code per sensor index; the calculation cycle makes one
// per cycle, the calculators record each sensor's state in it, and guidance, controls and the run
// screen decide from it what may be used and which problem the operator sees. Sensor use and the
// messages depend on the machine and the guidance settings, asked through PositionStatusFacts.h.
// Immutable once published.

#include <functional>
#include <string>

struct CPositionGNSSDetails;

// Sensor indexes.
enum EPositionSensor : int {
  ePosSensorRegistry = 0,
  ePosSensorPositioning = 1,
  ePosSensorBladeSlope = 2,
  ePosSensorBladePitch = 3,
  ePosSensorMachinePitch = 4,
  ePosSensorBladeRotation = 5,
  ePosSensorMachineOrientation = 6,
  ePosSensorBladeOnGround = 7,
  ePosSensorLeftLaser = 8,
  ePosSensorRightLaser = 9,
  ePosSensorLeftSonic = 10,
  ePosSensorRightSonic = 11,
  ePosSensorLeftEM = 12,
  ePosSensorRightEM = 13,
  ePosSensorLaserAugmentation = 14,
  ePosSensorBodyCrossSlope = 15,
  ePosSensorBodyPitch = 16,
  ePosSensorBoom = 17,
  ePosSensorVABoom = 18,
  ePosSensorStick = 19,
  ePosSensorBucket = 20,
  ePosSensorBucketTilt = 21,
  ePosSensorCabRotation = 22,
  ePosSensorCompaction = 23,
  ePosSensorCentreOfRotation = 24,
  ePosSensorTarget = 25,
  ePosSensorCount = 26,
};

class CMachinePositionStatus {
 public:
  static constexpr int kNoPosition = 1;
  static constexpr int kHorizontalHigh = 4;
  static constexpr int kVerticalHighLaserAugmented = 6;

  int GetSensorStatus(int index) const;
  // Stores the code and, when the sensor is in use (or for laser augmentation always), caps the
  // accuracy classes by the code.
  void SetSensorStatus(int index, int code);
  // A fault (2 or above) stays unless a smaller fault replaces it; "Not Used" and "OK" give way.
  void ReportSensorStatus(int index, int code);
  bool IsSensorInUse(int index) const;

  int GetHorizontalAccuracy() const { return m_nHorizontal; }
  int GetVerticalAccuracy() const { return m_nVertical; }
  void SetAccuracy(int horizontal, int vertical) {
    m_nHorizontal = horizontal;
    m_nVertical = vertical;
  }
  unsigned char GetFlag() const { return m_bFlag; }
  void SetFlag(unsigned char flag) { m_bFlag = flag; }

  bool operator==(const CMachinePositionStatus& other) const;
  bool operator!=(const CMachinePositionStatus& other) const { return !(*this == other); }

  bool AllowsGuidance() const;
  bool AllowsPositionUse() const;
  bool AllowsControl() const;
  bool AllowsHorizontalGuidance() const;
  bool AllowsSectionGuidance() const;
  bool AllowsSlopeGuidance() const;
  bool IsPositioningHigh() const;
  bool IsBenchAccuracy() const;
  // First form: a failed lift side that the controls are set up to run without.
  bool AreLiftsExcused() const;
  // Second form: also a lift side the controls do not use.
  bool AreLiftsExcusedForGuidance() const;
  bool IsLiftSideFailed(unsigned flags) const;
  bool IsHighAccuracyHorizontalAndVertical() const { return m_nHorizontal == 4 && m_nVertical == 5; }
  bool IsHighAccuracyLaserAugmented() const { return m_nHorizontal == 4 && m_nVertical == 6; }
  bool IsHighAccuracy() const { return m_nHorizontal == 4 && (m_nVertical == 5 || m_nVertical == 6); }
  bool IsAtLeastLowAccuracy() const { return m_nHorizontal >= 3 && m_nVertical >= 3; }
  bool IsNoPosition() const { return m_nHorizontal <= 1 && m_nVertical <= 1; }
  bool IsHorizontalBelowVeryLow() const { return m_nHorizontal < 2; }
  bool IsVerticalAboveBenching() const { return m_nVertical > 4; }

  int GetStatusMessageId() const;
  int GetSensorProblemMessageId() const;
  int GetStatusDetailMessageId() const;
  std::string GetStatusText() const;

  // "%d:%d (%s)": the two classes and the 26 codes as "%02d " run together.
  std::string FormatComponents() const;
  void WriteReport(const std::function<void(const std::string&)>& writeLine) const;
  // The GNSS details are those of the position the status was computed for (a CMachinePosition).
  void LogChange(const CPositionGNSSDetails& position) const;

  static const char* GetHorizontalText(int horizontalClass);
  static const char* GetVerticalText(int verticalClass);
  static const char* GetSensorName(int index);
  static const char* GetCodeText(int code);

 private:
  int DetailForMast(int side) const;
  int DetailForLaser(int side) const;

  unsigned char m_bFlag = 0;
  int m_nHorizontal = kHorizontalHigh;
  int m_nVertical = kVerticalHighLaserAugmented;
  int m_anCodes[ePosSensorCount] = {};
};

// The run screen's flashing-message text of an identifier the status carries ("" for others).
const char* GetPositionMessageText(int messageId);
