// The elevation offset dialog headless on the program's resources, with the two electric masts'
// handlers played by the test: both answers awaited, a refusal (result 17) reverting, a mast that
// is not connected refusing before anything is written, Esc while the masts move and answers that
// never come; the sign key.

#include "Kelvor/dialogs/sensors/ElevationOffsetDialog.h"

#include <string>
#include <vector>

#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "Kelvor/dialogs/testing/MastHandlers.h"
#include "Kelvor/machine/MachineMessages.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "devices/handlers/LiftRequests.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "settings/AppSettings.h"

namespace sensors {
namespace {

using setup::testing::CModalScript;
using ui::testing::BoxTitled;
using ui::testing::ControlText;
using Dialog = CElevationOffsetDlg;
constexpr int L = eGuidanceSourceLaser;

// Each test starts from two independent laser masts, both connected, with stored offsets 0.1 on
// the left and 0.2 on the right; the later checks compare against these numbers. A test that needs
// another machine state changes it before it constructs its dialog.
class ElevationOffsetDialogTest : public setup::testing::CSetupDialogTest {
 protected:
  void SetUp() override {
    // The action message's two fonts.
    SetFontFromSpec(5, "Tahoma:16:1:0:0");
    SetFontFromSpec(6, "Tahoma:12:0:0:0");
    DeclareVerticalGuidanceSettingsKeys();
    // Counted before a dialog exists, so that TearDown has a baseline to return to.
    m_nWindows = host::CountLiveWindows();
    store::CChangeSet changes;
    m_settings.SetVerticalGuidanceMethod(eVGMLiftLiftIndependent, &changes);
    m_settings.SetLeftSensorType(L, &changes);
    m_settings.SetRightSensorType(L, &changes);
    // The two sides get different values throughout, so a dialog that reads or writes the wrong
    // side fails a test instead of passing by chance.
    m_settings.SetLeftLaserReferenceOffset(1.0, &changes);
    m_settings.SetRightLaserReferenceOffset(1.1, &changes);
    m_settings.SetLeftLaserLiftVerticalOffset(0.1, &changes);
    m_settings.SetRightLaserLiftVerticalOffset(0.2, &changes);
    changes.Commit();
    m_fakes.Machine().m_bLeftUW755 = m_fakes.Machine().m_bRightUW755 = true;
    // Both masts have to count as connected here, or OK would be refused before a request goes
    // out; the test for that refusal lowers one state again.
    m_records->m_states[Dialog::kLeftMast] = CDeviceHandlerConnectionInfo::eConnected;
    m_records->m_states[Dialog::kRightMast] = CDeviceHandlerConnectionInfo::eConnected;
  }
  // The masts' messages outlive the dialog for the rest of their minimum time.
  void TearDown() override {
    // The timers are run out first and the messages pumped afterwards, because the window count
    // can only fall back once the timed message has closed.
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(100));
    EXPECT_TRUE(Pump([this] { return host::CountLiveWindows() <= m_nWindows; }));
  }
  // Returns whether the condition came true. Tests also pass a condition that is true at once, to
  // let the dialog handle what has just been posted before they read its state.
  static bool Pump(const std::function<bool()>& condition) {
    return ui::testing::CDrivenWindowTimers::PumpUntil(condition);
  }
  // Types the left offset and presses OK: the mast request goes out.
  void Send(Dialog& d, const char* offset, const char* screen = nullptr) {
    d.GetOffsetEdit().SetWindowText(offset);
    // Text set from code does not count as typing, so the modified flag is raised by hand to make
    // the edit look like the operator's entry.
    d.GetOffsetEdit().SetModify(TRUE);
    CModalScript::Key(VK_RETURN);
    // A failed ASSERT leaves only Send, not the calling test. The count of exactly 1 holds because
    // a test calls Send no more than once.
    ASSERT_TRUE(Pump([&] { return m_masts.m_requests.size() == 1; }));
    const auto* request = dynamic_cast<const CVerticalOffsetRequest*>(m_masts.m_requests[0].get());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetType(), LiftRequest::kVerticalOffset);
    // The number must reach the masts as typed: "0.5" goes out as 0.5, neither scaled nor turned
    // into a difference from the stored 0.1.
    EXPECT_DOUBLE_EQ(request->m_dOffset, std::stod(offset));
    // One request covers both masts, so two answers are due to it.
    EXPECT_EQ(d.GetExpectedResponses(), 2);
    EXPECT_TRUE(d.IsMessageShown());
    // The picture is compared only when the caller names a file; the other tests skip the clock
    // advance as well.
    if (screen) {
      // The message flashes: its shown phase.
      m_timers.Advance(600);
      Pump([] { return true; });
      CModalScript::Paint();
      host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/dialogs/" + screen);
    }
  }
  // Reads the stored offsets through the fixture's own settings object and not the dialog's edit,
  // so a value that is merely displayed does not pass for a saved one.
  void ExpectOffsets(double left, double right) {
    EXPECT_DOUBLE_EQ(m_settings.GetLeftLaserLiftVerticalOffset(), left);
    EXPECT_DOUBLE_EQ(m_settings.GetRightLaserLiftVerticalOffset(), right);
  }
  // Answers the newest request. As one request stands for both masts, calling this twice plays the
  // left and the right mast answering in turn.
  void Answer(LONG status) { RespondToRequest(m_masts.m_requests.back(), status); }
  // Waits out the message's minimum time, so that the screen and the window count settle.
  bool WaitOutMessage(Dialog& d) {
    // The clock moves inside the condition in steps of 50, so messages that a timer causes are
    // handled between steps. Returns false if the message never goes away.
    return Pump([&] {
      m_timers.Advance(50);
      return !d.IsMessageShown();
    });
  }

