/*
 * Drives a real CMainFrame with window messages and bus messages, then checks what comes out:
 * published events, calls to the shell services, box texts, trace lines and screen images. The
 * fixture builds the frame against a settings store, a recording service object and a driven
 * clock. Bus messages wait in the window's queue, so a test publishes, pumps and only then checks,
 * except where the queued state itself is under test. Modal boxes open inside that pump, so
 * whatever answers or inspects them is set up beforehand. Settings that shape the frame are
 * written before it is made.
 */
#include "Kavren/runscreen/MainFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/runscreen/InfoScreenLines.h"
#include "Kavren/runscreen/KavrenInformationDisplayWindow.h"
#include "Kavren/runscreen/KavrenStatusBar.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/testing/KeptMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/BigRedMessageBox.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace kavren {
namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Stands in for the program shell and turns the overridden calls into text entries, so a test can
// compare both the calls and their order with one vector. An argument is kept in the entry:
// RunConfigurationMenu(20515) gives "menu 20515".
class CRecordingServices final : public CMainFrameServices {
 public:
  void PlayBeep(int pattern) override { m_calls.push_back("beep " + std::to_string(pattern)); }
  void RunConfigurationMenu(int initialItem) override { m_calls.push_back("menu " + std::to_string(initialItem)); }
  void StopNormalModules() override { m_calls.push_back("stop normal"); }
  void StopPersistentModules() override { m_calls.push_back("stop persistent"); }
  void RunTotalStationDialog() override { m_calls.push_back("total station"); }
  void CancelConfigurationMenu() override { m_calls.push_back("cancel menu"); }
  void ShowDesignLoadFailure() override { m_calls.push_back("design failure"); }
  bool IsTraining() override { return m_bTraining; }
  // Grows in call order until a test clears it; the shutdown test relies on that order to see the
  // normal modules stopped before the persistent ones.
  std::vector<std::string> m_calls;
  bool m_bTraining = false;
};

// Takes a plain int because the frame's event codes are in its own enum, not in ESimpleUIEvent.
// The frame reacts only when its queue is served, so callers pump afterwards.
void PublishUIEvent(int event, unsigned int parameter) {
  (new CMessage<CUIEvent>(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter})))
      ->Publish();
}

// The published UI events as "event:parameter".
std::vector<std::string> Events(const CPublishedMessages<CUIEvent>& events) {
  // Esc going down, for example, becomes "106:27": event 106 is eKeyDown and 27 is VK_ESCAPE.
  return events.Collect([](const CUIEvent& e) {
    return std::to_string(static_cast<int>(e.GetEvent())) + ":" + std::to_string(e.GetParam());
  });
}

// Owns at most one frame at a time, together with everything the frame leans on. The frame is
// declared last, so it is also destroyed first if TearDown has not already released it.
class PavingMainFrameTest : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    Keys().UnitsDistance.SetValue(1, nullptr);
  }
  void TearDown() override {
    // The frame goes first, while the settings store and the kept messages it works with are still
    // in place.
    m_pFrame.reset();
    // Kept messages outlive the frame; without this the next test would start with this one's
    // positions.
    KeepAsLatest<C3DSolution>(nullptr);
    KeepAsLatest<CNavigationParameters>(nullptr);
    CPavingStoreTest::TearDown();
  }
  // The machine type is written first because it decides whether the information window of
  // position 1 or 2 is created. The new frame is constructed before the assignment deletes an
  // earlier one, so tests that call this in a loop reset m_pFrame at the end of each pass to avoid
  // having two frames at once.
  CMainFrame& Make(int machineType) {
    Keys().MachineType.SetValue(machineType, nullptr);
    m_pFrame = std::make_unique<CMainFrame>(&m_services);
    // With automatic deletion left on, WM_CLOSE would delete the object and the unique_ptr would
    // delete it again. It also lets a test inspect the frame after its window has gone.
    m_pFrame->m_bAutoDelete = false;  // the test owns it
    m_pFrame->CreateFlashingMessageManager();
    m_pFrame->CreateInformationDisplayWindows();
    m_pFrame->ShowMainWindow();
    // Handles what creation has queued, so that a test starts from a settled window.
    host::PumpMessages();
    return *m_pFrame;
  }
  // SendMessage runs the window procedure before it returns; the pump then delivers the bus events
  // that the procedure published. The frame's window must still exist when this is called.
  void Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
    ::SendMessage(m_pFrame->m_hWnd, message, wParam, lParam);
    host::PumpMessages();
  }

  CDrivenTickClock m_clock;
  ui::testing::CToolkitScreen m_screen{1};
  // The frame keeps a bare pointer to this object, so it has to outlive the frame.
  CRecordingServices m_services;
  std::unique_ptr<CMainFrame> m_pFrame;
};

