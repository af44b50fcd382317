#pragma once
// CGNCManager_Dozer_KWOBL: the blade control manager of the KWOBL dozer, whose own machine
// controller (the K7W3 controller) drives the blade. The engine only estimates: the left GNSS
// receiver, the travel direction and the controller's dynamic blade-tip offsets go to the KWOBL
// state estimator. For every offsets reading the manager sends the controller the design
// elevation, mainfall and cross slope of the held design plane at the machine's position.
//
// Design data go out only from fresh input: a machine position younger than 500 ms with its
// centre and heading, a plane of kind 1 younger than 1000 ms whose normal is not horizontal
// (|n.z| >= 1e-9). Otherwise nothing is sent and the controller's own time-out stops it steering
// to a target the display no longer vouches for.
//
// Parameter-edit broadcasts reach the measure-up object only from the controller's claimed
// address. I/O manager thread only.

#include <memory>

#include "Kelvor/control/GNCDeviceReadings.h"
#include "Kelvor/control/GNCManagerDozer3D.h"
#include "gnc/MachineDescription.h"

class CKWOBLMachineMeasureUpTTT;
class CMachinePosition;

class CGNCManager_Dozer_KWOBL : public CGNCManager_Dozer_3D {
 public:
  static constexpr DWORD kPositionMaxAgeMs = 500;
  static constexpr DWORD kPlaneMaxAgeMs = 1000;
  static constexpr double kMinimumNormalZ = 1e-9;
  static constexpr unsigned kValveModuleCheckEvent = 97;
  static constexpr int kMeasureUpMachineType = 5;
  static constexpr int kFirstMeasureUpParameter = 1;
  static constexpr int kLastMeasureUpParameter = 17;

  // The design values at one position; valid false when the input gives none.
  struct CDesignData {
    bool m_bValid = false;
    double m_dElevation = 0.0;   // m
    double m_dMainfall = 0.0;    // rad
    double m_dCrossSlope = 0.0;  // rad
  };

  CGNCManager_Dozer_KWOBL(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_Dozer_KWOBL() override;

  using CGNCManager_Dozer_3D::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  void ConfigureValves() override;
  void ConfigureSensors() override;
  void BindSensorData() override;
  void RunControlCycle(DWORD now) override;
  void UpdateDeviationInterlock(double error) override;
  virtual void OnDetectedMachineType(int type);
  virtual void OnVZQDynamicOffsets(const CVZQDynamicOffsets& reading);
  // Broadcasts from any address but the controller's claimed one are dropped.
  void OnParameterEditBroadcast(const CParInfoEditData& data);

  // The design values of plane (P, n) at the position's centre and heading.
  static CDesignData ComputeDesignData(const C3DCoord& point, const C3DCoord& normal, const CMachinePosition& position);

  const GNC::CImplementRecord& GetKWOBLSet() const { return m_kwoblSet; }
  uint32_t GetDynamicOffsetsId() const { return m_nDynamicOffsetsId; }
  const std::shared_ptr<CKWOBLMachineMeasureUpTTT>& GetMeasureUp() const { return m_pMeasureUp; }

 protected:
  // Set kind 0: the left receiver, the travel direction and the dynamic offsets.
  GNC::CImplementRecord m_kwoblSet{0};
  uint32_t m_nDynamicOffsetsId;
  std::shared_ptr<CKWOBLMachineMeasureUpTTT> m_pMeasureUp;
};
