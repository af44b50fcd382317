// A slope frame's road through the compass and gyro heading sensor's handler: from the frame
// router through the display's and the handler's J1939 stacks to the connected state, decoded
// and delivered to the owner's record callable. Measured with debug lines muted (the usual
// setting: every debug line tests the mute before it formats) and unmuted into a sink that drops
// them. Goal: under 2 µs per frame muted, with no heap allocation.

#include <benchmark/benchmark.h>

#include <memory>

#include "SharedLib/trace/TraceSink.h"
#include "bench/HeapAllocations.h"
#include "devices/heading/YF735DeviceHandler.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/TestFrames.h"

namespace {

constexpr uint8_t kSensorAddress = 0x3A;

J1939_NAME SensorName() {
  J1939::NameFields fields;
  fields.identityNumber = 99;
  fields.manufacturerCode = 300;
  fields.industryGroup = 2;
  fields.function = 0x86;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}

void DropLine(const TraceHandle&, TraceLineBuffer&) {}

void SlopeFrameToRecord(benchmark::State& state, bool debugLines) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  CGrunoSettingsKeys keys;
  keys.Initialise("Bench.YF735.", CYF735DeviceHandler::kDefaultReportingRateMs);
  uint64_t records = 0;
  auto handler = std::make_unique<CYF735DeviceHandler>(
      CDeviceHandlerConnectionInfo(33, CSoftwareVersionPair::UnknownTwoPart(), kSensorAddress, "YF735", 2, false, 0),
      bench.m_controlBox, SensorName(), 1, keys, [](const CSensorData&) {}, [](const CGrunoGyroData&) {},
      [&records](const CGrunoDualChannelData& record) { records += record.GetStatus() == eSensorDataValid; });
  bench.ReceiveAddressClaim(kSensorAddress, SensorName());
  bench.Run(300);
  if (handler->GetStack().GetPeerAddress() != kSensorAddress) {
    state.SkipWithError("the sensor was not found");
    return;
  }
  handler->TransitionTo<CYF735ConnectedState>();
  bench.TakeSent();

  // PGN 0xF029, priority 6: both channels 0.5 degrees.
  const CCANFrame slope = testing_can::MakeFrame(0x18F02900 | kSensorAddress, {0x00, 0x00, 0x7D, 0x00, 0x00, 0x7D});
  CCANFrameRouter& router = *bench.m_bus.m_pRouter;
  const auto previousSink = SetTraceSink(&DropLine);
  SetTraceThreshold(GetDefaultTraceCategory(), debugLines ? 0 : 1);
  router.DeliverReceivedFrame(slope);  // first-use work stays out of the figures
  const uint64_t recordsBefore = records;
  const unsigned long long heapBefore = bench_heap::HeapAllocations();
  for (auto _ : state) router.DeliverReceivedFrame(slope);
  const unsigned long long heap = bench_heap::HeapAllocations() - heapBefore;
  SetTraceThreshold(GetDefaultTraceCategory(), 1);
  SetTraceSink(previousSink);

  const double delivered = static_cast<double>(records - recordsBefore);
  if (delivered != static_cast<double>(state.iterations())) state.SkipWithError("a frame gave no record");
  state.SetItemsProcessed(static_cast<int64_t>(delivered));
  state.counters["per_frame"] =
      benchmark::Counter(delivered, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["heap_allocations_per_frame"] = static_cast<double>(heap) / static_cast<double>(state.iterations());
}

void BM_SlopeFrameToRecordDebugMuted(benchmark::State& state) { SlopeFrameToRecord(state, false); }
void BM_SlopeFrameToRecordDebugUnmuted(benchmark::State& state) { SlopeFrameToRecord(state, true); }
BENCHMARK(BM_SlopeFrameToRecordDebugMuted);
BENCHMARK(BM_SlopeFrameToRecordDebugUnmuted);

}  // namespace