// Each case lists the complete sequence of events and service calls it expects, so an extra event
// fails as surely as a missing one.
TEST_F(PavingMainFrameTest, KeysAndTheWheelBecomeBusEvents) {
  for (EInfoLineScreen screen : {eInfoPlanView, eInfoCrossSectionView, eInfoTextView1, eInfoTextView2})
    Keys().InfoLines[screen][0].SetValue(eSpeedLine, nullptr);
  CMainFrame& frame = Make(ePaver);
  CPublishedMessages<CUIEvent> events;
  struct CCase {
    const char* m_szName;
    std::function<void()> m_act;
    std::vector<std::string> m_events;
    std::vector<std::string> m_calls;
  };
  // The wheel delta sits in the high word of wParam: 120 is one notch forward and gives 118
  // (VK_F7); -120 goes in as the WORD 65376, reads back as a signed -120 and gives 119 (VK_F8).
  // For the held Enter, OnKeyHeld is called directly instead of waiting for the 1000 ms timer, and
  // the menu event 76 is expected ahead of the held event 108.
  const std::vector<CCase> cases = {
      {"Esc down and up", [&] { Send(WM_KEYDOWN, VK_ESCAPE), Send(WM_KEYUP, VK_ESCAPE); }, {"106:27", "107:27"}, {}},
      {"a repeat is not a new press",
       [&] { Send(WM_KEYDOWN, VK_UP), Send(WM_KEYDOWN, VK_UP), Send(WM_KEYUP, VK_UP); },
       {"106:38", "107:38"},
       {}},
      {"a letter is not published", [&] { Send(WM_KEYDOWN, 'A'), Send(WM_KEYUP, 'A'); }, {}, {}},
      {"wheel forward is F7", [&] { Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120)); }, {"106:118", "107:118"}, {}},
      {"wheel back is F8",
       [&] { Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120))); },
       {"106:119", "107:119"},
       {}},
      {"Enter held a second on a paver",
       [&] { Send(WM_KEYDOWN, VK_RETURN), frame.OnKeyHeld(), Send(WM_KEYUP, VK_RETURN); },
       {"106:13", "76:20515", "108:13", "107:13"},
       {"menu 20515"}},
      {"Alt alone opens the menu", [&] { Send(WM_SYSKEYDOWN, VK_MENU), Send(WM_SYSKEYUP, VK_MENU); }, {}, {"menu 0"}},
      {"Alt with another key does not",
       [&] {
         // The X pressed in between means Alt is no longer alone, so releasing Alt must not open
         // the menu.
         Send(WM_SYSKEYDOWN, VK_MENU), Send(WM_SYSKEYDOWN, 'X'), Send(WM_SYSKEYUP, 'X'), Send(WM_SYSKEYUP, VK_MENU);
       },
       {},
       {}},
      {"focus lost while a key is held releases it",
       [&] { Send(WM_KEYDOWN, VK_DOWN), Send(WM_KILLFOCUS, 0); },
       {"106:40", "107:40"},
       {}},
  };
  // All cases share one frame, so each has to end with its key released, the last one through the
  // loss of focus. A key left held would carry over into the next case.
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    events.Clear();
    m_services.m_calls.clear();
    c.m_act();
    host::PumpMessages();
    EXPECT_EQ(Events(events), c.m_events);
    EXPECT_EQ(m_services.m_calls, c.m_calls);
  }
  // Tab is checked by its effect: the current screen must differ from the one before, whichever
  // screen comes next.
  const int screen = frame.GetDisplayManager()->GetCurrentScreen();
  Send(WM_KEYDOWN, VK_TAB);
  Send(WM_KEYUP, VK_TAB);
  EXPECT_NE(frame.GetDisplayManager()->GetCurrentScreen(), screen);
}

