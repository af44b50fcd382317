/*
 * Checks that a query over the queues of the live modules finds six design message types, ignores
 * another type and leaves the queue lengths as they were.
 */
#include <gtest/gtest.h>

#include "Kelvor/app/DesignRelatedMessagesPending.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/testing/TestModule.h"

namespace {

template <class T>
std::shared_ptr<const CMessageBase> QueuedMessage() {
  return std::shared_ptr<const CMessageBase>(new CMessage<T>(nullptr));
}

TEST(DesignRelatedMessagesPending, LooksAtEveryModuleQueueAndLeavesItAsItWas) {
  CTestEvent start;
  CTestModule first(start.m_handle, "First");
  CTestModule second(start.m_handle, "Second");
  first.QueueMessage(QueuedMessage<CDoubleMessage>());
  EXPECT_FALSE(AreDesignRelatedMessagesPending()) << "only other messages queued";

  const std::shared_ptr<const CMessageBase> designRelated[] = {
      QueuedMessage<CPagingSchemeMessage>(),        QueuedMessage<CPagedEntry>(),
      QueuedMessage<CProfileDesignEntities>(),      QueuedMessage<CCrossSectionDesignEntities>(),
      QueuedMessage<CNamedAlignmentNameList>(),     QueuedMessage<CLineworkStream>()};
  for (const std::shared_ptr<const CMessageBase>& message : designRelated) {
    // The module dies at the end of the pass with its message, so a true answer in the next pass
    // can come only from that pass's own type.
    CTestModule module(start.m_handle, "Design");
    module.QueueMessage(message);
    EXPECT_TRUE(AreDesignRelatedMessagesPending());
    EXPECT_EQ(module.GetQueueLength(), 1u) << "the queue is not changed";
  }
  EXPECT_FALSE(AreDesignRelatedMessagesPending()) << "the modules that had them are gone";

  // The first module still holds its unrelated message, so the search has to go on past it to the
  // second.
  second.QueueMessage(QueuedMessage<CLineworkStream>());
  EXPECT_TRUE(AreDesignRelatedMessagesPending());
  EXPECT_EQ(first.GetQueueLength(), 1u);
  EXPECT_EQ(second.GetQueueLength(), 1u);
}

}  // namespace
