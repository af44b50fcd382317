// The excavator's "Calibrate Sensors" menu, its items per body sensor, arm sensors, two-piece
// boom, extendable stick and cab rotation, and the KV655 sensors' orientation page: live readings
// mirrored by the orientation, flips stored on OK, and nothing to save after flipping back.

#include "Kelvor/dialogs/excavator/ExcavatorCalibrationMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/dialogs/testing/ScriptedBodyAndArmSensors.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace excavator {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using Item = ECalibrationItem;

std::vector<Item> Items(const CalibrationMenuFacts& facts) {
  // Keeps the items in menu order, since the rows below compare whole vectors and so fix the order
  // as well as the choice.
  std::vector<Item> items;
  for (const CalibrationMenuItem& item : GetCalibrationMenuItems(facts)) items.push_back(item.m_eItem);
  return items;
}

// Each row changes the facts that decide one or more items. Arm type 1 brings the orientations
// item and arm type 2 leaves it out. Body sensor 3 drops the body calibration. The E-Stick item
// needs a backhoe as well as the setting.
TEST(ExcavatorCalibrationMenu, ItemsFollowTheMachinesSensors) {
  // The arguments are positional and four of them are plain bools, so a new row must keep this
  // order: body, arm, two-piece boom, backhoe, E-Stick, rotation.
  const auto facts = [](int body, int arm, bool va, bool backhoe, bool estick, bool rotation) {
    CalibrationMenuFacts f;
    f.m_bExcavatorOrBackhoe = true;
    f.m_nBodySensor = body;
    f.m_nArmSensorType = arm;
    f.m_bTwoPieceBoom = va;
    f.m_bBackhoe = backhoe;
    f.m_bExtendableStick = estick;
    f.m_bRotationGuidance = rotation;
    return f;
  };
  struct Row {
    const char* name;
    CalibrationMenuFacts facts;
    std::vector<Item> items;
  };
  const Row rows[] = {
      {"KV655 arm, KV83 body",
       facts(1, 1, false, false, false, false),
       {Item::eBody, Item::eOrientations, Item::eBoom, Item::eStick, Item::eBucket}},
      {"module arm, two-piece boom, rotation",
       facts(0, 2, true, false, false, true),
       {Item::eBody, Item::eBoom, Item::eVABoom, Item::eStick, Item::eBucket, Item::eCabRotation}},
      {"rotation sensor as the body sensor",
       facts(3, 1, false, false, false, true),
       {Item::eOrientations, Item::eBoom, Item::eStick, Item::eBucket, Item::eCabRotation}},
      {"backhoe with an E-Stick",
       facts(2, 1, false, true, true, false),
       {Item::eBody, Item::eOrientations, Item::eBoom, Item::eStick, Item::eEStick, Item::eBucket}},
      {"an excavator's E-Stick setting alone",
       facts(2, 1, false, false, true, false),
       {Item::eBody, Item::eOrientations, Item::eBoom, Item::eStick, Item::eBucket}},
  };
  // The row's name is streamed into the failure text, because the loop reports the same line for
  // every row.
  for (const Row& row : rows) EXPECT_EQ(Items(row.facts), row.items) << row.name;
  // The body item's text depends on the sensor: type 0 reads "Body Sensor", type 1 reads "Body
  // Sensor(s)". Index 0 is valid here because both machines have a body item, which comes first.
  EXPECT_EQ(GetCalibrationMenuItems(facts(0, 1, false, false, false, false))[0].m_strText, "Body Sensor Calibration");
  EXPECT_EQ(GetCalibrationMenuItems(facts(1, 1, false, false, false, false))[0].m_strText,
            "Body Sensor(s) Calibration");
  // Default facts have body and arm sensor types of 1 but are neither excavator nor backhoe, and
  // that alone empties the menu.
  EXPECT_TRUE(GetCalibrationMenuItems(CalibrationMenuFacts{}).empty()) << "not an excavator";
  // Every text, on a backhoe with each calibration; no arm items without arm sensors.
  std::vector<std::string> texts;
  for (const auto& item : GetCalibrationMenuItems(facts(4, 1, true, true, true, true))) texts.push_back(item.m_strText);
  EXPECT_EQ(texts, (std::vector<std::string>{"Body Sensor(s) Calibration", "KV655/KV79x Sensor Orientations",
                                             "Boom Sensor Calibration", "VA Boom Sensor Calibration",
                                             "Stick Sensor Calibration", "E-Stick Sensor Calibration",
                                             "Bucket Sensor Calibration", "Cab Rotation Sensor Calibration"}));
  // With arm type 0 the two-piece boom, backhoe and E-Stick flags are all set and still add
  // nothing, so just the body item remains.
  EXPECT_EQ(Items(facts(0, 0, true, true, true, false)), (std::vector<Item>{Item::eBody}));
}

