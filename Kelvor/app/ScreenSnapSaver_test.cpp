/*
 * Checks two halves of the snapshot saver: the text that describes the screen, and the files a
 * save leaves behind. For the text, small window procedures answer the saver's queries from
 * globals, and a fake owner reports from its fields what is on top, so a test sets those up,
 * builds the description and compares lines. For the files, each test works in a temporary root
 * with a Card folder and looks at result codes, names and contents. The fixed saver gives repeated
 * saves the same base name, which makes name clashes repeatable. The globals outlive a test, so
 * the window fixture sets them before each one.
 */
#include "ShellLib/ScreenSnapSaver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "ShellLib/SystemSnap.h"
#include "ShellLib/testing/FixedSnapSaver.h"
#include "host/controls/Controls.h"
#include "host/file/FileSystem.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Wait.h"
#include "host/testing/Eventually.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

// What the test windows answer.
HWND g_page = nullptr;
// A borrowed pointer: a test that points it at its own key array must keep that array alive until
// the description is built.
CSoftkeyButtonArray* g_softkeys = nullptr;
// The fixture sets 2010, which appears as the IDD2010 line; -1 makes the page count as a message
// box, described by an MB line instead.
int g_dialogId = 0;
// The list box's own procedure, kept when TwoColumnProc takes its place; it has to be filled
// before the list is sent further messages, since TwoColumnProc hands nearly all of them on to it.
WNDPROC g_listBoxProc = nullptr;

// Both message parameters carry addresses of the caller's pointers, which are filled in here; the
// result 1 says that the query was answered. The page is a separate popup, so this answer is what
// links it to the top window.
LRESULT TopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UWM_QUERY_PAGE) {
    *reinterpret_cast<CWnd**>(wParam) = CWnd::FromHandle(g_page);
    *reinterpret_cast<CSoftkeyButtonArray**>(lParam) = g_softkeys;
    return 1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Writes the dialog id through the address in wParam. UWM_QUERY_PAGE is not handled here, so a
// window of this class used as the top window leaves that query unanswered.
LRESULT PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UWM_QUERY_DIALOG_ID) {
    *reinterpret_cast<int*>(wParam) = g_dialogId;
    return 1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A list box that reports itself as a two-column list.
LRESULT TwoColumnProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Both parameters point at strings to fill. The class name turns into the tag TCLB, and the text
  // "2" into the line "IDC102:TCLB*=2".
  if (message == WM_DESCRIBE_CONTROL) {
    *reinterpret_cast<std::string*>(wParam) = "CTwoColumnListBox";
    *reinterpret_cast<std::string*>(lParam) = "2";
    return 1;
  }
  // Adding, selecting and reading items must still reach the real list box, or there would be no
  // rows to describe.
  return CallWindowProc(g_listBoxProc, hwnd, message, wParam, lParam);
}

// Both fixtures call this before each test, while a window class name can be registered just once
// in a process; the static flag turns later calls into no-ops.
void RegisterTestClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterStandardControls();
  WNDCLASS top{};
  top.lpfnWndProc = TopProc;
  top.lpszClassName = "SnapTestTop";
  RegisterClass(&top);
  WNDCLASS page{};
  page.lpfnWndProc = PageProc;
  page.lpszClassName = "SnapTestPage";
  RegisterClass(&page);
}

// Stands in for the program's side of the saver: each answer comes from a public field, so a test
// states the screen's situation by assigning fields before it calls the saver.
class CFakeOwner : public CScreenDescriptionOwner {
 public:
  HWND GetTopManagedWindow(int* kind) override {
    *kind = m_nKind;
    return m_hTop;
  }
  bool GetFlashingMessage(CFlashingMessageDescription* message) override {
    // With nothing flashing the caller's structure is left untouched, so the result has to be
    // checked before it is read.
    if (!m_bFlashing) return false;
    *message = m_flashing;
    return true;
  }
  bool GetNewestTransientMessage(std::string* primary, std::string* secondary) override {
    // An empty text means that there is no message. The secondary text is set to empty, hence the
    // expected line AM="Saved","".
    if (m_strTransient.empty()) return false;
    *primary = m_strTransient;
    *secondary = "";
    return true;
  }
  // Writes a marker in place of a real run screen, so that the expected text shows which value of
  // the flag the saver passed.
  void AppendScreenDescription(std::string* text, bool mainWindowOnTop) override {
    *text += mainWindowOnTop ? "RUN=all\n" : "RUN=floating\n";
  }

