// The sonic tracer connections dialog headless: the keys by the tracers present, a second dialog
// closing itself, and the set with the tracers' side played by the test: answered, failed, never
// answered, and given up by Esc. Time moves only by the driven window-timer tick.

#include "Kelvor/dialogs/setup/ZB655ConnectionsDialog.h"

#include <optional>
#include <string>
#include <vector>

#include "Kelvor/dialogs/setup/testing/ZB655ConnectionsDialogTest.h"
#include "Kelvor/dialogs/testing/MastHandlers.h"
#include "Kelvor/machine/MachineMessages.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/iomanager/CanBusListener.h"
#include "devices/iomanager/IOManager.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/testing/MemoryCANNetwork.h"
#include "devices/testing/ZB655OnTheBus.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace setup {
namespace {

using testing::CModalScript;
using ui::testing::BoxTitled;
using Dialog = CZB655ConnectionsDialog;

// The class is empty and gives the suite its name. m_timers, the driven clock, comes from the base
// fixture, which ZB655ConnectionsWordsCheck_test.cpp derives from too, so a change to the base
// reaches both suites.
class ZB655ConnectionsDialogTest : public testing::CZB655ConnectionsDialogTest {};

// A key has a caption only when pressing it makes sense: an unassigned tracer (31) can go to
// either side, while a tracer already on one side leaves just the other key. With {27} the left is
// taken, so key 0 is blank and key 5 reads "Set\nRight"; with no tracer both are blank.
TEST_F(ZB655ConnectionsDialogTest, KeysFollowTheTracersPresent) {
  const struct {
    std::initializer_list<int> present;
    const char* left;
    const char* right;
  } cases[] = {{{31}, "Set\nLeft", "Set\nRight"},
               {{27}, "", "Set\nRight"},
               {{28}, "Set\nLeft", ""},
               {{27, 28}, "", ""},
               {{}, "", ""}};
  for (const auto& c : cases) {
    // Presence is set before the dialog is built, so its first drawing already has the case's
    // tracers and no change event is needed.
    Present(c.present);
    Dialog dialog(nullptr);
    std::string left, right;
    EXPECT_EQ(Run<Dialog>(dialog,
                          [&](Dialog&) {
                            // Index 0 is the left key and index 5 the right one; the tests below
                            // press them as F1 and F6. The captions are copied out here because
                            // they can be read only while the sheet is open.
                            left = CModalScript::SoftkeyCaption(0);
                            right = CModalScript::SoftkeyCaption(5);
                            // The address picks out the first row, so the reference picture is
                            // compared once. This works because c is a reference into the array; a
                            // by-value loop variable would never match.
                            if (&c == &cases[0]) {
                              // The condition is true from the start, so Pump waits for no
                              // particular event here. The explicit Paint then comes before the
                              // comparison with the stored picture.
                              Pump([] { return true; });
                              CModalScript::Paint();
                              host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                                     "/kelvor/dialogs/zb655_connections.png");
                            }
                            // Enter ends the modal run and yields the IDOK expected below.
                            CModalScript::Key(VK_RETURN);
                          }),
              IDOK);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

// The connection picture by the sides that hold a tracer; the unassigned tracer does not count.
TEST_F(ZB655ConnectionsDialogTest, ThePictureFollowsTheSidesHoldingATracer) {
  // The rows come in pairs, without and with 31, and both must give the same bitmap: 479 for no
  // side, 477 for left, 478 for right and 480 for both.
  const struct {
    std::initializer_list<int> present;
    const char* picture;
  } cases[] = {{{}, "479"},   {{31}, "479"},     {{27}, "477"},     {{27, 31}, "477"},
               {{28}, "478"}, {{28, 31}, "478"}, {{27, 28}, "480"}, {{27, 28, 31}, "480"}};
  for (const auto& c : cases) {
    Present(c.present);
    Dialog dialog(nullptr);
    std::string picture;
    EXPECT_EQ(Run<Dialog>(dialog,
                          [&](Dialog& d) {
                            // FromHandlePermanent finds only windows that already have a CWnd
                            // attached, and the cast passes a null on. One null check therefore
                            // covers a missing control, an unattached one and one of another
                            // class.
                            auto* diagram = dynamic_cast<CTestableStatic*>(
                                CWnd::FromHandlePermanent(::GetDlgItem(d.m_hWnd, Dialog::kDiagram)));
                            // An ASSERT inside the lambda leaves the lambda and not the test, so
                            // the checks after Run are still reached.
                            ASSERT_NE(diagram, nullptr);
                            std::string className;
                            diagram->Describe(&className, &picture);
                            CModalScript::Key(VK_RETURN);
                          }),
              IDOK);
    EXPECT_EQ(picture, c.picture) << c.picture;
  }
}

TEST_F(ZB655ConnectionsDialogTest, ASecondDialogClosesItselfAtOnce) {
  // Zero is neither IDOK nor IDCANCEL, so the check at the end also shows that the nested DoModal
  // really returned a result.
  INT_PTR second = 0;
  {
    // The block ends the first dialog's life before the last check, which expects the open flag to
    // be cleared.
    Dialog first(nullptr);
    EXPECT_EQ(Run<Dialog>(first,
                          [&](Dialog&) {
                            // The second dialog runs nested inside the first one's modal loop and
                            // gets no key from the test, so it has to end by itself with IDCANCEL.
                            Dialog again(nullptr);
                            second = again.DoModal();
                            // The second dialog has returned and the first is still up, so the
                            // flag must have survived the refusal. This is what m_bOwnsOpenFlag in
                            // the class is for.
                            EXPECT_TRUE(Dialog::IsOpen());
                            CModalScript::Key(VK_RETURN);
                          }),
              IDOK);
  }
  EXPECT_EQ(second, IDCANCEL);
  // The flag goes with the dialog that set it.
  EXPECT_FALSE(Dialog::IsOpen());
}

// Follows one successful set from key press to redrawn keys: request sent, input ignored while it
// runs, answer taken, handlers restarted, request released, presence changed, message gone.
TEST_F(ZB655ConnectionsDialogTest, ASetRestartsTheHandlersAndShowsTheTracerUnderItsSide) {
  Present({31});
  // Stands in for the tracer's handler. It keeps each request in m_requests, and that hold counts:
  // until it is dropped the dialog does not see the set as released.
  sensors::testing::CScriptedRequests tracers{Dialog::kSetLeft, Dialog::kSetRight};
  CPublishedMessages<CManualRestart> restarts;
  CTraceCapture trace;
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          CModalScript::Key(VK_F6);
                          ASSERT_TRUE(Pump([&] { return tracers.m_requests.size() == 1; }));
                          // Keep this a reference. A copied shared_ptr would be one more holder,
                          // the count would not fall to kReleasedHolders (1), and the set would
                          // end as failed instead of completed. It must not be used after the
                          // tracers have let go.
                          const auto& request = tracers.m_requests[0];
                          EXPECT_EQ(request->GetType(), Dialog::kSetRight);
                          EXPECT_EQ(request->GetArgument(), 0);
                          // Written as a number and not as kRequestTimeoutMs, so that changing the
                          // constant shows up here.
                          EXPECT_EQ(request->GetTimeoutMessage()->GetInterval(), 10000u);
                          EXPECT_TRUE(d.IsRequestCurrent());
                          EXPECT_TRUE(d.IsMessageShown());
                          // Neither another set nor Enter while the set runs.
                          CModalScript::Key(VK_F1);
                          CModalScript::Key(VK_RETURN);
                          Pump([] { return true; });
                          EXPECT_EQ(tracers.m_requests.size(), 1u);
                          // The dialog is still the front page, which proves that the Enter above
                          // did not close it.
                          ASSERT_NE(CModalScript::FrontPage<Dialog>(), nullptr);

                          // A response to another request is not this one's.
                          PublishResponseFor(request->GetId() + 1000, 0);
                          // 0 is the success result. Letting go matters as much as answering,
                          // since the completion timer ends the set only when the dialog is the
                          // last holder.
                          AnswerAndLetGo(tracers, 0);
                          ASSERT_TRUE(Pump([&] { return d.IsRestartRequested(); }));
                          EXPECT_EQ(restarts.Count(), 1u);
                          EXPECT_EQ(trace.Count("ZB655 Connections dialog - Requesting manual restart procedure."), 1u);
                          // The restart wait ends the request; the tracer comes back as right.
                          ASSERT_TRUE(AdvanceUntil([&] { return !d.IsRequestCurrent(); }));
                          EXPECT_FALSE(d.IsRestartRequested());
                          // No real handler runs here, so the test plays the tracer's return
                          // itself. The presence changes first and the event follows, because the
                          // dialog reads the presence when the event arrives.
                          Present({28});
                          PublishSimpleUIEvent(Dialog::kPresentDevicesChanged, 0);
                          ASSERT_TRUE(Pump([] { return CModalScript::SoftkeyCaption(5).empty(); }));
                          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Set\nLeft");
                          // The "Setting" message has its own life, apart from the request, so its
                          // end is awaited separately before Enter.
                          ASSERT_TRUE(AdvanceUntil([&] { return !d.IsMessageShown(); }));
                          CModalScript::Key(VK_RETURN);
                        }),
            IDOK);
  EXPECT_TRUE(tracers.m_updates.empty()) << "an answered set is not cancelled";
}

