/*
 * Keeps a list of machine points, each with a handle on one shared line. Registering a point and
 * accepting a new line both lead to RequestSearch, whose answer arrives later as a message and is
 * matched to its entry by handle id. Entries are only ever appended, so an index given out by
 * AddDesignHandle stays good across line changes, while the handle behind it is replaced or
 * emptied.
 */
#include "Kavren/position/GuidableLineDesign.h"

#include "Kavren/messages/BestElementSearch.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"

namespace kavren {

CGuidableLineDesign::CGuidableLineDesign() {
  SubscribeToMessage<CBestElementResult>(this);
  SubscribeToMessage<CGuidableLine>(this);
}

CGuidableLineDesign::~CGuidableLineDesign() {
  UnsubscribeFromMessage<CGuidableLine>(this);
  UnsubscribeFromMessage<CBestElementResult>(this);
  LeaveProxyThread();
}

// Dereferences the entry's handle and m_pLine unchecked, so call it only with a searchable current
// line and a filled handle.
void CGuidableLineDesign::RequestSearch(const SEntry& entry) const {
  (new CMessage<CBestElementSearch>(
       MakePooled<CBestElementSearch>(entry.handle->GetID(), m_pLine->GetLineID(), entry.selector)))
      ->Publish();
}

int CGuidableLineDesign::AddDesignHandle(int32_t pointSelector) {
  SEntry entry{pointSelector, m_pLine ? m_pLine->CreateGuidanceHandle() : nullptr};
  m_vecEntries.push_back(entry);
  if (m_pLine && IsSearchable(*m_pLine)) RequestSearch(m_vecEntries.back());
  return static_cast<int>(m_vecEntries.size() - 1);
}

void CGuidableLineDesign::ProcessMessage(std::shared_ptr<const CGuidableLine> payload) {
  if (!payload || !AcceptLine(*payload)) return;
  if (!IsSearchable(*payload)) {
    for (SEntry& entry : m_vecEntries) entry.handle.reset();
  }
  m_pLine = std::move(payload);
  const bool search = IsSearchable(*m_pLine);
  for (SEntry& entry : m_vecEntries) {
    entry.handle = search ? m_pLine->CreateGuidanceHandle() : nullptr;
    if (search) RequestSearch(entry);
  }
}

void CGuidableLineDesign::ProcessMessage(std::shared_ptr<const CBestElementResult> payload) {
  // The message carries the id as a signed value; the cast restores ids above the signed range, so
  // -1 matches 4294967295.
  const auto handleID = static_cast<uint32_t>(payload->m_nFirstValue);
  for (SEntry& entry : m_vecEntries) {
    // The result holds its line, so the element stays valid while the handle is seeded.
    if (entry.handle && entry.handle->GetID() == handleID)
      entry.handle->SetCurrentElement(const_cast<CGuidableElement*>(payload->m_pElement));
  }
}

bool CGuidableLineDesign::CalculateGuidance(const C3DCoord& gridPoint, int handleIndex,
                                            CGuidableElementLocation& result) const {
  // The sign is tested before the cast to size_t. With three entries, indexes 0 to 2 pass.
  if (!m_pLine || handleIndex < 0 || static_cast<size_t>(handleIndex) >= m_vecEntries.size()) return false;
  const auto& handle = m_vecEntries[static_cast<size_t>(handleIndex)].handle;
  if (!handle) return false;
  return m_pLine->CalculateGuidance(handle, gridPoint.x, gridPoint.y, result);
}

}  // namespace kavren
