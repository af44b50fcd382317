// The total-station radio unit's handler on the display's control-box stack receiving any script
// of CAN frames (J1939Script.h), after the display holds 0xF6 and the unit has claimed 0x80, with
// an I/O manager heartbeat after every step: the unit's replies to the line, baud-rate, time-stamp
// and control-line commands, and the module's traffic. Action A puts the handler at the start of
// the module's set-up (a unit running protocol 6), action B in the configured state. The radio
// parameters may change only through a radio-settings request, which the script never makes.

#include <cstdlib>
#include <memory>
#include <vector>

#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/totalstation/TamsoRadioDeviceHandler.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using fuzz::kDeviceAddress;
using fuzz::kDisplayAddress;
using fuzz::kDisplayName;

constexpr BYTE kChannel = 4;
constexpr BYTE kNetwork = 17;

CCANFrame FromUnit(std::initializer_list<uint8_t> bytes) {
  CCANFrame frame{};
  frame.id = J1939::MakeIdentifier(6, tamso_radio::kPgn, kDisplayAddress, kDeviceAddress);
  frame.length = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), frame.data);
  return frame;
}

// A step that runs `epochs` epochs, asks for the actions and then delivers the frame.
void AppendStep(std::vector<uint8_t>& script, const CCANFrame& frame, uint32_t epochs, bool actionA, bool actionB) {
  fuzz::CJ1939Step step;
  step.count = epochs;
  step.actionA = actionA;
  step.actionB = actionB;
  step.hasFrame = true;
  step.frame = frame;
  fuzz::WriteJ1939Step(script, step);
}

void StartModuleSetUp(CTamsoRadioDeviceHandler& handler) {
  handler.TakeIdentity(',');
  handler.TransitionTo<CRadioGetModeConfigState>();
  handler.SetUnitModes(0x80, tamso_radio::kDirectProtocol);
  handler.OnDeviceEvent(eDeviceSucceededEvent);
}

}  // namespace

// The unit accepts the set-up, reports baud-rate code 6 and a time stamp, then control lines
// that are wrong once configured.
void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  std::vector<uint8_t> script;
  fuzz::AppendJ1939FrameStep(script, testing_can::MakeAddressClaimFrame(kDeviceAddress, fuzz::kDeviceName), 1);
  AppendStep(script, FromUnit({0xE4, 0x06, 0xA2}), 30, true, false);
  fuzz::AppendJ1939FrameStep(script, FromUnit({0xE4, 0x03, 0xA0, 0x00, 0x06}), 1);
  fuzz::AppendJ1939FrameStep(script, FromUnit({0xE4, 0x02, 0xA0, 0x10, 0x27}), 1);
  AppendStep(script, FromUnit({0xE4, 0x05, 0xA0, 0x00, 0x02}), 60, false, true);
  fuzz::AppendJ1939FrameStep(script, FromUnit({0xE4, 0x00, 0x01, 0x02}), 1);
  seeds.Add("unit-set-up-and-configured", script);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIdleIOManagerThread thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  CJ1939_ControlBoxHandlerStack box(bench.m_pRouter, kDisplayName, kDisplayAddress, "SW*", {});
  auto handler = std::make_unique<CTamsoRadioDeviceHandler>(
      box,
      CDeviceHandlerConnectionInfo(CTamsoRadioDeviceHandler::kSystemDevice, CSoftwareVersionPair::UnknownTwoPart(),
                                   kDeviceAddress, "ZWJ Radio", 2, false, 0),
      fuzz::kDeviceName, 0xFFFFFFFFu, CRadioDeviceHandler::RadioSettings{0, 0, 0, 0, kChannel, kNetwork, 0}, false);
  bench.Epoch();
  fuzz::JumpJ1939(bench, 260);
  bench.TakeSent();

  bool busOff = false;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    if (step.actionA) StartModuleSetUp(*handler);
    if (step.actionB) handler->TransitionTo<CTamsoRadioConfiguredState>();
    fuzz::DeliverJ1939Step(bench, step);
    fuzz::BeatDeviceHandler(*handler);
    if (handler->GetChannel() != kChannel || handler->GetNetworkNumber() != kNetwork) std::abort();
    fuzz::TakeSentJ1939Frames(bench);
  }
  handler.reset();
  fuzz::TakeSentJ1939Frames(bench);
  return 0;
}
