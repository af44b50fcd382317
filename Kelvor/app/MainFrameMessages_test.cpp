// The main window's bus messages and its message-box relay, pumped on the test's thread as the UI
// thread, with the window's pieces and the application replaced by recorders.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

#include <optional>
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/gdi/Gdi.h"
#include "host/kernel/ExceptionFilter.h"
#include "host/testing/ScreenSize.h"
#include "settings/testing/SettingsTestSupport.h"

using namespace mainframe_testing;

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using COptionsChange = CSimpleMessage<EOptionsChange, unsigned int>;
using CSelectionMode = CSimpleMessage<EGraphicalSelectionMode, unsigned int>;
using CRasEvent = CSimpleMessage<ERASManagerEvent, unsigned int>;

// Builds a T from a plain event number and parameter and puts it on the bus. The number is cast to
// the type that T's m_Event has, so the tables below can list bare integers:
// PublishSimple<CUIEvent>(110, 40) sends event 110 with parameter 40. The call only publishes; the
// tests pump with PumpUI() before they look at what the window did.
template <class T>
void PublishSimple(int event, unsigned int parameter) {
  using E = decltype(T::m_Event);
  (new CMessage<T>(std::shared_ptr<const T>(MakePooled<T>(T{static_cast<E>(event), parameter}))))->Publish();
}

// A main window whose boxes are scripted: each records its request, may run a step while it is
// "open" (as a modal loop would let bus messages in), and answers with a fixed button.
class CScriptedFrame : public CMainFrame {
 public:
  using CMainFrame::CMainFrame;
  // The request is recorded before the step runs, so a box opened from inside the step lands
  // behind its outer box in m_shown.
  int ShowRelayedBox(const CMessageBoxDetails& details) override {
    m_shown.push_back(details);
    const int answer = m_nAnswer;  // the step may close the window, and with it this object
    if (m_whileOpen) {
      // The step is taken out of the member before it runs, because it may pump the bus and so
      // enter this method again for another box, which must not run the same step. The local also
      // keeps the callable alive if the step destroys this object, and the explicit null is needed
      // because a moved-from std::function has an unspecified value.
      auto step = std::move(m_whileOpen);
      m_whileOpen = nullptr;
      step();
    }
    return answer;
  }
  // Requests in the order in which their boxes opened, nested ones included. A request dropped by
  // the relay never gets here.
  std::vector<CMessageBoxDetails> m_shown;
  // Runs once, during the next box; set it again for another one.
  std::function<void()> m_whileOpen;
  // The answer for all boxes until a test changes it. A test uses -1 for a box that could not be
  // made.
  int m_nAnswer = IDOK;
};

// SetUp() prepares only the surroundings; a test opens the window itself, so that it can first set
// the host's facts that the window reads while it is created. m_host outlives the frame that
// points to it, because TearDown() destroys the window before the members go.
class MainFrameMessagesTest : public ::testing::Test {
 protected:
  // Declared first and so destroyed last: the screen size stays in force until the recorders are
  // gone. It is optional so that it can begin in SetUp().
  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  void SetUp() override {
    m_screenSize.emplace(480, 234);
    host::ResetInputState();
    // The strings that the expectations below compare with. In "Battery %1" the event's parameter
    // takes the place of %1, so 40 gives "Battery 40".
    host::SetCurrentResourceModule(ui::testing::MakeStringModule({
        {20329, "Warning"},
        {20330, "Battery %1"},
        {20509, "OK"},
        {20351, "OK or Esc"},
        {20524, "Configuration Error"},
        {1489, "Early radio"},
        {121, "Old sky plot"},
        {122, "Sky plot too old"},
        {157, "Insert card"},
        {4441, "Card nearly full"},
        {2130, "Card full"},
        {2380, "Avoid. Zone Entered"},
        {3373, "Loading coverage map"},
        {1618, "Out of Memory"},
        {1619, "No memory for the design"},
        {20060, "File Access Error"},
        {2348, "Design invalid"},
        {2349, "Unload"},
        {1996, "Background plan error"},
        {1625, "Background plan file error"},
        {1995, "Site map error"},
        {1623, "Site map file error"},
    }));
  }
  void TearDown() override {
    // Several tests close the window themselves, and some never open one, so both the handle and
    // the window behind it are checked.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    // What is still queued is handled while the string resources and the input state are in place;
    // the lines below take them away.
    PumpUI();
    host::SetCurrentResourceModule(nullptr);
    host::DeleteTempMaps();
    host::ResetInputState();
  }

  // Opens a shown, focused window and leaves the call lists empty, so that a test sees just what
  // its own actions cause. The default frame has scripted boxes; Open<CMainFrame>() gives the one
  // with real boxes. It may be called again after the previous window has been destroyed.
  template <class TFrame = CScriptedFrame>
  TFrame* Open() {
    // Not deleted here: the frame goes away with its window, so m_frame and m_hWnd are stale once
    // the window is destroyed.
    auto* frame = new TFrame(&m_host, 480, 234, false, false, false);
    m_frame = frame;
    m_hWnd = frame->m_hWnd;
    EXPECT_NE(m_hWnd, nullptr);
    m_frame->ShowMainWindow(true);
    ::SetFocus(m_hWnd);
    // Messages queued by creating and showing the window must be handled now, or their calls would
    // turn up later among those of the test.
    PumpUI();
    // The creation calls are set aside for the test that checks them. The display's entries from
    // that time are dropped.
    m_creationCalls = m_host.m_calls;
    m_host.m_calls.clear();
    m_host.m_display.clear();
    return frame;
  }
  CScriptedFrame* Scripted() { return static_cast<CScriptedFrame*>(m_frame); }
  // Lets the start-up message delay run out, so that the run-screen message window may show.
  void EndMessageDelay() {
    // The timer is fired by hand, so no test waits for real time to pass.
    m_host.m_timers.Fire(m_frame->GetMessageDelayTimer().GetId());
    PumpUI();
  }

  CFakeMainFrameHost m_host;
  // Reads the bus beside the window. Its lists are filled by Drain(), which has to run after
  // PumpUI() and before an expectation reads them.
  CBusRecorder m_recorder;
  CCalls m_creationCalls;
  CMainFrame* m_frame = nullptr;
  HWND m_hWnd = nullptr;
};

