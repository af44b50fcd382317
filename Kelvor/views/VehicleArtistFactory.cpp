/*
 * Gathers what the machine symbols need from the application settings, the registry sections and
 * the machine queries, and turns a machine class into its plan-view artist. ReadInto does the
 * plan-view reading for the first fill and for later refreshes, because ReadVehicleArtistConfig
 * stores it in the config as a callback. The registered factory repeats that read and the class
 * switch at each call, so a symbol made after a reconfiguration starts from current values. The
 * cross-section config is read separately and gets no refresh callback here.
 */
#include "Kelvor/views/VehicleArtistFactory.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/views/PlanViewExcavatorArtist.h"
#include "Kelvor/views/PlanViewMachineArtists.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "settings/KeyID.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"

namespace {

// Overwrites the config in place. Fields read through a section key keep their earlier value when
// that key is null. The machine class has to be read first, as the angle-blade flag and the
// conveyor entry depend on it.
void ReadInto(CVehicleArtistConfig& config) {
  config.m_nMachineClass = ReadMachineType();
  config.m_bAngleBlade = ReadAngleBladeFlag(config.m_nMachineClass);
  config.m_bTwoPieceBoom = IsExcavatorVABoom();
  config.m_bSupportsTerrainPosition = IsTerrainRecordingAvailable();
  config.m_bBucketIsBlade = IsExcavatorFamily();
  config.m_dBladeWidth = GetMachineDimension(regid::Dimensions::BladeWidth);
  config.m_dBucketWidth = config.m_dBladeWidth;  // the current bucket's on excavators
  store::CKeyID<double> machineWidth;
  // Find tells a missing width from a stored one, so an absent entry becomes kNoValue and cannot
  // be taken for a measurement.
  config.m_dMachineWidth = machineWidth.Find(store::GetAppSettings(), "Machine.Dimensions.Hex.MachineWidth")
                               ? machineWidth.GetValue()
                               : kNoValue;
  if (CKelvorRegKey* navigation = GetNavigationRegKey()) {
    config.m_nBladeFocus = navigation->GetByte(regid::Navigation::BladeFocus);
    config.m_bLAGuidance = navigation->GetBool(regid::Navigation::LAGuidance);
  }
  if (CKelvorRegKey* planView = GetPlanViewRegKey()) {
    config.m_bShowOtherAntenna = planView->GetBool(regid::PlanView::PVMShowOtherAntenna);
    config.m_bShowTerrainPosition = planView->GetBool(regid::PlanView::ShowTerrainPosition);
    config.m_bFillCompactorIcon = planView->GetBool(regid::PlanView::FillCompactorIcon);
  }
  // Only miller/planers have the entry; asking other machines for it logs a missing entry.
  CKelvorRegKey* dimensions = GetDimensionsRegKey();
  if (dimensions && config.m_nMachineClass == eMillerPlaner)
    config.m_bConveyorAtFront = dimensions->GetBool(regid::Dimensions::ConveyorAtFront);
}

}  // namespace

bool ReadAngleBladeFlag(int machineClass) {
  // The variable-angle query counts only within the dozer family, while a rotation sensor is
  // enough on any class; a machine outside the family gives true only with the sensor.
  return (IsDozerFamilyType(machineClass) && IsBladeAngleVariable()) || HasBladeRotationSensor();
}

CVehicleArtistConfig ReadVehicleArtistConfig() {
  CVehicleArtistConfig config;
  ReadInto(config);
  // The lambda captures nothing and works on the config passed to it, so it holds no reference to
  // the local one, which is gone after the return.
  config.m_refresh = [](CVehicleArtistConfig& target) { ReadInto(target); };
  return config;
}

