// The paving program's libraries talk over the bus in the paving handler order: a receiver built
// here has a handler for the paving payloads, and a published solution reaches it whole.

#include <gtest/gtest.h>

#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"

class CMachinePosition;
class CKZQProofingSummary;

namespace {

class CSolutionReceiver : public CQueuedMessageHandler {
 public:
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const C3DSolution> payload) override { m_received.push_back(payload); }
  void ProcessMessage(std::shared_ptr<const CDimensionsStatus> payload) override { m_status.push_back(payload); }

  std::vector<std::shared_ptr<const C3DSolution>> m_received;
  std::vector<std::shared_ptr<const CDimensionsStatus>> m_status;
};

}  // namespace

TEST(PavingBus, APavingReceiverGetsAPublishedSolution) {
  CSolutionReceiver receiver;
  SubscribeToMessage<C3DSolution>(&receiver);
  SubscribeToMessage<CDimensionsStatus>(&receiver);

  auto solution = MakePooled<C3DSolution>();
  solution->m_dSpeed = 1.25;
  solution->m_dHeading = 0.5;
  solution->m_bDirection = true;
  solution->m_points[16] = {10.0, 20.0, 30.0};
  solution->m_frames.resize(3);
  solution->m_frames[C3DSolution::kRightMastFrame].m_origin = {1.0, 2.0, 3.0};
  (new CMessage<C3DSolution>(std::shared_ptr<const C3DSolution>(solution)))->Publish();
  (new CMessage<CDimensionsStatus>(MakePooled<CDimensionsStatus>(CDimensionsStatus::kPositioningFailed)))->Publish();

  while (receiver.ProcessNextMessage()) {
  }
  UnsubscribeFromMessage<CDimensionsStatus>(&receiver);
  UnsubscribeFromMessage<C3DSolution>(&receiver);

  ASSERT_EQ(receiver.m_received.size(), 1u);
  const C3DSolution& got = *receiver.m_received[0];
  EXPECT_EQ(got.m_dSpeed, 1.25);
  EXPECT_EQ(got.m_dHeading, 0.5);
  EXPECT_TRUE(got.m_bDirection);
  EXPECT_EQ(got.m_points[16], (C3DCoord{10.0, 20.0, 30.0}));
  EXPECT_TRUE(IsCoordInvalid(got.m_points[0]));  // a point nobody set stays absent
  ASSERT_EQ(got.m_frames.size(), 3u);
  EXPECT_EQ(got.m_frames[2].m_origin, (C3DCoord{1.0, 2.0, 3.0}));
  ASSERT_EQ(receiver.m_status.size(), 1u);
  EXPECT_EQ(receiver.m_status[0]->m_nStatus, 2);
}

// The paving list is the paving program's own: it holds the paving payloads and the shared ones
// its libraries use, and leaves out what only the grade program sends.
TEST(PavingBus, TheHandlerOrderIsThePavingList) {
  EXPECT_GE(kCatalogueIndex<C3DSolution>, 0);
  EXPECT_GE(kCatalogueIndex<CNavigationParameters>, 0);
  EXPECT_GE(kCatalogueIndex<CMachinePosition>, 0);  // the shared position records use it
  EXPECT_FALSE(kIsCatalogueType<CKZQProofingSummary>);
  EXPECT_STREQ(GetCatalogueTypeName(kCatalogueIndex<C3DSolution>), "C3DSolution");
}
