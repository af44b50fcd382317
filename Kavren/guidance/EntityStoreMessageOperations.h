#pragma once
// What the views and the guidance-line dialogs do with a published CGraphicalEntityStoreMessage:
// draw it, find a named alignment's entities in it, move it to another integer space, and take
// its extent. The message's stores are read only; the move is for a message still being built.

#include <cstdint>
#include <memory>

#include "SharedLib/numeric/IntegerPoint.h"
#include "SharedLib/numeric/IntegerRect.h"
#include "SharedLib/numeric/IntegerSpace.h"

class CDC;
class CForegroundArtist;
class CGraphicalEntityStoreMessage;
class CGuidableGraphicalEntityList;

namespace kavren {

// The main store, then every alignment store, with the same arguments.
void RenderEntityStores(const CGraphicalEntityStoreMessage& message, const CIntegerRect& window,
                        CForegroundArtist& artist, CDC* dc);
// The guidable entities of the first alignment store whose first entity has the identifier;
// null when there is none.
std::unique_ptr<CGuidableGraphicalEntityList> FindAlignment(const CGraphicalEntityStoreMessage& message,
                                                            int32_t identifier);
// The entities nearest a point: over the alignment stores the nearest store's guidable entities
// (ties keep the earlier store); with `alignmentsOnly` false the main store is asked too and wins
// when strictly nearer, giving the chain through its nearest entity. The distance is in integer
// units, 1e308 with no list when nothing is near.
struct CNearestEntities {
  std::unique_ptr<CGuidableGraphicalEntityList> m_pList;
  double m_dDistance = 1e308;
};
CNearestEntities FindNearestEntities(const CGraphicalEntityStoreMessage& message, const CIntegerPoint& point,
                                     bool alignmentsOnly);
// False when a store could not be moved (it would leave the integer range).
bool MoveEntityStores(const CGraphicalEntityStoreMessage& message, const CIntegerSpace& from, const CIntegerSpace& to);
// The union of every store's extent (integer units).
CIntegerRect GetEntityStoresExtent(const CGraphicalEntityStoreMessage& message);

}  // namespace kavren
