#pragma once
// The section declarers and entry identifiers of the schema that the registry object builds its
// sections from, and that its operations read.

#include "settings/registry/PendingStubs.h"
