// The site network's receive side over any script of radio-box messages (BoxScript.h): the
// physical layer cuts station indications and chunks out of them, each station's link
// reassembles and checks its frames and answers them, and the station's slave reads the network
// and node messages. Nothing may crash, leak or read outside a message.

#include <cstdlib>
#include <map>
#include <memory>

#include "SharedLib/trace/TraceCategory.h"
#include "devices/radio/SiteNetwork.h"
#include "fuzz/BoxScript.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr int kBoxAddress = 0x30;
constexpr int64_t kMs = 1000;

TraceCategory* Category() {
  static TraceCategory* category = RegisterTraceCategory("QYX.Fuzz", 1);
  return category;
}

// The program's side: the slave manager above the physical layer, on the box.
struct Program {
  Program() {
    box.deviceAddress = kBoxAddress;
    manager.Start(0, nullptr, &box);
    pl.Start(0, nullptr, &box);
  }
  ~Program() { pl.Stop(0); }
  CRecordingSource box;
  BB_QYXSlaveManager manager{Category()};
  BB_QYXDirectCirronetPL pl{Category(), manager};
};

// A radio station on the far side of the box: the system's link layer, whose chunks come back to
// the program as the box's messages from that station, and which is given every chunk the
// program sends it. What the program receives is recorded for the seed.
class Station : public BB_QYXCirronetPLBase {
 public:
  Station(Program& program, uint8_t address, fuzz::CBoxScriptWriter& script)
      : link(Category(), "Station ", *this, 1), m_program(program), m_address(address), m_script(script) {
    link.Start(0, nullptr, nullptr);
    link.Connect();
  }
  ~Station() { link.Stop(0); }
  int SendChunk(int64_t now, int, const uint8_t* chunk, uint32_t length) override {
    Deliver(now, fuzz::BoxStationMessage(m_address, chunk, length));
    return 0;
  }
  void LinkTimedOut(int64_t, int) override {}

  void Deliver(int64_t now, const std::vector<uint8_t>& message) {
    m_script.Add(now, message);
    m_program.box.Message(now, 0xEF00, message);
  }
  void Say(int64_t now, std::vector<uint8_t> data, bool internal, bool acknowledge) {
    BB_QYXMessage m{};
    m.kind = kControlSendSiteMessage, m.time = now, m.priority = 2, m.internal = internal, m.acknowledge = acknowledge;
    m.data = data.data(), m.dataLength = static_cast<uint32_t>(data.size());
    link.Send(now, m);
  }
  // Carries the chunks the program sent to this station since the last call.
  void Pump() {
    while (m_carried < m_program.box.requests.size()) {
      const RecordedRequest r = m_program.box.requests[m_carried++];
      if (r.kind != kControlSendJ1939 || r.data.size() < 11 || r.data[0] != 0xE3 || r.data[9] != m_address) continue;
      link.ReceiveChunk(r.time, r.data.data() + 11, r.data[10]);
    }
  }
  void Tick(int64_t now) {
    m_program.box.ticks.Dispatch(now);
    Pump();
  }

  BB_QYXCirronetLL link;

 private:
  Program& m_program;
  uint8_t m_address;
  fuzz::CBoxScriptWriter& m_script;
  size_t m_carried = 0;
};

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const uint8_t indication[4] = {};
  {
    // A station connects, names its network and a node, and acknowledges what it is sent.
    Program program;
    fuzz::CBoxScriptWriter script;
    Station station(program, 5, script);
    station.Deliver(0, fuzz::BoxStationMessage(0x80 | 5, indication, sizeof indication));
    station.Pump();
    station.Say(10 * kMs, {10, 0x21, 0x04, 0x03, 0x02, 0x01, 4, 'S', 'I', 0, 'X'}, true, true);
    station.Pump();
    station.Say(20 * kMs, {6, 2, 7, 1, 0, 0, 0, 2, 'T', 'S'}, true, true);
    station.Pump();
    station.Tick(300 * kMs);
    station.Say(310 * kMs, {6, 1, 7, 1, 0, 0, 0, 2, 'T', 'S'}, true, false);
    station.Pump();
    seeds.Add("station-network-and-node", script.Script());
  }
  {
    // A long message over many chunks, options and all, then the station goes and its link times
    // out.
    Program program;
    fuzz::CBoxScriptWriter script;
    Station station(program, 9, script);
    std::vector<uint8_t> data(70);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3);
    const uint8_t options[2] = {0x11, 0x22};
    BB_QYXMessage m{};
    m.kind = kControlSendSiteMessage, m.priority = 1, m.destination = 3, m.source = 9;
    m.options = options, m.optionsLength = 2, m.data = data.data(), m.dataLength = static_cast<uint32_t>(data.size());
    station.link.Send(0, m);
    station.Pump();
    station.Deliver(50 * kMs, fuzz::BoxStationMessage(0xC0 | 9, nullptr, 0));
    station.Tick(1100 * kMs);
    script.Add(1200 * kMs, {});
    seeds.Add("long-message-then-gone", script.Script());
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CByteCursor input(data, size);
  Program program;
  int64_t now = 0;
  while (fuzz::RunBoxStep(input, program.box, now)) {
  }
  return 0;
}
