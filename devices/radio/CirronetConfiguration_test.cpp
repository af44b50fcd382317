#include "devices/radio/CirronetConfiguration.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/RecordingSource.h"

namespace {

constexpr int64_t kMs = 1000;

// A scripted radio box with its module: sets control lines and rates when asked, and the module
// answers text commands (echo, answer, prompt) only while the box talks to it at its own rate.
class ScriptedModule {
 public:
  explicit ScriptedModule(CRecordingSource& box, int moduleRate) : m_box(box), m_iModuleRate(moduleRate) {}
  std::vector<int> boxRates;  // every rate the box was set to
  std::vector<std::string> commands;
  std::string wrongAnswerFor;  // this command gets a wrong answer
  std::vector<std::string> channelReadings;  // answers to the channel-control query, in turn
  int m_iBoxRate = 0;

  void Serve(int64_t now) {
    while (m_carried < m_box.requests.size()) {
      const RecordedRequest r = m_box.requests[m_carried++];
      if (r.kind != kControlSendJ1939 || r.data.size() < 2 || r.data[0] != 0xE3) continue;
      if (r.data[1] == 0x04) {
        m_iBoxRate = r.data[2];
        boxRates.push_back(r.data[2]);
        Reply(now, {0xE4, 0x04, 0xA2});  // rate set
      } else if (r.data[1] == 0x06) {
        Reply(now, {0xE4, 0x06, 0xA2});  // control lines set
        const bool configHigh = (r.data[4] & 0x08) && (r.data[2] & 0x08);
        if (configHigh && Speaks()) Text(now, "\r> ");
      } else if (r.data[1] == 0x00 && r.data.size() > 8) {
        const std::string text(r.data.begin() + 8, r.data.end());
        commands.push_back(text);
        if (!Speaks() || text == "\r") continue;
        if (text.compare(0, 2, "sd") == 0) m_iModuleRate = RateOfModuleCode(std::stoi(text.substr(2, 2), nullptr, 16));
        std::string answer = text.substr(2, 2);
        if (text == wrongAnswerFor) answer = "EE";
        if (text == "wr?\r") {
          answer = m_uReading < channelReadings.size() ? channelReadings[m_uReading++] : "0";
        }
        Text(now, text + answer + "\r> ");
      }
    }
  }

