#pragma once
// The set-up menu in the running program: the operator options list (loaded from the settings,
// registered as the program's options for the run screen's keys, the configuration lists and the
// shared option test) and the answers the menu asks of the application object. Made with the
// main window's host, after the settings are initialised; UI thread.

#include <memory>

class CKelvorApp;
class COperatorOptions;
class CKelvorConfigMenuServices;

class CKelvorSetupMenu {
 public:
  explicit CKelvorSetupMenu(CKelvorApp& app);
  ~CKelvorSetupMenu();
  CKelvorSetupMenu(const CKelvorSetupMenu&) = delete;
  CKelvorSetupMenu& operator=(const CKelvorSetupMenu&) = delete;

  // Opens the menu modally, running the command first when it is not 0.
  void Run(int initialCommand);
  // The machine configuration changed: the options' machine defaults follow.
  void OnMachineChanged();

  COperatorOptions& GetOptions() { return *m_pOptions; }

 private:
  CKelvorApp& m_app;
  std::unique_ptr<COperatorOptions> m_pOptions;
  std::shared_ptr<CKelvorConfigMenuServices> m_pServices;
};
