/*
 * Feeds the navigation calculation from the program's settings, positions and design planes, and
 * turns its results into guidance values, events and valve errors. ComputeVerticalGuidance stores
 * the side indicator and puts the design elevations in the parameters; GetControlErrors later uses
 * both. UpdateGuidanceState passes on valve changes and drives the events, which leave through
 * Publish as bus messages. The calculation object keeps state between these calls, so they belong
 * to one sequence of cycles.
 */
#include "Kelvor/position/ProgramNavigationCalculator.h"

#include <cmath>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"

namespace {

using CGradeEvent = CSimpleMessage<EBeeperGradeEvent, unsigned int>;
using CAutoControlsEvent = CSimpleMessage<EAutoControlsEvent, unsigned int>;

// The value is an EBeeperGradeEvent for a grade event and an EAutoControlsEvent for any other
// kind, so the kind decides how the number is read.
void Publish(CNavigationCalculation::EEventKind kind, int value) {
  if (kind == CNavigationCalculation::eGradeEvent) {
    (new CMessage<CGradeEvent>(
         std::make_shared<const CGradeEvent>(CGradeEvent{static_cast<EBeeperGradeEvent>(value), 0})))
        ->Publish();
  } else {
    (new CMessage<CAutoControlsEvent>(
         std::make_shared<const CAutoControlsEvent>(CAutoControlsEvent{static_cast<EAutoControlsEvent>(value), 0})))
        ->Publish();
  }
}

// Written as a negated comparison so that NaN also counts as no value; a plain >= test would let
// NaN through. Either sign of kNoValue counts too.
bool None(double value) { return !(std::fabs(value) < kNoValue); }

bool SensorsInUseHealthy(const CMachinePositionStatus& status) {
  for (int i = 0; i < ePosSensorCount; ++i)
    if (status.IsSensorInUse(i) && status.GetSensorStatus(i) > 2) return false;
  return true;
}

}  // namespace

CNavigationCalculationSettings ReadNavigationCalculationSettings() {
  using namespace regid;
  CNavigationCalculationSettings s;
  const int type = ReadMachineType();
  // Outside the grader family the deadband keeps its default. Within it a 3D system is tested
  // first, so the mast sensor type matters on 2D systems alone.
  if (IsGraderFamilyType(type)) {
    if (Is3DSystem()) {
      s.m_dDeadbandPercentage = ReadDouble(ESection::eControls, Controls::GPSPercentageCrossSlopeDeadband_05Nov2007);
    } else if (GetMastSensorType() == eDual2D) {
      s.m_dDeadbandPercentage = ReadDouble(ESection::eControls, Controls::LaserPercentageCrossSlopeDeadband_05Nov2007);
    } else {
      s.m_dDeadbandPercentage = ReadDouble(ESection::eControls, Controls::KV755PercentageCrossSlopeDeadband_05Nov2007);
    }
  }
  // The grade tolerance threshold applies at mounting location 4, except for eKWOBLTTT; the other
  // cases use the lightbar threshold.
  s.m_dTolerance = GetCurrentMastMountingLocation() == 4 && type != eKWOBLTTT
                       ? ReadDouble(ESection::eGradeTolerance, GradeTolerance::GradeToleranceThreshold)
                       : ReadDouble(ESection::eLightbars, Lightbars::VerticalThreshold);
  const BYTE filter = ReadByte(ESection::eCommonApplication, CommonApplication::DisplayItemFilterLength);
  // A stored length of 0 becomes 1, so the calculation is not given an empty filter.
  s.m_uFilterLength = filter == 0 ? 1u : filter;
  s.m_b3DGuidance = Is3DSystem();
  s.m_bCrossSlopeSensor = HasBladeCrossSlopeSensor();
  s.m_bCatcherCapability = IsExcavatorFamily();
  if (IsGraderFamily()) {
    s.m_nLayout = CNavigationCalculationSettings::eTwoLiftValves;
    s.m_dPivotDistance = ReadDouble(ESection::eControls, Controls::ValvePivotDistance);
  } else if (IsDozerFamily()) {
    s.m_nLayout = CNavigationCalculationSettings::eBladeCentre;
  } else {
    // Machines that are neither graders nor dozers, excavators among them, keep the default
    // layout, blade width and deviation limit.
    return s;
  }
  s.m_dBladeWidth = ReadDouble(ESection::eDimensions, Dimensions::BladeWidth);
  s.m_dDeviationLimit = ReadDouble(ESection::eControls, Controls::MaximumControlsDeviationA_12May2006);
  return s;
}

