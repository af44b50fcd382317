/*
 * Runs menu command ids through CConfigMenuCommands with a recording services object, then
 * compares the result code and the ordered list of service calls. A table covers ids whose outcome
 * depends on machine type, mast mounting or the developer flag. The later tests cover stored
 * settings and published messages, the operator option flags, and the valve speed path with its
 * message boxes. The test registry is created before any command runs, because settings and log
 * lines are checked through it. Boxes are modal, so their key presses are scripted before Execute
 * is called.
 */
#include "Kelvor/wizard/ConfigMenuCommands.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/ConfigMenuServices.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "SharedLib/bus/payloads/SyncPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace {

using wizard::testing::CRecordingMenuServices;

// Leaves every other fact at its default, so a row depends on just the type and mounting it names.
// Tests that need more set fields on the returned copy.
SConfigMenuFacts Machine(int type, int mastMounting = 0) {
  SConfigMenuFacts facts;
  facts.m_nMachineType = type;
  facts.m_nMastMountingLocation = mastMounting;
  return facts;
}

// The whole call list is compared, so an empty list shows that a refused command reached no
// recorded service. Command 20306 shows the choice by machine: type 25 with mounting 2 opens
// CMachineDimensionsDialog, while type 23 with the same mounting opens CDimensionsSelectionDialog.
TEST(ConfigMenuCommands, EachCommandOpensItsDialogOrDoesItsAction) {
  CMachineTestRegistry registry(24);
  struct Case {
    int m_nCommand;
    SConfigMenuFacts m_facts;
    // Goes to the services, not into the facts. Id 13 is refused while it is false and opens
    // CThreadPriorityDialog once it is true.
    bool m_bDeveloperMenu;
    // Order counts: 3034 on type 24 must call ResetZB655State after its dialog has run, not
    // before.
    std::vector<std::string> m_calls;
    // Tells the menu what to do next. Commands that switch a mode close it, and 1431 asks for the
    // system type to be read again because a restore may have changed it.
    EMenuCommandResult m_result;
  } cases[] = {
      {20070, Machine(24), false, {"RunDialog CDiagnosticsDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {20050, Machine(24), false, {"RunDialog CSelectDesignFileDialog 1"}, EMenuCommandResult::eReturnToMenu},
      {20306, Machine(25, 2), false, {"RunDialog CMachineDimensionsDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {20306, Machine(23, 2), false, {"RunDialog CDimensionsSelectionDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {20306,
       Machine(38, 4),
       false,
       {"RunDialog CDimensionsSelectionDialogKWOBL 0"},
       EMenuCommandResult::eReturnToMenu},
      {20306, Machine(24, 0), false, {"RunDialog CBladeAndAntennaDetailsDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {20522, Machine(37), false, {"RunDialog CCalibrateSensorsDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {20522, Machine(24), false, {"RunDialog CSelectSensorCalMethodDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {3034,
       Machine(24),
       false,
       {"RunDialog CZB655ConnectionsDialog 0", "ResetZB655State"},
       EMenuCommandResult::eReturnToMenu},
      {3034, Machine(25), false, {}, EMenuCommandResult::eNothing},
      {3034, Machine(32), false, {}, EMenuCommandResult::eNothing},
      {1459, Machine(24), false, {"RunDialog CBladeWearDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {3262, Machine(24), false, {"RunDialog CBladeFocusDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {2000, Machine(24), false, {}, EMenuCommandResult::eNothing},
      {1, Machine(24), false, {}, EMenuCommandResult::eNothing},
      {2, Machine(24), false, {}, EMenuCommandResult::eNothing},
      {9, Machine(24), false, {}, EMenuCommandResult::eNothing},
      {13, Machine(24), false, {}, EMenuCommandResult::eNothing},
      {13, Machine(24), true, {"RunDialog CThreadPriorityDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {2000, Machine(24), true, {"RunDialog CSmithPredictorDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {2, Machine(24), true, {"EnableManagerMode"}, EMenuCommandResult::eCloseMenu},
      {10, Machine(24), true, {"SetSBASTestMode 1"}, EMenuCommandResult::eCloseMenu},
      {18, Machine(24), true, {"SetTiltMessages 1"}, EMenuCommandResult::eCloseMenu},
      {163,
       Machine(23),
       true,
       {"PutControlsToManual", "BeginReconfiguration 2355", "RecreateThreadedModules"},
       EMenuCommandResult::eReturnToMenu},
      {1431, Machine(24), false, {"RunDialog CRestoreSettingsDialog 0"}, EMenuCommandResult::eUpdateSystemTypeKey},
      {15, Machine(24), true, {}, EMenuCommandResult::eNothing},
      {99999, Machine(24), true, {}, EMenuCommandResult::eNothing},
      {5000, Machine(24), false, {"RunDialog CFTPSyncProgressDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {5001, Machine(24), false, {"RunDialog CFTPSyncConfigDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {20184, Machine(24), false, {"RunDialog CUnitsDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {1917, Machine(24), false, {"RunDialog CGradeToleranceDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {20569, Machine(24), false, {"RunDialog CConfigureBuzzerDialog 0"}, EMenuCommandResult::eReturnToMenu},
      {11, Machine(24), true, {"SetSBASTestMode 0"}, EMenuCommandResult::eCloseMenu},
      {17, Machine(24), true, {"SetTiltMessages 0"}, EMenuCommandResult::eCloseMenu},
      {249, Machine(24), true, {}, EMenuCommandResult::eNothing},
  };
  for (const Case& c : cases) {
    // Fresh services for each row keep one command's recorded calls out of the next comparison.
    CRecordingMenuServices services;
    services.m_bDeveloperMenu = c.m_bDeveloperMenu;
    // The options may be null here because 1217, the command that edits them, has its own test
    // with a real object.
    CConfigMenuCommands commands(services, nullptr);
    EXPECT_EQ(commands.Execute(c.m_nCommand, c.m_facts), c.m_result) << c.m_nCommand;
    EXPECT_EQ(services.m_calls, c.m_calls) << c.m_nCommand;
  }
  EXPECT_TRUE(registry.Log().Contains("CConfigMenuDialog::ExecuteDialog(3034)"));
}

// Ids work in pairs on one flag: 8 sets and 7 clears KQRsOnGPSBus, 19 sets and 20 clears
// CPUUsageReporting. Setting comes first, so the check for false cannot pass on a value that was
// never written.
TEST(ConfigMenuCommands, DeveloperTogglesWriteTheirSettings) {
  CMachineTestRegistry registry(24);
  CRecordingMenuServices services;
  CConfigMenuCommands commands(services, nullptr);
  EXPECT_EQ(commands.Execute(8, {}), EMenuCommandResult::eCloseMenu);
  EXPECT_TRUE(ReadBool(ESection::eGPS, regid::GPS::KQRsOnGPSBus));
  EXPECT_EQ(commands.Execute(7, {}), EMenuCommandResult::eCloseMenu);
  EXPECT_FALSE(ReadBool(ESection::eGPS, regid::GPS::KQRsOnGPSBus));
  commands.Execute(19, {});
  EXPECT_TRUE(ReadBool(ESection::eCommonApplication, regid::CommonApplication::CPUUsageReporting));
  EXPECT_EQ(commands.Execute(20, {}), EMenuCommandResult::eCloseMenu);
  EXPECT_FALSE(ReadBool(ESection::eCommonApplication, regid::CommonApplication::CPUUsageReporting));
  // 12 announces the link as connected; 16 resets the centre-of-rotation calculation.
  CPublishedMessages<CSimpleMessage<ERASManagerEvent, unsigned int>> link;
  // Both collectors exist before 12 and 16 run, so what those commands publish falls within the
  // collected messages.
  CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>> ui;
  EXPECT_EQ(commands.Execute(12, {}), EMenuCommandResult::eCloseMenu);
  EXPECT_EQ(commands.Execute(16, {}), EMenuCommandResult::eCloseMenu);
  // Waits for the message before the list is compared, and ends the test here if none came.
  ASSERT_NE(link.WaitFor(1), nullptr);
  EXPECT_EQ(EventsAndParams(link), (std::vector<std::pair<unsigned int, unsigned int>>{{2, 0}}));
  ASSERT_NE(ui.WaitFor(1), nullptr);
  EXPECT_EQ(EventsAndParams(ui), (std::vector<std::pair<unsigned int, unsigned int>>{{123, 0}}));
  // 5209 and 163 move the same flag in opposite directions, so the second check also shows that
  // 163 overwrites the value left by 5209.
  commands.Execute(5209, Machine(23));
  EXPECT_FALSE(ReadBool(ESection::eMachineApplication, regid::MachineApplication::DisableTindrell));
  commands.Execute(163, Machine(23));
  EXPECT_TRUE(ReadBool(ESection::eMachineApplication, regid::MachineApplication::DisableTindrell));
}

// Command 1217 stores the option flags only when the edit changed them. The first run must leave
// the registry empty; the second must save the blob, update the live options and ask for the menu
// to start again.
TEST(ConfigMenuCommands, OperatorConfigurationWithoutAChangeTouchesNothing) {
  CMachineTestRegistry registry(24);
  SOperatorOptionsMachine machine;
  machine.m_nMachineType = 24;
  COperatorOptions options(machine);
  options.ApplyStoredForm({});
  CRecordingMenuServices services;
  CConfigMenuCommands commands(services, &options);
  CKelvorRegKey* key = GetSectionKey(ESection::eCommonApplication);
  EXPECT_EQ(commands.Execute(1217, {}), EMenuCommandResult::eReturnToMenu);  // the dialog changed nothing
  EXPECT_EQ(key->GetBlob(regid::CommonApplication::OptionsConfigurationValues).GetSize(), 0);
  // Plays the operator: clears flag 30 in the vector it is given and returns true.
  services.m_editFlags = [](std::vector<BYTE>* flags) {
    (*flags)[30] = 0;
    return true;
  };
  EXPECT_EQ(commands.Execute(1217, {}), EMenuCommandResult::eReinitialiseInstallation);
  const CRegistryBlob stored = key->GetBlob(regid::CommonApplication::OptionsConfigurationValues);
  // The blob is two bytes followed by one byte for each option, so option 30 lies at offset 32.
  // The assertion on the size ends the test before a short blob could be indexed.
  ASSERT_EQ(stored.GetSize(), 2 + kOperatorOptionCount);
  EXPECT_EQ(stored.GetData()[2 + 30], 0);
  // The object in memory must follow the blob, or the rebuilt menu would still show the old
  // choice.
  EXPECT_FALSE(options.IsSelected(30));
}

// Valve speed: the missing-measurements box stops it; with a 3D mast the operator is asked to
// raise the blade first (Esc stops); then the machine and the guidance method choose between the
// valve list and the lift (0) or tilt (1) dialog.
TEST(ConfigMenuCommands, ValveSpeedOpensTheDialogThatTheMachineAndMethodNeed) {
  using ui::testing::CModalScript;
  CMachineTestRegistry registry(24);
  ui::testing::CToolkitScreen screen{2};
  constexpr char kMissing[] =
      "Machine measurement information is missing. Please enter all machine measurements before proceeding.";
  constexpr char kRaise[] = "Raise the blade to allow enough movement.";
  // In these rows sensor type 2 is the 3D mast and 0 is none. towedFourValves defaults to false,
  // which makes the plain type 27 row the scraper with more valves.
  const auto facts = [](int type, int mastSensor, int method, bool towedFourValves = false) {
    SConfigMenuFacts f = Machine(type);
    f.m_nMastSensorType = mastSensor;
    f.m_nVerticalGuidanceMethod = method;
    f.m_bTowedScraperFourValves = towedFourValves;
    return f;
  };
  // The valve arrangement outranks the method: method 7 gives the tilt dialog (1) on type 23, but
  // the lift dialog (0) on a type 27 scraper with four valves.
  struct Case {
    const char* m_pszName;
    SConfigMenuFacts m_facts;
    bool m_bMeasurementsMissing;
    const char* m_pszBoxText;  // the box that comes up first, or null
    // Key sent to the box. It is 0 in rows without a box, where no step is scripted to send it.
    BYTE m_nAnswer;
    std::vector<std::string> m_calls;
  } cases[] = {
      {"measurements missing", facts(24, 2, 1), true, kMissing, VK_RETURN, {}},
      {"3D mast, Esc in the box", facts(24, 2, 1), false, kRaise, VK_ESCAPE, {}},
      {"3D mast on a grader", facts(24, 2, 1), false, kRaise, VK_RETURN, {"RunDialog CValveSpeedSelectValveDialog 0"}},
      {"towed scraper, one receiver, lift only",
       facts(27, 2, 1, true),
       false,
       kRaise,
       VK_RETURN,
       {"RunDialog CValveSpeedDialog 0"}},
      {"towed scraper, one receiver, lift only, method 7",
       facts(27, 2, 7, true),
       false,
       kRaise,
       VK_RETURN,
       {"RunDialog CValveSpeedDialog 0"}},
      {"towed scraper with more valves",
       facts(27, 2, 1),
       false,
       kRaise,
       VK_RETURN,
       {"RunDialog CValveSpeedSelectValveDialog 0"}},
      {"method 11 without a 3D mast", facts(23, 0, 11), false, nullptr, 0, {"RunDialog CValveSpeedDialog 0"}},
      {"method 7 without a 3D mast", facts(23, 0, 7), false, nullptr, 0, {"RunDialog CValveSpeedDialog 1"}},
      {"another 2D method", facts(23, 0, 3), false, nullptr, 0, {"RunDialog CValveSpeedSelectValveDialog 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    CRecordingMenuServices services;
    services.m_bMeasurementsMissing = c.m_bMeasurementsMissing;
    CConfigMenuCommands commands(services, nullptr);
    std::string boxText;
    std::vector<ui::testing::CScriptStep> steps;
    // A row without a box gets an empty script, and boxText then stays empty for the comparison
    // below.
    if (c.m_pszBoxText)
      steps.push_back({"box", [] { return CModalScript::IsBoxUp("Valve Speed"); },
                       [&] {
                         // The text is read before the key is sent, since the key closes the box.
                         boxText = CModalScript::FrontBox()->GetMessageText();
                         CModalScript::Key(c.m_nAnswer);
                       }});
    // Has to be in place before Execute, which does not return while a modal box waits for an
    // answer.
    CModalScript script(std::move(steps));
    // Refused and completed runs both return to the menu, so it is the recorded calls that tell
    // them apart.
    EXPECT_EQ(commands.Execute(1699, c.m_facts), EMenuCommandResult::eReturnToMenu);
    // Fails when an expected box never came up, and names the step that was left waiting.
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    EXPECT_EQ(boxText, c.m_pszBoxText ? c.m_pszBoxText : "");
    EXPECT_EQ(services.m_calls, c.m_calls);
  }
}

}  // namespace