  HWND m_hTop = nullptr;
  int m_nKind = kNoWindow;
  bool m_bFlashing = false;
  CFlashingMessageDescription m_flashing;
  std::string m_strTransient;
};

// The fixed saver with the source branch and revision the descriptions carry.
class CTestSaver : public CFixedSnapSaver {
 public:
  // These two values come back in the first line of a description: SVN_REV="branches/grade",4711.
  CTestSaver() : CFixedSnapSaver("branches/grade", "4711") {}
};

// For a child window the menu parameter carries the control id, which the description prints as
// IDC and the number. WS_VISIBLE is not added here: a caller that omits it gets a hidden control.
HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int id) {
  return CreateWindowEx(0, cls, text, WS_CHILD | style, 0, 0, 50, 20, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Gives each test an owner whose top window answers with a page titled "Job Setup", dialog id 2010
// and no soft keys; tests change from there what they need.
class ScreenDescription : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    m_top = CreateWindowEx(0, "SnapTestTop", "", WS_POPUP, 0, 0, 480, 234, nullptr, nullptr, nullptr, nullptr);
    m_page = CreateWindowEx(0, "SnapTestPage", "Job Setup", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, nullptr, nullptr,
                            nullptr, nullptr);
    m_owner.m_hTop = m_top;
    g_page = m_page;
    g_softkeys = nullptr;
    g_dialogId = 2010;
  }
  // Destroying the page also destroys the controls made on it. The pointers are cleared because
  // they would otherwise name a dead window and a key array that went out of scope with the test
  // body.
  void TearDown() override {
    DestroyWindow(m_page);
    DestroyWindow(m_top);
    g_page = nullptr;
    g_softkeys = nullptr;
  }

  HWND m_top = nullptr;
  HWND m_page = nullptr;
  CFakeOwner m_owner;
  CTestSaver m_saver;
};

// The limit of 256 applies to the decoded character, not to its bytes: C3 A9 is one character,
// 233, and stays as it is, while E2 82 AC is 0x20AC, or 8364, and is written as a number.
TEST(ScreenDescriptionText, QuotesEscapesAndWideCharacters) {
  struct Case {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"Plain", "\"Plain\""},
      {"Say \"hi\"\n", "\"Say \\\"hi\\\"\\n\""},
      {"a\tb", "\"a\\tb\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},    // below 256: kept
      {"5 \xE2\x82\xAC", "\"5 \\x8364#\""},  // the euro sign is 8364
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteDescriptionText(c.text), c.quoted) << c.text;
}

TEST(ScreenDescriptionText, ClassTagsShortenKnownNamesOnly) {
  const std::pair<const char*, const char*> tags[] = {
      {"CMultipleColumnListBox", "MCLB"},
      {"CMachineIconStatic", "MIS"},
      {"CTwoColumnListBox", "TCLB"},
      {"CVerticalGuidanceFloatingPage", "VGFP"},
      {"CImageListFloatingPage", "ILFP"},
      {"CBitmapFloatingPage", "BFP"},
      {"CBitmapCaptionFloatingPage", "BCFP"},
      {"CLaserStrikeControl", "LSC"},
      {"CDiagramStatic", "DS"},
      {"CCStringLabelledEnumEdit", "SLEE"},
      {"CEnumEdit", "EE"},
      {"CLabelledEnumEdit", "LEE"},
      {"CIconStatic", "IS"},
      {"CGraphicalScreenControl", "GSC"},
      {"CProfileViewControl", "PVC"},
      {"CProfileDescriptionControl", "PDC"},
  };
  for (const auto& [name, tag] : tags) EXPECT_EQ(GetClassTag(name), tag) << name;
  // The name begins with the known CEnumEdit, so this fails if tags are ever matched by prefix
  // instead of by the whole name.
  EXPECT_EQ(GetClassTag("CEnumEditor"), "CEnumEditor");
  EXPECT_EQ(GetClassTag(""), "");
}

