#pragma once
// The trace category of the threading code: "Threading", debug muted by default.

#include "SharedLib/trace/Trace.h"

TraceCategory* GetThreadingTraceCategory();

inline TraceHandle ThreadingTrace(LONG level) { return TraceHandle{GetThreadingTraceCategory(), level}; }
