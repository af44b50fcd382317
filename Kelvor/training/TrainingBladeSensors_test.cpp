/*
 * Checks the training feeders end to end: handlers are put in a real manager's list, a driven
 * clock steps their periodic turns, and the values they hand on collect in vectors. Build must
 * come before Beat, because it registers the set-up and starts the manager. Tests then change the
 * shared pose between beats and compare the counts and last values. A separate test checks the arm
 * geometry without a manager.
 */
#include "Kelvor/training/TrainingBladeSensors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <cmath>

#include "Kelvor/training/TrainingExcavatorArm.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "ShellLib/TrainingModeCANPort.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/KV835LindoveDeviceHandler.h"
#include "devices/handlers/ProlecLCDeviceHandler.h"
#include "devices/handlers/ProlecSingleAxisDeviceHandler.h"
#include "devices/handlers/WQ755DeviceHandler.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/KelvorIOManager.h"

namespace training {
namespace {

CDeviceHandlerConnectionInfo Record(int device, const char* name) {
  return CDeviceHandlerConnectionInfo(device, CSoftwareVersionPair::NoRequirement(), 30, name, 2, false, 0);
}

// The blade slope and rotation handlers, or an excavator's arm and body pitch handlers, of a
// device set, and what they hand on.
class TrainingBladeSensorsTest : public ::testing::Test {
 protected:
  using Readings = std::vector<double>;
  // The handlers go into the list before AddTrainingBladeSensors is called, since it searches that
  // list and keeps pointers to what it finds.
  void Build(bool withSensors, bool withArm = false) {
    manager.SetDeviceSetUp([this, withSensors, withArm](CInnerManager& inner) {
      CJ1939_ControlBoxHandlerStack& stack = *inner.GetControlBoxStack();
      auto& list = inner.GetDeviceHandlers();
      // The returned callback holds a reference to the fixture's vector, not a copy, so the vector
      // must exist for as long as readings can arrive.
      auto into = [](Readings& to) { return [&to](const CTypicalSensorData& r) { to.push_back(r.m_dValue); }; };
      if (withArm) {
        list.push_back(std::make_unique<CProlecSingleAxisDeviceHandler>(
            stack, 2, into(boom), Record(36, "KV655 - Boom"), 1, 0, 0, 0, false, 0));
        list.push_back(std::make_unique<CProlecLCDeviceHandler>(
            stack, 4, into(stick), into(catcher), Record(39, "KV655 - Stick"), 1, 0, 0, 0, false, 0, false));
        list.push_back(std::make_unique<CProlecSingleAxisDeviceHandler>(
            stack, 16, into(bucket), Record(41, "KV655 - Bucket"), 1, 0, 0, 0, false, 0));
        list.push_back(std::make_unique<CKV83LindoveDeviceHandler>(inner.GetControlBoxStack(), into(body),
                                                                   Record(26, "KV83 - Pitch"), 1, 0, true));
      }
      if (withSensors) {
        // Same type as the slope handler but device 31, not 30: it shows that the feeder picks by
        // device number, and its vector must stay empty.
        list.push_back(std::make_unique<CKV755DeviceHandler>(
            stack, 1, Record(31, "Blade Pitch"), [this](const CTypicalSensorData& r) { pitch.push_back(r.m_dValue); },
            false, 0.9, 100, 0, 0, 0, false));
        list.push_back(std::make_unique<CKV755DeviceHandler>(
            stack, 1, Record(30, "Blade Slope"), [this](const CTypicalSensorData& r) { slope.push_back(r.m_dValue); },
            true, 0.9, 100, 0, 0, 0, false));
        list.push_back(std::make_unique<CWQ755DeviceHandler>(
            stack, -1, Record(47, "Rotation"), [this](const CTypicalSensorData& r) { rotation.push_back(r.m_dValue); },
            true));
      }
      added.push_back(AddTrainingBladeSensors(inner, pose));
      added.push_back(AddTrainingBladeSensors(inner, pose));  // a second set-up replaces the first
    });
    manager.Start();
  }
  // Runs each handler's turn on the test's thread after every 10 ms step. A length that isn't a
  // multiple of 10 rounds up: 25 gives three steps, or 30 ms.
  void Beat(DWORD ms) {
    for (DWORD done = 0; done < ms; done += 10) {
      clock.Advance(10);
      for (size_t i = 0; i < manager.GetDeviceHandlerCount(); ++i)
        manager.GetDeviceHandlers()[i]->DoPeriodicProcessing(GetCurrentTickCount());
    }
  }
  // Members are destroyed only after this body, so the manager stops while the vectors its
  // callbacks write to still exist.
  ~TrainingBladeSensorsTest() override {
    manager.Stop();
    inner_manager::ResetFirstBuildForTesting();
  }

