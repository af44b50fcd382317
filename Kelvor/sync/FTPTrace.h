#pragma once
// The trace category of the office synchronisation ("WQX").

#include "SharedLib/trace/Trace.h"

namespace FTP {

TraceCategory* SyncTraceCategory();

}  // namespace FTP

#define WQX_TRACE(level, ...) WriteCategoryTrace(::FTP::SyncTraceCategory(), (level), __VA_ARGS__)
