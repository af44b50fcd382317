/*
 * Maps a menu command number to its dialog; the offer asks first and passes on command 14 only
 * after an OK.
 */
#include "Kelvor/app/DeveloperMenuOptions.h"

#include "Kelvor/app/CheckAvaiableMemory.h"
#include "SharedLib/trace/Trace.h"

bool RunDeveloperMenuOption(int command, CWnd* parent) {
  if (command == kDeveloperMenuCheckAvailableMemory) {
    RunMemoryTestDialog(parent);
    return true;
  }
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Developer menu option %d is not in this build yet",
                     command);
  return false;
}

bool OfferDeveloperMenuOptions(bool developerMenuEnabled, CWnd* parent, const CDeveloperMenuBox& ask) {
  if (!developerMenuEnabled) return false;
  if (ask && ask("Developer and Tester Menu", "Check available memory", "Press OK to open it, Esc to go back.") == 1)
    RunDeveloperMenuOption(kDeveloperMenuCheckAvailableMemory, parent);
  // True means the developer menu was enabled, even when ask is empty or its answer was not 1.
  return true;
}
