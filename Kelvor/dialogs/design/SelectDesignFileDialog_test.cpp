// The design list dialog headless, with the navigation processor's side played by the test: the
// load results and what each does, the ways out of a hand-over (positions resumed on each), the
// loaded design picked again, Esc during a load and the bound on the wait for design messages.

#include "Kelvor/dialogs/design/SelectDesignFileDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Kelvor/dialogs/design/DesignEditors.h"
#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/dialogs/design/LineDialogs.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "NavigationEngineLib/linework/CursorPosition.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace design {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CSelectDesignFileDialog;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Null while another page or a message box is in front, which is why the step conditions test it
// before they use it.
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }

// Takes the raw number of the change. These tests use change 6, whose parameter is the result of a
// load.
void PublishChange(unsigned int change, unsigned int parameter) {
  (new CMessage<CChange>(
       std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(change), parameter})))
      ->Publish();
}
// The end of the processor's notification 1: the old design is gone everywhere.
void PublishUnloaded() {
  (new CMessage<CTrackedNotificationReplyMessage>(std::make_shared<const CTrackedNotificationReplyMessage>(1, 0, 0)))
      ->Publish();
}
// The modules' side of notification 0: answered at once, so that it ends at once.
class CNotificationReplier : public CMessageTrigger {
 public:
  CNotificationReplier() { SubscribeToMessage<CTrackedNotificationMessageData>(this); }
  // The subscription names this object, so it has to end before the object does.
  ~CNotificationReplier() override { UnsubscribeFromMessage<CTrackedNotificationMessageData>(this); }
  using CMessageTrigger::ProcessMessage;
  // The using line above keeps the base class's other overloads visible; this declaration alone
  // would hide them.
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override {
    if (payload) payload->Reply(this);
  }
};

// The suspension belongs to the message type, not to a dialog, so it would outlast a dialog that
// forgot to resume. The tests therefore ask again after DoModal has returned.
bool IsSuspended() { return CMessage<CMachinePosition>::IsPublishingSuspended(); }

// Two constant level designs on a card folder, with Old recorded as the one in use. Each test
// plays the processor: it publishes the end of the unload and then a result, and reads from
// m_details what the dialog asked to have loaded.
class SelectDesignFileDialogTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_registry.emplace(23);
    // The root folder is global to the process, so the value found here is kept for TearDown to
    // put back.
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\Card");
    WriteHost("Card/Old/old.YVQ", "Quenrix Surface Design\r\nV01.00\r\nOld\r\nCONSTANT ELEVATION\r\n10\r\n");
    WriteHost("Card/Pad/pad.YVQ", "Quenrix Surface Design\r\nV01.00\r\nPad\r\nCONSTANT ELEVATION\r\n12\r\n");
    // Decides which design counts as loaded: the list starts on it, a failed load goes back to it,
    // and a canceled hand-over loads it again.
    GetNavigationRegKey()->SetString(regid::Navigation::LoadedFile, "\\Card\\Old\\old.YVQ", eLogNever);
    m_resources.emplace();
    SetDesignDialogServices({});
  }
  // Undoes SetUp in reverse, with the base class last because the host files belong to its
  // temporary root.
  void TearDown() override {
    // One test installs a service that refers to its own local variables, so it must not stay
    // installed once that test has returned.
    SetDesignDialogServices({});
    m_resources.reset();
    SetRootFolder(m_savedRoot);
    m_registry.reset();
    CTempRootTest::TearDown();
  }
  // Runs the dialog in operator mode through the steps; its result.
  INT_PTR Run(std::vector<CScriptStep> steps) {
    // DoModal returns only when the dialog has ended, so the whole script has to be in place
    // before it is called.
    CModalScript script(std::move(steps));
    Dialog dialog(m_screen.GetWindow(), Dialog::kOperator);
    const INT_PTR result = dialog.DoModal();
    // An empty name means that no step was left waiting for its condition; otherwise the failure
    // prints the name of the step.
    EXPECT_EQ(script.GetStuckStep(), "");
    return result;
  }
  // The first steps of every hand-over: "Pad" chosen, Enter, the loading state.
  static std::vector<CScriptStep> ChoosePad() {
    return {
        {"the list is up", [] { return Front() && Front()->GetList().GetCount() == 3; },
         [] {
           // A failed ASSERT returns from this lambda only. The dialog goes on running and the
           // later steps are still tried.
           ASSERT_TRUE(Front()->SelectDesignByName("Pad"));
           // The key is handled before the call returns, so the next two lines already see the
           // hand-over under way.
           CModalScript::Key(VK_RETURN);
           EXPECT_TRUE(Front()->IsLoading());
           EXPECT_TRUE(IsSuspended()) << "positions suspended from the start of the hand-over";
         }},
    };
  }

  // Members are destroyed in reverse order, so the screen outlives the other members declared
  // here.
  ui::testing::CToolkitScreen m_screen{3};
  std::optional<CMachineTestRegistry> m_registry;
  std::optional<testing::CProgramResources> m_resources;
  std::string m_savedRoot;
  // Counts over the whole test, not per dialog. A test that runs several dialogs has to compare
  // with the count it started from.
  CPublishedMessages<CDesignFileDetails> m_details;
  CNotificationReplier m_replier;
};

