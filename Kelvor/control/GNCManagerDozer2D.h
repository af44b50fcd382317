#pragma once
// CGNCManager_Dozer_2D: the dozer manager of a 2D machine. It adds the 2D blade control system
// (readings to hub samples, the machine position step) and the autotune run, which tunes one valve
// axis on request of the valve tune screens.
//
// Autotune run: idle (no kept request) -> running (a CAutoTuneRequest of kind 69 the concrete
// manager accepts) -> idle (the run ends with status 0 done, 1 failed or 2 aborted). While it runs
// the engine is built with the autotune mode, only the run's axis may be automatic, and grade
// beeps and the deviation interlock see an error of 0. Switching autos off, a request update for
// the run or an interlock state of 2 or 5 aborts it; the engine's progress notification reports
// progress and ends it. Every end is carried out here at once and then answered with a CResponse,
// so a response that cannot be published (no pool block) never leaves the engine in autotune.
// A request that cannot start gets no answer from here (its own time-out answers it), and none
// starts while the deviation interlock is active.

#include <memory>

#include "Kelvor/control/Dozer2DSensors.h"
#include "Kelvor/control/GNCManagerDozer.h"
#include "Kelvor/control/GNC_2D_System.h"
#include "gnc/Notifications.h"

class CAutoTuneRequest;
class CLiftSensorData;

class CGNCManager_Dozer_2D : public CGNCManager_Dozer, public CGNC_2D_System {
 public:
  static constexpr LONG kAutotuneRequestKind = 69;
  static constexpr LONG kResponseDone = 0;
  static constexpr LONG kResponseFailed = 1;
  static constexpr LONG kResponseAborted = 2;
  static constexpr LONG kResponseProgress = 13;

  CGNCManager_Dozer_2D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_Dozer_2D() override;

  using CGNCManager_Dozer::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override;
  void ProcessMessage(std::shared_ptr<const CResponse> payload) override;
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EInterlockState, unsigned int>> payload) override;

  void Start() override;
  void SetAutoState(unsigned stateBits) override;
  double SelectVerticalError(double a, double b) const override;
  void OnEstimates(const GNC::CEstimates3D& estimates) override;
  void OnVerticalGuidanceChanged() override { UpdateTargetSlope(); }
  void RunControlCycle(DWORD now) override;

  virtual CDesignPlaneSource GetDesignPlaneSource() = 0;
  virtual void UpdateTargetSlope();
  virtual bool CanAutotune() const { return false; }
  // The concrete manager's acceptance of the kept request; it sets the autotune range.
  virtual bool StartAutotune() { return true; }
  virtual void EndAutotune() {}

  bool IsAutotuneRunning() const { return m_pAutotune != nullptr; }
  const std::shared_ptr<const CAutoTuneRequest>& GetAutotuneRequest() const { return m_pAutotune; }
  // The axis the kept request tunes (4 lift, 1 tilt); 0 outside a run.
  int GetAutotuneAxis() const;

 protected:
  // The machine's configuration as the 2D dozers read it now.
  Dozer2D::CFacts ReadSensorFacts() const { return Dozer2D::ReadFacts(*this, GetBladeWidth()); }
  // A laser reading to the deviation hub; during an autotune run the strike stands in for it.
  void ForwardLaser(Dozer2D::EUnit unit, const CLiftSensorData& reading, int index, int sensorId);

 private:
  void OnAutotuneProgress(const GNC::CAutotuneProgress& progress);
  // Ends the kept run and then answers it with the status.
  void EndAutotuneRun(LONG status);
  void FinishAutotuneRun();

  CDesignPlaneSource m_planeSource;
  GNC::CSensorConnection m_autotuneProgress;
  std::shared_ptr<const CAutoTuneRequest> m_pAutotune;
  // The engine ended the run in its cycle; the run finishes outside it.
  bool m_bAutotuneEndPending = false;
};
