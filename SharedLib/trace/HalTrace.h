#pragma once
// The "HAL" trace category, which the program log's own lines and every CAN adapter and stream
// port write to. Registered on first use, debug muted.

#include "SharedLib/trace/TraceCategory.h"

TraceCategory* GetHalTraceCategory();
