// The 3D machine position step: the engine's estimate of the blade and the machine body becomes
// the published machine position, with cut/fill against the current design plane, the travel
// direction, the blade-on-ground state, speeds and the orientation status.
//
// A position goes out for guidance only with a usable orientation: a refreshed blade pose whose
// estimator has a heading. A made-up heading (direction unknown or a failed solve) and a pose the
// estimator did not write this cycle are reported but never published, so nothing steers or
// displays cut/fill by them.

#include <cmath>
#include <new>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNC_3D_PositionMath.h"
#include "Kelvor/control/GNC_3D_System.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/PositionHistory.h"
#include "Kelvor/position/PositionPublishing.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "gnc/Records.h"
#include "settings/schema/MachineCodes.h"

namespace {

constexpr int kBladeImplement = 1;
constexpr int kMachineImplement = 0;
constexpr int kLaserAugmentationIndex = 14;
constexpr int kLaserAugmentationNotUsed = 18;
constexpr int kTotalStationTargetIndex = 24;
constexpr int kInterlockSuspendAuto = 2;
constexpr int kHighAccuracyHorizontal = 4;
constexpr int kHighAccuracyVertical = 5;
constexpr int kLaserAccuracyVertical = 6;
constexpr int kGearNone = 7;
constexpr DWORD kDesignPlaneMaxAgeMs = 1000;

using Position3D::IsPresent;

bool IsOneOf(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (v == value) return true;
  return false;
}

// The height at (x, y) of the plane through `point` with normal `normal`; 1e308 for a plane
// standing on edge.
double PlaneElevation(const C3DCoord& point, const C3DCoord& normal, double x, double y) {
  if (!(std::fabs(normal.z) >= kSmallValue)) return kNoValue;
  const double z = point.z - ((x - point.x) * normal.x + (y - point.y) * normal.y) / normal.z;
  return IsPresent(z) ? z : kNoValue;
}

double CutFill(const C3DCoord& point, const CDesignPlaneParameters& plane) {
  const double design = PlaneElevation(plane.m_point, plane.m_normal, point.x, point.y);
  if (!IsPresent(design)) return kNoValue;
  const double value = design - point.z;
  return IsPresent(value) ? value : kNoValue;
}

// The machine facts the step reads, once per call.
struct CStepFacts {
  int m_nMachineType = 0;
  int m_nMastSensorType = 0;
  bool m_bBodyMountedAntenna = false;
  bool m_bBladeOnGroundSensor = false;
  bool m_bBladeCrossSlopeSensor = false;
  bool m_bPitchAndMainFall = false;
  bool m_bVariableBladeAngle = false;
  bool m_bPositioningSystem = false;  // GNSS or total station
};

CStepFacts ReadStepFacts() {
  CStepFacts f;
  f.m_nMachineType = ReadMachineType();
  f.m_nMastSensorType = GetMastSensorType();
  if (const std::shared_ptr<const CMachine> machine = GetMachine()) {
    f.m_bBodyMountedAntenna = machine->m_bIs3DCabMounted;
    f.m_bBladeOnGroundSensor =
        machine->m_bHasBladeOnGroundSensor && !(IsDozerFamilyType(f.m_nMachineType) && machine->m_bHasBladePitchSensor);
    f.m_bBladeCrossSlopeSensor = machine->m_bHasBladeCrossSlopeSensor;
    f.m_bPitchAndMainFall = machine->m_bUsesPitchAndMainFall;
    f.m_bVariableBladeAngle = machine->m_bladeAngleVariable.Get();
    f.m_bPositioningSystem = machine->m_bIsGNSSSystem || machine->m_bIsTotalStationSystem;
  }
  return f;
}

bool IsLaserUsedForGuidance(const CVerticalGuidanceSettings& settings) {
  return IsLaserAugmentedSystemType(GetSystemType()) && ReadBool(ESection::eLasers, regid::Lasers::UsedForGuidance) &&
         CVerticalGuidanceSettings::Is3DMethodId(settings.GetVerticalGuidanceMethod());
}

}  // namespace