  CMetricDistanceUnits m_metres;
  CRegisteredVerticalGuidanceFakes m_fakes;
  ui::testing::CDrivenWindowTimers m_timers;
  size_t m_nWindows = 0;
  // Holds the requests without answering them, which lets a test look at the dialog before,
  // between and after the two answers.
  testing::CScriptedRequests m_masts{LiftRequest::kVerticalOffset, LiftRequest::kVerticalOffset};
  CVerticalGuidanceSettings m_settings;
};

// With a cross slope sensor on the left, only the right side has an offset to edit, so the dialog
// opens there and both side keys stay blank. It is opened twice, before and after the sonic
// tracer's values are stored.
TEST_F(ElevationOffsetDialogTest, ARightSonicTracerAloneOpensOnTheRightAndNeedsItsBench) {
  {
    store::CChangeSet changes;
    m_settings.SetVerticalGuidanceMethod(eVGMLiftCrossSlope, &changes);
    m_settings.SetLeftSensorType(eGuidanceSourceCrossSlope, &changes);
    m_settings.SetRightSensorType(eGuidanceSourceSonic, &changes);
    changes.Commit();
  }
  // Not benched yet: the dialog says so and closes.
  {
    Dialog dialog(nullptr);
    // The script has to exist before DoModal, which does not return until the dialog has closed.
    CModalScript script({{"bench", [] { return CModalScript::IsBoxUp(" "); },
                          [] {
                            EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), "Bench Required");
                            CModalScript::Key(VK_RETURN);
                          }}});
    // The close without a bench reports IDOK, so the result alone does not tell a caller that
    // nothing could be edited.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  }
  {
    store::CChangeSet changes;
    // These two values are all that separates this run from the first; they come back on the
    // screen as "0.800" and "0.050".
    m_settings.SetRightSonicReferenceOffset(0.8, &changes);
    m_settings.SetRightSonicLiftVerticalOffset(0.05, &changes);
    changes.Commit();
  }
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          EXPECT_EQ(d.GetSide(), Dialog::eRight);
                          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(1), "");
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kSideCaption), "Right Sonic");
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kReference), "0.800");
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kOffset), "0.050");
                          CModalScript::Key(VK_ESCAPE);
                        }),
            IDCANCEL);
  EXPECT_TRUE(m_masts.m_requests.empty());
}

// The first answer takes the count from 2 to 1 and leaves the dialog open; the second closes it
// with IDOK. Only the left offset changes, from 0.1 to 0.5.
TEST_F(ElevationOffsetDialogTest, WithTwoMastsOkWaitsForBothAnswersAndKeepsTheNewOffset) {
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          EXPECT_EQ(d.GetSide(), Dialog::eLeft);
                          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Left");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Right");
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kReference), "1.000");
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kOffset), "0.100");
                          Send(d, "0.5", "elevation_offset_masts.png");
                          Answer(eResponseDone);
                          // The answer has to be handled before the count is read, otherwise it
                          // would still be 2.
                          Pump([] { return true; });
                          EXPECT_EQ(d.GetExpectedResponses(), 1);
                          EXPECT_TRUE(d.IsRequestPending());
                          Answer(eResponseDone);
                        }),
            IDOK);
  ExpectOffsets(0.5, 0.2);
  // Esc during a move shows up as an update to the request, so an empty list means that nothing
  // was cancelled on the way.
  EXPECT_TRUE(m_masts.m_updates.empty());
}

