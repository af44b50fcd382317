#pragma once
// CGNCManager_Dozer_3D: the blade control manager of a track-type dozer guided in 3D (one or two
// GNSS receivers, or a total station, on masts on the blade). It joins the dozer manager and the
// 3D blade control system: each manager operation hands over to the system first or last. It
// adds its own supervision of the vertical error (on grade, out of range and the off-grade
// warning) and its own rule for combining the left and right error, and it is the base of the
// laser-augmented, total-station, KWOBL and compactor managers.
//
// Out of range is the deviation interlock of the base: while it is set the dozer manager keeps
// every axis out of automatic. An absent error (no fresh guidance) changes neither on grade nor
// out of range. While the rotation dip hold lasts no axis comes back into automatic.
//
// I/O manager thread only.

#include <memory>

#include "Kelvor/control/GNCManagerDozer.h"
#include "Kelvor/control/GNC_3D_System.h"
#include "gnc/MachineDescription.h"

class CGNCManager_Dozer_3D : public CGNCManager_Dozer, public CGNC_3D_System {
 public:
  static constexpr DWORD kCyclePeriodMs = 100;
  static constexpr unsigned kDirectionIsLockedChange = 44;

  CGNCManager_Dozer_3D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_Dozer_3D() override;

  using CGNCManager_Dozer::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  void Start() override;
  DWORD GetCyclePeriodMs() const override { return kCyclePeriodMs; }
  void SetAutoState(unsigned stateBits) override;
  void ConfigureValves() override;
  void ConfigureSensors() override;
  void BindSensorData() override;
  void RunControlCycle(DWORD now) override;
  void OnStatusPeriod(DWORD now) override;
  void OnVerticalGuidanceChanged() override;
  void OnBladeFocusChanged() override;
  void UpdateDeviationInterlock(double error) override;
  double SelectVerticalError(double left, double right) const override;
  void OnEstimates(const GNC::CEstimates3D& estimates) override;

  const GNC::CImplementRecord& GetBodySet() const { return m_bodySet; }
  bool IsOnGrade() const { return m_bWithinThreshold; }
  bool IsOutOfRange() const { return m_bDeviationInterlock; }

 protected:
  // Set kind 0: the machine body's sensors (travel direction, machine pitch).
  GNC::CImplementRecord m_bodySet{0};
};
