// The GNSS receiver handler's decoders fed any messages from its receiver: each record of the
// input is a selector byte (bits 0-1: a part message of the broadcast PGN (positions, data link,
// receiver status), a PDU-format 0xD2 message (the "$GPGGA" sentence, an XJVQ record such as the
// satellites or the receiver's position), a PDU-format 0xEF command answer; bits 2-3: the request
// under way: none, a reconnect gathering the answers' text, an error-log extraction), a length
// byte (up to 64 bytes kept) and the payload; a record advances the tick by the selector's high
// nibble times 100 ms. Every published reading must be the receiver's, with a status and quality
// of the handler's.

#include <cstdlib>
#include <memory>

#include "devices/handlers/DessekGPSCANSensorHandler.h"
#include "devices/testing/GNSSReceiverTestBench.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939HandlerSurroundings.h"

namespace {

constexpr uint8_t kReceiverAddress = 0x80;
constexpr size_t kMaxPayload = 64;

void Check(const CSensorData& reading) {
  if (reading.GetKind() != 1) std::abort();
  const int status = reading.GetStatus();
  if (status != eSensorDataValid && status != eSensorDataInvalid && status != eSensorDataNoData) std::abort();
  if (const auto* position = dynamic_cast<const CGPSPositionData*>(&reading)) {
    if (position->m_nQuality < 0 || position->m_nQuality > 9) std::abort();
  }
  if (const auto* diagnostics = dynamic_cast<const CGPSPositionDiagnosticsData*>(&reading)) {
    if (diagnostics->m_vecBits.size() > 4 || diagnostics->m_bByte6Value > 14) std::abort();
  }
}

class CFuzzReceiverHandler : public CDessekGPSCANSensorHandler {
 public:
  explicit CFuzzReceiverHandler(CJ1939_ControlBoxHandlerStack& port)
      : CDessekGPSCANSensorHandler(
            port, 1, 1000, Check, true,
            CDeviceHandlerConnectionInfo(1, CSoftwareVersionPair::UnknownTwoPart(), 255, "KJ2xxMaster", 2, false, 1)) {
    // Configured, so that every reading is decoded and published.
    m_bIdentified = true;
    m_bConfigured = true;
    m_connectionInfo.SetSoftwareVersion(m_connectionInfo.m_requiredVersions);
  }
  bool IsMaster() const override { return true; }
  void OnMeasureUpMode(const CGNSSMeasureUpRequest&) override {}
  using CDessekGPSCANSensorHandler::HandleGGA;
  // The request under way: none, a reconnect gathering text, or an error-log extraction.
  void SetRequestUnderway(int kind) {
    const LONG type = kind == 1 ? eReconnectRequest : kind == 2 ? eErrorLogRequest : 0;
    if (type == 0) {
      m_pCurrentRequest.reset();
    } else if (!m_pCurrentRequest || m_pCurrentRequest->GetType() != type) {
      m_pCurrentRequest = type == eReconnectRequest ? std::make_shared<const CReceiverMountRequest>(type, eMountUnknown)
                                                    : std::make_shared<const CRequest>(type, 0, 10000);
      if (type == eErrorLogRequest)
        m_pErrorLogText = std::make_unique<TraceText>(GetDefaultTraceCategory(), eTraceInfo);
    }
  }
};

// The registry and the J1939 bench are made once: see fuzz/J1939HandlerSurroundings.h.
fuzz::CJ1939HandlerSurroundings<testing_can::CGNSSReceiverTestBench>& Surroundings() {
  static auto* surroundings = new fuzz::CJ1939HandlerSurroundings<testing_can::CGNSSReceiverTestBench>;
  return *surroundings;
}

void Record(std::vector<uint8_t>* input, uint8_t selector, std::vector<uint8_t> bytes) {
  input->push_back(selector);
  input->push_back(static_cast<uint8_t>(bytes.size()));
  input->insert(input->end(), bytes.begin(), bytes.end());
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  // One epoch (parts 1, 2, 3 of sequence 5), the position information, a second diagnostics
  // message, an acknowledgement and an offset answer.
  std::vector<uint8_t> epoch;
  Record(&epoch, 0x10, {0xD2, 0x09, 0x9D, 0x2E, 0xFB, 0xFF, 0xC0, 0xE4});
  Record(&epoch, 0x00, {0xD2, 0x11, 0x85, 0x80, 0x1D, 0xF1, 0x04, 0xDF});
  Record(&epoch, 0x00, {0xD2, 0x19, 0x05, 0x1D, 0x2C, 0xFF, 0xF1, 0x0A});
  Record(&epoch, 0x00, {0xD2, 0x21, 0xAB, 0x99, 15, 0x32, 131, 141});
  Record(&epoch, 0x00, {0xD2, 0x41, 0x03, 0x34, 0x12, 0x65, 0x80, 0x29});
  Record(&epoch, 0x00, {0xD2, 0x79, 43, 1, 0xFF});
  Record(&epoch, 0x00, {0xD2, 0x89, 43, 0x81, 0x8B});
  Record(&epoch, 0x60, {0xD2, 0x4A, 0, 0, 0});
  seeds.Add("epoch-and-diagnostics", epoch);
  // A "$GPGGA" sentence, one that says it is longer than it is, an XJVQ record, and command
  // answers with text while a reconnect runs.
  std::vector<uint8_t> other;
  const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
  std::vector<uint8_t> sentence = {0xD2, 0x28, 0, static_cast<uint8_t>(gga.size())};
  sentence.insert(sentence.end(), gga.begin(), gga.end());
  Record(&other, 0x01, sentence);
  Record(&other, 0x01, {0xD2, 0x28, 0x07, 0xD0, '$', 'G', 'P', 'G', 'G', 'A', ','});
  Record(&other, 0x01, {0xD2, 0x08, 0, 0x40, 0, 0, 0, 0, 2, 0, 0x40, 0x49});
  Record(&other, 0x06, {0xD2, 0x00, 0xFF, 0x00, 0x6E, 5, 'R', 'E', 'A', 'D', 'Y'});
  Record(&other, 0x06, {0xD2, 0x00, 0xFF, 0x00, 0x6E, 200, '!'});
  Record(&other, 0x02, {0xD2, 0x00, 0xFF});
  Record(&other, 0x0A, {0xD2, 0x00, 0xFF, 0x00, 0x92, 0, 0, 7, 0x00, 25});
  Record(&other, 0x0A, {0xD2, 0x00, 0xFF, 0x00, 0x92, 0, 0, 9, 0, 15, 0x12, 0x34, 0x56, 0x78, 3});
  seeds.Add("sentences-and-answers", other);
  // A data link, both halves of a receiver status, and satellite records that give more entries
  // than they hold.
  std::vector<uint8_t> status;
  Record(&status, 0x00, {0xD2, 0x29, 0x19, 35, 4, 5, 6});
  Record(&status, 0x00, {0xD2, 0x31, 0x01, 0x21, 0x00, 2, 0});
  Record(&status, 0x00, {0xD2, 0x39, 0x01, 0xCD, 0xAB, 0x08, 0x70, 0x33});
  Record(&status, 0x01, {0xD2, 0x08, 0, 0x40, 0, 0, 0, 0, 34, 0, 9, 12, 0, 0x40, 0x02, 45, 1, 14, 180, 120, 0, 5, 2});
  Record(&status, 0x01, {0xD2, 0x08, 0, 0x40, 0, 0, 0, 0, 14, 0, 3, 3, 0, 0, 60, 0, 90, 200, 100});
  seeds.Add("status-and-satellites", status);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CJ1939HandlerSurroundings<testing_can::CGNSSReceiverTestBench>& surroundings = Surroundings();
  testing_can::CJ1939DeviceHandlerTestBench& bench = surroundings.m_bench;
  CFuzzReceiverHandler handler(bench.m_controlBox);
  handler.ChangePreferredId(49);
  DWORD tick = bench.m_bus.m_clock.Now();
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t selector = data[at];
    const size_t length = std::min<size_t>(data[at + 1], kMaxPayload);
    at += 2;
    if (at + length > size) break;
    const int kind = selector & 3;
    CJ1939Message message;
    const uint32_t pgn = kind == 0 ? CDessekGPSCANSensorHandler::kReceiverPgn : kind == 1 ? 0xD200 : 0xEF00;
    message.SetHeader(6, pgn, 0x26, kReceiverAddress);
    message.Append(data + at, static_cast<uint32_t>(length));
    at += length;
    tick += (selector >> 4) * 100;
    bench.m_bus.m_clock.Advance((selector >> 4) * 100);
    handler.SetRequestUnderway((selector >> 2) & 3);
    if (kind == 0) {
      handler.DecodeSensorData(tick, message);
    } else if (!handler.HandleGGA(message)) {
      handler.HandleHalvoCommData(tick, message);
    }
    handler.CheckConnection(tick);
  }
  handler.SetRequestUnderway(0);
  surroundings.EndInput();
  return 0;
}