// A failure opens a modal box on top of the dialog, so the test goes on in script steps that Run
// performs when their conditions hold, and not in the first lambda.
TEST_F(ZB655ConnectionsDialogTest, AFailedSetShowsItsBoxAndAllowsAnotherTry) {
  Present({31});
  sensors::testing::CScriptedRequests tracers{Dialog::kSetLeft, Dialog::kSetRight};
  CPublishedMessages<CManualRestart> restarts;
  Dialog dialog(nullptr);
  // Guards the last step: its other two conditions, dialog in front and no box, are already true
  // before the set has been answered.
  bool failed = false;
  EXPECT_EQ(
      Run<Dialog>(dialog,
                  [&](Dialog&) {
                    CModalScript::Key(VK_F1);
                    ASSERT_TRUE(Pump([&] { return tracers.m_requests.size() == 1; }));
                    EXPECT_EQ(tracers.m_requests[0]->GetType(), Dialog::kSetLeft);
                    failed = true;
                    // Any non-zero result would do for a failure; the tests use 1. The answer
                    // leads to the box and to no restart.
                    tracers.Answer(1);
                  },
                  {BoxTitled("Sonic Tracer Error", [] { CModalScript::Key(VK_RETURN); }),
                   {"back after the box",
                    [&] { return failed && CModalScript::FrontPage<Dialog>() != nullptr && !CModalScript::FrontBox(); },
                    [&] {
                      Dialog& d = *CModalScript::FrontPage<Dialog>();
                      EXPECT_FALSE(d.IsRequestCurrent());
                      EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Set\nLeft");
                      EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set\nRight");
                      // The message has its minimum time, then another set goes out.
                      ASSERT_TRUE(AdvanceUntil([&] { return !d.IsMessageShown(); }));
                      // The second set must be a new request, hence the wait for a count of 2, and
                      // this time it succeeds.
                      CModalScript::Key(VK_F1);
                      ASSERT_TRUE(Pump([&] { return tracers.m_requests.size() == 2; }));
                      AnswerAndLetGo(tracers, 0);
                      ASSERT_TRUE(Pump([&] { return d.IsRestartRequested(); }));
                      ASSERT_TRUE(AdvanceUntil([&] { return !d.IsRequestCurrent() && !d.IsMessageShown(); }));
                      CModalScript::Key(VK_RETURN);
                    }}}),
      IDOK);
  // Two sets were sent but one restart was published: the failed set must not restart the
  // handlers.
  EXPECT_EQ(restarts.Count(), 1u);
}

