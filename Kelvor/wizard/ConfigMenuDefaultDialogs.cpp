// The default services' dialog runs (CConfigMenuServices::RunDialog): the settings file dialogs,
// which live with the menu, run here; any other name is not in this build. Apart from the other
// defaults, as these dialogs call back into the services.

#include "Kelvor/wizard/ConfigMenuServices.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "Kelvor/wizard/SettingsFileDialogs.h"
#include "SharedLib/trace/Trace.h"

INT_PTR CConfigMenuServices::RunDialog(const std::string& name, int) {
  if (name == "CSaveSettingsDialog") return OpenSaveSettingsDialog(*this, GetProgramOperatorOptions());
  if (name == "CRestoreSettingsDialog") return OpenRestoreSettingsDialog(*this, GetProgramOperatorOptions());
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "%s is not in this build yet", name.c_str());
  return -1;
}
