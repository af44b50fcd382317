// The keypad as the main window sees it: keys injected as the keyboard delivers them, pumped
// through the UI thread's loop, and the run-screen events that reach the bus.

#include <gtest/gtest.h>

#include <optional>
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"
#include "settings/testing/SettingsTestSupport.h"

using namespace mainframe_testing;

namespace {

// Holds a fake host, a recorder for the bus and one main window at a time. SetUp does not open the
// window: tests call Open themselves, so that they can set the host's flags and options first.
class MainFrameKeysTest : public ::testing::Test {
 protected:
  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  void SetUp() override {
    m_screenSize.emplace(480, 234);
    host::ResetInputState();
  }
  void TearDown() override {
    // A test may have destroyed its window already, or never opened one, so both cases are checked
    // before destroying it here.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    // Messages still queued are handled now, while the host and the recorder that receive them
    // exist.
    PumpUI();
    host::DeleteTempMaps();
    host::ResetInputState();
  }

  void Open(bool managerMode = false) {
    m_frame = new CMainFrame(&m_host, 480, 234, managerMode, false, false);
    m_hWnd = m_frame->m_hWnd;
    ASSERT_NE(m_hWnd, nullptr);
    m_frame->ShowMainWindow(true);
    ::SetFocus(m_hWnd);
    PumpUI();
    // Opening the window may publish events and call the display. They are collected and thrown
    // away so that a test sees just what its keys cause. The list m_calls is kept, and a test that
    // needs it empty clears it.
    m_recorder.Drain();
    m_recorder.m_events.clear();
    m_host.m_display.clear();
  }

  void Key(BYTE vk, bool down) {
    host::InjectKey(vk, down);
    // Pumping after each edge lets the window finish with one key before the next is injected, so
    // the order of a sequence is kept.
    PumpUI();
  }
  void Tap(BYTE vk) {
    Key(vk, true);
    Key(vk, false);
  }
  void FireHoldTimer() {
    // The timer is fired by hand instead of waiting for it. It must be running, so a hold step is
    // valid only after a key that starts it.
    ASSERT_TRUE(m_frame->GetKeyHoldTimer().IsRunning());
    m_host.m_timers.Fire(m_frame->GetKeyHoldTimer().GetId());
    PumpUI();
  }
  CCalls Events() {
    // Hands over the events since the last call and empties the list, so two calls in one test
    // never report the same event twice.
    m_recorder.Drain();
    CCalls events = m_recorder.m_events;
    m_recorder.m_events.clear();
    return events;
  }

