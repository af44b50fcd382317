/*
 * Drives both collectors through the real message bus: values are published as receiver reports
 * would be, and the collectors answer with UI events and report requests. The fixture records
 * those two kinds of message from before a collector exists until after it is gone, and the tests
 * assert on event counts and on the order of requests. The collectors handle a message inside the
 * Publish call, so a result can be checked on the next line without waiting.
 */
#include "Kelvor/dialogs/skyplot/DataCollectors.h"

#include <gtest/gtest.h>

#include "Kelvor/dialogs/skyplot/AlmanacManager.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/Request.h"

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CDOPMessage = CNowDataCollector::CDOPMessage;

template <class T>
void Publish(const T& value) {
  (new CMessage<T>(std::make_shared<const T>(value)))->Publish();
}

void PublishDOP(ESatelliteDOPDataEvent event, unsigned value) { Publish(CDOPMessage{event, value}); }

// The PRNs run from 1 to count; a count of 0 gives the empty array that the collector must treat
// as no data.
CSatelliteDataArray Satellites(int count) {
  CSatelliteDataArray array;
  for (int i = 0; i < count; ++i) {
    CSatelliteData entry;
    entry.m_prn = i + 1;
    array.m_vecSatellites.push_back(entry);
  }
  return array;
}

class DataCollectorsTest : public ::testing::Test {
 protected:
  // The count covers the whole test so far, so the tests compare it before and after a step.
  size_t Events(int event) const {
    size_t n = 0;
    for (const CUIEvent& e : m_events.Messages()) n += e.GetEvent() == event;
    return n;
  }
  // Pairs of request kind and argument, in publishing order. The argument of a start request is
  // the interval in seconds, and 0 when none was set.
  std::vector<std::pair<long, long>> Requests() const {
    std::vector<std::pair<long, long>> kinds;
    for (const auto& r : m_requests.All()) kinds.push_back({r->GetType(), r->GetArgument()});
    return kinds;
  }
  CPublishedMessages<CUIEvent> m_events;
  CPublishedMessages<CRequest> m_requests;
};

TEST_F(DataCollectorsTest, NowCompletesOnceAllItemsCameAndRedrawsOnChangesOnly) {
  CNowDataCollector now;
  now.SetRequestInterval(120);
  now.SetActive(true);
  ASSERT_NE(now.GetPendingTimer(), nullptr);
  PublishDOP(eSatellitePDOPTimes10, 23);
  PublishDOP(eSatellitesUsed, 9);
  EXPECT_EQ(Events(skyplot::kDataReadyEvent), 0u) << "no satellites yet";
  {
    CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
    Publish(Satellites(0));
    EXPECT_TRUE(trace.Contains("m_pMachineSatelliteData is empty"));
    EXPECT_EQ(Events(skyplot::kDataReadyEvent), 0u) << "an empty array stays incomplete";
  }
  Publish(Satellites(3));
  EXPECT_EQ(Events(skyplot::kDataReadyEvent), 1u);
  EXPECT_EQ(now.GetPendingTimer(), nullptr) << "complete data cancels the time-out";
  struct {
    ESatelliteDOPDataEvent event;
    unsigned value;
    // Expected number of additional events 124. PDOP 23 and 9 satellites are already stored, so
    // repeating them gives 0, while 24 and 10 are changes and give 1 each.
    size_t redraws;
  } reports[] = {{eSatellitePDOPTimes10, 23, 0},
                 {eSatellitePDOPTimes10, 24, 1},
                 {eSatellitesUsed, 9, 0},
                 {eSatellitesUsed, 10, 1}};
  for (const auto& r : reports) {
    const size_t before = Events(skyplot::kDataReadyEvent);
    PublishDOP(r.event, r.value);
    EXPECT_EQ(Events(skyplot::kDataReadyEvent) - before, r.redraws) << r.value;
  }
  EXPECT_DOUBLE_EQ(now.GetPDOP(), 2.4);
  EXPECT_EQ(now.GetSVsUsed(), 10u);
  EXPECT_EQ(now.GetSatellites().size(), 3u);
  // Each flash tick toggles the state and redraws.
  Publish(CUIEvent{static_cast<ESimpleUIEvent>(skyplot::kFlashTickEvent), 0});
  EXPECT_FALSE(now.GetFlashState());
  // One event for the first complete set, one for PDOP 24, one for 10 satellites and one for the
  // flash tick.
  EXPECT_EQ(Events(skyplot::kDataReadyEvent), 4u);
  EXPECT_EQ(Requests(), (std::vector<std::pair<long, long>>{{65, 120}}));
}

