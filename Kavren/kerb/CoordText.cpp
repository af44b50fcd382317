/*
 * Builds the log text; an absent component prints as 1e+308.
 */
#include "Kavren/kerb/CoordText.h"

#include "SharedLib/text/StringFormat.h"

std::string KerbCoordText(const C3DCoord& c) {
  std::string text;
  AssignFormattedString(&text, "{%.15lg, %.15lg, %.15lg}", c.x, c.y, c.z);
  return text;
}
