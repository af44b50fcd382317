// Costs of the CAN road: received frames read from a port, fanned out by the frame router to the
// display's control-box stack and four remote-device stacks, and decoded by them (the goal: a
// fully loaded 1 Mbit/s bus, about 7,600 frames/s, in well under 5% of one core); and a 1,785-byte
// connection-mode transfer from the display to a device, end to end over an in-memory bus, in
// simulated time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "SharedLib/time/DrivenTickClock.h"
#include "bench/LoadedBusTraffic.h"
#include "devices/can/CANFrameRouter.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/j1939/J1939Heartbeat.h"
#include "devices/j1939/RemoteDeviceStack.h"

namespace {

constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;

J1939_NAME DeviceName(unsigned index) { return 0x0000810011600010ULL + index; }

// A port whose receive side is fed by the benchmark and whose transmit side hands frames to a
// peer port (or drops them).
class CBenchPort : public HW::CCAN_PortBase {
 public:
  CBenchPort() : CCAN_PortBase(0) {}
  bool Open() override { return true; }
  bool Close() override { return true; }
  bool Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) override {
    *count = 0;
    while (*count < maxCount && !m_rx.empty()) {
      frames[(*count)++] = m_rx.front();
      m_rx.pop_front();
    }
    return true;
  }
  bool Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) override {
    for (unsigned i = 0; i < count; ++i) {
      if (m_pPeer) m_pPeer->m_rx.push_back(frames[i]);
    }
    *sent = count;
    return true;
  }
  bool GetStatus(CCANPortStatus& status) override {
    status = CCANPortStatus{};
    return true;
  }
  HANDLE GetReceiveEvent() override { return nullptr; }

  std::deque<CCANFrame> m_rx;
  CBenchPort* m_pPeer = nullptr;
};

struct Owner final : CJ1939CallbackImplementorBase {
  explicit Owner(J1939_NAME name) : name(name) {}
  bool IsOwnDevice(const J1939_NAME& claim) override { return J1939::SameDevice(claim, name); }
  void OnMessageReceived(const CJ1939Message& message) override {
    ++messages;
    bytes += message.GetLength();
  }
  J1939_NAME name;
  uint64_t messages = 0;
  uint64_t bytes = 0;
};

CCANFrame Claim(uint8_t source, J1939_NAME name) {
  CCANFrame frame;
  frame.id = 0x18EEFF00u | source;
  frame.length = 8;
  J1939::WriteName(frame.data, name);
  return frame;
}

void Deliver(CBenchPort& port, CCANFrameRouter& router) {
  CCANFrame frames[255];
  unsigned count = 0;
  while (port.Receive(frames, 255, &count) && count > 0) {
    for (unsigned i = 0; i < count; ++i) router.DeliverReceivedFrame(frames[i]);
  }
}

void Epochs(CDrivenTickClock& clock, int count, const std::vector<CCANFrameRouter*>& routers, const std::vector<CBenchPort*>& ports) {
  for (int i = 0; i < count; ++i) {
    clock.Advance(10);
    PublishJ1939Heartbeat();
    for (CCANFrameRouter* router : routers) router->PollPortStatus();
    for (size_t n = 0; n < ports.size(); ++n) Deliver(*ports[n], *routers[n]);
  }
}

