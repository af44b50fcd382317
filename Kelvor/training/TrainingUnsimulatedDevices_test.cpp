// The simulated machine's devices that nothing on the training bus can play stop being required;
// every other device keeps its expectation.
#include "Kelvor/training/TrainingUnsimulatedDevices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/training/TrainingGNSSReceivers.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "ShellLib/TrainingModeCANPort.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/OB587DeviceHandler.h"
#include "devices/handlers/OZ538DeviceHandler.h"
#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/handlers/QYJDummyRadioSensorHandler.h"
#include "devices/handlers/WQ755DeviceHandler.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/KelvorIOManager.h"

namespace training {
namespace {

CDeviceHandlerConnectionInfo Record(int device, const char* name, int expectation) {
  return CDeviceHandlerConnectionInfo(device, CSoftwareVersionPair::NoRequirement(), 30, name, expectation, false, 0);
}

TEST(TrainingUnsimulatedDevicesTest, OnlyRequiredDevicesWithoutAProtocolAreReleased) {
  CTraceCapture trace;
  CDrivenTickClock clock{50000};
  CIOManager ioManager;  // the wait set's thread, never started
  inner_manager::ResetFirstBuildForTesting();
  auto port = std::make_shared<CTrainingModeCANPort>();
  port->Open();
  CKelvorIOManager manager(port, false, 64);
  std::vector<std::string> released;
  manager.SetDeviceSetUp([&released](CInnerManager& inner) {
    CJ1939_ControlBoxHandlerStack& stack = *inner.GetControlBoxStack();
    auto& list = inner.GetDeviceHandlers();
    AddTrainingGNSSReceivers(inner, false);  // required, and played by the worker
    list.push_back(std::make_unique<CKV755DeviceHandler>(stack, 1, Record(30, "Blade Slope", 2), nullptr, true, 0.9,
                                                         100, 0, 0, 0, false));
    list.push_back(std::make_unique<CWQ755DeviceHandler>(stack, -1, Record(47, "Rotation", 1), nullptr, true));
    list.push_back(
        std::make_unique<COB587DeviceHandler>(inner.GetControlBoxStack(), nullptr, Record(55, "OB587", 2), 0));
    list.push_back(std::make_unique<COZ538DeviceHandler>(inner.GetControlBoxStack(), nullptr, Record(94, "OZ538", 2),
                                                         "Machine.OZ538.DeviceHandler."));
    // The tracking total station is played, but started by the training machine: released. Its
    // radio's entry keeps its expectation.
    auto radio = std::make_unique<CQYJDummyRadioSensorHandler>(Record(53, "Radio", 2));
    auto* entry = radio.get();
    list.push_back(std::move(radio));
    list.push_back(std::make_unique<CQYJCANSensorHandler>(stack, nullptr, Record(3, "QYJ155", 2), entry, 0.0));
    released = ReleaseUnsimulatedDevices(inner);
  });
  manager.Start();
  EXPECT_EQ(released, (std::vector<std::string>{"Blade Slope", "OB587", "OZ538", "QYJ155"}));
  EXPECT_TRUE(trace.Contains("Training mode: Blade Slope is not simulated - not required"));
  EXPECT_TRUE(trace.Contains("Training mode: QYJ155 is started by the training machine - not required"));
  EXPECT_FALSE(trace.Contains("Rotation is not simulated"));
  std::vector<int> expectations;
  for (size_t i = 0; i < manager.GetDeviceHandlerCount(); ++i)
    expectations.push_back(manager.GetDeviceHandlerInfo(i)->m_nExpectation);
  // After the link handler and the receiver: the released ones and the rotation sensor that was
  // only available, the radio's entry and the station.
  ASSERT_EQ(expectations.size(), 8u);
  EXPECT_EQ(std::vector<int>(expectations.begin() + 2, expectations.end()), (std::vector<int>{1, 1, 1, 1, 2, 1}));
  manager.Stop();
  inner_manager::ResetFirstBuildForTesting();
}

}  // namespace
}  // namespace training
