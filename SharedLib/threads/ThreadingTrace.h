#pragma once
// The trace category of the threading code: "Threading", debug muted by default.

#include "SharedLib/trace/TraceCategory.h"

TraceCategory* GetThreadingTraceCategory();

inline TraceHandle ThreadingTrace(LONG level) { return TraceHandle{GetThreadingTraceCategory(), level}; }
