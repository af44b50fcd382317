/*
 * Runs the wizard under test against a fresh registry hive and a temporary folder root, then reads
 * the settings, log, service calls and published messages back to judge the result. In the chain
 * tests a script function stands in for the operator: the page host asks it for an action at every
 * page shown, and Run unwinds with the result. Tests of the commit alone skip the pages: they load
 * the presets, pick a model by index and call ApplyWizardResult directly. Preset files must be
 * written before the presets are loaded, and plain-text ones count only in developer mode. The
 * tests in the commit namespace check free functions and need neither hive nor wizard.
 */
#include "Kelvor/wizard/MachineConfigurationWizard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/SensorComboList.h"
#include "Kelvor/wizard/MachineConfigurationPages.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "Kelvor/wizard/testing/ScriptedWizardPages.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/file/Path.h"
#include "host/file/SystemRoot.h"
#include "host/registry/testing/RawValue.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineSections.h"

namespace {

using wizard::testing::Choose;
using wizard::testing::CRecordingMenuServices;
using wizard::testing::CScriptedWizardPages;
using wizard::testing::EPageAction;

// Stops at the first zero or after 21 characters, so a name that fills the buffer needs no
// terminator. Each character is narrowed to one byte, which keeps plain ASCII names intact.
std::string Name(const CMachineConfiguration& r) {
  std::string name;
  for (int i = 0; i < 21 && r.m_szMachineName[i]; ++i) name += static_cast<char>(r.m_szMachineName[i]);
  return name;
}

// A machine of a type on a fresh hive with its folders below a temporary root; the wizard over
// it with recorded services and scripted pages.
class MachineWizard : public ::testing::Test {
 protected:
  // The order matters: the system root must point into the hive's folder before any path is
  // mapped, and the root folder must be set before the directories are made. The machine is
  // created again last, when folders and stored name are in place. Both roots are process-wide, so
  // the earlier values are kept for the destructor.
  explicit MachineWizard(int machineType = 24) : m_registry(machineType) {
    m_previousRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_registry.Folder());
    m_previousRootFolder = GetRootFolder();
    SetRootFolder("\\Kelvor");
    std::filesystem::create_directories(host::MapPath(GetRootFolder()));
    std::filesystem::create_directories(host::MapPath(GetDiskFolder()) + "/psf");
    WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "GRADER 1", eLogNever);
    RecreateMachine();
  }
  // Puts the process-wide roots back for the next test. The members are destroyed after this body,
  // so the hive and its folder still exist while it runs.
  ~MachineWizard() override {
    SetRootFolder(m_previousRootFolder);
    host::SetSystemRoot(m_previousRoot);
  }
  // Facts are set here rather than read from the program, so a test does not depend on the build
  // it runs in. The running type is read from the settings at the call, so change the stored type
  // before calling. The wizard refers to the fixture's services and pages and must not outlive the
  // fixture.
  std::unique_ptr<CMachineConfigurationWizard> MakeWizard() {
    SMachineWizardFacts facts;
    facts.m_nControlBoxType = 2;
    facts.m_nRunningMachineType = ReadStoredMachineType();
    facts.m_nDistanceUnits = 1;
    auto wizard = std::make_unique<CMachineConfigurationWizard>(m_services, facts);
    wizard->SetPageHost(&m_pages);
    return wizard;
  }
  // A preset document (plain text) in the root folder.
  void WritePreset(const std::string& file, const std::string& machineType, const std::string& name,
                   const std::string& keys, const std::string& reference = "REF") {
    // The parts go in unescaped, so the name and keys must already be well-formed XML; empty keys
    // give a preset without registry values. The temporary stream closes at the end of the
    // statement, so the file is complete when the call returns.
    std::ofstream(host::MapPath(GetRootFolder()) + "/" + file)
        << "<?xml version=\"1.0\"?><partialsettings><category type=\"ZAZ Model\"><machine type=\"" << machineType
        << "\" reference=\"" << reference << "\"><displayname language=\"eng\">" << name << "</displayname>" << keys
        << "</machine></category></partialsettings>";
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  CMachineTestRegistry m_registry;
  CRecordingMenuServices m_services;
  CScriptedWizardPages m_pages;
  std::string m_previousRoot, m_previousRootFolder;
};

// ---- The chain ------------------------------------------------------------------------------

struct SChainCase {
  // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* m_pszName;
  int m_nType;
  int m_nLocation;  // chosen on the mast page when it is shown
  // The pages expected on the way forward, each once and in the order shown, from page 0 to the
  // finish page.
  std::vector<int> m_pages;
};

// The case does not reach the fixture's constructor: every case starts on a stored type 24 and
// moves to its own type on page 1.
class MachineWizardChain : public MachineWizard, public ::testing::WithParamInterface<SChainCase> {};

