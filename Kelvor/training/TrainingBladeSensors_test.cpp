#include "Kelvor/training/TrainingBladeSensors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/training/TrainingModeCANPort.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/WQ755DeviceHandler.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/KelvorIOManager.h"

namespace training {
namespace {

CDeviceHandlerConnectionInfo Record(int device, const char* name) {
  return CDeviceHandlerConnectionInfo(device, CSoftwareVersionPair::NoRequirement(), 30, name, 2, false, 0);
}

// The blade slope and rotation handlers of a device set, and what they hand on.
class TrainingBladeSensorsTest : public ::testing::Test {
 protected:
  void Build(bool withSensors) {
    manager.SetDeviceSetUp([this, withSensors](CInnerManager& inner) {
      CJ1939_ControlBoxHandlerStack& stack = *inner.GetControlBoxStack();
      auto& list = inner.GetDeviceHandlers();
      if (withSensors) {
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
  void Beat(DWORD ms) {
    for (DWORD done = 0; done < ms; done += 10) {
      clock.Advance(10);
      for (size_t i = 0; i < manager.GetDeviceHandlerCount(); ++i)
        manager.GetDeviceHandlers()[i]->DoPeriodicProcessing(GetCurrentTickCount());
    }
  }
  ~TrainingBladeSensorsTest() override {
    manager.Stop();
    inner_manager::ResetFirstBuildForTesting();
  }

  CDrivenTickClock clock{50000};
  CIOManager ioManager;  // the wait set's thread, never started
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
};

TEST_F(TrainingBladeSensorsTest, TheBladeSlopeAndRotationHandlersGetTheMachinesReadingsEveryTenthOfASecond) {
  Build(true);
  EXPECT_EQ(added, (std::vector<bool>{true, true}));
  Beat(300);
  EXPECT_TRUE(slope.empty()) << "a machine that stands nowhere has no blade";
  pose->Set(0.05, true);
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

}  // namespace
}  // namespace training
