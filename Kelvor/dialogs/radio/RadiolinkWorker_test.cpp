#include "Kelvor/dialogs/radio/RadiolinkWorker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/handlers/QYJInfo.h"
#include "devices/testing/PtyPair.h"
#include "devices/testing/ResponseLog.h"

namespace {

using namespace radiolink;
using Bytes = std::vector<BYTE>;

std::string Hex(const Bytes& bytes) {
  std::string text;
  char part[4];
  for (BYTE b : bytes) {
    std::snprintf(part, sizeof part, text.empty() ? "%02X" : " %02X", b);
    text += part;
  }
  return text;
}

// The radio's replies.
Bytes Identification(const std::string& text) { return Frame(kIdentificationType, Bytes(text.begin(), text.end())); }
Bytes ChannelReply(BYTE channel, BYTE count) { return Frame(kRadioType, {0xA0, 0x0D, channel, 0, 0, 0, 0, count}); }
Bytes FrequencyReply(DWORD hertz) {
  return Frame(kRadioType, {0xA0, 0x0F, 0, static_cast<BYTE>(hertz >> 24), static_cast<BYTE>(hertz >> 16),
                            static_cast<BYTE>(hertz >> 8), static_cast<BYTE>(hertz), 0});
}
const std::string kCorvane = "CORVANE795;19200,8,E,1;V2.07;";

TEST(RadiolinkFrames, TheCommandsAreTheRadiosBytes) {
  const struct {
    Bytes frame;
    const char* expected;
  } cases[] = {
      {GetIdFrame(), "02 00 6F 00 6F 03"},
      {TurnOffFrame(), "02 00 77 01 24 9C 03"},
      {GetChannelFrame(), "02 00 77 01 0D 85 03"},
      {GetFrequencyFrame(0), "02 00 77 02 0F 00 88 03"},
      {GetFrequencyFrame(0x80), "02 00 77 02 0F 80 08 03"},
      {SetChannelFrame(7), "02 00 77 02 0E 07 8E 03"},
      {SetChannelFrame(0x79), "02 00 77 02 0E 79 00 03"},
      {ResetFrame(), "02 00 77 01 09 81 03"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(c.frame), c.expected);
}

// Each state's time-out and the result names the log uses.
TEST(RadiolinkFrames, StateTimeOutsAndResultNames) {
  const std::pair<int, DWORD> timeouts[] = {{0, 0}, {1, 5000}, {2, 10000}, {3, 10000}, {4, 10000}, {5, 2000}, {6, 0}};
  for (const auto& [state, ms] : timeouts) EXPECT_EQ(StateTimeoutMs(state), ms) << state;
  const std::pair<int, const char*> names[] = {{1, "FailedToOpenCOMPort"}, {2, "UnknownRadioType"},
                                               {3, "UnableToConnect"},     {4, "UnableToSet"},
                                               {0, "NotYetComplete"},      {9, "NotYetComplete"}};
  for (const auto& [result, name] : names) EXPECT_STREQ(ResultName(result), name) << result;
}

// The serial-settings field of an identification: a rate counts only whole, so "19200" is not
// "9600" and "57600" is no rate of the list; what is not named exactly stays as it was.
TEST(RadiolinkSerialSettings, OnlyAWholeRateOfTheListAndAParityLetterCount) {
  const struct {
    const char* field;
    bool understood;
    DWORD baud;
    BYTE parity;
  } cases[] = {
      {"38400,8,O,1;", true, 38400, kOddParity},
      {"9600,8,N,1;", true, 9600, kNoParity},
      {"19200,8,E,1;", true, 19200, kEvenParity},
      {"600,8,N,1;", true, 600, kNoParity},
      {"57600,8,N,1;", false, 4800, kNoParity},
      {"19200,8,X,1;", false, 19200, kOddParity},
      {"", false, 4800, kOddParity},
      {"96000,8,E,1;", false, 4800, kEvenParity},
  };
  for (const auto& c : cases) {
    DWORD baud = 4800;
    BYTE parity = kOddParity;
    EXPECT_EQ(ParseSerialSettings(c.field, &baud, &parity), c.understood) << c.field;
    EXPECT_EQ(baud, c.baud) << c.field;
    EXPECT_EQ(parity, c.parity) << c.field;
  }
}

// What the session did to the line, one text per step.
class CRecordingLine : public CRadiolinkLine {
 public:
  void SetLine(DWORD baudRate, BYTE parity) override {
    m_steps.push_back("line " + std::to_string(baudRate) + " " + "NOE"[parity]);
  }
  void PurgeReceive() override {}
  void Write(const BYTE* frame, size_t size) override { m_steps.push_back(Hex(Bytes(frame, frame + size))); }
  void SetBreak(bool on) override { m_steps.push_back(on ? "break on" : "break off"); }
  std::vector<std::string> Take() { return std::exchange(m_steps, {}); }

 private:
  std::vector<std::string> m_steps;
};

class RadiolinkSessionTest : public ::testing::Test {
 protected:
  void Feed(const Bytes& bytes) { m_session.OnBytes(bytes.data(), bytes.size(), m_now); }
  // Moves the tick on and runs the periodic step; true when the port would be read.
  bool StepAfter(DWORD ms) {
    m_now += ms;
    return m_session.Step(m_now);
  }
  // From the start to the channel reply: get ID answered, the pause, get channel.
  void IdentifyAndAskForTheChannel() {
    m_session.Begin(true, 3, m_now);
    Feed(Identification(kCorvane));
    EXPECT_FALSE(StepAfter(kPauseAfterIdReplyMs - 1));  // still pausing
    EXPECT_FALSE(StepAfter(1));
    m_line.Take();
  }
  std::shared_ptr<const CSerialRadioSettingsRequest> SetChannel(LONG channel, int operation = 0) {
    auto request = std::make_shared<const CSerialRadioSettingsRequest>(operation, channel);
    m_session.OnRequest(request, m_now);
    return request;
  }

  CTraceCapture m_trace;
  CPublishedMessages<CRadioInfo> m_infos;
  CResponseLog m_responses;
  CRecordingLine m_line;
  CRadiolinkSession m_session{m_line};
  DWORD m_now = 5000;
};

// The start on a radio that answers get ID: turned off, a 2 s pause, the channel at the line
// settings the radio named, every channel's frequency (a reply cut into single bytes), one
// CRadioInfo.
TEST_F(RadiolinkSessionTest, IdentifiesReadsEveryChannelAndPublishesTheRadio) {
  m_session.Begin(true, 3, m_now);
  EXPECT_EQ(m_line.Take(), (std::vector<std::string>{"line 38400 N", "02 00 6F 00 6F 03"}));
  EXPECT_EQ(m_session.GetState(), eGetIdSent);
  Feed(Identification(kCorvane));
  EXPECT_EQ(m_line.Take(), (std::vector<std::string>{"02 00 77 01 24 9C 03"}));
  EXPECT_FALSE(m_session.IsRadioUnknown());
  EXPECT_EQ(m_session.GetBaudRate(), 19200u);
  EXPECT_EQ(m_session.GetParity(), kEvenParity);
  // The pause does not time the get-ID out, and nothing is read meanwhile.
  EXPECT_FALSE(StepAfter(1999));
  EXPECT_TRUE(m_line.Take().empty());
  EXPECT_FALSE(StepAfter(1));
  EXPECT_EQ(m_line.Take(), (std::vector<std::string>{"line 19200 E", "02 00 77 01 0D 85 03"}));
  EXPECT_TRUE(StepAfter(100));

  Feed(ChannelReply(1, 3));
  EXPECT_EQ(m_line.Take(), (std::vector<std::string>{"line 19200 E", "02 00 77 02 0F 00 88 03"}));
  for (BYTE b : FrequencyReply(450125000)) Feed({b});
  EXPECT_EQ(m_line.Take().back(), "02 00 77 02 0F 01 89 03");
  Feed(FrequencyReply(451000000));
  EXPECT_EQ(m_line.Take().back(), "02 00 77 02 0F 02 8A 03");
  Feed(FrequencyReply(463987500));
  EXPECT_EQ(m_session.GetState(), eFinished);

  ASSERT_EQ(m_infos.Count(), 1u);
  const std::shared_ptr<const CRadioInfo> info = m_infos.Last();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_nBand, 1);
  EXPECT_EQ(info->m_bNetworkNumber, 1);
  EXPECT_EQ(info->m_bChannel, 1);
  EXPECT_EQ(info->m_bSpare, 3);
  EXPECT_EQ(info->m_mapChannels,
            (std::map<int, std::string>{{0, "450.1250 MHz"}, {1, "451.0000 MHz"}, {2, "463.9875 MHz"}}));
  EXPECT_TRUE(m_trace.Contains("- RadiolinkThread - Connected to comm port 3"));
  EXPECT_TRUE(m_trace.Contains("RadiolinkThread - Radio determined to be a Corvane 795"));
  EXPECT_TRUE(m_trace.Contains("RadiolinkThread - Channel Number currently 1 of 3"));
  EXPECT_TRUE(m_trace.Contains("RadiolinkThread - Channel 2 : Frequency is 463.9875 MHz"));
  EXPECT_TRUE(m_trace.Contains("RadiolinkThread - Published a CRadioInfo"));
  EXPECT_FALSE(StepAfter(60000));  // finished: nothing more
  EXPECT_TRUE(m_responses.Get().empty());
}

// No answer to get ID: breaks at 9600 baud, each held half a second, three in all; then the
// identification fails with an empty radio record. An answer to a break pauses 5 s.
TEST_F(RadiolinkSessionTest, WithoutAnAnswerItBreaksThreeTimesThenGivesUp) {
  m_session.Begin(true, 2, m_now);
  m_line.Take();
  EXPECT_TRUE(StepAfter(2000));  // at the limit, not past it
  EXPECT_FALSE(StepAfter(1));
  EXPECT_EQ(m_line.Take(), (std::vector<std::string>{"line 9600 N", "break on"}));
  EXPECT_EQ(m_session.GetState(), eBreakSent);
  EXPECT_TRUE(StepAfter(499));
  EXPECT_TRUE(m_line.Take().empty());
  EXPECT_TRUE(StepAfter(1));
  EXPECT_EQ(m_line.Take(), (std::vector<std::string>{"break off"}));
  for (int attempt = 2; attempt <= 3; ++attempt) {
    StepAfter(4501);
    EXPECT_EQ(m_line.Take(), (std::vector<std::string>{"line 9600 N", "break on"})) << attempt;
    StepAfter(500);
    m_line.Take();
  }
  EXPECT_EQ(m_infos.Count(), 0u);
  StepAfter(4501);
  EXPECT_EQ(m_session.GetState(), eFinished);
  ASSERT_EQ(m_infos.Count(), 1u);
  EXPECT_EQ(m_infos.Last(), nullptr);
  EXPECT_EQ(m_trace.Count("RadiolinkThread - TimedOut State 1"), 3u);
  EXPECT_TRUE(m_trace.Contains("RadiolinkThread - Request failed - UnableToConnect!"));

  // Another identify, answered after a break this time.
  m_session.OnRequest(std::make_shared<const CSerialRadioSettingsRequest>(1, 0), m_now);
  StepAfter(2001);
  m_line.Take();
  Feed(Identification(kCorvane));  // the radio talks: the break ends
  EXPECT_EQ(m_line.Take(), (std::vector<std::string>{"break off", "02 00 77 01 24 9C 03"}));
  EXPECT_FALSE(StepAfter(4999));
  EXPECT_TRUE(m_line.Take().empty());
  StepAfter(1);
  EXPECT_EQ(m_line.Take(), (std::vector<std::string>{"line 19200 E", "02 00 77 01 0D 85 03"}));
}

// How the other operations end: set channel acknowledged, refused or never answered; a channel
// query never answered; an unknown radio; a port that did not open.
TEST_F(RadiolinkSessionTest, EveryEndAnswersTheRequestItServes) {
  // Set channel: the acknowledgement, another 0x77 frame, silence.
  IdentifyAndAskForTheChannel();
  auto acked = SetChannel(7);
  EXPECT_EQ(m_line.Take(), (std::vector<std::string>{"line 19200 E", "02 00 77 02 0E 07 8E 03"}));
  Feed(Frame(0x6E, {0xA2}));  // not type 0x77: ignored
  EXPECT_EQ(m_session.GetState(), eSetChannelSent);
  Feed(Frame(kRadioType, {0xA2}));
  auto refused = SetChannel(8);
  Feed(Frame(kRadioType, {0xA1}));
  auto unanswered = SetChannel(9);
  EXPECT_TRUE(StepAfter(10000));
  StepAfter(1);
  EXPECT_EQ(m_responses.Get(),
            (std::vector<CResponseLog::Entry>{{acked->GetId(), 0}, {refused->GetId(), 1}, {unanswered->GetId(), 1}}));
  EXPECT_TRUE(m_trace.Contains("RadiolinkThread - Attempt to set Channel to 7"));
  EXPECT_TRUE(m_trace.Contains("RadiolinkThread - Got an ACK, value set"));
  EXPECT_TRUE(m_trace.Contains("RadiolinkThread - Didn't receive the ACK, value not set."));
  EXPECT_TRUE(m_trace.Contains("RadiolinkThread - Timed out waiting to receive the ACK, value not set."));

  // A second request replaces one in progress, which gets no answer; an operation that is
  // neither, or a channel no byte holds, is refused at once.
  auto replaced = SetChannel(3);
  auto second = SetChannel(4);
  Feed(Frame(kRadioType, {0xA2}));
  auto odd = SetChannel(4, 5);
  auto tooHigh = SetChannel(256);
  const std::vector<CResponseLog::Entry> responses = m_responses.Get();
  ASSERT_EQ(responses.size(), 6u);
  EXPECT_NE(responses[3].first, replaced->GetId());
  EXPECT_EQ(std::vector<CResponseLog::Entry>(responses.begin() + 3, responses.end()),
            (std::vector<CResponseLog::Entry>{{second->GetId(), 0}, {odd->GetId(), 1}, {tooHigh->GetId(), 1}}));

  // A channel query that is never answered; a radio of another kind; no port.
  const struct {
    const char* what;
    std::function<void()> run;
    const char* log;
  } failures[] = {
      {"no channel reply",
       [&] {
         IdentifyAndAskForTheChannel();
         StepAfter(10001);
       },
       "UnableToConnect"},
      {"another radio",
       [&] {
         m_session.Begin(true, 3, m_now);
         Feed(Identification("RADIO900;9600,8,N,1;"));
       },
       "UnknownRadioType"},
      {"empty identification",
       [&] {
         m_session.Begin(true, 3, m_now);
         Feed(Identification(""));
       },
       "UnknownRadioType"},
      {"no port", [&] { m_session.Begin(false, 3, m_now); }, "FailedToOpenCOMPort"},
  };
  for (const auto& f : failures) {
    const size_t before = m_infos.Count();
    m_trace.Clear();
    f.run();
    EXPECT_EQ(m_session.GetState(), eFinished) << f.what;
    ASSERT_EQ(m_infos.Count(), before + 1) << f.what;
    EXPECT_EQ(m_infos.Last(), nullptr) << f.what;
    EXPECT_TRUE(m_trace.Contains(std::string("RadiolinkThread - Request failed - ") + f.log + "!")) << f.what;
  }
  EXPECT_TRUE(m_trace.Contains("RadiolinkThread - Failed to connect to comm port 3"));
}

// A channel count of 0 still asks for channel 0 and ends with that one; frames with a bad
// checksum, of an unknown type or of another state's reply are dropped, also when the reply
// comes in the same read.
TEST_F(RadiolinkSessionTest, ACountOfNoneStillReadsOneChannelAndStrayFramesAreDropped) {
  IdentifyAndAskForTheChannel();
  Bytes damaged = ChannelReply(2, 1);
  damaged[damaged.size() - 2] ^= 0x01;
  Feed(damaged);
  Feed(Frame(0x55, {1, 2, 3}));
  Feed(FrequencyReply(450000000));  // the state's reply is the channel's
  EXPECT_EQ(m_session.GetState(), eGetChannelSent);
  EXPECT_TRUE(m_line.Take().empty());
  Bytes strayThenReply = Frame(0x55, {9});
  const Bytes reply = ChannelReply(2, 0);
  strayThenReply.insert(strayThenReply.end(), reply.begin(), reply.end());
  Feed(strayThenReply);
  EXPECT_EQ(m_line.Take().back(), "02 00 77 02 0F 00 88 03");
  Feed(FrequencyReply(869525000));
  EXPECT_EQ(m_session.GetState(), eFinished);
  ASSERT_NE(m_infos.Last(), nullptr);
  EXPECT_EQ(m_infos.Last()->m_mapChannels, (std::map<int, std::string>{{0, "869.5250 MHz"}}));
  EXPECT_EQ(m_infos.Last()->m_bSpare, 0);
}

// The worker's thread on a serial port: it identifies the radio that the test plays on the
// other side of a pseudo-terminal, publishes it, and on stop sends the reset promptly even in the
// middle of the pause after an identification.
TEST(RadiolinkWorkerTest, ThreadIdentifiesTheRadioOnItsPortAndStopsPromptly) {
  testing_can::CPtyPair pty(27);
  ASSERT_TRUE(pty.IsOk());
  CPublishedMessages<CRadioInfo> infos;
  CTraceCapture trace;
  {
    CRadiolinkWorker worker(27);
    ASSERT_TRUE(worker.Start());
    EXPECT_EQ(Hex(pty.ReadAtLeast(6)), "02 00 6F 00 6F 03");
    pty.Write(Identification(kCorvane));
    EXPECT_EQ(Hex(pty.ReadAtLeast(7)), "02 00 77 01 24 9C 03");
    EXPECT_EQ(Hex(pty.ReadAtLeast(7, 4000)), "02 00 77 01 0D 85 03");
    pty.Write(ChannelReply(5, 1));
    EXPECT_EQ(Hex(pty.ReadAtLeast(8)), "02 00 77 02 0F 00 88 03");
    pty.Write(FrequencyReply(458000000));
    const std::shared_ptr<const CRadioInfo> info = infos.WaitFor(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_bChannel, 5);
    EXPECT_EQ(info->m_mapChannels.at(0), "458.0000 MHz");

    // Identify again and stop during the pause: the thread ends within a second.
    PublishRequest(new CSerialRadioSettingsRequest(CSerialRadioSettingsRequest::eIdentify, 0));
    EXPECT_EQ(Hex(pty.ReadAtLeast(6)), "02 00 6F 00 6F 03");
    trace.Clear();
    pty.Write(Identification(kCorvane));
    EXPECT_TRUE(trace.WaitFor("RadiolinkThread - Turn radio module off"));
    EXPECT_TRUE(worker.Die(1000));
    EXPECT_EQ(Hex(pty.ReadAtLeast(14)), "02 00 77 01 24 9C 03 02 00 77 01 09 81 03");
  }
  EXPECT_TRUE(trace.Contains("RadiolinkThread - Reset the radio."));
}

}  // namespace
