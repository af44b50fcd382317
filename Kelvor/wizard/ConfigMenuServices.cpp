/*
 * Provides the menu's link to the rest of the program, with harmless default answers and one
 * replaceable instance. The defaults do nothing or return false or empty values, apart from the
 * build date, and several log that the action is not built. A program registers its own object
 * with SetConfigMenuServices, and callers reach it through GetConfigMenuServices.
 */
#include "Kelvor/wizard/ConfigMenuServices.h"

#include "SharedLib/trace/Trace.h"

namespace {

void LogNotBuilt(const std::string& what) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "%s is not in this build yet", what.c_str());
}

// A function-local static is created on first use, so registering works even during static
// initialisation elsewhere.
std::shared_ptr<CConfigMenuServices>& Registered() {
  static std::shared_ptr<CConfigMenuServices> services;
  return services;
}

}  // namespace

// Leaves the facts untouched, so the program-side fields keep the values they already had.
void CConfigMenuServices::FillProgramFacts(SConfigMenuFacts*) {}
std::string CConfigMenuServices::GetSoftwareVersion() { return std::string(); }
std::string CConfigMenuServices::GetOperatingSystemVersion() { return std::string(); }
// The preprocessor fixes this date when this source is compiled, so an incremental build that
// skips it keeps the older date.
std::string CConfigMenuServices::GetBuildDate() { return __DATE__; }
bool CConfigMenuServices::IsShutdownInProgress() { return false; }
bool CConfigMenuServices::IsManagerMode() { return false; }
bool CConfigMenuServices::IsDeveloperMenuEnabled() { return false; }
bool CConfigMenuServices::IsDemonstrationMode() { return false; }
void CConfigMenuServices::BeginReconfiguration(UINT) {}
void CConfigMenuServices::ReloadMachineConfiguration() {}
void CConfigMenuServices::RecreateThreadedModules() {}
void CConfigMenuServices::RestartProgram() { LogNotBuilt("The restart"); }
void CConfigMenuServices::PutControlsToManual() {}
void CConfigMenuServices::ReleaseCANPort() {}
bool CConfigMenuServices::HasDialUpManager() { return false; }
bool CConfigMenuServices::IsDiagnosticsDialogOpen() { return false; }
void CConfigMenuServices::EnableManagerMode() { LogNotBuilt("Manager mode"); }
void CConfigMenuServices::SetSBASTestMode(bool) {}
void CConfigMenuServices::SetTiltMessages(bool) {}
void CConfigMenuServices::ResetControlsSectionToDefaults() { LogNotBuilt("The controls section reset"); }
void CConfigMenuServices::StartShutdown() { LogNotBuilt("The shutdown"); }
bool CConfigMenuServices::IsValveCalibrated() { return false; }
void CConfigMenuServices::ResetZB655State() {}
bool CConfigMenuServices::AreMachineMeasurementsMissing() { return false; }
bool CConfigMenuServices::RunOptionsDialog(std::vector<BYTE>*) {
  LogNotBuilt("COptionsConfigDialog");
  // False reports no result, and the caller's bytes stay unchanged.
  return false;
}
void CConfigMenuServices::FitChildControlToClient(bool) {}
bool CConfigMenuServices::IsChildControlInSecondMode() { return false; }

// Passing null brings the defaults back.
void SetConfigMenuServices(std::shared_ptr<CConfigMenuServices> services) { Registered() = std::move(services); }

CConfigMenuServices& GetConfigMenuServices() {
  static CConfigMenuServices defaults;
  // The reference carries no ownership, so fetch it anew after SetConfigMenuServices instead of
  // keeping it.
  return Registered() ? *Registered() : defaults;
}