TEST_F(ZB655ConnectionsDialogTest, AnAnsweredSetStillHeldByTheHandlersCountsAsFailedAfterTenSeconds) {
  Present({31});
  sensors::testing::CScriptedRequests tracers{Dialog::kSetLeft, Dialog::kSetRight};
  std::vector<std::shared_ptr<const CRequest>> holders;  // handlers that keep the set
  Dialog dialog(nullptr);
  bool failed = false;
  DWORD answered = 0;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          CModalScript::Key(VK_F6);
                          ASSERT_TRUE(Pump([&] { return tracers.m_requests.size() == 1; }));
                          // Three extra holders besides the scripted tracers and the dialog keep
                          // the count at five or more. They are not released during the run, so
                          // the set can end only through the completion limit.
                          holders.assign(3, tracers.m_requests[0]);
                          tracers.Answer(0);
                          ASSERT_TRUE(Pump([&] { return d.IsRestartRequested(); }));
                          // Time stands still unless the test advances it, so this is the moment
                          // from which both the 7100 ms and the 10000 ms below are measured. The
                          // unsigned difference stays right even if the tick wraps.
                          answered = m_timers.Now();
                          // The completion checks every 3500 ms find it held; Enter stays ignored.
                          ASSERT_TRUE(AdvanceUntil([&] { return m_timers.Now() - answered >= 7100; }));
                          EXPECT_TRUE(d.IsRequestCurrent());
                          CModalScript::Key(VK_RETURN);
                          Pump([] { return true; });
                          ASSERT_NE(CModalScript::FrontPage<Dialog>(), nullptr);
                          // Hands over to the script steps. Time is advanced past the limit there,
                          // so that the box opening then can be met by the next step.
                          failed = true;
                        },
                        {{"given up", [&] { return failed; },
                          [&] {
                            Dialog& d = *CModalScript::FrontPage<Dialog>();
                            // With checks every 3500 ms, those at 3500 and 7000 are still within
                            // kCompletionLimitMs; the one at about 10500 is the first beyond 10000
                            // and gives the set up.
                            EXPECT_TRUE(AdvanceUntil([&] { return !d.IsRequestCurrent(); }));
                          }},
                         BoxTitled("Sonic Tracer Error", [] { CModalScript::Key(VK_RETURN); }),
                         {"usable again",
                          [&] { return CModalScript::FrontPage<Dialog>() != nullptr && !CModalScript::FrontBox(); },
                          [&] {
                            Dialog& d = *CModalScript::FrontPage<Dialog>();
                            EXPECT_FALSE(d.IsRequestCurrent());
                            EXPECT_FALSE(d.IsRestartRequested());
                            // A lower bound only, since the limit is noticed at a timer check and
                            // not at the exact millisecond.
                            EXPECT_GE(m_timers.Now() - answered, Dialog::kCompletionLimitMs);
                            ASSERT_TRUE(AdvanceUntil([&] { return !d.IsMessageShown(); }));
                            CModalScript::Key(VK_RETURN);
                          }}}),
            IDOK);
}

