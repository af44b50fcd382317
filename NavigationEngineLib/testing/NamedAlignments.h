#pragma once
// A named alignment as the linework reader builds it, for tests: a vector store of polylines in
// the given integer space, each polyline given as its points in integer units. With an entity
// identifier the polylines carry identifiers counting up from it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/linework/LineworkEntities.h"
#include "NavigationEngineLib/storage/PageKey.h"
#include "SharedLib/numeric/IntegerSpace.h"

inline std::shared_ptr<CNamedAlignmentEntities> MakeNamedAlignment(
    uint16_t id, const std::vector<std::vector<CIntegerPoint>>& lines, const CIntegerSpace& space = CIntegerSpace(),
    std::optional<int32_t> firstEntityId = std::nullopt) {
  auto store = std::make_unique<CGraphicalEntityStore>(6, true);
  int32_t entityId = firstEntityId.value_or(0);
  for (const auto& points : lines) {
    CPolylineEntity* entity = firstEntityId ? new CPolylineWithIDEntity(entityId++) : new CPolylineEntity();
    for (const CIntegerPoint& point : points) entity->AddPoint(point);
    entity->UpdateExtent();
    store->AddEntity(entity);
  }
  CPageKey key;
  key.kind = ePageAlignment;
  key.id = id;
  return std::make_shared<CNamedAlignmentEntities>(key, std::move(store), space, 1, 1, true);
}
