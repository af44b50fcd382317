/*
 * Runs the tool screens the shell asks for and collects the system types one of them offers.
 * RunToolDialog picks a modal dialog by comparing its class name; the favourite modes take another
 * way in, through the runner that RegisterToolDialogs installs.
 */
#include "Kelvor/app/ToolDialogs.h"

#include "Kelvor/dialogs/tools/PlanViewOptionsDialog.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/sync/SharedOperations.h"

tools::SModeFavouritesFacts ReadModeFavouritesFacts() {
  tools::SModeFavouritesFacts facts;
  const int machineType = ReadMachineType();
  const CDeviceSet present = GetPresentDevices();
  const std::shared_ptr<const CMachine> machine = GetMachine();
  // With no machine loaded the configured set is empty, and both searches below still run on the
  // devices present.
  const CDeviceSet configured = machine ? machine->m_devices : CDeviceSet();
  facts.m_available = ListUsable3DSystemTypes(machineType, present, configured);
  facts.m_nMachineSystemType = FindBest2DSystemType(machineType, present, configured);
  facts.m_nCurrent = GetSystemType();
  facts.m_name = [](int systemType) { return GetSystemTypeShortText(systemType); };
  return facts;
}

void RegisterToolDialogs() {
  // The reader function itself is handed over, not a set of facts taken at registration.
  SetModeFavouritesDialogRunner(
      [](int* selected) { return tools::RunModeFavourites(ReadModeFavouritesFacts, selected); });
}

std::optional<INT_PTR> RunToolDialog(const std::string& name, int /*argument*/) {
  if (name == "COperatingHoursDialog") {
    // The details only where the configuration allows automatic control.
    return tools::COperatingHoursDialog(QueryControlsState(0) != 0, tools::ReadOperatingMinutes).DoModal();
  }
  if (name == "CConfigurePlanViewDialog") return tools::RunPlanViewOptions();
  return std::nullopt;
}
