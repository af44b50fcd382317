#pragma once
// The screen description request that screen snapshots send to each child control: wParam is a
// std::string* for the class name, lParam a std::string* for the content; a control that answers
// returns non-zero.

#include "host/win/WinTypes.h"

constexpr UINT WM_DESCRIBE_CONTROL = 0x8114;
