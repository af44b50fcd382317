#pragma once
// The kerb-and-gutter machine's positioning life cycle, one state object at a time, owned by the
// sensor set (KerbAndGutterSensorSet.h), which hands each state every reading and every epoch
// and answers what the states ask of it (KerbPositioningStateOwner.h):
// - waiting for start: nothing is known; the first total-station sample starts the orientation;
// - calculating orientation: standing still, the total station measures the rear target, the
//   front target and the rear target again; with the averaged tilt, gyro and compass readings
//   the dual 3D iterative solver finds the machine's initial orientation;
// - running: every total-station sample gives a solution from the filtered position, the yaw
//   filter's heading and the filtered pitch and cross slope. 2000 ms without total-station data
//   starts the orientation again; 2000 ms without a solution fails the positioning.
// A transition always makes a fresh state, so a state's constructor and destructor mark its
// entry and exit (they show and withdraw the state's flashing message). Entering the orientation
// or waiting state ends the old state first, inside its own handler: a handler returns at once
// after any transition and touches nothing of its object afterwards.
//
// Angles in radians, 1e308 absent. Runs on the I/O manager thread.

#include "Kavren/kerb/Dual3DSolver.h"
#include "Kavren/kerb/KerbPositioningStateOwner.h"
#include "SharedLib/numeric/LowPassFilter.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/framework/PolledTimer.h"
#include "devices/sensors/QYJSensorData.h"

namespace kavren {

namespace CKerbAndGutterSensorSetStates {

constexpr uint32_t kStartFlashingMessage = 8;
constexpr uint32_t kCalculatingOrientationFlashingMessage = 14;
constexpr DWORD kNoDataTimeoutMs = 2000;
constexpr DWORD kSolverFailureTimeoutMs = 2000;

class CPositioningState {
 public:
  explicit CPositioningState(CKerbPositioningStateOwner& set) : m_set(set) {}
  virtual ~CPositioningState() = default;
  CPositioningState(const CPositioningState&) = delete;
  CPositioningState& operator=(const CPositioningState&) = delete;

  virtual const char* GetClassName() const = 0;
  virtual void OnTotalStationData(const CQYJSensorData& data) { static_cast<void>(data); }
  virtual void OnCrossSlope(double crossSlope) { m_dLatestCrossSlope = crossSlope; }
  virtual void OnPitch(double pitch) { m_dLatestPitch = pitch; }
  virtual void OnCompassHeading(double heading) { static_cast<void>(heading); }
  virtual void OnGyroRates(double pitchRate, double crossSlopeRate, double yawRate) {
    static_cast<void>(pitchRate);
    static_cast<void>(crossSlopeRate);
    static_cast<void>(yawRate);
  }
  virtual void OnHeartbeat(DWORD tick) { static_cast<void>(tick); }
  virtual void PublishDiagnostics(const C3DSolution& solution) { static_cast<void>(solution); }
  virtual bool CalculateSolution(C3DSolution& solution) {
    static_cast<void>(solution);
    return false;
  }

 protected:
  CKerbPositioningStateOwner& m_set;
  double m_dLatestCrossSlope = 1e308;
  double m_dLatestPitch = 1e308;
};

class CPositioningWaitForStartState : public CPositioningState {
 public:
  explicit CPositioningWaitForStartState(CKerbPositioningStateOwner& set);
  ~CPositioningWaitForStartState() override;
  const char* GetClassName() const override { return "CPositioningWaitForStartState"; }
  void OnTotalStationData(const CQYJSensorData& data) override;
};

class CPositioningCalcOrientationState : public CPositioningState {
 public:
  enum ESubState : int32_t { eRear = 0, eFront = 1, eRearAgain = 2 };

  explicit CPositioningCalcOrientationState(CKerbPositioningStateOwner& set);
  ~CPositioningCalcOrientationState() override;
  const char* GetClassName() const override { return "CPositioningCalcOrientationState"; }
  void OnTotalStationData(const CQYJSensorData& data) override;
  void OnCrossSlope(double crossSlope) override;
  void OnPitch(double pitch) override;
  void OnCompassHeading(double heading) override;
  void OnGyroRates(double pitchRate, double crossSlopeRate, double yawRate) override;
  bool CalculateSolution(C3DSolution& solution) override;

  ESubState GetSubState() const { return m_eSubState; }
  bool IsReady() const { return m_bReady; }
  const CInitialOrientationMeasurements& GetMeasurements() const { return m_measured; }

 private:
  void LogSubState(const char* event) const;

  ESubState m_eSubState = eRear;
  CAveraging3DCoordBuffer m_rear, m_front, m_rearAgain;
  CInitialOrientationMeasurements m_measured;
  bool m_bReady = false;
};

class CPositioningCalcState : public CPositioningState {
 public:
  explicit CPositioningCalcState(CKerbPositioningStateOwner& set);
  const char* GetClassName() const override { return "CPositioningCalcState"; }
  void OnTotalStationData(const CQYJSensorData& data) override;
  void OnCrossSlope(double crossSlope) override;
  void OnPitch(double pitch) override;
  void OnCompassHeading(double heading) override;
  void OnGyroRates(double pitchRate, double crossSlopeRate, double yawRate) override;
  void OnHeartbeat(DWORD tick) override;
  void PublishDiagnostics(const C3DSolution& solution) override;
  bool CalculateSolution(C3DSolution& solution) override;

  double GetCompassHeading() const { return m_dCompassHeading; }
  bool IsCompassConsumed() const { return m_bCompassConsumed; }
  C3DCoord GetFilteredPosition() const;

 private:
  CPolledTimer m_noDataTimer;
  CPolledTimer m_solverFailureTimer;
  bool m_bHasCrossSlopeFilter = false;
  bool m_bHasPitchFilter = false;
  LowPassFilter m_crossSlopeFilter{};
  LowPassFilter m_pitchFilter{};
  bool m_bCrossSlopeFilterStarted = false;
  bool m_bPitchFilterStarted = false;
  CQYJSensorData m_latest;
  bool m_bHasLatest = false;
  LowPassFilter m_positionX{};
  LowPassFilter m_positionY{};
  bool m_bPositionStarted = false;
  double m_dReportingPeriod;
  double m_dCompassHeading;
  bool m_bCompassConsumed = true;
  double m_dFilteredPitch = 1e308;
  double m_dFilteredCrossSlope = 1e308;
};

}  // namespace CKerbAndGutterSensorSetStates
}  // namespace kavren
