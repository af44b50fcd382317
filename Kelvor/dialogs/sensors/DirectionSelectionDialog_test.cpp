// The direction dialog headless: the forward and reverse keys publish their event, store the
// lock and close; the lock key only with its operator option (marked in manager mode), toggled
// without writing and asked about on Esc; one dialog at a time; event 20 closes it.

#include "Kelvor/dialogs/sensors/DirectionSelectionDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/DirectionDialogTest.h"
#include "Kelvor/machine/MachineMessages.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "host/testing/ScreenReference.h"

namespace sensors {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CDirectionSelectionDialog;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// The direction events and configuration changes as their subscribers see them.
class CDirectionListener : public CMessageTrigger {
 public:
  // Both subscriptions are made on this object's own address, so the destructor has to undo the
  // same two.
  CDirectionListener() {
    SubscribeToMessage<CUIEvent>(this);
    SubscribeToMessage<CChange>(this);
  }
  ~CDirectionListener() override {
    UnsubscribeFromMessage<CUIEvent>(this);
    UnsubscribeFromMessage<CChange>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUIEvent> event) override {
    m_events.push_back(static_cast<int>(event->GetEvent()));
  }
  // Other configuration changes arrive here too; only event 44, the direction lock, is counted.
  void ProcessMessage(std::shared_ptr<const CChange> change) override {
    if (static_cast<int>(change->GetEvent()) == Dialog::kDirectionLockChanged) ++m_lockChanges;
  }
  std::vector<int> m_events;
  int m_lockChanges = 0;
};

// The listener is a member, so it hears the whole test and its counts add up over several dialogs
// until a test clears them.
class DirectionSelectionDialogTest : public testing::CDirectionDialogTest {
 protected:
  INT_PTR Run(std::vector<CScriptStep> steps) {
    return CDirectionDialogTest::Run(std::move(steps), m_screen.GetWindow());
  }
  // Every option on, as for the manager; `selected` as the operators' list has it.
  void EnableLockOption() {
    m_options.SetManagerMode(true);
    SetProgramOperatorOptions(&m_options);
  }

  CDirectionListener m_listener;
};

// A softkey's index is its F number less one: F2 is index 1, forward, and publishes 22; F5 is
// index 4, reverse, and publishes 23. Enter closes with OK and stores the lock but names no
// direction, so its event list is empty.
TEST_F(DirectionSelectionDialogTest, TheDirectionKeysPublishTheirEventAndStoreTheLock) {
  const struct {
    BYTE key;
    std::vector<int> events;
  } cases[] = {{VK_F2, {22}}, {VK_F5, {23}}, {VK_RETURN, {}}};
  EnableLockOption();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The previous pass stored a locked direction. Without this reset F6 would unlock it and the
    // check for a stored lock would fail.
    WriteBool(ESection::eGPS, regid::GPS::DirectionIsLocked, false);
    m_listener.m_events.clear();
    m_listener.m_lockChanges = 0;
    const INT_PTR result = Run({Opened([&] {
      CModalScript::Key(VK_F6);  // locked
      CModalScript::Key(c.key);
    })});
    EXPECT_EQ(result, IDOK);
    // Delivers what is still queued before the listener's records are read.
    host::PumpMessages();
    EXPECT_EQ(m_listener.m_events, c.events);
    // One change for the whole run: it belongs to storing the lock on the way out, not to the
    // toggle.
    EXPECT_EQ(m_listener.m_lockChanges, 1);
    EXPECT_TRUE(Locked());
    EXPECT_FALSE(Dialog::IsOpen());
  }
}

TEST_F(DirectionSelectionDialogTest, TheLockKeyTogglesWithoutWritingAndEscAsksBeforeDiscarding) {
  EnableLockOption();
  const INT_PTR result = Run({
      Opened([] {
        // The condition is never true, so the pump runs to its limit and the dialog has settled
        // before its caption is read.
        ui::testing::CDrivenWindowTimers::PumpUntil([] { return false; }, 300);
        EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kLockKey), "Direction:\nUnlocked");
        CModalScript::Key(VK_F6);
        EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kLockKey), "Direction:\nLocked");
        EXPECT_FALSE(Locked()) << "toggling writes nothing";
        // The heading in the large font.
        ASSERT_NE(GetFontSlot(kLargeFontSlot), nullptr);
        // The slot was checked for null first; two null fonts would compare equal and prove
        // nothing.
        EXPECT_EQ(reinterpret_cast<HFONT>(::SendDlgItemMessage(Front()->m_hWnd, Dialog::kHeading, WM_GETFONT, 0, 0)),
                  GetFontSlot(kLargeFontSlot));
        CModalScript::Paint();
        host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/sensors/direction.png");
        // The lock differs from the stored one, so Esc brings up the question box, whose title is
        // a single blank. Esc in the box returns to the dialog with the change kept, which is why
        // the next Esc asks again; Enter then discards it.
        CModalScript::Key(VK_ESCAPE);
      }),
      {"asked", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_ESCAPE); }},
      {"still open", [] { return Front() != nullptr && !CModalScript::IsBoxUp(" "); },
       [] { CModalScript::Key(VK_ESCAPE); }},
      {"asked again", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(Locked());
  // A discarded toggle is neither stored nor announced.
  EXPECT_EQ(m_listener.m_lockChanges, 0);
}

// EnableLockOption is not called here, so the key has no caption and F6 must leave the lock as it
// was.
TEST_F(DirectionSelectionDialogTest, WithoutTheLockOptionTheLockKeyIsBlankAndDoesNothing) {
  const INT_PTR result = Run({Opened([] {
    EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kLockKey), "");
    CModalScript::Key(VK_F6);
    EXPECT_FALSE(Front()->IsLocked());
    CModalScript::Key(VK_ESCAPE);  // nothing changed: no question
  })});
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DirectionSelectionDialogTest, OneDialogAtATimeAndEvent20ClosesIt) {
  const INT_PTR result = Run({Opened([&] {
    EXPECT_TRUE(Dialog::IsOpen());
    // Runs inside the first dialog's modal loop. The second one returns without taking over the
    // open flag, so it must not clear the flag either.
    Dialog second(m_screen.GetWindow());
    EXPECT_EQ(second.DoModal(), IDCANCEL) << "a second dialog closes at once";
    EXPECT_TRUE(Dialog::IsOpen()) << "the first is still open";
    ASSERT_TRUE(Front() != nullptr);
    // Closing by event counts as a cancel: the result is IDCANCEL and no lock change is announced.
    PublishSimpleUIEvent(static_cast<int>(Dialog::kCloseEvent), 0);
  })});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(Dialog::IsOpen());
  EXPECT_EQ(m_listener.m_lockChanges, 0);
}

}  // namespace
}  // namespace sensors