// RefreshConnectionState draws nothing while a set runs, so a change arriving meanwhile must be
// caught up at the end and not lost.
TEST_F(ZB655ConnectionsDialogTest, ATracerChangeDuringASetIsDrawnWhenTheSetCompletes) {
  Present({31});
  sensors::testing::CScriptedRequests tracers{Dialog::kSetLeft, Dialog::kSetRight};
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          CModalScript::Key(VK_F1);
                          ASSERT_TRUE(Pump([&] { return tracers.m_requests.size() == 1; }));
                          Present({27});
                          PublishSimpleUIEvent(Dialog::kPresentDevicesChanged, 0);
                          // Gives the event the chance to be handled, so that the unchanged
                          // caption below means deferred and not merely undelivered.
                          Pump([] { return true; });
                          // Deferred while the set runs.
                          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Set\nLeft");
                          AnswerAndLetGo(tracers, 0);
                          ASSERT_TRUE(AdvanceUntil([&] { return !d.IsRequestCurrent(); }));
                          // No second event was published, so the new captions can come only from
                          // the redraw at the set's completion.
                          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set\nRight");
                          ASSERT_TRUE(AdvanceUntil([&] { return !d.IsMessageShown(); }));
                          CModalScript::Key(VK_RETURN);
                        }),
            IDOK);
}

