/*
 * Checks the generic search thread against a driven clock, a position store and a result
 * collector. The first three tests never start the thread: they hand lines to ProcessMessage and
 * call RunTurn themselves, so each pass happens at a known tick. A turn reads its position from
 * m_store, and what it publishes is read back from m_results. The last test starts the thread and
 * reaches it through the bus, so it has to poll for the outcome.
 */
#include "NavigationEngineLib/guidance/search/BackgroundSearchThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "NavigationEngineLib/testing/BackgroundSearchSupport.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/testing/Eventually.h"

namespace {

using search_testing::CPositionStore;
using search_testing::CResultCollector;
using search_testing::MakeLine;

constexpr int32_t k3DLines = 1;
const char* const kName = "3DLineBackgroundSearchThread";

// m_clock is declared before m_store and so destroyed after it, which keeps the store's pointer to
// the clock valid for the store's whole life.
class BackgroundSearchThreadTest : public ::testing::Test {
 protected:
  BackgroundSearchThreadTest() { m_store.m_pClock = &m_clock; }
  CDrivenTickClock m_clock;
  CPositionStore m_store;
  CResultCollector m_results;
};

}  // namespace

TEST_F(BackgroundSearchThreadTest, EachPassPublishesTheBestElementOfTheLineOfItsKind) {
  CGenericBackgroundSearchThread thread(k3DLines, nullptr, kName, m_store.Source());
  EXPECT_EQ(thread.GetThreadName(), kName);
  EXPECT_EQ(thread.GetThreadNumber(), 21u);
  auto line = MakeLine(k3DLines);
  thread.ProcessMessage(std::shared_ptr<const CGuidableLine>(line));
  m_store.Put(5, 1);
  thread.RunTurn();
  m_store.Put(21, 15);
  thread.RunTurn();

  auto results = m_results.All();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]->m_pElement, line->GetHead()->GetNext());
  EXPECT_EQ(results[1]->m_pElement, line->GetTail());
  for (const auto& result : results) {
    EXPECT_EQ(result->m_nLineID, line->GetLineID());
    EXPECT_EQ(result->m_nFirstValue, 0);
    EXPECT_EQ(result->m_nSecondValue, 0);
    EXPECT_EQ(result->GetLine(), line);
  }
  EXPECT_EQ(thread.GetPassCount(), 2);

  // Off the open line's end there is no element, but the pass still answers.
  m_store.Put(-5, 0);
  thread.RunTurn();
  ASSERT_EQ(m_results.All().size(), 3u);
  EXPECT_EQ(m_results.All()[2]->m_pElement, nullptr);

  // A result's element stays valid after the thread let its line go, for as long as the result
  // is kept.
  const std::weak_ptr<const CGuidableLine> weak = line;
  // The empty line replaces the thread's current line and the reset below drops the test's own
  // reference, so only the published results still hold the old line.
  thread.ProcessMessage(std::shared_ptr<const CGuidableLine>(std::make_shared<CGuidableLine>(k3DLines)));
  line.reset();
  EXPECT_FALSE(weak.expired());
  EXPECT_EQ(m_results.All()[1]->m_pElement->GetEndPoint(), (CIntegerPoint{200000, 200000}));
  // The collector and the local vector each hold results, so both must be emptied before the line
  // can go.
  m_results.Clear();
  results.clear();
  EXPECT_TRUE(weak.expired());
}

