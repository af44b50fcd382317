#pragma once
// Whether any threaded module still has a design-related message queued (a paging scheme, a
// paged entry, the profile or cross-section design entities, the named alignment list or a
// linework stream). The design selection dialog polls it after a design was chosen, until the
// modules have caught up.

#include <memory>

#include "SharedLib/bus/MessageInterface.h"
#include "SharedLib/bus/MessageVisitor.h"

// Shown queued messages, it notes whether one was design-related; it keeps every message, so a
// purge with it leaves the queues as they were.
class CDesignRelatedMessagesPending : public CMessageVisitor, public CNullMessageInterface {
 public:
  bool Keep(std::shared_ptr<const CMessageBase> message) override;
  bool IsPending() const { return m_bPending; }

  using CNullMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CPagingSchemeMessage>) override { m_bPending = true; }
  void ProcessMessage(std::shared_ptr<const CPagedEntry>) override { m_bPending = true; }
  void ProcessMessage(std::shared_ptr<const CProfileDesignEntities>) override { m_bPending = true; }
  void ProcessMessage(std::shared_ptr<const CCrossSectionDesignEntities>) override { m_bPending = true; }
  void ProcessMessage(std::shared_ptr<const CNamedAlignmentNameList>) override { m_bPending = true; }
  void ProcessMessage(std::shared_ptr<const CLineworkStream>) override { m_bPending = true; }

 private:
  bool m_bPending = false;
};

// Looks at the queues of every module under the module-set lock.
bool AreDesignRelatedMessagesPending();
