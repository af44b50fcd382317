// "Arm Sensor Connections" headless against a scripted arm sensor handler: each key's device id
// per arm sensor type and boom, one request at a time, the answer taken by request id only, the
// failure box, and one manual restart for successes within the hold-off.

#include "Kelvor/dialogs/excavator/ArmSensorConnections.h"

#include <gtest/gtest.h>

#include <string>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/dialogs/testing/ScriptedBodyAndArmSensors.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/DeviceCommand.h"
#include "host/testing/ScreenReference.h"

namespace excavator {
namespace {

using testing::CScriptedCalibrationHandlers;
using ui::testing::CModalScript;
using Dialog = CCableEncoderConnectionsDialog;
using Ids = std::array<int, 5>;
constexpr LONG kSetId = CCANKV655SetDeviceIDRequest::kKind;

// The one-piece layouts end in 0, which SoftkeyReleased treats as a key with nothing to send.
TEST(ArmSensorConnections, EachKeysDeviceIdByArmSensorTypeAndBoom) {
  EXPECT_EQ(GetArmSensorKeyIds(2, false), (Ids{64, 320, 128, 320, 0}));
  EXPECT_EQ(GetArmSensorKeyIds(2, true), (Ids{64, 320, 64, 128, 320}));
  EXPECT_EQ(GetArmSensorKeyIds(1, false), (Ids{32, 64, 128, 320, 0}));
  EXPECT_EQ(GetArmSensorKeyIds(1, true), (Ids{32, 96, 64, 128, 320}));
}

// Members are destroyed in reverse order, so the screen and the registry outlive the timers, the
// scripted handlers and the message recorders that are declared after them.
class ArmSensorConnectionsTest : public ::testing::Test {
 protected:
  // The dialog hides its action message with a delay of 1000, which can outlast the dialog itself.
  // Time is therefore advanced in steps of 100 until more than 1500 has passed, 1600 at the
  // earliest, and no such message is showing, so that none is left for the next test.
  void TearDown() override {
    int advanced = 0;
    ui::testing::CDrivenWindowTimers::PumpUntil([&] {
      m_timers.Advance(100);
      advanced += 100;
      return advanced > 1500 && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
  }
  // Returns -1 when no request has been sent. The cast is to a reference, so a request of another
  // type throws instead of yielding a false id.
  int SentId() const {
    auto request = m_handlers.Last(kSetId);
    return request ? dynamic_cast<const CCANKV655SetDeviceIDRequest&>(*request).m_nDeviceId : -1;
  }
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  CScriptedCalibrationHandlers m_handlers;
  CPublishedMessages<CManualRestart> m_restarts;
  CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>> m_events;
};

TEST_F(ArmSensorConnectionsTest, OneRequestAtATimeAnsweredByIdAndOneRestartPerHoldOff) {
  // Must be written before the dialog is constructed, because the constructor picks the key table.
  // With the two-piece table, F5 has an id to send; in the one-piece table that key holds 0 and
  // the script would wait for a request that never comes.
  WriteStoreInt("Machine.Application.Hex.VABoomType", 1);
  std::string text;
  std::vector<int> ids;
  const auto Up = [] {
    return CModalScript::FrontPage<Dialog>() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
  };
  // Builds a condition for either state. The front page is checked first because it is absent
  // while another window, such as the failure box, is in front.
  const auto Pending = [](bool pending) {
    return [pending] {
      return CModalScript::FrontPage<Dialog>() && CModalScript::FrontPage<Dialog>()->IsPending() == pending;
    };
  };
  // The steps run inside DoModal, each waiting for its condition before it acts. Keys F5, F2 and
  // F3 each send one request, answered in turn with success, success and failure.
  CModalScript script({
      {"up", Up,
       [&] {
         text = CModalScript::FrontPage<Dialog>()->GetText();
         ui::testing::PumpThroughChain();
         CModalScript::Paint();
         host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                "/dialogs/excavator/arm_sensor_connections.png");
         // F5 is index 4, which gives 320 in the two-piece table.
         CModalScript::Key(VK_F5);  // tilt bucket
       }},
      {"pending", Pending(true),
       [&] {
         CModalScript::Key(VK_F1);  // ignored while pending
         ids.push_back(SentId());
         // The result 0 would count as success, but the id is 100 off the pending one, so
         // ProcessMessage must ignore it and leave the dialog pending.
         PublishResponseFor(m_handlers.Last(kSetId)->GetId() + 100, 0);  // another request's answer
         ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
         EXPECT_TRUE(CModalScript::FrontPage<Dialog>()->IsPending());
         m_handlers.Answer(kSetId, 0);
       }},
      {"restart held",
       [] {
         return CModalScript::FrontPage<Dialog>() && CModalScript::FrontPage<Dialog>()->IsRestartHeld() &&
                !CModalScript::FrontPage<Dialog>()->IsPending();
       },
       [] { CModalScript::Key(VK_F2); }},
      {"second", Pending(true),
       [&] {
         // F2 is index 1, the VA boom, so 96 is recorded here.
         ids.push_back(SentId());
         // The restart flag from the first success is still up, so this answer clears the pending
         // request without publishing a restart.
         m_handlers.Answer(kSetId, 0);  // within the hold-off: no second restart
       }},
      {"third", [&] { return Pending(false)() && m_restarts.Count() == 1; }, [] { CModalScript::Key(VK_F3); }},
      {"failing", Pending(true), [&] { m_handlers.Answer(kSetId, 1); }},
      {"failure box", [] { return CModalScript::IsBoxUp("Tilt Sensor Error"); }, [] { CModalScript::Key(VK_RETURN); }},
      {"closing", Pending(false), [] { CModalScript::Key(VK_ESCAPE); }},
  });
  {
    // The inner scope destroys the dialog before the checks below, since its destructor publishes
    // the closing set-up event they expect.
    Dialog dialog(m_screen.GetWindow());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  // The third request is not recorded in ids, so this list has two entries while the handler has
  // counted three. F1, pressed while the first was pending, adds to neither.
  EXPECT_EQ(ids, (std::vector<int>{320, 96}));
  EXPECT_EQ(m_handlers.Count(kSetId), 3u);
  EXPECT_EQ(m_restarts.Count(), 1u);
  // A result of 0 from rfind with start position 0 means that the text begins with this string.
  EXPECT_EQ(text.rfind("Connect one arm sensor and disconnect the rest. Press 'Set' for the appropriate arm sensor - "
                       "boom, VA boom,",
                       0),
            0u);
  std::vector<unsigned> setUp;
  for (const auto& e : m_events.Messages())
    if (static_cast<int>(e.GetEvent()) == Dialog::kSetUpScreenEvent) setUp.push_back(e.GetParam());
  // The constructor publishes 1 and the destructor 0, once each.
  EXPECT_EQ(setUp, (std::vector<unsigned>{1, 0}));
}

// The keys and text each machine shows.
TEST_F(ArmSensorConnectionsTest, KeysAndTextByMachine) {
  const struct {
    int armSensorType;
    int vaBoom;
    std::vector<std::string> captions;
    const char* text;
  } cases[] = {
      {2,
       0,
       {"Set\nStick", "Set Tilt\nBucket", "", "", ""},
       "Connect one arm sensor and disconnect the other. Press 'Set' for the appropriate arm sensor - stick or tilt "
       "bucket.\n\nRepeat for the other sensor."},
      {1,
       0,
       {"Set\nBoom", "Set\nStick", "Set\nBucket", "Set Tilt\nBucket", ""},
       "Connect one arm sensor and disconnect the rest. Press 'Set' for the appropriate arm sensor - boom, stick, "
       "bucket, or tilt bucket.\n\nRepeat for the other sensors."},
      {1,
       1,
       {"Set\nBoom", "Set\nVA Boom", "Set\nStick", "Set\nBucket", "Set Tilt\nBucket"},
       "Connect one arm sensor and disconnect the rest. Press 'Set' for the appropriate arm sensor - boom, VA boom, "
       "stick, bucket, or tilt bucket.\n\nRepeat for the other sensors."},
  };
  for (const auto& c : cases) {
    // Labels a failure with both settings in one number: 20, 10 or 11 for the three cases.
    SCOPED_TRACE(c.armSensorType * 10 + c.vaBoom);
    // Both settings are written on each pass, before the dialog that reads them is built, so no
    // case inherits a value from the one before.
    WriteByte(ESection::eDimensions, regid::Dimensions::ArmSensorType, static_cast<BYTE>(c.armSensorType), eLogNever);
    WriteStoreInt("Machine.Application.Hex.VABoomType", c.vaBoom);
    std::vector<std::string> captions;
    std::string text;
    CModalScript script(
        {{"up",
          [] { return CModalScript::FrontPage<Dialog>() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
          [&] {
            // All five keys are read, so the check also proves that keys without a role stay
            // blank.
            for (int key = 0; key < 5; ++key) captions.push_back(CModalScript::SoftkeyCaption(key));
            // GetText reads the live control, so the text is taken while the window is up and
            // compared after DoModal returns.
            text = CModalScript::FrontPage<Dialog>()->GetText();
            CModalScript::Key(VK_ESCAPE);
          }}});
    Dialog dialog(m_screen.GetWindow());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(text, c.text);
  }
}

// Once the hold-off after a restart has passed, the next success asks for a restart again.
TEST_F(ArmSensorConnectionsTest, ASuccessAfterTheHoldOffRestartsAgain) {
  // Visibility is part of the condition because a dialog not yet shown is not pending either, and
  // the first key must wait for the window.
  const auto Idle = [] {
    return CModalScript::FrontPage<Dialog>() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd) &&
           !CModalScript::FrontPage<Dialog>()->IsPending();
  };
  const auto Pending = [] {
    return CModalScript::FrontPage<Dialog>() && CModalScript::FrontPage<Dialog>()->IsPending();
  };
  // The script uses F1 and F2, which carry a non-zero id in all four key tables, so the test
  // writes no machine settings.
  CModalScript script({
      {"up", Idle, [] { CModalScript::Key(VK_F1); }},
      {"first", Pending, [&] { m_handlers.Answer(kSetId, 0); }},
      {"held", [&] { return Idle() && m_restarts.Count() == 1; },
       [&] {
         // A failed ASSERT leaves only this lambda. F2 is then not pressed, and the steps after it
         // have no request to wait for.
         ASSERT_TRUE(CModalScript::FrontPage<Dialog>()->IsRestartHeld());
         // Time moves by 100 per pass until the dialog's timer message clears the flag; a hold-off
         // of 3500 takes about 35 passes.
         ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] {
           m_timers.Advance(100);
           return !CModalScript::FrontPage<Dialog>()->IsRestartHeld();
         }));
         CModalScript::Key(VK_F2);
       }},
      {"second", Pending, [&] { m_handlers.Answer(kSetId, 0); }},
      {"restarted again", [&] { return Idle() && m_restarts.Count() == 2; }, [] { CModalScript::Key(VK_ESCAPE); }},
  });
  Dialog dialog(m_screen.GetWindow());
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}

}  // namespace
}  // namespace excavator
