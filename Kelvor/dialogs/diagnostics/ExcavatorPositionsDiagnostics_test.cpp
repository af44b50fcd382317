// The arm positions screen: which point each key shows and when a point is "N/A", the tilt axis
// pitch, and the screen over a 2D and a 3D excavator with the main window's flashing message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/diagnostics/ExcavatorPositionsDiagnosticsDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/Request.h"
#include "host/testing/ScreenReference.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/MachineSections.h"

namespace diagnostics {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using ui::testing::FrontControlText;
using Dialog = CExcavatorPositionsDiagnosticsDialog;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
// Serves both as the text handed to ComputeArmPointTexts and as the one expected on screen, where
// the dialog loads it from the program's resources.
const std::string kNA = "N/A";

// Coordinates are given as x, y, z, and the distances differ from point to point, so a shown
// number tells both the point and the axis. The variable-angle boom pin is left unset on purpose:
// one test expects it to read "N/A".
std::shared_ptr<CExcavatorMachinePosition> Position(bool valid, uint32_t errors = 0) {
  auto p = std::make_shared<CExcavatorMachinePosition>(0);
  p->m_nValid = valid ? 1 : 0;
  p->m_uSensorErrorMask = errors;
  p->BoomPivotPosition = {1, 2, 3};
  p->StickPivotPosition = {4, 5, 6};
  p->BucketPivotPosition = {7, 8, 9};
  p->BucketLinkagePosition = {10, 11, 12};
  p->CentrePosition = {13, 14, 15};
  p->TiltBucketPivotPosition = {1, 0, 1};
  return p;
}

// Each case sets a single error bit at the edge of a point's mask, once just inside and once just
// outside, so a mask one bit too wide or too narrow fails.
TEST(ArmPointTextsTest, EachPointShowsOnlyWhileTheSensorsItRestsOnWork) {
  const CQM_DoubleFormatter formatter(3, 3, 1, false, true, false, 1);
  const auto texts = [&](EArmPoint point, uint32_t errors) {
    return ComputeArmPointTexts(*Position(true, errors), point, 1.0, formatter, kNA);
  };
  // Northing first: y, x, z.
  EXPECT_EQ(texts(eBucketPin, 0x40)[0], "8.000");
  EXPECT_EQ(texts(eBucketPin, 0x40)[1], "7.000");
  // Bit 0x40 lies outside the bucket pin's 0x3f but inside the 0x1ff shared by these three points.
  for (EArmPoint point : {eBucketLinkPin, eBucketCentre, eTiltAxis}) EXPECT_EQ(texts(point, 0x40)[0], kNA) << point;
  EXPECT_EQ(texts(eBucketPin, 0x20)[0], kNA);
  EXPECT_EQ(texts(eStickPin, 0x20)[2], "6.000");
  // The boom pin's mask is 0, so even nine error bits leave its elevation of 3 showing.
  EXPECT_EQ(texts(eBoomPin, 0x1ff)[2], "3.000");
  // The stick pin rests on the first three sensors only.
  EXPECT_EQ(texts(eStickPin, 0x4)[0], kNA);
  EXPECT_EQ(texts(eStickPin, 0x8)[0], "5.000");
  EXPECT_EQ(texts(eBucketLinkPin, 0x100)[0], kNA);
  // 0x200 is the first bit above 0x1ff, so the link pin shows its northing, 11.
  EXPECT_EQ(texts(eBucketLinkPin, 0x200)[0], "11.000");
  // Lengths are shown times the unit factor.
  EXPECT_EQ(ComputeArmPointTexts(*Position(true), eBoomPin, 2.0, formatter, kNA)[2], "6.000");
  // The tilt axis (1, 0, 1) rises at 45 degrees.
  EXPECT_EQ(texts(eTiltAxis, 0)[0], "45.000");
  // Texts 3 to 5 belong to the second pin, whose position the helper never fills in.
  const auto pins = texts(eBoomPins, 0);
  EXPECT_EQ(pins[3], kNA) << "a variable-angle boom pin never worked out";
  auto position = Position(true);
  // No sensor error is set, so the "N/A" must come from the coordinate itself and not from the
  // mask.
  position->CentrePosition.z = 1e308;
  EXPECT_EQ(ComputeArmPointTexts(*position, eBucketCentre, 1.0, formatter, kNA)[2], kNA);
}

// Runs the real dialog under a script. Values reach it as published positions, while CheckStatus
// reads the kept messages, so a 3D test has to supply both through Publish and KeepLatest.
class ExcavatorPositionsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainFlashingWindowModeSwitch([this](int mode) { m_modes.push_back(mode); });
  }
  void TearDown() override {
    // The switch captures this fixture, so it must be removed before the fixture is destroyed.
    SetMainFlashingWindowModeSwitch(nullptr);
    // Empties the kept messages so that the next test does not start from this one's position.
    KeepLatest(nullptr, nullptr);
  }
  static void KeepLatest(std::shared_ptr<const CQM_FlashingMessageData> flashing,
                         std::shared_ptr<const CMachinePosition> position) {
    {
      // The inner block releases this lock before the next one is taken, so the two are never held
      // together.
      std::lock_guard<CCriticalSection> guard(KeepLatestMessage::GetLatest<CQM_FlashingMessageData>::GetLock());
      KeepLatestMessage::GetLatest<CQM_FlashingMessageData>::GetRecord() = {flashing, GetCurrentTickCount()};
    }
    std::lock_guard<CCriticalSection> guard(KeepLatestMessage::GetLatest<CMachinePosition>::GetLock());
    KeepLatestMessage::GetLatest<CMachinePosition>::GetRecord() = {position, GetCurrentTickCount()};
  }
  static void Publish(std::shared_ptr<const CMachinePosition> position) {
    (new CMessage<CMachinePosition>(std::move(position)))->Publish();
  }
  // Null until the arm positions sheet is in front, which lets a step wait for it.
  static Dialog* Front() { return dynamic_cast<Dialog*>(CModalScript::FrontSheet()); }
  void Run(std::vector<CScriptStep> steps) {
    // The script has to exist before the dialog opens, because the next call returns only when the
    // sheet closes. The last step must therefore press Escape.
    CModalScript script(std::move(steps));
    RunExcavatorPositionsDiagnostics(m_screen.GetWindow());
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
  }

  ui::testing::CToolkitScreen m_screen{2};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  // The modes passed to the switch, in order. {2, 0} means raised and put back; empty means the
  // main window was left alone.
  std::vector<int> m_modes;
};

