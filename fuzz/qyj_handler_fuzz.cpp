// The tracking total station's handler: whatever the radio sends it. The input is a run of
// records, each a kind byte, a length byte and that many bytes: kind 0 a data message of the
// instrument's stream (PGN 0xFFD2), 1 a radio answer (PGN 0xEF00), 2 a state to change to (the
// first byte), 3 a heartbeat after the first byte's milliseconds. The handler counts as
// identified, so tracking packets reach the state logic. Its state must stay one of its
// states, and every record it produces holds either no position or a finite one.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/QYJInstrumentBytes.h"
#include "fuzz/FuzzSupport.h"

namespace {

class CFuzzedHandler : public CQYJCANSensorHandler {
 public:
  using CQYJCANSensorHandler::CQYJCANSensorHandler;
  void MarkIdentified() { m_bIdentified = m_bConfigured = true; }
};

void CheckRecord(const CQYJSensorData& record) {
  for (double v : {record.m_target.x, record.m_target.y, record.m_target.z}) {
    if (v != CQYJCANSensorHandler::kNoValue && !std::isfinite(v)) std::abort();
  }
}

std::vector<uint8_t> Record(uint8_t kind, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> record{kind, static_cast<uint8_t>(bytes.size())};
  record.insert(record.end(), bytes.begin(), bytes.end());
  return record;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  using namespace qyj_testing;
  const std::vector<uint8_t> tracking = TrackingPacket(69, 785398, 1570796, 25000);
  seeds.Add("tracking", Join({Record(2, {eQYJ155StateWaitingForTrackData}), Record(0, DataMessage(tracking)),
                              Record(3, {200}), Record(0, DataMessage(tracking))}));
  seeds.Add("station-and-window", Join({Record(2, {eQYJ155StateWaitingForQYJ}),
                                        Record(0, DataMessage(TextPacket("2=STN\r\n37=1.0\r\n38=2.0\r\n39=3.0\r\n"))),
                                        Record(0, DataMessage(TextPacket("65=10\r\n66=190\r\n67=5\r\n68=395\r\n")))}));
  seeds.Add("status-lines", Join({Record(0, DataMessage(TextPacket("158\r\n3.6\r\n"))), Record(3, {100})}));
  seeds.Add("radio-answers", Join({Record(2, {eQYJ155StateSetRadioOnResponse}), Record(1, {0xE1, 0x77, 2, 0x25}),
                                   Record(1, {0xE1, 0x77, 2, 0x25, 0xA2}), Record(1, {0xE1, 0x77})}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  CDeviceHandlerConnectionInfo info(38, CSoftwareVersionPair::NoRequirement(), 0, "QYJ", 2, false, 0);
  CFuzzedHandler handler(bench.m_controlBox, CheckRecord, info, nullptr, 0.0);
  handler.MarkIdentified();
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t kind = data[at];
    const size_t n = std::min<size_t>(data[at + 1], size - at - 2);
    at += 2;
    // A copy of exactly the record's bytes, so that reading past them is caught.
    const std::vector<uint8_t> bytes(data + at, data + at + n);
    at += n;
    const DWORD now = bench.m_bus.m_clock.Now();
    CJ1939Message message;
    switch (kind % 4) {
      case 0:
        message.SetHeader(6, CQYJCANSensorHandler::kPGN, 0xFF, 0x9C);
        message.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
        handler.DecodeSensorData(now, message);
        break;
      case 1:
        message.SetHeader(6, 0xEF00, 0xF6, 0x9C);
        message.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
        handler.ProcessRadioResponse(now, message);
        break;
      case 2:
        if (!bytes.empty()) handler.ChangeState(now, bytes[0] % (eQYJ155StateBench + 1), 0);
        break;
      default: bench.Run(bytes.empty() ? 10 : bytes[0]); break;
    }
    const int state = handler.GetQYJState();
    if (state < 0 || state > eQYJ155StateBench) std::abort();
  }
  return 0;
}
