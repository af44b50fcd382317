#pragma once
// The neighbours that the latest-message store, the application's message handlers, the shared
// queries and the device response monitor reach: the registry object, the machine object, the
// I/O manager's connection records and controls forwarders, the beeper, the operator options,
// the vertical guidance settings, the current excavator bucket, the paging-scheme message and the
// screen-snap result.

#include "Kelvor/app/LatestPendingStubs.h"