// Compares the whole text, which pins the order of the lines as well as their content. The
// controls are created from the last expected one to the first, and the static with id -1 must
// leave no line.
TEST_F(ScreenDescription, DialogPageDescribesEachControlInChildOrder) {
  // A new window goes on top of its siblings, so the page's child order is the reverse of creation.
  Child(m_page, "static", "no number", WS_VISIBLE, -1);
  HWND tree = Child(m_page, "systreeview32", "", WS_VISIBLE, 105);
  TVINSERTSTRUCT insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE;
  insert.item.pszText = const_cast<char*>("Designs");
  insert.item.iImage = 2;
  auto root = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
  // The same structure is reused for the second item: only parent, text and image change, while
  // the mask and the insert position carry over.
  insert.hParent = root;
  insert.item.pszText = const_cast<char*>("Road A");
  insert.item.iImage = 5;
  auto child = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  // The selected item is the one that ends in a star, here "Road A" with its image 5.
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child));
  HWND progress = Child(m_page, "msctls_progress32", "", WS_VISIBLE, 104);
  // Range 0 to 50 and position 20 give "progress=0,50,20".
  SendMessage(progress, PBM_SETRANGE32, 0, 50);
  SendMessage(progress, PBM_SETPOS, 20, 0);
  // Made without WS_VISIBLE, so its line says just "hidden" and its text must not show up.
  Child(m_page, "edit", "hidden text", 0, 103);
  HWND list = Child(m_page, "listbox", "", WS_VISIBLE, 102);
  g_listBoxProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TwoColumnProc)));
  // The tab separates the columns: "Cut" and "0.10" in row 1 become the cells 1,0 and 1,1.
  for (const char* item : {"Slope\t2.0%", "Cut\t0.10", "Fill\t0.20"})
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // Selection belongs to the row, so both cells of row 1 carry the star.
  SendMessage(list, LB_SETCURSEL, 1, 0);
  HWND button = Child(m_page, "button", "OK", WS_VISIBLE, 101);
  ASSERT_TRUE(SetFontFromSpec(3, "Tahoma:11:1:0:0"));
  // This is the one control given a font, and the one with a font line in the expected text.
  SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetFontSlot(3)), 0);
  Child(m_page, "static", "Say \"hi\"\n", WS_VISIBLE, 100);

  // Keys left unset are still listed, with bitmap 0 and an empty caption, so all six SK lines
  // appear.
  CSoftkeyButtonArray keys;
  keys.GetButton(0)->SetCaption("Back", 0);
  keys.GetButton(0)->SetBitmapId(301);
  keys.GetButton(5)->SetCaption("OK", 0);
  g_softkeys = &keys;
  m_owner.m_nKind = 5;
  m_owner.m_bFlashing = true;
  m_owner.m_flashing = {"Low battery", "", 77, 0};  // not an overlay: left out with a dialog on top
  m_owner.m_strTransient = "Saved";

  EXPECT_EQ(m_saver.BuildScreenDescription(m_owner, "Dozer"),
            "SVN_REV=\"branches/grade\",4711\n"
            "MANUFACTURER=Quenrix\n"
            "LAYOUT=PX765\n"
            "AM=\"Saved\",\"\"\n"
            "SK0=301:\"Back\"\n"
            "SK1=0:\"\"\n"
            "SK2=0:\"\"\n"
            "SK3=0:\"\"\n"
            "SK4=0:\"\"\n"
            "SK5=0:\"OK\"\n"
            "RUN=floating\n"
            "IDD2010=\"Job Setup\"\n"
            "IDC100:T=\"Say \\\"hi\\\"\\n\"\n"
            "IDC101:font=BoldDialog\n"
            "IDC101:T=\"OK\"\n"
            "IDC102:TCLB*=2\n"
            "IDC102:TCLB=0,0,\"Slope\"\n"
            "IDC102:TCLB=0,1,\"2.0%\"\n"
            "IDC102:TCLB=1,0,\"Cut\",*\n"
            "IDC102:TCLB=1,1,\"0.10\",*\n"
            "IDC102:TCLB=2,0,\"Fill\"\n"
            "IDC102:TCLB=2,1,\"0.20\"\n"
            "IDC103:hidden\n"
            "IDC104:progress=0,50,20\n"
            "IDC105:TC=0,1,2,\"Designs\"\n"
            "IDC105:TC=1,0,5,\"Road A\",*\n"
            "MACHINE_TYPE=Dozer\n");
}

