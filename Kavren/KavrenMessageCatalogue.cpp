// The paving program's build of the message catalogue: its own list, in its own handler order,
// which holds no type of the grade program's list yet.

#include "SharedLib/bus/MessageCatalogue.h"

class CMachinePosition;

static_assert(kCatalogueSize == 0, "the paving program's handler order is its own list");
static_assert(!kIsCatalogueType<CMachinePosition>, "no grade program type is in the paving list");
