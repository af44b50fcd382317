// The serial compass handler receiving any text, cut into chunks where the input says (a 0xFF
// byte ends a chunk), with a heartbeat after every chunk and the tick moving on by the chunk's
// first byte in ms. Every heading it delivers must be a valid finite reading or the no-value
// record, and its connection state one of disconnected, connecting and connected.

#include <cmath>
#include <cstdlib>
#include <string>

#include "Kavren/devices/HeadingCompassHandlers.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr int kKind = 89;

std::string Sentence(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

void Check(const CTypicalSensorData& record) {
  if (record.GetKind() != kKind) std::abort();
  if (record.GetStatus() == eSensorDataValid) {
    if (!std::isfinite(record.m_dValue) || record.m_dValue != record.m_dSecondValue) std::abort();
  } else if (record.GetStatus() != eSensorDataNoData || record.m_dValue != CTypicalSensorData::kNoValue) {
    std::abort();
  }
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("one-heading", "$GPHDT,123.4,T*31\r\n");
  seeds.Add("split-at-the-return", "\x05$GPHDT,123.4,T*31\r\xFF\x05\n");
  seeds.Add("two-and-others", Sentence("GPHDT,10.0,T") + Sentence("GPGGA,1,2") + Sentence("GPHDT,,T") +
                                  "$GPHDT,1.0,T*00\r\n" + Sentence("GPHDT,nan,T"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CDrivenTickClock clock;
  CIdleIOManagerThread thread;
  CBelvonDeviceHandler handler(Check, false, CDeviceHandlerConnectionInfo(kKind, {}, 0xFF, "Compass", 2, false, 0),
                               "COM250:");
  std::string chunk;
  const auto deliver = [&] {
    if (!chunk.empty()) clock.Advance(static_cast<unsigned char>(chunk[0]));
    handler.ParseText(chunk);
    handler.DoPeriodicProcessing(clock.Now());
    const int state = handler.GetConnectionInfo().m_nConnectionState;
    if (state != 0 && state != 1 && state != 3) std::abort();
    chunk.clear();
  };
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      deliver();
    } else {
      chunk += static_cast<char>(data[i]);
    }
  }
  deliver();
  return 0;
}
