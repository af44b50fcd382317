// The paving program's build of the message catalogue: its own list, in its own handler order,
// which holds the paving payloads and leaves out the types that only the grade program sends.

#include "SharedLib/bus/MessageCatalogue.h"

static_assert(kIsCatalogueType<C3DSolution>, "the paving program's handler order is its own list");
static_assert(!kIsCatalogueType<CKZQProofingSummary>, "no grade-only type is in the paving list");
