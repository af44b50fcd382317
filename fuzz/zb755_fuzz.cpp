// The ZB755 sonic tracer handler (left) on the display's control-box stack receiving any script of
// CAN frames (J1939Script.h), after the display holds 0xF6 and the sensor has claimed its address,
// with an I/O manager heartbeat after every step. Action A asks for a bench, action B for a
// one-second average. Every reading it hands on must be a lift reading of system device 78 with a
// known status, and a good one must carry its value.

#include <cstdlib>
#include <memory>
#include <vector>

#include "SharedLib/time/VirtualTick.h"
#include "devices/handlers/ZB755CrelvaneCANSensorHandler.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/EmulatedZB755.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using fuzz::kDisplayAddress;
using fuzz::kDisplayName;

constexpr uint8_t kSensorAddress = 0x9C;

void CheckReading(const CSensorData& reading) {
  const auto* lift = dynamic_cast<const CLiftSensorData*>(&reading);
  if (!lift || lift->GetKind() != ZB755::kLeftDevice) std::abort();
  switch (lift->GetStatus()) {
    case 0:
      if (lift->m_dValue == 1e308) std::abort();
      break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 11: break;
    default: std::abort();
  }
}

void Ask(CDeviceHandlerBase& handler, LONG type, LONG argument) {
  handler.ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const CRequest>(type, argument, 60000)));
}

}  // namespace

// The emulated sensor answers the version poll with its device info, broadcasts distances, and
// reports a bench after the bench-here command and after a set bench.
void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  testing_can::CEmulatedZB755 sensor(kSensorAddress, 0);
  std::vector<uint8_t> script;
  CCANFrame poll{};
  poll.id = J1939::MakeIdentifier(6, J1939::kPgnProprietaryB, 0xFF, kDisplayAddress);
  poll.length = 1;
  poll.data[0] = 0x22;
  sensor.OnDisplayFrame(poll);
  for (DWORD t = 100; t <= 1000; t += 100) sensor.Periodic(t);
  CCANFrame benchHere{};
  benchHere.id = J1939::MakeIdentifier(6, 0xEF00, kSensorAddress, kDisplayAddress);
  benchHere.length = 8;
  const uint8_t here[8] = {0xDF, 0x54, 0x13, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(here, here + 8, benchHere.data);
  sensor.OnDisplayFrame(benchHere);
  sensor.m_uFaultBits = 1;
  sensor.Periodic(1200);
  sensor.m_uFaultBits = 0;
  sensor.m_bErrorWord = true;
  sensor.Periodic(1400);
  sensor.SendFaultReport(2);
  for (const CCANFrame& frame : sensor.TakeOutgoing()) fuzz::AppendJ1939FrameStep(script, frame, 10);
  seeds.Add("sensor-configures-and-measures", script);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIdleIOManagerThread thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  CJ1939_ControlBoxHandlerStack box(bench.m_pRouter, kDisplayName, kDisplayAddress, "SW*", {});
  auto handler = std::make_unique<CZB755LeftCrelvaneCANSensorHandler>(box, 1500, CheckReading);
  bench.Epoch();
  fuzz::JumpJ1939(bench, 260);
  testing_can::CEmulatedZB755 sensor(kSensorAddress, 0);
  bench.Receive(testing_can::MakeAddressClaimFrame(kSensorAddress, sensor.m_name));
  fuzz::JumpJ1939(bench, 260);
  fuzz::BeatDeviceHandler(*handler);
  bench.TakeSent();

  bool busOff = false;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    if (step.actionA) Ask(*handler, CZB755CrelvaneCANSensorHandler::kBenchLeftRequest, 0);
    if (step.actionB) Ask(*handler, CZB755CrelvaneCANSensorHandler::kAverageRequest, 1);
    fuzz::DeliverJ1939Step(bench, step);
    fuzz::BeatDeviceHandler(*handler);
    fuzz::TakeSentJ1939Frames(bench);
  }
  handler.reset();
  fuzz::TakeSentJ1939Frames(bench);
  return 0;
}
