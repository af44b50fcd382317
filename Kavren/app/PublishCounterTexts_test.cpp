// The publish counters' solution text by mast and their recording after a release.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kavren/app/PublishCounters.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace kavren {
namespace {

// Gives each test newly made publish counters on a driven clock, with the paving keys available to
// the solution text.
class PublishCounterTexts : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    // The counters outlive a single test, so old ones are deleted and the next call makes them
    // anew, before anything is published.
    DeletePublishCounters();
    GetPublishCounters();
  }
  void TearDown() override {
    // A test may end with the counters frozen, as the first one does, so they are released before
    // they are deleted.
    ReleasePublishCounters();
    DeletePublishCounters();
    CPavingStoreTest::TearDown();
  }
  static void PublishSolution(double heading) {
    C3DSolution s;
    s.m_dHeading = heading;
    (new CMessage<C3DSolution>(MakePooled<C3DSolution>(s)))->Publish();
  }
  // The solution counter's part of the dump.
  static std::string SolutionDump() {
    const std::string all = DescribeAllPublishCounters();
    // The part runs from this heading to the next "class "; searching from begin + 6 skips the
    // heading's own "class ", which would otherwise match at once.
    const size_t begin = all.find("class C3DSolution ------- \r\n");
    EXPECT_NE(begin, std::string::npos) << all;
    // EXPECT_NE does not stop the test, and substr would throw on npos.
    if (begin == std::string::npos) return {};
    const size_t end = all.find("class ", begin + 6);
    return all.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  }
  CDrivenTickClock m_clock;
};

// Released, the counter records again.
TEST_F(PublishCounterTexts, AReleasedCounterRecordsAgain) {
  FreezePublishCounters(m_clock.Now());
  PublishSolution(1.0);
  // Published while frozen, this solution must leave no trace in the dump.
  EXPECT_EQ(SolutionDump().find("Direction["), std::string::npos);
  ReleasePublishCounters();
  PublishSolution(2.0);
  FreezePublishCounters(m_clock.Now());
  EXPECT_NE(SolutionDump().find("  0 : Direction[2.000]"), std::string::npos);
}

// The solution names the screed of the selected mast: 1 the left, anything else the right.
TEST_F(PublishCounterTexts, TheSolutionTextNamesTheSelectedMastsScreed) {
  C3DSolution s;
  s.m_dHeading = 1.5;
  CMachineFrame tractor;
  tractor.m_origin = C3DCoord{1, 2, 3};
  // The 5 is the axis's length in plan, sqrt(3 * 3 + 4 * 4).
  tractor.m_xAxis = C3DCoord{3, 4, 0.5};   // cross slope 100 * 0.5 / 5 = 10 %
  tractor.m_yAxis = C3DCoord{0, 2, -0.1};  // mainfall 100 * -0.1 / 2 = -5 %
  tractor.m_zAxis = C3DCoord{0, 0, 1};
  // Both screeds copy the tractor's axes and change only the origin, so M and CS repeat and the
  // origin tells which frame was described.
  CMachineFrame left = tractor;
  left.m_origin = C3DCoord{4, 5, 6};
  CMachineFrame right = tractor;
  right.m_origin = C3DCoord{7, 8, 9};
  // The order matters: the tractor comes first, then the left screed, then the right.
  s.m_frames.push_back(tractor);
  s.m_frames.push_back(left);
  s.m_frames.push_back(right);
  Keys().PaverMastSelected.SetValue(1, nullptr);
  EXPECT_EQ(DescribeSolution(s),
            "Direction[1.500] Tractor[O(1,2,3) M=-5.000% CS=10.000%] LeftScreed[O(4,5,6) M=-5.000% CS=10.000%]");
  // The same solution now gives the other screed, so the selected mast is read at the time of the
  // description.
  Keys().PaverMastSelected.SetValue(2, nullptr);
  EXPECT_EQ(DescribeSolution(s),
            "Direction[1.500] Tractor[O(1,2,3) M=-5.000% CS=10.000%] RightScreed[O(7,8,9) M=-5.000% CS=10.000%]");
}

}  // namespace
}  // namespace kavren
