#pragma once
// The named alignments of the loaded designs, one process-wide collection of sets under a
// read/write lock: the linework reader thread adds the sets it reads, the views and the
// navigation thread read them. Every access goes through a read or write guard.
//
// A set belongs to the paging scheme that asked for it. Offering a set checks that its scheme is
// still current and adds it under one write lock, and a change of a channel's scheme drops that
// channel's sets of other schemes under the write lock, so a set of a design unloaded meanwhile
// never stays.
//
// Lock order: the collection's lock, then the paging-scheme tracker's.

#include <memory>
#include <vector>

#include "NavigationEngineLib/linework/LineworkEntities.h"
#include "NavigationEngineLib/linework/ReadWriteLock.h"
#include "SharedLib/numeric/WorldRect.h"

using CNamedAlignmentSets = std::vector<std::shared_ptr<CNamedAlignmentEntities>>;

class CNamedAlignmentCollection : public CRWLockedObject<CNamedAlignmentSets> {
 public:
  // Under the write lock: every set released, the changed flag cleared.
  void Clear();
  // Under the write lock: appended, the changed flag set.
  void Add(std::shared_ptr<CNamedAlignmentEntities> set);
  // Adds the set when its scheme is current for its channel; otherwise logs and drops it.
  // Returns whether it was added.
  bool Offer(std::shared_ptr<CNamedAlignmentEntities> set);
  // Drops the channel's sets whose scheme is not `schemeId` (0: all of the channel).
  void DropOtherSchemes(uint32_t channel, uint32_t schemeId);

  // Under a guard of the collection. The world rectangles of the sets' integer spaces, grown by
  // each set added; emptied by Clear.
  CWorldRect m_worldRect;
  bool m_bChanged = false;
};

using CNamedAlignmentCollectionReadLock = CRWLockedObjectReadLock<CNamedAlignmentCollection>;
using CNamedAlignmentCollectionWriteLock = CRWLockedObjectWriteLock<CNamedAlignmentCollection>;

// The process's collection, made at first use and deleted at exit.
CNamedAlignmentCollection& GetNamedAlignmentCollection();
