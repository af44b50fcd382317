#pragma once
// CLaserAugmentationCalculator: the laser receiver on the GNSS mast of a laser-augmented 3D
// machine. It places the laser strike in the site frame from the antenna position and the body
// axes, takes the benched laser plane's height there, and derives the correction the GNSS height
// needs to agree with the plane. While the correction stays near its benched value it corrects
// (state 0); a divergence or a jump stops the correction (1), and held for 3 s becomes a mismatch
// (2) or a lost plane (3), shown to the operator once per episode. Runs on the I/O manager thread
// of its calculator. Metres and radians; 1e308 absent.

#include <functional>
#include <string>

#include "SharedLib/numeric/Coord.h"
#include "devices/sensors/LiftSensorData.h"

class CMachinePositionStatus;

// The settings the calculator reads (ReadLaserAugmentationSettings), or a test gives.
struct CLaserAugmentationSettings {
  bool m_bUsedForGuidance = false;
  int m_nGuidanceMethod = 15;                            // the current vertical guidance method entry
  double m_dReceiverHeight = 0;                          // LaserReceiverHeight: the window length
  double m_dEdgeTolerance = 0;                           // LaserReceiverEdgeTolerance
  C3DCoord m_topOfLaserToMastTop;                        // body frame: x right, y forward, z up
  double m_dAntennaOffsetZ = 0;                          // mast top to the phase centre of the receiver's antenna
  int m_nReceiverPosition = 0;                           // LaserReceiverPosition: 0 first antenna, 1 second
  C3DCoord m_transmitter{kNoValue, kNoValue, kNoValue};  // LaserTransmitterPosition
  C3DCoord m_benchPoint{kNoValue, kNoValue, kNoValue};   // BenchPoint
  C3DCoord m_planeNormal{0, 0, 1};                       // from LaserGrade, CrossFall and Orientation
  double m_dExpectedOffset = 0;                          // ExpectedOffsetFromGPS
  double m_dOrientationDegrees = 0;                      // OrientationClockwiseFromNorth
  double m_dMaximumMastAngleDegrees = 10;
  double m_dDivergeLimit = 0.05;  // DivergeLimit_20081007
  double m_dMinInterPlanesDistance = 0.1;
};

// From the settings registry, with the vertical guidance method in force.
CLaserAugmentationSettings ReadLaserAugmentationSettings(int guidanceMethod, bool oneReceiver);

// The operator message of a GPS-to-laser mismatch m (correction minus its expected value).
struct CLaserMismatchMessage {
  std::string strCaption;
  std::string strText;
  std::string strPrompt;
};
CLaserMismatchMessage FormatLaserMismatchMessage(double mismatch);
// The main window registers where the message is shown; until then (and after a null hook) the
// message is logged as not shown.
void SetLaserMismatchMessageHook(std::function<void(const CLaserMismatchMessage&)> hook);
void ShowLaserMismatchMessage(double mismatch);

class CLaserAugmentationCalculator {
 public:
  enum EState { eCorrecting = 0, eDiverging = 1, eDiverged = 2, eLost = 3 };
  static constexpr DWORD kBlankingMs = 550;
  static constexpr DWORD kMismatchMs = 3000;
  static constexpr DWORD kOutputHoldMs = 1000;
  static constexpr int kLaserReceiverKind = 48;

  struct CCollaborators {
    std::function<CLaserAugmentationSettings()> readSettings;
    std::function<double()> accuracyLimit;  // the current GNSS accuracy limit (m)
    // Shows the operator the mismatch m (correction minus its expected value, m).
    std::function<void(double mismatch)> showMismatch = ShowLaserMismatchMessage;
    // The latest position of the antenna that carries the receiver (0 first, 1 second); false
    // when none is known.
    std::function<bool(int antenna, C3DCoord* position)> antennaPosition;
    bool bReceiverConnected = false;
  };

  explicit CLaserAugmentationCalculator(CCollaborators collaborators);

  void ReadLaserSettings();
  void UpdateTolerances();
  // 15 (units) needs nothing here; 18 re-reads the settings outside the benching modes, 28
  // always, 40 the tolerances.
  void OnConfigurationChange(unsigned code);
  void OnConnectionInfo(int deviceKind, int connectionState);
  void SetControlsMode(int mode) { m_nControlsMode = mode; }

  // A laser receiver record; true when the state is 0 afterwards.
  bool OnLaserReading(const CLiftSensorData& record);
  // Each cycle: the laser value, the antenna position and the body axes; false when the mast
  // leans more than the maximum angle from the plane's normal.
  bool UpdateGeometry(double laserValue, const C3DCoord& antenna, const C3DCoord& x, const C3DCoord& y,
                      const C3DCoord& z);
  double ApplyCorrection(double height) const;
  double GetLaserHeight() const;
  // The height the receiver's sensing offset adds; 1e308 without a transmitter position.
  double GetOffsetCompensation() const { return m_dOffsetCompensation; }
  double GetCorrection() const { return m_dCorrection; }
  C3DCoord PointAboveReceiver(double distance) const;
  void UpdateStatus(CMachinePositionStatus& status) const;

  int GetState() const { return m_nState; }
  double GetExpectedReading() const { return m_dExpectedReading; }
  const CLiftSensorData& GetOutput() const { return m_output; }
  // The value of the last reading as taken: absent without a strike and while blanked.
  double GetLiveValue() const { return m_live.m_dValue; }
  int GetWindowEdge() const { return m_nWindowEdge; }
  bool IsMastTilted() const { return m_bMastTilted; }
  bool IsEnabled() const { return m_bEnabled; }
  double GetDivergeLimit() const { return m_dDivergeLimit; }
  double GetJumpLimit() const { return m_dJumpLimit; }
  const C3DCoord& GetStrikePoint() const { return m_strike; }

 private:
  void StrikeStep(double value);
  double ComputeOffsetCompensation() const;
  void Evaluate(DWORD now);
  void ReportMismatch(double mismatch);

  CCollaborators m_collaborators;
  CLaserAugmentationSettings m_settings;
  bool m_bEnabled = false;
  bool m_bReceiverConnected = false;
  bool m_bBenchPointKnown = false;
  bool m_bMismatchReported = false;
  C3DCoord m_offset;  // receiver offset with its z raised by the window and the antenna offset
  double m_dOrientation = 0;
  double m_dMaximumMastAngle = 0;
  double m_dDivergeLimit = 0;
  double m_dJumpLimit = 0;
  int m_nState = eLost;
  int m_nLastStateNotDiverging = eLost;
  double m_dCorrection = kNoValue;
  double m_dAcceptedCorrection = kNoValue;
  double m_dExpectedReading = kNoValue;
  int m_nControlsMode = 0;
  bool m_bMastTilted = false;
  DWORD m_dwDivergenceStart = 0;  // 0: not running
  DWORD m_dwJumpStart = 0;
  C3DCoord m_strike{kNoValue, kNoValue, kNoValue};
  double m_dOffsetCompensation = 0;
  CLiftSensorData m_live;
  DWORD m_dwFirstValidTime = 0;
  CLiftSensorData m_output{kLaserReceiverKind, kNoValue, kNoValue, 4, 0};
  int m_nWindowEdge = 0;
  double m_dLastGoodValue = kNoValue;
  C3DCoord m_x{1, 0, 0}, m_y{0, 1, 0}, m_z{0, 0, 1};
  C3DCoord m_antenna{kNoValue, kNoValue, kNoValue};
};
