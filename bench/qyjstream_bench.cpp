// The total station's data stream: a 1 MB instrument stream (tracking packets with a text answer
// now and then) cut into data messages of random sizes, through the ring, the packetizer and the
// tracking packet decoding (aim: at least 10 MB/s); and one tracking packet to the relative
// point of a total-station reading, and through the handler to its sensor record (aim: under
// 5 us).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "devices/handlers/InstrumentCorrections.h"
#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/handlers/QYJDataStream.h"
#include "devices/handlers/QYJTrackingPacket.h"
#include "devices/sensors/QYJSensorData.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/QYJInstrumentBytes.h"

namespace {

const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

std::vector<std::vector<uint8_t>> InstrumentMessages() {
  std::vector<uint8_t> stream;
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> value(0, 6283185);
  while (stream.size() < (1u << 20)) {
    const std::vector<uint8_t> packet = stream.size() % 16 == 0
                                            ? qyj_testing::TextPacket("159\r\n")
                                            : qyj_testing::TrackingPacket(69, value(random), 1570796, value(random));
    stream.insert(stream.end(), packet.begin(), packet.end());
  }
  // Radio messages carry at most a few hundred bytes of the stream.
  return qyj_testing::CutIntoMessages(stream, 200, random);
}

void BM_StreamThroughPacketizerAndParsers(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> messages = InstrumentMessages();
  size_t bytes = 0;
  for (const std::vector<uint8_t>& message : messages) bytes += message.size() - 4;
  CQYJDataStream stream("QYJ", kWarning, kInfo);
  CQYJTrackingPacket decoded;
  int tracking = 0;
  const CQYJDataStream::PacketSink sink = [&](const BYTE* packet, int length, DWORD) {
    tracking += decoded.Decode(packet, length, kWarning) == EQYJTrackingPacket::eDecoded ? 1 : 0;
  };
  for (auto _ : state) {
    for (const std::vector<uint8_t>& message : messages) {
      stream.OnDataMessage(message.data(), message.size(), 0, false, false, sink);
    }
  }
  benchmark::DoNotOptimize(tracking);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_StreamThroughPacketizerAndParsers)->Unit(benchmark::kMillisecond);

void BM_TrackingPacketToReading(benchmark::State& state) {
  const std::vector<uint8_t> packet = qyj_testing::TrackingPacket(69, 1234567, 1570796, 45678);
  CInstrumentCorrections corrections;
  CQYJSensorData reading;
  for (auto _ : state) {
    CQYJTrackingPacket decoded;
    decoded.Decode(packet.data(), static_cast<int>(packet.size()), kWarning);
    const CLocalOffset local =
        corrections.PolarToLocal({decoded.m_dHorizontal, decoded.m_dZenith, decoded.m_dDistance});
    reading.m_relative = {local.m_dEast, local.m_dNorth, local.m_dHeight};
    reading.m_nStatusCode = decoded.m_nStatus;
    benchmark::DoNotOptimize(reading);
  }
}
BENCHMARK(BM_TrackingPacketToReading);

class CTrackingHandler : public CQYJCANSensorHandler {
 public:
  using CQYJCANSensorHandler::CQYJCANSensorHandler;
  void MarkIdentified() { m_bIdentified = m_bConfigured = true; }
};

// One tracking packet as the handler takes it: decoding, the target position, the state logic
// and the sensor record handed to its consumer.
void BM_TrackingPacketToSensorRecord(benchmark::State& state) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  CDeviceHandlerConnectionInfo info(38, CSoftwareVersionPair::NoRequirement(), 0, "QYJ", 2, false, 0);
  int records = 0;
  CTrackingHandler handler(
      bench.m_controlBox, [&](const CQYJSensorData&) { ++records; }, info, nullptr, 0.0);
  handler.MarkIdentified();
  handler.ChangeState(1, eQYJ155StateWaitingForTrackData, 0);
  const std::vector<uint8_t> words = qyj_testing::TextPacket("37=2000.0\r\n38=1000.0\r\n39=100.0\r\n");
  handler.ProcessPacket(words.data(), static_cast<int>(words.size()), 1);
  const std::vector<uint8_t> packet = qyj_testing::TrackingPacket(69, 1234567, 1570796, 45678);
  DWORD tick = 2;
  for (auto _ : state) handler.ProcessPacket(packet.data(), static_cast<int>(packet.size()), ++tick);
  benchmark::DoNotOptimize(records);
  if (records == 0) state.SkipWithError("no sensor record");
}
BENCHMARK(BM_TrackingPacketToSensorRecord);

}  // namespace
