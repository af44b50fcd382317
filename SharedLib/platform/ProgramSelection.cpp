/*
 * Answers each start-up hand-over question with a fixed no or empty path.
 */
#include "SharedLib/platform/ProgramSelection.h"

bool IsUtilityFolderOffered() { return false; }
bool IsUtilitySelectionEnabled() { return false; }
bool IsOEMApplicationOffered() { return false; }
std::string GetInstalledApplicationPath() { return std::string(); }
