/*
 * Turns the machine's settings into a blade control manager kind, and the kind into a factory able
 * to build that manager. The settings are first copied into a plain record, a chain of rules picks
 * a kind from that record alone, and the mode may then swap the result for a valve calibration
 * kind. A switch finally maps the kind to an instance of the factory template. The names are
 * looked up by the enum's numeric value, so the enum, the name table and the switch have to be
 * changed together.
 */
#include "Kelvor/control/GNCManagerFactory.h"

#include <atomic>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNCManager3DBenching.h"
#include "Kelvor/control/GNCManagerCompactor3D.h"
#include "Kelvor/control/GNCManagerDozer2DDualLift.h"
#include "Kelvor/control/GNCManagerDozer2DLiftCrossSlopeKit.h"
#include "Kelvor/control/GNCManagerDozer3D.h"
#include "Kelvor/control/GNCManagerDozerKWOBL.h"
#include "Kelvor/control/GNCManagerElectricMast.h"
#include "Kelvor/control/GNCManagerGrader2DKit.h"
#include "Kelvor/control/GNCManagerGrader3D.h"
#include "Kelvor/control/GNCManagerValvecal.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/trace/Trace.h"
#include "settings/schema/MachineCodes.h"

namespace {

// The lookup goes by position and doesn't compare kind, so a row put in the wrong place gives a
// wrong name without any error.
struct CKindName {
  EGNCManagerKind kind;
  const char* name;
};

// In the order of EGNCManagerKind.
constexpr CKindName kNames[] = {
    {EGNCManagerKind::eValvecalDozer, "CGNCManager_Valvecal_Dozer"},
    {EGNCManagerKind::eValvecalGrader, "CGNCManager_Valvecal_Grader"},
    {EGNCManagerKind::eCompactor3D, "CGNCManager_Compactor_3D"},
    {EGNCManagerKind::eDozer3DTotalStation, "CGNCManager_Dozer_3D_ZWJ"},
    {EGNCManagerKind::eDozer3DLaser, "CGNCManager_Dozer_3D_Laser"},
    {EGNCManagerKind::eDozer3D, "CGNCManager_Dozer_3D"},
    {EGNCManagerKind::eDozer2DDualLaserEM, "CGNCManager_Machine_2D_DualLaser_EM<CGNCManager_Dozer_2D_DualLift>"},
    {EGNCManagerKind::eDozer2DSingleLaserEMDualLift,
     "CGNCManager_Dozer_2D_SingleLaser_EM<CGNCManager_Dozer_2D_DualLift>"},
    {EGNCManagerKind::eDozer2DDualLift, "CGNCManager_Dozer_2D_DualLift"},
    {EGNCManagerKind::eDozer2DSingleLaserEMKit,
     "CGNCManager_Dozer_2D_SingleLaser_EM<CGNCManager_Dozer_2D_LiftCrossSlopeKit>"},
    {EGNCManagerKind::eDozer2DKit, "CGNCManager_Dozer_2D_LiftCrossSlopeKit"},
    {EGNCManagerKind::eGrader3DTotalStation, "CGNCManager_Grader_3D_ZWJ"},
    {EGNCManagerKind::eGrader3DLaser, "CGNCManager_Grader_3D_Laser"},
    {EGNCManagerKind::eGrader3D, "CGNCManager_Grader_3D"},
    {EGNCManagerKind::eGrader2DDualLaserEM, "CGNCManager_Machine_2D_DualLaser_EM<CGNCManager_Grader_2D_DualLift>"},
    {EGNCManagerKind::eGrader2DDualLift, "CGNCManager_Grader_2D_DualLift"},
    {EGNCManagerKind::eGrader2DKitEM, "CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM"},
    {EGNCManagerKind::eGrader2DKit, "CGNCManager_Grader_2D_CrossSlopeKit_Lift"},
    {EGNCManagerKind::eDozerKWOBL, "CGNCManager_Dozer_KWOBL"},
    {EGNCManagerKind::eNone, "EmptyType"},
};

// The rules count just these two values as lift sensors; any other value, such as 0 or 1, leaves
// that side without one.
constexpr int kSensorLaser = 3;
constexpr int kSensorSonic = 4;

bool IsOneOf(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (v == value) return true;
  return false;
}

// Both the working choice and valve calibration ask this, so a type added here changes its manager
// in every mode.
bool IsDozerFamilyForManagers(int type) {
  return IsOneOf(type, {eDozer, eScraper, eTowedScraper, eCarryAllScraper, eRubberTyreDozer, eGeneric});
}

// In the dozer and grader branches the 3D tests come first, so sensors and masts matter only under
// a 2D method. The 2D tests then run from the most specific to the plain kit, which takes whatever
// is left.
EGNCManagerKind SelectWorkingManager(const CGNCManagerSelectionInputs& in) {
  const bool leftLaser = in.m_nLeftSensor == kSensorLaser;
  const bool rightLaser = in.m_nRightSensor == kSensorLaser;
  // Both sides need a lift sensor, in any mix: left 3 and right 4 give true, left 3 and right 1
  // give false.
  const bool dual =
      (leftLaser || in.m_nLeftSensor == kSensorSonic) && (rightLaser || in.m_nRightSensor == kSensorSonic);
  // This goes by the configured masts, not the fitted ones, and two lasers already imply dual.
  const bool bothSetLasers = in.m_bLeftMastSetEM && in.m_bRightMastSetEM && leftLaser && rightLaser;
  // The mast and the laser must be on the same side: a fitted left mast with a sonic on the left
  // and a laser on the right stays false.
  const bool oneNowLaser = (in.m_bLeftMastNowEM && leftLaser) || (in.m_bRightMastNowEM && rightLaser);
  const int type = in.m_nMachineType;
  if (IsDozerFamilyForManagers(type)) {
    // Tested before the laser system, so a machine with both flags set gets the total station
    // manager.
    if (in.m_b3DMethod && in.m_bTotalStation) return EGNCManagerKind::eDozer3DTotalStation;
    if (in.m_b3DMethod && in.m_bLaserSystem) return EGNCManagerKind::eDozer3DLaser;
    if (in.m_b3DMethod) return EGNCManagerKind::eDozer3D;
    // Must come before the single-laser test: with both masts configured but only the left one
    // fitted, both conditions hold and this one has to win.
    if (dual && bothSetLasers) return EGNCManagerKind::eDozer2DDualLaserEM;
    if (dual && oneNowLaser) return EGNCManagerKind::eDozer2DSingleLaserEMDualLift;
    if (dual) return EGNCManagerKind::eDozer2DDualLift;
    // Reached when at least one side lacks a lift sensor, so the laser on the fitted mast is the
    // only one that can count.
    if (oneNowLaser) return EGNCManagerKind::eDozer2DSingleLaserEMKit;
    return EGNCManagerKind::eDozer2DKit;
  }
  if (IsGraderFamilyType(type)) {
    if (in.m_b3DMethod && in.m_bTotalStation) return EGNCManagerKind::eGrader3DTotalStation;
    if (in.m_b3DMethod && in.m_bLaserSystem) return EGNCManagerKind::eGrader3DLaser;
    if (in.m_b3DMethod) return EGNCManagerKind::eGrader3D;
    // Graders have no single-laser kind, so one fitted mast with its laser leads to the same
    // manager as two configured ones.
    if (dual && (bothSetLasers || oneNowLaser)) return EGNCManagerKind::eGrader2DDualLaserEM;
    if (dual) return EGNCManagerKind::eGrader2DDualLift;
    // Unlike the dozer kit, a configured mast is enough here; neither its sensor nor whether it is
    // fitted now is looked at.
    if (in.m_bLeftMastSetEM || in.m_bRightMastSetEM) return EGNCManagerKind::eGrader2DKitEM;
    return EGNCManagerKind::eGrader2DKit;
  }
  // Neither the guidance method nor the sensors are consulted for compactors, so they get this
  // kind under a 2D method too.
  if (IsCompactorFamilyType(type)) return EGNCManagerKind::eCompactor3D;
  if (type == eKWOBLTTT) return EGNCManagerKind::eDozerKWOBL;
  return EGNCManagerKind::eNone;
}

}  // namespace