// Covers the battery warning and the machine stop box. The second and third rows differ only in
// the KerbAllowMachineStop setting, which changes the text and decides whether the OK publishes a
// reset.
TEST_F(PavingMainFrameTest, BatteryAndMachineStopBoxes) {
  struct CCase {
    int m_nMachineType;
    bool m_bAllowStop;
    int m_nEvent;
    unsigned int m_nParameter;
    const char* m_szTitle;
    const char* m_szText;
    bool m_bResetsTheStop = false;  // the OK publishes UI event 133
  };
  const CCase cases[] = {
      {ePaver, false, CMainFrame::eTotalStationBattery, 15, "Warning",
       "The ZWJ battery level is now 15%. Please change your battery to avoid loss of ZWJ data."},
      {eKerbAndGutterMachine, true, CMainFrame::eMachineStop, 0, "Machine Stop System Activated",
       "Quillo is unable to provide machine guidance. The machine has been stopped.", true},
      {eKerbAndGutterMachine, false, CMainFrame::eMachineStop, 0, "Machine Stop System Activated",
       "Quillo is unable to provide machine guidance. Guidance has stopped."},
      {ePaver, false, CMainFrame::eMachineStop, 0, "Machine Stop System Activated",
       "Quillo is unable to provide machine guidance. Guidance has stopped."},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_nEvent);
    Keys().KerbAllowMachineStop.SetValue(c.m_bAllowStop, nullptr);
    Make(c.m_nMachineType);
    CPublishedMessages<CUIEvent> events;
    // Has to be in place before the pump, because the modal box opens inside PumpMessages and
    // holds it there until a key answers the box.
    ui::testing::CMessageBoxAnswer answer(VK_RETURN);
    PublishUIEvent(c.m_nEvent, c.m_nParameter);
    host::PumpMessages();
    const std::vector<std::string> published = Events(events);
    // Counts only the reset, since the recorder also holds the event published above, such as
    // "109:15" for the battery case.
    EXPECT_EQ(std::count(published.begin(), published.end(), "133:0"), c.m_bResetsTheStop ? 1 : 0);
    ASSERT_TRUE(answer.WasShown());
    EXPECT_EQ(answer.Title(), c.m_szTitle);
    EXPECT_EQ(answer.Text(), c.m_szText);
    m_pFrame.reset();
  }
}

// Gives null when the active window has no permanent CWnd or is of another class, so it doubles as
// the test for whether the box is up yet.
template <class T>
T* ActiveBox() {
  return dynamic_cast<T*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
}

