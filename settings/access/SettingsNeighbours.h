#pragma once
// The registry object, the machine dimensions identifiers and the information screen line keys
// that the settings save/restore and the convenience accessors work through.

#include "SharedLib/app/RegistryAccessor.h"
#include "settings/registry/Registry.h"
#include "settings/registry/SchemaDeclarers.h"