// --- the message-box relay ---------------------------------------------------------------------

TEST_F(MainFrameMessagesTest, ABoxAskedForByAWorkerIsShownOnTheUIThreadAndItsAnswerPublished) {
  // The plain frame is needed here, as the scripted one would replace the very box that this test
  // answers.
  Open<CMainFrame>();
  std::thread worker([] { PublishMessageBoxDetails("Title", "Text", "What to do", 0, false, true); });
  // After the join the request is published, but no box can be open yet, since this thread has not
  // pumped. That proves the box is opened by the pump below and not by the worker.
  worker.join();
  // Must be in place before the pump: the box opens inside PumpUI() and would otherwise wait there
  // for a key. Escape comes back as IDCANCEL.
  ui::testing::CMessageBoxAnswer answer(VK_ESCAPE);
  PumpUI();
  ASSERT_TRUE(answer.WasShown());
  EXPECT_EQ(answer.Title(), "Title");
  EXPECT_EQ(answer.Text(), "Text");
  EXPECT_EQ(answer.WhatToDo(), "What to do");
  m_recorder.Drain();
  ASSERT_EQ(m_recorder.m_replies.size(), 1u);
  EXPECT_EQ(m_recorder.m_replies[0].m_lResult, IDCANCEL);
  // The reply carries the request's text back, which lets the asker tell which of its questions
  // was answered.
  EXPECT_EQ(m_recorder.m_replies[0].m_strText, "Text");
  EXPECT_TRUE(Has(m_host.m_calls, "PlayBeep 4"));
}

TEST_F(MainFrameMessagesTest, NeverTwoBoxesWithTheSameIdentifierAtOnce) {
  CScriptedFrame* frame = Open();
  // While box 23 is open, a second 23 and an anonymous request come in.
  frame->m_whileOpen = [] {
    // Dropped, because 23 is still in the list of open boxes.
    PublishMessageBoxDetails("again", "", "", 23, false, false);
    // Identifier 0 means no identity: it is not checked against the open boxes, so this one opens
    // on top of the first.
    PublishMessageBoxDetails("anonymous", "", "", 0, false, false);
    // Pumping inside the step is what makes the requests arrive while the first box is open. Left
    // to the outer pump they would come after it had closed, and "again" would be shown as well.
    PumpUI();
  };
  PublishMessageBoxDetails("first", "", "", 23, false, false);
  PumpUI();
  ASSERT_EQ(frame->m_shown.size(), 2u);
  EXPECT_EQ(frame->m_shown[0].m_strTitle, "first");
  EXPECT_EQ(frame->m_shown[1].m_strTitle, "anonymous");
  // The dropped request still beeped.
  EXPECT_EQ(CountOf(m_host.m_calls, "PlayBeep 4"), 3u);
  // The identifier has to leave the list when its box closes, or box 23 could never be shown
  // again.
  EXPECT_TRUE(frame->GetOpenBoxIds().empty());

  // Once the box has closed the identifier may be shown again; anonymous boxes never block.
  PublishMessageBoxDetails("later", "", "", 23, false, false);
  PublishMessageBoxDetails("a", "", "", 0, false, false);
  PublishMessageBoxDetails("b", "", "", 0, false, false);
  PumpUI();
  // The five are first, anonymous, later, a and b; "again" is the one missing.
  ASSERT_EQ(frame->m_shown.size(), 5u);
  EXPECT_EQ(frame->m_shown[2].m_strTitle, "later");
  EXPECT_EQ(frame->m_shown[4].m_strTitle, "b");
}

TEST_F(MainFrameMessagesTest, TheAnswerGoesOutOnlyWhenAskedForAndGivenByTheOperator) {
  struct Case {
    const char* m_name;
    bool m_bReplyWanted;
    bool m_bShutdown;
    int m_nButton;
    size_t m_nShown;
    size_t m_nReplies;
  };
  // Each later row changes the first in one respect. A request during shutdown opens no box at
  // all. With -1 the box was tried, so it counts as shown, but nobody pressed a button and no
  // reply may go out.
  const Case cases[] = {
      {"asked", true, false, IDOK, 1, 1},
      {"not asked", false, false, IDOK, 1, 0},
      {"during shutdown", true, true, IDOK, 0, 0},
      {"box could not be made", true, false, -1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_name);
    CScriptedFrame* frame = Open();
    frame->m_nAnswer = c.m_nButton;
    // Set after Open(), so that the window is created normally and the flag affects just the
    // relay.
    m_host.m_bShutdown = c.m_bShutdown;
    m_recorder.m_replies.clear();
    PublishMessageBoxDetails("t", "x", "w", 7, true, c.m_bReplyWanted);
    PumpUI();
    m_recorder.Drain();
    EXPECT_EQ(frame->m_shown.size(), c.m_nShown);
    ASSERT_EQ(m_recorder.m_replies.size(), c.m_nReplies);
    // With no reply expected there is no element 0 to look at.
    if (c.m_nReplies) {
      EXPECT_EQ(m_recorder.m_replies[0].m_lResult, c.m_nButton);
      EXPECT_EQ(m_recorder.m_replies[0].m_lIdentifier, 7);
      EXPECT_TRUE(m_recorder.m_replies[0].m_bStorageCardBox);
    }
    // Holds for all rows, the failed box and the one refused during shutdown included: identifier
    // 7 must not stay behind as open.
    EXPECT_TRUE(frame->GetOpenBoxIds().empty());
    ::DestroyWindow(m_hWnd);
    // Handles what the destroyed window left behind before the next row opens a new one.
    PumpUI();
  }
}

TEST_F(MainFrameMessagesTest, BoxesThirtyFiveAndThirtySixCarryTheirActions) {
  Open();
  // No reply is wanted here, which shows that the action hangs on the identifier and the answer,
  // not on a published reply. The scripted answer is the default IDOK.
  PublishMessageBoxDetails("", "", "", CMessageBoxDetails::kShutdownBoxId, false, false);
  PumpUI();
  EXPECT_TRUE(Has(m_host.m_calls, "StartShutdown 0"));
  // Without this the StartShutdown of the first box would still be in the list and the last
  // expectation would fail.
  m_host.m_calls.clear();
  PublishMessageBoxDetails("", "", "", CMessageBoxDetails::kDesignUnloadBoxId, false, false);
  PumpUI();
  EXPECT_TRUE(Has(m_host.m_calls, "NotifySettingsChanged 1"));
  EXPECT_TRUE(Has(m_host.m_calls, "DeselectDesign 1"));
  EXPECT_FALSE(Has(m_host.m_calls, "StartShutdown 0"));
}

