/*
 * Holds the process's alignment sets and decides which may enter and stay. Clear, Add, Offer and
 * DropOtherSchemes each take the write guard first and leave the sets alone when it is refused, as
 * it is for a thread that already holds a read lock on the collection. Offer filters what comes in
 * by scheme, and the listener set along with the collection removes what a later scheme change
 * makes stale.
 */
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"

#include <algorithm>

#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"
#include "SharedLib/trace/Trace.h"

void CNamedAlignmentCollection::Clear() {
  CNamedAlignmentCollectionWriteLock lock(*this);
  if (!lock.IsHeld()) return;
  lock.Get()->clear();
  m_worldRect.MakeEmpty();
  m_bChanged = false;
}

void CNamedAlignmentCollection::Add(std::shared_ptr<CNamedAlignmentEntities> set) {
  CNamedAlignmentCollectionWriteLock lock(*this);
  if (!lock.IsHeld()) return;
  if (set) ExtendExtentByExtent(&m_worldRect, set->GetSpace().GetWorldRect());
  lock.Get()->push_back(std::move(set));
  m_bChanged = true;
}

bool CNamedAlignmentCollection::Offer(std::shared_ptr<CNamedAlignmentEntities> set) {
  if (!set) return false;
  {
    CNamedAlignmentCollectionWriteLock lock(*this);
    // Check and append share one hold of the lock: a drop running at the same time has to wait,
    // and then finds this set in the list.
    if (lock.IsHeld() &&
        GetPagingSchemeMessageTracker()->IsCurrentPagingScheme(set->GetChannel(), set->GetSchemeId())) {
      ExtendExtentByExtent(&m_worldRect, set->GetSpace().GetWorldRect());
      lock.Get()->push_back(std::move(set));
      m_bChanged = true;
      return true;
    }
  }
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
             "MessageManager: Named Alignment entities discarded because they belong to an unloaded design");
  return false;
}

void CNamedAlignmentCollection::DropOtherSchemes(uint32_t channel, uint32_t schemeId) {
  CNamedAlignmentCollectionWriteLock lock(*this);
  if (!lock.IsHeld()) return;
  CNamedAlignmentSets& sets = *lock.Get();
  const auto stale = [&](const std::shared_ptr<CNamedAlignmentEntities>& set) {
    return set->GetChannel() == channel && set->GetSchemeId() != schemeId;
  };
  const auto end = std::remove_if(sets.begin(), sets.end(), stale);
  // With nothing stale the changed flag keeps its value, so readers see no false change.
  if (end == sets.end()) return;
  sets.erase(end, sets.end());
  m_bChanged = true;
}

CNamedAlignmentCollection& GetNamedAlignmentCollection() {
  // A function-local static is made once under the compiler's own lock and destroyed at exit.
  static CNamedAlignmentCollection collection;
  static const bool listening = [] {
    SetPagingSchemeChangeListener([](DWORD slot, DWORD scheme) { collection.DropOtherSchemes(slot, scheme); });
    return true;
  }();
  (void)listening;
  return collection;
}
