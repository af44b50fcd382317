#pragma once
// The coordinate text of the kerb positioning's log lines: "{x, y, z}" with 15 significant digits.

#include <string>

#include "SharedLib/numeric/Coord.h"

std::string KerbCoordText(const C3DCoord& c);
