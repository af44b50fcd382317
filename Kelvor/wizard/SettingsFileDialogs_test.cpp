/*
 * Tests the proposed names, the name checks, saving, restoring and the cutting edge warning
 * against files in a temporary root folder. The fixture redirects the system root and the root
 * folder and puts both back afterwards; tests create files by bare name or through a real save,
 * then call the functions beneath the dialogs directly. Restores are judged by the published
 * changes, the recorded service calls, the log, the backlight level and the registry values.
 */
#include "Kelvor/wizard/SettingsFileDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/file/Path.h"
#include "host/file/SystemRoot.h"
#include "settings/RegistryHelpers.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineSections.h"

namespace {

using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// A grader named GRADER on a fresh hive, the root folder below a temporary system root.
class SettingsFiles : public ::testing::Test {
 protected:
  // The system root is changed first, because MapPath needs it to place the new root folder inside
  // the test registry's folder. Both old values are remembered before they are replaced. Type 24
  // makes the machine a grader.
  SettingsFiles() : m_registry(24) {
    m_previousRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_registry.Folder());
    m_previousRootFolder = GetRootFolder();
    SetRootFolder("\\Kelvor");
    std::filesystem::create_directories(host::MapPath(GetRootFolder()));
    WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "GRADER", eLogNever);
  }
  // The body runs before the members are destroyed, so the system root no longer points at the
  // folder of m_registry when that object goes.
  ~SettingsFiles() override {
    SetRootFolder(m_previousRootFolder);
    host::SetSystemRoot(m_previousRoot);
  }
  // Enough for tests that look at names and at whether a file exists. A file that is to be
  // restored has to come from SaveSettingsFileNamed instead.
  void Touch(const std::string& file) { std::ofstream(host::MapPath(GetRootFolder()) + "/" + file) << "x"; }
  std::vector<unsigned> Changes(CPublishedMessages<CChange>& changes) {
    std::vector<unsigned> values;
    // WaitFor counts messages from 1, so the loop runs from 1 up to and including Count().
    for (size_t i = 1; i <= changes.Count(); ++i)
      values.push_back(static_cast<unsigned>(changes.WaitFor(i)->GetEvent()));
    return values;
  }

  CMachineTestRegistry m_registry;
  wizard::testing::CRecordingMenuServices m_services;
  std::string m_previousRoot, m_previousRootFolder;
};

// Of the four files only the first two count for the machine: the third has the display extension
// and the fourth another prefix. The highest number is 7, so 08 follows, and the missing padding
// in "7" does not matter. No display file starts with DISPLAY, so that series begins at 01.
TEST_F(SettingsFiles, TheProposedNameFollowsTheHighestNumberOfThePrefix) {
  Touch("GRADER 01.MCH");
  Touch("GRADER 7.MCH");
  Touch("GRADER 30.DSP");
  Touch("OTHER 40.MCH");
  EXPECT_EQ(ProposeSettingsFileName(eMachineSettingsFile), "GRADER 08");
  EXPECT_EQ(ProposeSettingsFileName(eDisplaySettingsFile), "DISPLAY 01");
}

// Without a machine name the machine type's word is the prefix; a number follows the prefix
// directly or after blanks, and a title whose rest is no number counts for nothing.
TEST_F(SettingsFiles, AnUnnamedMachineTakesItsTypesWord) {
  WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "", eLogNever);
  // Types 23 and 38 share a word, and 35 has none, so its prefix is empty.
  const struct {
    int type;
    const char* prefix;
  } cases[] = {{23, "DOZER"},
               {38, "DOZER"},
               {24, "GRADER"},
               {37, "BACKHOELOADER"},
               {36, "MILL-PLANER"},
               {33, "SUPERVISOR'S TRUCK"},
               {39, "ASPHALT COMPACTOR"},
               {35, ""}};
  for (const auto& c : cases) {
    m_registry.SetMachineType(c.type);
    // The name is blanked again after each change of type, since a stored name would be used ahead
    // of the type's word.
    WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "", eLogNever);
    RecreateMachine();
    EXPECT_EQ(GetSettingsFileNamePrefix(eMachineSettingsFile), c.prefix) << c.type;
    EXPECT_EQ(GetSettingsFileNamePrefix(eDisplaySettingsFile), "DISPLAY") << c.type;
  }
  m_registry.SetMachineType(24);
  WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "", eLogNever);
  RecreateMachine();
  // "GRADER5" has 5 directly behind the prefix and leads to 06; "GRADER SPARE" reads as 0 and
  // leaves that unchanged.
  Touch("GRADER5.MCH");
  Touch("GRADER SPARE.MCH");
  EXPECT_EQ(ProposeSettingsFileName(eMachineSettingsFile), "GRADER 06");
}

