#pragma once
// CGNCManagerBase: the application side of the blade control engine, the base of every blade
// control manager. One manager exists at a time in a machine-control system; the machine-control
// I/O manager makes it through the factory GetManagerFactory answers for its manager mode, runs
// the control step and then the engine's timing check once per epoch on its thread, and deletes it
// when the factory's choice changes or a rebuild is asked for. The base owns the engine, the machine
// definition the engine copies, the settings block and the engine's clock; it keeps the control
// mode chosen on the screens, publishes the position status through the I/O manager's builder,
// turns the vertical error into grade beeps and the large-deviation interlock, steps vertical
// offsets from the keypad, sends the engine's PID debug records as debug CAN frames when the
// service setting allows it, and moves valve calibration tables between the registry and files.
//
// A manager never deletes itself: ReconstructManager only asks, and the I/O manager rebuilds at
// the start of its next loop. Everything runs on the I/O manager thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Kelvor/control/FrozenFeedbackStatus.h"
#include "Kelvor/position/DimensionConverter.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"
#include "SharedLib/bus/payloads/GuidancePayloads.h"
#include "SharedLib/bus/payloads/MachinePositionPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/bus/payloads/ValvePayloads.h"
#include "devices/iomanager/GNCManager.h"
#include "devices/iomanager/PositionStatusPublisher.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"
#include "gnc/ApplicationInterface.h"
#include "gnc/ApplicationParameters.h"
#include "gnc/SensorDataHub.h"
#include "gnc/TimeSource.h"

class CControlsStateInterface;
class CGNCDevices;
class CIOManagerGNC;
class CJ1939_ControlBoxHandlerStack;
class CMachinePosition;
class CMachinePositionStatus;
class CVerticalGuidanceSettings;

namespace GNC {
class CEngine;
class CEstimates3D;
class CMachineDefinition;
struct CPIDDebugInfo;
}  // namespace GNC

// What the managers ask of the program above them; an empty member gives the safe answer
// (nothing sounds, no debug frames).
struct CGNCManagerServices {
  std::function<void(int pattern)> beep;
  // The service setting that lets debug frames reach the machine bus.
  std::function<bool()> debugFramesEnabled;
};
// Returns the previous services.
CGNCManagerServices SetGNCManagerServices(CGNCManagerServices services);
const CGNCManagerServices& GetGNCManagerServices();

// The block of engine values the manager keeps and hands to the engine at each rebuild.
struct CGNCSettings : GNC::CApplicationParameters {
  bool m_bValveSpeedTestActive = false;
  bool m_bUseBladeRollInAutos = false;
};

