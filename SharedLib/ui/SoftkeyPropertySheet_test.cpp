#include "SharedLib/ui/SoftkeyPropertySheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"

using ui::testing::CInsideModalLoop;
using ui::testing::MakeControl;
using ui::testing::PressKey;
using ui::testing::PumpThroughChain;

namespace {

constexpr UINT kDialogId = 100;
constexpr UINT kDisabledFirstDialogId = 101;
constexpr UINT kWideDialogId = 102;
constexpr UINT kUpPicture = 500;

std::shared_ptr<host::CResourceModule> MakeDialogResources() {
  host::CDialogTemplate page;
  page.m_nId = kDialogId;
  page.m_dwStyle = WS_POPUP | WS_CAPTION;
  page.m_cx = 200;
  page.m_cy = 100;
  page.m_strCaption = "Blade Settings";
  page.m_controls = {
      MakeControl("static", -1, 10, 10, 60, 10, "Cut depth:", 0),
      MakeControl("edit", 11, 80, 8, 60, 12, "0.125", WS_TABSTOP),
      MakeControl("static", -1, 10, 30, 60, 10, "Offset:", 0),
      MakeControl("edit", 12, 80, 28, 60, 12, "-1.50", WS_TABSTOP),
      MakeControl("static", -1, 10, 50, 60, 10, "Target grade:", 0),
      MakeControl("edit", 13, 80, 48, 60, 12, "2.0%", WS_TABSTOP),
  };
  host::CDialogTemplate disabledFirst = page;
  disabledFirst.m_nId = kDisabledFirstDialogId;
  disabledFirst.m_controls = {MakeControl("edit", 21, 10, 10, 60, 12, "off", WS_TABSTOP | WS_DISABLED),
                              MakeControl("edit", 22, 10, 30, 60, 12, "on", WS_TABSTOP)};
  // A text wider than any page: its group cannot be centred.
  host::CDialogTemplate wide = page;
  wide.m_nId = kWideDialogId;
  wide.m_controls = {MakeControl("static", 31, 5, 8, 600, 20, "The offset is relative to the selected alignment.", 0),
                     MakeControl("edit", 32, 100, 37, 60, 12, "0.000", WS_TABSTOP)};
  return ui::testing::MakeResourceModule({{1, "Settings"}}, {page, disabledFirst, wide},
                                         {{kUpPicture, std::string(QUENRIX_TESTDATA_DIR) + "/ui/softkey_up.png"}});
}

// A soft-key dialog that records what its soft keys do and runs a step inside its modal loop.
class CTestDialog : public CQM_SoftkeyDialog {
 public:
  explicit CTestDialog(UINT id = kDialogId) : CQM_SoftkeyDialog(id, nullptr) {}
  void SoftkeyPressed(int index) override { m_strEvents += "P" + std::to_string(index) + " "; }
  void SoftkeyReleased(int index) override { m_strEvents += "R" + std::to_string(index) + " "; }
  void SoftkeyTouchPressed(int index) override { m_strEvents += "T" + std::to_string(index) + " "; }
  void OnAfterInit() override {
    CSoftkeyButtonArray& keys = *GetSoftkeyButtons();
    keys.GetButton(0)->SetCaption("Up", 0);
    keys.GetButton(0)->SetBitmapId(kUpPicture);
    keys.GetButton(1)->SetCaption("Two\nlines", 0);
    keys.GetButton(2)->SetCaption("Accept", 0);
    keys.GetButton(3)->SetCaption("", 0);  // disabled
    keys.GetButton(4)->SetCaption("Calibration", 0);
    keys.GetButton(5)->SetCaption("Esc", 0);
    if (m_onInit) m_onInit();
  }
  void OnBeforeInit() override {
    if (m_bThrowInInit) throw std::runtime_error("page init");
  }
  std::string m_strEvents;
  std::function<void()> m_onInit;
  bool m_bThrowInInit = false;
};

class SoftkeySheetTest : public ::testing::Test {
 protected:
  void SetUp() override { host::SetCurrentResourceModule(MakeDialogResources()); }
  void TearDown() override {
    host::SetCurrentResourceModule(nullptr);
    host::DeleteTempMaps();
  }
  // Runs the dialog modally with the step inside its loop; the step's dialog is then cancelled.
  INT_PTR Run(CTestDialog& dialog, const std::function<void()>& step) {
    CInsideModalLoop inside([&] {
      step();
      if (dialog.GetDialogSheet().m_hWnd) dialog.GetDialogSheet().EndDialog(IDCANCEL);
    });
    const INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(inside.HasRun());
    return result;
  }
};

struct KeyStep {
  BYTE m_key;
  bool m_bDown;
  bool m_bAlt;
};

TEST_F(SoftkeySheetTest, KeyModel) {
  ui::testing::CToolkitScreen screen;
  struct Case {
    const char* m_name;
    std::vector<KeyStep> m_steps;
    const char* m_expected;
  };
  const Case cases[] = {
      {"a held F3 blocks F5 until its key-up",
       {{VK_F3, true, false},
        {VK_F5, true, false},
        {VK_F5, false, false},
        {VK_F3, false, false},
        {VK_F5, true, false},
        {VK_F5, false, false}},
       "P2 R2 P4 R4 "},
      {"repeats press once",
       {{VK_F3, true, false}, {VK_F3, true, false}, {VK_F3, true, false}, {VK_F3, false, false}},
       "P2 R2 "},
      {"a disabled button gives nothing", {{VK_F4, true, false}, {VK_F4, false, false}}, ""},
      {"Alt held blocks the soft keys",
       {{VK_MENU, true, false},
        {VK_F2, true, true},
        {VK_F2, false, true},
        {VK_MENU, false, false},
        {VK_F2, true, false},
        {VK_F2, false, false}},
       "P1 R1 "},
  };
  for (const Case& c : cases) {
    CTestDialog dialog;
    Run(dialog, [&] {
      for (const KeyStep& step : c.m_steps) PressKey(step.m_key, step.m_bDown, step.m_bAlt);
    });
    EXPECT_EQ(dialog.m_strEvents, c.m_expected) << c.m_name;
  }
}

TEST_F(SoftkeySheetTest, DeactivationWhileAKeyIsHeldReleasesIt) {
  ui::testing::CToolkitScreen screen;
  CTestDialog dialog;
  Run(dialog, [&] {
    PressKey(VK_F2, true);
    EXPECT_TRUE(dialog.GetSoftkeyButtons()->GetButton(1)->IsPressed());
    CWnd other;
    other.CreateEx(0, nullptr, "Other", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 0);
    other.SetActiveWindow();
    PumpThroughChain();
    EXPECT_EQ(dialog.GetDialogSheet().GetHeldKey(), 0u);
    EXPECT_FALSE(dialog.GetSoftkeyButtons()->GetButton(1)->IsPressed());
    other.DestroyWindow();
    PressKey(VK_F2, false);  // the key-up that follows finds no held key
  });
  EXPECT_EQ(dialog.m_strEvents, "P1 R1 ");
}

TEST_F(SoftkeySheetTest, TouchMessagesOutsideTheSixKeysAreIgnored) {
  ui::testing::CToolkitScreen screen;
  CTestDialog dialog;
  Run(dialog, [&] {
    for (WPARAM key : {WPARAM(0x6F), WPARAM(VK_F1), WPARAM(VK_F6), WPARAM(VK_F6 + 1), WPARAM(0xFFFF)})
      ::SendMessage(dialog.GetDialogSheet().m_hWnd, UWM_SOFTKEY_TOUCH_DOWN, key, 0);
  });
  EXPECT_EQ(dialog.m_strEvents, "T0 T5 ");
}

TEST_F(SoftkeySheetTest, TabOntoADisabledFirstTabStopGoesToTheSheet) {
  ui::testing::CToolkitScreen screen;
  CTestDialog dialog(kDisabledFirstDialogId);
  Run(dialog, [&] {
    ::SetFocus(dialog.m_hWnd);
    MSG msg{dialog.m_hWnd, WM_KEYDOWN, VK_TAB, 0x000F0001, 0, {0, 0}};
    EXPECT_FALSE(dialog.PreTranslateMessage(&msg) && msg.hwnd == dialog.m_hWnd);
    EXPECT_EQ(msg.hwnd, dialog.GetDialogSheet().m_hWnd);
    EXPECT_NE(::GetFocus(), dialog.GetDlgItem(21)->m_hWnd);
  });
}

TEST_F(SoftkeySheetTest, ShowsTheQueriesAnswersAndTheStackWhileOpen) {
  ui::testing::CToolkitScreen screen;
  CTestDialog dialog;
  Run(dialog, [&] {
    CQM_SoftkeyDialogSheet& sheet = dialog.GetDialogSheet();
    EXPECT_EQ(CQM_WindowManager::GetTopManagedWindow().m_eKind, eWindowKindSoftkeyDialog);
    EXPECT_EQ(CQM_WindowManager::GetTopManagedActiveWindow(), &dialog);
    CWnd* page = nullptr;
    CSoftkeyButtonArray* panel = nullptr;
    EXPECT_EQ(
        ::SendMessage(sheet.m_hWnd, UWM_QUERY_PAGE, reinterpret_cast<WPARAM>(&page), reinterpret_cast<LPARAM>(&panel)),
        1);
    EXPECT_EQ(page, &dialog);
    EXPECT_EQ(panel, dialog.GetSoftkeyButtons());
    int id = 0;
    EXPECT_EQ(::SendMessage(dialog.m_hWnd, UWM_QUERY_DIALOG_ID, reinterpret_cast<WPARAM>(&id), 0), 1);
    EXPECT_EQ(id, static_cast<int>(kDialogId));
    char text[64] = {};
    ::GetWindowText(sheet.m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "Blade Settings");
    // The application below is covered: the run screen's panel is hidden.
    EXPECT_EQ(screen.m_vecOnTopChanges, std::vector<bool>{false});
  });
  EXPECT_EQ(screen.m_vecOnTopChanges, (std::vector<bool>{false, true}));
  EXPECT_EQ(CountStackedWindows(), 1);
}

TEST_F(SoftkeySheetTest, ACaptionSetWhileTheDialogInitialisesStands) {
  ui::testing::CToolkitScreen screen;
  // Through the sheet, as most dialogs set it, and through the page.
  const struct {
    const char* name;
    bool viaSheet;
  } cases[] = {{"the sheet", true}, {"the page", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTestDialog dialog;
    dialog.m_onInit = [&] {
      CWnd& target = c.viaSheet ? static_cast<CWnd&>(dialog.GetDialogSheet()) : static_cast<CWnd&>(dialog);
      target.SetWindowText("New Map");
    };
    Run(dialog, [&] {
      char text[64] = {};
      ::GetWindowText(dialog.GetDialogSheet().m_hWnd, text, sizeof text);
      EXPECT_STREQ(text, "New Map");
    });
  }
}

// A page of a multi-page sheet that records the sheet's OK.
class CTestPage : public CQM_PropertyPage {
 public:
  CTestPage(std::string* log, const char* name, bool applies)
      : CQM_PropertyPage(kDialogId), m_pLog(log), m_name(name), m_bApplies(applies) {}
  bool OnApply() override {
    *m_pLog += m_name + ".apply ";
    return m_bApplies;
  }
  void OnOK() override { *m_pLog += m_name + ".ok "; }
  std::string* m_pLog;
  std::string m_name;
  bool m_bApplies;
};

TEST_F(SoftkeySheetTest, OkAsksEveryPageToApplyBeforeAnyPageIsApplied) {
  ui::testing::CToolkitScreen screen;
  for (bool secondApplies : {false, true}) {
    std::string log;
    CTestPage first(&log, "first", true);
    CTestPage second(&log, "second", secondApplies);
    CQM_SoftkeyPropertySheet sheet(1, nullptr);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    bool stayedOpen = false;
    CInsideModalLoop inside([&] {
      EXPECT_TRUE(sheet.SetActivePage(1));
      EXPECT_TRUE(sheet.SetActivePage(0));
      sheet.OnOK();
      PumpThroughChain();
      stayedOpen = sheet.m_hWnd && sheet.IsWindowVisible();
      if (stayedOpen) sheet.EndDialog(IDCANCEL);
    });
    const INT_PTR result = sheet.DoModal();
    if (secondApplies) {
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(log, "first.apply second.apply first.ok second.ok ");
    } else {
      EXPECT_TRUE(stayedOpen);
      EXPECT_EQ(log, "first.apply second.apply ");
    }
  }
}

TEST_F(SoftkeySheetTest, AnExceptionInAPagesInitialisationIsReportedAndReachesTheFatalHandler) {
  ui::testing::CToolkitScreen screen;
  CTraceCapture trace;
  int handled = 0;
  SetFatalExceptionHandler([&handled] { ++handled; });
  CTestDialog dialog;
  dialog.m_bThrowInInit = true;
  Run(dialog, [] {});
  SetFatalExceptionHandler(nullptr);
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(trace.Contains("in UI thread - Page:OnInitDialog"));

  // Without a registered handler the fatal line says so.
  CTestDialog again;
  again.m_bThrowInInit = true;
  Run(again, [] {});
  EXPECT_TRUE(trace.Contains("Unhandled exception! Dialog must have been created before mainframe."));
}

TEST_F(SoftkeySheetTest, AShutdownPostedToTheTopOfThreeNestedWindowsEndsEachWithThreeAndReachesTheBottom) {
  ui::testing::CToolkitScreen screen;
  CTestDialog outer;
  CTestDialog middle;
  INT_PTR middleResult = 0;
  int boxResult = 0;
  std::vector<int> kinds;
  CInsideModalLoop inOuter([&] {
    CInsideModalLoop inMiddle([&] {
      CInsideModalLoop inBox([&] {
        kinds.push_back(CQM_WindowManager::GetTopManagedWindow().m_eKind);
        ::PostMessage(CQM_WindowManager::GetTopManagedCWnd()->m_hWnd, UWM_SHUTDOWN, 0, 0);
      });
      boxResult = ShowMessageBoxStrings("Box", "On top", "");
    });
    middleResult = middle.DoModal();
  });
  EXPECT_EQ(outer.DoModal(), 3);
  EXPECT_EQ(middleResult, 3);
  EXPECT_EQ(boxResult, 3);
  EXPECT_EQ(kinds, std::vector<int>{eWindowKindMessageBox});
  MSG msg;
  EXPECT_TRUE(PeekMessage(&msg, screen.m_frame.m_hWnd, UWM_SHUTDOWN, UWM_SHUTDOWN, PM_REMOVE));
  EXPECT_EQ(CountStackedWindows(), 1);
}

// --- what the screen shows ---------------------------------------------------------------------

std::string Reference(const char* name) { return std::string(QUENRIX_TESTDATA_DIR) + "/ui/" + name; }

class SoftkeyScreenTest : public SoftkeySheetTest, public ::testing::WithParamInterface<LONG> {};

TEST_P(SoftkeyScreenTest, ASoftkeyDialogWithItsTitleBarAndPanel) {
  ui::testing::CToolkitScreen screen(GetParam());
  CTestDialog dialog;
  Run(dialog, [&] {
    PressKey(VK_F3, true);  // shown pressed
    PumpThroughChain();
    host::testing::ExpectScreenMatchesFile(
        Reference(GetParam() == 3 ? "softkey_dialog_800x480.png" : "softkey_dialog_480x272.png"));
    PressKey(VK_F3, false);
  });
}

TEST_P(SoftkeyScreenTest, AMessageBoxWithALongWhatToDoLineOverASheet) {
  ui::testing::CToolkitScreen screen(GetParam());
  CTestDialog dialog;
  Run(dialog, [&] {
    CInsideModalLoop inBox([&] {
      PumpThroughChain();
      host::testing::ExpectScreenMatchesFile(
          Reference(GetParam() == 3 ? "message_box_800x480.png" : "message_box_480x272.png"));
      host::InjectKey(VK_ESCAPE, true);
      host::InjectKey(VK_ESCAPE, false);
    });
    EXPECT_EQ(ShowMessageBoxStrings("Grade Check",
                                    "The design surface is more than 2.000 m away from the blade. Check the "
                                    "machine position and the design file.",
                                    "Press OK to keep the current design, or Esc to choose another design. "
                                    "Check that the correct design file is loaded before you continue."),
              IDCANCEL);
  });
}

// The page's frame is cut away: a group of controls wider than the page starts at the visible
// edge, where its texts begin, and a narrower one is centred, less 3 pixels.
TEST_P(SoftkeyScreenTest, AGroupWiderThanThePageStartsAtItsVisibleEdge) {
  ui::testing::CToolkitScreen screen(GetParam());
  for (UINT id : {kWideDialogId, kDialogId}) {
    CTestDialog dialog(id);
    Run(dialog, [&] {
      CWnd* page = dialog.GetDialogSheet().GetActivePage();
      ASSERT_NE(page, nullptr);
      RECT client;
      page->GetClientRect(&client);
      RECT box{INT_MAX, 0, INT_MIN, 0};
      for (HWND child = ::GetWindow(page->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT rect;
        ::GetWindowRect(child, &rect);
        page->ScreenToClient(&rect);
        box.left = std::min(box.left, rect.left);
        box.right = std::max(box.right, rect.right);
      }
      if (id == kWideDialogId) {
        EXPECT_GT(box.right - box.left, client.right);
        EXPECT_EQ(box.left, GetSystemMetrics(SM_CXDLGFRAME));
      } else {
        EXPECT_EQ(box.left, (client.right - (box.right - box.left)) / 2 - 3);
      }
    });
  }
}

INSTANTIATE_TEST_SUITE_P(ControlBoxes, SoftkeyScreenTest, ::testing::Values(2, 3));

}  // namespace