TEST_F(SettingsFiles, NamesAreCheckedBeforeAnythingIsWritten) {
  Touch("TAKEN.MCH");
  // 80 characters are the longest title accepted and 81 the shortest refused for its length.
  EXPECT_EQ(CheckSettingsFileName(std::string(80, 'A'), eMachineSettingsFile), "");
  EXPECT_EQ(CheckSettingsFileName(std::string(81, 'A'), eMachineSettingsFile), "The settings file name is too long.");
  EXPECT_EQ(CheckSettingsFileName("", eMachineSettingsFile), "The settings file name cannot be blank.");
  EXPECT_EQ(CheckSettingsFileName("TAKEN", eMachineSettingsFile),
            "A settings file with that name already exists on the data card.");
  // The same title is free for the other kind, because the extension makes it a different file.
  EXPECT_EQ(CheckSettingsFileName("TAKEN", eDisplaySettingsFile), "");
  EXPECT_NE(CheckSettingsFileName("..\\..\\X", eMachineSettingsFile), "");
  EXPECT_NE(CheckSettingsFileName("A/B", eMachineSettingsFile), "");
}

TEST_F(SettingsFiles, ADisplayFileRestoresWithoutChange1AndAMachineFilePublishesIt) {
  ASSERT_TRUE(SaveSettingsFileNamed("SAVED", eDisplaySettingsFile));
  ASSERT_TRUE(SaveSettingsFileNamed("SAVED", eMachineSettingsFile));
  {
    // Each restore has its own collector, and the block ends the first one before the second
    // starts, so the two sequences are compared separately.
    CPublishedMessages<CChange> changes;
    EXPECT_TRUE(RestoreSettingsFileNamed("SAVED", eDisplaySettingsFile, m_services));
    ASSERT_NE(changes.WaitFor(2), nullptr);
    EXPECT_EQ(Changes(changes), (std::vector<unsigned>{52, 85}));
  }
  CPublishedMessages<CChange> changes;
  EXPECT_TRUE(RestoreSettingsFileNamed("SAVED", eMachineSettingsFile, m_services));
  ASSERT_NE(changes.WaitFor(3), nullptr);
  // Change 1 comes between the opening 52 and the closing 85.
  EXPECT_EQ(Changes(changes), (std::vector<unsigned>{52, 1, 85}));
  // The log line comes after the language check, so a count of two shows that neither restore left
  // early to restart the program.
  EXPECT_EQ(m_registry.Log().Count("Restored registry settings from"), 2u);
}

TEST_F(SettingsFiles, AFileWithAnotherLanguageRestartsTheProgram) {
  // The language in use is English while the saved file names French, which is the difference the
  // restore has to notice.
  SetSelectedLanguage("\\Kelvor\\English.zip");
  WriteString(ESection::eCommonApplication, regid::CommonApplication::LanguageResource, "\\Kelvor\\French.zip",
              eLogNever);
  ASSERT_TRUE(SaveSettingsFileNamed("FRENCH", eDisplaySettingsFile));
  // Blanked after the save, so that French can come back only from the file.
  WriteString(ESection::eCommonApplication, regid::CommonApplication::LanguageResource, "", eLogNever);
  RestoreSettingsFileNamed("FRENCH", eDisplaySettingsFile, m_services);
  EXPECT_EQ(GetSelectedLanguage(), "\\Kelvor\\French.zip");
  EXPECT_NE(std::find(m_services.m_calls.begin(), m_services.m_calls.end(), "RestartProgram"),
            m_services.m_calls.end());
}

