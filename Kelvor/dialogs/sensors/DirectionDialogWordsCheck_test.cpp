// The direction dialog as the operator meets it: its texts, pictures and key bitmaps, the lock
// read from the settings when it opens, the lock key marked only where the manager alone has the
// option, OK storing the lock (also back to unlocked) and announcing it after the direction
// event, the other keys and events leaving it open, the abandon question's texts, and the
// one-at-a-time flag kept by the first dialog when a second one closes at once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/DirectionDialogTest.h"
#include "Kelvor/machine/MachineMessages.h"
#include "SharedLib/bus/MessageTrigger.h"

namespace sensors {
namespace {

using ui::testing::CModalScript;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Both message kinds in the order their subscribers get them: "ui <event>/<param>" and
// "change <value>/<param>".
class COrderedListener : public CMessageTrigger {
 public:
  COrderedListener() {
    SubscribeToMessage<CUIEvent>(this);
    SubscribeToMessage<CChange>(this);
  }
  ~COrderedListener() override {
    UnsubscribeFromMessage<CUIEvent>(this);
    UnsubscribeFromMessage<CChange>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUIEvent> event) override {
    const int value = static_cast<int>(event->GetEvent());
    if (value != 20 && value != 17) Log("ui", value, event->GetParam());
  }
  void ProcessMessage(std::shared_ptr<const CChange> change) override {
    Log("change", static_cast<int>(change->GetEvent()), change->GetParam());
  }
  std::vector<std::string> m_log;

 private:
  void Log(const char* kind, int value, unsigned int param) {
    m_log.push_back(std::string(kind) + " " + std::to_string(value) + "/" + std::to_string(param));
  }
};

class DirectionDialogWordsCheck : public testing::CDirectionDialogTest {
 protected:
  // Made with no parent, as the run screen and the main window make it.
  INT_PTR Run(std::vector<ui::testing::CScriptStep> steps) {
    return CDirectionDialogTest::Run(std::move(steps), nullptr);
  }
  static std::shared_ptr<CQM_SoftkeyButton> Key(int index) {
    return Front()->GetDialogSheet().GetSoftkeyButtons().GetButton(index);
  }
  static std::string ItemText(int id) {
    CString text;
    Front()->GetDlgItemText(id, text);
    return std::string(text);
  }
  // The picture's direction: "F" or "B".
  static std::string PictureDirection(int id) {
    auto* picture = dynamic_cast<CMachineIconStatic*>(CWnd::FromHandlePermanent(::GetDlgItem(Front()->m_hWnd, id)));
    if (!picture) return "no picture";
    std::string className, content;
    picture->Describe(&className, &content);
    return content.substr(content.find(',') + 1);
  }
  // Option 110 selected or not in the operators' list; the manager sees every option.
  void SetLockOption(bool manager, bool selected) {
    std::vector<BYTE> flags;
    m_options.SetDefaults(&flags);  // the option's parents are on
    flags[110] = selected ? 1 : 0;
    std::vector<BYTE> stored{kOperatorOptionsHeader & 0xff, kOperatorOptionsHeader >> 8};
    stored.insert(stored.end(), flags.begin(), flags.end());
    m_options.ApplyStoredForm(stored);
    m_options.SetManagerMode(manager);
    SetProgramOperatorOptions(&m_options);
  }

