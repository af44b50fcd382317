// The NMEA 2000 compass and the 2D control box handlers on the display's control-box stack
// receiving any script of CAN frames (J1939Script.h), with an I/O manager heartbeat after every
// step. Action A has the control-box handler send a deviation from the next row of a table of
// awkward values. A heading must be a finite reading or the no-value record; a box status only
// comes from a status message; every deviation value must be in its range, and an absent or
// non-finite value must go as "no value", never as a drive.

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Kavren/devices/HeadingCompassHandlers.h"
#include "Kavren/devices/OstremDeviceHandler.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using fuzz::kDisplayAddress;
using fuzz::kDisplayName;

constexpr int kCompassKind = 89;
constexpr int kBoxKind = 86;
constexpr uint8_t kCompassAddress = 0x81;
constexpr uint8_t kBoxAddress = 0x80;
const J1939_NAME kCompassName = compass::MakeJ1939Name(4, 160, 139, 40, true, 0);

struct Deviation {
  double first, second, third;
  bool absent[3];
};
// What the program may ask to send, with the values that must go as "no value": absent, not
// finite, or beyond the word's range (+-3.2 m, +-320 %).
const Deviation kDeviations[] = {
    {0.0125, 1.5, 1e308, {false, false, true}},    {-1e308, NAN, INFINITY, {true, true, true}},
    {-INFINITY, -1e308, -4.0, {true, true, true}}, {3.2, 400.0, -3.2, {false, true, false}},
    {1e300, -1e300, 0.0, {true, true, false}},
};

// Connected as soon as the box claims, so that every frame reaches the decoding.
class CFuzzOstremHandler : public COstremDeviceHandler {
 public:
  using COstremDeviceHandler::COstremDeviceHandler;
  void OnDeviceEvent(int event) override {
    if (event == eDeviceConfiguringStateEvent) {
      TransitionTo<COstremConnectedState>();
      return;
    }
    COstremDeviceHandler::OnDeviceEvent(event);
  }
};

void CheckHeading(const CTypicalSensorData& record) {
  if (record.GetKind() != kCompassKind) std::abort();
  if (record.GetStatus() == eSensorDataValid) {
    if (!(record.m_dValue >= 0.0 && record.m_dValue <= 6.5534)) std::abort();
  } else if (record.GetStatus() != eSensorDataNoData || record.m_dValue != CTypicalSensorData::kNoValue) {
    std::abort();
  }
}

void CheckStatus(const COstremControlStatusData& record) {
  if (record.GetKind() != kBoxKind) std::abort();
}

void CheckDeviation(const CCANFrame& frame, const Deviation& sent) {
  if (frame.length != 8 || frame.data[0] != 0 || (frame.data[1] != 0 && frame.data[1] != 0x80)) std::abort();
  for (int i = 0; i < 3; ++i) {
    const unsigned value = frame.data[2 + 2 * i] | frame.data[3 + 2 * i] << 8;
    if (value > ostrem::kNoValue) std::abort();
    if (sent.absent[i] != (value == ostrem::kNoValue)) std::abort();
  }
}

CCANFrame From(uint8_t source, uint32_t pgn, std::initializer_list<uint8_t> bytes, uint8_t priority = 6) {
  CCANFrame frame{};
  frame.id = J1939::MakeIdentifier(priority, pgn, kDisplayAddress, source);
  frame.length = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), frame.data);
  return frame;
}

}  // namespace

// Both devices claim; the compass sends headings (true, magnetic, error, not available, the
// "not available" word, a short one), the box its status in all forms, and a deviation goes out.
void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  std::vector<uint8_t> script;
  fuzz::AppendJ1939FrameStep(script, testing_can::MakeAddressClaimFrame(kBoxAddress, ostrem::kBoxName), 1);
  fuzz::AppendJ1939FrameStep(script, testing_can::MakeAddressClaimFrame(kCompassAddress, kCompassName), 30);
  const uint32_t heading = CHeadingDecoder::kVesselHeadingPgn;
  fuzz::AppendJ1939FrameStep(script, From(kCompassAddress, heading, {0, 0x10, 0x27, 0, 0, 0, 0, 0}, 2), 1);
  fuzz::AppendJ1939FrameStep(script, From(kCompassAddress, heading, {0, 0x10, 0x27, 0, 0, 0, 0, 1}, 2), 1);
  fuzz::AppendJ1939FrameStep(script, From(kCompassAddress, heading, {0, 0x10, 0x27, 0, 0, 0, 0, 2}, 2), 1);
  fuzz::AppendJ1939FrameStep(script, From(kCompassAddress, heading, {0, 0x10, 0x27, 0, 0, 0, 0, 3}, 2), 1);
  fuzz::AppendJ1939FrameStep(script, From(kCompassAddress, heading, {0, 0xFF, 0xFF, 0, 0, 0, 0, 0}, 2), 1);
  fuzz::AppendJ1939FrameStep(script, From(kCompassAddress, heading, {0, 0x10, 0x27, 0, 0, 0}, 2), 1);
  fuzz::AppendJ1939FrameStep(script, From(kBoxAddress, ostrem::kPgn, {0x02, 0xC0}), 1);
  fuzz::AppendJ1939FrameStep(script, From(kBoxAddress, ostrem::kPgn, {0x02}), 1);
  fuzz::AppendJ1939FrameStep(script, From(kBoxAddress, ostrem::kPgn, {0x03, 0x20}), 1);
  std::vector<uint8_t> withAction = script;
  fuzz::CJ1939Step send;
  send.count = 1;
  send.actionA = true;
  for (int i = 0; i < 5; ++i) fuzz::WriteJ1939Step(withAction, send);
  seeds.Add("compass-and-box", script);
  seeds.Add("compass-box-and-deviations", withAction);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIdleIOManagerThread thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  CJ1939_ControlBoxHandlerStack box(bench.m_pRouter, kDisplayName, kDisplayAddress, "SW*", {});
  auto compassHandler = std::make_unique<CNMEA2000CompassDeviceHandler>(
      box, kCompassName, CheckHeading, false,
      CDeviceHandlerConnectionInfo(kCompassKind, {}, 0xFF, "Compass", 2, false, 0));
  auto boxHandler = std::make_unique<CFuzzOstremHandler>(
      box, CDeviceHandlerConnectionInfo(kBoxKind, {}, 0xFF, "OstremL", 2, false, 0), CheckStatus, false);
  bench.Epoch();
  fuzz::JumpJ1939(bench, 260);
  bench.TakeSent();

  bool busOff = false;
  size_t next = 0;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    const Deviation* sent = nullptr;
    if (step.actionA) {
      sent = &kDeviations[next++ % std::size(kDeviations)];
      boxHandler->SendDeviation(step.actionB, sent->first, sent->second, sent->third);
    }
    fuzz::DeliverJ1939Step(bench, step);
    fuzz::BeatDeviceHandler(*compassHandler);
    fuzz::BeatDeviceHandler(*boxHandler);
    for (const CCANFrame& frame : fuzz::TakeSentJ1939Frames(bench)) {
      if (J1939::PgnOf(frame.id) != ostrem::kPgn) continue;
      if (!sent) std::abort();  // a deviation nobody asked for
      CheckDeviation(frame, *sent);
    }
  }
  boxHandler.reset();
  compassHandler.reset();
  fuzz::TakeSentJ1939Frames(bench);
  return 0;
}