TEST_F(ZB655ConnectionsDialogTest, ASetWithoutAnswerEndsAtItsTimeOutAndEscCancelsARunningOne) {
  Present({31});
  sensors::testing::CScriptedRequests tracers{Dialog::kSetLeft, Dialog::kSetRight};
  {
    Dialog dialog(nullptr);
    EXPECT_EQ(
        Run<Dialog>(dialog,
                    [&](Dialog& d) {
                      CModalScript::Key(VK_F1);
                      ASSERT_TRUE(Pump([&] { return tracers.m_requests.size() == 1; }));
                      // Still running just before the time-out, over after it.
                      ASSERT_TRUE(AdvanceUntil(
                          [&] { return m_timers.Now() - tracers.m_requests[0]->GetCreatedTick() >= 10000; }));
                      // Reaching 10000 ms does not yet end the set; the end comes with a later
                      // tick.
                      EXPECT_TRUE(d.IsRequestCurrent());
                      ASSERT_TRUE(AdvanceUntil([&] { return !d.IsRequestCurrent(); }));
                      ASSERT_EQ(tracers.m_updates.size(), 1u);
                      // The update carries 0 and the request's id, which is how the handlers learn
                      // which set to drop.
                      EXPECT_EQ(tracers.m_updates[0], (std::pair<LONG, DWORD>{0, tracers.m_requests[0]->GetId()}));
                      // A late answer changes nothing.
                      tracers.Answer(0);
                      Pump([] { return true; });
                      EXPECT_FALSE(d.IsRestartRequested());
                      ASSERT_TRUE(AdvanceUntil([&] { return !d.IsMessageShown(); }));
                      CModalScript::Key(VK_RETURN);
                    }),
        IDOK);
  }
  // Only the updates are cleared. The first request stays in m_requests, which is why the second
  // part waits for a size of 2 and looks at index 1.
  tracers.m_updates.clear();
  // Taken between the two dialogs, as the baseline for the window check at the end.
  const size_t windows = host::CountLiveWindows();
  {
    Dialog dialog(nullptr);
    EXPECT_EQ(Run<Dialog>(dialog,
                          [&](Dialog&) {
                            CModalScript::Key(VK_F6);
                            ASSERT_TRUE(Pump([&] { return tracers.m_requests.size() == 2; }));
                            CModalScript::Key(VK_ESCAPE);
                          }),
              IDCANCEL);
    // Checked while the dialog object still exists, so the cancel must come from the Esc handling
    // and not from the destructor.
    ASSERT_EQ(tracers.m_updates.size(), 1u);
    EXPECT_EQ(tracers.m_updates[0], (std::pair<LONG, DWORD>{0, tracers.m_requests[1]->GetId()}));
  }
  // The "Setting" message outlives the dialog for the rest of its minimum time; its timer may
  // reach the timer thread late, so the tick moves on until the message has gone.
  EXPECT_TRUE(Pump([&] {
    // Each look at the condition moves time on by 100 ms, so a timer armed late still gets to
    // expire.
    m_timers.Advance(100);
    return host::CountLiveWindows() <= windows;
  }));
}

// The bus side of a set as the program has it: the CAN bus listener, which answers the set
// requests and has detection give the tracer its new identifier, on a memory CAN bus with an
// emulated sonic tracer that the test plugs in. The test thread plays the I/O manager thread:
// Run hands the listener what the bus queued for it (the requests among them), delivers the
// frames and beats on the driven tick.
class CTracerBus {
 public:
  // The stack is built on the listener node's router, so the node must exist by then; the member
  // order below sees to that. The timers belong to the caller and must outlive this object.
  explicit CTracerBus(ui::testing::CDrivenWindowTimers& timers) : m_timers(timers) {
    m_stack =
        std::make_shared<CJ1939_ControlBoxHandlerStack>(m_listenerNode.router, 2, 0xF7, "", CSoftwareVersionRecord{});
    m_listener.Connect(m_stack);
  }
  // The tracer leaves the bus before the listener is disconnected from its stack, and both happen
  // before the members are destroyed.
  ~CTracerBus() {
    m_tracer.reset();
    m_listener.Connect(nullptr);
  }
  // Until this is called the sensor node is on the network without a tracer. A second call would
  // replace the first tracer with a new one.
  void PlugInTracer() { m_tracer.emplace(m_sensorNode); }
  // 10 ms epochs; a plugged-in tracer measures every 50 ms.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      // t starts at 0 in each call, so every call begins with a measurement: Run(100) measures at
      // 0 and 50, Run(300) six times.
      if (m_tracer && t % 50 == 0) m_tracer->Measure();
      // The order within an epoch counts: time moves first, then frames are delivered, then the
      // listener works off its queue and gets its heartbeat with the new tick. The last Pump
      // delivers what the listener sent in reply, within the same epoch.
      m_timers.Advance(10);
      m_net.Epoch();
      m_net.Pump();
      // The call in the condition does the work; the loop empties the queue and stops at the first
      // false.
      while (m_listener.ProcessNextMessage()) {
      }
      m_listener.ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_timers.Now()));
      m_net.Pump();
    }
  }
  // Null until a tracer is plugged in, so callers dereference it only after PlugInTracer.
  const testing_zb655::CEmulatedZB655* Tracer() const { return m_tracer ? &m_tracer->m_tracer : nullptr; }

 private:
  ui::testing::CDrivenWindowTimers& m_timers;
  CIOManager m_ioManager;  // the listener's proxy thread, never started: Run plays it
  testing_can::CMemoryCANNetwork m_net;
  // Both nodes are references into m_net, which therefore has to be declared, and so constructed,
  // before them.
  testing_can::CMemoryCANNetwork::Node& m_listenerNode = m_net.AddNode();
  testing_can::CMemoryCANNetwork::Node& m_sensorNode = m_net.AddNode();
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_stack;
  CCanBusListener m_listener{[] { return CPresentDeviceFacts{}; }};
  std::optional<testing_zb655::CZB655OnTheBus> m_tracer;
};

