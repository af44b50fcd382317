#pragma once
// CBladeControl: the valve drive loop of the blade machines that the standard position calculator
// runs after every calculated position. It asks the navigation calculator for the control errors,
// runs the lift, tilt and sideshift controllers and publishes their commands as one
// CValveDriveContainer; stops valves on demand and when control accuracy is lost; runs the
// automatic valve calibration; reports whether automatic control is available given the valves'
// calibrations; notices a newly fitted valve module; reacts to the machine type a machine
// interface detects; and sends the controls indication to a K7W3 machine interface.
//
// A valve must never keep a drive that nothing renews. So every published container carries a
// finite drive time-out (the valve module stops the valve when no newer command comes), and a
// valve that was driven on the cycle before and is not driven on this one, for whatever reason
// (no command from its controller, automatics off, a stale or unusable position, dip reduction,
// setup mode, calibration), gets one zero drive. Destruction stops every valve still driven and
// cancels a running calibration.
//
// I/O manager thread only.

#include <functional>
#include <memory>
#include <vector>

#include "gnc/NavigationCalculator.h"
#include "gnc/ValvePIDController.h"
#include "host/win/WinTypes.h"

class CMachinePositionStatus;
class CValveModuleDeviceHandler;
class CVerticalGuidanceParameters;

// What blade control asks of the rest of the program (ProgramBladeControlServices.h gives the
// program's answers; tests give their own).
class CBladeControlServices {
 public:
  virtual ~CBladeControlServices() = default;
  // GetAutoControlsState: the controls state byte of a category (valve bits 4, 1, 2).
  virtual unsigned GetAutoControlsState(int category) = 0;
  // The controls state manager's controls mode (0 normal ... 5) and design state (1 off design).
  virtual int GetControlsManagerMode() = 0;
  virtual int GetDesignState() = 0;
  // The automatic-controls availability code (8 to 13; 14 every controlled valve is calibrated).
  virtual void SetControlsAvailability(int code) = 0;
  virtual void SetOffGrade(bool offGrade) = 0;
  virtual bool AllowsPopupMessages() = 0;
  virtual void ShowNewValveModuleMessage() = 0;
  // Asks the operator whether the controlled valves may grow to `mask`; `answer` runs on the I/O
  // manager thread once the operator has answered (never when nobody can ask).
  virtual void AskToAddControlledValve(unsigned mask, std::function<void(bool confirmed)> answer) = 0;
  virtual void WriteControlledValves(unsigned mask) = 0;
  virtual void WriteAuxValveModule(int module) = 0;
  virtual void PublishConfigurationChange(int change) = 0;
  virtual bool UsingFixedValveCalibration() = 0;
  virtual std::vector<BYTE> ReadValveModuleSerial(bool aux) = 0;
  virtual void WriteValveModuleSerial(bool aux, const std::vector<BYTE>& serial) = 0;
  virtual void SuspendMachinePositions() = 0;
  virtual void ResumeMachinePositions() = 0;
  // The K7W3 machine interface's latest software identification: false while none is known;
  // gpUI its GP_UI option. The grade control method setting.
  virtual bool GetK7W3SoftwareID(bool* gpUI) = 0;
  virtual int GetGradeControlMethod() = 0;
  // Tells the controls state manager the grader's horizontal guidance state.
  virtual void ReportHorizontalGuidanceState(DWORD state) = 0;
};

// The indication output of a K7W3 machine interface.
class CControlsIndicationSink {
 public:
  virtual ~CControlsIndicationSink() = default;
  virtual void SendIndication(int w, int x, int y, int z) = 0;
};

class CBladeControl {
 public:
  static constexpr DWORD kDefaultDriveTimeoutMs = 300;
  static constexpr DWORD kBenchLaserDriveTimeoutMs = 600;
  static constexpr DWORD kMaximumPositionAgeMs = 500;

  struct CFacts {
    int m_nMachineType = 23;
    bool m_bDozerLike = true;                 // machine type 23, 29 or 38
    bool m_bGraderOrMiller = false;           // 24 or 36
    bool m_bBladeMounted3D = false;           // one or two receivers or a total station, not body-mounted
    bool m_bLaserAugmentation = false;        // system type 27 to 31
    bool m_bTowedScraperSingleGNSS4 = false;  // machine type 27, single GNSS, ControlledValves 4
    int m_nLeftValve = 1;
    int m_nRightValve = 2;
    int m_nAuxValve = 3;
    DWORD m_dwDriveTimeoutMs = kDefaultDriveTimeoutMs;  // ValveDriveTimeout
  };

  // What one cycle of the calculator gives the loop.
  struct CCycle {
    DWORD m_dwPositionTime = 0;  // the position's time stamp
    DWORD m_dwNow = 0;           // the program tick
    int m_nControlsMode = 0;     // the calculator's
    bool m_bDipReductionActive = false;
    float m_fHorizontalSpeed = 1e38f;
    int m_nCrossSlopeStatus = 4;  // the blade cross slope store's status
    int m_nLeftSource = 0;
    int m_nRightSource = 0;
  };

