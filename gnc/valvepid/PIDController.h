#pragma once
// The per-valve feedback controllers of the machines that steer the blade without the control
// engine: CLiftPIDController (dozer lift, grader lifts), CTiltPIDController (dozer tilt) and
// CSideShiftPIDController. Each turns a blade error into a valve speed through proportional and
// derivative terms, a deadband and a Smith predictor for the sensor latency, and into a valve
// drive through the valve's calibration table. Everything runs on the I/O manager thread.
//
// A controller drives only while it is fed: without a calibration, on an error that is not
// finite, or once three control periods pass without a newer measurement, it answers neutral.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/numeric/LowPassFilter.h"
#include "gnc/ValvePIDController.h"
#include "gnc/valvepid/SmithPredictor.h"
#include "settings/KeyID.h"
#include "settings/registry/ValveCalibrationData.h"
#include "settings/schema/MachineCodes.h"

class CRegistry;

// The controllers' settings, converted from their stored forms (gains in 1/128, lift deadbands
// in tenths).
struct CValvePIDSettings {
  // Derivative threshold and cut-off sets, and the Smith latency sets.
  enum EDerivativeSet { eQYJ, eQYJKV755, eGPSKV755, eKV755, eGPS, kDerivativeSets };
  enum ESmithSet { eSmithKV755, eSmithQYJKV755, eSmithQYJ, eSmithGenericKV755, eSmithGeneric, kSmithSets };
  enum ELiftSet { eLiftQYJ, eLiftQWK, eLiftKV755, eLiftGeneric, eLiftLaser, kLiftSets };
  enum ETiltSet { eTiltKV755, eTiltGeneric, kTiltSets };
  struct CGains {
    float m_fRaiseKp = 0, m_fLowerKp = 0, m_fRaiseStaticKd = 0, m_fLowerStaticKd = 0, m_fRaiseDynamicKd = 0,
          m_fLowerDynamicKd = 0;
  };

  int m_nMachineType = 23;
  bool m_bLaserMachine = false;          // a laser mast or a laser system type
  bool m_bLaserDeadbandSensors = false;  // the KV83 pitch or the KV835 cross slope sensor
  BYTE m_bDerivativeThreshold[kDerivativeSets] = {};
  double m_dDerivativeCutoff[kDerivativeSets] = {};
  BYTE m_bDerivativeGainScaler = 50;
  WORD m_wSmithLatency[kSmithSets] = {};
  double m_dSmithCutoff[kSmithSets] = {};
  BYTE m_bAccelerationFilterLength = 0;
  double m_dSmithRaiseGain = 0.5;
  double m_dSmithLowerGain = 0.5;
  DWORD m_dwHydraulicPrimerValue = 0;
  BYTE m_bValveSensitivity = 50;
  CGains m_lift[kLiftSets];
  float m_fMinQYJLiftVelocity = 0, m_fMinQWKLiftVelocity = 0, m_fMinGPSLiftVelocity = 0, m_fMinLaserLiftVelocity = 0;
  float m_fLeftSideshiftKp = 0, m_fRightSideshiftKp = 0;
  BYTE m_bKV755LiftDeadband = 0, m_bQYJLiftDeadband = 0, m_bLaserLiftDeadband = 0, m_bGPSLiftDeadband = 0,
       m_bHorizontalDeadband = 0;
  BYTE m_bInDeadbandCountLimit = 3;
  double m_dHysteresisRatio = 0;
  float m_fSPIntegrationMinLiftVelocity = 0, m_fSPIntegrationMinTiltVelocity = 0;
  DWORD m_dwMinTiltVelocity = 0;
  CGains m_tilt[kTiltSets];  // static kD only; the tilt has no dynamic kD
  BYTE m_bGPSTiltDeadband = 0, m_bLaserTiltDeadband = 0;
  // The serial lines a calibration file section must carry: the valve module's and, when the
  // sideshift is configured for automatic control, the auxiliary module's.
  std::string m_strSerialLine = "Serial#:";
  std::string m_strAuxSerialLine = "Serial#:";
  // A section of another module loads only with this set and developer access open.
  bool m_bAllowAnyValveSerialNumber = false;
};

// From the registry's sections (every key missing reads as its type's empty value).
CValvePIDSettings ReadValvePIDSettings(const CRegistry& registry);

// What a controller asks of its surroundings; every hook has a safe default (registry-backed
// settings and store, the virtual tick, no debug frames, developer access closed, no valve in
// automatic).
struct CValvePIDServices {
  std::function<CValvePIDSettings()> settings;
  std::function<bool(int valve, CValveCalibrationData*, LONG*)> loadCalibration;
  std::function<bool(int valve, const CValveCalibrationData&, LONG)> saveCalibration;
  std::function<DWORD()> now;
  std::function<bool()> debugFramesEnabled;
  std::function<bool()> developerAccessOpen;
  // GetAutoControlsState: the automatic-controls valve bits of a selector (0: the configured valves).
  std::function<unsigned(int selector)> autoControlsState;
};
// Fills the empty hooks with the defaults.
CValvePIDServices CompleteValvePIDServices(CValvePIDServices services);

class CPIDController : public CValvePIDController {
 public:
  CPIDController(int valve, double periodMs, int sensorKind, CValvePIDServices services = {});

