#pragma once
// The keypad surround's bitmap base name (see KeypadSurround.h), set once from the program's
// command line and kept for the whole run. Any thread.

#include <string>

void SetKeypadSurroundName(const std::string& name);
std::string GetKeypadSurroundName();