void CGNC_3D_System::FillCutFill(CVerticalGuidanceParameters& guidance, const CMachinePosition& position,
                                 const CDesignPlaneParameters& plane) {
  if (!IsPresent(position.LeftPosition) || !IsPresent(position.RightPosition) || !IsPresent(position.CentrePosition))
    return;
  const C3DCoord* at[3] = {&position.CentrePosition, &position.LeftPosition, &position.RightPosition};
  for (int i = 0; i < 3; ++i)
    guidance.m_adDesignElevation[i] = PlaneElevation(plane.m_point, plane.m_normal, at[i]->x, at[i]->y);
  guidance.m_dLeftCutFill = CutFill(position.LeftPosition, plane);
  guidance.m_dRightCutFill = CutFill(position.RightPosition, plane);
  guidance.m_dLeftFilteredCutFill = FilterLeftCutFill(guidance.m_dLeftCutFill);
  guidance.m_dRightFilteredCutFill = FilterRightCutFill(guidance.m_dRightCutFill);
  if (IsPresent(position.m_fourthPoint) && IsPresent(position.m_fifthPoint)) {
    guidance.m_adTrackPointCutFill[0] = CutFill(position.m_fourthPoint, plane);
    guidance.m_adTrackPointCutFill[1] = CutFill(position.m_fifthPoint, plane);
  }
}

