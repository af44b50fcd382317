#pragma once
// The slope, angle, speed, satellite, status, compaction, name and card-time lines of the
// information items (the line factory, KelvorInfoScreenDisplayLine.h, makes them).

#include <memory>

#include "ShellLib/runscreen/InfoScreenDisplayLine.h"

class CDisplayLineSet;

// The line of one of those items, or null for any other item. crossSection is the machine's
// cross-section direction, which decides the inverted flag of the slope lines.
std::shared_ptr<CInfoScreenDisplayLine> CreateTextInfoLine(CDisplayLineSet* lines, int item, bool crossSection);

// The card-time text for the free bytes of the storage card: "Full" at 409600 bytes or less,
// else the hours left in half-hour steps ("< 0.5", "1", "2.5", "> 99999").
std::string FormatRemainingRecordingTime(unsigned long long freeBytes);
