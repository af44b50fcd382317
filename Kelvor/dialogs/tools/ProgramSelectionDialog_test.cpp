// The program selection at start-up over a fixture folder and a fake launcher: an empty utilities
// folder closes by itself, the OEM prompt needs two candidates for a list, the program itself
// chosen continues start-up, a chosen program gets "/direct", nothing starts before the
// operator's OK, and a program that does not start leaves the choice open.
#include "Kelvor/dialogs/tools/ProgramSelectionDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenReference.h"

namespace tools {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;

// Null while the front window is no CSelectEXEDialog, so Up can be asked before the dialog exists.
CSelectEXEDialog* Front() { return dynamic_cast<CSelectEXEDialog*>(CWnd::FromHandlePermanent(CModalScript::Front())); }
bool Up() { return Front() && ::IsWindowVisible(Front()->m_hWnd); }
// Uses Front() unchecked, so call it from a step whose condition was Up.
std::vector<std::string> Listed() {
  std::vector<std::string> names;
  CListBox& list = Front()->GetList();
  for (int i = 0; i < list.GetCount(); ++i) {
    CString name;
    list.GetText(i, name);
    names.push_back(name.GetString());
  }
  return names;
}
std::string Caption() {
  char text[128] = {};
  ::GetWindowText(Front()->m_hWnd, text, sizeof text);
  return text;
}

// Each test works on its own folder tree and on services that record starts in m_launched instead
// of starting anything. Run drives the real start-up function with scripted keys.
class ProgramSelectionTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("_Disk/Utilities");
    MakeFolder("Root");
    m_services.m_launch = [this](const std::string& path, const std::string& arguments) {
      // Path and arguments are joined by one space, so a start without arguments is recorded with
      // a trailing space.
      m_launched.push_back(path + " " + arguments);
      return m_bLaunchWorks;
    };
    // The program's own exit never returns; here it ends the dialog that called it.
    m_services.m_exit = [this] {
      // The count lets a test tell a requested process exit from a dialog that merely closed.
      ++m_nExits;
      ::EndDialog(CModalScript::Front(), 99);
    };
    // Spelled in another case than the file the tests create, so a match proves that the
    // comparison ignores case.
    m_services.m_ownPath = [] { return std::string("\\_DISK\\Utilities\\KELVOR.EXE"); };
    m_services.m_installedApplicationPath = [] { return std::string("\\Program Files\\Kelvor.exe"); };
  }
  void Run(bool utilities, bool oem, std::vector<CScriptStep> steps, bool direct = false) {
    // The script has to exist before the dialogs, because DoModal blocks until a step closes them.
    CModalScript script(std::move(steps));
    SProgramSelectionFacts facts;
    facts.m_bUtilitySelection = utilities;
    facts.m_bOEMPrompt = oem;
    facts.m_bDirectSwitch = direct;
    facts.m_strDiskFolder = "\\_Disk";
    facts.m_strRootFolder = "\\Root";
    RunStartupProgramSelection(facts, m_services);
    // Catches steps whose condition was not met, which would otherwise leave their expectations
    // unchecked.
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  }

  ui::testing::CToolkitScreen m_screen{3};
  design::testing::CProgramResources m_resources;
  CTraceCapture m_trace{ETraceCaptureDebug::DebugLinesOn};
  SProgramSelectionServices m_services;
  std::vector<std::string> m_launched;
  bool m_bLaunchWorks = true;
  int m_nExits = 0;
};

TEST_F(ProgramSelectionTest, AnEmptyUtilitiesFolderClosesByItselfAndStartUpGoesOn) {
  // No step is there to close the dialog, so it has to end from OnInitDialog.
  Run(true, false, {});
  EXPECT_TRUE(m_trace.Contains("Looking for '*.exe' in '\\_Disk\\Utilities'"));
  EXPECT_TRUE(m_trace.Contains("No files found."));
  EXPECT_TRUE(m_launched.empty());
  EXPECT_EQ(m_nExits, 0);
}

