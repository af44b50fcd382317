// The radio module's configuration dialogue over any script of radio-box messages (BoxScript.h):
// the first byte picks the dialogue the program runs (the full configuration, rewriting the
// network settings, or waiting for channel control), and the box's answers and the module's text
// answers drive it until it finishes. Nothing may crash, leak or read outside a message.

#include <cstdlib>
#include <memory>
#include <string>

#include "devices/radio/CirronetConfiguration.h"
#include "fuzz/BoxScript.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr int kBoxAddress = 0x31;
constexpr int64_t kMs = 1000;
constexpr int kDialogues = 3;

class Parent : public ST_State {
 public:
  bool finished = false;
  void OnEvent(int64_t now, ST_State* from, unsigned) override {
    finished = true;
    from->Stop(now);
  }
};

std::unique_ptr<ST_State> Dialogue(int which) {
  switch (which) {
    case 0: {
      auto configure = std::make_unique<BB_DirectCirronetConfiguringState>();
      configure->SetNetwork(0x2A, 3);
      return configure;
    }
    case 1: {
      auto network = std::make_unique<BB_DirectCirronetSetNetworkState>();
      network->SetNetwork(0x15, 1);
      return network;
    }
    default:
      return std::make_unique<BB_DirectCirronetWaitForChannelControl>();
  }
}

// A box with its module for the seeds: confirms every rate and control-line request, and the
// module answers each text command with its echo, the command's two argument characters and the
// prompt; the channel-control query is answered from a list, "00" once the list is used up.
class Module {
 public:
  Module(CRecordingSource& box, fuzz::CBoxScriptWriter& script, std::vector<std::string> readings, std::string wrongFor = "")
      : m_box(box), m_script(script), m_readings(std::move(readings)), m_wrongFor(std::move(wrongFor)) {}

  void Serve(int64_t now) {
    while (m_carried < m_box.requests.size()) {
      const RecordedRequest r = m_box.requests[m_carried++];
      if (r.kind != kControlSendJ1939 || r.data.size() < 3 || r.data[0] != 0xE3) continue;
      if (r.data[1] == 0x04 || r.data[1] == 0x06) {
        Send(now, {0xE4, r.data[1], 0xA2});  // done
        if (r.data[1] == 0x06 && (r.data[4] & 0x08) && (r.data[2] & 0x08)) Text(now, "\r> ");
        continue;
      }
      if (r.data[1] != 0x00 || r.data.size() <= 8) continue;
      const std::string command(r.data.begin() + 8, r.data.end());
      if (command == "\r") continue;
      std::string answer = command.size() >= 4 ? command.substr(2, 2) : "";
      if (command == "wr?\r") answer = m_next < m_readings.size() ? m_readings[m_next++] : "00";
      if (command == m_wrongFor) answer = "EE";
      Text(now, command + answer + "\r> ");
    }
  }

 private:
  void Send(int64_t now, std::vector<uint8_t> message) {
    m_script.Add(now, message);
    m_box.Message(now, 0xEF00, message);
  }
  void Text(int64_t now, const std::string& text) {
    std::vector<uint8_t> message = {0xE4, 0x01, 0, 0, 0, 0, 0, 0};  // from the box: module text
    message.insert(message.end(), text.begin(), text.end());
    Send(now, message);
  }
  CRecordingSource& m_box;
  fuzz::CBoxScriptWriter& m_script;
  std::vector<std::string> m_readings;
  std::string m_wrongFor;
  size_t m_carried = 0;
  size_t m_next = 0;
};

std::vector<uint8_t> RecordDialogue(int which, std::vector<std::string> readings, std::string wrongFor = "") {
  CRecordingSource box;
  box.deviceAddress = kBoxAddress;
  fuzz::CBoxScriptWriter script;
  Module module(box, script, std::move(readings), std::move(wrongFor));
  Parent parent;
  std::unique_ptr<ST_State> dialogue = Dialogue(which);
  int64_t now = 0;
  dialogue->Start(now, &parent, &box);
  module.Serve(now);
  while (!parent.finished && now < 60000 * kMs) {
    now += 10 * kMs;
    box.ticks.Dispatch(now);
    module.Serve(now);
  }
  if (!parent.finished) std::abort();
  std::vector<uint8_t> seed = script.Script();
  seed.insert(seed.begin(), static_cast<uint8_t>(which));
  return seed;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("full-configuration", RecordDialogue(0, {}));
  seeds.Add("network-with-a-wrong-answer", RecordDialogue(1, {}, "wn15\r"));
  seeds.Add("channel-control", RecordDialogue(2, {"01", "00", "3A", "0"}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CByteCursor input(data, size);
  const uint8_t* choice = input.Take(1);
  if (!choice) return 0;
  CRecordingSource box;
  box.deviceAddress = kBoxAddress;
  Parent parent;
  std::unique_ptr<ST_State> dialogue = Dialogue(*choice % kDialogues);
  int64_t now = 0;
  if (dialogue->Start(now, &parent, &box) != 0) return 0;
  while (!parent.finished && fuzz::RunBoxStep(input, box, now)) {
  }
  if (dialogue->IsActive()) dialogue->Stop(now);
  return 0;
}