  // ---- CValvePIDController ----
  int GetValveMask() const override { return m_bValve; }
  void LoadSettings(bool logCalibration) override;
  bool Run(DWORD time, float error, float speed, bool hold, int noDeadband, CValveDriveEntry& entry) override {
    return Update(time, error, speed, hold, noDeadband != 0, entry);
  }
  void Reset() override;
  void SetDeadbandMode(bool on) override { SetDeadbandNotification(on); }
  bool HasCalibration() const override { return m_calibration.GetCount() != 0; }
  int ReloadCalibration(bool log) override;
  std::string GetCalibrationName() const override { return GetCalibrationFileTimeStamp(); }
  void WriteTable(std::string& buffer) const override { WriteCalibrationTable(buffer); }
  int LoadTable(std::istream& file, int version) override { return LoadCalibrationFromFile(file, version); }
  void SaveCalibration() override;

  bool Update(DWORD time, float error, float speed, bool hold, bool noDeadband, CValveDriveEntry& entry);
  void LoadCalibration(bool log);
  int LoadCalibrationFromFile(std::istream& file, int version);
  void WriteCalibrationTable(std::string& text) const;
  std::string GetCalibrationFileTimeStamp() const;
  void SetDeadbandNotification(bool on) { m_bDeadbandNotification = on; }

  virtual void Configure();
  virtual void ComputeOutput(CValveDriveEntry& entry);
  virtual float GetError() const { return m_fCorrectedError; }
  virtual float GetFilteredError();
  virtual float GetProportionalTerm() const;
  virtual float GetDerivativeTerm();
  virtual bool IsInDeadband() = 0;

  // For tests and diagnostics.
  const CValvePIDSettings& GetSettings() const { return m_settings; }
  CValveCalibrationData& GetCalibration() { return m_calibration; }
  const CSmithPredictor& GetSmithPredictor() const { return m_smith; }
  bool IsFastUpdate() const { return m_bFastUpdate; }
  bool IsActive() const { return m_bActive; }
  int GetDeadband() const { return m_bDeadband; }
  float GetMinimumOutput() const { return m_fMinimumOutput; }
  float GetCurrentKp() const { return m_fKp; }
  float GetCurrentKd() const { return m_fKd; }
  float GetLastOutput() const { return m_fLastOutput; }

 protected:
  bool IsLaserMachine() const { return m_settings.m_bLaserMachine; }
  bool IsType24Or36() const { return IsGraderFamilyType(m_settings.m_nMachineType); }
  void Neutral(CValveDriveEntry& entry) const;
  void UpdateState();
  double ValveSpeed() const;
  const std::string& SerialLine() const;
  void PublishDebugFrame(DWORD id, float first, float second) const;
  void PublishDeadbandChange(unsigned value) const;

  CValvePIDServices m_services;
  CValvePIDSettings m_settings;
  DWORD m_dwPreviousCall = 0;
  bool m_bCalledBefore = false;
  bool m_bFastUpdate = false;
  bool m_bFirstStep = true;
  bool m_bActive = true;
  bool m_bNoDeadband = false;
  bool m_bHold = false;
  float m_fInputError = 0, m_fCorrectedError = 0, m_fAbsCorrectedError = 0;
  float m_fProportionalInput = 0, m_fFiltered = 0, m_fPreviousFiltered = 0;
  float m_fMinimumOutput = 0;
  float m_fSpeed = 0;
  DWORD m_dwPreviousMeasurement = 0;
  bool m_bMeasuredBefore = false;
  DWORD m_dwLastNewMeasurementClock = 0;  // program clock when the newest measurement came
  int m_nElapsed = 0;
  float m_fRaiseKp = 0, m_fLowerKp = 0, m_fKp = 0;
  float m_fRaiseStaticKd = 0, m_fLowerStaticKd = 0, m_fRaiseDynamicKd = 0, m_fLowerDynamicKd = 0, m_fKd = 0;
  float m_fDerivativeThreshold = 0;
  // The operator's speed setting for this valve, read at every step.
  store::CKeyID<double> m_valveSpeed;
  double m_dDerivativeCutoff = 0;
  double m_dPeriod;
  BYTE m_bDeadband = 0;
  BYTE m_bInDeadbandCount = 0;
  int m_nSensorKind;
  CValveCalibrationData m_calibration{};
  LONG m_nCalibrationTime = 0;
  BYTE m_bValve;
  CSmithPredictor m_smith;
  LowPassFilter m_derivativeFilter{};
  float m_fSPIntegrationMinVelocity = 0;
  bool m_bHysteresisLatch = false;
  bool m_bDeadbandLatch = false;
  bool m_bDeadbandNotification = false;
  float m_fLastOutput = 0;
};

class CLiftPIDController : public CPIDController {
 public:
  CLiftPIDController(int valve, double periodMs, int sensorKind, CValvePIDServices services = {})
      : CPIDController(valve, periodMs, sensorKind, std::move(services)) {}
  void Configure() override;
  bool IsInDeadband() override;
};

class CTiltPIDController : public CPIDController {
 public:
  CTiltPIDController(int valve, double periodMs, int sensorKind, CValvePIDServices services = {})
      : CPIDController(valve, periodMs, sensorKind, std::move(services)) {}
  void LoadSettings(bool logCalibration) override;
  void Configure() override;
  bool IsInDeadband() override;
};

class CSideShiftPIDController : public CLiftPIDController {
 public:
  CSideShiftPIDController(double periodMs, int sensorKind, CValvePIDServices services = {})
      : CLiftPIDController(eAuxValveBit, periodMs, sensorKind, std::move(services)) {}
};

// The controller of a kind for the valve bit, period and sensor kind; installed as the
// program's valve controller factory by RegisterValvePIDControllers.
std::unique_ptr<CValvePIDController> MakeValvePIDController(EValveControllerKind kind, int valve, double periodMs,
                                                            int sensorKind, CValvePIDServices services = {});
void RegisterValvePIDControllers(CValvePIDServices services = {});
