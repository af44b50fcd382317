/*
 * Runs the thread priority dialog modally and checks what its edit shows, what the settings hold
 * afterwards and which configuration changes were announced. A test hands Run a list of steps; a
 * step pairs a condition on the front window with an action, so a key goes to the dialog or to its
 * message box once that window is up. The fixture's constructor installs the program's resources
 * before a dialog opens, and its destructor puts the former module back. ParseThreadPriority is
 * also tested directly, without a window.
 */
#include "Kelvor/extras/ThreadPriorityDialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/CommonSections.h"

namespace extras {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CThreadPriorityDialog;
namespace K = regid::CommonApplication;

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
// The condition holds once the dialog is the front page, no message box covers it and its sheet is
// visible. A step placed after a refused OK therefore waits until the box has gone.
CScriptStep Up(const char* name, std::function<void()> act) {
  return {name,
          [] {
            return Front() && !CModalScript::FrontBox() && CModalScript::FrontSheet() &&
                   ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
          },
          std::move(act)};
}
CScriptStep Box(const char* name, std::function<void()> act) {
  return {name, [] { return CModalScript::FrontBox() != nullptr; }, std::move(act)};
}
std::string EditText() {
  CString text;
  Front()->GetEdit().GetWindowText(text);
  return std::string(text);
}
// Setting the text directly sends no WM_CHAR, so a text the digit filter would stop, such as " 7 "
// with its blanks, still reaches OnOK. The modify flag is set by hand because text set by the
// program does not count as a user's edit.
void Type(const char* text) {
  Front()->GetEdit().SetWindowText(text);
  Front()->GetEdit().SetModify(TRUE);
}

TEST(ThreadPriorityText, WholeNumbersFromZeroTo255Only) {
  const struct {
    const char* text;
    bool accepted;
    int level;
  } cases[] = {{"250", true, 250}, {" 7 ", true, 7},  {"0", true, 0}, {"255", true, 255},
               {"256", false, 0},  {"300", false, 0}, {"", false, 0}, {"  ", false, 0}};
  for (const auto& c : cases) {
    // Minus one is never an expected level, so an accepted text that left the variable unwritten
    // would fail the comparison below.
    int level = -1;
    EXPECT_EQ(ParseThreadPriority(c.text, &level), c.accepted) << "'" << c.text << "'";
    if (c.accepted) {
      EXPECT_EQ(level, c.level) << c.text;
    }
  }
}

// The dialog over the program's resources on a 480 x 272 screen, run modally by a script.
class ThreadPriorityDialogTest : public ::testing::Test {
 protected:
  ThreadPriorityDialogTest() {
    SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
    std::ifstream in(QUENRIX_PROGRAM_RESOURCES, std::ios::binary);
    const std::vector<char> bundle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    // The current module has to be saved before the next line replaces it; the destructor restores
    // it from here.
    m_previous = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(host::CResourceModule::FromBundle(bundle.data(), bundle.size(), &error));
    // A fatal ASSERT returns from its function and cannot be used in a constructor, hence the
    // EXPECT.
    EXPECT_TRUE(error.empty()) << error;
  }
  ~ThreadPriorityDialogTest() override {
    host::SetCurrentResourceModule(m_previous);
    // Runs in the destructor body, before the members are destroyed, so the subscription ends
    // while the receiver still exists.
    UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
  }
  void Run(std::vector<CScriptStep> steps) {
    // Announcements left from an earlier run are dropped here, so the Take after Run shows what
    // this run sent.
    m_changes.Take();
    // The script has to exist before DoModal, which does not return until the dialog closes.
    CModalScript script(std::move(steps));
    Dialog().DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
  }
  static int High() { return ReadByte(ESection::eCommonApplication, K::IOManagerHighThreadPriority_05Nov2007); }
  static int Low() { return ReadByte(ESection::eCommonApplication, K::IOManagerLowThreadPriority_05Nov2007); }