class CGNCManagerBase : public CProxyThreadedSubscriber<CIOManagerProxy>,
                        public CGNCManagerInterface,
                        public GNC::CApplicationInterface,
                        public CPositionStatusPublisher::CListener {
 public:
  // Control modes inside a manager.
  enum EControlMode : int32_t {
    eModeNormal = 0,
    eModeSetup = 1,
    eModeValveSpeedTest = 2,
    eModeValveCalibration = 3,  // also autotune
    eModeBenchingAutos = 4,
    eModeBenchingNoAutos = 5,
  };
  static constexpr double kNoValue = 1e308;
  static constexpr double kEngineCyclePeriod = 0.1;   // seconds
  static constexpr double kEngineLateTolerance = 50;  // percent of the cycle
  static constexpr DWORD kGuidanceMaxAgeMs = 1000;    // of the newest vertical guidance
  static constexpr DWORD kOffGradeWarningMs = 3000;
  static constexpr DWORD kRequestTimeoutMs = 10000;
  static constexpr int kSensorStatusSlots = 26;

  // The factory of one manager type: factories of equal type identifier make the same manager.
  class CManagerFactoryBase : public CGNCManagerFactoryInterface {
   public:
    virtual uint32_t GetTypeId() const = 0;
    int GetIdentity() const final { return static_cast<int>(GetTypeId()); }
  };
  // The factory for a manager mode of the I/O manager (2 valve calibration, any other value the
  // working managers) on the machine, guidance method and sensor set configured now.
  static std::unique_ptr<CManagerFactoryBase> GetManagerFactory(int mode);

  // The stack is not used by the base. devices may be null (no assembly registered).
  CGNCManagerBase(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManagerBase() override;
  CGNCManagerBase(const CGNCManagerBase&) = delete;
  CGNCManagerBase& operator=(const CGNCManagerBase&) = delete;

  // ---- Messages ----
  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(
      std::shared_ptr<const CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters> payload) override;
  void ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) override;

  // ---- What the I/O manager calls ----
  std::string GetClassName() const override;
  void OnMachineTypeChanged() override { OnFirstManager(); }
  void SetModeParameter(unsigned parameter) override { OnValveCalibrationRequest(parameter); }
  void ClearCycleFlag() override { m_nCycleRan = 0; }
  // The manager's control cycle. The engine's own cycle runs when its state estimator has a
  // complete sample set, never at the epoch: stepping it again on the last samples would steer on
  // a reading that is not new and wind the controllers up at the epoch rate.
  void DoControlStep(DWORD tick) override { RunControlCycle(tick); }
  bool CheckCycleTiming() override;

  // ---- The manager's own operations ----
  void Start() override = 0;
  virtual void OnFirstManager() {}
  virtual void RebuildEngine();
  DWORD GetCyclePeriodMs() const override = 0;
  // The automatic-controls state bits (controls mask of selector 3 as the base passes them).
  virtual void SetAutoState(unsigned stateBits) { static_cast<void>(stateBits); }
  virtual void OnValveCalibrationRequest(unsigned parameter) { static_cast<void>(parameter); }
  virtual void OnOperatorSettingsChanged();
  virtual void ConfigureValves() {}
  virtual void ConfigureSensors() {}
  // Wires the device assembly's data sinks to this manager's consumers.
  virtual void BindSensorData() = 0;
  // Slots 0 to 25 of the status being built; any other index is ignored. A slot whose sensor the
  // engine found frozen reads No Data instead of OK.
  virtual void SetSensorStatus(int index, int status);
  // From the sensor adaptors: the status slot the sensor of that hub id reports into.
  void NoteSensorSlot(uint32_t sensorId, int index) { m_frozenFeedback.NoteSlot(static_cast<int>(sensorId), index); }
  virtual void SetVerticalAccuracy(int value);
  virtual void SetHorizontalAccuracy(int value);
  // A pooled position stamped with the time (ms); null when the pool is exhausted.
  virtual std::shared_ptr<CMachinePosition> CreateMachinePosition(DWORD timeStamp);
  virtual void OnControlModeChanged() {}
  // event 24 raises, 25 lowers; sides: bit 2 left, bit 0 right.
  virtual void ChangeVerticalOffset(int event, unsigned sides);
  virtual void RunControlCycle(DWORD now);
  // Called with the engine's estimates of the cycle just before `position` is published. The
  // position is still the step's own, so a manager may refine it here.
  virtual void OnSensorDataWithPosition(const GNC::CEstimates3D& estimates,
                                        const std::shared_ptr<CMachinePosition>& position) {
    static_cast<void>(estimates);
    static_cast<void>(position);
  }
  void OnStatusPeriod(DWORD now) override { static_cast<void>(now); }
  // Plays the sensor-loss beeps.
  void OnPositionStatusChanged(const CMachinePositionStatus& previous, const CMachinePositionStatus& current) override;
  virtual void OnVerticalGuidanceChanged() {}
  virtual void OnBladeFocusChanged() {}
  virtual void UpdateGradeBeep(double error);
  virtual void UpdateDeviationInterlock(double error);
  // The worse of two vertical errors (kNoValue when absent); b wins a tie.
  virtual double SelectVerticalError(double a, double b) const;

  // ---- Non-virtual ----
  // Unwires every sink, wires them again, refreshes the switches, configures valves and sensors
  // and rebuilds the engine.
  void Reinitialise();
  // Asks the I/O manager to rebuild the manager at the start of its next loop.
  void ReconstructManager();
  // The engine's PID debug listener.
  void OnPIDDebugInfo(const GNC::CPIDDebugInfo& record);
  // The engine's log callback: type 1 at level 3, type 2 at level 2, others at level 1.
  void OnEngineLog(int type, const std::string& text);
  // The controls state mask of a selector (0 configured ... 3 active), 0 without controls.
  unsigned GetAutoControlsState(int selector) const;

  // ---- Read access (derived managers, the blade control systems, tests) ----
  CIOManagerGNC& GetIOManager() const { return *m_pIOManager; }
  CGNCDevices* GetDevices() const { return m_pDevices; }
  CPositionStatusPublisher& GetStatusPublisher() const { return *m_pStatusPublisher; }
  GNC::CEngine* GetEngine() const { return m_pEngine.get(); }
  CGNCSettings& GetSettings() const { return *m_pSettings; }
  const GNC::CMachineDefinition* GetMachineDefinition() const { return m_pMachineDefinition.get(); }
  const std::shared_ptr<GNC::CTimeSource>& GetTimeSource() const { return m_pTimeSource; }
  int32_t GetControlMode() const { return m_nControlMode; }
  int32_t GetBenchingParameter() const { return m_nBenchingParameter; }
  int32_t GetAutoSides() const { return m_nAutoSides; }
  // The settings store revision of the last refresh.
  LONG GetSettingsRevision() const { return m_lSettingsRevision; }
  CVerticalGuidanceSettings GetVerticalGuidanceSettings() const;
  BYTE GetBladeFocus() const { return m_bBladeFocus; }
  bool IsDeviationInterlockActive() const { return m_bDeviationInterlock; }
  double GetOnGradeThreshold() const { return m_dOnGradeThreshold; }
  double GetMaximumControlsDeviation() const { return m_dMaximumControlsDeviation; }
  int32_t GetGradeBeepClass() const { return m_nGradeBeepClass; }
  const std::shared_ptr<const CDesignPlaneParameters>& GetDesignPlaneParameters() const { return m_pDesignPlane; }
  int32_t GetCycleRan() const { return m_nCycleRan; }
  using CBladeGeometry = std::array<double, CStandardDimensionConverter::kRecordSize>;
  const CBladeGeometry& GetBladeGeometry() const { return m_adBladeGeometry; }

 protected:
  // The engine's clock: the program tick in seconds.
  class CTimeSource : public GNC::CTimeSource {
   public:
    double Now() const override;
  };

  void RefreshSettingsSnapshot();
  // What every concrete manager's Start ends with: refresh the settings snapshot, force a
  // position status publication, then OnOperatorSettingsChanged (which wires and builds).
  void FinishStart();
  void ReadBladeFocus();
  void ReadUseBladeRollInAutos();
  // The valve module replacement check of UI event 97.
  void CheckValveModule(unsigned deviceId);
  // The tail every deviation interlock shares. ApplyGradeState takes the on-grade state and the
  // interlock that a present error gives: a change of on grade publishes the event (leaving it
  // starts the off-grade timer); a change of the interlock applies the active automatic bits again
  // under it, tells the controls state and publishes the event. UpdateOffGradeWarning publishes
  // the off-grade warning once the blade has been off grade for kOffGradeWarningMs in
  // automatic, and takes it back when automatics go off.
  void ApplyGradeState(bool withinThreshold, bool interlock, unsigned active, DWORD now);
  void UpdateOffGradeWarning(unsigned active, DWORD now);
  // Writes the stored tables of the masks whose automatic bit (selector 0) is set.
  void LogValveTables();
  // False when the path is refused (not below the root folder).
  bool LoadValveCalibrationFile(const std::string& path);
  void OnControlModeEvent(int event, unsigned parameter);
  void PublishBladeFocus();
  void Beep(int pattern) const;
  CControlsStateInterface* GetControls() const;

  std::unique_ptr<CGNCSettings> m_pSettings;
  // Set by the dozer and grader constructors; the engine copies it when configured.
  std::unique_ptr<GNC::CMachineDefinition> m_pMachineDefinition;
  std::unique_ptr<GNC::CEngine> m_pEngine;
  std::shared_ptr<GNC::CTimeSource> m_pTimeSource;
  CPositionStatusPublisher* m_pStatusPublisher;
  // The standard dimension converter's record for blade machines (left tip, right tip, width,
  // left in, right in, cosine, forward component, blade axis, antenna vector); the dozer and
  // grader constructors fill it.
  CBladeGeometry m_adBladeGeometry{};
  int32_t m_nControlMode = eModeNormal;
  int32_t m_nBenchingParameter = 0;
  // Axes in automatic control, set by the concrete managers' SetAutoState: dozers bit 0 lift,
  // bit 1 tilt; graders bit 0 left lift, bit 1 right lift, bit 2 sideshift.
  int32_t m_nAutoSides = 0;
  CIOManagerGNC* m_pIOManager;
  GNC::CSensorConnection m_pidDebugConnection;
  CFrozenFeedbackStatus m_frozenFeedback;
  GNC::CSensorConnection m_frozenFeedbackConnection;
  CGNCDevices* m_pDevices;
  std::shared_ptr<const CDesignPlaneParameters> m_pDesignPlane;
  int32_t m_nDesignPlaneKind = 0;
  LONG m_lSettingsRevision = 0;
  BYTE m_bBladeFocus = 0;
  bool m_bDeviationInterlock = false;
  double m_dOnGradeThreshold = 0.0;          // metres
  double m_dMaximumControlsDeviation = 0.0;  // metres
  int32_t m_nGradeBeepClass = 3;
  int32_t m_nGradeBeepClass2 = 3;
  bool m_bWithinThreshold = true;
  DWORD m_dwOffGradeStart = 0;
  bool m_bOffGradeWarningSent = true;
  // Read at each settings refresh: debug frames go out only while the service setting allows.
  bool m_bDebugFramesEnabled = false;
  int32_t m_nCycleRan = 0;
};
