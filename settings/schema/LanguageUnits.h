#pragma once
// The display units that the loaded language resources name as their defaults.

// 0 US survey feet ("US survey feet"), 2 international feet ("Feet"), else 1 metres; from
// string 1654, letter case ignored.
int GetLanguageDefaultDistanceUnits();
// 0 miles per hour ("mph"), else 1; from string 1655, letter case ignored.
int GetLanguageDefaultSpeedUnits();
// String 125 is exactly "TRUE": the language offers metric units only.
bool IsLanguageMetricOnly();
