/*
 * Translates information item numbers into their identifiers and gathers the settings and machine
 * facts that the information lines depend on. Nothing is cached here: each call reads the settings
 * or the machine again, so a line sees a change only when it asks anew.
 */
#include "Kelvor/runscreen/InfoItems.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "SharedLib/units/Utilities.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/DisplayUnits.h"

namespace {

// Indexed directly by item number, so a name's position must equal its enum value:
// eReferenceSurfaceItem is 30 and follows three empty entries for 27 to 29. The size is explicit,
// so a dropped entry would still compile, shift the names after it and leave a null pointer at the
// end.
const char* const kItemNames[71] = {
    "",
    "eNorthing",
    "eEasting",
    "eElevation",
    "eStation",
    "eCentreLineOffset",
    "eOrientation",
    "eMachinePitch",
    "eSlopeInfo",
    "eHeading",
    "eSpeed",
    "eDistanceOffline",
    "eCutFillLeft",
    "eCutFillRight",
    "eDesignElevation",
    "eMachinePositionStatus",
    "eSatellites",
    "ePDOP",
    "eCutFill",
    "eAvoidZoneDistance",
    "eLaserStrikeHeight",
    "eGPSAccuracyHorz",
    "eGPSAccuracyVert",
    "eGPSAccuracyMode",
    "eOvercutProtection",
    "eHorizontalAlignmentItem",
    "eVerticalOffsetItem",
    "",
    "",
    "",
    "eReferenceSurfaceItem",
    "eBucketNameItem",
    "eMoldBoardRoll",
    "eBladeRotation",
    "eDesignCrossSlope",
    "eDesignMainfall",
    "eSonicDistanceLeft",
    "eLastPassCount",
    "eCompactionKZQ",
    "eCompactionRMV",
    "eCompactionFrequency",
    "eCompactionAmplitude",
    "eCompactionMoisture",
    "eCompactionVibe",
    "eCompactionMode",
    "eCompactionGear",
    "eDesignName",
    "eProductionReportingRemainingTime",
    "eLeftCorrection",
    "eRightCorrection",
    "eLeftMostCorrection",
    "eRightMostCorrection",
    "eWorkingSurfaceLiftItem",
    "eMachineRoll",
    "eReachLeft",
    "eReachCentre",
    "eReachRight",
    "eLaserHeight",
    "eReachToSurface",
    "eControlsLimit",
    "eOnGroundLine",
    "eEStickExtension",
    "eSlopeDistance",
    "eCabRotation",
    "eTrackEasting",
    "eTrackNorthing",
    "eTrackElevation",
    "eSurfaceTemperature",
    "eTargetXSlopeLeft",
    "eTargetXSlopeRight",
    "eSonicDistanceRight",
};

}  // namespace

// Both bounds are tested before the lookup: -1 and 71 give an empty string, as do the gaps in the
// table.
std::string GetInfoItemName(int item) { return item >= 0 && item <= 70 ? kItemNames[item] : std::string(); }

int ReadDisplayUnitsKey(const char* name, int fallback) {
  store::CKeyID<int> key;
  if (!key.Find(store::GetAppSettings(), name)) return fallback;
  return key.GetValue(store::LATEST_REVISION);
}

void ReadDistanceUnits(CDistanceUnitsDescriptor* descriptor) {
  // Metres are filled in first, so anything the second call leaves untouched keeps its metre
  // value.
  MakeDistanceUnitsDescriptor(eMetres, false, descriptor);
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, descriptor);
}

SInfoLineMachine ReadInfoLineMachine() {
  SInfoLineMachine facts;
  // The shared pointer keeps this machine alive until the facts are copied, even if it is replaced
  // meanwhile.
  const std::shared_ptr<const CMachine> machine = GetMachine();
  if (!machine) return facts;
  facts.m_nMachineType = machine->m_nMachineType;
  facts.m_nSystemType = GetSystemType();
  facts.m_nMastSensorType = GetMastSensorType();
  facts.m_bMastAtLocation4 = machine->m_nCurrentMastMountingLocation == 4 && HasQJ655Mast();
  // Derived from the system type stored above, so it has to follow that assignment.
  facts.m_bLaserAugmented = IsLaserAugmentedSystemType(facts.m_nSystemType);
  facts.m_bPrecision = IsPrecisionFlagSet();
  return facts;
}

bool UsesCrossSlopeName() { return GetVerticalGuidanceMachine()->UsesCrossSlopeWording(); }