TEST_F(BackgroundSearchThreadTest, NoLineNoPositionOrAStalePositionGivesNoPass) {
  CGenericBackgroundSearchThread thread(k3DLines, nullptr, kName, m_store.Source());
  m_store.Put(5, 1);
  thread.RunTurn();  // no line yet

  const auto line = MakeLine(k3DLines);
  thread.ProcessMessage(std::shared_ptr<const CGuidableLine>(line));
  // Another kind is let go; the current line stays.
  thread.ProcessMessage(std::shared_ptr<const CGuidableLine>(MakeLine(2)));
  EXPECT_EQ(thread.GetCurrentLine(), line);

  m_clock.Advance(1001);  // the position is now older than 1000 ms
  thread.RunTurn();
  m_store.Put(1e308, 1);  // incomplete
  thread.RunTurn();
  m_store.Put(5, 1, 1e308);
  thread.RunTurn();
  EXPECT_TRUE(m_results.All().empty());
  EXPECT_EQ(thread.GetPassCount(), 0);

  // At 1000 ms the position still counts.
  m_store.Put(5, 1);
  m_clock.Advance(1000);
  thread.RunTurn();
  EXPECT_EQ(m_results.All().size(), 1u);

  // The placeholder of the kind takes the line away.
  thread.ProcessMessage(std::shared_ptr<const CGuidableLine>(std::make_shared<CGuidableLine>(k3DLines)));
  // With a fresh position in place, the placeholder is the only reason left for no pass.
  m_store.Put(5, 1);
  thread.RunTurn();
  EXPECT_EQ(m_results.All().size(), 1u);
}

// Five minutes of passes every 500 ms: slow passes are reported once per period, fast ones never.
TEST_F(BackgroundSearchThreadTest, SlowPassesAreLoggedOncePerFiveMinutes) {
  for (DWORD passMs : {40u, 50u, 51u}) {  // only an average above 50 ms is slow
    SCOPED_TRACE(testing::Message() << passMs << " ms passes");
    CTraceCapture trace;
    CGenericBackgroundSearchThread thread(k3DLines, nullptr, kName, m_store.Source());
    thread.ProcessMessage(std::shared_ptr<const CGuidableLine>(MakeLine(k3DLines)));
    m_store.m_dwPassMs = passMs;
    const DWORD start = GetCurrentTickCount();
    // Turn n, counted from 0, ends 500 n + passMs after the start. With 51 ms the first report
    // comes at 300051, the first end beyond 300000. Turn 1200 ends exactly 300000 after that,
    // which is not enough, so the second report comes from turn 1201 at 600551; the extra 1000 ms
    // leaves room for it.
    while (GetCurrentTickCount() - start < 2 * 300000 + 1000) {
      // Renewed each turn, since a position older than 1000 ms would stop the passes.
      m_store.Put(5, 1);
      thread.RunTurn();
      // The pass itself accounts for passMs, so turns start 500 ms apart.
      m_clock.Advance(500 - passMs);
    }
    const std::string line = std::string(kName) + " : average pass time " + std::to_string(passMs) + "ms";
    EXPECT_EQ(trace.Count(line), passMs > 50 ? 2u : 0u);
    EXPECT_EQ(trace.Count("average pass time"), passMs > 50 ? 2u : 0u);
  }
}

TEST_F(BackgroundSearchThreadTest, TheRunningThreadSearchesTheLinePublishedToIt) {
  auto thread = std::make_shared<CGenericBackgroundSearchThread>(k3DLines, nullptr, kName, m_store.Source());
  ASSERT_TRUE(thread->Start());
  // The line is published just once, so the test waits for the ready event first.
  ASSERT_TRUE(
      host::testing::Eventually([&] { return WaitForSingleObject(thread->GetReadyEvent(), 0) == WAIT_OBJECT_0; }));
  const auto line = MakeLine(k3DLines);
  (new CMessage<CGuidableLine>(std::shared_ptr<const CGuidableLine>(line)))->Publish();
  m_store.Put(5, 1);
  EXPECT_TRUE(host::testing::Eventually([&] {
    // The position is renewed before each clock step so that it does not age out while the thread
    // is still catching up.
    m_store.Put(5, 1);
    m_clock.Advance(100);
    const auto results = m_results.All();
    return !results.empty() && results.back()->m_pElement == line->GetHead()->GetNext();
  }));
  EXPECT_TRUE(thread->Die(10000));
}
