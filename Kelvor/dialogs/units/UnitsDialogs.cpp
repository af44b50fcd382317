/*
 * Compares the name with four fixed strings and runs the dialog that matches. The outcome goes
 * through the result pointer, and the return value tells whether the name was known.
 */
#include "Kelvor/dialogs/units/UnitsDialogs.h"

#include "Kelvor/dialogs/units/DebugLogging.h"
#include "Kelvor/dialogs/units/DemoMenuDialog.h"
#include "Kelvor/dialogs/units/EvaluateFontsDialog.h"
#include "Kelvor/dialogs/units/IvraConfigDialog.h"

namespace units {

bool RunUnitsDialog(const std::string& name, CWnd* parent, INT_PTR* result) {
  if (name == "CIvraConfigDialog") {
    CIvraConfigDialog dialog(parent, 0);
    *result = dialog.DoModal();
    return true;
  }
  if (name == "CDebugLoggingEditor") {
    // No result is taken from this call, so IDOK is reported however the dialog ends.
    RunDebugLoggingDialog("Display.DebugLogging", 3);
    *result = IDOK;
    return true;
  }
  if (name == "CDemoMenuDialog") {
    CDemoMenuDialog dialog(nullptr, false);
    *result = dialog.DoModal();
    return true;
  }
  if (name == "CFontEvaluationScreen") {
    EvaluateFontsDialog::RunEvaluateFonts(parent);
    *result = IDOK;
    return true;
  }
  // *result is left untouched here.
  return false;
}

}  // namespace units
