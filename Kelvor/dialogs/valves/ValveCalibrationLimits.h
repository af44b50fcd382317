#pragma once
// The measuring of one valve's travel for valve calibration: the operator moves the blade (or the
// drum of a milling machine) to the extents of the valve's travel while the page averages the
// blade angle from one angle sensor. It yields the valve's range (radians) and, for the lift
// valve of a lift/tilt machine, the blade pivot distance from two typed blade-tip elevations.
//
// On a machine with a high-accuracy 3D position the pivot distance comes from the measured blade
// tip instead: while each extent is acquired the page also averages the blade tip of the
// high-accuracy machine positions, and when every extent's tip settled within the 3D limit the
// three averaged tips replace the typed elevations. Where a tip is missing or restless the page
// logs so and keeps to the typed elevations, which the operator always enters.
//
// The page is a table-driven state machine of 15 states; this class holds it without a window,
// so that the dialog only shows what it is told and feeds it readings, keys and ticks.
//
// The developer keys drive a valve by hand. A drive runs only while its key is held: it is sent
// with a short validity and renewed every tick, and it is stopped on the key's release, before
// any box, on every change of state, on abandon, stop and destruction, and when the sensor has
// been silent for 400 ms, so that the valve never runs on by itself. UI thread only.

#include <array>
#include <optional>
#include <string>

#include "Kelvor/dialogs/calibration/SensorCalibration.h"
#include "SharedLib/numeric/Coord.h"
#include "devices/framework/ValveDriveContainer.h"
#include "host/win/WinTypes.h"

class CCANSensorDiagnostics;
class CMachinePosition;

namespace valves {

inline constexpr double kNoValue = 1e308;
inline constexpr int kLiftOrLeftValve = 4;
inline constexpr int kTiltOrRightValve = 1;

// The machine and the thresholds the page works with (read from the settings by the dialog).
struct CLimitsSetup {
  int m_nValveCode = kLiftOrLeftValve;
  bool m_bTwoLift = false;  // two lift valves (left and right) instead of lift and tilt
  bool m_bDozerKind = false;
  bool m_bScraperKind = false;
  bool m_bMilling = false;
  bool m_bMetric = true;              // distance unit metres
  bool m_bDeveloperDrive = false;     // the developer menu is enabled
  double m_dSettleVariance = 0;       // rad^2
  double m_d3DStdDev = 0.03;          // metres: the largest spread of a settled 3D blade tip
  double m_dMinLiftRange = 0;         // rad
  double m_dMinTiltRange = kNoValue;  // rad; no value: no minimum
  double m_dPivotMin = 0;             // metres
  double m_dPivotMax = kNoValue;      // metres
  std::string m_strPivotMinText;      // the limits in the current distance unit
  std::string m_strPivotMaxText;
  double m_dCurrentPivotDistance = kNoValue;  // the stored setting
  int m_nFirstDriveValve = 1;
  int m_nSecondDriveValve = 2;
};

// What the page shows and does outside itself.
class ILimitsPage {
 public:
  virtual ~ILimitsPage() = default;
  virtual void SetTexts(const std::string& caption, const std::string& label, const std::string& instruction) = 0;
  // Shown with "0" in the entry and the focus in it.
  virtual void ShowElevationRow(bool show) = 0;
  virtual void ShowAngle(const std::string& text) = 0;
  virtual void ShowMeasuring(bool show) = 0;
  // The machine position calculator saves its working set (0 first extent, 1 second).
  virtual void PublishSaveEvent(int which) = 0;
  // Returns 1 OK, 2 Esc, 3 while the program shuts down.
  virtual int ShowBox(const calibration::MessageTexts& texts) = 0;
  virtual void ShowSensorError(bool slope) = 0;
  // The typed blade-tip elevation in metres; none when the entry does not hold a distance.
  virtual std::optional<double> ReadElevation() = 0;
  virtual void PublishDrive(const CValveDriveEntry& entry, DWORD validityMs) = 0;
  virtual void StorePivotDistance(double metres) = 0;
  virtual void EndPage(int result) = 0;
};

// The angle of the sensor's record in radians: none unless its state is 0, 5 or 19, it is less
// than 1000 ms old at `now` and its value is a finite number.
std::optional<double> ReadLimitsAngle(const CCANSensorDiagnostics& diagnostics, int deviceId, DWORD now);

// The blade tip (the focus point) of a machine position in metres: none unless the record is
// valid, its status is high accuracy, it is less than 1000 ms old at `now` and the point is a point.
std::optional<C3DCoord> ReadLimitsBladeTip(const CMachinePosition& position, DWORD now);

// The captions of soft keys 1 to 4 for the developer drive; empty where a key drives nothing.
std::array<std::string, 4> GetDriveCaptions(const CLimitsSetup& setup);

class CValveCalibrationLimits {
 public:
  static constexpr int kStateCount = 15;
  static constexpr DWORD kNoDataMs = 400;
  static constexpr DWORD kMeasureTimeoutMs = 4000;
  static constexpr DWORD kDriveValidityMs = 250;
  static constexpr int kDriveValue = 250;
  static constexpr unsigned kMinimumReadings = 10;