TEST_F(SettingsFiles, ARestoredMachineNameThatWouldLeaveTheDataFoldersIsRefused) {
  // The save does not check the machine name, so the bad name gets into the file. GRADER is
  // written back before the restore, which makes it the value the snapshot holds and the undo must
  // return.
  WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "..\\..\\ESCAPE", eLogNever);
  ASSERT_TRUE(SaveSettingsFileNamed("BAD", eMachineSettingsFile));
  WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "GRADER", eLogNever);
  EXPECT_FALSE(RestoreSettingsFileNamed("BAD", eMachineSettingsFile, m_services));
  EXPECT_EQ(ReadString(ESection::eMachineApplication, regid::MachineApplication::MachineName), "GRADER");
}

// After a restore the whole settings go to the log, with their secrets masked; a display file's
// backlight levels are applied at once.
TEST_F(SettingsFiles, ARestoreLogsTheSettingsWithoutSecretsAndADisplayFileSetsTheBacklight) {
  WriteString(ESection::eMachineApplication, regid::MachineApplication::WirelessCommsPassword, "hunter2", eLogNever);
  WriteByte(ESection::eCommonApplication, regid::CommonApplication::DisplayIntensity, 5, eLogNever);
  ASSERT_TRUE(SaveSettingsFileNamed("DIM", eDisplaySettingsFile));
  // Set away from the saved 5, so the level read after the restore shows that the file's value was
  // applied.
  SetBacklightLevel(15);
  EXPECT_TRUE(RestoreSettingsFileNamed("DIM", eDisplaySettingsFile, m_services));
  EXPECT_EQ(GetBacklightLevel(), 5);
  const std::vector<std::string> lines = m_registry.Log().Matching("Registry values:");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("WirelessCommsPassword = ****"), std::string::npos);
  EXPECT_NE(lines[0].find("MachineName = \"GRADER\""), std::string::npos);
  EXPECT_EQ(lines[0].find("hunter2"), std::string::npos);
  // The fixture does not put the backlight level back, so the test leaves it at 15 itself.
  SetBacklightLevel(15);
}

// The cutting edge warning after a machine file: only for a 3D mast off the cab on a machine with
// a blade, with the blade wear option on.
TEST_F(SettingsFiles, TheCuttingEdgeWarningIsForA3DMastOffTheCabWithBladeWearOn) {
  struct SCase {
    int m_nMachineType, m_nMastSensorType, m_nCurrentLocation;
    bool m_bWarned;
  };
  // The first two cases warn. Each of the others breaks one condition: no 3D mast sensor, location
  // 4, an excavator, a compactor.
  for (const SCase& c : {SCase{24, 2, 5, true}, SCase{24, 3, 1, true}, SCase{24, 0, 5, false}, SCase{24, 2, 4, false},
                         SCase{25, 2, 5, false}, SCase{32, 2, 3, false}}) {
    SCOPED_TRACE(testing::Message() << c.m_nMachineType << " " << c.m_nMastSensorType << " " << c.m_nCurrentLocation);
    // A fresh registry for each case, so that no value from the case before can decide the result.
    CMachineTestRegistry registry(c.m_nMachineType);
    WriteByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType,
              static_cast<BYTE>(c.m_nMastSensorType), eLogNever);
    WriteByte(ESection::eDimensions, regid::Dimensions::CurrentMastMountingLocation,
              static_cast<BYTE>(c.m_nCurrentLocation), eLogNever);
    SOperatorOptionsMachine machine;
    machine.m_nMachineType = c.m_nMachineType;
    COperatorOptions options(machine);
    SetProgramOperatorOptions(&options);
    // The expectation includes the option itself, so with blade wear off it would hold trivially;
    // the next check demands the option wherever a warning is expected.
    EXPECT_EQ(IsCuttingEdgeWarningDue(), c.m_bWarned && options.IsEnabled(1));
    EXPECT_TRUE(!c.m_bWarned || options.IsEnabled(1)) << "blade wear is offered";
    // The program keeps a pointer to the local options object, so it is cleared before that object
    // goes out of scope. The same step covers the case without a list.
    SetProgramOperatorOptions(nullptr);
    EXPECT_FALSE(IsCuttingEdgeWarningDue()) << "no options list";
  }
}

}  // namespace