TEST_F(ScreenDescription, PlainListBoxAndEditUseTheirOwnTags) {
  Child(m_page, "edit", "12.5", WS_VISIBLE, 8);
  HWND list = Child(m_page, "listbox", "", WS_VISIBLE, 7);
  for (const char* item : {"one", "two"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessage(list, LB_SETCURSEL, 0, 0);
  const std::string text = m_saver.BuildScreenDescription(m_owner, "Grader");
  EXPECT_NE(text.find("IDC7:LB=0,\"one\",*\nIDC7:LB=1,\"two\"\nIDC8:E=\"12.5\"\n"), std::string::npos) << text;
}

// The box call does not return until the box closes, so the description is built from within its
// modal loop and checked afterwards.
TEST_F(ScreenDescription, AToolkitMessageBoxOnTheStackDescribesItselfWithItsTexts) {
  ui::testing::CToolkitScreen screen;
  std::string text;
  ui::testing::CInsideModalLoop inside([&] {
    // The owner is pointed at the real box on the window stack instead of the fixture's top
    // window.
    m_owner.m_hTop = CQM_WindowManager::GetTopManagedCWnd()->m_hWnd;
    m_owner.m_nKind = CQM_WindowManager::GetTopManagedWindow().m_eKind;
    text = m_saver.BuildScreenDescription(m_owner, "Dozer");
    // Escape ends the modal loop; without it the call below would go on waiting. It also accounts
    // for the IDCANCEL result.
    host::InjectKey(VK_ESCAPE, true);
    host::InjectKey(VK_ESCAPE, false);
  });
  EXPECT_EQ(ShowMessageBoxStrings("Design", "No design loaded.", "Load a design."), IDCANCEL);
  EXPECT_NE(text.find("MB=\"Design\",\"No design loaded.\",\"Load a design.\"\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("SK0"), std::string::npos) << "a box shows no soft keys";
}

// The title comes from the page's window text and the other two texts stay empty. The visible
// button is there to prove that controls are skipped for a message box.
TEST_F(ScreenDescription, MessageBoxOnTopGivesItsLineAndNoControls) {
  g_dialogId = -1;
  SetWindowText(m_page, "Warning");
  Child(m_page, "button", "OK", WS_VISIBLE, 1);
  const std::string text = m_saver.BuildScreenDescription(m_owner, "Dozer");
  EXPECT_NE(text.find("MB=\"Warning\",\"\",\"\"\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("IDD"), std::string::npos);
  EXPECT_EQ(text.find("IDC"), std::string::npos);
}

// The flashing message that a dialog kept out of the text is written here, with its quotes
// escaped, and the run screen is asked for as a whole.
TEST_F(ScreenDescription, MainWindowOnTopShowsFlashingMessageAndWholeRunScreen) {
  g_page = nullptr;
  m_owner.m_nKind = CScreenDescriptionOwner::kApplicationWindow;
  m_owner.m_bFlashing = true;
  m_owner.m_flashing = {"Check \"GPS\"", "Lost fix", 12, 0};
  EXPECT_EQ(m_saver.BuildScreenDescription(m_owner, "Excavator"),
            "SVN_REV=\"branches/grade\",4711\n"
            "MANUFACTURER=Quenrix\n"
            "LAYOUT=PX765\n"
            "FM=\"Check \\\"GPS\\\"\",\"Lost fix\",12\n"
            "RUN=all\n"
            "MACHINE_TYPE=Excavator\n");
}

// The page still exists with a visible button, so a missing IDD line shows that the saver reaches
// it through the top window's answer alone.
TEST_F(ScreenDescription, TopWindowThatDoesNotAnswerGivesNoSoftkeysNorPage) {
  HWND silent = CreateWindowEx(0, "SnapTestPage", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  m_owner.m_hTop = silent;
  Child(m_page, "button", "OK", WS_VISIBLE, 1);
  const std::string text = m_saver.BuildScreenDescription(m_owner, "Dozer");
  EXPECT_EQ(text.find("SK0"), std::string::npos);
  EXPECT_EQ(text.find("IDD"), std::string::npos);
  DestroyWindow(silent);
}

// The device path "\Card" given to the saver and the relative path "Card" used by the checks are
// the same folder under the temporary root, which the base SetUp has to prepare first.
class ScreenSnapSave : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    RegisterTestClasses();
    MakeFolder("Card");
  }
  CFakeOwner m_owner;
  CTestSaver m_saver;
  CTraceCapture m_trace;
};

// Both saves start from the same name, so the second gets the suffix -001. The description is
// found by searching the raw bytes of the picture file.
TEST_F(ScreenSnapSave, SnapshotsInOneSecondGetNumberedNamesAndCarryTheDescription) {
  ASSERT_EQ(m_saver.Save(m_owner, "", "", "Dozer", "\\Card", false, 0), CScreenSnapSaver::kSaved);
  ASSERT_EQ(m_saver.Save(m_owner, "", "", "Dozer", "\\Card", false, 0), CScreenSnapSaver::kSaved);
  EXPECT_EQ(m_saver.GetLastName(), "20261219_050403-001");
  const std::string first = ReadHost("Card/20261219_050403.gif");
  EXPECT_EQ(first.substr(0, 6), "GIF87a");
  EXPECT_NE(first.find("MACHINE_TYPE=Dozer"), std::string::npos);
  EXPECT_TRUE(Exists("Card/20261219_050403-001.gif"));
  // An ordinary snapshot prepares an empty staging folder.
  EXPECT_TRUE(std::filesystem::is_directory(Host("SystemSnap")));
}

TEST_F(ScreenSnapSave, SystemSnapshotNameAvoidsAnExistingArchive) {
  // Must exist before the save, so that the reply's time limit runs on this clock and can be
  // passed without waiting for it.
  CDrivenTickClock clock;
  WriteHost("Card/20261219_050403.zsnap", "old");
  // The existing file has another extension and another folder than the new picture, yet its name
  // counts as taken: the picture lands in SystemSnap with -001, and the old archive keeps its
  // content.
  ASSERT_EQ(m_saver.Save(m_owner, "", "", "Dozer", "\\Card", true, 0), CScreenSnapSaver::kSaved);
  EXPECT_EQ(m_saver.GetLastName(), "20261219_050403-001");
  EXPECT_TRUE(Exists("SystemSnap/20261219_050403-001.gif"));
  EXPECT_EQ(ReadHost("Card/20261219_050403.zsnap"), "old");
  // No module answers the snapshot's tracked notification here: its watcher times out now, not
  // in the middle of a later test (real time, generously, for the watcher's thread).
  clock.Advance(SystemSnap::kSystemSnapTimeLimitMs);
  host::testing::Eventually([&] { return m_trace.Contains("failed to reply to a tracked notification"); });
}

TEST_F(ScreenSnapSave, AutomaticSnapshotGoesIntoItsOwnFolder) {
  ASSERT_EQ(m_saver.Save(m_owner, "", "", "Dozer", "\\Card", false, CScreenSnapSaver::kAutomaticSnap),
            CScreenSnapSaver::kSaved);
  EXPECT_TRUE(Exists("Card/AUTO-SNAPS/20261219_050403.gif"));
}

// The description lives on in the saver between calls, so both saves must use the same object: the
// second is given "Grader" but still carries "Dozer".
TEST_F(ScreenSnapSave, KeepDescriptionModeReusesThePreviousDescription) {
  ASSERT_EQ(m_saver.Save(m_owner, "", "", "Dozer", "\\Card", false, 0), CScreenSnapSaver::kSaved);
  ASSERT_EQ(m_saver.Save(m_owner, "", "", "Grader", "\\Card", false, CScreenSnapSaver::kKeepDescription),
            CScreenSnapSaver::kSaved);
  const std::string second = ReadHost("Card/20261219_050403-001.gif");
  EXPECT_NE(second.find("MACHINE_TYPE=Dozer"), std::string::npos);
  EXPECT_EQ(second.find("Grader"), std::string::npos);
}

// The folder may be relative to the snapshot folder or a full path below it; both forms end up in
// Card/remote.
TEST_F(ScreenSnapSave, ImageOnlyStaysInsideTheSnapshotFolderAndReportsFailedWrites) {
  MakeFolder("Card/remote");
  EXPECT_EQ(m_saver.Save(m_owner, "remote", "screen", "Dozer", "\\Card", false, CScreenSnapSaver::kImageOnly),
            CScreenSnapSaver::kSaved);
  EXPECT_TRUE(Exists("Card/remote/screen.gif"));
  EXPECT_EQ(m_saver.Save(m_owner, "\\Card\\remote", "again", "Dozer", "\\Card", false, CScreenSnapSaver::kImageOnly),
            CScreenSnapSaver::kSaved);
  EXPECT_TRUE(Exists("Card/remote/again.gif"));

  // The first two climb out through the folder and through the name: from Card/remote, two steps
  // up reach the root, where escape.gif would appear. The other two name a place outside from the
  // start.
  struct Case {
    const char* folder;
    const char* name;
  } refused[] = {{"..", "escape"}, {"remote", "..\\..\\escape"}, {"\\Other", "escape"}, {"C:\\x", "escape"}};
  for (const Case& c : refused) {
    EXPECT_EQ(m_saver.Save(m_owner, c.folder, c.name, "Dozer", "\\Card", false, CScreenSnapSaver::kImageOnly),
              CScreenSnapSaver::kWriteFailed)
        << c.folder << " " << c.name;
  }
  EXPECT_FALSE(Exists("escape.gif"));
  EXPECT_FALSE(Exists("Other"));

  // The refused saves may have left messages, so the trace is emptied to make sure that the one
  // found below comes from this save.
  m_trace.Clear();
  // A subfolder that does not exist makes the write fail.
  EXPECT_EQ(m_saver.Save(m_owner, "missing", "screen", "Dozer", "\\Card", false, CScreenSnapSaver::kImageOnly),
            CScreenSnapSaver::kWriteFailed);
  EXPECT_TRUE(m_trace.Contains("*FAILED* to save screen to file."));
}

// The staging folder is there even though the save failed, so a failed write does not mean that
// nothing on disk has changed.
TEST_F(ScreenSnapSave, UnwritableSnapshotFolderFailsAfterPreparingTheStagingFolder) {
  EXPECT_EQ(m_saver.Save(m_owner, "", "", "Dozer", "\\NoSuchFolder", false, 0), CScreenSnapSaver::kWriteFailed);
  EXPECT_TRUE(m_trace.Contains("ERROR - *FAILED* to save screen to file."));
  EXPECT_TRUE(std::filesystem::is_directory(Host("SystemSnap")));
}

// CheckSpace writes no picture; kSaved here just means that there is room. The saver's m_bRoom
// flag decides the answer.
TEST_F(ScreenSnapSave, CheckSpaceRefusesWithoutRoom) {
  EXPECT_EQ(m_saver.CheckSpace("\\Card"), CScreenSnapSaver::kSaved);
  m_saver.m_bRoom = false;
  EXPECT_EQ(m_saver.CheckSpace("\\Card"), CScreenSnapSaver::kNotEnoughSpace);
  EXPECT_TRUE(m_trace.Contains("*FAILED* Not enough data card space to save screen to file."));
}

}  // namespace
