/*
 * Turns a dialog name into a modal preference screen, runs it and hands its result back. Screens
 * that depend on the running machine get a facts structure, filled from the machine queries, the
 * operator options and the run screen composition just before the dialog is built. The facts are
 * therefore a snapshot for one showing, apart from the function members, which query the program
 * whenever the dialog calls them.
 */
#include "Kelvor/app/PreferenceDialogs.h"

#include "Kelvor/app/RunScreenComposition.h"
#include "Kelvor/coverage/ClearMapDialog.h"
#include "Kelvor/coverage/CoverageOptionsDialog.h"
#include "Kelvor/dialogs/preferences/AvoidanceDistanceDialog.h"
#include "Kelvor/dialogs/preferences/BeeperFacts.h"
#include "Kelvor/dialogs/preferences/BrightnessDialog.h"
#include "Kelvor/dialogs/preferences/CompactionColoursDialog.h"
#include "Kelvor/dialogs/preferences/DisplayDirectionDialog.h"
#include "Kelvor/dialogs/preferences/LightbarScalesDialog.h"
#include "Kelvor/dialogs/preferences/MapRecordingDialog.h"
#include "Kelvor/dialogs/preferences/TextItemsDialog.h"
#include "Kelvor/dialogs/preferences/UnitsDialog.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"

namespace {

// With no operator option list at all, an option counts as on; the list is consulted only once it
// is known to exist.
bool OptionOn(int option) { return GetProgramOperatorOptions() == nullptr || IsOperatorOptionEnabledInList(option); }

preferences::STextItemsFacts ReadTextItemsFacts(bool managerMode) {
  const SRunScreenFacts screens = ReadRunScreenFacts(managerMode);
  preferences::STextItemsFacts facts;
  facts.m_abOffered[0] = IsPlanViewScreenEnabled(screens);
  facts.m_abOffered[1] = IsCrossSectionScreenEnabled(screens);
  facts.m_abOffered[2] = IsProfileScreenEnabled(screens);
  facts.m_abOffered[3] = IsSplitScreenEnabled(screens);
  // Both this entry and the next need option 120 besides two of their own, so switching 120 off
  // withdraws both. Index 4 is not set here and keeps the value the structure starts with.
  facts.m_abOffered[5] = OptionOn(40) && OptionOn(124) && OptionOn(120);
  facts.m_abOffered[6] = OptionOn(41) && OptionOn(125) && OptionOn(120);
  facts.m_bPositioningMast = screens.m_bIs3DSystem;
  facts.m_bExcavator = IsExcavatorFamily();
  facts.m_bCrossSlopeMode = IsUsingBladeCrossSlopeSensor();
  facts.m_bMastAtLocation4 = GetCurrentMastMountingLocation() == 4;
  facts.m_bNoDimensionSuffix = GetControlBoxType() == 2;
  // Neither this function nor the next captures anything, so both stay usable after this function
  // and its locals are gone.
  facts.m_available = [](int item) { return IsInformationLineAvailable(item); };
  facts.m_brandText = [](UINT id) { return LoadResourceStringOrEmpty(GetBrandStringId(id)); };
  return facts;
}

preferences::SUnitsFacts ReadUnitsFacts() {
  preferences::SUnitsFacts facts;
  facts.m_optionEnabled = OptionOn;
  // While there is no machine, the mast flag keeps the structure's initial value.
  if (const std::shared_ptr<const CMachine> machine = GetMachine()) facts.m_bPositioningMast = machine->m_bIs3DSystem;
  facts.m_bUsingMainFallSensor = IsUsingMainFallSensor();
  facts.m_bUsingBladePitchSensor = IsUsingBladePitchSensor();
  facts.m_bUsingBladeCrossSlopeSensor = IsUsingBladeCrossSlopeSensor();
  facts.m_bExcavator = IsExcavatorFamily();
  facts.m_bExcavatorLaserCatcher = preferences::ReadBeeperFacts().m_bLaserCatcher;
  facts.m_bTemperature = IsCompactorFamily();
  return facts;
}

}  // namespace

// Names are compared exactly, case included. Only the clear-map screen uses the argument; the
// others ignore it. An empty optional means the name was not recognised, which differs from a
// dialog that ran and was cancelled.
std::optional<INT_PTR> RunPreferenceDialog(const std::string& name, int argument, const SPreferenceDialogApp& app) {
  using namespace preferences;
  if (name == "CTextItemSelectionDialog") return ShowTextItemsDialog(ReadTextItemsFacts(app.m_bManagerMode));
  if (name == "CUnitsDialog") return CUnitsDialog(ReadUnitsFacts()).DoModal();
  if (name == "CLightbarScalesDialog") return CLightbarScalesDialog().DoModal();
  if (name == "CGradeToleranceDialog") return CGradeToleranceDialog().DoModal();
  if (name == "CAdjustBrightnessDialog") return CAdjustBrightnessDialog().DoModal();
  if (name == "CConfigureBuzzerDialog") {
    // The name is known here, so a missing beeper answers as a cancelled dialog, not as an unknown
    // name. The test must precede the dereference below.
    if (!app.m_pBeeper) return IDCANCEL;
    return CConfigureBuzzerDialog(*app.m_pBeeper, ReadBeeperFacts()).DoModal();
  }
  if (name == "CCoverageDialog") {
    SMapRecordingFacts facts = ReadMapRecordingFacts();
    // The options and reset screens open from inside the coverage dialog as nested modal dialogs,
    // and their results are dropped. The reset mode is chosen by the coverage dialog and passed
    // straight on.
    facts.m_openOptions = [] { CCoverageOptionsDialog().DoModal(); };
    facts.m_openReset = [](int mode) { CClearMapDialog(mode).DoModal(); };
    return CCoverageDialog(std::move(facts)).DoModal();
  }
  if (name == "CClearMapDialog") return CClearMapDialog(argument).DoModal();
  if (name == "CKZQColorDialog") return CKZQColorDialog().DoModal();
  if (name == "CAvoidanceZoneConfigurationDialog")
    return CAvoidanceZoneConfigurationDialog(ReadMachineType()).DoModal();
  if (name == "CCrossSectionDirectionDialog") return CCrossSectionDirectionDialog().DoModal();
  return std::nullopt;
}
