#pragma once
// CGNCManager_3D<Family>: what the dozer and grader managers guided in 3D share. It joins the
// family's manager (CGNCManager_Dozer or CGNCManager_Grader) and the 3D blade control system,
// each manager operation handing over to the system first or last, and keeps the machine body's
// sensor set beside the family's blade set. Made for those two families only (GNCManager3D.cpp).
//
// The GNSS-only managers also run the GNSS bench (CGNSSBench) on the plain bench requests; the
// laser-augmented and total-station managers answer bench requests with benches of their own.
//
// I/O manager thread only.

#include <memory>

#include "Kelvor/control/GNC3DBench.h"
#include "Kelvor/control/GNC_3D_System.h"
#include "gnc/MachineDescription.h"

template <class Family>
class CGNCManager_3D : public Family, public CGNC_3D_System {
 public:
  static constexpr DWORD kCyclePeriodMs = 100;
  static constexpr unsigned kDirectionIsLockedChange = 44;

  CGNCManager_3D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_3D() override;

  using Family::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) override;
  // A training-mode jump moves the simulated machine on purpose: the receivers' tracks start anew.
  void ProcessMessage(std::shared_ptr<const CTrainingModeJumpPosition> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override;
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> payload) override;

  void Start() override;
  DWORD GetCyclePeriodMs() const override { return kCyclePeriodMs; }
  void ConfigureValves() override;
  void ConfigureSensors() override;
  void BindSensorData() override;
  void RunControlCycle(DWORD now) override;
  void OnStatusPeriod(DWORD now) override;
  void OnVerticalGuidanceChanged() override;
  // Benching with automatics allowed holds the machine still, with no design to steer to.
  void OnControlModeChanged() override;
  void OnBladeFocusChanged() override;
  void OnEstimates(const GNC::CEstimates3D& estimates) override;

  const GNC::CImplementRecord& GetBodySet() const { return m_bodySet; }
  const CGNSSBench& GetGNSSBench() const { return m_gnssBench; }

 protected:
  // Set kind 0: the machine body's sensors (travel direction, machine pitch).
  GNC::CImplementRecord m_bodySet{0};

 private:
  std::unique_ptr<CGNSSBenchHost> m_pGNSSBenchHost;
  CGNSSBench m_gnssBench;
};
