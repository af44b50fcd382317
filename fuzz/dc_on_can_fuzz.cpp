// The data-collector transfer over CAN receiving any script of CAN frames (J1939Script.h) from
// its GNSS receiver, which has claimed 0x80. Action A starts a transfer (two pages of an
// application file, or one command packet, in turn), action B aborts the one under way. The
// helper is stepped after every step; its state and step results must stay in their ranges, and
// every frame sent must be a frame.

#include <cstdlib>
#include <vector>

#include "devices/handlers/DCOnCANHelper.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using fuzz::kDeviceAddress;
using fuzz::kDeviceName;
using fuzz::kDisplayAddress;
using fuzz::kDisplayName;

constexpr uint32_t kLiveness = 60000;
constexpr BYTE kCommandType = 0x4C;

struct Owner : fuzz::CJ1939DeviceOwner {
  using CJ1939DeviceOwner::CJ1939DeviceOwner;
  void OnMessageReceived(const CJ1939Message& message) override {
    if (helper) helper->OnJ1939Message(GetCurrentTickCount(), message);
  }
  CDCOnCANHelper* helper = nullptr;
};

std::vector<CDataCollectorPacket> Transfer(int n) {
  if (n % 2) return {CDataCollectorPacket(kCommandType, 20)};
  return {CDataCollectorPacket(100, 248), CDataCollectorPacket(100, 248)};
}

// A step that delivers one proprietary-A frame from the receiver to the display after `epochs`.
fuzz::CJ1939Step ReceiverFrame(uint32_t epochs, std::vector<uint8_t> data, bool start = false) {
  fuzz::CJ1939Step step;
  step.count = epochs;
  step.actionA = start;
  step.hasFrame = true;
  step.frame.id = J1939::MakeIdentifier(6, CDCOnCANHelper::kPgnProprietaryA, kDisplayAddress, kDeviceAddress);
  step.frame.length = static_cast<uint8_t>(data.size());
  for (size_t i = 0; i < data.size() && i < 8; ++i) step.frame.data[i] = data[i];
  return step;
}

fuzz::CJ1939Step Quiet(uint32_t count, bool jump, bool start = false, bool abort = false) {
  fuzz::CJ1939Step step;
  step.count = count;
  step.jump = jump;
  step.actionA = start;
  step.actionB = abort;
  return step;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  // Transfer 0 is the two pages (type 100), transfer 1 the command packet.
  const uint8_t page = 100;
  const std::vector<std::pair<const char*, std::vector<fuzz::CJ1939Step>>> scripts = {
      {"pages-applied",
       {Quiet(1, false, true), ReceiverFrame(1, {0xE1, 0, page, 1, 0, 0xFF, 0xFF, 0xFF}), Quiet(5, false),
        ReceiverFrame(1, {0xE1, 0, page, 6, 0, 0xFF, 0xFF, 0xFF}),
        ReceiverFrame(1, {0xE1, 1, page, 2, 0, 0xFF, 0xFF, 0xFF}), ReceiverFrame(1, {0xD2, 0, 0xFF, 1, 2, 3}),
        Quiet(2, false)}},
      {"request-refused", {Quiet(1, false, true), ReceiverFrame(1, {0xE1, 0, page, 6, 0, 0xFF, 0xFF, 0xFF})}},
      {"not-applied",
       {Quiet(1, false, true), Quiet(1, false, false, true), Quiet(1, false, true),
        ReceiverFrame(1, {0xE1, 0, kCommandType, 1, 0, 0xFF, 0xFF, 0xFF}), Quiet(2, false),
        ReceiverFrame(1, {0xE1, 0, kCommandType, 6, 0, 0xFF, 0xFF, 0xFF}),
        ReceiverFrame(1, {0xE1, 1, kCommandType, 1, 0x2A, 0xFF, 0xFF, 0xFF})}},
      {"silence", {Quiet(1, false, true), Quiet(61, true)}},
  };
  for (const auto& [name, steps] : scripts) {
    std::vector<uint8_t> script;
    for (const fuzz::CJ1939Step& step : steps) fuzz::WriteJ1939Step(script, step);
    seeds.Add(name, script);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  CJ1939_ControlBoxHandlerStack box(bench.m_pRouter, kDisplayName, kDisplayAddress, "SW*", {});
  Owner owner(kDeviceName);
  auto stack = std::make_shared<CJ1939_RemoteDeviceHandlerStack>(box, owner, "Fuzz", kLiveness, true);
  fuzz::ClaimDisplayAndDevice(bench);
  if (stack->GetPeerAddress() != kDeviceAddress) std::abort();
  bench.TakeSent();
  CDCOnCANHelper helper(stack);
  owner.helper = &helper;

  bool busOff = false;
  int transfers = 0;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    if (step.actionA) helper.Start(Transfer(transfers++));
    if (step.actionB) helper.Abort();
    fuzz::DeliverJ1939Step(bench, step);
    const int result = helper.Step(GetCurrentTickCount());
    if (result < CDCOnCANHelper::eStepIdle || result > CDCOnCANHelper::eStepTimedOut) std::abort();
    const int state = helper.GetTransferState();
    if (state < CDCOnCANHelper::eIdle || state > CDCOnCANHelper::eHalvocommTransferFailed) std::abort();
    fuzz::TakeSentJ1939Frames(bench);
  }
  owner.helper = nullptr;
  stack->Shutdown();
  fuzz::TakeSentJ1939Frames(bench);
  return 0;
}