void CGNC_3D_System::PublishMachinePosition3D(CGNCManagerBase& manager, const GNC::CEstimates3D& estimates,
                                              double /*referenceRatio*/, int bladeFocus) {
  using namespace Position3D;
  if (estimates.m_dMeasurementTime == 0.0) return;
  const GNC::CImplementPose* blade = estimates.FindImplement(kBladeImplement);
  const GNC::CImplementPose* body = estimates.FindImplement(kMachineImplement);
  const auto time = static_cast<DWORD>(static_cast<int64_t>(estimates.m_dMeasurementTime * 1000.0));
  const std::shared_ptr<CMachinePosition> position = manager.CreateMachinePosition(time);
  if (!position) return;  // the pool is exhausted: this cycle publishes nothing
  const CStepFacts facts = ReadStepFacts();
  const CVerticalGuidanceSettings settings = manager.GetVerticalGuidanceSettings();

  const std::shared_ptr<const CDesignPlaneParameters> plane =
      KeepLatestMessage::GetLatest<CDesignPlaneParameters>::Get(kDesignPlaneMaxAgeMs);
  std::shared_ptr<CVerticalGuidanceParameters> guidance;
  if (plane && (plane->m_nResult == 1 || plane->m_nResult == 2)) {
    try {
      guidance = MakePooled<CVerticalGuidanceParameters>(plane, position, time);
    } catch (const std::bad_alloc&) {
      guidance = nullptr;
    }
  }

  // A pose the estimator did not write this cycle is an earlier cycle's: it is not reported on.
  const bool fresh = blade && blade->m_bRefreshed;
  COrientation orientation{0, false, eForward};
  if (fresh) orientation = EvaluateOrientation(blade->m_nStatus, m_bTravelDirectionAnnounced, manager.GetControlMode());
  if (orientation.m_nStatus != 0) manager.SetSensorStatus(kOrientationIndex, orientation.m_nStatus);
  const bool usable = fresh && orientation.m_bUsable;

  try {
    position->SetStatus(MakePooled<CMachinePositionStatus>(manager.GetStatusPublisher().GetCurrent()));
  } catch (const std::bad_alloc&) {
    // The position goes out without a status, as the message layer would drop one it cannot copy.
  }

  if (!usable) {
    position->MachinePitch = 0;
    position->MachOrientation = 0;
  } else {
    const GNC::CFrame& E = *blade;
    // Travel direction: the gear's when it announced one, else the velocity's.
    if (m_bTravelDirectionAnnounced) {
      position->m_nCalculatorState = m_nTravelDirection;
      position->m_nMachineGear = m_nLastGear;
    } else {
      const int direction =
          DeriveTravelDirection(orientation.m_nDirection, m_nTravelDirection, blade->m_velocity, E.m_yAxis);
      SetTravelDirection(direction);
      position->m_nCalculatorState = direction;
      position->m_nMachineGear = kGearNone;
    }

    position->LeftMastUnitVector = MastUnitVector(E.m_xAxis);
    position->RightMastUnitVector = position->LeftMastUnitVector;

    if (facts.m_bBladeOnGroundSensor && IsBladeOnGroundKnown()) {
      position->BOGSensorValue = GetLastBladeOnGroundReading();
      if (IsMachinePitchKnown())
        position->BOGDetectionValue = StepBladeOnGroundWindow(m_bladeOnGroundWindow, m_dwBladeOnGroundTime, time,
                                                              GetLastBladeOnGroundReading(), GetLastMachinePitch());
    }

    if (facts.m_bBladeCrossSlopeSensor || manager.GetControlMode() == CGNCManagerBase::eModeBenchingAutos) {
      position->BladeRoll = BladeRoll(E.m_xAxis);
      position->FilteredBladeRoll = position->BladeRoll;
    }

    if (body) {
      position->MachinePitch = Pitch(body->m_yAxis);
      position->MachOrientation = Heading(body->m_yAxis);
    }
    position->VelocityAzimuth = VelocityAzimuth(position->MachOrientation, position->m_nCalculatorState);

    const CBladePoints points = BladePoints(estimates.m_vecPoints, E, GetBladeWidth());
    position->LeftPosition = points.m_left;
    position->RightPosition = points.m_right;
    position->CentrePosition = points.m_centre;
    if (points.m_bFurther) {
      position->m_fourthPoint = points.m_further[0];
      position->m_fifthPoint = points.m_further[1];
    }

    if (facts.m_nMastSensorType == eDualGNSS)
      position->InterAntennaDistance = Distance(m_left.m_position.m_position, m_right.m_position.m_position);

    position->BladePitch = Pitch(E.m_yAxis);
    position->BladeOrientation = Heading(E.m_yAxis);
    position->m_nBladeFocus = bladeFocus;
    position->m_nControlsHint = eGroundNone;
    position->m_nValid = 1;

    const unsigned autos = manager.GetAutoControlsState(3);
    if (facts.m_bBodyMountedAntenna || IsCompactorFamilyType(facts.m_nMachineType)) {
      position->m_nControlsHint = eGroundBodyMounted;
    } else if (facts.m_bBladeOnGroundSensor) {
      const double threshold = ReadDouble(ESection::eKV755Tilt, regid::KV755Tilt::BOGThresholdValue);
      m_bBladeOnGround = NextBladeOnGround(m_bBladeOnGround, position->BOGDetectionValue, threshold);
      if (m_bBladeOnGround) position->m_nControlsHint = eGroundBladeDown;
    } else if ((autos & 7u) != 0) {
      // The operator's latched auto switch is not known to the controls state here: interlock
      // state 2 alone marks the blade as working.
      const CControlsStateInterface* controls = manager.GetIOManager().GetControlsStateManager();
      if (controls && controls->GetInterlockState() == kInterlockSuspendAuto)
        position->m_nControlsHint = eGroundRecording;
    } else if (m_bTerrainRecordingOn && (m_nTerrainRecordingMode == 3 || m_nTerrainRecordingMode == 5) &&
               position->m_nCalculatorState == eForward) {
      position->m_nControlsHint = eGroundRecording;
    }

    // The newest settings, not the manager's snapshot: a reversal committed since the snapshot
    // must not be reversed again.
    if (autos == 0) CVerticalGuidanceSettings().AutoReverseTargetCrossSlope(position.get(), nullptr);

    position->VelocityHorizontalSize = GetHorizontalSpeed();
    position->VelocityVerticalSize = GetVerticalSpeed();
    if (std::isnan(position->VelocityHorizontalSize) || std::isnan(position->VelocityVerticalSize)) ResetSpeedFilters();

    if (facts.m_bPitchAndMainFall && body) position->MoldBoardRoll = MouldBoardRoll(E.m_yAxis, body->m_zAxis);
  }

  // The GNSS part, with or without an orientation.
  position->m_bGNSSDetailsPresent = 1;
  position->m_dHorizontalQuality = m_dHorizontalAccuracy;
  position->m_dVerticalQuality = m_dVerticalAccuracy;
  position->m_bGNSSMode = m_bDiagnosticsStatus;
  position->m_bLeftReceiverEpoch = m_left.m_position.m_bEpochCounter;
  position->m_nLeftPositionType = m_left.m_position.m_nQuality;
  position->m_nRightPositionType = m_right.m_position.m_nQuality;

  const std::shared_ptr<const CDesignPlaneParameters>& kept = manager.GetDesignPlaneParameters();
  if (kept && kept->m_nResult == 1 && IsPresent(kept->m_normal.x) && IsPresent(kept->m_normal.y) &&
      std::fabs(kept->m_normal.z) > kSmallValue && time - kept->m_dwTimeStamp < kDesignPlaneMaxAgeMs &&
      IsOneOf(settings.GetVerticalGuidanceMethod(), {0, 1, 2, 3, 4}) && IsPresent(position->MachOrientation)) {
    const CDesignSlopes slopes = DesignSlopes(kept->m_normal, position->MachOrientation);
    position->DesignMainfall = slopes.m_dMainfall;
    position->DesignCrossSlope = slopes.m_dCrossSlope;
  }

  if (facts.m_bBodyMountedAntenna)
    position->TerrainPosition = TerrainPosition(m_left.m_position.m_position, manager.GetBladeGeometry()[2],
                                                position->BladeOrientation, position->BladePitch);

  if (position->GetStatus() && position->GetStatus()->IsHighAccuracy()) {
    position->m_nOutlinePointCount =
        BuildOutline(position->LeftPosition, position->RightPosition, position->MachOrientation, m_dFrontForwardOfBlade,
                     m_dBodyBackFromBlade, facts.m_bVariableBladeAngle, GetBladeWidth(), position->m_adOutline,
                     CMachinePosition::kMaxOutlinePoints);
  }

  const DWORD now = GetCurrentTickCount();
  const bool publish = usable && IsPublishDue(now);
  if (publish) manager.OnSensorDataWithPosition(estimates, position);
  // The cut/fill of the tips as they go out: the manager may have corrected their heights.
  if (usable && guidance) FillCutFill(*guidance, *position, *plane);
  if (publish) {
    ::PublishMachinePosition(position);
    if (guidance) PublishVerticalGuidanceParameters(guidance);
    m_bGuidanceShown = true;
    m_dwShownPositionTime = time;
  }

  manager.GetStatusPublisher().Step(now, &manager);
  manager.SetHorizontalAccuracy(kHighAccuracyHorizontal);
  const bool laserVertical =
      IsLaserUsedForGuidance(settings) &&
      manager.GetStatusPublisher().GetCurrent().GetSensorStatus(kLaserAugmentationIndex) != kLaserAugmentationNotUsed;
  manager.SetVerticalAccuracy(laserVertical ? kLaserAccuracyVertical : kHighAccuracyVertical);

  if (usable) {
    RecordMachinePosition(position);
    if (guidance) RecordVerticalGuidance(guidance);
  }

  // The total station points its search along the mast.
  CGNCDevices* devices = manager.GetDevices();
  if (devices && devices->Roles().pTotalStation) {
    if (IsOneOf(facts.m_nMastSensorType, {2, 3}) && IsExcavatorFamilyType(facts.m_nMachineType) &&
        manager.GetStatusPublisher().GetCurrent().GetSensorStatus(kTotalStationTargetIndex) > 2) {
      devices->Roles().pTotalStation->SetMastUnitVector({0, 0, 1});
    } else {
      const bool left = facts.m_bPositioningSystem && Has3DLeftSensor();
      const bool right = facts.m_bPositioningSystem && Has3DRightSensor();
      if (left) devices->Roles().pTotalStation->SetMastUnitVector(position->LeftMastUnitVector);
      if (right) devices->Roles().pTotalStation->SetMastUnitVector(position->RightMastUnitVector);
    }
  }
}

void CGNC_3D_System::EndShownGuidance(CGNCManagerBase& manager) {
  if (!m_bGuidanceShown) return;
  // The engine calls no position step without measurements, so the last position and guidance
  // would stay on the screens and lightbars until they age out. One position without a blade,
  // not valid, and one guidance record without values end them at once.
  const std::shared_ptr<CMachinePosition> position = manager.CreateMachinePosition(m_dwShownPositionTime);
  if (!position) return;  // the pool is exhausted: the next cycle tries again
  m_bGuidanceShown = false;
  position->m_nValid = 0;
  position->MachinePitch = 0;
  position->MachOrientation = 0;
  try {
    position->SetStatus(MakePooled<CMachinePositionStatus>(manager.GetStatusPublisher().GetCurrent()));
    ::PublishMachinePosition(position);
    PublishVerticalGuidanceParameters(MakePooled<CVerticalGuidanceParameters>(
        KeepLatestMessage::GetLatest<CDesignPlaneParameters>::Get(kDesignPlaneMaxAgeMs), position,
        m_dwShownPositionTime));
  } catch (const std::bad_alloc&) {
    // What could not be sent ages out as it would.
  }
}