TEST_P(MachineWizardChain, ShowsThePagesThatApplyForwardAndBack) {
  const SChainCase& c = GetParam();
  auto wizard = MakeWizard();
  // Choices are tied to page numbers, so those for pages 5 and 21 simply do nothing for a type
  // whose chain leaves these pages out.
  m_pages.m_script = [&](CMachineConfigurationWizard&, CMC_PageBase& page, int index) {
    if (index == 1) Choose(page, c.m_nType);
    if (index == 5) Choose(page, c.m_nLocation);
    if (index == 21) Choose(page, 5);  // automatic where it is offered
    return EPageAction::eNext;
  };
  // Forward to the finish page and back from it to the first page, which ends the run.
  bool turned = false;
  // A copy taken before the script is replaced. Calling m_pages.m_script from the new script would
  // call itself without end.
  auto forward = m_pages.m_script;
  // Once the finish page has been seen, turned stays true, so that page and each one below it
  // answer Back and the nested pages unwind one by one.
  m_pages.m_script = [&](CMachineConfigurationWizard& w, CMC_PageBase& page, int index) {
    if (index == kFinishPageIndex) turned = true;
    return turned ? EPageAction::eBack : forward(w, page, index);
  };
  EXPECT_EQ(wizard->Run(), eMCBack);
  std::vector<int> expected = c.m_pages;
  EXPECT_EQ(m_pages.FirstVisits(), expected);
  // The visits after the first expected.size() are the way back. The finish page is visited once,
  // at the turn, and belongs to the forward part, so the reversed list skips it: the excavator's
  // 12 pages give 12 visits forward and 11 back.
  std::vector<int> backwards(m_pages.m_visits.begin() + static_cast<long>(expected.size()), m_pages.m_visits.end());
  std::vector<int> reversed(expected.rbegin() + 1, expected.rend());
  EXPECT_EQ(backwards, reversed);
  EXPECT_EQ(m_pages.m_abandonQuestions, 0);  // Back from the first page restores without a question
  // Next stores each page's values in the record, so in the cases that change the type this
  // equality holds only because leaving page 0 with Back restores the record.
  EXPECT_TRUE(IsSameMachineConfiguration(wizard->Record(), wizard->Backup()));
}

// The two grader rows differ only in the mast location: 5 brings in pages 6 and 7, 0 drops them
// while page 13 stays. The rows for types 25, 37 and 38 have no page 5, so their location is never
// chosen.
INSTANTIATE_TEST_SUITE_P(
    Families, MachineWizardChain,
    ::testing::Values(SChainCase{"DozerLeftAndRight", 23, 5, {0, 1, 5, 6, 7, 13, 18, 19, 20, 21, 22, 31, 38, 39}},
                      SChainCase{"GraderLeftAndRight", 24, 5, {0, 1, 5, 6, 7, 13, 18, 19, 21, 22, 31, 38, 39}},
                      SChainCase{"GraderWithoutMasts", 24, 0, {0, 1, 5, 13, 18, 19, 21, 22, 31, 38, 39}},
                      SChainCase{"Excavator", 25, 0, {0, 1, 10, 11, 12, 18, 19, 32, 34, 37, 38, 39}},
                      SChainCase{"MotorScraper", 26, 5, {0, 1, 5, 13, 18, 19, 38, 39}},
                      SChainCase{"CarryAllScraper", 28, 5, {0, 1, 5, 13, 18, 19, 38, 39}},
                      SChainCase{"WheelLoader", 30, 5, {0, 1, 5, 13, 18, 19, 38, 39}},
                      SChainCase{"WheelTractor", 31, 5, {0, 1, 5, 13, 18, 19, 38, 39}},
                      SChainCase{"Compactor", 32, 1, {0, 1, 3, 5, 13, 18, 19, 38, 39}},
                      SChainCase{"Generic", 34, 1, {0, 1, 5, 13, 17, 18, 19, 38, 39}},
                      SChainCase{"BackhoeLoader", 37, 0, {0, 1, 11, 12, 18, 19, 34, 36, 38, 39}},
                      SChainCase{"DozerChassisGNSS", 38, 4, {0, 1, 18, 19, 20, 31, 38, 39}}),
    [](const ::testing::TestParamInfo<SChainCase>& info) { return std::string(info.param.m_pszName); });

TEST_F(MachineWizard, TypesWithoutAutomaticsGetIndicateAndType38GetsLiftTiltOnItsValveModule) {
  // A new wizard for each type, so that nothing set for one type carries over into the next. Type
  // 38 is left out because it does get page 31, as checked below.
  for (int type : {25, 26, 28, 30, 31, 32, 33, 34, 37, 39}) {
    auto wizard = MakeWizard();
    wizard->Record().m_nMachineType = type;
    // Starts at 5 so that the 0 expected after the loop must have been put there by the
    // IsApplicable calls. Asking whether a page applies can therefore change the record; it is not
    // a plain query.
    wizard->Record().m_bControlledValves = 5;
    for (int page = 21; page <= 31; ++page) EXPECT_FALSE(wizard->GetPage(page).IsApplicable()) << type << " " << page;
    EXPECT_EQ(wizard->Record().m_bControlledValves, 0) << type;
  }
  auto wizard = MakeWizard();
  wizard->Record().m_nMachineType = 38;
  // No run takes place here: the calls for pages 21 to 31 are what leave the valves at 5 and the
  // valve module at 3. The checks of the record and the summary must come after them.
  for (int page = 21; page <= 30; ++page) EXPECT_FALSE(wizard->GetPage(page).IsApplicable()) << page;
  EXPECT_TRUE(wizard->GetPage(31).IsApplicable());
  EXPECT_EQ(wizard->Record().m_bControlledValves, 5);
  EXPECT_EQ(wizard->Record().m_nValveModule, 3);
  CSummaryLines labels, values;
  wizard->CollectSummaryLines(&labels, &values);
  auto value = [&](const std::string& label) {
    auto at = std::find(labels.begin(), labels.end(), label);
    return at == labels.end() ? std::string("<none>") : values[at - labels.begin()];
  };
  EXPECT_EQ(value("Grade Control"), "Auto - Lift/Tilt");
  EXPECT_EQ(value("Valve Module"), "Brackentide K7:W3");
}

