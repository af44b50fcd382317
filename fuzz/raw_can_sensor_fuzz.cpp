// The raw-CAN sonic tracer handler (left ZB655) receiving any script of CAN frames (J1939Script.h),
// with an I/O manager heartbeat after every step. Action A asks for a bench, action B for a
// one-second average. Every reading it hands on must carry the handler's device and a known
// status, and a reading that is not "no data" its value.

#include <cstdlib>
#include <memory>
#include <vector>

#include "SharedLib/time/VirtualTick.h"
#include "devices/handlers/ZB655CANDeviceHandler.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/EmulatedZB655.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

void CheckReading(const CSensorData& reading) {
  const auto* lift = dynamic_cast<const CLiftSensorData*>(&reading);
  if (!lift || lift->GetKind() != ZB655::kLeftDevice) std::abort();
  switch (lift->GetStatus()) {
    case 0:
    case 1:
    case 3:
    case 11:
      if (lift->m_dValue == 1e308) std::abort();
      break;
    case 2:
    case 4: break;
    default: std::abort();
  }
}

std::unique_ptr<CZB655CANDeviceHandler> MakeHandler(testing_can::CJ1939TestBench& bench) {
  const CSoftwareVersionPair required{CSoftwareVersion(CSoftwareVersion::kNoBuild, 1, 2), CSoftwareVersion(0, 0, 0)};
  return std::make_unique<CZB655CANDeviceHandler>(
      bench.m_pRouter, 1500, CheckReading,
      CDeviceHandlerConnectionInfo(ZB655::kLeftDevice, required, CDeviceHandlerConnectionInfo::kNoPreferredAddress,
                                   "ZB655 - Left", 2, false, 0));
}

void Beat(CZB655CANDeviceHandler& handler) {
  CDeviceHandlerTestBench::Serve(handler);
  handler.ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(GetCurrentTickCount()));
  CDeviceHandlerTestBench::Serve(handler);
}

void Ask(CZB655CANDeviceHandler& handler, LONG type, LONG argument) {
  handler.ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const CRequest>(type, argument, 60000)));
}

}  // namespace

// The handler configured by the emulated sensor, benched, then measuring: what the sensor said.
void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  CIdleIOManagerThread thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  auto handler = MakeHandler(bench);
  testing_zb655::CEmulatedZB655 sensor(1);
  std::vector<uint8_t> script;
  for (int epoch = 0; epoch < 80; ++epoch) {
    fuzz::CJ1939Step wait;
    wait.count = 10;
    wait.actionA = epoch == 60;
    std::vector<CCANFrame> answers;
    for (const CCANFrame& frame : bench.TakeSent()) {
      for (const CCANFrame& answer : sensor.OnFrame(frame)) answers.push_back(answer);
    }
    for (const CCANFrame& frame : sensor.Measure()) answers.push_back(frame);
    bool first = true;
    for (const CCANFrame& answer : answers) {
      fuzz::CJ1939Step step = first ? wait : fuzz::CJ1939Step{};
      step.hasFrame = true;
      step.frame = answer;
      fuzz::WriteJ1939Step(script, step);
      if (first) bench.Run(100);
      first = false;
      bench.Receive(answer);
    }
    if (wait.actionA) Ask(*handler, CZB655CANDeviceHandler::kBenchLeftRequest, 0);
    Beat(*handler);
  }
  seeds.Add("configured-benched", script);
  handler.reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIdleIOManagerThread thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  auto handler = MakeHandler(bench);
  bool busOff = false;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    if (step.actionA) Ask(*handler, CZB655CANDeviceHandler::kBenchLeftRequest, 0);
    if (step.actionB) Ask(*handler, CZB655CANDeviceHandler::kAverageRequest, 1);
    fuzz::DeliverJ1939Step(bench, step);
    Beat(*handler);
    bench.TakeSent();
  }
  handler.reset();
  return 0;
}
