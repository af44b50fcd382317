#include "SharedLib/threads/LatestMessage.h"

#include <gtest/gtest.h>

#include <memory>

#include "SharedLib/testing/BusTestTypes.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace {

using Reader = KeepLatestMessage::GetLatest<CDoubleMessage>;

// Writes the record as the store does, under the type's lock.
void Keep(std::shared_ptr<const CDoubleMessage> message) {
  std::lock_guard<CCriticalSection> guard(Reader::GetLock());
  Reader::GetRecord().m_pMessage = std::move(message);
  Reader::GetRecord().m_dwTick = GetCurrentTickCount();
}

TEST(LatestMessageTest, AMaximumAgeKeepsOnlyYoungerMessages) {
  CDrivenTickClock clock;
  auto load = std::make_shared<const CDoubleMessage>(CDoubleMessage{2.5, 1});
  Keep(load);
  struct Case {
    DWORD ageMs, maxAgeMs;
    bool found;
  } cases[] = {
      {999, 1000, true},
      {1000, 1000, false},  // that old or older: empty
      {5000, 0, true},      // 0 reads any age
  };
  DWORD age = 0;
  for (const Case& c : cases) {
    clock.Advance(c.ageMs - age);
    age = c.ageMs;
    EXPECT_EQ(Reader(c.maxAgeMs).Get() == load, c.found) << c.ageMs << " " << c.maxAgeMs;
    EXPECT_EQ(Reader::Get(c.maxAgeMs) == load, c.found) << c.ageMs << " " << c.maxAgeMs;
  }
  Keep(nullptr);
  EXPECT_EQ(Reader::Get(0), nullptr);
}

}  // namespace
