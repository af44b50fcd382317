// The display's own J1939 node receiving any script of CAN frames (J1939Script.h) after it holds
// 0xF6. Action A is a manual restart of its address work, action B mutes or unmutes it. Every
// frame it sends must be a frame, and every address claim it sends must carry its own NAME.

#include <cstdlib>
#include <vector>

#include "devices/j1939/ControlBoxStack.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using fuzz::kDeviceName;
using fuzz::kDisplayAddress;
using fuzz::kDisplayName;

const CSoftwareVersionRecord kVersion{1, 2, 3};
const char kSoftwareId[] = "Display*1.0*";

void CheckSent(testing_can::CJ1939TestBench& bench) {
  for (const CCANFrame& frame : fuzz::TakeSentJ1939Frames(bench))
    if (J1939::PgnOf(frame.id) == J1939::kPgnAddressClaimed && (frame.length != 8 || J1939::ReadName(frame.data) != kDisplayName))
      std::abort();
}

// A request for `pgn`, sent by the device node's stack as one frame.
void Request(fuzz::CJ1939SeedNode& device, uint8_t destination, uint32_t pgn) {
  CJ1939Message request;
  device.stack.InitMessageHeader(request, J1939::kPgnRequest, destination);
  uint8_t bytes[3];
  J1939::WritePgn(bytes, pgn);
  request.Append(bytes, 3);
  if (!device.stack.SendMessage(request)) std::abort();
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  enum Kind { kLoses, kWins, kRequests, kBusOff };
  const char* names[] = {"claim-lost", "claim-won", "requests", "bus-off-and-restart"};
  for (int kind = kLoses; kind <= kBusOff; ++kind) {
    fuzz::CJ1939SeedBus bus;
    CJ1939_ControlBoxHandlerStack box(bus.Display().router, kDisplayName, kDisplayAddress, kSoftwareId, kVersion);
    bus.Run(300);  // the display holds 0xF6
    if (box.GetOwnAddress() != kDisplayAddress) std::abort();
    bus.Start();
    switch (kind) {
      case kLoses:
      case kWins: {
        // Another node wants 0xF6: a lower NAME takes it, a higher one gives way and moves on.
        const J1939_NAME other = kind == kLoses ? 0x0000820011600001ULL : 0xF00082001160007CULL;
        CJ1939_ControlBoxHandlerStack rival(bus.AddNode().router, other, kDisplayAddress, "", {});
        bus.Run(600);
        break;
      }
      case kRequests: {
        fuzz::CJ1939SeedNode device(bus, kDeviceName | 1ULL << 63, fuzz::kDeviceAddress, kDisplayName);
        bus.Run(600);
        if (device.stack.GetPeerAddress() != kDisplayAddress) std::abort();
        Request(device, kDisplayAddress, J1939::kPgnAddressClaimed);
        Request(device, J1939::kGlobalAddress, J1939::kPgnSoftwareIdentification);
        Request(device, kDisplayAddress, 0xEF00);  // refused
        CJ1939Message versionQuery;
        device.stack.InitMessageHeader(versionQuery, J1939::kPgnProprietaryB, J1939::kGlobalAddress);
        versionQuery.AppendByte(34);
        if (!device.stack.SendMessage(versionQuery)) std::abort();
        bus.Run(300);
        break;
      }
      default:
        bus.FlipBusOff();
        bus.Run(100);
        bus.FlipBusOff();
        bus.Run(300);
        bus.MarkAction(true, false);
        box.DoManualRestart();
        bus.Run(100);
        break;
    }
    seeds.Add(names[kind], bus.Script());
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  CJ1939_ControlBoxHandlerStack box(bench.m_pRouter, kDisplayName, kDisplayAddress, kSoftwareId, kVersion);
  bench.Epoch();
  fuzz::JumpJ1939(bench, 260);
  if (box.GetOwnAddress() != kDisplayAddress) std::abort();
  CheckSent(bench);

  bool busOff = false, muted = false;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    if (step.actionA) box.DoManualRestart();
    if (step.actionB) {
      muted = !muted;
      box.ProcessDeviceCommand(muted ? eJ1939Mute : eJ1939UnMute);
    }
    fuzz::DeliverJ1939Step(bench, step);
    CheckSent(bench);
  }
  return 0;
}
