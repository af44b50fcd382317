#pragma once
// The factory that makes the line of an information item (InfoItems.h) and the distance
// resolution rule of the numeric lines. The line classes live in KelvorInfoScreenDisplayLine.cpp
// (distances, cut/fill, offsets) and InfoScreenTextLines.cpp (slopes, angles, speed,
// satellites, states, names); every one reads its data from the display line set.

#include <memory>
#include <string>

#include "Kelvor/runscreen/InfoItems.h"
#include "ShellLib/runscreen/InfoScreenDisplayLine.h"

class CDisplayLineSet;

// The line of an item, or null for 0, 27 to 29 and numbers above 70.
std::shared_ptr<CInfoScreenDisplayLine> CreateInfoLine(CDisplayLineSet* lines, int item);

// The display resolution (in display units) of a distance item: unitKind of the distance
// descriptor, highAccuracy of the line, is3DMethod of the guidance settings, precision the
// machine's precision condition, mastSensorType the machine's.
double GetDistanceResolution(int item, int unitKind, bool highAccuracy, bool is3DMethod, bool precision,
                             int mastSensorType);