TEST_F(MainFrameMessagesTest, AWindowClosedWhileItsBoxIsOpenIsNotTouchedAfterwards) {
  CScriptedFrame* frame = Open();
  // Closes the window from within its own box, so the frame is already gone when ShowRelayedBox()
  // returns to the relay code.
  frame->m_whileOpen = [this] { ::SendMessage(m_hWnd, WM_CLOSE_FOR_SHUTDOWN, 0, 0); };
  // The shutdown box is the telling choice: its OK normally leads to StartShutdown, so a relay
  // that carried on after the close would show up in the calls. A reply is asked for too, which
  // gives the relay a further reason to go on.
  PublishMessageBoxDetails("", "", "", CMessageBoxDetails::kShutdownBoxId, false, true);
  PumpUI();
  EXPECT_FALSE(::IsWindow(m_hWnd));
  EXPECT_TRUE(Has(m_host.m_calls, "OnMainWindowClose"));
  EXPECT_FALSE(Has(m_host.m_calls, "StartShutdown 0"));
}

// --- run-screen events -------------------------------------------------------------------------

TEST_F(MainFrameMessagesTest, RunScreenEventsThatAskForBoxes) {
  struct Case {
    int m_nEvent;
    unsigned int m_nParameter;
    const char* m_title;
    const char* m_text;
    const char* m_whatToDo;
    LONG m_lIdentifier;
    bool m_bReplyWanted;
  };
  const Case cases[] = {
      {110, 40, "Warning", "Battery 40", "OK", 0, false},
      {111, 0, "Warning", "Early radio", "OK", 32, false},
      {125, 0, "Warning", "Old sky plot", "OK or Esc", 34, true},
      {126, 0, "Configuration Error", "Sky plot too old", "OK", 0, false},
      {137, 0, "Warning", "Insert card", "OK", 20, false},
      {138, 0, "Warning", "Card nearly full", "OK", 23, false},
      {139, 0, "Warning", "Card full", "OK", 22, false},
  };
  // One window serves all rows, and the check after the loop depends on it: events 137 to 139 have
  // each given their one warning by then.
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_nEvent);
    // The recorder lives as long as the test, so the requests of the previous row must go before
    // this one is counted.
    m_recorder.m_requests.clear();
    PublishSimple<CUIEvent>(c.m_nEvent, c.m_nParameter);
    PumpUI();
    m_recorder.Drain();
    ASSERT_EQ(m_recorder.m_requests.size(), 1u);
    const CMessageBoxDetails& request = m_recorder.m_requests[0];
    EXPECT_EQ(request.m_strTitle, c.m_title);
    EXPECT_EQ(request.m_strText, c.m_text);
    EXPECT_EQ(request.m_strWhatToDo, c.m_whatToDo);
    EXPECT_EQ(request.m_lIdentifier, c.m_lIdentifier);
    EXPECT_EQ(request.m_bReplyWanted, c.m_bReplyWanted);
    EXPECT_FALSE(request.m_bStorageCardBox);
  }
  // The data-card warnings come once per run.
  m_recorder.m_requests.clear();
  // Had one of the three still been allowed to warn, its request would appear in the list.
  for (int event : {137, 138, 139}) PublishSimple<CUIEvent>(event, 0);
  PumpUI();
  m_recorder.Drain();
  EXPECT_TRUE(m_recorder.m_requests.empty());
}

TEST_F(MainFrameMessagesTest, EveryRunScreenEventButTenIsPassedOn) {
  struct Case {
    int m_nEvent;
    unsigned int m_nParameter;
    bool m_bDemonstration;
    bool m_bConfigMenu;
    CCalls m_appCalls;  // in order, of the application and the monitor
    CCalls m_displayCalls;
  };
  // Event 10 stays with the main window: it opens the configuration menu, or cancels it if it is
  // open. The others go to the application, the monitor and the display manager, but in a
  // demonstration the monitor is left out. For 78 and 106 the window's own step comes first, and
  // for 106 the parameter picks the ring size: 1 gives 100, 0 gives 30.
  const Case cases[] = {
      {10, 0, false, false, {"RunConfigMenu"}, {}},
      {10, 0, false, true, {"CancelConfigMenu"}, {}},
      {5, 0, false, false, {"App UIEvent 5", "Monitor UIEvent 5"}, {"DM UIEvent 5"}},
      {5, 0, true, false, {"App UIEvent 5"}, {"DM UIEvent 5"}},
      {78, 1, false, false, {"Monitor Suppression 1", "App UIEvent 78", "Monitor UIEvent 78"}, {"DM UIEvent 78"}},
      {106, 1, false, false, {"ResizeMessageCounterRings 100", "App UIEvent 106", "Monitor UIEvent 106"},
       {"DM UIEvent 106"}},
      {106, 0, false, false, {"ResizeMessageCounterRings 30", "App UIEvent 106", "Monitor UIEvent 106"},
       {"DM UIEvent 106"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m_nEvent) + " p" + std::to_string(c.m_nParameter));
    m_host.m_bDemonstration = c.m_bDemonstration;
    m_host.m_bConfigMenu = c.m_bConfigMenu;
    Open();
    PublishSimple<CUIEvent>(c.m_nEvent, c.m_nParameter);
    PumpUI();
    // Whole lists are compared, so a surplus call or a changed order fails as well. The order
    // between the application's list and the display's is not checked.
    EXPECT_EQ(m_host.m_calls, c.m_appCalls);
    EXPECT_EQ(m_host.m_display, c.m_displayCalls);
    ::DestroyWindow(m_hWnd);
    PumpUI();
  }
}

