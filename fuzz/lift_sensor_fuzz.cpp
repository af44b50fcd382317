// The electric mast's and the laser receiver's decoders fed any messages: each record of the
// input is a selector byte (bit 0: mast or receiver; bits 1-2: the position or strike group, the
// receiver's status group, a proprietary-B device info or a fault report), a length byte (0 to 16
// bytes kept) and the payload; a record advances the tick by the selector's high nibble times 100
// ms. Every reading must keep a status of its handler's and never hold a value without a valid
// status.

#include <cstdlib>
#include <memory>

#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"
#include "devices/handlers/VJCrelvaneCANSensorHandler.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/LiftSensorTestBench.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/J1939HandlerSurroundings.h"

namespace {

constexpr uint32_t kGroups[] = {0, 0xFE76, 0xFFCA, 0xFFCD};
constexpr uint8_t kDeviceAddress = 0x84;

// Appends one record to the input.
void Record(std::vector<uint8_t>* input, uint8_t selector, std::initializer_list<uint8_t> bytes) {
  input->push_back(selector);
  input->push_back(static_cast<uint8_t>(bytes.size()));
  for (uint8_t b : bytes) input->push_back(b);
}

bool IsOneOf(int status, std::initializer_list<int> statuses) {
  for (int s : statuses)
    if (s == status) return true;
  return false;
}

void CheckMast(const CTypicalSensorData& reading) {
  if (!IsOneOf(reading.GetStatus(), {0, 1, 2, 4, 10, 11, 12, 13})) std::abort();
  if (reading.GetStatus() == 4 && reading.m_dValue != 1e308) std::abort();
}

void CheckReceiver(const CLiftSensorData& reading) {
  if (!IsOneOf(reading.GetStatus(), {0, 1, 2, 4, 7, 8, 9, 11})) std::abort();
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  // Position 0.5 m with the lower-limit flag; a short one; a fault report.
  std::vector<uint8_t> mast;
  Record(&mast, 0x10, {0xFF, 0xFF, 0x50, 0x37, 0x01, 0x7D, 0x01, 0xFF});
  Record(&mast, 0x10, {1, 2, 3});
  Record(&mast, 0x16, {21, 0xFF, 4});
  seeds.Add("mast-position-and-fault", mast);
  // A strike, an error word of window A, a status message later.
  std::vector<uint8_t> receiver;
  Record(&receiver, 0x11, {0x00, 0x7D, 0xFF, 0xFF, 0xFF, 0xF4, 0x7E, 0xFF});
  Record(&receiver, 0x11, {0xA5, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0xFA, 0xFF});
  Record(&receiver, 0x53, {0});
  seeds.Add("receiver-strikes", receiver);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The registry and the J1939 bench are made once: see fuzz/J1939HandlerSurroundings.h.
  static auto* surroundings = new fuzz::CJ1939HandlerSurroundings<testing_can::CLiftSensorTestBench>;
  testing_can::CJ1939DeviceHandlerTestBench& bench = surroundings->m_bench;
  CUW755LeftCrelvaneCANSensorHandler mast(
      bench.m_controlBox, 1, 1500, [](const CSensorData& r) { CheckMast(static_cast<const CTypicalSensorData&>(r)); },
      false);
  CVJCrelvaneCANSensorHandler receiver(
      bench.m_controlBox, 1, 1500, [](const CSensorData& r) { CheckReceiver(static_cast<const CLiftSensorData&>(r)); },
      "Machine.VJ7x5.Left.", 51, false);
  DWORD tick = bench.m_bus.m_clock.Now();
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t selector = data[at];
    const size_t length = std::min<size_t>(data[at + 1], 16);
    at += 2;
    if (at + length > size) break;
    const bool toMast = (selector & 1) == 0;
    uint32_t pgn = kGroups[(selector >> 1) & 3];
    if (pgn == 0) pgn = toMast ? CUW755CrelvaneCANSensorHandler::kMastPgn : CVJCrelvaneCANSensorHandler::kStrikePgn;
    CJ1939Message message;
    message.SetHeader(6, pgn, 0xFF, kDeviceAddress);
    message.Append(data + at, static_cast<uint32_t>(length));
    at += length;
    tick += (selector >> 4) * 100;
    bench.m_bus.m_clock.Advance((selector >> 4) * 100);
    if (toMast) {
      if (pgn == CUW755CrelvaneCANSensorHandler::kMastPgn) mast.DecodeSensorData(tick, message);
      mast.DescribeFault(message);
      CheckMast(mast.GetReading());
    } else {
      if (pgn == CVJCrelvaneCANSensorHandler::kStrikePgn) receiver.DecodeSensorData(tick, message);
      receiver.ProcessOtherMessage(tick, message);
      receiver.DescribeFault(message);
      CheckReceiver(receiver.GetReading());
    }
    bench.m_handlers.Heartbeat();
  }
  surroundings->EndInput();
  return 0;
}
