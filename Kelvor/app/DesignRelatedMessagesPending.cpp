/*
 * Feeds visited messages to the visitor's own typed overloads, which raise its flag.
 */
#include "Kelvor/app/DesignRelatedMessagesPending.h"

#include "SharedLib/bus/MessageBase.h"
#include "SharedLib/threads/ThreadedModule.h"

bool CDesignRelatedMessagesPending::Keep(std::shared_ptr<const CMessageBase> message) {
  message->DeliverTo(static_cast<CNullMessageInterface&>(*this));
  return true;
}

bool AreDesignRelatedMessagesPending() {
  // A new visitor for each poll, since nothing lowers the flag.
  CDesignRelatedMessagesPending visitor;
  CThreadedModule::PurgeAllModuleQueues(visitor);
  return visitor.IsPending();
}
