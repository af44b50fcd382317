// The raw-CAN sensor handlers, a left ZB655 sonic tracer and a QJ655 laser receiver on one bus,
// receiving any script of CAN frames (J1939Script.h), with an I/O manager heartbeat after every
// step. Action A asks the tracer for a bench and the receiver for a bench search, action B both
// for a one-second average and the receiver for a bench strike height. Every reading they hand on
// must carry the handler's device and a known status, and the tracer's valid readings a value.

#include <cstdlib>
#include <memory>
#include <vector>

#include "SharedLib/time/VirtualTick.h"
#include "devices/handlers/QJ655LindoveDeviceHandler.h"
#include "devices/handlers/ZB655CANDeviceHandler.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/EmulatedQJ655.h"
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

void CheckStrike(const CSensorData& reading) {
  const auto* lift = dynamic_cast<const CLiftSensorData*>(&reading);
  if (!lift || lift->GetKind() != QJ655::kSystemDevice) std::abort();
  const int status = lift->GetStatus();
  if (status != 0 && status != 1 && status != 2 && status != 4 && status != 9 && status != 11 && status != 18)
    std::abort();
  if (status == 0 && (lift->m_dValue == 1e308 || lift->m_dSecondValue > 0.3)) std::abort();
}

std::unique_ptr<CQJ655LindoveDeviceHandler> MakeReceiver(testing_can::CJ1939TestBench& bench) {
  const CSoftwareVersionPair required{CSoftwareVersion(CSoftwareVersion::kNoBuild, 1, 11),
                                      CSoftwareVersion(CSoftwareVersion::kNoBuild, 4, 31)};
  return std::make_unique<CQJ655LindoveDeviceHandler>(
      bench.m_pRouter, CheckStrike,
      CDeviceHandlerConnectionInfo(QJ655::kSystemDevice, required, 5, "QJ655", 2, false, 0), 0.3, false, 0.05, true,
      1500);
}

std::unique_ptr<CZB655CANDeviceHandler> MakeHandler(testing_can::CJ1939TestBench& bench) {
  const CSoftwareVersionPair required{CSoftwareVersion(CSoftwareVersion::kNoBuild, 1, 2), CSoftwareVersion(0, 0, 0)};
  return std::make_unique<CZB655CANDeviceHandler>(
      bench.m_pRouter, 1500, CheckReading,
      CDeviceHandlerConnectionInfo(ZB655::kLeftDevice, required, CDeviceHandlerConnectionInfo::kNoPreferredAddress,
                                   "ZB655 - Left", 2, false, 0));
}

template <class Handler>
void Ask(Handler& handler, LONG type, LONG argument) {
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
    fuzz::BeatDeviceHandler(*handler);
  }
  seeds.Add("configured-benched", script);
  handler.reset();

  // The receiver answers its versions, strikes on the bench, above and beyond, and loses the beam.
  testing_qj655::CEmulatedQJ655 receiver(5);
  std::vector<uint8_t> strikes;
  const CCANFrame versionsRequest = {0x1555555B, 0, 1, 1, 0, {0x22}};
  std::vector<CCANFrame> frames = receiver.OnFrame(versionsRequest);
  for (uint16_t e : {32000, 33000, 31000, 64250, 64100}) frames.push_back(receiver.Strike(e, 1500));
  frames.push_back(receiver.Strike(32000, 3500));
  frames.push_back(receiver.BeamLoss());
  frames.push_back(receiver.Status());
  for (const CCANFrame& frame : frames) {
    fuzz::CJ1939Step step;
    step.count = 10;
    step.hasFrame = true;
    step.frame = frame;
    fuzz::WriteJ1939Step(strikes, step);
  }
  seeds.Add("receiver-strikes", strikes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIdleIOManagerThread thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  auto handler = MakeHandler(bench);
  auto receiver = MakeReceiver(bench);
  bool busOff = false;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    if (step.actionA) {
      Ask(*handler, CZB655CANDeviceHandler::kBenchLeftRequest, 0);
      Ask(*receiver, CQJ655LindoveDeviceHandler::kBenchSearchLeftRequest, 20);
    }
    if (step.actionB) {
      Ask(*handler, CZB655CANDeviceHandler::kAverageRequest, 1);
      Ask(*receiver, CQJ655LindoveDeviceHandler::kAverageRequest, 1);
      Ask(*receiver, CQJ655LindoveDeviceHandler::kSetBenchStrikeHeightRequest, step.frame.data[0] * 16);
    }
    fuzz::DeliverJ1939Step(bench, step);
    fuzz::BeatDeviceHandler(*handler);
    fuzz::BeatDeviceHandler(*receiver);
    bench.TakeSent();
  }
  receiver.reset();
  handler.reset();
  return 0;
}
