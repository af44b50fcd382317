#pragma once
// The trace category of the USB synchronisation ("USB Sync.").

#include "SharedLib/trace/Trace.h"

namespace USBDataSync {

TraceCategory* USBSyncTraceCategory();

}  // namespace USBDataSync

#define USB_TRACE(level, ...) WriteCategoryTrace(::USBDataSync::USBSyncTraceCategory(), (level), __VA_ARGS__)
