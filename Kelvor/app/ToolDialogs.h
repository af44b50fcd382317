#pragma once
// The operator's tool screens as the set-up menu opens them by name: guidance hours, the plan
// view options and the favourite modes, each given what it follows from the running program. UI thread only.

#include <optional>
#include <string>

#include "Kelvor/dialogs/tools/ModeFavouritesDialog.h"
#include "ShellLib/dialogs/OperatingHoursDialog.h"
#include "host/win/WinTypes.h"

// Hands the configuration menu's favourite modes the dialog over the program's modes.
void RegisterToolDialogs();
// The modes the favourite modes dialog offers: the machine's usable 3D system types, its best 2D
// one, and the current system type.
tools::SModeFavouritesFacts ReadModeFavouritesFacts();

// The dialog's result, or nothing when the name is not a tool screen.
std::optional<INT_PTR> RunToolDialog(const std::string& name, int argument);
