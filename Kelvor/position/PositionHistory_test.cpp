/*
 * Registers clients, records positions at chosen times and checks what the history keeps and
 * finds. The history belongs to the whole process, so each test ends by unregistering its clients;
 * one left behind would carry its entries and window into the next test. The last test runs the
 * same calls from several threads.
 */
#include "Kelvor/position/PositionHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace {

std::shared_ptr<const CMachinePosition> At(DWORD time) { return std::make_shared<CMachinePosition>(time); }

// Null becomes 0, so a lookup that must find nothing is compared with 0. That works because no
// position here is recorded at time 0.
DWORD TimeOf(const std::shared_ptr<const CMachinePosition>& found) { return found ? found->GetTimeStamp() : 0; }

TEST(PositionHistory, ExistsOnlyWhileAClientIsRegistered) {
  // Without a client the record is dropped, and recording does not create the history.
  RecordMachinePosition(At(100));
  EXPECT_FALSE(HasPositionHistory());
  CHistoryClient* client = RegisterHistoryClient(500, 1000);
  RecordMachinePosition(At(100));
  RecordMachinePosition(At(200));
  EXPECT_EQ(GetMachinePositionHistorySize(), 2u);
  UnregisterHistoryClient(client);
  EXPECT_FALSE(HasPositionHistory());
  client = RegisterHistoryClient(500, 1000);
  EXPECT_EQ(GetMachinePositionHistorySize(), 0u);
  UnregisterHistoryClient(client);
}

TEST(PositionHistory, KeepsTheWindowAndOneOlderEntry) {
  CHistoryClient* client = RegisterHistoryClient(500, 1000);
  for (DWORD t = 0; t <= 5000; t += 100) RecordMachinePosition(At(10000 + t));
  // 14000 to 15000 is the window; 13900 stays as the one older entry.
  EXPECT_EQ(GetMachinePositionHistorySize(), 12u);
  // 13960 lies between 13900 and 14000, nearer to 14000. The next target equals the oldest entry,
  // which does not count as bracketed.
  EXPECT_EQ(TimeOf(FindMachinePosition(13960 + 500, client)), 14000u);
  EXPECT_EQ(TimeOf(FindMachinePosition(13900 + 500, client)), 0u);
  UnregisterHistoryClient(client);
}

TEST(PositionHistory, UnregisteringLeavesTheLargestRemainingTolerance) {
  CDrivenTickClock clock(20000);
  CHistoryClient* small = RegisterHistoryClient(300, 600);
  CHistoryClient* large = RegisterHistoryClient(500, 1000);
  for (DWORD t = 19000; t <= 20000; t += 100) RecordMachinePosition(At(t));
  EXPECT_EQ(GetMachinePositionHistorySize(), 11u);
  // Unregistering trims the entries itself; no further record is needed.
  UnregisterHistoryClient(large);
  // Window 300, not 600 nor 1000: 19700 to 20000 and one older entry.
  EXPECT_EQ(GetMachinePositionHistorySize(), 5u);
  UnregisterHistoryClient(small);
}

TEST(PositionHistory, Lookups) {
  CHistoryClient* client = RegisterHistoryClient(0, 1000);
  EXPECT_EQ(TimeOf(FindMachinePosition(1040, client)), 0u);
  RecordMachinePosition(At(1000));
  EXPECT_EQ(TimeOf(FindMachinePosition(1040, client)), 0u);  // one entry brackets nothing
  RecordMachinePosition(At(1100));
  // With two entries, a target after the older one gets the newer one even when the older is
  // nearer: 1040 gives 1100 here, but 1000 once 1200 has been recorded.
  const struct {
    DWORD target, found;
  } two[] = {{1000, 0}, {999, 0}, {1001, 1100}, {1040, 1100}, {1099, 1100}, {1500, 1100}};
  for (const auto& c : two) EXPECT_EQ(TimeOf(FindMachinePosition(c.target, client)), c.found) << c.target;
  RecordMachinePosition(At(1200));
  // A tie goes to the later entry (1050 gives 1100), and a target past the newest gets the newest.
  const struct {
    DWORD target, found;
  } three[] = {{1040, 1000}, {1050, 1100}, {1060, 1100}, {1150, 1200}, {1250, 1200}, {1000, 0}};
  for (const auto& c : three) EXPECT_EQ(TimeOf(FindMachinePosition(c.target, client)), c.found) << c.target;
  UnregisterHistoryClient(client);
}

TEST(PositionHistory, LookupsSubtractTheClientsTolerance) {
  CHistoryClient* client = RegisterHistoryClient(200, 400);
  for (DWORD t : {1000u, 1100u, 1200u}) RecordMachinePosition(At(t));
  // 1240 - 200 = 1040 is nearer to 1000; 1250 - 200 = 1050 is a tie, so 1100 wins.
  EXPECT_EQ(TimeOf(FindMachinePosition(1240, client)), 1000u);
  EXPECT_EQ(TimeOf(FindMachinePosition(1250, client)), 1100u);
  UnregisterHistoryClient(client);
}

TEST(PositionHistory, VerticalGuidanceIsKeyedByItsPositionTime) {
  CHistoryClient* client = RegisterHistoryClient(0, 1000);
  for (DWORD t : {1000u, 1100u}) {
    RecordVerticalGuidance(std::make_shared<CVerticalGuidanceParameters>(nullptr, At(t), t));
  }
  const auto found = FindVerticalGuidance(1090, client);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetPositionTime(), 1100u);
  UnregisterHistoryClient(client);
}

TEST(PositionHistory, LookupsFromTwoThreadsWhileTheWriterRecords) {
  CHistoryClient* client = RegisterHistoryClient(50, 100);
  std::atomic<bool> done{false};
  std::atomic<int> found{0};
  auto reader = [&] {
    // The flag is tested after the pass, so a reader that starts late still makes one full scan.
    do {
      for (DWORD t = 1000; t < 3100; t += 37) {
        const auto position = FindMachinePosition(t, client);
        if (position && position->GetTimeStamp() >= 900) ++found;
      }
    } while (!done.load());
  };
  std::thread first(reader);
  std::thread second(reader);
  for (DWORD t = 1000; t < 3000; t += 10) RecordMachinePosition(At(t));
  done = true;
  // Both readers use the client, so they must end before it is unregistered.
  first.join();
  second.join();
  EXPECT_GT(found.load(), 0);
  // 2890 to 2990 in steps of 10 is 11 entries, plus one older.
  EXPECT_LE(GetMachinePositionHistorySize(), 12u);
  UnregisterHistoryClient(client);
}

}  // namespace
