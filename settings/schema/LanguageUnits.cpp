#include "settings/schema/LanguageUnits.h"

#include <strings.h>

#include "SharedLib/platform/ResourceString.h"

int GetLanguageDefaultDistanceUnits() {
  const std::string text = LoadResourceString(1654);
  if (strcasecmp(text.c_str(), "Feet") == 0) return 2;
  if (strcasecmp(text.c_str(), "US survey feet") == 0) return 0;
  return 1;
}

int GetLanguageDefaultSpeedUnits() { return strcasecmp(LoadResourceString(1655).c_str(), "mph") == 0 ? 0 : 1; }

bool IsLanguageMetricOnly() { return LoadResourceString(125) == "TRUE"; }
