// The sonic tracer connections dialog held against what it is meant to do: its texts and the
// main window's open notice, the keys that do nothing, the answers to a set taken once, a set
// that a handler still holds after the restart wait, and a set that no handler takes. Time
// moves only by the driven window-timer tick.

#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/setup/testing/ZB655ConnectionsDialogTest.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "devices/framework/DeviceCommand.h"

namespace setup {
namespace {

using testing::CModalScript;
using ui::testing::BoxTitled;
using Dialog = CZB655ConnectionsDialog;
using UIEvents = CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>>;

class ZB655ConnectionsWordsCheckTest : public testing::CZB655ConnectionsDialogTest {
 protected:
  // The open notices (simple UI event 78) published so far, by their parameter.
  static std::vector<unsigned int> OpenNotices(const UIEvents& events) {
    std::vector<unsigned int> notices;
    for (const auto& event : events.All())
      if (static_cast<unsigned int>(event->GetEvent()) == 78) notices.push_back(event->GetParam());
    return notices;
  }
  static std::string SheetCaption(Dialog& dialog) {
    char text[128] = {};
    ::GetWindowText(dialog.GetDialogSheet().m_hWnd, text, sizeof text);
    return text;
  }
  static std::string ProgressText() {
    std::string text, secondary;
    CActionMessageWindow::GetTopmostShownTexts(&text, &secondary);
    return text;
  }
};

TEST_F(ZB655ConnectionsWordsCheckTest, ItSaysWhatToDoTellsTheMainWindowAndOnlyTheSideKeysSend) {
  Present({31});
  sensors::testing::CScriptedRequests tracers{0, 1000};
  UIEvents events;
  {
    Dialog dialog(nullptr);
    Pump([&] { return !OpenNotices(events).empty(); });
    EXPECT_EQ(OpenNotices(events), std::vector<unsigned int>{1});
    EXPECT_EQ(Run<Dialog>(dialog,
                          [&](Dialog& d) {
                            EXPECT_EQ(SheetCaption(d), "ZB655 Connections");
                            EXPECT_EQ(
                                ui::testing::ControlText(d, 538),
                                "Connect one ZB655 and disconnect the other, if present. Press 'Set Left' or "
                                "'Set Right' for the connected ZB655.\n\nRepeat for the other ZB655, if present.");
                            for (BYTE key : {VK_F2, VK_F3, VK_F4, VK_F5}) CModalScript::Key(key);
                            Pump([] { return true; });
                            EXPECT_TRUE(tracers.m_requests.empty());
                            EXPECT_FALSE(d.IsRequestCurrent());
                            CModalScript::Key(VK_ESCAPE);
                          }),
              IDCANCEL);
  }
  Pump([&] { return OpenNotices(events).size() >= 2; });
  EXPECT_EQ(OpenNotices(events), (std::vector<unsigned int>{1, 0}));
}

// Each set is answered once: a second answer for the same request neither opens a second box nor
// restarts the handlers again, and the failure box says what failed.
TEST_F(ZB655ConnectionsWordsCheckTest, AnAnswerIsTakenOnceAndAFailureSaysWhatFailed) {
  const struct {
    LONG first, second;
    size_t restarts;
    bool box;
  } cases[] = {{1, 1, 0, true}, {1, 0, 0, true}, {0, 1, 1, false}, {0, 0, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " then " << c.second);
    Present({31});
    sensors::testing::CScriptedRequests tracers{Dialog::kSetLeft, Dialog::kSetRight};
    CPublishedMessages<CManualRestart> restarts;
    Dialog dialog(nullptr);
    bool answered = false;
    int boxes = 0;
    const CQM_MessageBox* firstBox = nullptr;
    std::string title, text, whatToDo;
    std::vector<testing::CScriptStep> further;
    if (c.box)
      further.push_back(BoxTitled("Sonic Tracer Error", [&] {
        ++boxes;
        firstBox = CModalScript::FrontBox();
        title = CModalScript::FrontBox()->GetTitle();
        text = CModalScript::FrontBox()->GetMessageText();
        whatToDo = CModalScript::FrontBox()->GetWhatToDoText();
        CModalScript::Key(VK_RETURN);
      }));
    // The tick moves on from the script's own looks, so that a box that should not come is seen
    // in front instead of holding a wait.
    further.push_back({"set ended",
                       [&] {
                         if (const CQM_MessageBox* box = CModalScript::FrontBox()) return box != firstBox;
                         Dialog* d = CModalScript::FrontPage<Dialog>();
                         m_timers.Advance(100);
                         return answered && d && !d->IsRequestCurrent() && !d->IsMessageShown();
                       },
                       [&] {
                         if (CModalScript::FrontBox()) FAIL() << "a second box for one set";
                         EXPECT_EQ(restarts.Count(), c.restarts);
                         CModalScript::Key(VK_RETURN);
                       }});
    EXPECT_EQ(Run<Dialog>(
                  dialog,
                  [&](Dialog&) {
                    CModalScript::Key(VK_F6);
                    ASSERT_TRUE(Pump([&] { return tracers.m_requests.size() == 1; }));
                    tracers.Answer(c.first);
                    tracers.Answer(c.second);
                    tracers.m_requests.clear();  // a handler lets go of what it answered
                    answered = true;
                  },
                  std::move(further)),
              IDOK);
    EXPECT_EQ(boxes, c.box ? 1 : 0);
    if (c.box) {
      EXPECT_EQ(title, "Sonic Tracer Error");
      EXPECT_EQ(text, "The sonic tracer could not be set. Check the sonic tracer connection.");
      EXPECT_EQ(whatToDo, "Press OK to continue.");
    }
  }
}

// After the restart wait the set ends only when no handler holds the request any more.
TEST_F(ZB655ConnectionsWordsCheckTest, ASetStillHeldByAHandlerIsNotEndedByTheRestartWait) {
  Present({31});
  sensors::testing::CScriptedRequests tracers{Dialog::kSetLeft, Dialog::kSetRight};
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          CModalScript::Key(VK_F1);
                          ASSERT_TRUE(Pump([&] { return tracers.m_requests.size() == 1; }));
                          tracers.Answer(0);
                          ASSERT_TRUE(Pump([&] { return d.IsRestartRequested(); }));
                          // The test's handler still holds the request (tracers.m_requests) past
                          // two restart waits.
                          const DWORD answered = m_timers.Now();
                          ASSERT_TRUE(AdvanceUntil([&] { return m_timers.Now() - answered >= 7100; }));
                          Pump([] { return true; });
                          EXPECT_TRUE(d.IsRequestCurrent());
                          tracers.m_requests.clear();
                          ASSERT_TRUE(AdvanceUntil([&] { return !d.IsRequestCurrent() && !d.IsMessageShown(); }));
                          CModalScript::Key(VK_RETURN);
                        }),
            IDOK);
}

