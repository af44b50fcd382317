#pragma once
// String resources of the program (of the language package once one is selected).

#include <string>

#include "host/win/WinTypes.h"

// The string with that id; when there is none, logs "ResourceId missing id=%d" at fatal level in
// the default trace category and returns "*** STRING MISSING ***".
std::string LoadResourceString(UINT id);
// The string with that id, or an empty text (nothing logged) when there is none.
std::string LoadResourceStringOrEmpty(UINT id);

// The string with that id followed by string 20509, "Press OK to continue." (the first string
// holds whatever space or line breaks come before it).
std::string AppendPressOKToContinue(UINT id);

// The string resource 20154 (the card's name in operator messages).
std::string GetStorageCardName();