// On a 2D excavator the position shows whatever its valid flag says and no averaging message
// ever flashes; the main window's message stays on top until the screen closes. A rigid bucket
// has no tilt axis key. Nothing is sent but the closing event.
TEST_F(ExcavatorPositionsScreenTest, A2DExcavatorShowsEveryPositionAndRestoresTheMainMessageOnClosing) {
  // Both collectors are set up before Run, so they also catch what is published while the screen
  // opens and closes.
  CPublishedMessages<CRequest> requests;
  CPublishedMessages<CUIEvent> events;
  Run({{"the screen is up", [] { return Front() != nullptr; },
        [&] {
          // Mode 2 is already there at the first step, since the sheet checks its status while it
          // initialises.
          EXPECT_EQ(m_modes, std::vector<int>{2});
          EXPECT_EQ(Front()->GetAveragingWindow(), nullptr);
          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Boom\nPin");
          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "");
          EXPECT_EQ(FrontControlText(CArmPositionsPage::kGroup), "Boom Pin Position");
          EXPECT_EQ(FrontControlText(138), kNA);
          // Marked invalid, yet its northing of 2 must appear, because a 2D machine ignores the
          // flag.
          Publish(Position(false));
        }},
       {"the boom pin shows", [] { return FrontControlText(138) == "2.000"; },
        [&] {
          // F5 is soft key index 4, the bucket centre; F6 below is index 5, the tilt axis.
          CModalScript::Key(VK_F5);
          EXPECT_EQ(Front()->GetPoint(), eBucketCentre);
          EXPECT_EQ(FrontControlText(CArmPositionsPage::kGroup), "Bucket Center Position");
          EXPECT_EQ(FrontControlText(138), kNA) << "a new point starts without values";
          // The tilt axis key does nothing for a rigid bucket.
          CModalScript::Key(VK_F6);
          EXPECT_EQ(Front()->GetPoint(), eBucketCentre);
          // A second position is needed: changing the point cleared the values, and so did the
          // refused tilt axis key. The centre's northing is 14.
          Publish(Position(false));
        }},
       {"the bucket centre shows", [] { return FrontControlText(138) == "14.000"; },
        [&] {
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/arm_positions_480x272.png");
          CModalScript::Key(VK_ESCAPE);
        }}});
  EXPECT_EQ(m_modes, (std::vector<int>{2, 0}));
  EXPECT_EQ(requests.Count(), 0u);
  // Exactly one event also proves that no averaging event was published. The assertion stops the
  // test before the list is read if it is empty.
  ASSERT_EQ(events.Count(), 1u);
  EXPECT_EQ(static_cast<unsigned>(events.All()[0]->GetEvent()), Dialog::kClosedEvent);
}

