// The gyro sensor handler on the display's control-box stack receiving any script of CAN frames
// (J1939Script.h), after the display holds 0xF6 and the sensor has claimed 0x80, with an I/O
// manager heartbeat after every step. Action A starts a one-second averaging run, action B
// publishes the averages. Every record it hands on must carry the sensor's kind and a known
// status: a good one all its values within a quarter turn, an invalid one at least one value
// absent, a no-data one none; averages only of present values.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "SharedLib/time/VirtualTick.h"
#include "devices/heading/J1939GrunoDeviceHandler.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using fuzz::kDeviceAddress;
using fuzz::kDisplayAddress;
using fuzz::kDisplayName;

constexpr int kKind = 33;
constexpr double kNone = 1e308;

// Connected as soon as the sensor claims, so that every frame reaches the decoding.
class CFuzzGrunoHandler : public CJ1939GrunoDeviceHandler {
 public:
  using CJ1939GrunoDeviceHandler::CJ1939GrunoDeviceHandler;
  void OnDeviceEvent(int event) override {
    if (event == eDeviceConfiguringStateEvent) {
      TransitionTo<CJ1939GrunoConnectedState>();
      return;
    }
    CJ1939GrunoDeviceHandler::OnDeviceEvent(event);
  }
};

void CheckValues(int status, std::initializer_list<double> values) {
  int absent = 0;
  for (double v : values) {
    if (v == kNone) {
      ++absent;
    } else if (!(std::fabs(v) <= std::numbers::pi / 2)) {
      std::abort();
    }
  }
  const bool known = (status == 0 && absent == 0) || (status == 1 && absent > 0) ||
                     (status == 4 && absent == static_cast<int>(values.size()));
  if (!known) std::abort();
}

void CheckAverage(const CAveragingDoubleBuffer& average) {
  if (average.m_dwCount == 0) return;
  if (!(std::fabs(average.GetMean()) <= std::numbers::pi / 2)) std::abort();
}

void CheckGyro(const CGrunoGyroData& record) {
  if (record.GetKind() != kKind) std::abort();
  CheckValues(record.GetStatus(), {record.m_dPitchRate, record.m_dRollRate, record.m_dYawRate});
}

void CheckSlopes(const CGrunoDualChannelData& record) {
  if (record.GetKind() != kKind) std::abort();
  if (record.GetStatus() == eSensorDataAveraged) {
    CheckAverage(record.m_averageA);
    CheckAverage(record.m_averageB);
    return;
  }
  CheckValues(record.GetStatus(), {record.m_dChannelA, record.m_dChannelB});
}

CCANFrame FromSensor(uint32_t pgn, std::initializer_list<uint8_t> bytes) {
  CCANFrame frame{};
  frame.id = J1939::MakeIdentifier(6, pgn, kDisplayAddress, kDeviceAddress);
  frame.length = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), frame.data);
  return frame;
}

}  // namespace

// The sensor claims, then sends rates (level, and one beyond the limit), slopes (level, tilted,
// and one too short), and falls silent for a while.
void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  std::vector<uint8_t> script;
  fuzz::AppendJ1939FrameStep(script, testing_can::MakeAddressClaimFrame(kDeviceAddress, fuzz::kDeviceName), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(gruno::kAngularRatePgn, {0x00, 0x7D, 0x00, 0x7D, 0x00, 0x7D}), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(gruno::kAngularRatePgn, {0xE0, 0xAB, 0x00, 0x7D, 0x00, 0x7D}), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(gruno::kSlopePgn, {0x00, 0x00, 0x7D, 0x00, 0x00, 0x7D}), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(gruno::kSlopePgn, {0x00, 0x80, 0x7D, 0x00, 0x40, 0x7C}), 1);
  fuzz::AppendJ1939FrameStep(script, FromSensor(gruno::kSlopePgn, {0x00, 0x00, 0x7D}), 30);
  seeds.Add("sensor-sends-rates-and-slopes", script);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIdleIOManagerThread thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  CJ1939_ControlBoxHandlerStack box(bench.m_pRouter, kDisplayName, kDisplayAddress, "SW*", {});
  CGrunoSettingsKeys keys;
  keys.Initialise("Fuzz.Gruno.", 100);
  auto handler = std::make_unique<CFuzzGrunoHandler>(
      CDeviceHandlerConnectionInfo(kKind, CSoftwareVersionPair::UnknownTwoPart(), kDeviceAddress, "Gyro", 2, false, 0),
      box, fuzz::kDeviceName, 0xFFFFFFFFu, nullptr, keys, CheckGyro, false, CheckSlopes, false);
  bench.Epoch();
  fuzz::JumpJ1939(bench, 260);
  bench.TakeSent();

  bool busOff = false;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    if (step.actionA) handler->StartAveraging(GetCurrentTickCount() + 1000);
    if (step.actionB) handler->PublishAverages(GetCurrentTickCount());
    fuzz::DeliverJ1939Step(bench, step);
    fuzz::BeatDeviceHandler(*handler);
    fuzz::TakeSentJ1939Frames(bench);
  }
  handler.reset();
  fuzz::TakeSentJ1939Frames(bench);
  return 0;
}