// One refusal outweighs the other mast's success, even when the success arrives last. The dialog
// stays open after the box and is then left with Esc.
TEST_F(ElevationOffsetDialogTest, AnOffsetOutsideTheMastsRangeRevertsToTheOffsetsAtOpening) {
  Dialog dialog(nullptr);
  // Keeps the box step from matching before both answers have been given.
  bool answered = false;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          Send(d, "0.5");
                          Answer(eLiftOutOfMastRange);
                          Answer(eResponseDone);
                          answered = true;
                        },
                        {{"refused", [&] { return answered && CModalScript::IsBoxUp("Electric mast failure"); },
                          [&] {
                            EXPECT_NE(CModalScript::FrontBox()->GetMessageText().find("outside its limits"),
                                      std::string::npos);
                            CModalScript::Key(VK_RETURN);
                          }},
                         Back<Dialog>([&] {
                           Dialog& d = *CModalScript::FrontPage<Dialog>();
                           EXPECT_FALSE(d.IsRequestPending());
                           // Read back: the offsets at opening, shown and stored.
                           ExpectOffsets(0.1, 0.2);
                           EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kOffset), "0.100");
                           ASSERT_TRUE(WaitOutMessage(d));
                           CModalScript::Key(VK_ESCAPE);
                         })}),
            IDCANCEL);
  // Checked again after closing, since leaving with Esc must not bring back the refused 0.5.
  ExpectOffsets(0.1, 0.2);
}

TEST_F(ElevationOffsetDialogTest, AMastThatIsNotConnectedRefusesBeforeAnythingIsWritten) {
  // The right mast is the missing one while the left offset is being edited: both masts must be
  // connected, not just the one on the edited side.
  m_records->m_states[Dialog::kRightMast] = CDeviceHandlerConnectionInfo::eConnected - 1;
  Dialog dialog(nullptr);
  bool pressed = false;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          d.GetOffsetEdit().SetWindowText("0.5");
                          pressed = true;
                          CModalScript::Key(VK_RETURN);
                        },
                        {{"refused", [&] { return pressed && CModalScript::IsBoxUp("Electric mast failure"); },
                          [&] {
                            // Checked while the box is still up, which shows that 0.5 was not
                            // stored at that moment, rather than stored and reverted later.
                            ExpectOffsets(0.1, 0.2);
                            CModalScript::Key(VK_RETURN);
                          }},
                         Back<Dialog>([] { CModalScript::Key(VK_ESCAPE); })}),
            IDCANCEL);
  EXPECT_TRUE(m_masts.m_requests.empty());
  ExpectOffsets(0.1, 0.2);
  // The box title is the same as for a refused or unanswered request; the log line and the empty
  // request list tell this case apart.
  EXPECT_TRUE(m_registry.Log().Contains("Can't continue as the UW's are in a bad way."));
}

// Esc does not close the dialog at once: it sends an update to the request, and both answers are
// still awaited. No box is scripted, as a cancelled move is not reported as a failure.
TEST_F(ElevationOffsetDialogTest, EscWhileTheMastsMoveCancelsAndWaitsForTheAnswers) {
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          Send(d, "0.5");
                          CModalScript::Key(VK_ESCAPE);
                          Pump([] { return true; });
                          // ASSERT rather than EXPECT, because the next line indexes the list and
                          // must not run when it is empty.
                          ASSERT_EQ(m_masts.m_updates.size(), 1u);
                          EXPECT_EQ(m_masts.m_updates[0].first, 0);
                          EXPECT_TRUE(d.IsRequestPending()) << "the dialog waits for the answers";
                          Answer(eLiftCancelled);
                          Answer(eLiftCancelled);
                        }),
            IDCANCEL);
  ExpectOffsets(0.1, 0.2);
}

