// The receiver tests: one command outstanding at a time, the answer texts by response status,
// the receiver's own text cleaned, Esc cancelling, and the place key of a two-receiver machine.

#include <gtest/gtest.h>

#include <string>

#include "Kelvor/dialogs/diagnostics/ReceiverDiagnosticsDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/StringDiagnosticResponse.h"
#include "devices/testing/GNSSReceiverHandlerRig.h"
#include "host/testing/ScreenReference.h"

namespace diagnostics {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using ui::testing::FrontControlText;
using Dialog = CReceiverDiagnosticsDialog;

// Gives null while the front page is something else, such as the confirmation box, so the step
// conditions below can test it before the dialog is used.
Dialog* Front() { return dynamic_cast<Dialog*>(CModalScript::FrontPage()); }

// Answers the waiting command: the response carries the outstanding request's own id, and a
// non-empty text turns it into a string response. A failed assertion here leaves only this helper,
// so the calling step runs on.
void Respond(LONG status, const std::string& text = std::string()) {
  std::shared_ptr<const CRequest> request = Front()->GetOutstanding();
  ASSERT_NE(request, nullptr);
  std::shared_ptr<const CResponse> response =
      text.empty() ? std::make_shared<const CResponse>(request->GetId(), status)
                   : std::make_shared<const CStringDiagnosticResponse>(request->GetId(), status, text);
  (new CMessage<CResponse>(response))->Publish();
}

// One receiver at place 1 with every option on; the remaining facts keep their defaults, which the
// two-receiver test changes for itself.
SReceiverTestsFacts OneReceiver() {
  SReceiverTestsFacts facts;
  facts.m_places = {1};
  for (bool& option : facts.m_abOptions) option = true;
  return facts;
}

class ReceiverDiagnosticsTest : public ::testing::Test {
 protected:
  // The script has to exist before DoModal, because that call returns only when the dialog has
  // ended and the steps are what drive it. Afterwards no step may be left stuck or unplayed, so a
  // condition that never came true fails the test.
  INT_PTR Run(const SReceiverTestsFacts& facts, std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    Dialog dialog(facts);
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }

  // Members are built in this order and destroyed in reverse, so the screen, registry and
  // resources stand before a dialog opens, and both message collectors outlive every dialog that
  // Run creates.
  ui::testing::CToolkitScreen m_screen;
  CMachineTestRegistry m_registry{23};
  design::testing::CProgramResources m_resources;
  CPublishedMessages<CRequest> m_requests;
  CPublishedMessages<CRequestUpdate> m_updates;
};

TEST_F(ReceiverDiagnosticsTest, AnswersAreCleanedAndCut) {
  EXPECT_EQ(Dialog::AnswerText("a,b,c"), "a, b, c");
  // The carriage return, line feed, escape and delete characters are dropped, while the printable
  // rest of the escape sequence, [2J, stays. The comma still gains its space.
  EXPECT_EQ(Dialog::AnswerText("ID\r\n,\x1b[2J5.1\x7f"), "ID, [2J5.1");
  // An answer of 2000 characters is cut to exactly the maximum, not rejected.
  EXPECT_EQ(Dialog::AnswerText(std::string(2000, 'x')).size(), Dialog::kMaximumOutput);
  // The argument is a code and not a count: 5 gives places 1 and 2, 7 gives 2 and 3, 6 gives 1 and
  // 3, while 1, 3 and 4 stand for the single place of that number. Codes 0 and 8 give an empty
  // set.
  EXPECT_EQ(ReceiverPlaces(5), (std::set<int>{1, 2}));
  EXPECT_EQ(ReceiverPlaces(7), (std::set<int>{2, 3}));
  EXPECT_EQ(ReceiverPlaces(3), (std::set<int>{3}));
  EXPECT_EQ(ReceiverPlaces(6), (std::set<int>{1, 3}));
  EXPECT_EQ(ReceiverPlaces(4), (std::set<int>{4}));
  EXPECT_EQ(ReceiverPlaces(1), (std::set<int>{1}));
  EXPECT_TRUE(ReceiverPlaces(0).empty());
  EXPECT_TRUE(ReceiverPlaces(8).empty());
  EXPECT_TRUE(ReceiverPlaces(0).empty());
}

// Each response status gives its text and ends the wait; while waiting only the command's key
// shows and a further key sends nothing; data for the restart is not its answer.
TEST_F(ReceiverDiagnosticsTest, ResponsesEndTheWaitWithTheirTexts) {
  // One exchange: the key pressed, the type its request must carry, the status and text sent back,
  // and the text the dialog must then show.
  struct SCase {
    BYTE m_key;
    LONG m_kind;
    LONG m_status;
    const char* m_text;
    const char* m_shown;
  };
  // Status 0 and 44 tell acceptance from refusal of the same command, 3 and 5 are two ways to
  // fail, and 43 brings text, which is shown with a space after each comma.
  const SCase cases[] = {
      {VK_F4, 41, 0, "", "The command was successfully sent to the GPS receiver (ACK response)."},
      {VK_F4, 41, 44, "", "The command was rejected by the GPS receiver (NAK response)."},
      {VK_F2, 38, 3, "", "No response received - command canceled."},
      {VK_F2, 38, 5, "", "Command not supported or the port is not open."},
      {VK_F3, 39, 43, "a,b,c", "a, b, c"},
      {VK_F1, 40, 43, "KJ225,5.10", "KJ225, 5.10"},
  };
  // With a single receiver there is no place key, so key 1 is already a command and key 5 stays
  // blank.
  std::vector<CScriptStep> steps{{"open", [] { return Front() != nullptr; },
                                  [] {
                                    EXPECT_EQ(FrontControlText(Dialog::kPrompt),
                                              "Press a softkey to send a command to the GPS receiver.\nThe "
                                              "response will appear below.");
                                    EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Send\nBreak");
                                    EXPECT_EQ(CModalScript::SoftkeyCaption(4), "");
                                  }}};
  // Counts the requests expected so far. Each step captures its own copy, so the third step still
  // compares with 3 when it runs after the loop has ended.
  size_t sent = 0;
  for (const SCase& c : cases) {
    ++sent;
    // The next command starts only when the previous answer has ended its wait; a key pressed
    // earlier would be ignored.
    steps.push_back({std::string("send ") + c.m_shown, [] { return Front() && !Front()->GetOutstanding(); },
                     [this, c, sent] {
                       CModalScript::Key(c.m_key);
                       ASSERT_NE(Front()->GetOutstanding(), nullptr);
                       EXPECT_EQ(Front()->GetOutstanding()->GetType(), c.m_kind);
                       EXPECT_EQ(FrontControlText(Dialog::kOutput), "Sending command to GPS receiver. Please wait ...");
                       // The function key codes are consecutive, so VK_F4 - VK_F1 gives 3, the
                       // index of the fourth softkey.
                       for (int key = 0; key < 6; ++key) {
                         if (CModalScript::SoftkeyCaption(key) != "") {
                           EXPECT_EQ(key, c.m_key - VK_F1) << "only the waiting command's key";
                         }
                       }
                       CModalScript::Key(VK_F3);  // ignored while waiting
                       // The wait lets the request arrive, and the exact count that follows shows
                       // that the extra F3 added none. For the F3 case itself this is a second
                       // press of the same key.
                       ASSERT_TRUE(m_requests.WaitFor(sent));
                       EXPECT_EQ(m_requests.Count(), sent);
                       if (c.m_kind == 41) {
                         Respond(43, "late text");  // data is no restart's answer
                       }
                       Respond(c.m_status, c.m_text);
                     }});
    // The answer is awaited by its text. For the restart this also shows that the earlier data was
    // passed over, since "late text" would never match.
    steps.push_back({std::string("shown ") + c.m_shown, [c] { return FrontControlText(Dialog::kOutput) == c.m_shown; },
                     [c] {
                       EXPECT_EQ(Front()->GetOutstanding(), nullptr);
                       // A single case is also compared with the stored picture. The height test
                       // comes first and prints the rectangle, so a collapsed output control is
                       // told apart from a drawing difference.
                       if (std::string(c.m_shown) == "a, b, c") {
                         CWnd* output = Front()->GetDlgItem(Dialog::kOutput);
                         ASSERT_NE(output, nullptr);
                         EXPECT_TRUE(output->IsWindowVisible());
                         CRect r;
                         output->GetWindowRect(&r);
                         EXPECT_GT(r.Height(), 50) << r.left << "," << r.top << " " << r.Width();
                         CModalScript::Paint();
                         host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                                "/dialogs/diagnostics/receiver_tests_answer.png");
                       }
                     }});
  }
  // Esc is pressed only with nothing outstanding, so it closes the dialog and has no command to
  // cancel.
  steps.push_back(
      {"close", [] { return Front() && !Front()->GetOutstanding(); }, [] { CModalScript::Key(VK_ESCAPE); }});
  Run(OneReceiver(), std::move(steps));
  // Six cases must have given six requests: neither the ignored keys nor the closing Esc sent
  // another.
  EXPECT_EQ(m_requests.Count(), std::size(cases));
  // The first request came from the F4 case. It must name mount 1, the only place in the facts.
  const auto* mounted = dynamic_cast<const CReceiverMountRequest*>(m_requests.All()[0].get());
  ASSERT_NE(mounted, nullptr);
  EXPECT_EQ(mounted->m_lMount, 1);
}