// A value outside the table, negative or too large, gets the same name as eNone, so the result is
// never null.
const char* GetGNCManagerName(EGNCManagerKind kind) {
  const int index = static_cast<int>(kind);
  return index >= 0 && index < static_cast<int>(std::size(kNames)) ? kNames[index].name : "EmptyType";
}

// The working kind is worked out in calibration mode as well, because it tells whether the machine
// has a manager at all. For example, type 38 in mode 2 first gives eDozerKWOBL, is not in the
// dozer family, and so ends as eValvecalGrader; compactors take the same path.
EGNCManagerKind SelectGNCManagerKind(int mode, const CGNCManagerSelectionInputs& inputs) {
  const EGNCManagerKind working = SelectWorkingManager(inputs);
  if (mode != 2) return working;
  // Valve calibration: the dozer family calibrates as a dozer, the other machines that have a
  // manager as a grader, and a machine without a manager gets none here either.
  if (working == EGNCManagerKind::eNone) return EGNCManagerKind::eNone;
  return IsDozerFamilyForManagers(inputs.m_nMachineType) ? EGNCManagerKind::eValvecalDozer
                                                         : EGNCManagerKind::eValvecalGrader;
}

CGNCManagerSelectionInputs ReadGNCManagerSelectionInputs() {
  CGNCManagerSelectionInputs in;
  in.m_nMachineType = ReadMachineType();
  const CVerticalGuidanceSettings settings(0);
  const int method = settings.GetVerticalGuidanceMethod();
  // Both ends belong to the range: 6 is still 3D, while 7 or a negative method is 2D.
  in.m_b3DMethod = method >= 0 && method <= 6;
  in.m_nLeftSensor = settings.GetLeftSensorType();
  in.m_nRightSensor = settings.GetRightSensorType();
  in.m_bTotalStation = GetMastSensorType() == eTotalStation;
  const int systemType = GetSystemType();
  in.m_bLaserSystem = IsLaserAugmentedSystemType(systemType);
  // The configured and the current mast types are separate settings and may differ. Only the exact
  // value 1 counts as electric in either.
  in.m_bLeftMastSetEM = ReadByte(ESection::eDimensions, regid::Dimensions::LeftMastType) == 1;
  in.m_bRightMastSetEM = ReadByte(ESection::eDimensions, regid::Dimensions::RightMastType) == 1;
  in.m_bLeftMastNowEM = ReadByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType) == 1;
  in.m_bRightMastNowEM = ReadByte(ESection::eDimensions, regid::Dimensions::CurrentRightMastType) == 1;
  return in;
}

