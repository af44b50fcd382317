#pragma once
// A small calculator for the tests of the base: each cycle it makes a record stamped with the
// cycle's time (unless told to make none), lets the test set the status codes, hands out the
// design plane the test gives, and counts the valve stops.

#include <functional>
#include <memory>

#include "Kelvor/position/MachinePositionCalculator.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"

class CTestPositionCalculator : public CMachinePositionCalculator {
 public:
  using CMachinePositionCalculator::BuildTwoPointPlane;
  using CMachinePositionCalculator::CMachinePositionCalculator;
  using CMachinePositionCalculator::FilterBladeRoll;
  using CMachinePositionCalculator::GetDesignPlaneSource;
  using CMachinePositionCalculator::SetDesignSlopes;

  std::function<void(CMachinePositionStatus&)> m_fillStatus;
  std::function<void(CMachinePosition&)> m_fillRecord;
  bool m_bMakeRecord = true;
  std::shared_ptr<CDesignPlaneParameters> m_pNextPlane;  // handed out by every cycle while set
  int m_nValveStops = 0;
  int m_nCycles = 0;
  int m_nDimensionLoads = 0;
  int m_nSourceChanges = 0;
  int m_nSensorDiagnosticsAsked = 0;
  CLaserAugmentationCalculator* m_pLaser = nullptr;  // not owned

 protected:
  CLaserAugmentationCalculator* GetLaserAugmentationCalculator() const override { return m_pLaser; }
  void LoadMachineDimensions() override { ++m_nDimensionLoads; }
  void OnGuidanceSourceChanged() override { ++m_nSourceChanges; }
  void OnControlsAccuracyLost() override { ++m_nValveStops; }
  std::shared_ptr<CCANSensorDiagnostics> GetCANSensorDiagnostics() override {
    ++m_nSensorDiagnosticsAsked;
    return nullptr;
  }
  std::shared_ptr<CMachinePosition> CalculatePosition(DWORD now, CMachinePositionStatus& status, bool) override {
    ++m_nCycles;
    if (m_fillStatus) m_fillStatus(status);
    if (!m_bMakeRecord) return nullptr;
    auto position = MakePooled<CMachinePosition>(now);
    position->LeftPosition = {1, 2, 3};
    position->RightPosition = {3, 2, 3};
    position->CentrePosition = {2, 2, 3};
    if (m_fillRecord) m_fillRecord(*position);
    return position;
  }
  std::shared_ptr<CDesignPlaneParameters> CalculateDesignPlane(const CMachinePosition&) override {
    return m_pNextPlane;
  }
};