// Three outcomes are told apart. Results 0, 1 and 6 close the dialog, 6 after its box. Results 2,
// 3, 4, 7 and 8 keep it open and go back to Old. Results 5 and 9 keep it open with Pad still
// selected.
TEST_F(SelectDesignFileDialogTest, EachLoadResultHasItsBoxAndClosesOrStays) {
  const struct {
    unsigned int result;
    const char* box;  // null: none
    bool closes;
    // Read only for results that leave the dialog open; in the closing rows the value has no
    // effect.
    bool reselects;  // the loaded design selected again
  } cases[] = {
      {0, nullptr, true, false},
      {1, nullptr, true, false},
      {2, "File Access Error", false, true},
      {3, "Out of Memory", false, true},
      {4, "File Access Error", false, true},
      {5, nullptr, false, false},
      {6, "File Access Error", true, false},
      {7, "File Access Error", false, true},
      {8, nullptr, false, true},
      {9, nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    // The counter runs on through all the rows: the row for result 2 starts with 2 messages
    // published and has to find the third.
    const size_t published = m_details.Count();
    std::vector<CScriptStep> steps = ChoosePad();
    // With a null condition there is nothing to wait for. The references captured here stay valid
    // because Run finishes within this turn of the loop.
    steps.push_back({"unloaded", nullptr, [&] {
                       // The unload has to end before a load result means anything, so the two
                       // messages go out in this order.
                       PublishUnloaded();
                       PublishChange(6, c.result);
                     }});
    // Enter dismisses the box. If an expected box never appears, this step stays stuck and Run
    // reports it.
    if (c.box)
      steps.push_back({"the box", [&] { return CModalScript::IsBoxUp(c.box); }, [] { CModalScript::Key(VK_RETURN); }});
    // A closing result ends DoModal by itself. For the others the script has to leave the dialog,
    // or Run would not return.
    if (!c.closes) {
      steps.push_back({"idle again", [] { return Front() && !Front()->IsLoading(); },
                       [&] {
                         // Positions must flow again while the dialog is still open, not just
                         // after it has closed.
                         EXPECT_FALSE(IsSuspended());
                         EXPECT_EQ(Front()->GetSelectedName(), c.reselects ? "Old" : "Pad");
                         EXPECT_EQ(CModalScript::SoftkeyCaption(0), "New\nLevel") << "the keys are back";
                         CModalScript::Key(VK_ESCAPE);
                       }});
      // With Pad still selected, Esc raises a further question, which Enter accepts. After a
      // return to Old the dialog closes without it.
      if (!c.reselects)
        steps.push_back({"abandon?", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }});
    }
    // Result 6 ends with IDOK although it showed an error box.
    EXPECT_EQ(Run(std::move(steps)), c.closes ? IDOK : IDCANCEL);
    EXPECT_FALSE(IsSuspended()) << "positions resumed";
    // Failed loads count too: the request goes out in each row and the result is the answer to it.
    // ASSERT, because the lines below use the message.
    ASSERT_EQ(m_details.Count(), published + 1);
    const auto details = m_details.WaitFor(published + 1);
    EXPECT_EQ(details->m_strPath, "\\Card\\Pad\\pad.YVQ");
    // A .YVQ surface goes out as kind 4 in slot 1; the stored 3D line further down uses kind 7 in
    // slot 0.
    EXPECT_EQ(details->m_nKind, 4);
    EXPECT_EQ(details->m_nSlot, 1);
  }
}

