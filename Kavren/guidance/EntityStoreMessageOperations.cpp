/*
 * Draws, searches, shifts and measures the stores of one message, treating its main store and its
 * alignment stores as one design. Each function walks the stores afresh and keeps nothing between
 * calls. A null store is passed over, so a message without stores draws nothing, finds nothing and
 * has an empty extent. The lists found belong to the caller.
 */
#include "Kavren/guidance/EntityStoreMessageOperations.h"

#include <algorithm>

#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"

namespace kavren {

namespace {

// Grows target to cover rect. An empty target takes rect whole, since its own edges must not
// count: 0..10 joined with 5..20 gives 0..20.
void Include(CIntegerRect& target, const CIntegerRect& rect) {
  if (rect.empty) return;
  if (target.empty) {
    target.AssignNonEmpty(rect);
    return;
  }
  target.left = std::min(target.left, rect.left);
  target.top = std::min(target.top, rect.top);
  target.right = std::max(target.right, rect.right);
  target.bottom = std::max(target.bottom, rect.bottom);
}

}  // namespace

void RenderEntityStores(const CGraphicalEntityStoreMessage& message, const CIntegerRect& window,
                        CForegroundArtist& artist, CDC* dc) {
  if (message.m_pMainStore) message.m_pMainStore->Draw(window, artist, dc);
  for (const auto& store : message.m_listAlignmentStores)
    if (store) store->Draw(window, artist, dc);
}

std::unique_ptr<CGuidableGraphicalEntityList> FindAlignment(const CGraphicalEntityStoreMessage& message,
                                                            int32_t identifier) {
  for (const auto& store : message.m_listAlignmentStores) {
    if (!store || store->GetCount() == 0) continue;
    std::unique_ptr<CGuidableGraphicalEntityList> list(store->BuildGuidableListOfEverything(false));
    // Only the first member's identifier is compared, and the first store that matches ends the
    // search.
    if (list && list->GetCount() > 0 && list->GetMembers().front()->GetID() == identifier) return list;
  }
  return nullptr;
}

CNearestEntities FindNearestEntities(const CGraphicalEntityStoreMessage& message, const CIntegerPoint& point,
                                     bool alignmentsOnly) {
  CNearestEntities nearest;
  CGraphicalEntityStore* winner = nullptr;
  for (const auto& store : message.m_listAlignmentStores) {
    if (!store) continue;
    const double distance =
        store->GetDistanceToNearestEntity(point, CGraphicalEntityStore::kWholePlane, nullptr, 0, nullptr);
    // 1e308 means the store found no entity. The strict comparison keeps the earlier store when
    // two are equally near.
    if (distance != 1e308 && (winner == nullptr || distance < nearest.m_dDistance)) {
      winner = store.get();
      nearest.m_dDistance = distance;
    }
  }
  if (!alignmentsOnly && message.m_pMainStore) {
    double distance = 1e308;
    int index = -1;
    CGraphicalEntity* entity = message.m_pMainStore->FindNearestEntity(point, &distance, &index,
                                                                       CGraphicalEntityStore::kWholePlane, nullptr, 0);
    // On a tie the alignment stays the winner; the main store has to be strictly nearer.
    if (entity != nullptr && distance != 1e308 && (winner == nullptr || distance < nearest.m_dDistance)) {
      nearest.m_pList.reset(
          message.m_pMainStore->BuildGuidableList(point, -1, CGraphicalEntityStore::kWholePlane, false, nullptr));
      nearest.m_dDistance = distance;
      return nearest;
    }
  }
  // The list is built once, after the search, and only for the winning store. Without a winner it
  // stays null.
  if (winner != nullptr) nearest.m_pList.reset(winner->BuildGuidableListOfEverything(false));
  return nearest;
}

bool MoveEntityStores(const CGraphicalEntityStoreMessage& message, const CIntegerSpace& from, const CIntegerSpace& to) {
  const CIntegerPoint fromOrigin{from.GetOriginX(), from.GetOriginY()};
  const CIntegerPoint toOrigin{to.GetOriginX(), to.GetOriginY()};
  // An absent main store counts as moved. A failed shift does not end the loop: the other stores
  // are still shifted, and the result is false.
  bool moved = !message.m_pMainStore || message.m_pMainStore->ShiftOrigin(fromOrigin, toOrigin);
  for (const auto& store : message.m_listAlignmentStores)
    if (store && !store->ShiftOrigin(fromOrigin, toOrigin)) moved = false;
  return moved;
}

CIntegerRect GetEntityStoresExtent(const CGraphicalEntityStoreMessage& message) {
  CIntegerRect extent;
  if (message.m_pMainStore) Include(extent, message.m_pMainStore->GetExtents());
  for (const auto& store : message.m_listAlignmentStores)
    if (store) Include(extent, store->GetExtents());
  return extent;
}

}  // namespace kavren