// One mast reports success and the other stays silent, so the time-out has to treat half a success
// as a failure.
TEST_F(ElevationOffsetDialogTest, AnswersThatNeverComeFailAtTheRequestTimeOut) {
  Dialog dialog(nullptr);
  bool sent = false;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          Send(d, "0.5");
                          Answer(eResponseDone);
                          sent = true;
                        },
                        {{"timed out", [&] { return sent; },
                          [&] {
                            Dialog& d = *CModalScript::FrontPage<Dialog>();
                            // Advances until the request is given up instead of by a fixed time,
                            // so the test does not depend on the length of the time-out.
                            EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] {
                              m_timers.Advance(200);
                              return !d.IsRequestPending();
                            }));
                          }},
                         {"failed", [] { return CModalScript::IsBoxUp("Electric mast failure"); },
                          [&] {
                            // The mast that answered had accepted 0.5, yet neither stored offset
                            // may have moved.
                            ExpectOffsets(0.1, 0.2);
                            CModalScript::Key(VK_RETURN);
                          }},
                         Back<Dialog>([&] {
                           Dialog& d = *CModalScript::FrontPage<Dialog>();
                           EXPECT_FALSE(d.IsRequestPending());
                           // The time-out sends the request an update just as Esc does, although
                           // Esc has not been pressed yet.
                           ASSERT_EQ(m_masts.m_updates.size(), 1u);
                           ASSERT_TRUE(WaitOutMessage(d));
                           CModalScript::Key(VK_ESCAPE);
                         })}),
            IDCANCEL);
}

TEST_F(ElevationOffsetDialogTest, TheSignKeyNegatesAShownOffsetAndIgnoresAnEmptyEdit) {
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          d.GetOffsetEdit().SetWindowText("0.125");
                          // F3 is softkey 2, as the keys count from F1 at index 0.
                          CModalScript::Key(VK_F3);
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kOffset), "-0.125");
                          // An empty edit must stay empty and not become a zero or a lone minus
                          // sign.
                          d.GetOffsetEdit().SetWindowText("");
                          CModalScript::Key(VK_F3);
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kOffset), "");
                          // Back to the stored value, so that Esc closes without a question; the
                          // tests that leave a changed offset script a box for it.
                          d.GetOffsetEdit().SetWindowText("0.1");
                          CModalScript::Key(VK_ESCAPE);
                        }),
            IDCANCEL);
}

// Linked lasers: one offset for both sides under the linked picture, no side keys, and the
// machine's offset switches step it whichever side they name.
TEST_F(ElevationOffsetDialogTest, LinkedLasersShowTheirPictureAndTakeEitherSidesSwitch) {
  store::CChangeSet changes;
  // Only the method changes. Both sensors remain the lasers from SetUp, so the caption and the
  // blank side keys come from the linking.
  m_settings.SetVerticalGuidanceMethod(eVGMLiftLiftLinked, &changes);
  changes.Commit();
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kSideCaption), "Linked Lasers");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(1), "");
                          Pump([] { return true; });
                          CModalScript::Paint();
                          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                                 "/kelvor/dialogs/elevation_offset_linked.png");
                          PublishSimpleUIEvent(Dialog::kOffsetUp, 1);  // the right side's switch
                          Pump([] { return true; });
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kOffset), "0.110");
                          // The edit shows 0.110 against a stored 0.100, so Esc brings up a box
                          // first; Enter accepts it and the dialog ends with IDCANCEL.
                          CModalScript::Key(VK_ESCAPE);
                        },
                        {BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })}),
            IDCANCEL);
}

// Independent lasers: side keys, the step keys' captions, and only the edited side's switch steps.
TEST_F(ElevationOffsetDialogTest, TheStepKeysAndOnlyTheEditedSidesSwitchStepTheOffset) {
  Dialog dialog(nullptr);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Left");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Right");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(3), "+ 0.010");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(4), "- 0.010");
                          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set \n0.000");
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kOffset), "0.100");
                          // The left side is being edited, so this event must leave 0.100 alone;
                          // with linked lasers the same event steps the offset.
                          PublishSimpleUIEvent(Dialog::kOffsetUp, 1);  // the right side's switch
                          Pump([] { return true; });
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kOffset), "0.100");
                          // One step down by the 0.010 of the key captions: 0.100 becomes 0.090.
                          PublishSimpleUIEvent(Dialog::kOffsetDown, 4);  // the left side's switch
                          Pump([] { return true; });
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kOffset), "0.090");
                          // F6 is softkey 5, captioned "Set 0.000": it sets the value outright,
                          // whatever the steps before have made of it.
                          CModalScript::Key(VK_F6);
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kOffset), "0.000");
                          CModalScript::Key(VK_ESCAPE);
                        },
                        {BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })}),
            IDCANCEL);
  // Steps change the edit and not the settings, so abandoning the dialog leaves both stored
  // offsets as they were.
  ExpectOffsets(0.1, 0.2);
}

}  // namespace
}  // namespace sensors