// The same result 0 that closes the dialog after Enter brings it back to the list here, because
// the load was started by leaving the editor.
TEST_F(SelectDesignFileDialogTest, EditOpensTheLevelEditorAndTheLoadReturnsToTheList) {
  bool editorShown = false;
  std::vector<CScriptStep> steps{
      {"the list is up", [] { return Front() && Front()->GetList().GetCount() == 3; },
       [] {
         ASSERT_TRUE(Front()->SelectDesignByName("Pad"));
         EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Edit");
         // Softkey indexes count from zero, so caption 3 belongs to F4.
         CModalScript::Key(VK_F4);
       }},
      {"the editor", [] { return CModalScript::FrontPage<CDesignLevelSurfaceDialog>() != nullptr; },
       [&] {
         editorShown = true;
         // The editor is left without a change, and the load of Pad follows all the same.
         CModalScript::Key(VK_ESCAPE);
       }},
      {"loading Pad", [] { return Front() && Front()->IsLoading(); },
       [] {
         PublishUnloaded();
         PublishChange(6, 0);
       }},
      {"back to the list", [] { return Front() && !Front()->IsLoading(); }, [] { CModalScript::Key(VK_ESCAPE); }},
      {"abandon?", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
  };
  // The load succeeded, yet the result is IDCANCEL because the operator left the list with Esc.
  EXPECT_EQ(Run(std::move(steps)), IDCANCEL);
  EXPECT_TRUE(editorShown) << "a .YVQ design opens its editor";
  EXPECT_FALSE(IsSuspended());
}

TEST_F(SelectDesignFileDialogTest, TheLoadedDesignPickedAgainClosesWithoutAHandOver) {
  EXPECT_EQ(Run({{"the list is up", [] { return Front() && Front()->GetList().GetCount() == 3; },
                  [] {
                    // Nothing has been chosen yet: the dialog itself starts on the design recorded
                    // in SetUp.
                    EXPECT_EQ(Front()->GetSelectedName(), "Old");
                    CModalScript::Key(VK_RETURN);
                    // A hand-over suspends positions as soon as Enter is pressed, as ChoosePad
                    // checks, so asking at once is enough to show that none began.
                    EXPECT_FALSE(IsSuspended());
                  }}}),
            IDOK);
  EXPECT_EQ(m_details.Count(), 0u);
}

// Esc while the hand-over unloads: the design in use, which the unload took, is loaded again in
// place of the one chosen, and the dialog ends once that load has answered.
TEST_F(SelectDesignFileDialogTest, EscDuringTheUnloadLoadsTheDesignInUseAgain) {
  std::vector<CScriptStep> steps = ChoosePad();
  steps.push_back({"Esc", nullptr, [] {
                     // Esc does not close the dialog here. It changes the text and marks the load
                     // as canceled, while the unload runs on to its end.
                     CModalScript::Key(VK_ESCAPE);
                     char text[128] = {};
                     ::GetDlgItemText(Front()->m_hWnd, Dialog::kLoadingText, text, sizeof text);
                     EXPECT_STREQ(text, "Canceling load. Please wait ...");
                     EXPECT_TRUE(Front()->IsCancelRequested());
                     CModalScript::Key(VK_ESCAPE);  // a second Esc changes nothing
                     // Only now can the design in use be requested again, since the unload has to
                     // be over first.
                     PublishUnloaded();
                   }});
  // The dialog still waits for this answer. Result 1 would normally close it with IDOK, but after
  // a cancel the outcome is IDCANCEL.
  steps.push_back({"loaded again", [this] { return m_details.Count() == 1; }, [] { PublishChange(6, 1); }});
  EXPECT_EQ(Run(std::move(steps)), IDCANCEL);
  EXPECT_EQ(m_details.WaitFor(1)->m_strPath, "\\Card\\Old\\old.YVQ") << "the design in use, not the pad";
  EXPECT_FALSE(IsSuspended());

  // With no design in use the chosen one is simply not loaded.
  GetNavigationRegKey()->SetString(regid::Navigation::LoadedFile, "", eLogNever);
  std::vector<CScriptStep> again = ChoosePad();
  again.push_back({"Esc", nullptr, [] {
                     CModalScript::Key(VK_ESCAPE);
                     PublishUnloaded();
                   }});
  // The count is 2 because the message of the first half is still included. Even the request with
  // an empty path needs its answer before the dialog ends.
  again.push_back({"deselected", [this] { return m_details.Count() == 2; }, [] { PublishChange(6, 1); }});
  EXPECT_EQ(Run(std::move(again)), IDCANCEL);
  EXPECT_EQ(m_details.WaitFor(2)->m_strPath, "") << "none loaded";
}

// The dialog polls a service that keeps saying design messages are outstanding, while a second
// thread moves program time on, so ten seconds pass without a real wait of that length.
TEST_F(SelectDesignFileDialogTest, DesignMessagesThatNeverDrainEndTheWaitAfterTenSeconds) {
  CDrivenTickClock clock;
  const DWORD started = clock.Now();
  std::atomic<int> polls{0};
  // Returning true means that messages are still outstanding. The counter is atomic because the
  // driver thread reads it while the dialog's wait adds to it.
  SetDesignDialogServices({[&] {
                             ++polls;
                             return true;
                           },
                           nullptr});
  // Program time moves on while the dialog waits, a poll's 100 ms at a time.
  std::atomic<bool> stop{false};
  // A step that lands before the next wait has taken its start tick is lost to that wait: when
  // no poll follows within half a second, the step is made again.
  std::thread driver([&] {
    int seen = 0;
    auto stepped = std::chrono::steady_clock::now();
    while (!stop) {
      // Before the first poll nothing counts as lost, so time stands still until the dialog has
      // begun to wait.
      const bool lost = seen > 0 && std::chrono::steady_clock::now() - stepped > std::chrono::milliseconds(500);
      // One step per poll seen: with seen at 0, poll 1 advances the clock by 100 ms, and the next
      // step waits for poll 2.
      if (polls > seen || lost) {
        seen = polls;
        clock.Advance(100);
        stepped = std::chrono::steady_clock::now();
      }
      std::this_thread::yield();
    }
  });
  std::vector<CScriptStep> steps = ChoosePad();
  steps.push_back({"unloaded", nullptr, [] { PublishUnloaded(); }});
  steps.push_back({"the failed load", [] { return CModalScript::IsBoxUp("File Access Error"); },
                   [] { CModalScript::Key(VK_RETURN); }});
  steps.push_back({"idle again", [] { return Front() && !Front()->IsLoading(); },
                   [] {
                     EXPECT_FALSE(IsSuspended());
                     // Ends the sheet directly, without the question Esc might raise. The dialog's
                     // result is not the subject here, so Run's value is ignored.
                     Front()->GetDialogSheet().EndDialog(IDCANCEL);
                   }});
  Run(std::move(steps));
  // The driver has to be stopped and joined before the locals it refers to go away. A fatal
  // assertion between its start and the join would return with the thread still joinable, which
  // terminates the program.
  stop = true;
  driver.join();
  // The wait ends once ten seconds of program time have passed, a poll every 100 ms of it.
  EXPECT_GE(clock.Now() - started, 10000u);
  // Leaves room for three extra steps of 100 ms, since a step thought lost may be made twice.
  EXPECT_LE(clock.Now() - started, 10300u);
  // Ten seconds at one poll every 100 ms are about 100 polls; two more are allowed for the two
  // ends of the wait.
  EXPECT_LE(polls, 102);
  EXPECT_EQ(m_details.Count(), 0u) << "nothing is loaded over modules that never caught up";
}

TEST_F(SelectDesignFileDialogTest, DestroyingTheDialogDuringALoadResumesPositions) {
  std::vector<CScriptStep> steps = ChoosePad();
  // Neither the end of the unload nor a result is ever published, so the resuming has to come from
  // closing the dialog itself.
  steps.push_back({"closed from outside", nullptr, [] { Front()->GetDialogSheet().EndDialog(IDCANCEL); }});
  Run(std::move(steps));
  EXPECT_FALSE(IsSuspended());
}

TEST_F(SelectDesignFileDialogTest, AStored3DLineIsRestoredWithoutTheSelectionDialog) {
  std::vector<lwk::CAlignmentName> names{{1, 0, "A", 0xFFFF, 0, 0}};
  WriteHost("Card/Lines/lines.JXL", lwk::CContainer(lwk::ContainerHeader(4, 0, 0, 40, 0x01, names)).Flat());
  // The remembered file differs from the loaded design, which is still old.YVQ from SetUp.
  GetLastDesignRegKey()->SetString(regid::LastDesign::File, "\\Card\\Lines\\lines.JXL", eLogNever);
  CKelvorRegKey* online = GetGuidanceSettingsRegKey();
  online->SetDouble(regid::OnlineGuidance::X3DLineSelectX, 480010, eLogNever);
  online->SetDouble(regid::OnlineGuidance::X3DLineSelectY, 6100020, eLogNever);
  // One 64-bit key holds two numbers: the low half 7 and the high half 5. They come back below as
  // m_anValues[0] and m_anValues[1].
  online->SetUInt64(regid::OnlineGuidance::X3DLineSelectPageKey, 0x0000000500000007ULL, eLogNever);
  online->SetBool(regid::OnlineGuidance::X3DLineSelectInvert, true, eLogNever);
  // Subscribed before the dialog runs, so that the cursor message it publishes is caught.
  CPublishedMessages<CCursorPosition> cursors;
  CModalScript script({
      {"loading by itself", [] { return Front() && Front()->IsLoading(); },
       [] {
         PublishUnloaded();
         PublishChange(6, 0);  // the lines loaded: the linework is still to come
       }},
      {"waiting for the linework", [] { return Front() && Front()->IsWaitingForLinework(); },
       [] {
         using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
         (new CMessage<CUIEvent>(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(49), 0u})))
             ->Publish();
       }},
  });
  // Built here and not through Run, which uses the operator mode. In automatic mode no key is
  // pressed: the first step finds the load already started.
  Dialog dialog(m_screen.GetWindow(), Dialog::kAutomatic);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(script.GetStuckStep(), "");
  ASSERT_EQ(m_details.Count(), 1u);
  EXPECT_EQ(m_details.WaitFor(1)->m_nKind, 7) << "3D lines";
  EXPECT_EQ(m_details.WaitFor(1)->m_nSlot, 0);
  // ASSERT, because WaitFor(1) below needs the message to be there.
  ASSERT_EQ(cursors.Count(), 1u) << "the stored line is picked again, no line selection shown";
  const auto cursor = cursors.WaitFor(1);
  EXPECT_EQ(cursor->m_dX, 480010);
  EXPECT_EQ(cursor->m_dY, 6100020);
  EXPECT_EQ(cursor->m_nFlag, 1);
  EXPECT_EQ(cursor->m_anValues[0], 7);
  EXPECT_EQ(cursor->m_anValues[1], 5);
  EXPECT_EQ(cursor->m_anValues[2], 9);
  EXPECT_FALSE(IsSuspended());
}