// GoogleTest builds a new fixture for each TEST_F, so m_changes starts counting afresh in every
// test. Members are built in the order declared and destroyed in reverse, which keeps the screen
// and the settings registry alive until the timers and the message counter are gone.
class ExcavatorCalibrationScreens : public ::testing::Test {
 protected:
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  CPublishedMessages<CChange> m_changes;
};

// The script drives the menu while DoModal blocks: each step waits for its condition, then acts.
// The second step needs both one recorded run and the menu in front, which proves that running an
// item did not close it.
TEST_F(ExcavatorCalibrationScreens, TheMenuRunsTheSelectedItemAndStaysOpen) {
  std::vector<Item> ran;
  CModalScript script({
      {"menu", [] { return CModalScript::FrontPage<CCalibrateSensorsDialog>() != nullptr; },
       [] {
         auto* menu = CModalScript::FrontPage<CCalibrateSensorsDialog>();
         // The index counts from 0, so 2 picks the third item of this machine's menu: body,
         // orientations, boom.
         menu->GetList().SetCurSel(2);
         CModalScript::Key(VK_RETURN);
       }},
      {"still open", [&] { return ran.size() == 1 && CModalScript::FrontPage<CCalibrateSensorsDialog>(); },
       [] { CModalScript::Key(VK_ESCAPE); }},
  });
  CCalibrateSensorsDialog menu(m_screen.GetWindow());
  // The runner stands in for the item's screen, so no second modal page opens. It returns IDOK to
  // show that even a successful calibration leaves the menu up.
  menu.SetRunner([&](Item item, CWnd*) {
    ran.push_back(item);
    return static_cast<INT_PTR>(IDOK);
  });
  // IDCANCEL comes from the Esc key in the second step; the IDOK of the runner must not become the
  // menu's own result.
  EXPECT_EQ(menu.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(ran, (std::vector<Item>{Item::eBoom})) << "KV83 body, KV655 arm: body, orientations, boom";
}

// Folding takes off whole turns, so 200 becomes 200 - 360 = -160. Mirroring takes the angle from
// 180, so 30.5 becomes 149.5. The value 1e308 marks a missing angle and gives the text "N/A".
TEST(KV655Orientations, ReadingsFoldIntoHalfTurnsAndMirrorWhenFlipped) {
  constexpr double kDeg = 3.141592653589793 / 180;
  EXPECT_EQ(FormatOrientationReading(30 * kDeg, false), "+30");
  EXPECT_EQ(FormatOrientationReading(200 * kDeg, false), "-160");
  EXPECT_EQ(FormatOrientationReading(30.5 * kDeg, true), "+149.5");
  EXPECT_EQ(FormatOrientationReading(1e308, false), "N/A");
}

// Covers one page from the first reading to the stored settings, then opens a second page on those
// settings to check that two flips cancel out.
TEST_F(ExcavatorCalibrationScreens, OrientationsFlipLiveAndOkStoresThem) {
  using Dialog = CKV655SensorDirectionsDialog;
  constexpr double kDeg = 3.141592653589793 / 180;
  // The three flags start from a known false, so that a true found after OK can only come from a
  // flip on the page.
  WriteBool(ESection::eDimensions, regid::Dimensions::BoomCalibrateInvert, false, eLogNever);
  WriteBool(ESection::eDimensions, regid::Dimensions::kStickCalibrateInvert, false, eLogNever);
  WriteBool(ESection::eDimensions, regid::Dimensions::BucketCalibrateInvert, false, eLogNever);
  std::string boomBefore, boomAfter, orientation, bucketRow;
  const auto Up = [] { return CModalScript::FrontPage<Dialog>() != nullptr; };
  CModalScript script({
      {"up", Up,
       [&] {
         testing::PublishAngles({{36, 30 * kDeg}, {37, 10 * kDeg}});  // no two-piece boom: 37 has no row
         // The predicate is true at once, so nothing is waited for; the call is there to get the
         // published record handled before the texts are read.
         ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
         auto* page = CModalScript::FrontPage<Dialog>();
         boomBefore = page->GetItemText(Dialog::kRows[0].m_nReading);
         // Just devices 36 and 37 have been published, so this row has had no reading and must
         // still show its initial "N/A".
         bucketRow = page->GetItemText(Dialog::kRows[2].m_nReading);
         CModalScript::Key(VK_F1);  // boom flipped
         // The reading text is the one the last record left, so the same angle is published again
         // after the flip. The boom's 30 degrees then reads 180 - 30 = 150.
         testing::PublishAngle(36, 30 * kDeg);
         ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
         boomAfter = page->GetItemText(Dialog::kRows[0].m_nReading);
         orientation = page->GetItemText(Dialog::kRows[0].m_nOrientation);
         // Without a two-piece boom the soft keys close up, so F3 is the bucket's key and F1 the
         // boom's. F2 is left alone, which is why the stick flag must stay false below.
         CModalScript::Key(VK_F3);  // bucket flipped
         CModalScript::Key(VK_RETURN);
       }},
  });
  Dialog page(m_screen.GetWindow());
  EXPECT_EQ(page.DoModal(), IDOK);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(boomBefore, "+30");
  EXPECT_EQ(bucketRow, "N/A");
  EXPECT_EQ(boomAfter, "+150");
  EXPECT_EQ(orientation, "Left");
  EXPECT_TRUE(ReadBool(ESection::eDimensions, regid::Dimensions::BoomCalibrateInvert));
  EXPECT_FALSE(ReadBool(ESection::eDimensions, regid::Dimensions::kStickCalibrateInvert));
  EXPECT_TRUE(ReadBool(ESection::eDimensions, regid::Dimensions::BucketCalibrateInvert));
  // Two flags were flipped but OK announces them with a single configuration change.
  EXPECT_EQ(m_changes.Count(), 1u);

  // Flipped twice: nothing to save, so Esc closes without asking.
  CModalScript twice({{"up", Up, [] {
                         CModalScript::Key(VK_F2);
                         CModalScript::Key(VK_F2);
                         CModalScript::Key(VK_ESCAPE);
                       }}});
  // This page starts from the flags stored above, so flipping one twice brings it back to its
  // stored value. The change count must stay at 1.
  Dialog again(m_screen.GetWindow());
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_TRUE(twice.IsDone());
  EXPECT_EQ(m_changes.Count(), 1u);
}

// A reading older than a second, or one whose record is not valid, shows "N/A".
TEST_F(ExcavatorCalibrationScreens, OrientationReadingsMustBeFreshAndValid) {
  using Dialog = CKV655SensorDirectionsDialog;
  std::string stale, invalid, fresh;
  // Publishes one boom record with the given status and age in milliseconds, has it handled and
  // returns the text of row 0. It may be called only while the page is in front, as it reads the
  // text from that page.
  const auto publish = [](int status, DWORD age) {
    auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
    CTypicalSensorData reading(36, 0.5, 0, 0);
    reading.SetStatus(status);
    reading.SetTimeStamp(GetCurrentTickCount() - age);
    diagnostics->Set(reading);
    (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
    return CModalScript::FrontPage<Dialog>()->GetItemText(Dialog::kRows[0].m_nReading);
  };
  CModalScript script({
      {"up", [] { return CModalScript::FrontPage<Dialog>() != nullptr; },
       [&] {
         // The fresh reading goes first because a row starts as "N/A": the stale one then has to
         // replace a real number. The limit is exclusive, with 999 ms shown and 1000 ms refused.
         // The invalid record has age 0, so its status is the one reason to refuse it.
         fresh = publish(eSensorDataValid, 999);
         stale = publish(eSensorDataValid, 1000);
         invalid = publish(eSensorDataNoData, 0);
         CModalScript::Key(VK_ESCAPE);
       }},
  });
  Dialog page(m_screen.GetWindow());
  EXPECT_EQ(page.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_NE(fresh, "N/A");
  EXPECT_EQ(stale, "N/A");
  EXPECT_EQ(invalid, "N/A");
}

}  // namespace
}  // namespace excavator
