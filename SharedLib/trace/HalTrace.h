#pragma once
// The "HAL" trace category, which the program log's own lines and every CAN adapter and stream
// port write to. Registered on first use, debug muted.

#include "SharedLib/log/TraceCategory.h"

TraceCategory* GetHalTraceCategory();