// Enter asks the line selection to close, and it waits for event 46. That event is never sent
// here, so the dialog has to end on its own timer.
TEST_F(SelectDesignFileDialogTest, TheLineSelectionClosesWithoutThePlanViewsAnswer) {
  // Timer time moves only through Advance, so the limit can be tested to the millisecond.
  ui::testing::CDrivenWindowTimers timers;
  ASSERT_TRUE(timers.IsRunning());
  C3DLineSelectionDialog selection(false, m_screen.GetWindow());
  CModalScript script({
      {"up", [] { return CModalScript::FrontPage<C3DLineSelectionDialog>() != nullptr; },
       [] { CModalScript::Key(VK_RETURN); }},
      {"closing", [] { return CModalScript::FrontPage<C3DLineSelectionDialog>()->IsClosing(); },
       [&] {
         CModalScript::Key(VK_ESCAPE);  // ignored while closing
         CModalScript::Key(VK_F1);
         // The timer must be running before time is moved; an advance made earlier would not count
         // towards it.
         ASSERT_TRUE(timers.WaitForScheduled(1));
         // 1999 ms is one short of the limit. The 2 ms of the next step bring the total to 2001,
         // just past it.
         timers.Advance(1999);
       }},
      {"not before 2 s", nullptr,
       [&] {
         EXPECT_NE(CModalScript::FrontPage<C3DLineSelectionDialog>(), nullptr);
         timers.Advance(2);
       }},
  });
  // The first key decides the result: the Esc pressed while closing does not turn it into
  // IDCANCEL.
  EXPECT_EQ(selection.DoModal(), IDOK) << "closed after 2 s without event 46";
  EXPECT_EQ(script.GetStuckStep(), "");
}

