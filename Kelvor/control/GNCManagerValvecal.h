#pragma once
// The managers that run while the valve calibration screens calibrate a valve (the I/O manager's
// valve calibration mode): CGNCManager_Valvecal_Dozer for the dozer family and
// CGNCManager_Valvecal_Grader for every other machine. They build no engine and publish no machine
// position; they read one blade angle sensor and drive the automatic valve calibration with its
// readings, one step per control cycle.
//
// Calibration: idle -> calibrating (a request of kind 8, with a usable angle sensor) -> finished
// (its step reports the end) or cancelled (interlock state 2 or 5, any change of the automatic
// axes, a cancelling update, or a new request, which answers the running one 2 first). A request
// without a usable angle sensor is answered 1 and nothing drives. Only readings of state 0 reach
// the calibration; any other state shows the sensor as 3 (no data) and the calibration's own
// silence check stops the valve. The calibration stops its valve when it ends, when it is
// cancelled and when it is deleted with the manager.

#include <memory>

#include "Kelvor/control/GNCManagerDozer.h"
#include "Kelvor/control/GNCManagerGrader.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "devices/framework/Request.h"
#include "gnc/ValvePIDController.h"

class CKV755DeviceHandler;
class CTypicalSensorData;

// The calibration run both managers share.
class CGNCValveCalibrationRun {
 public:
  static constexpr LONG kCalibrationRequestKind = 8;
  static constexpr LONG kAnswerRefused = 1;
  static constexpr LONG kAnswerCancelled = 2;
  static constexpr int kSlopeIndex = 2;
  static constexpr int kPitchIndex = 3;
  static constexpr int kSlopeComponent = 30;
  static constexpr int kPitchComponent = 31;

  // The angle sensor a calibration reads; index 26 for none.
  struct CSensorChoice {
    int m_nIndex = 26;
    CKV755DeviceHandler* m_pHandler = nullptr;
    bool IsUsable() const { return m_nIndex == kSlopeIndex || m_nIndex == kPitchIndex; }
    int GetComponent() const { return m_nIndex == kPitchIndex ? kPitchComponent : kSlopeComponent; }
  };
  // The sensor for a valve mask: the lift axis (bit 2) prefers the blade pitch sensor, every
  // other mask the blade slope sensor; each falls back to the other.
  static CSensorChoice ChooseDozerSensor(unsigned mask, CKV755DeviceHandler* slope, bool slopeUsable,
                                         CKV755DeviceHandler* pitch, bool pitchUsable);

  explicit CGNCValveCalibrationRun(CGNCManagerBase& manager) : m_manager(manager) {}
  ~CGNCValveCalibrationRun();
  CGNCValveCalibrationRun(const CGNCValveCalibrationRun&) = delete;
  CGNCValveCalibrationRun& operator=(const CGNCValveCalibrationRun&) = delete;

  void SetSensor(const CSensorChoice& sensor) { m_sensor = sensor; }
  const CSensorChoice& GetSensor() const { return m_sensor; }
  void OnRequest(const std::shared_ptr<const CRequest>& request, CControlsStateInterface* controls);
  void OnRequestUpdate(const CRequestUpdate& update);
  void OnSensorData(const CTypicalSensorData& reading);
  void Step(DWORD now);
  void Cancel();
  // Wires the sensor's sink, when usable, to OnSensorData.
  void Wire(CGNCDevices* devices);
  // Interlock states 2 (automatics suspended) and 5 (not allowed) end a calibration.
  static bool IsCancellingInterlock(int state) { return state == 2 || state == 5; }

  bool IsCalibrating() const { return m_pProcedure != nullptr; }
  const std::shared_ptr<const CRequest>& GetRequest() const { return m_pRequest; }

 private:
  CGNCManagerBase& m_manager;
  std::shared_ptr<const CRequest> m_pRequest;
  std::unique_ptr<CAutomaticValveCalibration> m_pProcedure;
  CSensorChoice m_sensor;
};

// What both managers add to their machine's manager layer.
template <class Base>
class CGNCValvecalManager : public Base {
 public:
  using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  using CInterlockMessage = CSimpleMessage<EInterlockState, unsigned int>;
  // The configuration change after which the sensors are wired again.
  static constexpr unsigned kChangeRewire = 48;

  CGNCValvecalManager(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices)
      : Base(ioManager, stack, devices) {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
    SubscribeToMessage<CInterlockMessage>(this);
  }
  ~CGNCValvecalManager() override {
    UnsubscribeFromMessage<CInterlockMessage>(this);
    UnsubscribeFromMessage<CRequestUpdate>(this);
    UnsubscribeFromMessage<CRequest>(this);
  }

  using Base::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) override {
    const bool rewire = payload && static_cast<unsigned>(payload->GetEvent()) == kChangeRewire;
    Base::ProcessMessage(std::move(payload));
    if (rewire) this->Reinitialise();
  }
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override {
    m_run.OnRequest(payload, this->GetControls());
  }
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> payload) override {
    if (payload) m_run.OnRequestUpdate(*payload);
  }
  void ProcessMessage(std::shared_ptr<const CInterlockMessage> payload) override {
    if (CGNCValveCalibrationRun::IsCancellingInterlock(payload ? static_cast<int>(payload->GetEvent()) : 0))
      m_run.Cancel();
  }

  DWORD GetCyclePeriodMs() const override { return 100; }
  void Start() override { this->FinishStart(); }
  void BindSensorData() override {
    m_run.SetSensor(ChooseSensor());
    m_run.Wire(this->GetDevices());
  }
  void RunControlCycle(DWORD now) override {
    Base::RunControlCycle(now);
    m_run.Step(now);
  }
  // Any change of the automatic axes ends a calibration.
  void SetAutoState(unsigned stateBits) override {
    Base::SetAutoState(stateBits);
    m_run.Cancel();
  }
  // No engine is built while a valve is calibrated.
  void RebuildEngine() override {}

  // The angle sensor the calibration reads now.
  virtual CGNCValveCalibrationRun::CSensorChoice ChooseSensor() const = 0;
  const CGNCValveCalibrationRun& GetRun() const { return m_run; }

 private:
  CGNCValveCalibrationRun m_run{*this};
};

class CGNCManager_Valvecal_Dozer : public CGNCValvecalManager<CGNCManager_Dozer> {
 public:
  CGNCManager_Valvecal_Dozer(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);

  void OnValveCalibrationRequest(unsigned mask) override;
  // By the stored valve mask.
  CGNCValveCalibrationRun::CSensorChoice ChooseSensor() const override;
  unsigned GetValveMask() const { return m_uMask; }

 private:
  unsigned m_uMask = 0;
};

class CGNCManager_Valvecal_Grader : public CGNCValvecalManager<CGNCManager_Grader> {
 public:
  using CGNCValvecalManager<CGNCManager_Grader>::CGNCValvecalManager;
  // Always the blade slope sensor, whatever the valve.
  CGNCValveCalibrationRun::CSensorChoice ChooseSensor() const override;
};
