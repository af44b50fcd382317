#pragma once
// Opens the in-field report's settings dialog from the configuration menu: its templates are
// looked for by FindReportTemplate in the loaded language, and its soft keys carry the command
// value 255 while operator options apply and option 230 is not selected for operators.

#include <string>

#include "host/win/WinTypes.h"

// languageResource: the language package in use, empty for the built-in resources.
INT_PTR RunInFieldReport(const std::string& languageResource);