TEST_F(MainFrameMessagesTest, AFlashingMessageSetsTheRunScreenMessageByItsIdentifierAndZeroClearsIt) {
  Open();
  CFakeFlashingWindow* message = m_host.m_windows[0];
  auto publish = [](uint32_t id) {
    (new CMessage<CQM_FlashingMessageData>(MakePooled<CQM_FlashingMessageData>(id, uint8_t{1}, std::string())))
        ->Publish();
  };
  // The identifier itself becomes the window's message number, 30 here; 0 is no message and
  // switches the window off.
  publish(30);
  PumpUI();
  EXPECT_EQ(30u, message->m_uMessage);
  EXPECT_TRUE(message->m_bSwitchedOn);
  publish(0);
  PumpUI();
  EXPECT_EQ(0u, message->m_uMessage);
  EXPECT_FALSE(message->m_bSwitchedOn);
}

TEST_F(MainFrameMessagesTest, ZoneProgressAndSuppressionEventsMoveTheMessageWindows) {
  Open();
  // The host keeps the windows in this order: 0 is the run-screen message, 1 the progress message
  // and 2 the zone message.
  CFakeFlashingWindow* message = m_host.m_windows[0];
  CFakeFlashingWindow* progress = m_host.m_windows[1];
  CFakeFlashingWindow* zone = m_host.m_windows[2];
  // Hidden behind the start-up delay.
  EXPECT_FALSE(message->m_bShown);
  EndMessageDelay();
  EXPECT_TRUE(message->m_bShown);

  // Entering a zone hides the run-screen message as well as showing the zone's own; only one of
  // the two may be seen at a time.
  PublishSimple<CUIEvent>(63, 0);
  PumpUI();
  EXPECT_FALSE(message->m_bShown);
  EXPECT_TRUE(zone->m_bShown);
  EXPECT_EQ(zone->m_strText, "Avoid. Zone Entered");
  // The progress message ends while the zone message shows: the run-screen window stays hidden.
  PublishSimple<CUIEvent>(81, 0);
  // 83 ends the progress message that 81 began. The text stays in the hidden window, which is how
  // the test can tell that it had been set.
  PublishSimple<CUIEvent>(83, 0);
  PumpUI();
  EXPECT_EQ(progress->m_strText, "Loading coverage map");
  EXPECT_FALSE(progress->m_bShown);
  EXPECT_FALSE(message->m_bShown);
  // Leaving with a parameter is not leaving.
  PublishSimple<CUIEvent>(64, 1);
  PumpUI();
  EXPECT_TRUE(zone->m_bShown);
  PublishSimple<CUIEvent>(64, 0);
  PumpUI();
  EXPECT_FALSE(zone->m_bShown);
  EXPECT_TRUE(message->m_bShown);

  PublishSimple<CUIEvent>(160, 0);
  PumpUI();
  EXPECT_FALSE(message->m_bShown);
  EXPECT_TRUE(m_frame->AreMessagesSuppressed());
  PublishSimple<CSelectionMode>(0, 0);  // would show it, but messages are suppressed
  PumpUI();
  EXPECT_FALSE(message->m_bShown);
  // Ending the suppression does not bring the message back at once. It starts a delay of 1000,
  // shorter than the 5000 after start-up, and the window shows when that has run out.
  PublishSimple<CUIEvent>(161, 0);
  PumpUI();
  ASSERT_TRUE(m_frame->IsMessageDelayRunning());
  EXPECT_EQ(m_host.m_timers.Find(m_frame->GetMessageDelayTimer().GetId())->m_dwInterval, 1000u);
  EndMessageDelay();
  EXPECT_TRUE(message->m_bShown);
  // Selection mode 2 hides the message, whereas mode 0 above would have shown it.
  PublishSimple<CSelectionMode>(2, 0);
  PumpUI();
  EXPECT_FALSE(message->m_bShown);
}

TEST_F(MainFrameMessagesTest, TheDirectionDialogWaitsUntilItIsAllowedAndTheRunScreenIsOnTop) {
  Open();
  // Two conditions must hold before the dialog runs: event 21 has allowed it, and the run screen
  // is on top. Here the second is missing, so the request of event 19 has to wait.
  m_host.m_bAppOnTop = false;
  PublishSimple<CUIEvent>(19, 0);
  PublishSimple<CUIEvent>(21, 0);
  PumpUI();
  EXPECT_FALSE(Has(m_host.m_calls, "RunDirectionSelectionDialog"));
  m_recorder.Drain();
  // Events 19 and 21 were recorded too and would spoil the exact comparison below.
  m_recorder.m_events.clear();
  // The dialog that covered the run screen closes.
  m_frame->OnWindowStackChanged(1);
  m_host.m_bAppOnTop = true;
  m_frame->OnWindowStackChanged(3);
  // The first call has used up the request, so the second finds nothing to run. Window stack
  // changes come often, and the dialog must not open again with each.
  m_frame->OnWindowStackChanged(3);
  EXPECT_EQ(CountOf(m_host.m_calls, "RunDirectionSelectionDialog"), 1u);
  m_recorder.Drain();
  EXPECT_EQ(m_recorder.m_events, (CCalls{"66", "65"}));

  // Asked for but not allowed: nothing until event 21.
  m_host.m_calls.clear();
  // Takes back the permission that event 21 gave earlier; without this the request that follows
  // would run the dialog at once, as the run screen is now on top.
  PublishSimple<CUIEvent>(20, 0);
  PublishSimple<CUIEvent>(19, 0);
  PumpUI();
  EXPECT_FALSE(Has(m_host.m_calls, "RunDirectionSelectionDialog"));
  PublishSimple<CUIEvent>(21, 0);
  PumpUI();
  EXPECT_TRUE(Has(m_host.m_calls, "RunDirectionSelectionDialog"));
}

TEST_F(MainFrameMessagesTest, DesignLoadErrorsShowTheirBoxAndUnloadWhereNeeded) {
  struct Case {
    unsigned int m_nKind;
    unsigned int m_nError;
    int m_nModel;
    const char* m_title;
    const char* m_text;
    bool m_bUnload;
  };
  // Whether the design is unloaded depends on more than the error. For kind 1 the same error
  // unloads it with model 7 but not with model 0, and for kind 2 it stays loaded even with model
  // 7.
  const Case cases[] = {
      {0, 5, 0, "Out of Memory", "No memory for the design", true},
      {0, 1, 0, "File Access Error", "Design invalid", true},
      {1, 1, 7, "Background plan error", "Background plan file error", true},
      {1, 1, 0, "Background plan error", "Background plan file error", false},
      {2, 1, 7, "Site map error", "Site map file error", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_text);
    m_host.m_nModel = c.m_nModel;
    CScriptedFrame* frame = Open();
    // The parameter packs two values: the error in the upper 16 bits and the kind in the lower.
    // Error 5 with kind 0 is 327680, error 1 with kind 1 is 65537.
    PublishSimple<CUIEvent>(62, (c.m_nError << 16) | c.m_nKind);
    PumpUI();
    ASSERT_EQ(frame->m_shown.size(), 1u);
    EXPECT_EQ(frame->m_shown[0].m_strTitle, c.m_title);
    EXPECT_EQ(frame->m_shown[0].m_strText, c.m_text);
    EXPECT_EQ(Has(m_host.m_calls, "DeselectDesign 1"), c.m_bUnload);
    ::DestroyWindow(m_hWnd);
    PumpUI();
  }
}

