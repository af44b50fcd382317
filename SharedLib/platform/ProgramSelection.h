#pragma once
// The platform's answers on handing the unit to another program at start-up: whether the
// utility selection is offered (both of its answers must be yes), whether an OEM application on
// the storage card is offered, and the path of the application installed on the unit. The
// supported control boxes offer neither and have no installed-application path.

#include <string>

bool IsUtilityFolderOffered();
bool IsUtilitySelectionEnabled();
bool IsOEMApplicationOffered();
// Empty when the unit names none.
std::string GetInstalledApplicationPath();