// Returns an empty string when the control is missing or of another class, so a comparison with a
// bitmap number fails instead of crashing.
std::string ShownDiagram(const Dialog& d) {
  auto* diagram = dynamic_cast<CDiagramStatic*>(CWnd::FromHandlePermanent(::GetDlgItem(d.m_hWnd, Dialog::kDiagram)));
  std::string kind, bitmap;
  if (diagram) diagram->Describe(&kind, &bitmap);
  return bitmap;
}

// The same path as the scripted set, but the answer, the restart and the presence change come from
// the real listener; the test publishes none of them.
TEST_F(ZB655ConnectionsDialogTest, OnTheBusATracerPluggedInIsSetToTheRightAndShownThere) {
  Present({});
  // Declared before the dialog, so the bus is still there when the dialog is destroyed.
  CTracerBus bus(m_timers);
  bus.Run(CCanBusListener::kStartupPeriodMs + 500);  // from now on the listener announces changes
  CTraceCapture trace;
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          // No tracer: the empty picture and no keys.
                          EXPECT_EQ(ShownDiagram(d), "479");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "");
                          // One on its factory identifier: either side may be set.
                          bus.PlugInTracer();
                          bus.Run(300);
                          ASSERT_TRUE(Pump([] { return CModalScript::SoftkeyCaption(5) == "Set\nRight"; }));
                          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Set\nLeft");
                          EXPECT_EQ(ShownDiagram(d), "479");

                          CModalScript::Key(VK_F6);
                          const DWORD pressed = m_timers.Now();
                          // Nothing moves on the bus unless Run is called. 600 ms is enough for
                          // the answer and the new identifier, yet below the message's 1000 ms
                          // minimum and the 3500 ms restart wait, so message and request must both
                          // still be there below.
                          bus.Run(600);
                          Pump([] { return true; });
                          EXPECT_TRUE(d.IsRestartRequested()) << "the listener answered the set";
                          EXPECT_EQ(bus.Tracer()->m_uIdentifier, 2) << "the tracer moved to the right";
                          // "Setting" for at least its minimum time, and the set holds until the
                          // handlers have let go of the request.
                          EXPECT_TRUE(d.IsMessageShown());
                          EXPECT_TRUE(d.IsRequestCurrent());
                          // The completion timer reaches the timer thread in its own time.
                          EXPECT_TRUE(Pump([&] {
                            // Both sides have to progress here: Run moves time and the bus, while
                            // the surrounding Pump handles what the timer thread sends to the
                            // dialog.
                            bus.Run(100);
                            return !d.IsRequestCurrent();
                          }));
                          // Measured from the key press, which comes before the answer, so a full
                          // restart wait after the answer always satisfies it.
                          EXPECT_GE(m_timers.Now() - pressed, Dialog::kRestartWaitMs);
                          // Shows that the set ended because the request was released and not
                          // because the completion limit ran out.
                          EXPECT_FALSE(trace.Contains("still held after its answer"));
                          // Drawn under its new side: only the left may still be set.
                          EXPECT_EQ(ShownDiagram(d), "478");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Set\nLeft");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "");
                          ASSERT_TRUE(AdvanceUntil([&] { return !d.IsMessageShown(); }));
                          CModalScript::Key(VK_RETURN);
                        }),
            IDOK);
  // One entry, device 28 with model 26 (kRightDevice and kTracerModel): the tracer is listed on
  // the right and no longer as unassigned.
  EXPECT_EQ(GetPresentDevices().ToText(), "((28, 26))");
}

}  // namespace
}  // namespace setup
