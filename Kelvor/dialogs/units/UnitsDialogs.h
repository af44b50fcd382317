#pragma once
// The configuration menu's unit-service dialogs of this folder, by the names the menu gives them
// ("CIvraConfigDialog", "CFontEvaluationScreen", "CDemoMenuDialog", "CDebugLoggingEditor"): runs it and gives its
// result; false for any other name. UI thread only.

#include <string>

#include "host/mfc/Wnd.h"

namespace units {

bool RunUnitsDialog(const std::string& name, CWnd* parent, INT_PTR* result);

}  // namespace units
