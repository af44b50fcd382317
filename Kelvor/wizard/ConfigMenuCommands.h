#pragma once
// The set-up menu's dispatcher: one command id (the string id of the item's text, or a small id
// of the developer page) to the dialog it opens, with its arguments and conditions, or to its
// direct action. Dialogs of other subsystems open by name through the menu's services; a name
// whose dialog is not in this build is logged and nothing happens. UI thread, inside the open
// menu.

#include "Kelvor/wizard/ConfigMenuPages.h"

class CConfigMenuServices;
class COperatorOptions;

enum class EMenuCommandResult {
  eReturnToMenu,              // the menu rebuilds its current page
  eCloseMenu,                 // the menu ends with IDOK
  eReinitialiseInstallation,  // the operator options changed: the menu starts again on Installation
  eUpdateSystemTypeKey,       // a restore left the system type to be read again
  eNothing,                   // no such command, or one that refused
};

// The dialog a command opens, by command id; null for a direct action or no command. The names
// are the dialog classes the program knows them by.
const char* GetCommandDialogName(int command, const SConfigMenuFacts& facts, UINT brandBladeFocus, UINT brandBladeWear);

class CConfigMenuCommands {
 public:
  CConfigMenuCommands(CConfigMenuServices& services, COperatorOptions* options)
      : m_services(services), m_pOptions(options) {}

  // Logs "CConfigMenuDialog::ExecuteDialog(%i)" and carries the command out.
  EMenuCommandResult Execute(int command, const SConfigMenuFacts& facts);
  // The brand's string ids of the blade focus and blade wear items (3262, 1459 by default).
  void SetBrandStringIds(UINT bladeFocus, UINT bladeWear) {
    m_nBrandBladeFocus = bladeFocus;
    m_nBrandBladeWear = bladeWear;
  }

 private:
  EMenuCommandResult RunDeveloperCommand(int command, const SConfigMenuFacts& facts, bool* handled);
  EMenuCommandResult ValveSpeed(const SConfigMenuFacts& facts);
  EMenuCommandResult EditOperatorOptions();
  EMenuCommandResult SwitchTindrell(bool disable);

  CConfigMenuServices& m_services;
  COperatorOptions* m_pOptions;
  UINT m_nBrandBladeFocus = 3262;
  UINT m_nBrandBladeWear = 1459;
};