// The settings are handed over once, here; a later change in the registry does not reach this
// calculation through this class.
CProgramNavigationCalculator::CProgramNavigationCalculator(CControlsStateInterface* controls,
                                                           CNavigationCalculationSettings settings)
    : m_pControls(controls), m_calculation(settings, Publish) {}

BYTE CProgramNavigationCalculator::ActiveValves() const { return m_pControls ? m_pControls->GetControlsMask(3) : 0; }

// One missing side yields the other, and two missing sides yield a missing value. With both
// present it is the mean: 0.02 and 0.04 give 0.03.
double CProgramNavigationCalculator::SingleValue(double left, double right) {
  if (None(left)) return right;
  if (None(right)) return left;
  return (left + right) / 2;
}

bool CProgramNavigationCalculator::ComputeVerticalGuidance(const CDesignPlaneParameters& plane,
                                                           const CMachinePosition& position,
                                                           const CVerticalGuidanceSettings& settings,
                                                           CVerticalGuidanceParameters& parameters) {
  CNavigationCalculation::CPlane input;
  input.m_nKind = plane.m_nResult;
  input.m_point = plane.m_point;
  input.m_normal = plane.m_normal;
  // Kept for GetControlErrors, which does not receive the position. It is stored before the
  // computation, so it is updated even when that fails.
  m_nSideIndicator = position.m_nBladeFocus;
  CNavigationCalculation::CValues values;
  const bool computed =
      m_calculation.ComputeValues(input, position.LeftPosition, position.RightPosition, position.CentrePosition,
                                  settings.GetLeftSensorType(), settings.GetRightSensorType(), 0, values);
  // The catcher indication is handed over even when the computation fails; the cut/fill values and
  // design elevations are then left untouched.
  parameters.m_nLaserCatcherIndication = values.m_nLaserCatcher;
  if (!computed) return false;
  parameters.m_dLeftCutFill = values.m_dLeft;
  parameters.m_dRightCutFill = values.m_dRight;
  // The order is centre, left, right; GetControlErrors reads left and right back from indexes 1
  // and 2.
  parameters.m_adDesignElevation[0] = values.m_dCentreDesign;
  parameters.m_adDesignElevation[1] = values.m_dLeftDesign;
  parameters.m_adDesignElevation[2] = values.m_dRightDesign;
  return true;
}

void CProgramNavigationCalculator::UpdateGuidanceState(
    DWORD now, const CVerticalGuidanceSettings&, const std::shared_ptr<const CVerticalGuidanceParameters>& parameters) {
  const BYTE active = ActiveValves();
  // The calculation hears of a valve change once, and before UpdateEvents runs with the new mask.
  if (active != m_bLastActive) {
    m_bLastActive = active;
    m_calculation.OnControlsStateChanged(now, active);
  }
  // Without parameters the last left and right values are from an earlier cycle, so kNoValue is
  // passed instead of them.
  const double d = parameters ? SingleValue(m_calculation.GetLastLeft(), m_calculation.GetLastRight()) : kNoValue;
  m_calculation.UpdateEvents(now, d, active, false);
}

// Call it after ComputeVerticalGuidance for the same cycle, since the side indicator and the
// design elevations come from there.
CControlErrors CProgramNavigationCalculator::GetControlErrors(const CVerticalGuidanceParameters& parameters,
                                                              const CMachinePositionStatus& status, int leftSource,
                                                              int rightSource) {
  CNavigationCalculation::CLayoutInputs in;
  in.m_bStatusHealthy = SensorsInUseHealthy(status);
  in.m_bActive = ActiveValves();
  in.m_nLeftSource = leftSource;
  in.m_nRightSource = rightSource;
  in.m_nSideIndicator = m_nSideIndicator;
  in.m_dLeftDesign = parameters.m_adDesignElevation[1];
  in.m_dRightDesign = parameters.m_adDesignElevation[2];
  const CNavigationCalculation::CLayoutOutputs out = m_calculation.Layout(in);
  CControlErrors errors;
  // When no layout was computed the caller gets default-constructed errors.
  if (!out.m_bComputed) return errors;
  // The valve controllers take millimetres.
  const bool centre = m_calculation.GetLayout() == CNavigationCalculationSettings::eBladeCentre;
  // The layout works in metres, so 0.025 becomes 25.
  errors.m_dLeft = (centre ? out.m_dCentre : out.m_dLeft) * 1000;
  // The blade-centre layout gives the lift its error; its cross slope is for display, so the
  // tilt valve is given none and holds.
  errors.m_dRight = centre ? 0 : out.m_dRight * 1000;
  errors.m_nLeftSensorFlag = out.m_bFirstFlag ? 1 : 0;
  errors.m_nRightSensorFlag = out.m_bSecondFlag ? 1 : 0;
  errors.m_bOffGrade = false;
  return errors;
}