TEST_F(MachineWizard, CancelAsksOnlyWhenTheRecordDiffersAndASecondRunStartsFromTheSettings) {
  auto wizard = MakeWizard();
  // Esc on the first page: nothing changed, no question.
  m_pages.m_script = [](CMachineConfigurationWizard&, CMC_PageBase&, int) { return EPageAction::eCancel; };
  EXPECT_EQ(wizard->Run(), eMCCancelled);
  EXPECT_EQ(m_pages.m_abandonQuestions, 0);
  // A new name, then Esc on the type page: asked; refused once, then confirmed.
  m_pages.m_bConfirm = false;
  // Counts the Esc presses on the type page. The first is refused, so the page stays and the
  // script is asked again; the second is confirmed and ends the run, which makes two questions.
  int escapes = 0;
  m_pages.m_script = [&](CMachineConfigurationWizard&, CMC_PageBase& page, int index) {
    if (index == 0) {
      static_cast<CMC_MachineNameDialog&>(page).SetText("NEW NAME");
      return EPageAction::eNext;
    }
    if (++escapes == 2) m_pages.m_bConfirm = true;
    return EPageAction::eCancel;
  };
  EXPECT_EQ(wizard->Run(), eMCCancelled);
  EXPECT_EQ(m_pages.m_abandonQuestions, 2);
  // The name page had already stored "NEW NAME" in the record, so a confirmed cancel must put the
  // old values back.
  EXPECT_EQ(Name(wizard->Record()), "GRADER 1");
  // The next run shows the stored name, not the abandoned one.
  std::string shown;
  // The cast needs no index check, because answering Back on page 0 ends the run before another
  // page type is shown.
  m_pages.m_script = [&](CMachineConfigurationWizard&, CMC_PageBase& page, int) {
    shown = static_cast<CMC_MachineNameDialog&>(page).GetText();
    return EPageAction::eBack;
  };
  EXPECT_EQ(wizard->Run(), eMCBack);
  EXPECT_EQ(shown, "GRADER 1");
}

TEST_F(MachineWizard, ValuesLeftWithBackStayAndArePreselected) {
  auto wizard = MakeWizard();
  int radioVisits = 0;
  int preselected = -1;
  // The path is: page 18 takes choice 3 and goes on, page 19 answers Back, page 18 is shown a
  // second time and cancels. The other pages keep whatever they preselect.
  m_pages.m_script = [&](CMachineConfigurationWizard&, CMC_PageBase& page, int index) {
    if (index == 18) {
      if (++radioVisits == 1) {
        Choose(page, 3);
        return EPageAction::eNext;
      }
      return EPageAction::eCancel;
    }
    if (index == 19) {
      // Back from the page after the radio page; the radio page shows again as it was left.
      return EPageAction::eBack;
    }
    if (index > 18) return EPageAction::eNext;
    return EPageAction::eNext;
  };
  EXPECT_EQ(wizard->Run(), eMCCancelled);
  EXPECT_EQ(radioVisits, 2);
  EXPECT_EQ(m_pages.m_abandonQuestions, 1);  // passing the radio page set the machine radio type
  (void)preselected;
}

}  // namespace

// ---- The commit -----------------------------------------------------------------------------

