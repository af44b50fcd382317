#pragma once
// "Machine Settings": the summary of the machine the paving program runs on and the wizard that
// edits it (name, machine type, the kerb-and-gutter model, mould side and sideshift, the paver's
// mast type, mast position and 2D machine control). The pages work on one working copy, so a
// choice on an earlier page decides which later pages apply; nothing is written until the
// Finished page, which writes the working copy, lets the program rebuild its modules and
// announces configuration change 6. Cancelling leaves every setting as it was. UI thread only.

#include <functional>
#include <string>

class CWnd;

namespace kavren::setup {

// The wizard's working copy of the machine settings.
struct CMachineWizardSettings {
  std::string m_strName;
  int m_nMachineType = 1;
  int m_nModel = 0;
  bool m_bMoldSideLeft = false;
  bool m_bSideshift = true;
  int m_nMastType = 2;
  int m_nMastPosition = 1;
  int m_nLeftMastPosition = 1;
  int m_nRightMastPosition = 1;
  int m_nMachineControl = 1;
  int m_nLightbarType = 0;

  // From the settings store; the fields of the other machine type keep their start values.
  static CMachineWizardSettings Load();
  // Writes the working copy: a changed machine type first returns every machine setting to its
  // default, then the type's own keys are written.
  void Commit() const;
};

// The texts of the values, as the pages list them and the summary shows them.
std::string MachineTypeText(int type);
unsigned MachineModelTextId(int model);
std::string MachineModelText(int model);
std::string MoldSideText(bool left);
std::string SideshiftText(bool sideshift);
std::string MastTypeText(int mastType);
std::string MastPositionText(int position);
std::string MachineControlInterfaceText(int machineControl);

// Runs the wizard from its first page; true when it finished (and so wrote).
bool RunMachineSetupWizard(CWnd* parent = nullptr);
// The configuration menu's "Machine Settings": the summary with its "Edit\nMachine" key.
void ShowMachineSettingsSummary(CWnd* parent = nullptr);

// What the program does once the new machine settings are written: it rebuilds its modules and
// windows for the configuration. Without a handler the wizard only logs it.
void SetRebuildForConfigurationHandler(std::function<void()> handler);

}  // namespace kavren::setup
