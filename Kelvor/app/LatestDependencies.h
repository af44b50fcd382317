#pragma once
// The neighbours that the latest-message store, the application's message handlers, the shared
// queries and the device response monitor reach: the registry object, the machine object and its
// queries, a device handler's connection record, and the hooks to the subsystems that register
// themselves (controls, guidance, operator options, paging-scheme message, screen-snap result).

#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "settings/registry/Registry.h"