  CBladeControl(CFacts facts, CBladeControlServices& services);
  // Cancels a running calibration (positions resumed) and stops every valve still driven.
  ~CBladeControl();
  CBladeControl(const CBladeControl&) = delete;
  CBladeControl& operator=(const CBladeControl&) = delete;

  void SetNavigation(CNavigationCalculator* navigation) { m_pNavigation = navigation; }
  void SetMainValveHandler(CValveModuleDeviceHandler* handler) { m_pMainValve = handler; }
  void SetAuxValveHandler(CValveModuleDeviceHandler* handler) { m_pAuxValve = handler; }
  void SetIndicationSink(CControlsIndicationSink* sink) { m_pIndication = sink; }
  // Switches each controller on (LoadSettings(true)); replaces any earlier one of that side.
  void SetController(int valveBit, std::unique_ptr<CValvePIDController> controller);
  CValvePIDController* GetController(int valveBit) const;
  // Replaces an existing controller only (the guidance source changed): the new one is reset.
  void ReplaceController(int valveBit, std::unique_ptr<CValvePIDController> controller);

  // After each calculated position: the valve loop, then the off-grade hand-over.
  void AfterCalculation(const CVerticalGuidanceParameters* parameters, const CMachinePositionStatus& status,
                        const CCycle& cycle);
  void RunBladeControllers(const CVerticalGuidanceParameters* parameters, const CMachinePositionStatus& status,
                           const CCycle& cycle);
  // Zero drives for the valves of the mask, in the order left, right, auxiliary; then resets
  // their controllers.
  void StopValves(unsigned mask);
  // Stops the valves to stop and every valve still driven.
  void OnControlsAccuracyLost();
  // The grader's sideshift loop: one step of the auxiliary controller (hold: keep the blade where
  // it is), its command published with a time-out of 1500 ms in controls mode 2 and the drive
  // time-out otherwise; a sideshift driven before and given no command now is stopped.
  void RunSideshift(DWORD time, float error, bool hold, int controlsMode);
  int EvaluateAutoControlsAvailability(bool showMessage);
  void CheckValveModuleSerial(int deviceId);
  void OnDetectedMachineType(int type);

  // Automatic valve calibration. A request whose measuring sensor has no handler, or whose
  // calibration cannot be made, is refused (false) and changes nothing.
  bool StartCalibration(const CAutomaticValveCalibrationStart& start, bool sensorPresent);
  void CancelCalibration();
  bool IsCalibrationRunning() const { return m_pCalibration != nullptr; }
  CAutomaticValveCalibration* GetCalibration() const { return m_pCalibration.get(); }
  void OnCrossSlopeRecord(double angle, int status, DWORD time);
  // Steps a running calibration; true when it completed now (deleted, positions resumed).
  bool StepCalibration(DWORD now);

  // The controllers' message reactions.
  void OnDeadbandStatusChange(unsigned value);
  void OnConfigurationChange(unsigned code);
  // UI events 26, 67, 96 and 97 (the calculator's controls mode before the event).
  void OnUIEvent(unsigned event, unsigned parameter, int controlsMode);
  void ClearValvesToStop() { m_uValvesToStop = 0; }
  unsigned GetValvesToStop() const { return m_uValvesToStop; }

  void SendControlsIndication(int controlsMode, const CMachinePositionStatus* latestStatus);

  unsigned GetDrivenValves() const { return m_uDrivenLastCycle; }
  int GetAvailabilityCode() const { return m_nAvailability; }

 private:
  struct CSide {
    int m_nBit;
    int m_nValve;
    std::unique_ptr<CValvePIDController> m_pController;
  };
  CSide* Side(int valveBit);
  // Publishes the entries with the drive time-out; nothing for none.
  void Publish(CValveDriveContainer& entries, DWORD timeoutMs);
  // One zero drive for each valve driven last cycle and not in `driven`.
  void AppendReleasedValves(unsigned driven, CValveDriveContainer& entries) const;
  // No commands this cycle: the valves driven last cycle get their zero drive.
  void ReleaseDrivenValves(unsigned mask = 7);
  void EndCalibration();

  CFacts m_facts;
  CBladeControlServices& m_services;
  CNavigationCalculator* m_pNavigation = nullptr;
  CValveModuleDeviceHandler* m_pMainValve = nullptr;
  CValveModuleDeviceHandler* m_pAuxValve = nullptr;
  CControlsIndicationSink* m_pIndication = nullptr;
  CSide m_sides[3];  // left, right, auxiliary
  std::unique_ptr<CAutomaticValveCalibration> m_pCalibration;
  bool m_bPositionsSuspended = false;
  unsigned m_uValvesToStop = 0;
  unsigned m_uDrivenLastCycle = 0;
  bool m_bOffGradeCopy = false;
  int m_nAvailability = 14;
  // Ends with blade control, so an operator's late answer finds nothing to change.
  std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