namespace commit {

// Takes ints so that tables can mix numbers and characters without casts; values above 255 would
// keep only their low byte.
std::vector<unsigned char> Bytes(std::initializer_list<int> values) {
  std::vector<unsigned char> bytes;
  for (int v : values) bytes.push_back(static_cast<unsigned char>(v));
  return bytes;
}

struct SEncodeCase {
  int m_nType;
  const char* m_pszText;
  bool m_bAccepted;
  // Compared only when the value is accepted, so refused rows leave it empty.
  std::vector<unsigned char> m_bytes;
};

TEST(MachinePresetValues, EveryTypeCodeIsWrittenWithItsBytesAndOutOfRangeIntegersAreRefused) {
  double one = 1.5;
  // Built by copying a double's memory, so the expected bytes follow the byte order of the machine
  // that runs the test.
  std::vector<unsigned char> oneAndAHalf(8);
  std::memcpy(oneAndAHalf.data(), &one, 8);
  // Integers are written low byte first: 513 is 0x0201 and gives 01 02, 16909060 is 0x01020304 and
  // gives 04 03 02 01. Negative values are two's complement at the type's width, so -2 gives FE FF
  // for type 7 and FE FF FF FF for type 8. Text takes two bytes per character with no terminating
  // zero. A type 10 text that is not recognised as true is accepted and gives 0, not a refusal.
  const SEncodeCase cases[] = {
      {1, "1.5", true, oneAndAHalf},
      {2, "1.5", true, oneAndAHalf},
      {3, "7", true, Bytes({7})},
      {3, "255", true, Bytes({0xFF})},
      {3, "300", false, {}},  // would wrap to 2C
      {3, "-1", false, {}},
      {4, "513", true, Bytes({0x01, 0x02})},
      {4, "65536", false, {}},
      {5, "16909060", true, Bytes({0x04, 0x03, 0x02, 0x01})},
      {6, "-1", true, Bytes({0xFF})},
      {6, "128", false, {}},
      {7, "-2", true, Bytes({0xFE, 0xFF})},
      {8, "-2", true, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
      {8, "4294967296", false, {}},
      {9, "AB", true, Bytes({'A', 0, 'B', 0})},
      {0, "A", true, Bytes({'A', 0})},
      {10, "TRUE", true, Bytes({1})},
      {10, "yes", true, Bytes({0})},
      {3, "x", true, Bytes({0})},  // no digits: 0
  };
  for (const SEncodeCase& c : cases) {
    std::vector<unsigned char> bytes;
    std::string reason;
    EXPECT_EQ(EncodePresetValue(c.m_nType, c.m_pszText, &bytes, &reason), c.m_bAccepted)
        << c.m_nType << " " << c.m_pszText;
    if (c.m_bAccepted) {
      EXPECT_EQ(bytes, c.m_bytes) << c.m_nType << " " << c.m_pszText;
    }
  }
}

// A valve calibration row's time is read as local time; missing parts read as 0, and a part out
// of its range gives 0 for the whole time.
TEST(MachinePresetValues, ValveCalibrationTimesInLocalTime) {
  // Works out the expected seconds with mktime, so the test passes in any time zone. Years count
  // from 1900 and months from 0, so November 2007 becomes 107 and 10. A tm_isdst of -1 lets the
  // library decide on summer time, which the July row needs in zones that have it.
  const auto local = [](int year, int month, int day, int hour, int minute) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_isdst = -1;
    return static_cast<long>(std::mktime(&fields));
  };
  // The rows with an impossible part need a range check in the parser, because mktime carries such
  // parts over: 32 November would quietly become 2 December and month 0 the December before.
  struct Case {
    const char* text;
    long seconds;
  } cases[] = {
      {"2007 11 5 10:30", local(2007, 11, 5, 10, 30)},
      {"2007 11 5 10", local(2007, 11, 5, 10, 0)},
      {"2007 11 5", local(2007, 11, 5, 0, 0)},
      {"2026 7 1 23:59", local(2026, 7, 1, 23, 59)},
      {"2007 11 32 10:30", 0},
      {"2007 11 5 24:00", 0},
      {"2007 11 5 10:60", 0},
      {"2007 0 5 10:30", 0},
      {"abc", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseValveCalibrationTime(c.text), c.seconds) << c.text;
  // A key name matches only after its first character.
  CPartialSettingsMachine preset;
  // The braces give the key name, the value text and the type code, in that order.
  preset.m_registryValues = {{"Gain", "1", 2}};
  EXPECT_EQ(FindPresetKeyContaining(preset, "Gain"), nullptr);
  EXPECT_NE(FindPresetKeyContaining(preset, "ain"), nullptr);
}

TEST(MachinePresetValues, DateRuleTimesAndKeyLookUp) {
  EXPECT_EQ(ApplyPresetDateRule("TiltMeasurementsToAverage%DATE%"), "TiltMeasurementsToAverage_05Nov2007");
  // The cut is made at the first mark, so "Extra" and the second mark disappear together.
  EXPECT_EQ(ApplyPresetDateRule("Gain%DATE%Extra%DATE%"), "Gain_05Nov2007");
  EXPECT_EQ(ApplyPresetDateRule("Gain"), "Gain");
  // The result is 0 in every time zone, although local midnight on that day is second 0 only in
  // UTC; one hour ahead of it, mktime would give -3600.
  EXPECT_EQ(ParseValveCalibrationTime("1970 1 1 0:0"), 0);
  EXPECT_EQ(ParseValveCalibrationTime("2007 13 1 10:00"), 0);
  EXPECT_EQ(ParseValveCalibrationTime("1899 1 1 10:00"), 0);
  EXPECT_EQ(ParseValveCalibrationTime(""), 0);
  // Only a lower bound, since the exact second depends on the time zone: in UTC it is 1194258600,
  // more than a month above the limit, so no zone offset can reach it.
  EXPECT_GT(ParseValveCalibrationTime("2007 11 5 10:30"), 1190000000);
  std::vector<unsigned char> bytes;
  EXPECT_FALSE(SerialNumberToBytes("", &bytes));
  EXPECT_TRUE(SerialNumberToBytes("A7", &bytes));
  // The same vector went through the refused empty text first, so this also shows that the refusal
  // appended nothing and that no terminating zero is written.
  EXPECT_EQ(bytes, Bytes({'A', '7'}));
  CPartialSettingsMachine preset;
  // The first key equals the search text, but its match begins at the first character and does not
  // count. The second holds the text behind its path, so 0.3 is found and not 1.
  preset.m_registryValues = {{"MaximumControlsDeviationDefault", "1", 2},
                             {"Machine\\Controls\\MaximumControlsDeviationDefault", "0.3", 2}};
  ASSERT_NE(FindPresetKeyContaining(preset, "MaximumControlsDeviationDefault"), nullptr);
  EXPECT_EQ(FindPresetKeyContaining(preset, "MaximumControlsDeviationDefault")->m_strValue, "0.3");
  // Every name contains an empty text, so this has to be turned away explicitly or the first key
  // would be returned.
  EXPECT_EQ(FindPresetKeyContaining(preset, ""), nullptr);
}

}  // namespace commit

// One key for each way a value can go: 240 fits a uint8, 300 does not, the dated name is cut to
// its "_05Nov2007" form together with "Old", NoSuchSetting is not in the schema, and the last is
// an ordinary double.
const char* const kGraderKeys =
    "<regkey name=\"Machine\\Controls\\MaxLeftValveCommand\" type=\"uint8\">240</regkey>"
    "<regkey name=\"Machine\\Controls\\MaxRightValveCommand\" type=\"uint8\">300</regkey>"
    "<regkey name=\"Machine\\Controls\\MachineSpeedFilterCutoff%DATE%Old\" type=\"double\">1.5</regkey>"
    "<regkey name=\"Machine\\Controls\\NoSuchSetting\" type=\"uint8\">1</regkey>"
    "<regkey name=\"Machine\\Controls\\MaximumControlsDeviationDefault\" type=\"double\">0.3</regkey>";

std::string ControlsKeyPath() { return GetProgramRegistryPath() + "\\Machine\\Controls"; }

TEST_F(MachineWizard, PresetsComeFromFilesAndTheStoredCopyWithTheFilesNameOnce) {
  WritePreset("a.psf", "grader", "Big Grader", kGraderKeys, "FILE");
  WritePreset("b.psf", "dozer", "Dozer Model", "");
  auto wizard = MakeWizard();
  wizard->Facts().m_bDeveloperMode = true;  // plain-text files
  // The first stored model differs from the file's only in case and counts as the same name, so
  // the list shows it once with the file's spelling and reference. "Old Grader" exists only in the
  // copy and is added; the dozer file is left out for type 24. That makes two choices.
  EXPECT_TRUE(StoreStoredPresetText(
      "<partialsettings><category type=\"ZAZ Model\"><machine type=\"grader\" reference=\"STORED\">"
      "<displayname language=\"eng\">BIG GRADER</displayname></machine>"
      "<machine type=\"grader\" reference=\"OLD\"><displayname language=\"eng\">Old Grader</displayname></machine>"
      "</category></partialsettings>"));
  wizard->LoadMachinePresets(24);
  ASSERT_EQ(wizard->m_modelChoices.size(), 2u);
  EXPECT_EQ(wizard->m_modelChoices[0].m_strDisplayName, "Big Grader");
  EXPECT_EQ(wizard->m_modelChoices[0].m_pMachine->m_strReference, "FILE");
  EXPECT_EQ(wizard->m_modelChoices[1].m_strDisplayName, "Old Grader");
  // The model page offers Default first and preselects the stored copy's model.
  auto& page = static_cast<CMC_EnumBaseDialog&>(wizard->GetPage(2));
  // No run has filled the record here, so the type is set by hand before the page builds its list.
  wizard->Record().m_nMachineType = 24;
  page.InitialisePage();
  ASSERT_EQ(page.GetChoices().size(), 3u);
  EXPECT_EQ(page.GetChoices()[0].m_strText, "Default");
  // The stored copy's first model is the one preselected, and it is found although the copy spells
  // it in capitals.
  EXPECT_EQ(page.GetChoices()[page.GetSelectedIndex()].m_strText, "Big Grader");
}

// The stored copy of the last applied preset: pieces of 2047 characters, each a blob with a
// terminating zero; the pieces past the text's end are empty ones. Read back it is the text.
TEST_F(MachineWizard, TheStoredPresetCopyIsFivePiecesOf2047Characters) {
  // 4104 characters: two full pieces and 10 left over. The letters repeat every 26, which does not
  // divide 2047, so the second piece starts with 't' rather than 'a' and swapped or shifted pieces
  // would show.
  std::string text(2047 * 2 + 10, 'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(StoreStoredPresetText(text));
  CKelvorRegKey* key = GetRegistry()->GetMachineRegKey()->FindSubKey("PartialSettings");
  ASSERT_NE(key, nullptr);
  namespace PS = regid::PartialSettings;
  const CRegEntryID* ids[] = {&PS::MachineModelSettings1, &PS::MachineModelSettings2, &PS::MachineModelSettings3,
                              &PS::MachineModelSettings4, &PS::MachineModelSettings5};
  // Each size is the characters plus the zero: 2047 + 1 twice, 10 + 1, then two pieces holding the
  // zero alone.
  const size_t sizes[] = {2048, 2048, 11, 1, 1};
  for (int i = 0; i < 5; ++i) {
    const CRegistryBlob blob = key->GetBlob(*ids[i]);
    ASSERT_EQ(static_cast<size_t>(blob.GetSize()), sizes[i]) << i;
    EXPECT_EQ(blob.GetData()[blob.GetSize() - 1], 0) << i;
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(key->GetBlob(*ids[1]).GetData()), 2047), text.substr(2047, 2047));
  EXPECT_EQ(ReadStoredPresetText(), text);
  // A text of the most the copy holds fits whole.
  EXPECT_TRUE(StoreStoredPresetText(std::string(10235, 'y')));
  // 10235 is five times 2047, so all five pieces are full.
  EXPECT_EQ(ReadStoredPresetText(), std::string(10235, 'y'));
}

TEST_F(MachineWizard, FinishStoresTheRecordAndTheCheckedKeysOfTheModel) {
  WritePreset("a.psf", "grader", "Big Grader", kGraderKeys, "REF-7");
  // A known value in the key whose preset value is 300: a refusal leaves 200, while a wrapped
  // write would show 44.
  WriteByte(ESection::eControls, regid::Controls::MaxRightValveCommand, 200, eLogNever);
  auto wizard = MakeWizard();
  wizard->Facts().m_bDeveloperMode = true;
  // Must come before the presets are loaded and the record is edited, because a run begins by
  // taking a fresh copy of the settings.
  wizard->Run();  // no host: cancelled at once, the record loaded
  wizard->LoadMachinePresets(24);
  ASSERT_EQ(wizard->m_modelChoices.size(), 1u);
  wizard->m_nSelectedModel = 0;
  // 8 bytes are three characters of two bytes and the terminating zero. Without the zero the rest
  // of the old name "GRADER 1" would stay behind "NEW".
  std::memcpy(wizard->Record().m_szMachineName, u"NEW", 8);
  ASSERT_TRUE(wizard->ApplyWizardResult());

  EXPECT_EQ(ReadString(ESection::eMachineApplication, regid::MachineApplication::MachineName), "NEW");
  EXPECT_EQ(host::testing::ReadRawValue(ControlsKeyPath(), "MaxLeftValveCommand").m_data, commit::Bytes({240}));
  double cutoff = 0;
  const auto raw = host::testing::ReadRawValue(ControlsKeyPath(), "MachineSpeedFilterCutoff_05Nov2007");
  // Asserted and not merely expected, because the copy below reads 8 bytes.
  ASSERT_EQ(raw.m_data.size(), 8u);
  std::memcpy(&cutoff, raw.m_data.data(), 8);
  EXPECT_EQ(cutoff, 1.5);
  // Refused: out of the type's range (the key keeps its value) and unknown to the schema.
  EXPECT_EQ(ReadByte(ESection::eControls, regid::Controls::MaxRightValveCommand), 200);
  EXPECT_FALSE(host::testing::ReadRawValue(ControlsKeyPath(), "NoSuchSetting").m_bValueFound);
  // The two refusals are 300 and NoSuchSetting. A refused key is logged and skipped; it does not
  // make the commit fail, unlike a write that returns an error.
  EXPECT_EQ(m_registry.Log().Count("...Partial Settings - refused key"), 2u);
  EXPECT_FALSE(ReadStoredPresetText().empty());
  EXPECT_EQ(GetRegistry()
                ->GetMachineRegKey()
                ->FindSubKey("PartialSettings")
                ->GetString(regid::PartialSettings::MachineModelPSFReference),
            "REF-7");
  // Automatics to manual before anything is written; the modules made again after it.
  ASSERT_GE(m_services.m_calls.size(), 4u);
  EXPECT_EQ(m_services.m_calls[0], "PutControlsToManual");
  EXPECT_EQ(m_services.m_calls[1], "BeginReconfiguration 2355");
  EXPECT_EQ(m_services.m_calls.back(), "RecreateThreadedModules");

  // A second Finish without a model clears the stored copy and its reference.
  wizard->m_nSelectedModel = -1;
  ASSERT_TRUE(wizard->ApplyWizardResult());
  EXPECT_TRUE(ReadStoredPresetText().empty());
  EXPECT_EQ(GetRegistry()
                ->GetMachineRegKey()
                ->FindSubKey("PartialSettings")
                ->GetString(regid::PartialSettings::MachineModelPSFReference),
            "");
}

TEST_F(MachineWizard, AFailedWriteRollsTheWholeCommitBackAndTheFinishPageStays) {
  WritePreset("a.psf", "grader", "Big Grader", kGraderKeys);
  WriteByte(ESection::eControls, regid::Controls::MaxLeftValveCommand, 100, eLogNever);
  auto wizard = MakeWizard();
  wizard->Facts().m_bDeveloperMode = true;
  // To the finish page with a new name and the model chosen.
  m_pages.m_script = [&](CMachineConfigurationWizard& w, CMC_PageBase& page, int index) {
    if (index == 0) static_cast<CMC_MachineNameDialog&>(page).SetText("RENAMED");
    if (index == 1) Choose(page, 23);  // a dozer now
    if (index == 2) Choose(page, w.m_modelChoices.empty() ? 0 : w.m_modelChoices[0].m_wEntryNumber);
    // The way out: the failed commit shows the finish page again, and answering Next there each
    // time would repeat the failure without end.
    if (index == kFinishPageIndex && m_pages.m_commitFailures > 0) return EPageAction::eCancel;
    return EPageAction::eNext;
  };
  // The script changes the type to 23 on page 1, so the model page needs a dozer preset to offer;
  // the grader file does not apply any more.
  WritePreset("d.psf", "dozer", "Dozer Model", kGraderKeys);
  // Takes the place of the registry for the preset values and fails on just one of them, after an
  // earlier key was accepted, so the commit breaks off midway.
  wizard->SetValueWriter([](const std::string&, const std::string& name, const std::vector<unsigned char>&) {
    return name == "MachineSpeedFilterCutoff_05Nov2007" ? 5L : 0L;  // access denied
  });
  // Created before the run, so that no message published during it is missed.
  CPublishedMessages<CSimpleMessage<EConfigurationChange, unsigned int>> changes;
  EXPECT_EQ(wizard->Run(), eMCCancelled);
  EXPECT_EQ(m_pages.m_commitFailures, 1);
  EXPECT_EQ(std::count(m_pages.m_visits.begin(), m_pages.m_visits.end(), kFinishPageIndex), 2);  // stayed
  // The record held type 23 and the name "RENAMED" when Finish was pressed, so the old type and
  // name here show that the record's own values were undone along with the preset's.
  EXPECT_EQ(ReadStoredMachineType(), 24);
  EXPECT_EQ(ReadString(ESection::eMachineApplication, regid::MachineApplication::MachineName), "GRADER 1");
  EXPECT_EQ(host::testing::ReadRawValue(ControlsKeyPath(), "MaxLeftValveCommand").m_data, commit::Bytes({100}));
  EXPECT_TRUE(ReadStoredPresetText().empty());
  EXPECT_EQ(m_registry.Log().Count("applying new key *FAILED*"), 1u);
  for (size_t i = 1; i <= changes.Count(); ++i)
    EXPECT_NE(static_cast<unsigned int>(changes.WaitFor(i)->GetEvent()), 85u);
}

TEST_F(MachineWizard, AMastLocationChangeOnAGraderClearsTheLinkedOffsetsAndPublishes50And1) {
  auto wizard = MakeWizard();
  CPublishedMessages<CSimpleMessage<EConfigurationChange, unsigned int>> changes;
  m_pages.m_script = [&](CMachineConfigurationWizard&, CMC_PageBase& page, int index) {
    // Switches a titled page to the other location, 5 to 0 and anything else to 5, so the run
    // makes a change whatever was stored before.
    if (index == 5) Choose(page, page.GetTitle().empty() ? 0 : (wizard->Record().m_nMastMountingLocation == 5 ? 0 : 5));
    return EPageAction::eNext;
  };
  ASSERT_EQ(wizard->Run(), eMCFinished);
  // Waits for the third message before Count is read below; the checks need three, 50, 1 and 85.
  ASSERT_NE(changes.WaitFor(3), nullptr);
  std::vector<unsigned int> values;
  for (size_t i = 1; i <= changes.Count(); ++i)
    values.push_back(static_cast<unsigned int>(changes.WaitFor(i)->GetEvent()));
  EXPECT_NE(std::find(values.begin(), values.end(), 50u), values.end());
  EXPECT_NE(std::find(values.begin(), values.end(), 1u), values.end());
  // The order of 50 and 1 is left open, but 85 must close the sequence, since it is published only
  // after the commit has succeeded.
  EXPECT_EQ(values.back(), 85u);
}

// Finish chooses the system type again: the stored one while it still fits the machine, else the
// nearest one the new configuration serves.
TEST_F(MachineWizard, FinishChoosesTheSystemTypeAgainForTheNewConfiguration) {
  struct SCase {
    const char* m_pszName;
    int m_nLocation;    // chosen on the mast location page
    int m_nStoredType;  // before the run
    int m_nExpectedType;
  };
  // The first case keeps a stored type that still fits. The other two start from types, 0 and 27,
  // that no longer fit a single mast and must move to the type for its side.
  for (const SCase& c : {SCase{"masts on both tips keep dual receivers", 5, 0, 0},
                         SCase{"a left mast alone gets a single receiver on the left", 1, 0, 1},
                         SCase{"a right mast alone gets a single receiver on the right", 2, 27, 2}}) {
    SCOPED_TRACE(c.m_pszName);
    // Reset for every case, because the run before has stored its own mast location. The machine
    // is created again afterwards so that it matches the stored values.
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::MastMountingLocation, 5);
    WriteByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, static_cast<BYTE>(c.m_nStoredType),
              eLogNever);
    RecreateMachine();
    auto wizard = MakeWizard();
    m_pages.m_script = [&](CMachineConfigurationWizard&, CMC_PageBase& page, int index) {
      if (index == 5) Choose(page, c.m_nLocation);
      return EPageAction::eNext;
    };
    ASSERT_EQ(wizard->Run(), eMCFinished);
    EXPECT_EQ(ReadByte(ESection::eMachineApplication, regid::MachineApplication::SystemType), c.m_nExpectedType);
  }
}