  COrderedListener m_listener;
};

TEST_F(DirectionDialogWordsCheck, OpensWithItsTextsPicturesKeysAndTheStoredLock) {
  WriteBool(ESection::eGPS, regid::GPS::DirectionIsLocked, true);
  SetLockOption(false, true);
  const INT_PTR result = Run({Opened([] {
    CString caption;
    Front()->GetDialogSheet().GetWindowText(caption);
    EXPECT_EQ(std::string(caption), "Direction");
    EXPECT_EQ(ItemText(869), "Direction of Travel");
    EXPECT_EQ(PictureDirection(870), "F");
    EXPECT_EQ(PictureDirection(871), "B");
    EXPECT_EQ(Key(1)->GetBitmapId(), 551u);
    EXPECT_EQ(Key(1)->GetCaption(), "");
    EXPECT_EQ(Key(4)->GetBitmapId(), 550u);
    EXPECT_EQ(Key(4)->GetCaption(), "");
    EXPECT_TRUE(Front()->IsLocked());
    EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Direction:\nLocked");
    CModalScript::Key(VK_ESCAPE);
  })});
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DirectionDialogWordsCheck, TheLockKeyIsMarkedWhenOnlyTheManagerHasTheOption) {
  const struct {
    bool manager, selected;
    std::string caption;
    COLORREF mark;
  } cases[] = {
      {true, false, "Direction:\nUnlocked", 255},
      {true, true, "Direction:\nUnlocked", 0},
      {false, true, "Direction:\nUnlocked", 0},
      {false, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.manager) + std::to_string(c.selected));
    SetLockOption(c.manager, c.selected);
    Run({Opened([&] {
      EXPECT_EQ(CModalScript::SoftkeyCaption(5), c.caption);
      if (!c.caption.empty()) {
        EXPECT_EQ(Key(5)->GetTextColour(), c.mark);
        CModalScript::Key(VK_F6);
        EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Direction:\nLocked");
        EXPECT_EQ(Key(5)->GetTextColour(), c.mark) << "the toggled caption keeps its mark";
        CModalScript::Key(VK_F6);
      }
      CModalScript::Key(VK_ESCAPE);  // toggled back: nothing to ask
    })});
    EXPECT_FALSE(Dialog::IsOpen());
  }
}

TEST_F(DirectionDialogWordsCheck, OkStoresTheLockThenAnnouncesItAfterTheDirection) {
  const struct {
    BYTE key;
    std::vector<std::string> log;
  } cases[] = {
      {VK_F2, {"ui 22/0", "change 44/0"}},
      {VK_F5, {"ui 23/0", "change 44/0"}},
      {VK_RETURN, {"change 44/0"}},
  };
  SetLockOption(false, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    WriteBool(ESection::eGPS, regid::GPS::DirectionIsLocked, true);
    m_listener.m_log.clear();
    const INT_PTR result = Run({Opened([&] {
      CModalScript::Key(VK_F6);  // unlocked
      EXPECT_TRUE(Locked()) << "toggling writes nothing";
      CModalScript::Key(c.key);
    })});
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(Locked());
    EXPECT_EQ(m_listener.m_log, c.log);
  }
}

TEST_F(DirectionDialogWordsCheck, OtherKeysAndEventsLeaveItOpenAndTheAbandonBoxHasItsTexts) {
  SetLockOption(false, true);
  const INT_PTR result = Run({
      Opened([] {
        for (BYTE key : {VK_F1, VK_F3, VK_F4}) CModalScript::Key(key);
        PublishSimpleUIEvent(17, 0);
        host::PumpMessages();
        ASSERT_NE(Front(), nullptr);
        CModalScript::Key(VK_F6);
        CModalScript::Key(VK_ESCAPE);
      }),
      {"asked", [] { return CModalScript::IsBoxUp(" "); },
       [] {
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), "Are you sure you want to abandon all changes?");
         EXPECT_EQ(CModalScript::FrontBox()->GetWhatToDoText(),
                   "Press OK to close without saving changes, or press Esc to cancel.");
         CModalScript::Key(VK_RETURN);
       }},
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(Locked());
  EXPECT_EQ(m_listener.m_log, std::vector<std::string>{});
}

TEST_F(DirectionDialogWordsCheck, TheOpenFlagOutlivesASecondDialogClosedAtOnce) {
  const INT_PTR result = Run({Opened([&] {
    {
      Dialog second(nullptr);
      EXPECT_EQ(second.DoModal(), IDCANCEL);
    }
    // Checked by the flag, not by a third dialog, which would stay up when the flag is lost.
    EXPECT_TRUE(Dialog::IsOpen()) << "the second one's end leaves the first one's flag";
    ASSERT_NE(Front(), nullptr);
    PublishSimpleUIEvent(20, 0);
  })});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(Dialog::IsOpen());
  EXPECT_EQ(m_listener.m_log, std::vector<std::string>{});
}

}  // namespace
}  // namespace sensors
