/*
 * Checks the counter that keeps the latest published messages of one type and dumps them with
 * their ages and rate. Positions go out over the bus and reach the counter by themselves, with
 * time moved only by the driven clock. Most tests publish, suspend recording at the current time,
 * which fixes the reference for the ages, and then read the dump. Suspension is shared state
 * outside the counter, so it must be lifted after each test.
 */
#include "ShellLib/MessagePublishCounter.h"

#include <gtest/gtest.h>

#include <cctype>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace MessageCounter {
namespace {

class MessagePublishCounterTest : public ::testing::Test {
 protected:
  // Ends with recording switched on whether or not the test had suspended it, so the next test
  // does not start with a counter that ignores messages.
  ~MessagePublishCounterTest() override {
    SuspendRecording(0);
    ResumeRecording();
  }
  // Publishes count positions, one every periodMs, the first at once.
  void PublishPositions(int count, DWORD periodMs) {
    for (int i = 0; i < count; ++i) {
      // No time passes before the first message or after the last, so the newest has age 0 and
      // count messages span count - 1 periods.
      if (i) m_clock.Advance(periodMs);
      (new CMessage<CMachinePosition>(MakePooled<CMachinePosition>(m_clock.Now())))->Publish();
    }
  }
  // The entry lines ("  <age> : ..."); a position's description has a second line of its own.
  static size_t Entries(const std::string& text) {
    size_t count = 0;
    // The rate line also starts with two spaces, but a bracket follows them, so the digit test
    // leaves it out.
    for (size_t at = text.find("\n  "); at != std::string::npos; at = text.find("\n  ", at + 1))
      if (std::isdigit(static_cast<unsigned char>(text[at + 3]))) ++count;
    return count;
  }

  // Declared before the counter, so it exists when the counter is constructed and outlives it.
  CDrivenTickClock m_clock;
  CMessagePublishCounter<CMachinePosition> m_counter{"class CMachinePosition"};
};

TEST_F(MessagePublishCounterTest, ACounterThatReceivedNothingDumpsItsNameAndARateOfZero) {
  EXPECT_EQ(m_counter.Dump(), "class CMachinePosition ------- \r\n  (~0 Hz)\r\n");
}

TEST_F(MessagePublishCounterTest, FortyMessagesAtTwentyHertzKeepTheNewestThirty) {
  PublishPositions(40, 50);
  SuspendRecording(m_clock.Now());
  const std::string dump = m_counter.Dump();
  EXPECT_EQ(Entries(dump), 30u);
  // Oldest kept is the 11th message, 29 periods before the reference; the newest is at age 0.
  EXPECT_NE(dump.find("\r\n  1450 : "), std::string::npos);
  EXPECT_NE(dump.find("\r\n  0 : "), std::string::npos);
  // An age of 1500 would be the 10th message, the newest of those dropped.
  EXPECT_EQ(dump.find("\r\n  1500 : "), std::string::npos);
  EXPECT_LT(dump.find("  1450 : "), dump.find("  0 : "));  // newest last
  EXPECT_NE(dump.find("  (~20 Hz)\r\n"), std::string::npos);
}

// The cut must drop from the old end: of 100 messages 10 ms apart, 30 remain, the oldest 29 * 10 =
// 290 ms old.
TEST_F(MessagePublishCounterTest, ShrinkingTheHistoryKeepsTheNewestEntries) {
  m_counter.UseLongHistory();
  PublishPositions(100, 10);
  SuspendRecording(m_clock.Now());
  EXPECT_EQ(Entries(m_counter.Dump()), 100u);
  m_counter.UseShortHistory();
  const std::string dump = m_counter.Dump();
  EXPECT_EQ(Entries(dump), 30u);
  EXPECT_NE(dump.find("\r\n  290 : "), std::string::npos);
  EXPECT_EQ(dump.find("\r\n  300 : "), std::string::npos);
}

TEST_F(MessagePublishCounterTest, NothingIsRecordedWhileSuspended) {
  PublishPositions(3, 50);
  SuspendRecording(m_clock.Now());
  const std::string before = m_counter.Dump();
  PublishPositions(5, 50);
  // The clock has moved on by 200 ms as well, so equal text also shows that ages count from the
  // moment of suspension.
  EXPECT_EQ(m_counter.Dump(), before);
  ResumeRecording();
  PublishPositions(1, 50);
  EXPECT_NE(m_counter.Dump(), before);
}

TEST_F(MessagePublishCounterTest, AnEntryWithoutAMessageSaysSo) {
  (new CMessage<CMachinePosition>(nullptr))->Publish();
  EXPECT_NE(m_counter.Dump().find(" : (null pointer)\r\n"), std::string::npos);
}

// Each search starts behind the previous match, so a name out of order is not found. The ASSERT
// matters: npos + 1 wraps to 0 and would restart the search at the beginning.
TEST(MessageCountersTest, TheCollectionDumpsTheFiveTypesInOrder) {
  DeleteMessageCounters();
  const std::string dump = GetMessageCounters().DumpAll();
  const char* names[] = {"class CMachinePosition", "class CDesignPlaneParameters", "class CVerticalGuidanceParameters",
                         "class CQXJData", "class CQXJQYJData"};
  size_t at = 0;
  for (const char* name : names) {
    const size_t found = dump.find(std::string(name) + " ------- \r\n", at);
    ASSERT_NE(found, std::string::npos) << name;
    at = found + 1;
  }
  DeleteMessageCounters();
  EXPECT_FALSE(HaveMessageCounters());
}

}  // namespace
}  // namespace MessageCounter