// The card door: the modules are told to close their files, the door box stays until they have
// (and at least 2000 ms), and a design that failed to load meanwhile is reported after it.
TEST_F(PavingMainFrameTest, TheCardDoorBoxWaitsForTheFilesAndThenReportsAFailedDesign) {
  // Timers follow m_clock, so the 2000 ms and 5000 ms periods pass when the test advances the
  // clock, not in real time.
  ui::testing::CDrivenWindowTimers timers(m_clock);
  Make(ePaver);
  CPublishedMessages<CTrackedNotificationMessageData> notifications;
  PublishUIEvent(CMainFrame::eDesignLoadFailed, 0);
  host::PumpMessages();
  bool closeRequested = false;
  bool ended = false;
  // The door box runs its own modal loop, so the checks made while it is up must run inside that
  // loop. The second function says when the box is active, and the first then does the work.
  ui::testing::CInsideModalLoop inDoorBox(
      [&] {
        CBigRedMessageBox* box = ActiveBox<CBigRedMessageBox>();
        EXPECT_EQ(m_pFrame->GetCardBox(), box);
        (new CMessage<CRemovableStorageDeviceEvent>(
             std::make_shared<const CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardDoorOpened)))
            ->Publish();  // a second door event opens no second box
        (new CMessage<CTrackedNotificationReplyMessage>(
             std::make_shared<const CTrackedNotificationReplyMessage>(CMainFrame::kCloseFilesNotification, 0, 0)))
            ->Publish();
        host::PumpMessages();
        // Read as soon as the reply has been handled: the close is already requested although the
        // minimum time has not yet passed. The result goes into an outer variable because the box
        // is gone by the time it is checked.
        closeRequested = box->IsCloseRequested();
        // Moves 2001 ms on, just beyond the 2000 ms for which the box must stay up.
        timers.Advance(CMainFrame::kCardBoxMinimumMs + 1);
        INT_PTR result = 0;
        ended = ui::testing::CDrivenWindowTimers::PumpUntil([&] { return host::IsDialogEnded(box->m_hWnd, &result); });
        // If the box has not ended by itself, this ends it so that the outer pump can return and
        // the test fails on its expectation instead of hanging.
        if (!ended) box->EndDialog(IDABORT);
      },
      [] { return ActiveBox<CBigRedMessageBox>() != nullptr; });
  (new CMessage<CRemovableStorageDeviceEvent>(
       std::make_shared<const CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardDoorOpened)))
      ->Publish();
  // The box opens within this call, which returns only after the box has ended; the results can be
  // checked from here on.
  host::PumpMessages();
  EXPECT_TRUE(inDoorBox.HasRun());
  EXPECT_TRUE(closeRequested);
  EXPECT_TRUE(ended);
  // The menu is cancelled before the failure is reported, and each happens once.
  EXPECT_EQ(m_services.m_calls, (std::vector<std::string>{"cancel menu", "design failure"}));
  EXPECT_EQ(m_pFrame->GetCardBox(), nullptr);
  ASSERT_GE(notifications.Count(), 1u);
  EXPECT_EQ(notifications.All().front()->GetKind(), CMainFrame::kCloseFilesNotification);
  // The recorder never answers: the notification's own time-out ends it.
  timers.Advance(CMainFrame::kCloseFilesTimeoutMs);
  // The condition is never true, so this pumps until its limit of 200 runs out, which lets the
  // time-out be handled before the frame is torn down.
  ui::testing::CDrivenWindowTimers::PumpUntil([] { return false; }, 200);
}

