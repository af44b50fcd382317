#pragma once
// Where the numeric code reports a line that its callers cannot see in a result (a filter design
// refused). It goes to the default trace category at the warning level.

namespace numeric_trace {

void Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace numeric_trace