// A set that no handler takes is answered by the time-out machinery after 10000 ms, and that
// answer is a failure.
TEST_F(ZB655ConnectionsWordsCheckTest, ASetNoHandlerTakesFailsAtItsTimeOut) {
  Present({31});
  CPublishedMessages<CRequest> requests;
  Dialog dialog(nullptr);
  bool timedOut = false;
  EXPECT_EQ(Run<Dialog>(
                dialog,
                [&](Dialog& d) {
                  CModalScript::Key(VK_F1);
                  ASSERT_TRUE(Pump([&] { return requests.Count() == 1; }));
                  EXPECT_EQ(ProgressText(), "Setting");
                  const DWORD sent = requests.Last()->GetCreatedTick();
                  ASSERT_TRUE(AdvanceUntil([&] { return m_timers.Now() - sent >= 9900; }));
                  Pump([] { return true; });
                  EXPECT_TRUE(d.IsRequestCurrent());
                  EXPECT_EQ(CModalScript::FrontBox(), nullptr);
                  timedOut = true;
                  m_timers.Advance(200);
                },
                {BoxTitled("Sonic Tracer Error"),
                 {"usable again",
                  [&] { return timedOut && CModalScript::FrontPage<Dialog>() != nullptr && !CModalScript::FrontBox(); },
                  [&] {
                    Dialog& d = *CModalScript::FrontPage<Dialog>();
                    EXPECT_FALSE(d.IsRequestCurrent());
                    EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Set\nLeft");
                    ASSERT_TRUE(AdvanceUntil([&] { return !d.IsMessageShown(); }));
                    CModalScript::Key(VK_RETURN);
                  }}}),
            IDOK);
}

}  // namespace
}  // namespace setup