TEST_F(MainFrameMessagesTest, TheSonicTracerDialogOnlyOnControlBoxOneForDozersAndGraders) {
  m_host.m_facts.m_bIsDozerOrGrader = true;
  Open();
  PublishSimple<CUIEvent>(142, 0);
  PumpUI();
  // Compared with the type in force, so the test holds whichever control box it runs as.
  EXPECT_EQ(Has(m_host.m_calls, "RunSonicTracerConnectionsDialog"), IsControlBoxType1());
  EXPECT_FALSE(m_frame->IsSonicTracerDialogPending());

  // A request waiting for the run screen is dropped by the event on the other control boxes.
  const LONG savedType = GetControlBoxType();
  // Keeps the dialog from running at once, so that the request stays pending and can be seen.
  m_host.m_bAppOnTop = false;
  SetControlBoxType(1);
  PublishSimple<CUIEvent>(142, 0);
  PumpUI();
  EXPECT_TRUE(m_frame->IsSonicTracerDialogPending());
  SetControlBoxType(2);
  // The same event that makes the request on type 1 withdraws it on type 2. A request left pending
  // would run the dialog later on a control box that must not have it.
  PublishSimple<CUIEvent>(142, 0);
  PumpUI();
  EXPECT_FALSE(m_frame->IsSonicTracerDialogPending());
  // The type is state outside the fixture, so later tests would otherwise run with type 2.
  SetControlBoxType(savedType);
}

// --- configuration and options changes ---------------------------------------------------------

TEST_F(MainFrameMessagesTest, ConfigurationChangesRunTheirStepsAndArePassedOn) {
  struct Case {
    int m_nChange;
    unsigned int m_nParameter;
    bool m_bRebuild;
    bool m_bShortDelay;
  };
  // Change 1 stands here twice: with parameter 0 it rebuilds the registry sections, with 1 it does
  // not. Changes 18 and 46 restart the message delay, and 47 does neither and is just passed on.
  const Case cases[] = {{1, 0, true, false}, {11, 0, true, false}, {31, 0, true, false}, {1, 1, false, false},
                        {18, 0, false, true}, {46, 3, false, true}, {47, 0, false, false}};
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_nChange);
    // The start-up delay, or the one begun by an earlier row such as 18, would still be running
    // and make IsMessageDelayRunning() true for the wrong reason.
    EndMessageDelay();
    m_host.m_calls.clear();
    m_host.m_display.clear();
    PublishSimple<CConfigChange>(c.m_nChange, c.m_nParameter);
    PumpUI();
    const std::string change = std::to_string(c.m_nChange);
    EXPECT_EQ(Has(m_host.m_calls, "RebuildRegistrySections"), c.m_bRebuild);
    EXPECT_EQ(m_frame->IsMessageDelayRunning(), c.m_bShortDelay);
    EXPECT_TRUE(Has(m_host.m_calls, "App ConfigurationChange " + change));
    EXPECT_TRUE(Has(m_host.m_calls, "Monitor ConfigurationChange " + change));
    EXPECT_EQ(m_host.m_display, (CCalls{"DM ConfigurationChange " + change}));
  }
}

TEST_F(MainFrameMessagesTest, OnlyOptionsChangeZeroIsPassedOn) {
  Open();
  // Sent first, so that if it were passed on it would stand ahead of change 0 in both lists.
  PublishSimple<COptionsChange>(2, 0);
  PublishSimple<COptionsChange>(0, 0);
  PumpUI();
  EXPECT_EQ(m_host.m_calls, (CCalls{"App OptionsChange 0"}));
  EXPECT_EQ(m_host.m_display, (CCalls{"DM OptionsChange 0"}));
}

// --- window messages ---------------------------------------------------------------------------

