// The excavator's bench rotation and set direction dialog headless, with the handler played by
// the test: both captions' screens by guidance method, one request for OK (a second OK sends
// nothing), success that closes and publishes the direction change, a failure that leaves the
// request running, Esc that cancels the running request, and the direction method key.

#include "Kelvor/dialogs/bench/BenchRotationDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/MachineCodes.h"

namespace bench {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = C2DHexBenchRotationDialog;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Waits by pumping messages until the condition holds; the result tells whether it did, so callers
// can assert on it.
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
std::string Text(int id) {
  CWnd* control = Front()->GetDlgItem(id);
  if (!control) return "<none>";
  CString text;
  control->GetWindowText(text);
  return std::string(text);
}
bool Shown(int id) {
  CWnd* control = Front()->GetDlgItem(id);
  return control && control->IsWindowVisible();
}

// The handler of the direction requests: every request and cancel update, and every
// configuration change.
class CDirectionHandler : public CMessageTrigger {
 public:
  // Subscribes in the constructor and unsubscribes the same three message types in the destructor,
  // so the bus holds no handler from a finished test.
  CDirectionHandler() {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
    SubscribeToMessage<CChange>(this);
  }
  ~CDirectionHandler() override {
    UnsubscribeFromMessage<CRequest>(this);
    UnsubscribeFromMessage<CRequestUpdate>(this);
    UnsubscribeFromMessage<CChange>(this);
  }
  using CMessageTrigger::ProcessMessage;
  // Cancelling the timeout leaves the outcome to the test: the request ends by Answer or by Esc,
  // not because the driven timers were advanced. Keeping the shared pointer lets a test inspect
  // the request after the dialog has dropped it.
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    request->GetTimeoutMessage()->Cancel();
    m_requests.push_back(request);
  }
  // An update without a request is recorded with id 0, so it shows up as a mismatch in the
  // comparison instead of crashing the handler.
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override {
    m_updates.push_back({update->m_lUpdateKind, update->m_pRequest ? update->m_pRequest->GetId() : 0});
  }
  void ProcessMessage(std::shared_ptr<const CChange> change) override {
    m_changes.push_back(static_cast<int>(change->GetEvent()));
  }
  // Answers the latest request, so at least one must have arrived; tests check the count or press
  // OK first.
  void Answer(LONG status) const { RespondToRequest(m_requests.back(), status); }
  std::vector<std::shared_ptr<const CRequest>> m_requests;
  std::vector<std::pair<LONG, DWORD>> m_updates;
  std::vector<int> m_changes;
};

class BenchRotationDialogTest : public ::testing::Test {
 protected:
  // The settings keys are declared before anything is written under them. Method 14 with a first
  // memory of 0.02 and -0.01 is the starting point: the positive grade and the negative cross
  // slope lead to the two different glyphs that the method 14 case expects.
  void SetUp() override {
    DeclareVerticalGuidanceSettingsKeys();
    SetMethod(14);
    store::CChangeSet changes;
    m_guidance.SetDualSlopeMemories({{0.02, -0.01}, {0, 0}}, &changes);
  }
  // A progress message outlives its dialog until the end of its minimum time.
  void TearDown() override {
    // Advances in steps of 50 ms until more than 2500 ms have passed and no message is left on
    // screen. That exceeds the two minimum times of 1000 ms a cancelled dialog can need, so
    // nothing carries over into the next test.
    int advanced = 0;
    Pump([&] {
      m_timers.Advance(50);
      advanced += 50;
      return advanced > 2500 && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
  }
  int Changes(int change) const {
    return static_cast<int>(std::count(m_handler.m_changes.begin(), m_handler.m_changes.end(), change));
  }
  void SetMethod(int method) const {
    store::CChangeSet changes;
    m_guidance.SetVerticalGuidanceMethod(method, &changes);
  }
  // The script has to exist before DoModal, which does not return until the dialog closes; the
  // steps run from inside that call. Afterwards a stuck or unfinished step fails the test, so
  // expectations inside a step cannot be skipped unnoticed.
  INT_PTR Run(UINT caption, std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    Dialog dialog(caption, m_screen.GetWindow());
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // Waits for the sheet to be visible as well as for the page to exist, since the steps read
  // visibility and a child of a hidden window does not count as visible.
  static CScriptStep Opened(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); }, act};
  }
  // Each poll moves the driven clock on by 50 ms, so the minimum times pass without real waiting.
  // A dialog that has closed also ends the wait, and Front() is therefore tested before it is
  // used.
  bool WaitOutMessage() {
    return Pump([this] {
      m_timers.Advance(50);
      return !Front() || !Front()->IsProgressShown();
    });
  }

