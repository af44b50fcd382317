#pragma once
// Where a text stops being well-formed XML, for the settings file's load error line: the XML
// parser names the line of a fault but not its column.

#include <string>

namespace kavren {

// The 1-based line and column (in characters) of the first fault found: an end tag that closes
// another element, a tag, comment, declaration or section that never ends, an attribute without
// its quoted value, an element left open at the end (at its "<"), or no element at all (at the
// end). False when none of these is found.
bool FindXmlFaultPosition(const std::string& text, int* line, int* column);

}  // namespace kavren