TEST_F(MainFrameMessagesTest, CustomWindowMessages) {
  Open();
  char buffer[8];
  // The fill leaves no terminator in the buffer, so the one that ends the answer must come from
  // the window. Eight bytes hold seven characters and the null, which cuts the text to "run scr".
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(::SendMessage(m_hWnd, WM_GET_TEXT_ANSWER, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_STREQ(buffer, "run scr");

  // A value that is not null, so that the null found afterwards must have been written by the
  // window. The pointer is only compared, not followed.
  CWnd* page = reinterpret_cast<CWnd*>(&buffer);
  CSoftkeyButtonArray* panel = nullptr;
  EXPECT_EQ(::SendMessage(m_hWnd, UWM_QUERY_PAGE, reinterpret_cast<WPARAM>(&page), reinterpret_cast<LPARAM>(&panel)),
            1);
  EXPECT_EQ(page, nullptr);
  EXPECT_EQ(panel, &m_host.m_pDisplay->m_softkeys);

  ::SendMessage(m_hWnd, WM_SOFTKEY_POINTER_DOWN, VK_F3, 0);
  ::SendMessage(m_hWnd, WM_SOFTKEY_POINTER_UP, VK_F3, 0);
  EXPECT_EQ(::SendMessage(m_hWnd, WM_SAVE_SCREEN_IMAGE, reinterpret_cast<WPARAM>("\\Snap"),
                          reinterpret_cast<LPARAM>("shot")),
            TRUE);
  // 114 is the value of VK_F3. The exact list also shows that the two queries above left the
  // display without an entry.
  EXPECT_EQ(m_host.m_display, (CCalls{"PointerDown 114", "PointerUp 114", "SaveScreenImage \\Snap shot"}));

  CRasRecorder ras;
  ::SendMessage(m_hWnd, WM_REMOTE_ACCESS_STATE, 0, 0);
  ::SendMessage(m_hWnd, WM_REMOTE_ACCESS_STATE, 1, 0);
  // Takes all waiting messages; the loop ends when the queue is empty.
  while (ras.ProcessNextMessage()) {
  }
  // State 0 goes out as event 3 and state 1 as event 2, in the order sent.
  EXPECT_EQ(ras.m_events, (std::vector<int>{3, 2}));
}

TEST_F(MainFrameMessagesTest, CloseForShutdownTearsDownInOrderAndStopsTheBusMessages) {
  Open();
  ::SendMessage(m_hWnd, WM_CLOSE_FOR_SHUTDOWN, 0, 0);
  EXPECT_FALSE(::IsWindow(m_hWnd));
  // The application hears of the close before the message counters are deleted.
  EXPECT_EQ(m_host.m_calls, (CCalls{"OnMainWindowClose", "DeleteMessageCounters"}));
  m_host.m_calls.clear();
  PublishSimple<CUIEvent>(5, 0);
  // A relay still listening would at least beep for this request, which would leave an entry in
  // the calls.
  PublishMessageBoxDetails("", "", "", 0, false, false);
  PumpUI();
  EXPECT_TRUE(m_host.m_calls.empty());
}

// A tracked notification that reached the window's queue just before the window went is answered
// for it: nobody serves that queue any more, and the initiator would wait its whole time-out (and
// hear of a window "failing to reply") while the notification's watcher thread lingers.
TEST_F(MainFrameMessagesTest, ATrackedNotificationStillQueuedWhenTheWindowGoesIsAnsweredForIt) {
  const struct {
    const char* how;
    std::function<void(HWND)> close;
  } cases[] = {
      {"closed for the shutdown", [](HWND window) { ::SendMessage(window, WM_CLOSE_FOR_SHUTDOWN, 0, 0); }},
      {"destroyed", [](HWND window) { ::DestroyWindow(window); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Open();
    // Created anew for each row, so that the count of one below belongs to this close alone.
    CPublishedMessages<CTrackedNotificationReplyMessage> replies;
    auto notification = std::make_shared<CTrackedNotificationMessageData>(3, 0);
    // Nothing is pumped between this line and the close, so the notification is still unread in
    // the window's queue when the window goes.
    PublishTrackedNotification(notification, 10000);
    ASSERT_EQ(notification->GetPendingCount(), 1u);
    c.close(m_hWnd);
    EXPECT_FALSE(::IsWindow(m_hWnd));
    // Already settled before any pump: the closing itself gives the answer, and the status below
    // is that of a full reply, not of a time-out.
    EXPECT_EQ(notification->GetPendingCount(), 0u);
    ASSERT_EQ(replies.Count(), 1u);
    EXPECT_EQ(replies.Last()->m_lStatus, CTrackedNotificationReplyMessage::kAllReplied);
    PumpUI();
  }
}

TEST_F(MainFrameMessagesTest, TimerTicks) {
  m_host.m_bRemoteKeypad = true;
  Open();
  // The start-up delay; restarts with another length, such as the 1000 below, use the same timer.
  EXPECT_EQ(m_host.m_timers.Find(m_frame->GetMessageDelayTimer().GetId())->m_dwInterval, 5000u);
  EndMessageDelay();
  EXPECT_TRUE(m_host.m_windows[0]->m_bShown);
  m_frame->StartMessageDelay(1000);
  EndMessageDelay();
  // The keypad is told once, at the first end of the delay, though the delay has now run out
  // twice.
  EXPECT_EQ(CountOf(m_host.m_calls, "RemoteKeypad READY"), 1u);
  // The message delay's tick does nothing else.
  EXPECT_FALSE(Has(m_host.m_calls, "Monitor CheckPending"));

  m_frame->StartBlinkTimer();
  const UINT_PTR blink = m_frame->GetBlinkTimer().GetId();
  ASSERT_TRUE(m_host.m_timers.Find(blink)->m_bRepeat);
  m_host.m_timers.Fire(blink);
  PumpUI();
  EXPECT_TRUE(Has(m_host.m_calls, "BeeperTick"));
  EXPECT_EQ(m_host.m_display, (CCalls{"PeriodicUpdate 500"}));
  // One tick of the blink timer reaches all the message windows, whether they are shown or not.
  for (CFakeFlashingWindow* window : m_host.m_windows) EXPECT_EQ(window->m_nTicks, 1);
  EXPECT_TRUE(Has(m_host.m_calls, "Monitor CheckPending"));

  // Blinking off (modules being re-created): the timer still ticks, the run screen is left alone.
  m_frame->EnableBlink(false);
  // Both lists still hold the entries of the first tick, and the next expectations are about the
  // second alone.
  m_host.m_calls.clear();
  m_host.m_display.clear();
  m_host.m_timers.Fire(blink);
  PumpUI();
  EXPECT_FALSE(Has(m_host.m_calls, "BeeperTick"));
  EXPECT_TRUE(m_host.m_display.empty());
  EXPECT_TRUE(Has(m_host.m_calls, "Monitor CheckPending"));
}

TEST_F(MainFrameMessagesTest, TheClientAreaIsTheScreenSize) {
  Open();
  // These calls come from Open(), which set them aside; their order is part of the check.
  EXPECT_EQ(m_creationCalls, (CCalls{"CreateScreenSnapshotSaver Branches/Stelko%202010%20C2 44572 Maker",
                                     "CreateDisplayManager 1", "EnsureMessageCounters"}));
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // The size given to the frame is that of the client area. The window itself may be larger by its
  // borders and title, so GetWindowRect would not do here.
  EXPECT_EQ(client.right - client.left, 480);
  EXPECT_EQ(client.bottom - client.top, 234);
  char name[32];
  ::GetClassName(m_hWnd, name, sizeof name);
  EXPECT_STREQ(name, "QuenrixStelko");
  char title[32];
  ::GetWindowText(m_hWnd, title, sizeof title);
  EXPECT_STREQ(title, "Kelvor");
  // Without a sizing border or maximize box the operator cannot change the size that the screens
  // are laid out for.
  EXPECT_FALSE(::GetWindowLong(m_hWnd, GWL_STYLE) & WS_THICKFRAME);
  EXPECT_FALSE(::GetWindowLong(m_hWnd, GWL_STYLE) & WS_MAXIMIZEBOX);
}

TEST_F(MainFrameMessagesTest, ReCreationAfterAConfigurationChange) {
  CTraceCapture trace;
  Open();
  // Open() has already created a display manager, so this call is only traced and the host is not
  // asked for a second one.
  m_frame->CreateDisplayManager(1);
  EXPECT_EQ(trace.Count("CreateDisplayManager: Display manager already existed!"), 1u);
  EXPECT_FALSE(Has(m_host.m_calls, "CreateDisplayManager 1"));

  for (bool singleGnss : {false, true}) {
    SCOPED_TRACE(singleGnss);
    m_host.m_facts.m_bIsSingleGNSS = singleGnss;
    m_host.m_bAppOnTop = false;  // so that the request waits
    PublishSimple<CUIEvent>(19, 0);
    PublishSimple<CUIEvent>(63, 0);
    PumpUI();
    ASSERT_TRUE(m_frame->IsDirectionDialogPending());
    m_host.m_calls.clear();
    // The old display manager has to go first: as shown above, a new one is refused while one
    // exists.
    m_frame->DeleteDisplayManager();
    m_frame->OnConfigurationRecreated();
    EXPECT_EQ(m_host.m_calls, (CCalls{"CreateDisplayManager 1"}));
    EXPECT_FALSE(m_frame->IsZoneMessageShowing());
    EXPECT_FALSE(m_host.m_windows[2]->m_bShown);
    // Re-creation starts the long delay of start-up again, not the 1000 used after a suppression.
    EXPECT_EQ(m_host.m_timers.Find(m_frame->GetMessageDelayTimer().GetId())->m_dwInterval, 5000u);
    // A request only the single-GNSS and total-station machines keep.
    EXPECT_EQ(m_frame->IsDirectionDialogPending(), singleGnss);
    PublishSimple<CUIEvent>(17, 0);
    PumpUI();
  }
}

TEST_F(MainFrameMessagesTest, TheMessageWindowOverTheApplicationFollowsTheFrame) {
  Open();
  CFakeFlashingWindow* message = m_host.m_windows[0];
  EXPECT_FALSE(m_frame->IsMessageWindowOnTop());
  m_frame->PlaceMessageWindow(true);
  EXPECT_TRUE(m_frame->IsMessageWindowOnTop());
  ::SetWindowPos(m_hWnd, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  PumpUI();
  POINT origin{0, 0};
  ::ClientToScreen(m_hWnd, &origin);
  // The message windows are placed in screen coordinates, so after a move they must be put at the
  // new origin of the client area. The zone window follows in the same way.
  EXPECT_EQ(message->m_rect.left, origin.x);
  EXPECT_EQ(message->m_rect.top, origin.y);
  EXPECT_EQ(m_host.m_windows[2]->m_rect.left, origin.x);
  EXPECT_TRUE(Has(m_host.m_display, "OnFrameMoved"));
  m_frame->PlaceMessageWindow(false);
  EXPECT_FALSE(m_frame->IsMessageWindowOnTop());
}

TEST_F(MainFrameMessagesTest, AFatalExceptionStartsTheShutdownOrEndsTheLoopOfOneUnderWay) {
  Open();
  m_frame->OnFatalException();
  EXPECT_EQ(m_host.m_calls, (CCalls{"MarkFatalError", "StartShutdown 0"}));
  m_host.m_calls.clear();
  m_host.m_bShutdown = true;
  // With a shutdown under way a second StartShutdown would be wrong; the message loop is ended
  // instead.
  m_frame->OnFatalException();
  EXPECT_EQ(m_host.m_calls, (CCalls{"MarkFatalError"}));
  MSG msg;
  // Proves that the quit message was posted, and takes it out of the thread's queue so that it
  // does not reach the pump in TearDown().
  EXPECT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MainFrameMessagesTest, AFaultInAWindowMessageIsLoggedAsTheUIThreadsAndEndsTheProgram) {
  // This style starts the test program afresh for the child instead of going on from a bare fork,
  // which is unreliable once the process has several threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, so neither the fault nor the frame made there touches
  // this one. The text is looked for in the child's error output.
  EXPECT_DEATH(
      {
        host::PrepareThreadForExceptions();
        CFakeMainFrameHost host;
        auto* frame = new CMainFrame(&host, 480, 234, false, false, false);
        // The run screen faults while it saves an image.
        host.m_pDisplay->m_pfnOnSave = [] { std::raise(SIGSEGV); };
        ::SendMessage(frame->m_hWnd, WM_SAVE_SCREEN_IMAGE, reinterpret_cast<WPARAM>("a"), reinterpret_cast<LPARAM>("b"));
      },
      "in UI thread");
}

TEST_F(MainFrameMessagesTest, InSurroundModeTheFrameSitsInTheSurroundAndShowsOnlyItsClientArea) {
  auto* frame = new CMainFrame(&m_host, 480, 234, false, false, true, true);
  // The frame is made without Open(), so the handle is stored by hand; TearDown() can then destroy
  // the window if an ASSERT ends the test early.
  m_hWnd = frame->m_hWnd;
  ASSERT_NE(m_hWnd, nullptr);
  ASSERT_NE(m_host.m_pSurround, nullptr);
  EXPECT_TRUE(Has(m_host.m_calls, "CreateKeypadSurround 1 Product"));
  // Being owned by the surround keeps the frame above it.
  EXPECT_EQ(::GetWindow(m_hWnd, GW_OWNER), m_host.m_pSurround->m_hWnd);
  EXPECT_EQ(m_host.m_pSurround->m_hFrame, m_hWnd);
  frame->ShowMainWindow(true);
  EXPECT_TRUE(m_host.m_pSurround->m_bShown);

  // GetWindowRgn copies into a region that must already exist, hence the empty one.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // ERROR would mean that no region was set, and the whole frame with its borders would be
  // visible.
  ASSERT_NE(::GetWindowRgn(m_hWnd, region), ERROR);
  RECT box{};
  GetRgnBox(region, &box);
  DeleteObject(region);
  POINT origin{0, 0};
  ::ClientToScreen(m_hWnd, &origin);
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  // A window region is measured from the window's upper left corner, not the screen's, so the
  // client origin is reduced by the window's position before they are compared.
  EXPECT_EQ(box.left, origin.x - window.left);
  EXPECT_EQ(box.top, origin.y - window.top);
  EXPECT_EQ(box.right - box.left, 480);
  EXPECT_EQ(box.bottom - box.top, 234);
  ::DestroyWindow(m_hWnd);
  PumpUI();
}

// --- the blade/antenna check ---------------------------------------------------------------------

TEST(BladeAntennaCheck, Decisions) {
  // A 4 m blade with antennas 0.2 m in from each tip at the same height: 3.6 m apart.
  CBladeAntennaSettings blade;
  blade.m_dBladeWidth = 4.0;
  blade.m_dBladeWidthTolerance = 0.05;
  blade.m_dLeftIn = 0.2;
  blade.m_dRightIn = 0.2;
  // Equal heights add nothing to the distance, which leaves 4.0 - 0.2 - 0.2 = 3.6.
  blade.m_dLeftUp = blade.m_dRightUp = 2.0;
  struct Case {
    const char* m_name;
    double m_dMeasured;
    double m_dDeviation;
    EAntennaCheck m_eResult;
  };
  // Against the calculated 3.6, 3.67 is off by 0.07, more than the tolerance of 0.05. 4.2 is off
  // by 0.6, more than four deviations and the tolerance together, 0.4 + 0.05. 3.8 is off by 0.2,
  // which exceeds the tolerance but lies within four deviations of 0.1, so nothing can be decided
  // yet.
  const Case cases[] = {
      {"agrees", 3.62, 0.01, EAntennaCheck::eValid},
      {"off by more than the tolerance", 3.67, 0.01, EAntennaCheck::eInvalid},
      {"beyond four deviations and the tolerance", 4.2, 0.1, EAntennaCheck::eInvalid},
      {"within four deviations, deviation large", 3.8, 0.1, EAntennaCheck::eUndecided},
      {"deviation too large to decide", 3.62, 0.05, EAntennaCheck::eUndecided},
      {"no deviation", 3.6, 1e308, EAntennaCheck::eUndecided},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_name);
    const CAntennaCheckResult result = EvaluateBladeAntennaCheck(blade, c.m_dMeasured, c.m_dDeviation);
    // The margin is for rounding, since 0.2 has no exact binary form. The calculated value does
    // not depend on the measurement and is given for undecided results too.
    EXPECT_NEAR(result.m_dCalculated, 3.6, 1e-12);
    EXPECT_EQ(result.m_eResult, c.m_eResult);
  }
  // Masts at location 6 measure left to centre, at 7 centre to right.
  blade.m_dCentreIn = 2.0;
  blade.m_dCentreUp = 2.0;
  // Left to centre: 2.0 - 0.2 = 1.8.
  blade.m_nMastMountingLocation = 6;
  EXPECT_NEAR(EvaluateBladeAntennaCheck(blade, 1.8, 0.01).m_dCalculated, 1.8, 1e-12);
  blade.m_dCentreIn = 1.0;
  // Centre to right: 1.0 - 0.2 = 0.8. The centre distance is counted from the right tip here;
  // counted from the left it would give 4.0 - 1.0 - 0.2 = 2.8.
  blade.m_nMastMountingLocation = 7;
  EXPECT_NEAR(EvaluateBladeAntennaCheck(blade, 1.8, 0.01).m_dCalculated, 0.8, 1e-12);
}

TEST_F(MainFrameMessagesTest, AnInvalidBladeIsReportedOnceAndAnUndecidedCheckStaysOpen) {
  m_host.m_facts.m_bIsDualGNSS = true;
  m_host.m_blade.m_dBladeWidth = 4.0;
  m_host.m_blade.m_dBladeWidthTolerance = 0.05;
  m_host.m_bPosition = true;
  m_host.m_dMeasured = 3.0;
  // As in the table above, this stands for no deviation: the check cannot decide and must try
  // again at a later tick, although 3.0 is plainly off.
  m_host.m_dDeviation = 1e308;
  CTraceCapture trace;
  CScriptedFrame* frame = Open();
  m_frame->StartBlinkTimer();
  const UINT_PTR blink = m_frame->GetBlinkTimer().GetId();
  m_host.m_timers.Fire(blink);
  PumpUI();
  EXPECT_FALSE(m_frame->IsAntennaCheckDone());
  m_host.m_dDeviation = 0.01;
  m_host.m_timers.Fire(blink);
  // The first of these two ticks decides and reports; the second must find the check done and open
  // no further box.
  m_host.m_timers.Fire(blink);
  PumpUI();
  EXPECT_TRUE(m_frame->IsAntennaCheckDone());
  ASSERT_EQ(frame->m_shown.size(), 1u);
  EXPECT_EQ(frame->m_shown[0].m_strText, "branded 1391");
  // The antenna insets are left at their defaults here, so the calculated separation equals the
  // blade width of 4. The measured 3 is off by 1, far beyond the tolerance of 0.05.
  EXPECT_EQ(trace.Count("Invalid blade/antenna configuration detected - Config blade width(m): 4 - Calculated "
                        "antenna separation(m): 4 - Measured antenna separation(m): 3"),
            1u);
  // Event 16 opens it again.
  PublishSimple<CUIEvent>(16, 0);
  PumpUI();
  // No timer was fired after event 16, so the second report comes from handling the event and not
  // from a tick.
  EXPECT_EQ(frame->m_shown.size(), 2u);
}

// --- the display area ---------------------------------------------------------------------------

TEST_F(MainFrameMessagesTest, TheDisplayAreaChangesModeAndIsFittedToTheWindowAgain) {
  Open();
  m_frame->CreateDisplayManager(0);
  m_host.m_display.clear();
  EXPECT_FALSE(m_frame->IsChildControlInSecondMode());
  m_frame->FitChildControlToClient(true);
  EXPECT_TRUE(m_frame->IsChildControlInSecondMode());
  m_frame->FitChildControlToClient(false);
  EXPECT_FALSE(m_frame->IsChildControlInSecondMode());
  // Each change of mode lays out the screens once, the way back included.
  EXPECT_EQ(CountOf(m_host.m_display, "LayOutScreens"), 2u);
}

}  // namespace