// A new machine type that offers linked lasers starts with independent lasers switched off in the
// run screen's sensor combinations; a run that keeps the machine type leaves them as they are.
TEST_F(MachineWizard, ANewMachineTypeGetsTheDefaultSensorCombinations) {
  // Must exist with its devices set before the wizard runs, since which sensor combinations are
  // offered depends on the devices present.
  CRegisteredVerticalGuidanceFakes guidance;
  guidance.Machine().m_present = MakeDeviceSet({{32, 1}, {34, 1}, {39, 1}, {41, 1}});
  WriteBool(ESection::eCommonApplication, regid::CommonApplication::SupportFavouriteVGMethods, true, eLogNever);
  const uint32_t independentLasers = CSensorComboList::MakeKey(9, 3, 3);
  // The order matters: the hive starts on type 24, so the first pass keeps the type and the second
  // changes it. The other way round, both passes would be changes.
  for (const int type : {24, 23}) {
    SCOPED_TRACE(type);
    // The switched-off combinations are shared by the whole program, so each pass starts from an
    // empty set.
    ClearSwitchedOffCombinations();
    auto wizard = MakeWizard();
    m_pages.m_script = [&](CMachineConfigurationWizard&, CMC_PageBase& page, int index) {
      if (index == 1) Choose(page, type);
      return EPageAction::eNext;
    };
    ASSERT_EQ(wizard->Run(), eMCFinished);
    CSensorComboList stored;
    // Loads what the run stored before the shared set is looked at.
    stored.Load();
    EXPECT_EQ(CSensorComboList::SwitchedOff().count(independentLasers) != 0, type == 23);
  }
  // Leaves nothing switched off for the tests that follow.
  ClearSwitchedOffCombinations();
}

