// A device message's road through a J1939 device handler on a loaded bus: thirty handlers, each
// bound to its own device, each with a fault-code handler, each in a connected state that watches
// its device's data; the frames of a busy machine bus (the devices' broadcasts, their messages to
// the display, and traffic between other nodes that every stack filters out) go through the frame
// router to the display's stack and every handler's stack. The goal: under 5 µs per device
// message, from the router to the current state.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/LoadedBusTraffic.h"
#include "devices/j1939handler/J1939DeviceHandler.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace {

constexpr unsigned kHandlers = 30;

J1939_NAME DeviceName(unsigned index) {
  J1939::NameFields fields;
  fields.identityNumber = 100 + index;
  fields.manufacturerCode = 139;
  fields.function = 0x81;
  fields.functionInstance = static_cast<uint8_t>(index);
  fields.industryGroup = 3;
  return J1939::MakeName(fields);
}

// The connected state of the bench's handlers: counts what reaches it.
class CCountingState : public CConfiguredExpectingDataState {
 public:
  explicit CCountingState(CJ1939DeviceHandler& handler) : CConfiguredExpectingDataState(handler, 5000) {}
  int OnMessageReceived(const CJ1939Message& message) override {
    ++s_messages;
    return CConfiguredExpectingDataState::OnMessageReceived(message);
  }
  static inline uint64_t s_messages = 0;
};

void BM_DeviceMessageThroughThirtyHandlers(benchmark::State& state) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  std::vector<std::unique_ptr<CJ1939DeviceHandler>> handlers;
  for (unsigned i = 0; i < kHandlers; ++i) {
    const uint8_t address = static_cast<uint8_t>(0x80 + i);
    CDeviceHandlerConnectionInfo info(30, {}, address, "Sensor", 2, false, 0);
    handlers.push_back(std::make_unique<CJ1939DeviceHandler>(
        info, bench.m_controlBox, DeviceName(i), 1u << i,
        new CJ1939ErrorHandler("Sensor", CJ1939ErrorHandler::kErrorDetectedText, address), 5000));
    bench.ReceiveAddressClaim(address, DeviceName(i));
  }
  bench.Run(300);
  for (auto& handler : handlers) {
    if (handler->GetStack().GetPeerAddress() == J1939::kNullAddress) {
      state.SkipWithError("a device was not found");
      return;
    }
    handler->TransitionTo<CCountingState>();
  }

  const std::vector<CCANFrame> traffic = LoadedBusTraffic(kHandlers + 5);  // the last 5 are not followed

  CCANFrameRouter& router = *bench.m_bus.m_pRouter;
  const uint64_t before = CCountingState::s_messages;
  for (auto _ : state) {
    for (const CCANFrame& frame : traffic) router.DeliverReceivedFrame(frame);
  }
  const double messages = static_cast<double>(CCountingState::s_messages - before);
  state.SetItemsProcessed(static_cast<int64_t>(messages));
  // Time per message that reached a handler's state (frames for nobody included in the cost).
  state.counters["per_device_message"] =
      benchmark::Counter(messages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["frames_per_device_message"] = static_cast<double>(state.iterations()) * 255 / messages;
}
BENCHMARK(BM_DeviceMessageThroughThirtyHandlers);

}  // namespace