  // Members are built in this order and destroyed in reverse, so the handler is the last to
  // subscribe and the first to go, while the screen, registry and timers still exist.
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eExcavator};
  const CVerticalGuidanceSettings m_guidance{};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  CDirectionHandler m_handler;
};

// Runs the dialog once for each row of the table, giving the three methods the bench rotation
// screen knows and one row for the set direction screen. An empty methodKey means that the last
// soft key has no caption.
TEST_F(BenchRotationDialogTest, EachCaptionAndMethodFillsItsScreen) {
  const struct {
    UINT caption;
    int method;
    const char* title;
    const char* text;
    const char* value;
    const char* second;  // nullptr: hidden
    bool heading;
    const char* methodKey;
  } cases[] = {
      {226, 14, "Bench Rotation", "Rotate the machine to face the direction of the grade to be worked.",
       "Grade ( %lgrade )", "Cross slope\n    ( %lnegcross )", true, ""},
      {226, 13, "Bench Rotation", "Rotate the machine to face the direction of the slope to be worked.",
       "Grade ( %level )", nullptr, true, ""},
      {226, 15, "Bench Rotation", "Rotate the machine to face the direction of the profile to be worked.",
       "Profile Direction", nullptr, true, ""},
      {252, 14, "Set Direction", "Rotate the machine to face the direction of the grade to be worked.", "Mainfall",
       "Cross slope", false, "Method:\nDirection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // Set before the dialog runs, because the screen is filled once, when the dialog opens.
    SetMethod(c.method);
    Run(c.caption, {Opened([&] {
          CString title;
          Front()->GetDialogSheet().GetWindowText(title);
          EXPECT_EQ(std::string(title), c.title);
          EXPECT_EQ(Front()->GetMode(), c.caption == 226 ? 0 : 1);
          EXPECT_EQ(Shown(Dialog::kHeading), c.heading);
          // The set direction screen hides the heading without giving it a text, so an empty
          // string is expected there.
          EXPECT_EQ(Text(Dialog::kHeading), c.heading ? "Bench Rotation Initiated" : "");
          EXPECT_EQ(Text(Dialog::kText), c.text);
          EXPECT_EQ(Text(Dialog::kPrompt), "Press OK to accept or Esc to cancel.");
          EXPECT_EQ(Text(Dialog::kValue), c.value);
          EXPECT_EQ(Shown(Dialog::kSecondValue), c.second != nullptr);
          if (c.second) {
            EXPECT_EQ(Text(Dialog::kSecondValue), c.second);
          }
          EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kMethodKey), c.methodKey);
          // The pictures are compared for the two rows with method 14, one for each caption; the
          // caption then picks the reference file.
          if (c.method == 14) {
            // The soft keys draw once their own paint messages have gone through.
            ui::testing::CDrivenWindowTimers::PumpUntil([] { return false; }, 300);
            CModalScript::Paint();
            host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/bench/" +
                                                   (c.caption == 226 ? "bench_rotation.png" : "set_direction.png"));
          }
          // No request has been sent, so Esc closes the dialog immediately and the loop can go on
          // to the next row.
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

// Follows the whole successful path in one step: OK, a repeated OK, an answer meant for another
// request and then the right one.
TEST_F(BenchRotationDialogTest, OkSendsOneRequestAndItsSuccessClosesTheDialog) {
  const INT_PTR result = Run(226, {Opened([&] {
                               CModalScript::Key(VK_RETURN);
                               ASSERT_EQ(m_handler.m_requests.size(), 1u);
                               EXPECT_EQ(m_handler.m_requests[0]->GetType(), 73);
                               EXPECT_EQ(m_handler.m_requests[0]->GetArgument(), 2);
                               EXPECT_EQ(m_handler.m_requests[0]->GetTimeoutMessage()->GetInterval(), 10000u);
                               EXPECT_EQ(Front()->GetProgressText(), "Benching ...\nPress Esc to cancel.");
                               // The first OK has set the request-sent flag, so this one returns
                               // before anything is published.
                               CModalScript::Key(VK_RETURN);
                               EXPECT_EQ(m_handler.m_requests.size(), 1u) << "a second OK sends nothing";
                               // An answer to another request changes nothing.
                               PublishResponseFor(m_handler.m_requests[0]->GetId() + 1000, eResponseDone);
                               // This answer carries the id of the current request, so the dialog
                               // publishes its change and closes with IDOK.
                               m_handler.Answer(eResponseDone);
                             })});
  EXPECT_EQ(result, IDOK);
  // Exactly one change is expected, which also shows that the answer with the foreign id published
  // none.
  EXPECT_EQ(Changes(62), 1);
  EXPECT_TRUE(m_handler.m_updates.empty()) << "a finished request is not cancelled";
}

// Both conditions are needed for request 79: the registry marks the machine as 3D-lite, and 16 is
// the lowest method in the accepted range of 16 to 19.
TEST_F(BenchRotationDialogTest, OnA3DLiteMachineInAPlaneMethodOkSetsTheDirection) {
  m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::Is3DLite, true);
  SetMethod(16);
  Run(252, {Opened([&] {
        CModalScript::Key(VK_RETURN);
        ASSERT_EQ(m_handler.m_requests.size(), 1u);
        EXPECT_EQ(m_handler.m_requests[0]->GetType(), 79);
        EXPECT_EQ(Front()->GetProgressText(), "Setting Direction...\nPress Esc to cancel.");
        CModalScript::Key(VK_ESCAPE);
        // Esc leaves the dialog open until its messages have had their time, so the clock has to
        // be moved on here for the modal run to end.
        EXPECT_TRUE(WaitOutMessage());
      })});
}

// Needs two steps, because the failure has to go through the message queue before its lack of
// effect can be checked.
TEST_F(BenchRotationDialogTest, AFailureLeavesTheDialogOpenWithItsProgressAndEscCancelsTheRequest) {
  const INT_PTR result = Run(226, {Opened([&] {
                                     CModalScript::Key(VK_RETURN);
                                     m_handler.Answer(eResponseFailed);
                                   }),
                                   {"the failure handled",
                                    [] {
                                      // The dialog has taken every bus message posted to it.
                                      MSG msg;
                                      // Looks for a waiting message with number 0x9000 and leaves
                                      // it in the queue, so the dialog still receives it. The step
                                      // begins once none is left.
                                      return !PeekMessage(&msg, nullptr, 0x9000, 0x9000, PM_NOREMOVE);
                                    },
                                    [&] {
                                      // A failure must not open a message box; the dialog is
                                      // expected to stay in front with its progress text
                                      // unchanged.
                                      EXPECT_EQ(CModalScript::FrontBox(), nullptr);
                                      ASSERT_NE(Front(), nullptr);
                                      EXPECT_TRUE(Front()->IsRequestSent());
                                      EXPECT_EQ(Front()->GetProgressText(), "Benching ...\nPress Esc to cancel.");
                                      // The failure did not clear the request-sent flag, so OK is
                                      // still ignored and the count stays at one.
                                      CModalScript::Key(VK_RETURN);
                                      EXPECT_EQ(m_handler.m_requests.size(), 1u)
                                          << "the failed request is still current";
                                      CModalScript::Key(VK_ESCAPE);
                                      EXPECT_TRUE(WaitOutMessage());
                                    }}});
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(m_handler.m_updates.size(), 1u);
  // The single update has kind 0 and the id of the request that failed, which shows that the
  // request was still held when Esc was pressed.
  EXPECT_EQ(m_handler.m_updates[0], std::make_pair(LONG{0}, m_handler.m_requests[0]->GetId()));
  // The direction change is published on success alone, so a failed and cancelled request must
  // leave the count at zero.
  EXPECT_EQ(Changes(62), 0);
}

TEST_F(BenchRotationDialogTest, TheDirectionMethodKeyLeavesWithItsResult) {
  // F6 is the sixth function key and so matches soft key index 5, counted from zero. The dialog
  // ends with 8 instead of IDOK or IDCANCEL, which lets the caller tell this way out from the
  // others.
  EXPECT_EQ(Run(252, {Opened([] { CModalScript::Key(VK_F6); })}), Dialog::kMethodChosen);
  // The bench rotation has no such key.
  EXPECT_EQ(Run(226, {Opened([] {
                  CModalScript::Key(VK_F6);
                  // The dialog must still be in front after F6, since mode 0 ignores the key. Esc
                  // then closes it, and the IDCANCEL result confirms that the key had not ended it
                  // earlier.
                  ASSERT_TRUE(Front() != nullptr);
                  CModalScript::Key(VK_ESCAPE);
                })}),
            IDCANCEL);
}

}  // namespace
}  // namespace bench
