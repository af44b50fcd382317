// The paver's orientation state: the event that tells the operator the heading is known again.

#include <gtest/gtest.h>

#include <memory>

#include "Kavren/paver/PaverStates.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/BusTestTypes.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/sensors/QYJSensorData.h"

namespace kavren {
namespace {

// Answers with whatever m_heading holds, and starts with all three components absent until a test
// assigns real ones.
class CHeading : public COrientationSource {
 public:
  C3DCoord GetStateHeadingVector() const override { return m_heading; }
  C3DCoord m_heading{kNoValue, kNoValue, kNoValue};
};

CQYJSensorData Reading(int32_t componentStatus) {
  CQYJSensorData data;
  data.m_nStatusCode = componentStatus;
  return data;
}

TEST(PaverStatesWords, TheOrientationGoodEventGoesOutOnlyAfterABadReading) {
  CPublishedMessages<CUIEventMessage> events;
  CHeading heading;
  CCalculatingOrientationState state;
  heading.m_heading = {0, 2, 0};
  EXPECT_EQ(state.QYJDataReceived(Reading(13), heading), 5);
  EXPECT_EQ(events.Count(), 0u) << "the flag starts set";
  // Only x is absent here, yet the state must stay (0): one missing component is enough to make
  // the heading unusable.
  heading.m_heading = {kNoValue, 2, 0};
  EXPECT_EQ(state.QYJDataReceived(Reading(12), heading), 0);
  heading.m_heading = {0, 2, 0};
  EXPECT_EQ(state.QYJDataReceived(Reading(12), heading), 5);
  // The state is driven directly, without a manager, so answer 5 does not replace it; a second
  // good reading must answer 5 again while the event count stays at one.
  EXPECT_EQ(state.QYJDataReceived(Reading(12), heading), 5);
  ASSERT_EQ(events.Count(), 1u);
  EXPECT_EQ(static_cast<int>(events.WaitFor(1)->m_Event), 143);
}

}  // namespace
}  // namespace kavren