// On a GNSS excavator an invalid position flashes "Averaging GPS" once and changes no value; a
// valid one takes the message away and shows.
TEST_F(ExcavatorPositionsScreenTest, A3DExcavatorFlashesAveragingUntilThePositionIsValid) {
  // Set before Run, because the dialog reads whether the system is 3D only once, while it
  // initialises.
  m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, 2);
  m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 2);
  // Identifier 0 does not raise the main window's message, so the kept invalid position alone
  // decides and the averaging message starts at once.
  KeepLatest(std::make_shared<const CQM_FlashingMessageData>(0, 0, ""), Position(false));
  CPublishedMessages<CUIEvent> events;
  Run({{"the screen is up", [] { return Front() != nullptr; },
        [&] {
          ASSERT_NE(Front()->GetAveragingWindow(), nullptr);
          EXPECT_EQ(Front()->GetAveragingWindow()->GetMessageText(), "Averaging GPS");
          EXPECT_TRUE(m_modes.empty());
          ASSERT_EQ(events.Count(), 1u);
          EXPECT_EQ(static_cast<unsigned>(events.All()[0]->GetEvent()), Dialog::kAveragingEvent);
          // The message is already showing, so this second invalid position must not publish
          // another averaging event.
          Publish(Position(false));
          Publish(Position(true));
          // CheckStatus judges validity by the kept position, so that has to turn valid as well
          // before the message is taken away.
          KeepLatest(std::make_shared<const CQM_FlashingMessageData>(0, 0, ""), Position(true));
        }},
       {"the valid position shows", [] { return FrontControlText(138) == "2.000"; },
        [&] {
          EXPECT_EQ(events.Count(), 1u) << "the message flashed once";
          // Either outcome passes: the message is gone, or its removal is still pending.
          EXPECT_FALSE(Front()->GetAveragingWindow()->HasMessage() && !Front()->GetAveragingWindow()->IsKillPending());
          CModalScript::Key(VK_ESCAPE);
        }}});
  EXPECT_TRUE(m_modes.empty());
}

// A variable-angle boom opens on the two-pin page and shows both pins.
TEST_F(ExcavatorPositionsScreenTest, AVariableAngleBoomShowsBothBoomPins) {
  // The key is created if the settings do not hold it yet; otherwise the existing one is used.
  store::CKeyID<int> boomType;
  if (!boomType.Find(store::GetAppSettings(), "Machine.Application.Hex.VABoomType"))
    boomType.Initialise(store::GetAppSettings(), "Machine.Application.Hex.VABoomType",
                        store::MakeIntegerKeyAttributes(0, 0, 9));
  // Must precede Run, because the dialog's constructor reads the boom type.
  boomType.SetValue(1, nullptr);
  auto position = Position(true);
  // Unlike any value from the helper, so the second pin cannot be confused with the first:
  // northing 21 goes to control 141 and elevation 22 to 143.
  position->VABoomPivotPosition = {20, 21, 22};
  Run({{"the two-pin page is up", [] { return CModalScript::FrontPage<CArmPositionsPage>() != nullptr; },
        [&] {
          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Boom\nPins");
          EXPECT_EQ(Front()->GetPoint(), eBoomPins);
          EXPECT_EQ(FrontControlText(CArmPositionsPage::kSecondGroup), "VA Boom Pin Position");
          Publish(position);
        }},
       {"both pins show", [] { return FrontControlText(143) == "22.000"; },
        [&] {
          // Control 143 is the last one ShowPosition writes, so once it reads 22.000 the other
          // five are in place.
          EXPECT_EQ(FrontControlText(138), "2.000");
          EXPECT_EQ(FrontControlText(141), "21.000");
          // F2 leaves the two-pin page for the standard one, whose group must then carry the stick
          // pin's title.
          CModalScript::Key(VK_F2);
          EXPECT_EQ(Front()->GetPoint(), eStickPin);
          EXPECT_EQ(FrontControlText(CArmPositionsPage::kGroup), "Stick Pin Position");
          CModalScript::Key(VK_ESCAPE);
        }}});
  // The fixture's TearDown does not reset this setting, so it is put back here for the tests that
  // follow.
  boomType.SetValue(0, nullptr);
}

}  // namespace
}  // namespace diagnostics