  CValveCalibrationLimits(const CLimitsSetup& setup, ILimitsPage& page);
  ~CValveCalibrationLimits();
  CValveCalibrationLimits(const CValveCalibrationLimits&) = delete;
  CValveCalibrationLimits& operator=(const CValveCalibrationLimits&) = delete;

  // Enters the setup page.
  void Start(DWORD now);
  void OnOK(DWORD now);
  void OnEsc(DWORD now);
  // A reading of the measuring sensor (radians, before negation), or none.
  void OnReading(std::optional<double> angle, DWORD now);
  void OnTick(DWORD now);
  // The blade tip of a machine position (metres), or none; counts only while an extent is acquired.
  void OnBladeTip(std::optional<C3DCoord> tip);
  // Soft keys 1 to 4 (index 0 to 3) pressed and released; the dialog passes a press only while
  // the page has the focus.
  void OnDriveKeyDown(int index, DWORD now);
  void OnDriveKeyUp();
  // Ends a running drive with a stop entry; nothing when none runs.
  void StopDrive();
  // Ends measuring and any drive (abandon, finish, destruction).
  void Stop();

  const CLimitsSetup& GetSetup() const { return m_setup; }
  int GetState() const { return m_nState; }
  double GetRange() const { return m_dRange; }
  double GetPivotDistance() const { return m_dPivotDistance; }
  bool IsDriving() const { return m_drive.m_nValve != 0; }
  bool IsPivotMeasured() const;
  double GetExtent(int index) const { return m_aExtents[index]; }
  // The blade tip positions the pivot distance was computed from (typed: elevation only).
  const C3DCoord& GetPosition(int index) const { return m_aPositions[index]; }
  bool IsMeasured3D() const { return m_bMeasured3D; }

 private:
  bool IsLiftOfLiftTilt() const;
  bool IsTiltValve() const;
  std::string ValveName() const;
  std::string PageTitle() const;
  void SetState(int state, DWORD now, bool next);
  void Next(DWORD now) { SetState(m_nState + 1, now, true); }
  void Enter(DWORD now);
  void EnterSetup();
  void EnterFirstExtent();
  void EnterSecondExtent();
  void EnterMeasuring(DWORD now, bool acquire);
  bool IsMeasuring() const;
  int BackState() const;
  void CheckSecond(DWORD now);
  void CheckThird(DWORD now);
  void Finish(DWORD now);
  int Box(const calibration::MessageTexts& texts);
  void LimitsError();
  void RangeError(double minimum);
  void PivotError();
  void HideMeasuring();
  // Keeps the averaged blade tip of the extent just acquired when it settled within the limit.
  void StoreTip(int index);
  // Chooses the measured tips when the extents 0..last all have one, else the typed elevations.
  void ChoosePositions(int last);

  CLimitsSetup m_setup;
  ILimitsPage& m_page;
  int m_nState = 0;
  std::string m_strLabel;
  bool m_bSetupReady = false;
  bool m_bNegate = false;
  bool m_bMeasuringShown = false;
  bool m_bStopped = false;
  DWORD m_dwLastReading = 0;
  DWORD m_dwStateStart = 0;
  unsigned m_nCount = 0;
  double m_dSum = 0;
  double m_dSumOfSquares = 0;
  std::array<double, 3> m_aExtents{kNoValue, kNoValue, kNoValue};
  std::array<double, 3> m_aElevations{0, 0, 0};
  // The blade tip statistics of the extent being acquired, and each extent's settled tip.
  unsigned m_nTipCount = 0;
  C3DCoord m_tipSum;
  C3DCoord m_tipSumOfSquares;
  std::array<std::optional<C3DCoord>, 3> m_aTips;
  // Each settled tip's horizontal and vertical standard deviation (metres), logged with it.
  std::array<std::array<double, 2>, 3> m_aTipSpreads{};
  std::array<C3DCoord, 3> m_aPositions{};
  bool m_bMeasured3D = false;
  double m_dRange = kNoValue;
  double m_dPivotDistance = kNoValue;
  CValveDriveEntry m_drive;
};

}  // namespace valves
