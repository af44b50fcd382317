/*
 * Gathers what the beeper options need to know about the current machine into one SBeeperFacts,
 * from the operator options, the control box, the settings and the machine object. The result is a
 * snapshot, so a later change needs a new call. With no machine object, the three facts taken from
 * it keep their defaults while the others are still filled in.
 */
#include "Kelvor/dialogs/preferences/BeeperFacts.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/platform/ControlBox.h"
#include "settings/schema/MachineCodes.h"

namespace preferences {

SBeeperFacts ReadBeeperFacts() {
  SBeeperFacts facts;
  const COperatorOptions* options = GetProgramOperatorOptions();
  facts.m_bAllOptionsForced = options && options->IsManagerMode();
  facts.m_bControlBoxType2 = GetControlBoxType() == 2;
  facts.m_bMastSensor1Or2 = IsGNSSMastSensorType(GetMastSensorType());
  facts.m_bAutomaticControls = IsControlAllowedByConfiguration();
  facts.m_bSonicTracer = UsesLeftSonicTracer() || UsesRightSonicTracer();
  const CVerticalGuidanceSettings guidance;
  facts.m_bLaserReceiver = guidance.GetLeftSensorType() == 3 || guidance.GetRightSensorType() == 3;
  // The setting counts only for the excavator family, so a value left in the store has no effect
  // on another kind of machine.
  facts.m_bLaserCatcher = IsExcavatorFamily() && ReadStoreInt("Machine.Dimensions.Hex.LaserCatcherEnabled") != 0;
  if (const std::shared_ptr<const CMachine> machine = GetMachine()) {
    facts.m_bPositioningMast = machine->m_bIs3DSystem;
    facts.m_bTotalStation = machine->m_bIsTotalStationSystem;
    // Tied to the total station flag, so measure-up is never set without it.
    facts.m_bTotalStationMeasureUp = machine->m_bIsTotalStationSystem && IsExcavatorFamily();
  }
  const int type = ReadMachineType();
  // The excavator family is tested first and wins; "blade" is what remains for a type that matches
  // nothing.
  facts.m_strTool = IsExcavatorFamily()                                    ? "bucket"
                    : IsCompactorFamilyType(type) || type == eMillerPlaner ? "drum"
                                                                           : "blade";
  return facts;
}

}  // namespace preferences
