#pragma once
// CGNCManager_Grader_3D: the blade control manager of a motor grader guided in 3D (GNSS receivers
// or a total station on masts on the blade). It joins the grader manager and the 3D blade control
// system, each manager operation handing over to the system first or last, and adds the automatic
// sideshift: while the sideshift is configured for automatic control and not switched to manual,
// the sideshift state code of the horizontal guidance goes to the controls state (see
// CSideshiftControl). It is the base of the laser-augmented and total-station grader managers.
//
// With only one lift in automatic and the blade focus on the other side, the grade beep takes the
// error as zero (the operator steers that side by hand), but the deviation interlock takes the
// error of the side that is in automatic, so a lift far off grade still leaves automatic.
//
// I/O manager thread only.

#include <memory>

#include "Kelvor/control/GNCManagerGrader.h"
#include "Kelvor/control/GNC_3D_System.h"
#include "Kelvor/control/SideshiftControl.h"
#include "gnc/MachineDescription.h"

class CGNCManager_Grader_3D : public CGNCManager_Grader, public CGNC_3D_System {
 public:
  static constexpr DWORD kCyclePeriodMs = 100;
  static constexpr unsigned kDirectionIsLockedChange = 44;
  static constexpr unsigned kAutoStateChangedEvent = 26;

  CGNCManager_Grader_3D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_Grader_3D() override;

  using CGNCManager_Grader::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) override;
  void ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  void Start() override;
  DWORD GetCyclePeriodMs() const override { return kCyclePeriodMs; }
  void ConfigureValves() override;
  void ConfigureSensors() override;
  void BindSensorData() override;
  void RunControlCycle(DWORD now) override;
  void OnStatusPeriod(DWORD now) override;
  void OnVerticalGuidanceChanged() override;
  void OnBladeFocusChanged() override;
  double SelectVerticalError(double left, double right) const override;
  void UpdateDeviationInterlock(double error) override;
  void OnEstimates(const GNC::CEstimates3D& estimates) override;

  const GNC::CImplementRecord& GetBodySet() const { return m_bodySet; }
  // The sideshift state code last handed to the controls state (64000 at first).
  DWORD GetSideshiftCommand() const { return m_sideshift.GetCommand(); }

 protected:
  // The sideshift is configured for automatic control on this grader, and its controls are on
  // (configured and not among the axes switched to manual). Tests override them.
  virtual bool IsSideshiftConfigured() const;
  virtual bool AreSideshiftControlsOn() const;
  // Hands a sideshift state code to the controls state.
  virtual void SendSideshiftCommand(DWORD code);

  // Set kind 0: the machine body's sensors (travel direction, machine pitch).
  GNC::CImplementRecord m_bodySet{0};

 private:
  CSideshiftControl m_sideshift;
  // Set by SelectVerticalError when it gave the beep a zero for the side not in automatic: the
  // interlock then takes this error of the side that is.
  mutable bool m_bInterlockOnDrivingSide = false;
  mutable double m_dDrivingSideError = kNoValue;
};