// Every PDOP in tenths from 0.1 to 30.0 redraws once when it comes and not when it comes again,
// however its tenth is held in binary.
TEST_F(DataCollectorsTest, ARepeatedPDOPNeverRedraws) {
  CNowDataCollector now;
  now.SetRequestInterval(1);
  now.SetActive(true);
  PublishDOP(eSatellitesUsed, 9);
  Publish(Satellites(3));
  // The set lacks a PDOP until the first pass, so for 1 the event is the one that completes the
  // set; from 2 on it is a change.
  for (unsigned tenths = 1; tenths <= 300; ++tenths) {
    const size_t before = Events(skyplot::kDataReadyEvent);
    PublishDOP(eSatellitePDOPTimes10, tenths);
    PublishDOP(eSatellitePDOPTimes10, tenths);
    EXPECT_EQ(Events(skyplot::kDataReadyEvent) - before, 1u) << tenths;
  }
}

TEST_F(DataCollectorsTest, TimeOutRaisesFailureOnceAndNotAfterDeactivating) {
  {
    CNowDataCollector now;
    now.SetActive(true);
    // A second activation sends its start request again, hence the two {65, 0} pairs expected
    // below.
    now.SetActive(true);
    const auto timer = now.GetPendingTimer();
    ASSERT_NE(timer, nullptr);
    CTraceCapture trace;
    // Calling the handler directly stands in for the 10 s wait.
    timer->OnTimeout();
    EXPECT_EQ(Events(skyplot::kCollectionFailedEvent), 1u);
    EXPECT_TRUE(trace.Contains("Skyplot data collection timed out."));
    // Deactivating before the time-out: the registration is withdrawn, so it never fires.
    CPlanningDataCollector planning(1e-5, 1.0);
    planning.SetActive(true);
    // This shared pointer keeps the timer alive after the collector drops it, so its cancelled
    // state can still be read.
    const auto second = planning.GetPendingTimer();
    planning.SetActive(false);
    EXPECT_TRUE(second->IsCancelled());
    EXPECT_EQ(planning.GetPendingTimer(), nullptr);
  }
  // Deleting the collectors sends their stop requests.
  EXPECT_EQ(Requests(), (std::vector<std::pair<long, long>>{{65, 0}, {65, 0}, {63, 0}, {64, 0}, {64, 0}, {66, 0}}));
}

TEST_F(DataCollectorsTest, PlanningTakesMovesOfAtLeastTheThresholds) {
  CPlanningDataCollector planning(1e-5, 1.0);
  planning.SetActive(true);
  CLLH llh;
  // At 0 the threshold steps are exact in floating point.
  llh.m_dLatitude = 0;
  llh.m_dLongitude = 0;
  llh.m_dHeight = 1600;
  Publish(llh);
  EXPECT_EQ(Events(skyplot::kDataReadyEvent), 1u) << "the first position always passes";
  struct {
    double dLat, dLon, dH;
    bool taken;
  } moves[] = {
      {0.5e-5, 0, 0.5, false}, {1e-5, 0, 0, true}, {0, -1e-5, 0, true}, {0, 0, 1.0, true}, {0, 0, 0.99, false}};
  for (const auto& m : moves) {
    // Each move starts from the held position, so a rejected move does not add to the next one.
    // Latitude and longitude are still 0 when their 1e-5 steps come, which keeps those differences
    // exact.
    const CLLH held = planning.GetLLH();
    CLLH next = held;
    next.m_dLatitude += m.dLat;
    next.m_dLongitude += m.dLon;
    next.m_dHeight += m.dH;
    const size_t before = Events(skyplot::kDataReadyEvent);
    Publish(next);
    EXPECT_EQ(Events(skyplot::kDataReadyEvent) - before, m.taken ? 1u : 0u) << m.dLat << " " << m.dLon << " " << m.dH;
    EXPECT_EQ(planning.GetLLH().m_dHeight == next.m_dHeight && planning.GetLLH().m_dLatitude == next.m_dLatitude,
              m.taken);
  }
  // Inactive: the position is held but nothing is announced.
  planning.SetActive(false);
  CLLH far = planning.GetLLH();
  // 100 is far above the height threshold of 1.0, so the threshold cannot be what keeps the
  // collector silent.
  far.m_dHeight += 100;
  const size_t before = Events(skyplot::kDataReadyEvent);
  Publish(far);
  EXPECT_EQ(Events(skyplot::kDataReadyEvent), before);
}

}  // namespace