  CDrivenTickClock clock{50000};
  CIOManager ioManager;  // the wait set's thread, never started
  // Declared before the manager, whose constructor takes it. The reset inside therefore also runs
  // before the manager is built.
  std::shared_ptr<CTrainingModeCANPort> port = [] {
    inner_manager::ResetFirstBuildForTesting();
    auto p = std::make_shared<CTrainingModeCANPort>();
    p->Open();
    return p;
  }();
  CKelvorIOManager manager{port, false, 64};
  std::shared_ptr<CTrainingBladePose> pose = std::make_shared<CTrainingBladePose>();
  std::vector<bool> added;
  std::vector<double> slope, pitch, rotation;
  Readings boom, stick, catcher, bucket, body;
};

TEST_F(TrainingBladeSensorsTest, TheBladeSlopeAndRotationHandlersGetTheMachinesReadingsEveryTenthOfASecond) {
  Build(true);
  EXPECT_EQ(added, (std::vector<bool>{true, true}));
  Beat(300);
  EXPECT_TRUE(slope.empty()) << "a machine that stands nowhere has no blade";
  pose->Set(0.05, true);
  // Unplaced turns keep the 100 ms rhythm. With the first at tick 50010, the next fall at 50110
  // and 50210, and readings follow from 50310 to 51210, which makes ten. A leftover second feeder
  // would make it twenty.
  Beat(1000);
  ASSERT_EQ(slope.size(), 10u) << "one feeder, one reading each 100 ms";
  EXPECT_DOUBLE_EQ(slope.back(), 0.05);
  EXPECT_EQ(rotation, std::vector<double>(10, 0.0));
  EXPECT_TRUE(pitch.empty());
}

TEST_F(TrainingBladeSensorsTest, ASetWithoutThemGetsNoFeeder) {
  Build(false);
  EXPECT_EQ(added, (std::vector<bool>{false, false}));
}

TEST_F(TrainingBladeSensorsTest, TheArmAndBodyHandlersGetTheirMembersInclinationsEveryTenthOfASecond) {
  Build(false, true);
  // There is no blade handler here, so both results come from the arm feeder.
  EXPECT_EQ(added, (std::vector<bool>{true, true}));
  Beat(300);
  EXPECT_TRUE(boom.empty()) << "a machine that stands nowhere has no arm";
  pose->Set(0, true, 0.03);
  Beat(1000);
  ASSERT_EQ(boom.size(), 10u) << "one feeder, one reading each 100 ms";
  ASSERT_EQ(stick.size(), 10u);
  ASSERT_EQ(bucket.size(), 10u);
  ASSERT_EQ(body.size(), 10u);
  // The stick's handler takes two callbacks; readings must reach the first only.
  EXPECT_TRUE(catcher.empty());
  EXPECT_TRUE(slope.empty());
  // The body's pitch turns every member with it.
  const STrainingExcavatorArm arm = TrainingExcavatorArmPose(kTrainingTipDepthBelowBoomPivot);
  EXPECT_DOUBLE_EQ(body.back(), 0.03);
  EXPECT_DOUBLE_EQ(boom.back(), arm.m_dBoom + 0.03);
  EXPECT_DOUBLE_EQ(stick.back(), arm.m_dStick + 0.03);
  EXPECT_DOUBLE_EQ(bucket.back(), arm.m_dLinkage + 0.03);
}

// The pose turns the whole arm about the boom pivot: every member by the same angle, further down
// for a deeper tip; a tip out of reach leaves the arm at full reach straight down.
TEST(TrainingExcavatorArmPose, TheWholeArmTurnsAboutTheBoomPivot) {
  const STrainingExcavatorArm shallow = TrainingExcavatorArmPose(1.0);
  const STrainingExcavatorArm deep = TrainingExcavatorArmPose(4.0);
  const double turn = deep.m_dBoom - shallow.m_dBoom;
  EXPECT_LT(turn, 0) << "a deeper tip lowers the boom";
  // Equal differences mean that the angles between members don't change. The small tolerance
  // allows for rounding in the subtractions.
  EXPECT_NEAR(deep.m_dStick - shallow.m_dStick, turn, 1e-12);
  EXPECT_NEAR(deep.m_dLinkage - shallow.m_dLinkage, turn, 1e-12);
  // 100 m is beyond the arm's reach. The finite check catches a NaN, which an inverse
  // trigonometric function gives for an argument outside its range.
  const STrainingExcavatorArm far = TrainingExcavatorArmPose(100.0);
  EXPECT_TRUE(std::isfinite(far.m_dBoom) && std::isfinite(far.m_dStick) && std::isfinite(far.m_dLinkage));
  EXPECT_LT(far.m_dBoom, deep.m_dBoom);
}

}  // namespace
}  // namespace training