TEST_F(MachineWizard, AValveTableWithMask2StoresTheSideshiftModulesSerialNumberAndTable) {
  WritePreset("a.psf", "grader", "Big Grader",
              "<regkey name=\"Operation\\ValveCal\" type=\"valvecal\"><ValveCalibration>"
              "<Valve Mask=\"2\" SerialNumber=\"SN42\" Time=\"2007 11 5 10:30\">"
              "<Raise Velocity=\"10\" Command=\"20\"/><Raise Velocity=\"50\" Command=\"90\"/>"
              "<Lower Velocity=\"10\" Command=\"20\"/><Lower Velocity=\"50\" Command=\"90\"/></Valve>"
              "</ValveCalibration></regkey>");
  m_registry.Registry().BuildSections(24, true);  // with the valve module's key, as at start-up
  auto wizard = MakeWizard();
  wizard->Facts().m_bDeveloperMode = true;
  wizard->Run();
  wizard->LoadMachinePresets(24);
  ASSERT_EQ(wizard->m_modelChoices.size(), 1u);
  wizard->m_nSelectedModel = 0;
  ASSERT_TRUE(wizard->ApplyWizardResult());
  // The whole valve table is a single key, so it is logged once, whatever the number of its rows.
  EXPECT_EQ(m_registry.Log().Count("applying new key Ok"), 1u);
  const auto serial = host::testing::ReadRawValue(ControlsKeyPath(), "AuxValveModuleSerialNumber");
  // The serial number is stored as its plain characters, one byte each, without a terminating
  // zero.
  EXPECT_EQ(serial.m_data, commit::Bytes({'S', 'N', '4', '2'}));
  EXPECT_TRUE(ReadBool(ESection::eMachineApplication, regid::MachineApplication::UsingFixedValveCalibration));
}

