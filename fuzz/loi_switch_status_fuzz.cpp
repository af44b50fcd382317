// The CAN switch box's status messages through the switch message processor: each input is a
// run of messages, each a length byte (0 to 15), a tick step byte and that many data bytes. After
// any message that is not a usable status, and after any silence past the watchdog, every state
// must be the safe one.

#include <cstdlib>
#include <vector>

#include "devices/framework/LOIMessageProcessor.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool IsSafe(const CLOIMessageProcessor& processor) {
  return !processor.IsInterlockSatisfied() && !processor.IsAuto(0) && !processor.IsAuto(1) && !processor.IsAuto(2);
}

bool IsUsable(const uint8_t* data, size_t length) {
  if (length != 8) return false;
  for (size_t i = 1; i < 8; ++i) {
    if (data[i] != 0xFF) return false;
  }
  for (int field = 0; field < 4; ++field) {
    if (((data[0] >> (2 * field)) & 0x03) > 1) return false;
  }
  return true;
}

std::vector<uint8_t> Message(uint8_t step, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes(data.size() + 2);
  bytes[0] = static_cast<uint8_t>(data.size());
  bytes[1] = step;
  for (size_t i = 0; i < data.size(); ++i) bytes[i + 2] = data[i];
  return bytes;
}

void Append(std::vector<uint8_t>& run, const std::vector<uint8_t>& more) {
  for (uint8_t byte : more) run.push_back(byte);
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::vector<uint8_t> manual = Message(10, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  const std::vector<uint8_t> allAuto = Message(10, {0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  std::vector<uint8_t> run = manual;
  Append(run, allAuto);
  seeds.Add("manual-then-auto", run);
  std::vector<uint8_t> silence = run;
  const std::vector<uint8_t> late = Message(255, {0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  Append(silence, late);
  seeds.Add("silence", silence);
  seeds.Add("error-field", Message(10, {0xAA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  seeds.Add("short", Message(10, {0x55, 0xFF, 0xFF}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CLOIMessageProcessor processor(false, 2);
  DWORD tick = 1000;
  processor.Start(tick);
  if (!IsSafe(processor)) std::abort();
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t length = data[at] & 0x0F;
    const DWORD step = data[at + 1] * 2u;
    at += 2;
    if (at + length > size) break;
    tick += step;
    processor.DoPeriodicProcessing(tick);
    if (step > CLOIMessageProcessor::kWatchdogMs && !IsSafe(processor)) std::abort();
    CJ1939Message message;
    message.SetHeader(6, CLOIMessageProcessor::kSwitchStatusPgn, 0xFF, 47);
    message.Append(data + at, static_cast<uint32_t>(length));
    if (!processor.OnMessage(tick, message)) std::abort();
    if (!IsUsable(data + at, length) && !IsSafe(processor)) std::abort();
    at += length;
  }
  return 0;
}
