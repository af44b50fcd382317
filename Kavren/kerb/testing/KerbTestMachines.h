#pragma once
// What the kerb-and-gutter tests share: a positioning engine whose line guidance is scripted per
// design handle over a flat design, a machine standing still facing west with its measure-up
// and the strikes of its two targets, the sensor set with its measure-up open, and plain
// controller outputs.

#include <map>
#include <memory>

#include "Kavren/kerb/Dual3DSolver.h"
#include "Kavren/kerb/KerbAndGutterSensorSet.h"
#include "Kavren/kerb/TargetCentre.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/position/PositioningEngine.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/guidance/lines/GuidableElement.h"

namespace kavren::testing {

class CScriptedHandles : public CGuidanceLine, public CDesignSurface {
 public:
  int AddDesignHandle(int32_t) override { return m_nNext++; }
  bool GuidanceAt(const C3DCoord&, int, CGuidableElementLocation&) override { return false; }
  double ElevationAt(const C3DCoord& point, int) override { return point.x > 1e300 ? 1e308 : m_dElevation; }
  int m_nNext = 0;
  double m_dElevation = 100.0;
};

// Line guidance scripted per handle (the valve control registers rear steering 0, front
// steering 1); a flat design at the handles' elevation.
class CScriptedEngine : public C3DPositioningEngine {
 public:
  CScriptedEngine() {
    SetGuidanceLine(m_pHandles);
    SetDesignSurface(m_pHandles);
  }
  bool GetLineGuidanceAtFramePoint(int handle, const C3DCoord&, const C3DSolution&, int,
                                   CGuidableElementLocation& result) override {
    auto it = m_results.find(handle);
    if (it == m_results.end()) return false;
    result = it->second;
    return true;
  }
  bool GetDesignSlopeAlongHeading(double, const C3DCoord&, double&) override { return false; }
  bool GetDesignElevationAt(const C3DCoord&, double&) override { return false; }
  void PublishNavigationParameters(const C3DSolution&) override {}
  void PublishScreedModelData(const C3DSolution&) override {}

  std::shared_ptr<CScriptedHandles> m_pHandles = std::make_shared<CScriptedHandles>();
  std::map<int, CGuidableElementLocation> m_results;
};

// A machine facing west standing at (20, 30, 1), both masts upright.
struct CWestFacingMachine {
  CMachineFrame truth{{20, 30, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  std::shared_ptr<CCalibrationMeasureupSolution> measureup = [] {
    auto m = std::make_shared<CCalibrationMeasureupSolution>();
    m->m_frontTarget = {0.3, 6, 0.1};
    m->m_rearMastDirection = m->m_frontMastDirection = {0, 0, 1};
    m->m_moldExit = {0.3, -1, -2.5};
    m->m_moldBackPoint = {0.3, 0.5, -2.5};
    m->m_dRearMastLength = -2.5;
    return m;
  }();
  C3DCoord Strike(const C3DCoord& centre) const {
    return centre + GetTargetCentreCorrection(centre, {0, 0, 1}, {0, 0, 0}) * kTargetCentreOffset;
  }
  C3DCoord RearStrike() const { return Strike(truth.m_origin); }
  C3DCoord FrontStrike() const { return Strike(ApplyFrame(truth, measureup->m_frontTarget)); }
};

// The sensor set, its measure-up solution settable by the test.
class CTestKerbSet : public CKerbAndGutterSensorSet {
 public:
  using CKerbAndGutterSensorSet::CKerbAndGutterSensorSet;
  using CKerbAndGutterSensorSet::UseMeasureupSolution;
};

// Deviations limited to 5 cm, and every controller output of the valve control with gain 0.5,
// drives -200 to 200, null point 0, not inverted.
inline void SetPlainControllerOutputs(CPavingKeys& keys) {
  keys.YawMaxSteeringDeviation.SetValue(0.05, nullptr);
  keys.YawMaxElevationDeviation.SetValue(0.05, nullptr);
  keys.YawMaxSlopeDeviation.SetValue(0.05, nullptr);
  for (CControllerOutputKeys* output : {static_cast<CControllerOutputKeys*>(&keys.CurrentFrontSteering),
                                        static_cast<CControllerOutputKeys*>(&keys.CurrentRearSteering),
                                        &keys.CurrentSlope, &keys.KerbFrontGrade, &keys.KerbRearGrade}) {
    output->Gain.SetValue(0.5, nullptr);
    output->MaxDrive.SetValue(200, nullptr);
    output->MinDrive.SetValue(-200, nullptr);
    output->NullPoint.SetValue(0, nullptr);
    output->InvertOutput.Set(false, nullptr);
  }
}

}  // namespace kavren::testing
