#pragma once
// Where the text utilities report a line that their callers cannot see in a result (a table
// built without its default). It goes to the default trace category at the warning level.

namespace text_trace {

void Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace text_trace
