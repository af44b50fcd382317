// A device handler's J1939 stack receiving any script of CAN frames (J1939Script.h) from its
// device, after the display holds 0xF6 and the device has claimed 0x80. Action A has the display
// send the device a 100-byte message (a connection transfer), action B mutes or unmutes both
// stacks. Every message handed to the owner must be at most 1785 bytes, and one longer than a
// frame must have the size and PGN that a transfer announced; every frame sent must be a frame.

#include <cstdlib>
#include <vector>

#include "devices/j1939/RemoteDeviceStack.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939Script.h"

namespace {

using fuzz::kDeviceAddress;
using fuzz::kDeviceName;
using fuzz::kDisplayAddress;
using fuzz::kDisplayName;

constexpr uint32_t kLiveness = 2000;
constexpr uint32_t kDisplayMessageLength = 100;

struct Announce {
  uint32_t pgn;
  uint32_t size;
};

struct Owner : fuzz::CJ1939DeviceOwner {
  using CJ1939DeviceOwner::CJ1939DeviceOwner;
  bool IsRequestHandled(uint32_t pgn) override { return pgn == 0xEF00; }
  void OnMessageReceived(const CJ1939Message& message) override {
    if (message.GetLength() > J1939::kMaxMessageLength) std::abort();
    if (message.GetLength() <= 8) return;
    for (const Announce& a : announces)
      if (a.pgn == message.GetPGN() && a.size == message.GetLength()) return;
    std::abort();
  }
  std::vector<Announce> announces;  // every request to send and broadcast announce delivered
};

void NoteAnnounce(const CCANFrame& frame, Owner& owner) {
  if (!frame.extended || frame.length != 8 || J1939::PgnOf(frame.id) != J1939::kPgnTransportConnection) return;
  if (frame.data[0] != J1939::kTpRequestToSend && frame.data[0] != J1939::kTpBroadcastAnnounce) return;
  // A PGN below PF 240 has no PDU-specific byte (the message's destination is there): the
  // message carries the announced PGN without it.
  const uint32_t pgn = J1939::PgnOf(J1939::MakeIdentifier(0, J1939::ReadPgn(frame.data + 5), 0, 0));
  owner.announces.push_back({pgn, uint32_t(frame.data[1] | frame.data[2] << 8)});
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  enum Kind { kConnection, kBroadcast, kDisplaySends, kSilence };
  const char* names[] = {"device-sends-connection", "device-sends-broadcast", "display-sends", "device-falls-silent"};
  for (int kind = kConnection; kind <= kSilence; ++kind) {
    fuzz::CJ1939SeedBus bus;
    // The display's side as the target sets it up, and the device's node.
    CJ1939_ControlBoxHandlerStack box(bus.Display().router, kDisplayName, kDisplayAddress, "SW*", {});
    fuzz::CJ1939DeviceOwner owner(kDeviceName);
    CJ1939_RemoteDeviceHandlerStack toDevice(box, owner, "Fuzz", kLiveness, true);
    fuzz::CJ1939SeedNode device(bus, kDeviceName | 1ULL << 63, kDeviceAddress, kDisplayName);
    bus.Run(600);  // both claims settle and each side finds the other
    if (toDevice.GetPeerAddress() != kDeviceAddress || device.stack.GetPeerAddress() != kDisplayAddress) std::abort();
    bus.Start();
    switch (kind) {
      case kConnection:
        if (!device.stack.SendMessage(fuzz::CountingMessage(kDisplayAddress, kDeviceAddress, 20, 0xC0))) std::abort();
        bus.Run(100);
        break;
      case kBroadcast:
        if (!device.stack.SendMessage(fuzz::CountingMessage(J1939::kGlobalAddress, kDeviceAddress, 30, 0xC0))) std::abort();
        bus.Run(400);
        break;
      case kDisplaySends:
        bus.MarkAction(true, false);
        if (!toDevice.SendMessage(fuzz::CountingMessage(kDeviceAddress, kDisplayAddress, kDisplayMessageLength, 0))) std::abort();
        bus.Run(100);
        break;
      default:
        // The device's node goes off the bus: the display asks for its claim, then gives it up.
        device.node.port->SetBusOff(true);
        bus.Run(6500);
        break;
    }
    seeds.Add(names[kind], bus.Script());
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing_can::CJ1939TestBench& bench = fuzz::FreshJ1939Bench();
  CJ1939_ControlBoxHandlerStack box(bench.m_pRouter, kDisplayName, kDisplayAddress, "SW*", {});
  Owner owner(kDeviceName);
  CJ1939_RemoteDeviceHandlerStack stack(box, owner, "Fuzz", kLiveness, true);
  fuzz::ClaimDisplayAndDevice(bench);
  if (stack.GetPeerAddress() != kDeviceAddress) std::abort();
  bench.TakeSent();

  bool busOff = false, muted = false;
  fuzz::CByteCursor input(data, size);
  fuzz::CJ1939Step step;
  while (fuzz::ReadJ1939Step(input, step)) {
    fuzz::AdvanceJ1939Step(bench, step, busOff);
    if (step.actionA && stack.GetPeerAddress() != J1939::kNullAddress)
      stack.SendMessage(fuzz::CountingMessage(stack.GetPeerAddress(), box.GetOwnAddress(), kDisplayMessageLength, 0));
    if (step.actionB) {
      muted = !muted;
      box.ProcessDeviceCommand(muted ? eJ1939Mute : eJ1939UnMute);
      stack.ProcessDeviceCommand(muted ? eJ1939Mute : eJ1939UnMute);
    }
    if (step.hasFrame) NoteAnnounce(step.frame, owner);
    fuzz::DeliverJ1939Step(bench, step);
    fuzz::TakeSentJ1939Frames(bench);
  }
  stack.Shutdown();
  fuzz::TakeSentJ1939Frames(bench);
  return 0;
}
