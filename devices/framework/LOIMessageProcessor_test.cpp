#include "devices/framework/LOIMessageProcessor.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/AutoManualSwitchState.h"

namespace {

using CInterlock = CTypeTaggedMessage<CSetInterlockStateTagClass, EInterlockState>;

// The switch status, PGN 0xF00D, from its four fields (0 off, 1 on, 2 error, 3 not available).
CJ1939Message Status(int interlock, int left, int right, int aux, std::vector<uint8_t> rest = {}) {
  CJ1939Message message;
  message.SetHeader(6, CLOIMessageProcessor::kSwitchStatusPgn, 0xFF, 47);
  message.AppendByte(static_cast<uint8_t>(interlock | left << 2 | right << 4 | aux << 6));
  if (rest.empty()) rest.assign(7, 0xFF);  // bytes 1-7: reserved
  message.Append(rest.data(), static_cast<uint32_t>(rest.size()));
  return message;
}

class LOIProcessorTest : public ::testing::Test {
 protected:
  // Interlock, then left, right and auxiliary auto.
  std::vector<bool> States() const {
    return {m_processor.IsInterlockSatisfied(), m_processor.IsAuto(0), m_processor.IsAuto(1), m_processor.IsAuto(2)};
  }
  void StartArmed() {
    m_processor.Start(1000);
    ASSERT_TRUE(m_processor.OnMessage(1000, Status(0, 0, 0, 0)));  // every switch seen manual
  }

