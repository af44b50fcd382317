// The K7W3 machine controller's handler on the display's control-box stack receiving any script
// of CAN frames (J1939Script.h) after the display holds 0xF6, with an I/O manager heartbeat after
// every step. The controller may claim, move, fall silent and send its software identification
// as one frame or as a broadcast transfer. Every identification the handler publishes must be at
// most a transfer's length, and its GP_UI flag must say what its text's option says.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/testing/PublishedMessages.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "devices/testing/TestFrames.h"
#include "devices/valves/K7W3SoftwareID.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using fuzz::kDeviceAddress;
using fuzz::kDisplayAddress;
using fuzz::kDisplayName;

J1939_NAME ControllerName() { return testing_can::MakeJ1939Name(8, 2, 0, 0, 129, 0, 0, 5); }

CCANFrame FromController(uint32_t pgn, uint8_t destination, const std::vector<uint8_t>& bytes) {
  CCANFrame frame{};
  frame.id = J1939::MakeIdentifier(6, pgn, destination, kDeviceAddress);
  frame.length = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), frame.data);
  return frame;
}

void Check(const CK7W3SoftwareID& id) {
  if (id.GetText().size() >= J1939::kMaxMessageLength) std::abort();
  if (id.IsGP_UI() != (id.GetOption("GP_UI") == "1")) std::abort();
}

}  // namespace

// The controller claims, answers in one frame, then broadcasts "VER=1*GP_UI=1*" in three packets.
void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  std::vector<uint8_t> script;
  // Each step's epochs run before its frame: the identification comes once the claim has stood.
  fuzz::AppendJ1939FrameStep(script, testing_can::MakeAddressClaimFrame(kDeviceAddress, ControllerName()), 1);
  fuzz::AppendJ1939FrameStep(
      script, FromController(J1939::kPgnSoftwareIdentification, 255, {1, 'G', 'P', '_', 'U', 'I', '*'}), 30);
  const std::string text = "VER=1*GP_UI=1*";
  std::vector<uint8_t> payload(text.size() + 1, 2);  // the field count, then the text
  std::copy(text.begin(), text.end(), payload.begin() + 1);
  fuzz::AppendJ1939FrameStep(script,
                             FromController(J1939::kPgnTransportConnection, 255,
                                            {32, static_cast<uint8_t>(payload.size()), 0, 3, 0xFF, 0xDA, 0xFE, 0}),
                             1);
  for (uint8_t packet = 1; packet <= 3; ++packet) {
    std::vector<uint8_t> data(8, 0xFF);
    data[0] = packet;
    for (size_t i = 0; i < 7 && (packet - 1) * 7u + i < payload.size(); ++i)
      data[1 + i] = payload[(packet - 1) * 7 + i];
    fuzz::AppendJ1939FrameStep(script, FromController(J1939::kPgnTransportData, 255, data), 6);
  }
  seeds.Add("controller-identifies-itself", script);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIdleIOManagerThread thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  CJ1939_ControlBoxHandlerStack box(bench.m_pRouter, kDisplayName, kDisplayAddress, "SW*", {});
  CPublishedMessages<CK7W3SoftwareID> published;
  auto handler = std::make_unique<CK7W3CrelvaneCANDeviceHandler>(box, false, CValveModuleDeviceHandler::CChannelList{},
                                                                 nullptr, nullptr, 2, false, "K7W3", false, true, true);
  bench.Epoch();
  fuzz::JumpJ1939(bench, 260);
  bench.TakeSent();

  bool busOff = false;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    if (step.actionA) handler->SetExpectation(step.actionB ? 1 : 2);
    fuzz::DeliverJ1939Step(bench, step);
    fuzz::BeatDeviceHandler(*handler);
    fuzz::TakeSentJ1939Frames(bench);
  }
  for (const CK7W3SoftwareID& id : published.Messages()) Check(id);
  handler.reset();
  fuzz::TakeSentJ1939Frames(bench);
  return 0;
}
