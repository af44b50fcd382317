// The direction dialog headless: the forward and reverse keys publish their event, store the
// lock and close; the lock key only with its operator option (marked in manager mode), toggled
// without writing and asked about on Esc; one dialog at a time; event 20 closes it.

#include "Kelvor/dialogs/sensors/DirectionSelectionDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace sensors {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CDirectionSelectionDialog;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
bool Locked() { return ReadBool(ESection::eGPS, regid::GPS::DirectionIsLocked); }

// The direction events and configuration changes as their subscribers see them.
class CDirectionListener : public CMessageTrigger {
 public:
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
  void ProcessMessage(std::shared_ptr<const CChange> change) override {
    if (static_cast<int>(change->GetEvent()) == Dialog::kDirectionLockChanged) ++m_lockChanges;
  }
  std::vector<int> m_events;
  int m_lockChanges = 0;
};

class DirectionSelectionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteBool(ESection::eGPS, regid::GPS::DirectionIsLocked, false); }
  void TearDown() override { SetProgramOperatorOptions(nullptr); }
  INT_PTR Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    Dialog dialog(m_screen.GetWindow());
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  static CScriptStep Opened(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); }, act};
  }
  // Every option on, as for the manager; `selected` as the operators' list has it.
  void EnableLockOption() {
    m_options.SetManagerMode(true);
    SetProgramOperatorOptions(&m_options);
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eDozer};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  COperatorOptions m_options{SOperatorOptionsMachine{}};
  CDirectionListener m_listener;
};

TEST_F(DirectionSelectionDialogTest, TheDirectionKeysPublishTheirEventAndStoreTheLock) {
  const struct {
    BYTE key;
    std::vector<int> events;
  } cases[] = {{VK_F2, {22}}, {VK_F5, {23}}, {VK_RETURN, {}}};
  EnableLockOption();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    WriteBool(ESection::eGPS, regid::GPS::DirectionIsLocked, false);
    m_listener.m_events.clear();
    m_listener.m_lockChanges = 0;
    const INT_PTR result = Run({Opened([&] {
      CModalScript::Key(VK_F6);  // locked
      CModalScript::Key(c.key);
    })});
    EXPECT_EQ(result, IDOK);
    host::PumpMessages();
    EXPECT_EQ(m_listener.m_events, c.events);
    EXPECT_EQ(m_listener.m_lockChanges, 1);
    EXPECT_TRUE(Locked());
    EXPECT_FALSE(Dialog::IsOpen());
  }
}

TEST_F(DirectionSelectionDialogTest, TheLockKeyTogglesWithoutWritingAndEscAsksBeforeDiscarding) {
  EnableLockOption();
  const INT_PTR result = Run({
      Opened([] {
        ui::testing::CDrivenWindowTimers::PumpUntil([] { return false; }, 300);
        EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kLockKey), "Direction:\nUnlocked");
        CModalScript::Key(VK_F6);
        EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kLockKey), "Direction:\nLocked");
        EXPECT_FALSE(Locked()) << "toggling writes nothing";
        // The heading in the large font.
        ASSERT_NE(GetFontSlot(kLargeFontSlot), nullptr);
        EXPECT_EQ(reinterpret_cast<HFONT>(::SendDlgItemMessage(Front()->m_hWnd, Dialog::kHeading, WM_GETFONT, 0, 0)),
                  GetFontSlot(kLargeFontSlot));
        CModalScript::Paint();
        host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/sensors/direction.png");
        CModalScript::Key(VK_ESCAPE);
      }),
      {"asked", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_ESCAPE); }},
      {"still open", [] { return Front() != nullptr && !CModalScript::IsBoxUp(" "); },
       [] { CModalScript::Key(VK_ESCAPE); }},
      {"asked again", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(Locked());
  EXPECT_EQ(m_listener.m_lockChanges, 0);
}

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
    Dialog second(m_screen.GetWindow());
    EXPECT_EQ(second.DoModal(), IDCANCEL) << "a second dialog closes at once";
    EXPECT_TRUE(Dialog::IsOpen()) << "the first is still open";
    ASSERT_TRUE(Front() != nullptr);
    PublishSimpleUIEvent(static_cast<int>(Dialog::kCloseEvent), 0);
  })});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(Dialog::IsOpen());
  EXPECT_EQ(m_listener.m_lockChanges, 0);
}

}  // namespace
}  // namespace sensors
