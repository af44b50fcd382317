// The total-station function-call agent on the display's control-box stack receiving any script
// of CAN frames (J1939Script.h) from its link device, after the display holds 0xF6 and the link
// device has claimed 0x80, with an I/O manager heartbeat after every step; its owner waits for it
// and starts it as the program does. Action A has the owner send a 300-byte record, action B stops
// the connection. Every record handed to the owner must hold at least one byte and fit a J1939
// message less its kind byte, each must be marked by a raw frame, and an open connection must
// have a link device with an address.

#include <cstdlib>
#include <memory>
#include <vector>

#include "SharedLib/time/VirtualTick.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/totalstation/QXJOnFernCrestAgent.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using fuzz::kDeviceAddress;
using fuzz::kDisplayAddress;
using fuzz::kDisplayName;

// Manufacturer 69, industry group 3, vehicle system 0, function 145, function instance 0.
J1939_NAME LinkName() {
  J1939::NameFields fields;
  fields.identityNumber = 4711;
  fields.manufacturerCode = 69;
  fields.industryGroup = 3;
  fields.function = 0x91;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}

CCANFrame FromLink(uint32_t pgn, std::initializer_list<uint8_t> bytes) {
  CCANFrame frame{};
  frame.id = J1939::MakeIdentifier(6, pgn, kDisplayAddress, kDeviceAddress);
  frame.length = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), frame.data);
  return frame;
}

}  // namespace

// The link device keeps the connection alive with its claim, and sends records: one in a frame,
// one of 20 bytes through a connection transfer, and the kinds the agent ignores.
void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const J1939_NAME name = LinkName();
  std::vector<uint8_t> script;
  for (int i = 0; i < 40; ++i)
    fuzz::AppendJ1939FrameStep(script, testing_can::MakeAddressClaimFrame(kDeviceAddress, name), 10);
  fuzz::AppendJ1939FrameStep(script, FromLink(0xEF00, {2, 0x05, 0x9A, 0x11, 0x22}), 1);
  fuzz::AppendJ1939FrameStep(script, FromLink(0xEF00, {2}), 1);
  fuzz::AppendJ1939FrameStep(script, FromLink(0xEF00, {0}), 1);
  fuzz::AppendJ1939FrameStep(script, FromLink(0xEF00, {2, 0x55}), 1);
  fuzz::AppendJ1939FrameStep(script, FromLink(J1939::kPgnTransportConnection, {0x10, 20, 0, 3, 0xFF, 0x00, 0xEF, 0x00}),
                             1);
  fuzz::AppendJ1939FrameStep(script, FromLink(J1939::kPgnTransportData, {1, 2, 0x01, 0x40, 3, 4, 5, 6}), 1);
  fuzz::AppendJ1939FrameStep(script, FromLink(J1939::kPgnTransportData, {2, 7, 8, 9, 10, 11, 12, 13}), 1);
  fuzz::AppendJ1939FrameStep(script, FromLink(J1939::kPgnTransportData, {3, 14, 15, 16, 17, 18, 19, 0xFF}), 1);
  seeds.Add("link-device-sends-records", script);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIdleIOManagerThread thread;
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  CJ1939_ControlBoxHandlerStack box(bench.m_pRouter, kDisplayName, kDisplayAddress, "SW*", {});
  CTamsoDeviceHandler owner("Fuzz");
  size_t records = 0;
  auto check = [&records](const SQXJHeader&, const CQXJData& record) {
    if (record.GetLength() < 2 || record.GetLength() > J1939::kMaxMessageLength - 1) std::abort();
    ++records;
  };
  for (int mode = CTamsoDeviceHandler::eWaitingForAgent; mode < CTamsoDeviceHandler::eModeCount; ++mode)
    owner.SetModeHandler(static_cast<CTamsoDeviceHandler::EMode>(mode), check);
  auto agent = std::make_unique<CQXJOnFernCrestAgent>(box, &owner, CQXJOnFernCrestAgent::MakeConnectionInfo(2));
  owner.SetAgents(agent.get(), nullptr);
  bench.Epoch();
  fuzz::JumpJ1939(bench, 260);
  bench.Receive(testing_can::MakeAddressClaimFrame(kDeviceAddress, LinkName()));
  fuzz::JumpJ1939(bench, 260);
  fuzz::BeatDeviceHandler(*agent);
  bench.TakeSent();

  std::vector<uint8_t> record(300, 0x5A);
  bool busOff = false;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    if (step.actionA) static_cast<CQXJAgent&>(*agent).SendQXJData(static_cast<uint32_t>(record.size()), record.data());
    if (step.actionB) static_cast<CQXJAgent&>(*agent).Stop();
    const size_t before = records;
    fuzz::DeliverJ1939Step(bench, step);
    fuzz::BeatDeviceHandler(*agent);
    size_t markers = 0;
    for (const CCANFrame& frame : fuzz::TakeSentJ1939Frames(bench))
      if (frame.id == CQXJOnFernCrestAgent::kMarkerIdentifier) ++markers;
    // A port that is bus-off sends nothing, markers included.
    if (!busOff && markers < records - before) std::abort();
    if (agent->IsConnected() && agent->GetStack().GetPeerAddress() == J1939::kNullAddress) std::abort();
  }
  agent->Detach();
  agent.reset();
  fuzz::TakeSentJ1939Frames(bench);
  return 0;
}
