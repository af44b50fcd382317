#include "Kelvor/sync/RASPing.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace RAS {
namespace {

class CFakeLink : public CPingLink {
 public:
  void SetState(int state, DWORD waitMs) override { m_states.emplace_back(state, waitMs); }
  void ClearExtraWaitHandles() override { ++m_nCleared; }
  std::vector<std::pair<int, DWORD>> m_states;
  int m_nCleared = 0;
};

using States = std::vector<std::pair<int, DWORD>>;

class RASPingTest : public ::testing::Test {
 protected:
  // One echo request's result, delivered on the manager's thread.
  void Ping(uint32_t replies, uint32_t status = 11010) {
    m_handler.SetResult(CPingResult{replies, status});
    m_handler.OnWaitHandleSignalled(0);
  }
  CTraceCapture m_trace{ETraceCaptureDebug::DebugLinesOn};
  CDrivenTickClock m_clock{20000};
  CFakeLink m_link;
  CRASPingHandler m_handler{m_link};
};

TEST_F(RASPingTest, AReplyAfterTwoFailuresResetsTheCount) {
  Ping(0);
  Ping(0);
  m_clock.Advance(700);
  m_trace.Clear();
  Ping(1, 0);
  EXPECT_EQ(m_handler.GetFailureCount(), 0);
  EXPECT_EQ(m_handler.GetLastActivity(), 20700u);
  EXPECT_EQ(m_link.m_states, (States{{6, 0}, {6, 0}, {6, 10000}}));
  EXPECT_TRUE(m_trace.Matching("RAS:").empty());
}

TEST_F(RASPingTest, ThreeTimeoutsInARowRedial) {
  for (int i = 0; i < 3; ++i) Ping(0, 11010);
  EXPECT_EQ(m_trace.Count("RAS: No Ping Response (Request timed out)"), 3u);
  EXPECT_TRUE(m_trace.Contains("RAS: No Ping Response three times in a row. Reconnnecting..."));
  EXPECT_EQ(m_link.m_states, (States{{6, 0}, {6, 0}, {8, 5000}}));
  EXPECT_EQ(m_handler.GetFailureCount(), 0);
}

TEST_F(RASPingTest, KeptLinkOnlyLogsAndKeepsTheRhythm) {
  m_handler.SetKeepLink(true);
  for (int i = 0; i < 5; ++i) Ping(0, 11004);
  EXPECT_EQ(m_trace.Count("RAS: No Ping Response (11004)"), 5u);
  EXPECT_EQ(m_link.m_states, States(5, {6, 10000}));
  EXPECT_EQ(m_handler.GetFailureCount(), 5);
}

TEST_F(RASPingTest, OtherHandlesAndMissingResultsAreOnlyDropped) {
  m_handler.SetResult(CPingResult{0, 11010});
  m_handler.OnWaitHandleSignalled(1);
  m_handler.OnWaitHandleSignalled(0);  // the result is still held: index 1 did not take it
  m_handler.OnWaitHandleSignalled(0);  // none held now
  EXPECT_EQ(m_link.m_nCleared, 3);
  EXPECT_EQ(m_link.m_states, (States{{6, 0}}));
}

TEST(RASPingStatus, TextsOfTheCodes) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "Success"},   {11001, "Buffer too small"},  {11003, "Destination host unreachable"},
      {11004, "11004"}, {11010, "Request timed out"}, {11012, "Bad route"},
      {42, "42"}};
  for (const auto& [code, text] : cases) EXPECT_EQ(PingStatusText(code), text) << code;
}

}  // namespace
}  // namespace RAS
