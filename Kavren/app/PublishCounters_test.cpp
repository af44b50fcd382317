/*
 * Publishes real messages on the bus under a hand-driven tick clock and compares the dump text
 * exactly. Because time moves only through Advance, each entry's age and the rates follow from
 * arithmetic. The tests make the counters, publish, usually freeze at the current tick, and then
 * read the dump; the fixture undoes both the freeze and the counters.
 */
#include "Kavren/app/PublishCounters.h"

#include <gtest/gtest.h>

#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace kavren {
namespace {

template <class T>
void Publish(std::shared_ptr<T> payload) {
  (new CMessage<T>(std::shared_ptr<const T>(std::move(payload))))->Publish();
}

// The heading serves as a tag that identifies a message in the dump: 40 appears as
// "Direction[40.000]".
std::shared_ptr<C3DSolution> Solution(double heading) {
  auto solution = std::make_shared<C3DSolution>();
  solution->m_dHeading = heading;
  // Only the first frame is filled. The others stay at their defaults, which is why the expected
  // screed text holds 1e+308 and nan.
  solution->m_frames.resize(3);
  solution->m_frames[0].m_origin = C3DCoord{1, 2, 3};
  solution->m_frames[0].m_yAxis = C3DCoord{0, 1, 0.02};   // 2 % mainfall
  solution->m_frames[0].m_xAxis = C3DCoord{1, 0, -0.01};  // -1 % cross slope
  return solution;
}

class PublishCountersTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The suspension is not part of the counter list and would outlast its deletion, so it is
    // lifted here for the next test.
    ReleasePublishCounters();
    DeletePublishCounters();
  }
  CDrivenTickClock m_clock{5000};
};

TEST_F(PublishCountersTest, TheDumpFromAFrozenSnapshotShowsTheNewestEntriesTheirAgesAndTheRate) {
  GetPublishCounters();
  // 41 solutions 100 ms apart: the ring keeps the last 40, oldest first.
  for (int i = 0; i < 41; ++i) {
    // Message i is published at tick 5000 + 100 * i, and the clock ends at 9100. Heading 1, from
    // tick 5100, is therefore 4000 ms old in the dump and heading 40, from 9000, is 100 ms old.
    Publish(Solution(i));
    m_clock.Advance(100);
  }
  auto planes = std::make_shared<CDesignPlaneApproximation>();
  planes->m_nStatus = CDesignPlaneApproximation::eBothPlanes;
  planes->m_firstPoint = C3DCoord{1, 2, 3};
  planes->m_firstNormal = C3DCoord{0, 0, 1};
  // One missing coordinate shows that nan replaces just that value, while y and z still print.
  planes->m_secondPoint = C3DCoord{kNoValue, 2, 3};
  Publish(planes);
  // Frozen: what comes after the capture is not recorded.
  FreezePublishCounters(m_clock.Now());
  Publish(Solution(99));

  const std::string dump = DescribeAllPublishCounters();
  // Position 0 is required because the solution counter is first in the list. Its oldest entry is
  // heading 1, as the 41st message pushed out heading 0.
  EXPECT_EQ(0u, dump.find("class C3DSolution ------- \r\n  4000 : Direction[1.000] Tractor[O(1,2,3) M=2.000% "
                          "CS=-1.000%] RightScreed[O(1e+308,1e+308,1e+308) M=nan% CS=nan%]\r\n"))
      << dump.substr(0, 300);
  EXPECT_NE(std::string::npos, dump.find("  100 : Direction[40.000]"));
  EXPECT_EQ(std::string::npos, dump.find("Direction[0.000]"));
  EXPECT_EQ(std::string::npos, dump.find("Direction[99.000]"));
  // Ages 100 to 900 count towards the second before the capture, 1000 and older do not.
  EXPECT_NE(std::string::npos, dump.find("Direction[40.000] Tractor[O(1,2,3) M=2.000% CS=-1.000%] RightScreed[O(1e+308,"
                                         "1e+308,1e+308) M=nan% CS=nan%]\r\n  (~9 Hz)\r\n"));
  EXPECT_NE(
      std::string::npos,
      dump.find("class CDesignPlaneApproximation ------- \r\n  0 : 1 Left[O(x=1.000, y=2.000, z=3.000) N(x=0.000, "
                "y=0.000, z=1.000)] Right[O(x=nan, y=2.000, z=3.000) N(x=0.000, y=0.000, z=0.000)]\r\n  (~1 Hz)\r\n"));
  // The counters without entries: the header and a rate of 0.
  for (const char* type : {"CQYXNotificationEvent", "CQXJData", "CQXJQYJData"})
    EXPECT_NE(std::string::npos, dump.find(std::string("class ") + type + " ------- \r\n  (~0 Hz)\r\n")) << type;
}

TEST_F(PublishCountersTest, OnlyMessagesYoungerThanASecondCountTowardsTheRate) {
  GetPublishCounters();
  Publish(Solution(1));  // 1000 ms before the capture: not counted
  m_clock.Advance(1);
  Publish(Solution(2));  // 999 ms before: counted
  m_clock.Advance(999);
  FreezePublishCounters(m_clock.Now());
  const std::string dump = DescribeAllPublishCounters();
  EXPECT_NE(std::string::npos, dump.find("  1000 : Direction[1.000]"));
  EXPECT_NE(std::string::npos, dump.find("  999 : Direction[2.000]"));
  // The first rate in the dump belongs to C3DSolution, the first counter listed.
  const size_t rate = dump.find("(~");
  ASSERT_NE(std::string::npos, rate);
  // Eight characters reach through the carriage return, so a two-digit rate such as 11 would not
  // match.
  EXPECT_EQ(dump.substr(rate, 8), "(~1 Hz)\r");
}

TEST_F(PublishCountersTest, NothingIsDumpedOnceTheCountersAreGone) {
  GetPublishCounters();
  EXPECT_TRUE(HavePublishCounters());
  // TearDown deletes once more after this, which does nothing when the list is already gone.
  DeletePublishCounters();
  EXPECT_FALSE(HavePublishCounters());
  EXPECT_EQ("", DescribeAllPublishCounters());
}

}  // namespace
}  // namespace kavren
