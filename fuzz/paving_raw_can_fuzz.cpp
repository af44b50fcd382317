// The KV855 angle sensor and the two DLS II controller handlers on a raw CAN port receiving any
// script of CAN frames (J1939Script.h; bit 7 of a step's flags makes its identifier 11-bit), with
// an I/O manager heartbeat after every step. Action A has each controller send a deviation from
// the next row of a table of awkward values, action B a status and a forwarded code. An angle
// must be finite and within a quarter turn, or the no-value record; a mode 0 to 3; everything
// sent a standard frame of the handlers' own identifiers, with an absent or non-finite value
// sent as "no value".

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "Kavren/devices/RawCANHandlers.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

constexpr int kAngleKind = 67;

struct Deviation {
  double first, second, third;
  bool absent[3];
};
const Deviation kDeviations[] = {
    {0.02, 1.234, 1e308, {false, false, true}},
    {NAN, -INFINITY, -1e308, {true, true, true}},
    {3.5, 327.68, -400.0, {true, true, true}},
    {-3.2, -327.67, 0.0, {false, false, false}},
};

void CheckAngle(const CTypicalSensorData& record) {
  if (record.GetKind() != kAngleKind) std::abort();
  if (record.GetStatus() == eSensorDataValid) {
    if (!(std::fabs(record.m_dValue) < std::numbers::pi / 2)) std::abort();
  } else if (record.GetStatus() != eSensorDataNoData || record.m_dValue != rawcan::kNoValue) {
    std::abort();
  }
}

void CheckMode(const CDLSIIControlStatusData& record) {
  if (record.m_nMode < 0 || record.m_nMode > 3) std::abort();
}

void CheckMarker(const CCANFrame& frame) {
  if (frame.extended && frame.id != 68 && frame.id != 69) std::abort();
}

CCANFrame Standard(uint32_t id, std::initializer_list<uint8_t> bytes) {
  CCANFrame frame{};
  frame.id = id;
  frame.extended = 0;
  frame.length = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), frame.data);
  return frame;
}

}  // namespace

// The sensor's angles and identification, both controllers' messages and status frames, then
// silence long enough for both no-data time-outs.
void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  std::vector<uint8_t> script;
  fuzz::AppendJ1939FrameStep(script, Standard(0x96, {0x02, 0x27, 0x10}), 1);
  fuzz::AppendJ1939FrameStep(script, Standard(0x7ED, {0x00, 0x08, 0x00, 0x00, 0x04, 0xD2}), 1);
  fuzz::AppendJ1939FrameStep(script, Standard(0x96, {0x02, 0xD8, 0xF0}), 1);
  fuzz::AppendJ1939FrameStep(script, Standard(0x7EC, {0x00, 0x00, 0x00, 0x11}), 1);
  fuzz::AppendJ1939FrameStep(script, Standard(0x7EC, {0x00, 0x00, 0x01, 0x11}), 1);
  fuzz::AppendJ1939FrameStep(script, Standard(40, {0, 0, 0, 0, 0, 1}), 1);
  fuzz::AppendJ1939FrameStep(script, Standard(48, {0, 0, 0, 0, 0, 4}), 1);
  fuzz::CJ1939Step step;
  step.count = 1;
  step.actionA = true;
  fuzz::WriteJ1939Step(script, step);
  step.actionA = false;
  step.actionB = true;
  fuzz::WriteJ1939Step(script, step);
  step.actionB = false;
  step.jump = true;
  step.count = 30;
  fuzz::WriteJ1939Step(script, step);
  fuzz::WriteJ1939Step(script, step);
  fuzz::WriteJ1939Step(script, step);
  seeds.Add("angles-controllers-and-silence", script);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIdleIOManagerThread thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  auto sensor = std::make_unique<CKV855DeviceHandler>(
      bench.m_pRouter, CDeviceHandlerConnectionInfo(kAngleKind, {}, 0xFF, "KV855", 2, false, 0), CheckAngle, false);
  std::unique_ptr<CDLSIIDeviceHandler> controllers[2];
  for (int side = 0; side < 2; ++side)
    controllers[side] = std::make_unique<CDLSIIDeviceHandler>(
        bench.m_pRouter, CDeviceHandlerConnectionInfo(68 + side, {}, 0xFF, side ? "DLSII2" : "DLSII1", 2, false, 0),
        CheckMarker, false, side ? 48 : 40, CheckMode, false);

  bool busOff = false;
  size_t next = 0;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    const Deviation* sent = nullptr;
    if (step.actionA) {
      sent = &kDeviations[next++ % std::size(kDeviations)];
      for (auto& controller : controllers) controller->SendDeviation(sent->first, sent->second, sent->third);
    }
    if (step.actionB) {
      for (auto& controller : controllers) {
        controller->SendStatus(5, static_cast<uint16_t>(next));
        controller->ForwardCode(1, 2);
      }
    }
    fuzz::DeliverJ1939Step(bench, step);
    fuzz::BeatDeviceHandler(*sensor);
    for (auto& controller : controllers) fuzz::BeatDeviceHandler(*controller);
    for (const CCANFrame& frame : bench.TakeSent()) {
      if (frame.extended || frame.length > 8) std::abort();
      const bool known = frame.id == 0x7EC || frame.id == 0x7ED || frame.id == 0x2D0 || frame.id == 0x2D1;
      if (!known) std::abort();
      if ((frame.id == 0x2D0 || frame.id == 0x2D1) && frame.length == 7 && frame.data[0] == 0x01) {
        if (!sent) std::abort();  // a deviation nobody asked for
        for (int i = 0; i < 3; ++i) {
          const bool none = frame.data[1 + 2 * i] == 0xFA && frame.data[2 + 2 * i] == 0x00;
          if (sent->absent[i] && !none) std::abort();
        }
      }
    }
  }
  for (auto& controller : controllers) controller.reset();
  sensor.reset();
  bench.TakeSent();
  return 0;
}
