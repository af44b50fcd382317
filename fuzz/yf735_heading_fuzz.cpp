// The compass and gyro heading sensor handler on the display's control-box stack receiving any
// script of CAN frames (J1939Script.h), after the display holds 0xF6 and the sensor has claimed
// 0x80, with an I/O manager heartbeat after every step: its start-up, heading, fault and flash
// messages. Action A asks for a flash data download, action B for a one-second heading average.
// Every heading record must carry the sensor's kind, and the flash buffer must stay within its cap.

#include <cstdlib>
#include <memory>
#include <vector>

#include "SharedLib/time/VirtualTick.h"
#include "devices/heading/YF735DeviceHandler.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using fuzz::kDeviceAddress;
using fuzz::kDisplayAddress;
using fuzz::kDisplayName;

constexpr int kKind = 33;

void CheckHeading(const CSensorData& record) {
  if (record.GetKind() != kKind) std::abort();
}

CCANFrame FromSensor(uint32_t pgn, std::initializer_list<uint8_t> bytes) {
  CCANFrame frame{};
  frame.id = J1939::MakeIdentifier(6, pgn, kDisplayAddress, kDeviceAddress);
  frame.length = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), frame.data);
  return frame;
}

void Ask(CDeviceHandlerBase& handler, LONG kind, LONG argument) {
  PublishSharedRequest(std::make_shared<const CRequest>(kind, argument, 60000));
  CDeviceHandlerTestBench::Serve(handler);
}

}  // namespace

// The sensor answers the version poll, reports calibration state 0, answers the reporting rate
// and confirms two writes, then sends a heading, fault flags and flash data.
void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  std::vector<uint8_t> script;
  fuzz::AppendJ1939FrameStep(script, testing_can::MakeAddressClaimFrame(kDeviceAddress, fuzz::kDeviceName), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(0xFFCA, {0x21, 0x01, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF}), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(0xEF00, {0xDF, 0x5F, 128, 0, 0, 0, 0, 0}), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(0xEF00, {0xDD, 1, 100, 0}), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(0xEF00, {0xD2, 0x40, 0x08, 0, 0x90, 0x01}), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(0xEF00, {0xD2, 0x42, 0x08, 0, 2}), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(yf735::kVesselHeadingPgn, {0xFF, 0x10, 0x27, 0, 0, 0, 0xFF, 0xFC}), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(yf735::kFaultPgn, {3, 0, 0, 0x06}), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(0xEF00, {0xDF, 0x5F, 129, 1, 2, 3, 4, 5}), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(0xEF00, {0xDF, 0x5F, 132, 1, 0, 0, 0, 0}), 30);
  seeds.Add("sensor-configures-and-reports", script);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIdleIOManagerThread thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  CJ1939_ControlBoxHandlerStack box(bench.m_pRouter, kDisplayName, kDisplayAddress, "SW*", {});
  CGrunoSettingsKeys keys;
  keys.Initialise("Fuzz.YF735.", CYF735DeviceHandler::kDefaultReportingRateMs);
  auto handler = std::make_unique<CYF735DeviceHandler>(
      CDeviceHandlerConnectionInfo(kKind, CSoftwareVersionPair::UnknownTwoPart(), kDeviceAddress, "YF735", 2, false, 0),
      box, fuzz::kDeviceName, 0xFFFFFFFFu, keys, CheckHeading, [](const CGrunoGyroData&) {},
      [](const CGrunoDualChannelData&) {});
  bench.Epoch();
  fuzz::JumpJ1939(bench, 260);
  bench.TakeSent();

  bool busOff = false;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    if (step.actionA) Ask(*handler, yf735::kFlashDownloadRequest, 0);
    if (step.actionB) Ask(*handler, yf735::kAverageHeadingRequest, 1);
    fuzz::DeliverJ1939Step(bench, step);
    fuzz::BeatDeviceHandler(*handler);
    if (handler->GetFlashBuffer()->size() > CYF735DeviceHandler::kFlashRecordCap) std::abort();
    fuzz::TakeSentJ1939Frames(bench);
  }
  handler.reset();
  keys.m_filterCutoff.SetToDefault(nullptr);
  keys.m_filterPoles.SetToDefault(nullptr);
  fuzz::TakeSentJ1939Frames(bench);
  return 0;
}