  CTraceCapture m_trace;
  CPublishedMessages<CInterlock> m_interlocks;
  CPublishedMessages<CAutoManualSwitchState> m_switches;
  CLOIMessageProcessor m_processor{false, 2};
};

TEST_F(LOIProcessorTest, DecodesTheStatusAndAnythingUnexpectedGivesTheSafeStates) {
  StartArmed();
  struct Case {
    const char* what;
    CJ1939Message message;
    std::vector<bool> states;
  };
  const std::vector<bool> safe = {false, false, false, false};
  const Case cases[] = {
      {"interlock satisfied, left auto", Status(1, 1, 0, 0), {true, true, false, false}},
      {"right and aux auto", Status(1, 1, 1, 1), {true, true, true, true}},
      {"interlock opened", Status(0, 1, 1, 1), {false, true, true, true}},
      {"interlock at error", Status(2, 1, 1, 1), safe},
      {"left not available", Status(1, 3, 0, 0), safe},
      {"aux at error", Status(1, 0, 0, 2), safe},
      {"a reserved byte used", Status(1, 0, 0, 0, {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), safe},
      {"seven bytes", Status(1, 0, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), safe},
      {"nine bytes", Status(1, 0, 0, 0, std::vector<uint8_t>(8, 0xFF)), safe},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(m_processor.OnMessage(2000, Status(0, 0, 0, 0))) << "re-arms every switch";
    EXPECT_TRUE(m_processor.OnMessage(2000, Status(1, 1, 1, 1)));
    EXPECT_TRUE(m_processor.OnMessage(2000, c.message)) << c.what;
    EXPECT_EQ(States(), c.states) << c.what;
  }
  CJ1939Message other;
  other.SetHeader(6, 0xF00E, 0xFF, 47);
  other.Append(Status(1, 1, 1, 1).GetData(), 8);
  EXPECT_FALSE(m_processor.OnMessage(2000, other)) << "another PGN is not the processor's";
}

TEST_F(LOIProcessorTest, PublishesOnlyChangesAndStartsSafe) {
  m_processor.Start(1000);
  ASSERT_EQ(m_interlocks.Messages().size(), 1u);
  EXPECT_EQ(static_cast<int>(m_interlocks.Messages()[0].GetValue()), CLOIMessageProcessor::kInterlockNotSatisfied);
  EXPECT_EQ(m_switches.Messages(), (std::vector<CAutoManualSwitchState>{{4, 0, 1000}, {1, 0, 1000}, {2, 0, 1000}}));
  m_processor.OnMessage(1010, Status(1, 0, 0, 0));
  m_processor.OnMessage(1020, Status(1, 0, 0, 0));
  m_processor.OnMessage(1030, Status(1, 1, 0, 0));
  ASSERT_EQ(m_interlocks.Messages().size(), 2u);
  EXPECT_EQ(static_cast<int>(m_interlocks.Messages()[1].GetValue()), CLOIMessageProcessor::kInterlockSatisfied);
  ASSERT_EQ(m_switches.Messages().size(), 4u);
  EXPECT_EQ(m_switches.Messages()[3], (CAutoManualSwitchState{4, 1, 1030}));
}

// The controls state manager decides by the interlock state alone: every safe fallback must be the
// state that allows no automatic control, never "auto allowed".
TEST_F(LOIProcessorTest, EverySafeFallbackPublishesTheInterlockThatAllowsNoAutomatics) {
  const auto latest = [this] { return m_interlocks.Messages().back().GetValue(); };
  m_processor.Start(1000);
  EXPECT_EQ(latest(), eInterlockAutoNotAllowed) << "at the start";
  m_processor.OnMessage(1010, Status(1, 0, 0, 0));
  EXPECT_EQ(latest(), eInterlockActivityAllowsAuto) << "satisfied";
  m_processor.OnMessage(1020, Status(0, 0, 0, 0));
  EXPECT_EQ(latest(), eInterlockAutoNotAllowed) << "not satisfied";
  m_processor.OnMessage(1030, Status(1, 0, 0, 0));
  m_processor.OnMessage(1040, Status(2, 0, 0, 0));
  EXPECT_EQ(latest(), eInterlockAutoNotAllowed) << "an unusable status";
  m_processor.OnMessage(1050, Status(1, 0, 0, 0));
  m_processor.DoPeriodicProcessing(1500);
  EXPECT_EQ(latest(), eInterlockAutoNotAllowed) << "the watchdog's time-out";
  m_processor.OnMessage(1510, Status(1, 0, 0, 0));
  m_processor.GiveSafeStates(1520);
  EXPECT_EQ(latest(), eInterlockAutoNotAllowed) << "the owner's way out";
}

TEST_F(LOIProcessorTest, AnAutoSwitchAfterStartReadsManualUntilSeenManual) {
  m_processor.Start(1000);
  m_processor.OnMessage(1010, Status(1, 1, 1, 0));  // left and right already in auto
  EXPECT_EQ(States(), (std::vector<bool>{true, false, false, false}));
  m_processor.OnMessage(1020, Status(1, 0, 1, 0));
  m_processor.OnMessage(1030, Status(1, 1, 1, 0));
  EXPECT_EQ(States(), (std::vector<bool>{true, true, false, false})) << "left moved to auto; right never left it";
}

TEST_F(LOIProcessorTest, WatchdogFallsBackToTheSafeStatesWithItsLogLine) {
  StartArmed();
  m_processor.OnMessage(1100, Status(1, 1, 1, 1));
  m_processor.DoPeriodicProcessing(1450);
  EXPECT_FALSE(m_processor.IsTimedOut()) << "350 ms is still in time";
  EXPECT_TRUE(m_processor.IsInterlockSatisfied());
  m_processor.DoPeriodicProcessing(1460);
  EXPECT_TRUE(m_processor.IsTimedOut());
  EXPECT_EQ(States(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(
      m_trace.Count("LOI processor: time out - assuming Machine Safety Interlock is \"Not Satisfied\" (delta=360ms)"),
      1u);
  m_processor.DoPeriodicProcessing(2000);
  EXPECT_EQ(m_trace.Count("LOI processor: time out"), 1u) << "once per silence";

  m_processor.OnMessage(2010, Status(1, 1, 1, 1));
  EXPECT_EQ(States(), (std::vector<bool>{true, false, false, false})) << "auto again only after manual";
  EXPECT_FALSE(m_processor.IsTimedOut());
}

TEST(LOIProcessor, NothingTimesOutBeforeStart) {
  CTraceCapture trace;
  CLOIMessageProcessor processor(true, 2);
  processor.DoPeriodicProcessing(100000);
  EXPECT_FALSE(processor.IsTimedOut());
  EXPECT_TRUE(processor.GetArgument());
  EXPECT_EQ(processor.GetKind(), 2);
}

}  // namespace
