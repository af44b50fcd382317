// The serial machine radio's replies as the radio-link session reads them, in any state: the
// first byte picks where the session stands (identifying, after a break, reading channels,
// setting one), the second the chunk size the port reads in, the rest is the line. The session
// must never crash, and whatever it ends with it must answer in one of its known states.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/radio/RadiolinkWorker.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace radiolink;

class CNullLine : public CRadiolinkLine {
 public:
  void SetLine(DWORD, BYTE) override {}
  void PurgeReceive() override {}
  void Write(const BYTE*, size_t) override {}
  void SetBreak(bool) override {}
};

std::vector<uint8_t> Seed(uint8_t start, uint8_t chunk, std::initializer_list<std::vector<BYTE>> frames) {
  std::vector<uint8_t> seed{start, chunk};
  for (const std::vector<BYTE>& frame : frames) seed.insert(seed.end(), frame.begin(), frame.end());
  return seed;
}

std::vector<BYTE> Text(const char* text) {
  const std::string s(text);
  return Frame(kIdentificationType, std::vector<BYTE>(s.begin(), s.end()));
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::vector<BYTE> id = Text("CORVANE795;38400,8,O,1;V2.07;");
  seeds.Add("identify-and-read", Seed(0, 5,
                                      {id, Frame(kRadioType, {0xA0, 0x0D, 2, 0, 0, 0, 0, 2}),
                                       Frame(kRadioType, {0xA0, 0x0F, 0, 0x1A, 0xD4, 0x6A, 0x60, 0}),
                                       Frame(kRadioType, {0xA0, 0x0F, 1, 0x1A, 0xE1, 0x9A, 0xA0, 0})}));
  seeds.Add("odd-serial-settings", Seed(1, 0, {Text("CORVANE795;57600,7,Q;;;;"), Text(";;")}));
  seeds.Add("set-channel", Seed(3, 1, {Frame(kRadioType, {0xA1}), Frame(kRadioType, {0xA2})}));
  seeds.Add("channel-count-none", Seed(2, 3, {Frame(kRadioType, {0xA0, 0x0D, 9, 0, 0, 0, 0, 0})}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t start = data[0] % 4;
  const size_t chunk = data[1] == 0 ? size : data[1];
  data += 2;
  size -= 2;

  CNullLine line;
  CRadiolinkSession session(line);
  DWORD now = 1000;
  session.Begin(true, 1, now);
  if (start == 1) session.Step(now += 2001);  // no answer to get ID: a break
  if (start >= 2) {
    session.OnBytes(data, 0, now);
    const std::vector<BYTE> id = Text("CORVANE795;38400,8,O,1;V2.07;");
    session.OnBytes(id.data(), id.size(), now);
    session.Step(now += 2000);  // get channel
  }
  if (start == 3) session.OnRequest(std::make_shared<const CSerialRadioSettingsRequest>(0, 4), now);
  for (size_t at = 0; at < size; at += chunk) {
    session.OnBytes(data + at, std::min(chunk, size - at), now);
    session.Step(now += 100);
  }
  if (session.GetState() < eIdle || session.GetState() > eFinished) std::abort();
  return 0;
}