 private:
  bool Speaks() const { return BoxRateCode(m_iModuleRate) == m_iBoxRate; }
  static int RateOfModuleCode(int code) { return 230400 / (code + 1); }
  void Reply(int64_t now, std::vector<uint8_t> data) { m_box.Message(now, 0xEF00, data); }
  void Text(int64_t now, const std::string& text) {
    std::vector<uint8_t> data = {0xE4, 0x01,  // from box: module text
                                 0, 0, 0, 0, 0, 0};  // further header bytes
    data.insert(data.end(), text.begin(), text.end());
    m_box.Message(now, 0xEF00, data);
  }
  CRecordingSource& m_box;
  int m_iModuleRate;
  size_t m_carried = 0;
  size_t m_uReading = 0;
};

// Runs `state` against the module in 10 ms steps until it finishes or `limitMs` pass.
unsigned RunState(ST_State& state, CRecordingSource& box, ScriptedModule& module, int limitMs) {
  CRecordingParent parent;
  box.deviceAddress = 0x31;
  int64_t now = 0;
  state.Start(now, &parent, &box);
  module.Serve(now);
  for (int t = 0; t < limitMs && parent.events.empty(); t += 10) {
    now += 10 * kMs;
    box.ticks.Dispatch(now);
    module.Serve(now);
  }
  return parent.events.empty() ? 0 : parent.events[0];
}

TEST(CirronetDialogue, AnswerRule) {
  struct Case {
    const char* buffer;
    int result;
    const char* answer;
  } cases[] = {
      {"wn1F\r1F\r> ", 1, "1F"},
      {"wn1F\r1E\r> ", 1, "1E"},        // a valid answer; the set state compares it
      {"wn1F\r1F", 0, ""},              // no prompt yet
      {"wn1F\r1F\r> more", -1, ""},     // prompt in the middle
      {"xx1F\r1F\r> ", -1, ""},         // not the echo
      {"wn\r> ", -1, ""},               // shorter than the command and the prompt
  };
  for (const auto& c : cases) {
    std::string answer;
    EXPECT_EQ(ParseModuleAnswer(c.buffer, "wn1F\r", &answer), c.result) << c.buffer;
    if (c.result == 1) {
      EXPECT_EQ(answer, c.answer);
    }
  }
  EXPECT_EQ(ModuleRateCode(57600), 0x03);
  EXPECT_EQ(ModuleRateCode(4800), 0xBF);
  EXPECT_EQ(BoxRateCode(2400), 0);
  EXPECT_EQ(BoxRateCode(57600), 6);
}

TEST(CirronetDialogue, SetParameterComparesTheAnswer) {
  CTraceCapture lines{ETraceCaptureDebug::DebugLinesOn};  // keeps the expected error lines out of the test output
  CRecordingSource box;
  ScriptedModule module(box, 9600);
  module.m_iBoxRate = BoxRateCode(9600);
  BB_CirronetSetParameter ok("wn1F\r", "1F");
  EXPECT_EQ(RunState(ok, box, module, 2000), unsigned{kEventDone});
  module.wrongAnswerFor = "wn1F\r";
  BB_CirronetSetParameter wrong("wn1F\r", "1F");
  EXPECT_EQ(RunState(wrong, box, module, 2000), unsigned{kEventFailed});
  // Three tries, each after getting into configuration again, then the failure.
  BB_CirronetSetParameterWithRetries retried("wn1F\r", "1F");
  module.commands.clear();
  EXPECT_EQ(RunState(retried, box, module, 20000), unsigned{kEventFailed});
  int tries = 0;
  for (const auto& c : module.commands) tries += c == "wn1F\r";
  EXPECT_EQ(tries, 3);
}

TEST(CirronetDialogue, TraceLinesOfTheDialogue) {
  TraceCategory* category = RegisterTraceCategory("DH.DirectCirronet", 1);
  SetTraceThreshold(category, 0);
  CTraceCapture lines{ETraceCaptureDebug::DebugLinesOn};
  CRecordingSource box;
  ScriptedModule module(box, 9600);
  module.m_iBoxRate = BoxRateCode(9600);
  module.wrongAnswerFor = "wl01\r";
  BB_CirronetSetParameter ok("wn1F\r", "1F");
  RunState(ok, box, module, 2000);
  BB_CirronetSetParameter wrong("wl01\r", "01");
  RunState(wrong, box, module, 2000);
  BB_CirronetGetParameter get("sd17\r");
  RunState(get, box, module, 2000);
  const std::string expected[] = {
      "D <DH.DirectCirronet> Setting cirronet cfg: Command 'wn1F\r', Expected response '1F'",
      // "wn1F\r" echoed, the answer "1F", the prompt.
      "D <DH.DirectCirronet> Received cfg response data: 77 6E 31 46 0D 31 46 0D 3E 20",
      "D <DH.DirectCirronet> Received expected response from cirronet: Command 'wn1F\r', Expected '1F', Got '1F'",
      "ERROR - <DH.DirectCirronet> Received wrong response from cirronet: Command 'wl01\r', Expected '01', Got 'EE'",
      "D <DH.DirectCirronet> Getting cirronet cfg: Command 'sd17\r'",
      "D <DH.DirectCirronet> Received cfg response data: 'sd17\r17\r> '",
      "D <DH.DirectCirronet> Received valid response from cirronet: Command 'sd17\r', Response '17'",
  };
  for (const std::string& text : expected) EXPECT_EQ(lines.Count(" " + text + "\r\n"), 1u) << text;
  SetTraceThreshold(category, 1);
}

TEST(CirronetDialogue, BaudSearchOrderAndEndForEveryTarget) {
  CTraceCapture lines{ETraceCaptureDebug::DebugLinesOn};  // keeps the expected error lines out of the test output
  struct Case {
    int target;
    std::vector<int> rates;  // box codes tried with a module that never answers
  } cases[] = {
      {57600, {6, 2, 0, 3, 4}},        // 57600, 9600, 2400, 19200, 38400
      {115200, {7, 2, 0, 3, 4, 6}},    // ... and 57600
      {9600, {2}},                     // comes back to itself: the search ends
  };
  for (const auto& c : cases) {
    CRecordingSource box;
    ScriptedModule module(box, 4800);  // a rate the search never tries
    BB_DirectCirronetFindCirronetBaudRate find(c.target);
    EXPECT_EQ(RunState(find, box, module, 60000), unsigned{kEventFailed}) << c.target;
    EXPECT_EQ(module.boxRates, c.rates) << c.target;
  }
  // A module at 19200 is found on the fourth try.
  CRecordingSource box;
  ScriptedModule module(box, 19200);
  BB_DirectCirronetFindCirronetBaudRate find(57600);
  EXPECT_EQ(RunState(find, box, module, 60000), unsigned{kEventDone});
  EXPECT_EQ(find.GetRate(), 19200);
}

TEST(CirronetDialogue, FullConfigurationMovesTheModuleToTheTargetRate) {
  CTraceCapture lines{ETraceCaptureDebug::DebugLinesOn};  // keeps the expected error lines out of the test output
  CRecordingSource box;
  ScriptedModule module(box, 9600);
  BB_DirectCirronetConfiguringState configure;
  configure.SetNetwork(0x2A, 3);
  EXPECT_EQ(RunState(configure, box, module, 60000), unsigned{kEventDone});
  EXPECT_EQ(module.m_iBoxRate, BoxRateCode(57600));
  const std::vector<std::string> tail(module.commands.end() - 4, module.commands.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"sp02\r", "wb00\r", "wn2A\r", "wl03\r"}));
  EXPECT_NE(std::find(module.commands.begin(), module.commands.end(), "sd03\r"), module.commands.end());
}

TEST(CirronetDialogue, ChannelControlNeedsTenZeroReadingsInARow) {
  CTraceCapture lines{ETraceCaptureDebug::DebugLinesOn};
  CRecordingSource box;
  ScriptedModule module(box, 57600);
  module.m_iBoxRate = BoxRateCode(57600);
  module.channelReadings = {"01", "00", "00", "00", "00", "00", "3A", "00", "00", "00", "00",
                            "00", "00", "00", "00", "00", "00"};  // a non-zero reading restarts the count
  std::vector<bool> calls;
  struct Sink {
    std::vector<bool>* calls;
    void Call(bool b) { calls->push_back(b); }
  } sink{&calls};
  BB_DirectCirronetWaitForChannelControl wait;
  wait.Wait().SetDelegate(BB_WaitForChannelControl::Long::Bind<Sink, &Sink::Call>(&sink));
  EXPECT_EQ(RunState(wait, box, module, 20000), unsigned{kEventDone});
  EXPECT_EQ(wait.Wait().GetPolls(), 17);
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));  // long wait reported, then its end at Stop
  EXPECT_EQ(module.commands.back(), "wb01\r");
}

}  // namespace