TEST_F(SelectDesignFileDialogTest, TheWidthAndExtendKeysAreGreyedWhenTheirOptionIsNotSelected) {
  // The manager sees every key; a key the operators do not get is drawn grey.
  COperatorOptions options{SOperatorOptionsMachine{}};
  options.Edit([](std::vector<BYTE>* flags) {
    (*flags)[143] = 0;  // "Set Width": not selected
    (*flags)[144] = 1;  // "Extend Length": selected
    return true;
  });
  options.SetManagerMode(true);
  // The program keeps a pointer to this local object, so it is cleared below before the function
  // ends.
  SetProgramOperatorOptions(&options);
  // 1 is neither the grey nor the black expected below, so a step that never ran cannot pass the
  // colour checks.
  COLORREF width = 1, extend = 1;
  C3DLineSelectionDialog selection(false, m_screen.GetWindow());
  CModalScript script({
      {"up", [] { return CModalScript::FrontPage<C3DLineSelectionDialog>() != nullptr; },
       [&] {
         // The colours are copied out while the dialog is up, because its buttons are gone by the
         // time they are compared.
         CQM_SoftkeyPropertySheet* sheet = CModalScript::FrontSheet();
         EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Set\nWidth");
         EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Extend\nLength");
         width = sheet->GetSoftkeyButtons().GetButton(4)->GetTextColour();
         extend = sheet->GetSoftkeyButtons().GetButton(5)->GetTextColour();
         CModalScript::Key(VK_ESCAPE);
       }},
      {"closing", [] { return CModalScript::FrontPage<C3DLineSelectionDialog>()->IsClosing(); },
       [] { PublishDesignUIEvent(46); }},
  });
  EXPECT_EQ(selection.DoModal(), IDCANCEL);
  SetProgramOperatorOptions(nullptr);
  EXPECT_EQ(script.GetStuckStep(), "");
  // Flag 143 is off, so its key is grey. Flag 144 is on and its key keeps the black text, colour
  // 0.
  EXPECT_EQ(width, RGB(128, 128, 128));
  EXPECT_EQ(extend, 0u);
}

}  // namespace
}  // namespace design