CCrossSectionVehicleConfig ReadCrossSectionVehicleConfig(bool excavatorKind) {
  CCrossSectionVehicleConfig config;
  config.m_dBladeHeight = GetMachineDimension(regid::Dimensions::BladeHeight);
  config.m_bExcavatorKind = excavatorKind;
  // Only machines that may carry a ripper have the entry; an excavator's section has none.
  CKelvorRegKey* dimensions = GetDimensionsRegKey();
  config.m_dRipperBackFromBlade = dimensions && dimensions->FindEntry(regid::Dimensions::RipperBackFromBlade)
                                      ? GetMachineDimension(regid::Dimensions::RipperBackFromBlade)
                                      : kNoValue;
  // Unlike the machine width in ReadInto, a missing entry here takes the caller's fallback, which
  // is 0 for both pivot values and not kNoValue.
  const auto hex = [](const char* name, double fallback) {
    store::CKeyID<double> key;
    return key.Find(store::GetAppSettings(), name) ? key.GetValue() : fallback;
  };
  config.m_dBoomPivotHeight = hex("Machine.Dimensions.Hex.BoomPivotHeight_BC", 0);
  config.m_dBoomPivotCentreOffset = hex("Machine.Dimensions.Hex.BoomPivotCentreOffset_AC", 0);
  CRegistry* registry = GetRegistry();
  if (CKelvorRegKey* key = registry ? registry->GetCrossSectionRegKey() : nullptr) {
    const double voe = key->GetDouble(regid::CrossSection::VOEFactor);
    // Only a positive factor that is set replaces the struct's default: 2.5 is taken, while 0, a
    // negative value or kNoValue leaves m_dVOE as constructed.
    if (voe > 0 && voe != kNoValue) config.m_dVOE = voe;
    config.m_bShowOtherAntenna = key->GetBool(regid::CrossSection::ShowOtherAntenna);
  }
  // A 3D mast (the QJ655 mast flag), or an excavator that has no mast sensor, marks the guided point.
  if (const std::shared_ptr<const CMachine> machine = GetMachine()) {
    // Within the excavator family a backhoe loader qualifies by its type alone; the others need
    // both a body with roll and the no-mast-sensor flag.
    const bool excavatorWithoutMast =
        machine->m_bIsExcavatorFamily && ((machine->m_bExcavatorBodyHasRoll && machine->m_bHasNoMastSensor) ||
                                          machine->m_nMachineType == eBackhoeLoader);
    config.m_bMarkFocus = machine->IsQJ655MastConfigured() || excavatorWithoutMast;
  }
  return config;
}

std::unique_ptr<CPlanViewVehicleArtist> CreatePlanViewVehicleArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                                    const CVehicleArtistConfig& config) {
  switch (config.m_nMachineClass) {
    case eDozer:
    case eKWOBLTTT: return std::make_unique<CPlanViewDozerArtist>(canvas, config.m_bAngleBlade, trace, config);
    case eRubberTyreDozer:
    case eWheelTractor:
      return std::make_unique<CPlanViewWheelTractorArtist>(canvas, config.m_bAngleBlade, trace, config);
    case eGrader: return std::make_unique<CPlanViewGraderArtist>(canvas, trace, config);
    case eExcavator:
    case eBackhoeLoader: return std::make_unique<CPlanViewExcavatorArtist>(canvas, trace, config);
    case eScraper: return std::make_unique<CPlanViewScraperArtist>(canvas, trace, config);
    case eTowedScraper: return std::make_unique<CPlanViewTowedScraperArtist>(canvas, trace, config);
    case eCarryAllScraper: return std::make_unique<CPlanViewCarryAllScraperArtist>(canvas, trace, config);
    case eWheelLoader: return std::make_unique<CPlanViewWheelLoaderArtist>(canvas, trace, config);
    case eSoilCompactor:
    case eAsphaltCompactor: return std::make_unique<CPlanViewCompactorArtist>(canvas, trace, config);
    case eForemansTruck: return std::make_unique<CPlanViewForemansTruckArtist>(canvas, trace, config);
    case eMillerPlaner:
      // ReadInto reads this flag for this class only, so no other case may rely on it.
      if (config.m_bConveyorAtFront) return std::make_unique<CPlanViewMillerPlanerArtist>(canvas, trace, config);
      return std::make_unique<CPlanViewRearConveyorMillerPlanerArtist>(canvas, trace, config);
    default: return std::make_unique<CPlanViewGenericVehicleArtist>(canvas, trace, config);
  }
}

void RegisterPlanViewVehicleArtistFactory() {
  // The return type is spelled out because the pointer to CPlanViewVehicleArtist has to convert to
  // the hook's CMachineSymbolArtist pointer on return.
  SetMachineSymbolFactory([](CCanvasUnion* canvas, TraceCategory* trace) -> std::unique_ptr<CMachineSymbolArtist> {
    return CreatePlanViewVehicleArtist(canvas, trace, ReadVehicleArtistConfig());
  });
}