  CMachineTestRegistry m_registry{23};
  ui::testing::CToolkitScreen m_screen{2};
  std::shared_ptr<host::CResourceModule> m_previous;
  CConfigurationChangeReceiver m_changes;
};

TEST_F(ThreadPriorityDialogTest, ShowsTheStoredLevelAndTakesDigitsOnly) {
  Run({Up("open", [] {
    EXPECT_EQ(EditText(), "101");
    DWORD start = 0, end = 0;
    ::SendMessage(Front()->GetEdit().m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                  reinterpret_cast<LPARAM>(&end));
    // Start and end both at 3 mean an empty selection with the caret behind the three digits of
    // 101.
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 3u);
    for (char c : {'a', '-', '.', '+'}) ::SendMessage(Front()->GetEdit().m_hWnd, WM_CHAR, static_cast<WPARAM>(c), 1);
    EXPECT_EQ(EditText(), "101");
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/extras/thread_priority_480.png");
    CModalScript::Key(VK_ESCAPE);
  })});
  EXPECT_EQ(High(), 101);
  EXPECT_TRUE(m_changes.Take().empty());
}

TEST_F(ThreadPriorityDialogTest, OkStoresAndAnnouncesCancelDoesNeither) {
  Run({Up("open", [] {
    Type("250");
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_EQ(High(), 250);
  EXPECT_EQ(m_changes.Take(), (std::vector<std::pair<int, unsigned>>{{43, 0}}));
  // A second dialog opens on the 250 just stored, so a Cancel that wrote the 7 would show in
  // High().
  Run({Up("open", [] {
    Type("7");
    CModalScript::Key(VK_ESCAPE);
  })});
  EXPECT_EQ(High(), 250);
  EXPECT_TRUE(m_changes.Take().empty());
  EXPECT_EQ(Low(), 250);
}

TEST_F(ThreadPriorityDialogTest, CaptionLabelAndATrimmedNumber) {
  Run({Up("open", [] {
    CString caption, label;
    Front()->GetWindowText(caption);
    Front()->GetDlgItem(Dialog::kLabel)->GetWindowText(label);
    EXPECT_EQ(std::string(caption), "Thread Priorities (PY455 only)");
    EXPECT_EQ(std::string(label), "IO Manager");
    Type(" 7 ");
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_EQ(High(), 7);
  EXPECT_EQ(m_changes.Take(), (std::vector<std::pair<int, unsigned>>{{43, 0}}));
}

TEST_F(ThreadPriorityDialogTest, OutOfRangeOrEmptyIsRefusedAndTheDialogStaysOpen) {
  for (const char* text : {"300", "256", ""}) {
    SCOPED_TRACE(text);
    // The three texts share one fixture: a refused OK and the later Escape leave 101 stored, so
    // every round starts from the same level. The last step finds the dialog in front again, which
    // proves that the refusal did not close it.
    Run({Up("open",
            [text] {
              Type(text);
              CModalScript::Key(VK_RETURN);
            }),
         Box("refused", [] { CModalScript::Key(VK_RETURN); }), Up("still open", [] { CModalScript::Key(VK_ESCAPE); })});
    EXPECT_EQ(High(), 101);
    EXPECT_TRUE(m_changes.Take().empty());
  }
  EXPECT_EQ(Low(), 250);
}

// The caption and the label come from the dialog's template; a level typed with blanks around it
// is stored as the number, and the low level stays as it was.
TEST_F(ThreadPriorityDialogTest, CaptionLabelAndABlankPaddedLevel) {
  Run({Up("open", [] {
    CString caption;
    Front()->GetWindowText(caption);
    EXPECT_EQ(std::string(caption), "Thread Priorities (PY455 only)");
    CString label;
    Front()->GetDlgItem(CThreadPriorityDialog::kLabel)->GetWindowText(label);
    EXPECT_EQ(std::string(label), "IO Manager");
    Type(" 7 ");
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_EQ(High(), 7);
  EXPECT_EQ(m_changes.Take(), (std::vector<std::pair<int, unsigned>>{{43, 0}}));
  EXPECT_EQ(Low(), 250);
}

}  // namespace
}  // namespace extras