  CFakeMainFrameHost m_host;
  CBusRecorder m_recorder;
  CMainFrame* m_frame = nullptr;
  HWND m_hWnd = nullptr;
};

// One step of a key sequence: a key going down or up, or the hold time passing.
struct Step {
  enum EKind { eDown, eUp, eHoldTime } m_eKind;
  BYTE m_vk = 0;
};
Step D(BYTE vk) { return {Step::eDown, vk}; }
Step U(BYTE vk) { return {Step::eUp, vk}; }
const Step kHold{Step::eHoldTime};

// One row of the table below. An expected event is written as its number, followed by "p" and the
// parameter where there is one, as in "39 p2".
struct SequenceCase {
  const char* m_name;
  bool m_bArrowMode;
  bool m_bBenching;
  std::vector<Step> m_steps;
  CCalls m_events;
};

TEST_F(MainFrameKeysTest, KeySequencesGiveTheRunScreenEvents) {
  // F7 and F8 give 5 and 6 when released early, but 7 and 8 once the hold time has passed. Outside
  // arrow mode a second key is ignored while one is down. In arrow mode each arrow stands alone:
  // pressing gives 35 to 38 and releasing gives 39 with the arrow's number, so overlapping Up and
  // Left give 35, 37, 39 p2, 39 p1.
  const SequenceCase cases[] = {
      {"up", false, false, {D(VK_UP), U(VK_UP)}, {"1"}},
      {"down", false, false, {D(VK_DOWN), U(VK_DOWN)}, {"2"}},
      {"left", false, false, {D(VK_LEFT), U(VK_LEFT)}, {"3"}},
      {"right", false, false, {D(VK_RIGHT), U(VK_RIGHT)}, {"4"}},
      {"escape", false, false, {D(VK_ESCAPE), U(VK_ESCAPE)}, {"103"}},
      {"F7 short", false, false, {D(VK_F7), U(VK_F7)}, {"5"}},
      {"F8 short", false, false, {D(VK_F8), U(VK_F8)}, {"6"}},
      {"F7 held", false, false, {D(VK_F7), kHold, U(VK_F7)}, {"7"}},
      {"F8 held", false, false, {D(VK_F8), kHold, U(VK_F8)}, {"8"}},
      {"F7 repeats count once", false, false, {D(VK_F7), D(VK_F7), D(VK_F7), U(VK_F7)}, {"5"}},
      {"enter short", false, true, {D(VK_RETURN), U(VK_RETURN)}, {}},
      {"enter held, benching", false, true, {D(VK_RETURN), kHold, U(VK_RETURN)}, {"77 p20515"}},
      {"enter held, no benching", false, false, {D(VK_RETURN), kHold, U(VK_RETURN)}, {}},
      {"a second key while one is down", false, false, {D(VK_UP), D(VK_DOWN), U(VK_DOWN), U(VK_UP)}, {"1"}},
      {"soft key", false, false, {D(VK_F1), U(VK_F1)}, {}},
      {"alt+left", false, false, {D(VK_MENU), D(VK_LEFT), U(VK_LEFT), U(VK_MENU)}, {"91"}},
      {"alt+right", false, false, {D(VK_MENU), D(VK_RIGHT), U(VK_RIGHT), U(VK_MENU)}, {"92"}},
      {"arrow mode up", true, false, {D(VK_UP), U(VK_UP)}, {"35", "39 p2"}},
      {"arrow mode down", true, false, {D(VK_DOWN), U(VK_DOWN)}, {"36", "39 p4"}},
      {"arrow mode left", true, false, {D(VK_LEFT), U(VK_LEFT)}, {"37", "39 p1"}},
      {"arrow mode right", true, false, {D(VK_RIGHT), U(VK_RIGHT)}, {"38", "39 p3"}},
      {"arrow mode, two arrows at once", true, false,
       {D(VK_UP), D(VK_LEFT), U(VK_UP), U(VK_LEFT)}, {"35", "37", "39 p2", "39 p1"}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.m_name);
    // The flags are set before Open, so each row starts with a new window in the wanted mode.
    m_host.m_bArrowMode = c.m_bArrowMode;
    m_host.m_bBenching = c.m_bBenching;
    Open();
    for (const Step& step : c.m_steps) {
      if (step.m_eKind == Step::eHoldTime)
        FireHoldTimer();
      else
        Key(step.m_vk, step.m_eKind == Step::eDown);
    }
    EXPECT_EQ(Events(), c.m_events);
    ::DestroyWindow(m_hWnd);
    PumpUI();
    // Without the reset, a key left down by one row would count as held in the next.
    host::ResetInputState();
  }
}

TEST_F(MainFrameKeysTest, SoftKeysGoToTheRunScreenWhicheverWindowHasTheFocus) {
  Open();
  HWND child = ::CreateWindowEx(0, "button", "child", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, m_hWnd, nullptr, nullptr,
                                nullptr);
  ::SetFocus(child);
  Tap(VK_F2);
  // 113 is VK_F2. The key reaches the run screen although a child window has the focus, and it
  // puts no event on the bus.
  EXPECT_EQ(m_host.m_display, (CCalls{"TakeKeyDown 113", "TakeKeyUp 113"}));
  EXPECT_TRUE(Events().empty());
}

TEST_F(MainFrameKeysTest, TabEscapeAndTheWheel) {
  Open();
  Tap(VK_TAB);
  Tap(VK_ESCAPE);
  EXPECT_TRUE(Has(m_host.m_display, "NextWindow"));
  EXPECT_TRUE(Has(m_host.m_display, "CloseOpenPopup"));
  EXPECT_EQ(Events(), (CCalls{"103"}));

  // The wheel turns into a short F7 (away from the operator) or F8.
  EXPECT_EQ(::SendMessage(m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0), TRUE);
  PumpUI();
  // The wheel distance travels in the high word. Casting -120 to WORD gives 65416, which reads as
  // -120 again when taken as a signed 16-bit value.
  EXPECT_EQ(::SendMessage(m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0), TRUE);
  PumpUI();
  // A distance of 0 has no direction, so the message is reported as not handled and no event
  // follows.
  EXPECT_EQ(::SendMessage(m_hWnd, WM_MOUSEWHEEL, 0, 0), FALSE);
  PumpUI();
  EXPECT_EQ(Events(), (CCalls{"5", "6"}));
}

TEST_F(MainFrameKeysTest, AltAloneOpensTheConfigurationMenuOnlyWithoutACombination) {
  // The menu needs option 67. Setting the field to -1 further down leaves no option enabled, and
  // the same key then does nothing.
  m_host.m_nEnabledOption = 67;
  m_host.m_bRemoteKeypad = true;
  Open();
  Tap(VK_MENU);
  EXPECT_EQ(CountOf(m_host.m_calls, "RunConfigMenu"), 1u);
  EXPECT_TRUE(Has(m_host.m_calls, "RemoteKeypad ConfigMenu"));

  // Left makes Alt part of a combination, so letting go of Alt must not open the menu and the
  // count stays at 1.
  Key(VK_MENU, true);
  Tap(VK_LEFT);
  Key(VK_MENU, false);
  EXPECT_EQ(CountOf(m_host.m_calls, "RunConfigMenu"), 1u);

  m_host.m_nEnabledOption = -1;
  Tap(VK_MENU);
  EXPECT_EQ(CountOf(m_host.m_calls, "RunConfigMenu"), 1u);
}

TEST_F(MainFrameKeysTest, AltF6OpensTheSettingsEditorOnlyInManagerModeAndSwallowsTheRelease) {
  for (bool manager : {false, true}) {
    SCOPED_TRACE(manager);
    Open(manager);
    // Open leaves m_calls alone, so it is cleared here; otherwise entries from the first pass
    // could decide the second.
    m_host.m_calls.clear();
    m_host.m_display.clear();
    Key(VK_MENU, true);
    Tap(VK_F6);
    Key(VK_MENU, false);
    EXPECT_EQ(Has(m_host.m_calls, "RunSettingsEditor"), manager);
    // In manager mode the run screen never sees F6 go up.
    EXPECT_EQ(Has(m_host.m_display, "TakeKeyUp 117"), !manager);
    ::DestroyWindow(m_hWnd);
    PumpUI();
  }
}

TEST_F(MainFrameKeysTest, AltF4AsksForTheShutdownAndAltF7StoresTheBacklight) {
  CTraceCapture trace;
  Open();
  Key(VK_MENU, true);
  Tap(VK_F4);
  Tap(VK_F7);
  Key(VK_MENU, false);
  EXPECT_TRUE(Has(m_host.m_calls, "StartShutdown 0"));
  EXPECT_TRUE(trace.Contains("Soft shutdown request."));
  // The tap sends a key down and a key up, yet the level is stored once.
  EXPECT_EQ(CountOf(m_host.m_calls, "StoreDisplayIntensity " + std::to_string(GetBacklightLevel())), 1u);
}

TEST_F(MainFrameKeysTest, AKeyDownWhenTheFocusGoesIsReleasedAtOnce) {
  Open();
  HWND other = ::CreateWindowEx(0, "button", "other", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
  Key(VK_F7, true);
  ::ShowWindow(other, SW_SHOW);
  ::SetFocus(other);
  PumpUI();
  // Losing the focus counts as an early release, so F7 gives 5. The hold timer must stop as well,
  // or it could later add the event for a held key.
  EXPECT_EQ(Events(), (CCalls{"5"}));
  EXPECT_FALSE(m_frame->GetKeyHoldTimer().IsRunning());
  ::DestroyWindow(other);
}

TEST_F(MainFrameKeysTest, NoDisplayManagerNoKeys) {
  Open();
  m_frame->DeleteDisplayManager();
  Tap(VK_UP);
  Tap(VK_F7);
  EXPECT_TRUE(Events().empty());
}

TEST_F(MainFrameKeysTest, AKeyReleasedWhileTheRunScreenIsReCreatedDoesNotBlockTheNextKeys) {
  Open();
  Key(VK_UP, true);
  m_frame->DeleteDisplayManager();
  // The release comes while no display manager exists. It must still clear the key, or Up would
  // count as held and the tap of Down would be ignored as a second key.
  Key(VK_UP, false);
  m_frame->CreateDisplayManager(1);
  Tap(VK_DOWN);
  EXPECT_EQ(Events(), (CCalls{"1", "2"}));
}

}  // namespace

namespace {

// The frame's class and title, and the two system commands it treats itself.
TEST_F(MainFrameKeysTest, ClassTitleAndSystemCommands) {
  CTraceCapture trace;
  Open();
  char name[64] = {};
  ASSERT_GT(::GetClassName(m_hWnd, name, sizeof name), 0);
  EXPECT_STREQ(name, "QuenrixStelko");
  CString title;
  m_frame->GetWindowText(title);
  EXPECT_EQ(std::string(title), "Kelvor");

  ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
  // SC_KEYMENU is what Windows sends when a key asks for the window menu. It must not be mistaken
  // for a close request, which the second command is.
  PumpUI();
  EXPECT_FALSE(Has(m_host.m_calls, "StartShutdown 0"));
  ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpUI();
  EXPECT_TRUE(Has(m_host.m_calls, "StartShutdown 0"));
  EXPECT_TRUE(trace.Contains("Soft shutdown request."));
}

}  // namespace