void BM_ReceivedFramesThroughPortRouterAndDecode(benchmark::State& state) {
  CDrivenTickClock clock;
  auto port = std::make_shared<CBenchPort>();
  auto buffer = std::make_shared<CCANFrameBuffer>(10000);
  auto routerHandle = std::make_shared<CCANFrameRouter>(port, buffer);
  CCANFrameRouter& router = *routerHandle;
  CJ1939_ControlBoxHandlerStack controlBox(routerHandle, kDisplayName, 0xF6, "SW", {});
  std::vector<std::unique_ptr<Owner>> owners;
  std::vector<std::unique_ptr<CJ1939_RemoteDeviceHandlerStack>> stacks;
  for (unsigned i = 0; i < 4; ++i) {
    owners.push_back(std::make_unique<Owner>(DeviceName(i)));
    stacks.push_back(std::make_unique<CJ1939_RemoteDeviceHandlerStack>(controlBox, *owners.back(), "Device", 5000, true));
  }
  Epochs(clock, 30, {&router}, {port.get()});
  for (unsigned i = 0; i < 4; ++i) port->m_rx.push_back(Claim(static_cast<uint8_t>(0x80 + i), DeviceName(i)));
  Epochs(clock, 30, {&router}, {port.get()});

  // The traffic of a busy machine bus: each device's broadcasts, traffic to the display, and
  // frames between other nodes that every stack filters out.
  const std::vector<CCANFrame> traffic = LoadedBusTraffic(6);  // 0x84 and 0x85 are not followed

  CCANFrame frames[255];
  for (auto _ : state) {
    port->m_rx.assign(traffic.begin(), traffic.end());
    unsigned count = 0;
    port->Receive(frames, 255, &count);
    for (unsigned i = 0; i < count; ++i) router.DeliverReceivedFrame(frames[i]);
  }
  const double frames_done = static_cast<double>(state.iterations()) * 255;
  state.SetItemsProcessed(static_cast<int64_t>(frames_done));
  uint64_t messages = 0;
  for (auto& owner : owners) messages += owner->messages;
  benchmark::DoNotOptimize(messages);
  // CPU time that one second of a full bus (7,600 frames) costs: 50 ms would be 5% of a core.
  state.counters["cpu_per_second_of_full_bus"] = benchmark::Counter(frames_done / 7600.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReceivedFramesThroughPortRouterAndDecode);

void BM_ConnectionTransfer1785Bytes(benchmark::State& state) {
  CDrivenTickClock clock;
  auto displayPort = std::make_shared<CBenchPort>();
  auto devicePort = std::make_shared<CBenchPort>();
  displayPort->m_pPeer = devicePort.get();
  devicePort->m_pPeer = displayPort.get();
  auto displayRouter = std::make_shared<CCANFrameRouter>(displayPort, nullptr);
  auto deviceRouter = std::make_shared<CCANFrameRouter>(devicePort, nullptr);
  CJ1939_ControlBoxHandlerStack displayBox(displayRouter, kDisplayName, 0xF6, "", {});
  Owner displaySide(DeviceName(0));
  CJ1939_RemoteDeviceHandlerStack toDevice(displayBox, displaySide, "Device", 60000, true);
  CJ1939_ControlBoxHandlerStack deviceBox(deviceRouter, DeviceName(0) | 1ULL << 63, 0x80, "", {});
  Owner deviceSide(kDisplayName);
  CJ1939_RemoteDeviceHandlerStack toDisplay(deviceBox, deviceSide, "Display", 60000, true);
  const std::vector<CCANFrameRouter*> routers = {displayRouter.get(), deviceRouter.get()};
  const std::vector<CBenchPort*> ports = {displayPort.get(), devicePort.get()};
  Epochs(clock, 60, routers, ports);
  if (toDevice.GetPeerAddress() != 0x80) {
    state.SkipWithError("the device was not found");
    return;
  }

  CJ1939Message message;
  message.SetHeader(6, 0xEF00, 0x80, 0xF6);
  std::vector<uint8_t> payload(1785);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  message.Append(payload.data(), 1785);

  double simulatedMs = 0;
  for (auto _ : state) {
    const uint64_t before = deviceSide.messages;
    const DWORD start = clock.Now();
    if (!toDevice.SendMessage(message)) {
      state.SkipWithError("the transfer did not start");
      return;
    }
    // The frames cross as soon as they are sent; one epoch (10 ms) passes per round.
    while (deviceSide.messages == before && clock.Now() - start < 5000) {
      Deliver(*displayPort, *displayRouter);
      Deliver(*devicePort, *deviceRouter);
      Deliver(*displayPort, *displayRouter);
      if (deviceSide.messages == before) Epochs(clock, 1, routers, ports);
    }
    simulatedMs += clock.Now() - start;
    Epochs(clock, 1, routers, ports);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1785);
  state.counters["simulated_ms"] = simulatedMs / static_cast<double>(state.iterations());
  state.counters["received_bytes"] = static_cast<double>(deviceSide.bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ConnectionTransfer1785Bytes);

}  // namespace
