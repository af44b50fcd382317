#pragma once
// The registry object, the machine dimensions identifiers and the information screen line keys
// that the settings save/restore and the convenience accessors work through.

#include "settings/PendingStubs.h"