// The hard reset asks first: Esc sends nothing, OK sends it. Esc while it waits cancels it and
// closes the dialog.
TEST_F(ReceiverDiagnosticsTest, HardResetIsConfirmedAndEscCancelsTheWait) {
  // The first Esc answers the confirmation box and leads back to the dialog, while the last one
  // meets a waiting command and ends the dialog. The same key therefore has two effects, depending
  // on what is in front.
  const INT_PTR result =
      Run(OneReceiver(),
          {{"open", [] { return Front() != nullptr; }, [] { CModalScript::Key(VK_F6); }},
           {"asked", [] { return CModalScript::IsBoxUp("Confirm Hard Reset"); }, [] { CModalScript::Key(VK_ESCAPE); }},
           {"not sent", [] { return Front() != nullptr; },
            [this] {
              // Declining must leave no wait and no published request, or the second F6 would not
              // be able to ask again.
              EXPECT_EQ(Front()->GetOutstanding(), nullptr);
              EXPECT_EQ(m_requests.Count(), 0u);
              CModalScript::Key(VK_F6);
            }},
           {"asked again", [] { return CModalScript::IsBoxUp("Confirm Hard Reset"); },
            [] { CModalScript::Key(VK_RETURN); }},
           {"waiting", [] { return Front() && Front()->GetOutstanding(); },
            [] {
              EXPECT_EQ(Front()->GetOutstanding()->GetType(), 42);
              EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Hard\nReset");
              CModalScript::Key(VK_ESCAPE);
            }}});
  EXPECT_EQ(result, IDCANCEL);
  // Cancelling publishes an update that carries the abandoned request itself, which is how a
  // handler knows what to let go.
  ASSERT_TRUE(m_updates.WaitFor(1));
  EXPECT_EQ(m_updates.Last()->m_lUpdateKind, 0);
  EXPECT_EQ(m_updates.Last()->m_pRequest->GetType(), 42);
}

// Two receivers at the left and right: key 1 alternates the prompt and clears the answer.
TEST_F(ReceiverDiagnosticsTest, PlaceKeyAlternatesTheReceivers) {
  SReceiverTestsFacts facts = OneReceiver();
  facts.m_bReceiverNaming = true;
  facts.m_bOneReceiver = false;
  facts.m_places = {1, 2};
  Run(facts, {{"left", [] { return Front() != nullptr; },
               [] {
                 EXPECT_NE(FrontControlText(Dialog::kPrompt).find("Left GPS receiver"), std::string::npos);
                 // With two places key 1 chooses the receiver, so the identity command sits on key
                 // 5 instead of key 1.
                 EXPECT_EQ(CModalScript::SoftkeyCaption(0), "GPS:\nLeft");
                 EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Get\nIdentity");
                 CModalScript::Key(VK_F5);
                 EXPECT_EQ(Front()->GetOutstanding()->GetType(), 40);
                 // Status 0 without any text ends the wait for the identity command too; the place
                 // key is pressed only after that.
                 Respond(0);
               }},
              {"acknowledged", [] { return !Front()->GetOutstanding(); }, [] { CModalScript::Key(VK_F1); }},
              {"right", [] { return Front()->GetSelectedPlace() == 2; },
               [] {
                 EXPECT_NE(FrontControlText(Dialog::kPrompt).find("Right GPS receiver"), std::string::npos);
                 // The acknowledgement shown for the left receiver must be gone, or it would read
                 // as an answer from the right one.
                 EXPECT_EQ(FrontControlText(Dialog::kOutput), "");
                 CModalScript::Key(VK_F1);
               }},
              {"left again", [] { return Front()->GetSelectedPlace() == 1; }, [] { CModalScript::Key(VK_ESCAPE); }}});
}

