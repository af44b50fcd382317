#pragma once
// What the blade-machine position calculator asks of the per-valve feedback controllers and of
// the automatic valve calibration. The controllers themselves (lift, tilt, sideshift, with their
// gain sets and valve calibration tables) and the calibration's state machine are built by the
// control engine, which registers their factories at start-up. Until it does, the factories make
// nothing: a calculator without controllers drives no valve.
//
// Everything is called on the I/O manager thread.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "devices/framework/ValveDriveContainer.h"

class CControlsStateInterface;
class CKV755DeviceHandler;
class CRequest;

// Valve bit values of the controlled-valve masks.
enum EValveBit : int { eRightValveBit = 1, eAuxValveBit = 2, eLeftValveBit = 4 };

class CValvePIDController {
 public:
  // ReloadCalibration's answers: the availability codes of a calibrated and an uncalibrated valve.
  static constexpr int kCalibrated = 14;
  static constexpr int kNotCalibrated = 8;

  virtual ~CValvePIDController() = default;

  // 4 left (lift), 1 right (tilt or right lift), 2 auxiliary (sideshift).
  virtual int GetValveMask() const = 0;
  // Re-reads gains and limits; initial on the first call after construction.
  virtual void LoadSettings(bool initial) = 0;
  // One control step at time ms with the error (millimetres for elevations) and the horizontal
  // speed (1e38 absent). True when it filled the entry's drive and wants the command sent.
  virtual bool Run(DWORD time, float error, float speed, bool offGrade, int sensorFlag, CValveDriveEntry& entry) = 0;
  // Clears the loop state.
  virtual void Reset() = 0;
  virtual void SetDeadbandMode(bool on) = 0;
  virtual bool HasCalibration() const = 0;
  // Re-reads the valve's stored calibration (logging the table when asked): kCalibrated or
  // kNotCalibrated.
  virtual int ReloadCalibration(bool log) = 0;
  // "%d%d%d_%02d%02d" of the calibration time.
  virtual std::string GetCalibrationName() const = 0;
  // Appends the valve's file section (header, serial line, time line, table).
  virtual void WriteTable(std::string& buffer) const = 0;
  // Reads the section that follows a header: 1 loaded, 3 failed (version 0 or unreadable), 4 the
  // section is another valve module's. A section that does not load leaves the calibration as it
  // was.
  virtual int LoadTable(std::istream& file, int version) = 0;
  // Stores the calibration and its time.
  virtual void SaveCalibration() = 0;
};

// The three controllers of the blade machines.
enum class EValveControllerKind { eLift, eTilt, eSideShift };

// (kind, controller type, update interval ms, sensor model code) -> controller, or null.
using CValveControllerFactory =
    std::function<std::unique_ptr<CValvePIDController>(EValveControllerKind, int type, double interval, int model)>;
// Replaces the factory (an empty one restores the default, which makes none and logs so once per
// call). Returns the previous one.
CValveControllerFactory SetValveControllerFactory(CValveControllerFactory factory);
std::unique_ptr<CValvePIDController> CreateValveController(EValveControllerKind kind, int type, double interval,
                                                           int model);

// The automatic valve calibration of one valve, measured by a blade angle sensor.
class CAutomaticValveCalibration {
 public:
  virtual ~CAutomaticValveCalibration() = default;
  virtual void Start() = 0;
  // Drives the valves to rest; the calibration then finishes at its next Step.
  virtual void Cancel() = 0;
  // True once the calibration has finished (completed or cancelled).
  virtual bool Step(DWORD now) = 0;
  // A blade angle reading (radians) of the measuring sensor, with its record status and time.
  virtual void OnBladeAngle(double angle, int status, DWORD time) = 0;
};

// What a calibration is made from: the request that asked for it, the measuring sensor's
// component (30 blade slope, 31 blade pitch) and its handler, and the controls state it obeys.
struct CAutomaticValveCalibrationStart {
  std::shared_ptr<const CRequest> m_pRequest;
  int m_nSensorComponent = 30;
  CKV755DeviceHandler* m_pSensor = nullptr;
  CControlsStateInterface* m_pControls = nullptr;
};
// -> calibration, or null when none can be made.
using CAutomaticValveCalibrationFactory =
    std::function<std::unique_ptr<CAutomaticValveCalibration>(const CAutomaticValveCalibrationStart& start)>;
CAutomaticValveCalibrationFactory SetAutomaticValveCalibrationFactory(CAutomaticValveCalibrationFactory factory);
std::unique_ptr<CAutomaticValveCalibration> CreateAutomaticValveCalibration(
    const CAutomaticValveCalibrationStart& start);
