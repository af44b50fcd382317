#pragma once
// The operator's preference screens as the set-up menu and the run screen open them by name:
// text items, units, lightbar scales, on-grade tolerance, brightness, beeper, map recording and
// map reset, compaction colours, avoidance warning distance and display direction, each given
// what it follows from the running program. UI thread only.

#include <optional>
#include <string>

#include "host/win/WinTypes.h"

class CBeeper;

// What the screens take from the application object.
struct SPreferenceDialogApp {
  bool m_bManagerMode = false;   // the text items offer the screens of manager mode
  CBeeper* m_pBeeper = nullptr;  // the beeper screen's beeper; without one the screen is cancelled
};

// The dialog's result, or nothing when the name is not a preference screen.
std::optional<INT_PTR> RunPreferenceDialog(const std::string& name, int argument, const SPreferenceDialogApp& app = {});
