#pragma once
// What the valve tune asks of the program: the machine's masts, whether the valves are
// calibrated, the automatic-controls state, the display units, the vertical guidance settings it
// switches to laser for the tune, and the status windows it shows over its boxes. The program
// registers its answers at start-up; without them every answer is the safe one (no valve
// calibration, so no tune starts; no masts; automatic control off).

#include <memory>

class CWnd;

class CAutoTuneServices {
 public:
  virtual ~CAutoTuneServices() = default;
  virtual bool AreValvesCalibrated() { return false; }
  virtual bool IsLeftMastFitted() { return false; }
  virtual bool IsRightMastFitted() { return false; }
  virtual bool IsLeftMastUW755() { return false; }
  virtual bool IsRightMastUW755() { return false; }
  virtual bool IsAnyMastQJ655() { return false; }
  // Selector 3: the axes under automatic control (mode bits 4 lift, 1 tilt).
  virtual unsigned int GetAutoControlsState(int /*selector*/) { return 0; }
  virtual bool IsDistanceMetric() { return true; }
  // 0 none, 1 cross slope, 2 3D, 3 laser, 4 sonic.
  virtual int GetLeftGuidanceSource() { return 0; }
  virtual int GetRightGuidanceSource() { return 0; }
  // Both written as one settings change set.
  virtual void SetGuidanceSources(int /*left*/, int /*right*/) {}
  virtual int GetVerticalGuidanceMethod() { return 0; }
  // kind 0, 1 or 2 (3 all three); a null dialog detaches them.
  virtual void AttachStatusWindows(int /*kind*/, CWnd* /*dialog*/) {}
};

// Installs the program's answers (start-up; tests put the previous ones back); null restores the
// safe defaults. Returns the services it replaces.
std::shared_ptr<CAutoTuneServices> SetAutoTuneServices(std::shared_ptr<CAutoTuneServices> services);
std::shared_ptr<CAutoTuneServices> GetAutoTuneServices();