// A tracked notification that reached the window's queue just before the window went is answered
// for it: nobody serves that queue any more, and the initiator would wait its whole time-out (and
// hear of a window "failing to reply") while the notification's watcher thread lingers.
TEST_F(PavingMainFrameTest, ATrackedNotificationStillQueuedWhenTheWindowGoesIsAnsweredForIt) {
  // The functions capture the fixture, not a frame, because the frame does not exist yet when the
  // table is built; each one acts on the m_pFrame of its own pass.
  const struct {
    const char* how;
    std::function<void()> close;
  } cases[] = {
      {"closed", [this] { ::SendMessage(m_pFrame->m_hWnd, WM_CLOSE, 0, 0); }},
      {"destroyed", [this] { ::DestroyWindow(m_pFrame->m_hWnd); }},
      {"deleted", [this] { m_pFrame.reset(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Make(ePaver);
    CPublishedMessages<CTrackedNotificationReplyMessage> replies;
    auto notification = std::make_shared<CTrackedNotificationMessageData>(3, 0);
    // Deliberately not followed by a pump, so the notification stays in the queue with one reply
    // pending. The 10000 ms time-out is long enough that it should not be what ends the wait.
    PublishTrackedNotification(notification, 10000);
    ASSERT_EQ(notification->GetPendingCount(), 1u);
    c.close();
    // Checked before any pump, so the answer must have been given while the window was closing.
    EXPECT_EQ(notification->GetPendingCount(), 0u);
    ASSERT_EQ(replies.Count(), 1u);
    EXPECT_EQ(replies.Last()->m_lStatus, CTrackedNotificationReplyMessage::kAllReplied);
    host::PumpMessages();
    // Does nothing in the "deleted" case; in the other two the object has outlived its window and
    // goes here.
    m_pFrame.reset();
  }
}

TEST_F(PavingMainFrameTest, ClosingStopsNormalThenPersistentModules) {
  Keys().PX765AutoStart.SetValue(1, nullptr);
  // Capturing starts before the frame is made, so a line traced at any point up to the close is
  // seen.
  CTraceCapture trace;
  Make(eKerbAndGutterMachine);
  Send(WM_CLOSE, 0);
  EXPECT_EQ(m_services.m_calls, (std::vector<std::string>{"stop normal", "stop persistent"}));
  EXPECT_TRUE(trace.Contains("Setting PX765 Power Management firmware options: AutoStart = True"));
  // The frame object is still alive here, and the close has released its display manager and
  // cleared its window handle.
  EXPECT_EQ(m_pFrame->GetDisplayManager(), nullptr);
  EXPECT_EQ(m_pFrame->m_hWnd, nullptr);
}

TEST_F(PavingMainFrameTest, ConfigurationChange14RebuildsTheInformationLines) {
  Keys().InfoLines[eInfoPlanView][0].SetValue(eSpeedLine, nullptr);
  CMainFrame& frame = Make(ePaver);
  const auto& windows = frame.GetInformationWindows();
  ASSERT_EQ(windows.size(), 4u);  // positions 5, 6, 0 and the paver's 1
  // The windows are stored in creation order, so position 0, the plan view, is third and has index
  // 2.
  CKavrenInformationDisplayWindow& plan = *windows[2];
  ASSERT_EQ(plan.GetLineCount(), 1u);
  // Added after the windows were built with one line, so a count of two shows that the lines were
  // built again.
  Keys().InfoLines[eInfoPlanView][1].SetValue(eOffLineLine, nullptr);
  (new CMessage<CConfigurationChange>(
       std::make_shared<const CConfigurationChange>(CConfigurationChange{static_cast<EConfigurationChange>(14), 0})))
      ->Publish();
  host::PumpMessages();
  EXPECT_EQ(plan.GetLineCount(), 2u);
}

// A simulated start carries the yellow "Training" marker at the left end of the status bar, on
// every screen and for either machine; a real start has none.
TEST_F(PavingMainFrameTest, ASimulatedStartCarriesTheTrainingMarker) {
  for (const int type : {ePaver, eKerbAndGutterMachine})
    for (const bool training : {false, true}) {
      SCOPED_TRACE(std::to_string(type) + (training ? " training" : " real"));
      // Must be set before Make, since the status bar inspected below is created along with the
      // frame.
      m_services.m_bTraining = training;
      CMainFrame& frame = Make(type);
      CKavrenStatusBar* bar = frame.GetDisplayManager()->GetStatusBar();
      ASSERT_NE(bar, nullptr);
      const CStatusBarElement* marker = bar->Find(CKavrenStatusBar::kElementTraining);
      ASSERT_EQ(marker != nullptr, training);
      char text[256] = {};
      bar->GetWindowText(text, sizeof text);
      // The marker must also appear in the bar's window text, not just in its element list.
      EXPECT_EQ(std::string(text).find("Training") != std::string::npos, training) << text;
      if (training) {
        // The front element is the one at the left end of the bar.
        EXPECT_EQ(bar->GetElements().front().get(), marker);
        EXPECT_EQ(bar->GetElementText(CKavrenStatusBar::kElementTraining), "Training");
        // Laid out again with a new display manager (a configuration change), still one marker.
        frame.ReleaseDisplayManager();
        // The release has to come first, as a second display manager is refused while one exists.
        frame.CreateDisplayManager();
        // The earlier bar and marker pointers belonged to the released display manager and must
        // not be used from here on; the count goes through the new bar.
        int markers = 0;
        for (const auto& element : frame.GetDisplayManager()->GetStatusBar()->GetElements())
          if (element->m_nId == CKavrenStatusBar::kElementTraining) ++markers;
        EXPECT_EQ(markers, 1);
      }
      m_pFrame.reset();
    }
  m_services.m_bTraining = false;
}

// Under load the main window's queue can be full when its 500 ms timer falls due. That expiry is
// lost, but the run screen goes on: once the queue has drained, the direction key shows the
// direction of the positioning results within a second.
TEST_F(PavingMainFrameTest, TheDirectionKeyFollowsThePositionsAfterTheQueueWasFull) {
  ui::testing::CDrivenWindowTimers timers(m_clock);
  ASSERT_TRUE(timers.IsRunning());
  CMainFrame& frame = Make(ePaver);
  // These two waits make sure the frame's timer is under the driven clock and scheduled; otherwise
  // advancing the clock might fire nothing and the fired count would not line up.
  ASSERT_TRUE(timers.WaitUntilTaken());
  ASSERT_TRUE(timers.WaitForScheduled(1));
  // Looks the button up on each call, so it gives the caption of the moment.
  const auto caption = [&] {
    return frame.GetDisplayManager()->GetPanel().GetButton(CDisplayManager::kDirectionPosition)->GetCaption();
  };
  // PostMessage fails once the queue has reached its limit, which ends the loop. WM_NULL has no
  // effect when it is finally handled.
  while (::PostMessage(frame.m_hWnd, WM_NULL, 0, 0)) {
  }
  DWORD fired = timers.GetFiredCount();
  timers.Advance(CMainFrame::kTimerPeriodMs + 1);
  // Waits until the expiry has really fired while the queue is still full; pumping sooner would
  // make room for it and the loss would not be exercised.
  ASSERT_TRUE(timers.WaitForFired(++fired));
  host::PumpMessages();  // the queue drains
  EXPECT_EQ(caption(), "Direction:\nUnknown");

  // Positions from now on, each younger than a timer period, moving in reverse.
  auto reverse = std::make_shared<C3DSolution>();
  reverse->m_bDirection = true;
  DWORD waited = 0;
  // Each pass advances 501 ms. A caption that turns on the first pass leaves waited at 501; a
  // second pass brings it to 1002, which is above the limit checked after the loop.
  while (waited < 1000 && caption() != "Direction:\nReverse") {
    KeepAsLatest<C3DSolution>(reverse);
    timers.Advance(CMainFrame::kTimerPeriodMs + 1);
    waited += CMainFrame::kTimerPeriodMs + 1;
    // Stops the test as soon as an expected expiry does not come, which separates a dead timer
    // from a caption that merely did not change.
    ASSERT_TRUE(timers.WaitForFired(++fired)) << "the main window's timer has stopped";
    ui::testing::CDrivenWindowTimers::PumpUntil([&] { return caption() == "Direction:\nReverse"; }, 200);
  }
  EXPECT_LE(waited, 1000u);
  EXPECT_EQ(caption(), "Direction:\nReverse") << "after " << waited << " ms";
}

// The run screen's first information screen (the plan view's map of screen 0 is not part of this
// library) for each machine: with guidance and a warning flashing over it, with guidance and a
// design and no warning, and without positioning (so without guidance: "No Design Loaded" shows).
TEST_F(PavingMainFrameTest, RunScreens) {
  struct CCase {
    const char* m_szName;
    int m_nMachineType;
    bool m_bPositioned;
    bool m_bDesign;
    int32_t m_nWarning;  // 0 none
    const char* m_szShown;
  };
  const CCase cases[] = {
      {"paver-warning", ePaver, true, false, eCheckScreedSlopeSensor, "Check Screed Slope Sensor"},
      {"kerb-guidance", eKerbAndGutterMachine, true, true, 0, ""},
      {"paver-no-positioning", ePaver, false, false, 0, "No Design Loaded"},
  };
  Keys().UnitsSpeed.SetValue(1, nullptr);
  Keys().LightbarVerticalThreshold.SetValue(0.01, nullptr);
  Keys().HorzOffset.SetValue(0.05, nullptr);
  Keys().VertOffset.SetValue(-0.01, nullptr);
  // The fonts as the program has them: none of the toolkit screen's (the soft keys draw in the
  // default GUI font), and the flashing window's as start-up sets them.
  DeleteFontSlots();
  SetFontFromSpec(5, "Tahoma:14:1:0:0");
  SetFontFromSpec(6, "Tahoma:11:0:0:0");
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    const bool paver = c.m_nMachineType == ePaver;
    // Each machine has its own pair of raise and lower lines: left and right for the paver, front
    // and rear for the kerb machine.
    const int lines[] = {eOffLineLine, paver ? eLeftRaiseLowerLine : eFrontRaiseLowerLine,
                         paver ? eRightRaiseLowerLine : eRearRaiseLowerLine, eSpeedLine};
    for (int i = 0; i < 4; ++i) Keys().InfoLines[eInfoTextView1][static_cast<size_t>(i)].SetValue(lines[i], nullptr);
    Keys().CurrentDesign.SetValue(c.m_bDesign ? "Kerb.dsz" : "", nullptr);
    // Clears what the case before kept; otherwise the case without positioning would show the kerb
    // case's solution and guidance.
    KeepAsLatest<C3DSolution>(nullptr);
    KeepAsLatest<CNavigationParameters>(nullptr);
    KeepAsLatest<CGuidableLine>(c.m_bDesign ? std::make_shared<const CGuidableLine>(0) : nullptr);

    CMainFrame& frame = Make(c.m_nMachineType);
    frame.GetDisplayManager()->SelectScreen(5);
    m_clock.Advance(CFlashingMessageManager::kStartupHoldMs);
    // "No Design Loaded" shows in the last case without being raised here, so the case with a
    // design has to clear it to expect no text. The first case leaves it standing and still
    // expects the screed sensor warning, which is raised after it.
    if (c.m_bDesign) frame.GetFlashingMessageManager()->Clear(eNoDesignLoaded);
    if (c.m_nWarning) frame.GetFlashingMessageManager()->Raise(c.m_nWarning);
    if (c.m_bPositioned) {
      auto solution = std::make_shared<C3DSolution>();
      solution->m_dSpeed = 0.1;
      solution->m_frames.resize(1);
      KeepAsLatest<C3DSolution>(solution);
      auto guidance = std::make_shared<CNavigationParameters>();
      guidance->m_bValid = true;
      // Heights and errors have mixed signs, such as 0.004 on the left edge and -0.018 on the
      // right, so the images cover readings in both directions.
      guidance->m_dOffLineDistance = -0.021;
      guidance->m_dLeftEdgeHeight = 0.004;
      guidance->m_dRightEdgeHeight = -0.018;
      guidance->m_dMouldOffset = 0.012;
      guidance->m_dMouldBackElevationError = -0.006;
      guidance->m_dMouldExitElevationError = 0.011;
      KeepAsLatest<CNavigationParameters>(guidance);
    }
    // The screen as it is before the warning's box shows over it (the box takes in what lies
    // behind it).
    frame.GetDisplayManager()->PaintCurrentScreen();
    host::PumpMessages();
    // Called directly so that the tick falls after the plain screen has been painted; the second
    // paint then draws the state the tick has left.
    frame.OnTimer500();
    host::PumpMessages();
    frame.GetDisplayManager()->PaintCurrentScreen();
    host::PumpMessages();
    EXPECT_EQ(frame.GetShownFlashingText(), c.m_szShown);
    // The case name selects the reference image, for example run-paver-warning.png.
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/runscreen/run-" + c.m_szName +
                                           ".png");
    m_pFrame.reset();
  }
  // TearDown clears the kept solution and navigation parameters but not the guidable line, so the
  // test that keeps one also removes it.
  KeepAsLatest<CGuidableLine>(nullptr);
}

}  // namespace
}  // namespace kavren
