#pragma once
// What the views and the guidance-line dialogs do with a published CGraphicalEntityStoreMessage:
// draw it, find a named alignment's entities in it, move it to another integer space, and take
// its extent. The message's stores are read only; the move is for a message still being built.

#include <cstdint>
#include <memory>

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
// False when a store could not be moved (it would leave the integer range).
bool MoveEntityStores(const CGraphicalEntityStoreMessage& message, const CIntegerSpace& from, const CIntegerSpace& to);
// The union of every store's extent (integer units).
CIntegerRect GetEntityStoresExtent(const CGraphicalEntityStoreMessage& message);

}  // namespace kavren