TEST_F(ProgramSelectionTest, TheOEMPromptNeedsTwoCandidatesForAList) {
  WriteHost("Root/one.auto.exe");
  WriteHost("Root/Kelvor.exe");  // no OEM candidate
  // Starts true so that the check below also fails if the step does not run.
  bool listed = true;
  // One candidate: Tab keeps the prompt, Enter runs this program on.
  Run(false, true, {{"the prompt", Up, [&] {
                       EXPECT_EQ(Caption(), "Running from Storage Card");
                       CModalScript::Key(VK_TAB);
                       listed = Front()->IsListShown();
                       CModalScript::Key(VK_RETURN);
                     }}});
  EXPECT_FALSE(listed);
  // With no list shown, OnOK goes straight to this line and ends the dialog.
  EXPECT_TRUE(m_trace.Contains("Running..."));
  EXPECT_TRUE(m_launched.empty());

  // Two: Tab shows both; the chosen one starts with "/direct" and this process ends.
  WriteHost("Root/two.auto.exe");
  // Copied out during the step, because the dialog is gone once Run returns.
  std::vector<std::string> names;
  Run(false, true, {{"the prompt", Up, [&] {
                       CModalScript::Key(VK_TAB);
                       names = Listed();
                       EXPECT_EQ(Caption(), "Select OEM Application");
                       CModalScript::Paint();
                       host::testing::ExpectScreenMatchesFileWithin(
                           std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/tools/program_selection.png", 0);
                       EXPECT_TRUE(m_launched.empty());  // nothing before OK
                       // Row 1, since SwitchToSelection already selects row 0; the start must
                       // follow the operator's choice and not the preset.
                       Front()->GetList().SetCurSel(1);
                       CModalScript::Key(VK_RETURN);
                     }}});
  // An ASSERT, because names[1] is read next.
  ASSERT_EQ(names.size(), 2u);
  // Built from the listed name, so the test does not depend on the order in which the folder lists
  // its files.
  EXPECT_EQ(m_launched, (std::vector<std::string>{"\\Root\\" + names[1] + " /direct"}));
  EXPECT_EQ(m_nExits, 1);
  EXPECT_TRUE(m_trace.Contains("Exiting"));
}

TEST_F(ProgramSelectionTest, ThisProgramChosenContinuesAndAFailedStartLeavesTheChoiceOpen) {
  WriteHost("_Disk/Utilities/Kelvor.exe");
  WriteHost("_Disk/Utilities/Tool.exe");
  auto choose = [](const char* name) {
    // Looked up by name, as the row depends on the listing order; -1 searches from the top.
    const int index = Front()->GetList().FindStringExact(-1, name);
    Front()->GetList().SetCurSel(index);
    CModalScript::Key(VK_RETURN);
  };
  Run(true, false, {{"the list", Up, [&] {
                       EXPECT_EQ(Caption(), "Select Utility");
                       choose("Kelvor.exe");  // the same file as this program's own path, whatever the case
                     }}});
  EXPECT_TRUE(m_launched.empty());
  EXPECT_TRUE(m_trace.Contains("Running..."));

  // The launch lambda holds the fixture's this pointer, so the copy of the services inside the
  // dialog sees the flag as well.
  m_bLaunchWorks = false;
  bool stillOpen = false;
  Run(true, false,
      {{"the list", Up, [&] { choose("Tool.exe"); }},
       {"still the list", [&] { return m_launched.size() == 1 && Up(); },
        [&] {
          // Reached only when one start was recorded and the dialog is still visible, so the
          // failed start did not close it. Esc then ends it, which in utility mode starts nothing.
          stillOpen = true;
          CModalScript::Key(VK_ESCAPE);
        }}});
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(m_launched, (std::vector<std::string>{"\\_Disk\\Utilities\\Tool.exe /direct"}));
  EXPECT_TRUE(m_trace.Contains("tolvex failed to execute: \\_Disk\\Utilities\\Tool.exe"));
  // Neither the failed start nor Esc on the utility list may ask for an exit.
  EXPECT_EQ(m_nExits, 0);
}

TEST_F(ProgramSelectionTest, EscAtThePromptStartsTheInstalledApplicationAndDirectSkipsThePrompt) {
  // The last argument is the direct switch. With no steps scripted, a prompt that appeared would
  // have nobody to answer it.
  Run(false, true, {}, true);
  EXPECT_FALSE(m_trace.Contains("User has pressed"));

  Run(false, true, {{"the prompt", Up, [] { CModalScript::Key(VK_ESCAPE); }}});
  // The trailing space shows that the installed application gets an empty argument text, not
  // "/direct".
  EXPECT_EQ(m_launched, (std::vector<std::string>{"\\Program Files\\Kelvor.exe "}));
  EXPECT_TRUE(m_trace.Contains("tolvex successfully executed: \\Program Files\\Kelvor.exe"));
  EXPECT_EQ(m_nExits, 1);
}

TEST(ProgramNameTest, OnlyBareNamesMayStart) {
  for (const char* name : {"tool.exe", "My Tool.auto.exe"}) EXPECT_TRUE(IsBareProgramName(name)) << name;
  // Each name covers its own rule: empty, the two dot names, both slashes, the colon, and ".."
  // within a name.
  for (const char* name : {"", ".", "..", "..\\x.exe", "a/b.exe", "c:x.exe", "a..b.exe"})
    EXPECT_FALSE(IsBareProgramName(name)) << name;
}

// The utilities listed are the ".exe" files of the folder only; a started one ends this program.
TEST_F(ProgramSelectionTest, AStartedUtilityEndsThisProgram) {
  WriteHost("_Disk/Utilities/Calibrate.exe");
  // Has to be kept out by the "*.exe" pattern, since its name would pass IsBareProgramName.
  WriteHost("_Disk/Utilities/ReadMe.txt");
  std::vector<std::string> listed;
  Run(true, false, {{"the list", Up, [&] {
                       listed = Listed();
                       // One utility is enough for a list here, unlike at the OEM prompt.
                       Front()->GetList().SetCurSel(0);
                       CModalScript::Key(VK_RETURN);
                     }}});
  EXPECT_EQ(listed, (std::vector<std::string>{"Calibrate.exe"}));
  EXPECT_EQ(m_launched, (std::vector<std::string>{"\\_Disk\\Utilities\\Calibrate.exe /direct"}));
  EXPECT_EQ(m_nExits, 1);
  EXPECT_TRUE(m_trace.Contains("Exiting"));
}

}  // namespace
}  // namespace tools