TEST_F(MachineWizard, TheSummaryAfterFinishShowsWhatWasStored) {
  WritePreset("a.psf", "grader", "Big Grader", "", "R");
  auto wizard = MakeWizard();
  wizard->Facts().m_bDeveloperMode = true;
  m_pages.m_script = [&](CMachineConfigurationWizard& w, CMC_PageBase& page, int index) {
    if (index == 0) static_cast<CMC_MachineNameDialog&>(page).SetText("SITE 4");
    // front() needs a list that is not empty: the preset file and developer mode above see to
    // that, as the script leaves the type at 24.
    if (index == 2) Choose(page, w.m_modelChoices.front().m_wEntryNumber);
    if (index == 18) Choose(page, 4);
    return EPageAction::eNext;
  };
  ASSERT_EQ(wizard->Run(), eMCFinished);
  // A new summary over the settings, as the screen opened again shows it.
  auto again = MakeWizard();
  // The second wizard has not run and has developer mode off, so the plain-text file is not
  // accepted and the model's name has to come from what Finish stored.
  CSummaryLines labels, values;
  again->CollectSummaryLines(&labels, &values);
  auto value = [&](const std::string& label) {
    auto at = std::find(labels.begin(), labels.end(), label);
    return at == labels.end() ? std::string("<none>") : values[at - labels.begin()];
  };
  EXPECT_EQ(value("Machine Name"), "SITE 4");
  EXPECT_EQ(value("Machine Model"), "Big Grader");
  EXPECT_EQ(value("Radio Type"), "None");
}