// The same commands against the receiver's own handler on a test CAN bus: each request the
// dialog publishes is handed to the handler, the scripted receiver answers (or keeps silent),
// and the handler's response gives the dialog's text.
TEST_F(ReceiverDiagnosticsTest, TheReceiverHandlerAnswersOnACANBus) {
  using H = CDessekGPSCANSensorHandler;
  // The rig and the sequence counter live in the test body and Run returns before they end, so the
  // steps may hold them by reference.
  testing_can::CGNSSReceiverHandlerRig rig;
  rig.ConnectReady();
  // The dialog's requests name place 1, which the place test shows as the left receiver; the
  // handler has to stand at that mount for Take to accept them.
  rig.m_pHandler->SetMount(H::eMountLeft);
  rig.m_bStepRequests = true;
  enum EAnswer { eAcknowledge, eRefuse, eSilent, eLine, eIdentity };
  struct SCase {
    BYTE m_key;
    LONG m_kind;
    EAnswer m_answer;
    const char* m_shown;  // empty: the handler's own text, cleaned
  };
  const SCase cases[] = {
      {VK_F4, 41, eAcknowledge, "The command was successfully sent to the GPS receiver (ACK response)."},
      {VK_F4, 41, eRefuse, "The command was rejected by the GPS receiver (NAK response)."},
      {VK_F2, 38, eSilent, "No response received - command canceled."},
      {VK_F3, 39, eLine, ""},
      {VK_F1, 40, eIdentity, "KJ225, 5.10"},
  };
  size_t sent = 0;
  BYTE sequence = 0;
  std::vector<CScriptStep> steps;
  for (const SCase& c : cases) {
    ++sent;
    steps.push_back({"send " + std::to_string(c.m_kind), [] { return Front() && !Front()->GetOutstanding(); },
                     [this, &rig, &sequence, c, sent] {
                       // The request must be published once although F3 is pressed during the
                       // wait. It is then handed to the handler by the test.
                       CModalScript::Key(c.m_key);
                       CModalScript::Key(VK_F3);  // ignored while waiting
                       ASSERT_TRUE(m_requests.WaitFor(sent));
                       ASSERT_EQ(m_requests.Count(), sent);
                       const std::shared_ptr<const CRequest> request = m_requests.Last();
                       EXPECT_EQ(request->GetType(), c.m_kind);
                       ASSERT_TRUE(rig.Take(request)) << "the left receiver's handler takes it";
                       // Each branch plays the receiver's side of one exchange. The handler turns
                       // it into the response that ends the dialog's wait, so no status is set
                       // here by hand.
                       switch (c.m_answer) {
                         case eAcknowledge: rig.AnswerTransfer(H::kResetType); break;
                         case eRefuse: rig.Deliver(rig.m_receiver.Response(0, H::kResetType, 0x06)); break;
                         // Nothing is delivered. The check lies 200 ms beyond the text request
                         // timeout, so the handler itself gives up and the dialog shows that no
                         // response came.
                         case eSilent: rig.Check(H::kTextRequestTimeoutMs + 200); break;
                         case eLine: {
                           testing_can::CGNSSEpoch epoch;
                           epoch.sequence = sequence++;
                           rig.DeliverEpoch(epoch);
                           break;
                         }
                         case eIdentity:
                           // The identity text is delivered before the transfer is answered, and
                           // the dialog must show that text and not a plain acknowledgement.
                           rig.Other(0xEF, {0xD2, 0x00, 0xFF, 0x00, H::kAnswerTextType, 10, 'K', 'J', '2', '2', '5',
                                            ',', '5', '.', '1', '0'});
                           rig.AnswerTransfer(H::kReconnectType);
                           break;
                       }
                       rig.Check(0);
                       // The handler must be free again before the next step hands it another
                       // request.
                       EXPECT_EQ(rig.m_pHandler->GetCurrentRequest(), nullptr) << "answered";
                     }});
    steps.push_back({"shown " + std::to_string(c.m_kind),
                     [&rig, c] {
                       // With an empty expected text the handler's latest logged text is used,
                       // passed through the same cleaning as the dialog's. The test for an empty
                       // log comes first, because back() on an empty vector is undefined.
                       const std::string shown = *c.m_shown || rig.m_textLog.m_vecTexts.empty()
                                                     ? c.m_shown
                                                     : Dialog::AnswerText(rig.m_textLog.m_vecTexts.back());
                       return Front() && !Front()->GetOutstanding() && FrontControlText(Dialog::kOutput) == shown;
                     },
                     [c] {
                       if (!*c.m_shown) {
                         // rfind with position 0 can match only at the start, so this tests a
                         // prefix and leaves the varying rest of the line open.
                         EXPECT_EQ(FrontControlText(Dialog::kOutput).rfind("GPSDIAG:L1OK, L2OK, ", 0), 0u)
                             << FrontControlText(Dialog::kOutput);
                       }
                     }});
  }
  // Esc while a command waits: the handler is told and lets it go.
  const size_t commands = std::size(cases);
  steps.push_back({"wait for a position", [] { return Front() && !Front()->GetOutstanding(); },
                   [this, &rig] {
                     CModalScript::Key(VK_F2);
                     // The five cases have sent five requests, so this one is the sixth. The
                     // constant needs no capture in the lambda.
                     ASSERT_TRUE(m_requests.WaitFor(commands + 1));
                     ASSERT_TRUE(rig.Take(m_requests.Last()));
                     CModalScript::Key(VK_ESCAPE);
                   }});
  const INT_PTR result = Run(OneReceiver(), std::move(steps));
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_TRUE(m_updates.WaitFor(1));
  // The dialog has already closed, so the test passes its update on by hand. The handler must then
  // drop the request it took before Esc.
  rig.m_pHandler->ProcessMessage(m_updates.Last());
  EXPECT_EQ(rig.m_pHandler->GetCurrentRequest(), nullptr);
  EXPECT_EQ(m_requests.Count(), std::size(cases) + 1);
}

}  // namespace
}  // namespace diagnostics
