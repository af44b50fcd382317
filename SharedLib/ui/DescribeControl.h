#pragma once
// The screen description request that screen snapshots send to each child control: wParam is a
// std::string* for the class name, lParam a std::string* for the content; a control that answers
// returns non-zero.

#include "host/win/WinTypes.h"

constexpr UINT WM_DESCRIBE_CONTROL = 0x8114;

#include <string>

// The text as screen descriptions and test states write it: in double quotes, a line break as
// backslash n, a tab as backslash t, a double quote as backslash and quote, and a character from
// U+0100 up as "\x<decimal code>#".
std::string QuoteTestString(const std::string& text);
// The reverse: drops the first and last characters and undoes those escapes.
std::string UnquoteTestString(const std::string& text);