// The result is null for a null pointer and also for an object of another class, so managers have
// to cope with having no devices.
CGNCDevices* AsGNCDevices(CGNCDeviceManager* devices) { return dynamic_cast<CGNCDevices*>(devices); }

// Numbers follow the order of first request and may differ from run to run, so they are fit for
// comparing within one process only. Relaxed order is enough because fetch_add alone makes the
// values unique and no other data is passed along with them.
uint32_t NextGNCManagerTypeId() {
  static std::atomic<uint32_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Only the factory is made here; the manager itself is built later by Create. A machine without a
// manager still gets a non-null factory, with an identifier of its own, so a null result means
// that memory ran out.
std::unique_ptr<CGNCManagerBase::CManagerFactoryBase> CGNCManagerBase::GetManagerFactory(int mode) {
  const EGNCManagerKind kind = SelectGNCManagerKind(mode, ReadGNCManagerSelectionInputs());
  try {
    switch (kind) {
      case EGNCManagerKind::eDozer2DDualLift: return std::make_unique<CManagerFactory<CGNCManager_Dozer_2D_DualLift>>();
      case EGNCManagerKind::eDozer2DKit:
        return std::make_unique<CManagerFactory<CGNCManager_Dozer_2D_LiftCrossSlopeKit>>();
      case EGNCManagerKind::eDozer3D: return std::make_unique<CManagerFactory<CGNCManager_Dozer_3D>>();
      case EGNCManagerKind::eDozerKWOBL: return std::make_unique<CManagerFactory<CGNCManager_Dozer_KWOBL>>();
      case EGNCManagerKind::eCompactor3D: return std::make_unique<CManagerFactory<CGNCManager_Compactor_3D>>();
      case EGNCManagerKind::eGrader3D: return std::make_unique<CManagerFactory<CGNCManager_Grader_3D>>();
      case EGNCManagerKind::eDozer3DTotalStation: return std::make_unique<CManagerFactory<CGNCManager_Dozer_3D_ZWJ>>();
      case EGNCManagerKind::eGrader3DTotalStation:
        return std::make_unique<CManagerFactory<CGNCManager_Grader_3D_ZWJ>>();
      case EGNCManagerKind::eDozer3DLaser: return std::make_unique<CManagerFactory<CGNCManager_Dozer_3D_Laser>>();
      case EGNCManagerKind::eGrader3DLaser: return std::make_unique<CManagerFactory<CGNCManager_Grader_3D_Laser>>();
      case EGNCManagerKind::eDozer2DDualLaserEM:
        return std::make_unique<CManagerFactory<CGNCManager_Machine_2D_DualLaser_EM<CGNCManager_Dozer_2D_DualLift>>>();
      case EGNCManagerKind::eDozer2DSingleLaserEMDualLift:
        return std::make_unique<CManagerFactory<CGNCManager_Dozer_2D_SingleLaser_EM<CGNCManager_Dozer_2D_DualLift>>>();
      case EGNCManagerKind::eDozer2DSingleLaserEMKit:
        return std::make_unique<
            CManagerFactory<CGNCManager_Dozer_2D_SingleLaser_EM<CGNCManager_Dozer_2D_LiftCrossSlopeKit>>>();
      case EGNCManagerKind::eGrader2DDualLaserEM:
        return std::make_unique<CManagerFactory<CGNCManager_Machine_2D_DualLaser_EM<CGNCManager_Grader_2D_DualLift>>>();
      case EGNCManagerKind::eValvecalDozer: return std::make_unique<CManagerFactory<CGNCManager_Valvecal_Dozer>>();
      case EGNCManagerKind::eValvecalGrader: return std::make_unique<CManagerFactory<CGNCManager_Valvecal_Grader>>();
      case EGNCManagerKind::eGrader2DDualLift:
        return std::make_unique<CManagerFactory<CGNCManager_Grader_2D_DualLift>>();
      case EGNCManagerKind::eGrader2DKitEM:
        return std::make_unique<CManagerFactory<CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM>>();
      case EGNCManagerKind::eGrader2DKit:
        return std::make_unique<CManagerFactory<CGNCManager_Grader_2D_CrossSlopeKit_Lift>>();
      // Every kind has its manager (the compiler names a kind left out); none runs without one.
      case EGNCManagerKind::eNone: break;
    }
  } catch (const std::bad_alloc&) {
    // Going on to the EmptyType factory instead would make a shortage of memory look like a
    // machine that has no manager.
    return nullptr;
  }
  try {
    // Reached when the switch breaks out for eNone.
    return std::make_unique<CManagerFactory<EmptyType>>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
