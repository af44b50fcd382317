// "Select Language" over packages the test makes (two real ones, one broken, one that is no
// package): the list, the preselection of the stored choice, and OK handing the choice to the
// application and asking for the restart while the running program's resources stay as they are.

#include "ShellLib/dialogs/SelectLanguageDialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "ShellLib/testing/LanguagePackageFile.h"
#include "host/file/testing/TempRoot.h"
#include "host/mfc/String.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/ScreenReference.h"

namespace units {
namespace {

using ui::testing::CModalScript;
using CLanguageChange = CTypeTaggedMessage<CLanguageChangeTagClass, CString>;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which SetUp reports as a failure.
std::string ProgramBundle() {
  std::ifstream in(QUENRIX_PROGRAM_RESOURCES, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SelectLanguageTest : public host::testing::CTempRootTest {
 protected:
  // The base's set-up goes first because the packages are written below its temporary root. The
  // root folder in force is saved before it is replaced, so that TearDown can put it back.
  void SetUp() override {
    CTempRootTest::SetUp();
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\Card");
    MakeFolder("Card/Languages");
    const std::string bundle = ProgramBundle();
    // With an empty bundle the two good packages would be no better than Broken.zip, and the tests
    // would fail for a misleading reason.
    ASSERT_FALSE(bundle.empty());
    Package("Deutsch.zip", "Deutsch", "de", bundle);
    Package("English.zip", "English", "en", bundle);
    Package("Broken.zip", "Broken", "xx", std::string());  // names a bundle it does not hold
    // The right extension without zip content, then another extension altogether: neither file may
    // reach the list.
    WriteHost("Card/Languages/Notes.zip", "not a zip");
    WriteHost("Card/Languages/readme.txt", "text");
    SetLanguageRestartAction([this] { ++m_nRestarts; });
  }
  void TearDown() override {
    // The action holds a pointer to this fixture, so it is dropped before the fixture is
    // destroyed.
    SetLanguageRestartAction(nullptr);
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  void Package(const std::string& file, const std::string& name, const std::string& code, const std::string& bundle) {
    // A failed write ends only this helper and SetUp goes on, but googletest then skips the test
    // body because set-up had a fatal failure.
    ASSERT_TRUE(shell::testing::WriteLanguagePackage(Host("Card/Languages/" + file), name, code, bundle));
  }

  std::string m_savedRoot;
  int m_nRestarts = 0;
};

TEST_F(SelectLanguageTest, TheReaderTakesTwoPackagesAndThePreselectionFollowsTheStoredName) {
  const std::vector<SLanguagePackage> packages = ListLanguagePackages(GetLanguagesFolder());
  // Five files are in the folder and two may come back; the assertion also guards the indexing
  // below.
  ASSERT_EQ(packages.size(), 2u);
  EXPECT_EQ(packages[0].m_strName, "Deutsch");
  EXPECT_EQ(packages[0].m_strFile, "Deutsch.zip");
  EXPECT_EQ(packages[1].m_strName, "English");
  // An empty name gives the row of "English", here 1. A name that is not in the list gives row 0,
  // and "*" is such a name too, not a pattern that matches everything.
  const struct {
    const char* stored;
    int row;
  } cases[] = {{"", 1}, {"Deutsch.zip", 0}, {"English.zip", 1}, {"French_Language.dll", 0}, {"*", 0}};
  for (const auto& c : cases) EXPECT_EQ(PreselectLanguage(packages, c.stored), c.row) << c.stored;
  // With no packages there is no row to select, so the answer is -1 and not 0.
  EXPECT_EQ(PreselectLanguage({}, ""), -1);
}

// The progress message on the screen when the application takes the change.
std::string ShownMessage() {
  // The call fills two texts, of which only the first is used. When it returns false the result is
  // an empty string.
  std::string text;
  std::string secondary;
  return CActionMessageWindow::GetTopmostShownTexts(&text, &secondary) ? text : std::string();
}

// Notes what the screen showed at the moment the change was delivered. It cannot be read after the
// dialog returns, because the text has moved on to "Restarting" by the time of the restart.
class CLanguageChanges : public CPublishedMessages<CLanguageChange> {
 public:
  using CPublishedMessages<CLanguageChange>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CLanguageChange> payload) override {
    m_strShown = ShownMessage();
    CPublishedMessages<CLanguageChange>::ProcessMessage(std::move(payload));
  }
  std::string m_strShown;
};

// The members are built in this order, before SetUp runs, so the screen and the registry exist
// before m_changes and outlast it.
class SelectLanguageDialogTest : public SelectLanguageTest {
 protected:
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  CLanguageChanges m_changes;
};

TEST_F(SelectLanguageDialogTest, OkHandsThePickToTheApplicationAndAsksForTheRestart) {
  // Taken before the dialog runs, to compare with the module in force afterwards.
  const auto resourcesBefore = host::GetCurrentResourceModule();
  std::string shownAtRestart;
  // This replaces the action that SetUp installed, so it has to keep the count as well as note the
  // text on the screen.
  SetLanguageRestartAction([&] {
    ++m_nRestarts;
    shownAtRestart = ShownMessage();
  });
  // The script must exist before the dialog is run, since the modal call returns only after the
  // dialog has closed. Each step has a name, a condition to wait for and an action.
  CModalScript script({
      {"the list",
       [] {
         // The sheet is asked for its window only once the page is there.
         return CModalScript::FrontPage<CSelectLanguageDialog>() &&
                ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
       },
       [] {
         auto& dialog = *CModalScript::FrontPage<CSelectLanguageDialog>();
         EXPECT_EQ(dialog.GetPackages().size(), 2u);
         EXPECT_EQ(dialog.GetSelectedRow(), 1);  // nothing stored: "English"
         CModalScript::Paint();
         // The picture is compared while the preselected row is still selected, so it has to come
         // before SelectRow.
         host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                "/dialogs/units/select_language.png");
         // Row 0 is "Deutsch" while row 1 was preselected, so the published file name proves that
         // the pick is sent and not the preselection.
         dialog.SelectRow(0);
         CModalScript::Key(VK_RETURN);
       }},
  });
  EXPECT_EQ(RunSelectLanguageDialog("", nullptr), IDOK);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  // Fatal, because the next line reads the last message and there must be one.
  ASSERT_EQ(m_changes.Count(), 1u);
  EXPECT_EQ(std::string(m_changes.Last()->GetValue().str()), "Deutsch.zip");
  EXPECT_EQ(m_changes.m_strShown, "Installing Language Resource");
  EXPECT_EQ(m_nRestarts, 1);
  EXPECT_EQ(shownAtRestart, "Restarting");
  EXPECT_EQ(host::GetCurrentResourceModule(), resourcesBefore);
}

// No script is needed: with nothing to list, the call has to return by itself, and neither a
// language change nor a restart may follow.
TEST_F(SelectLanguageDialogTest, AFolderWithoutPackagesClosesAtOnce) {
  SetRootFolder("\\Empty");
  EXPECT_EQ(RunSelectLanguageDialog("", nullptr), IDCANCEL);
  EXPECT_EQ(m_changes.Count(), 0u);
  EXPECT_EQ(m_nRestarts, 0);
}

}  // namespace
}  // namespace units
