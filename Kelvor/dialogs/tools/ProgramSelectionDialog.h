#pragma once
// Early in start-up the program can hand the unit to another program: a utility from the
// utilities folder, or an OEM application ("*.auto.exe") in the root folder. The dialog asks the
// operator and starts the chosen program only on the operator's OK (or, at the OEM prompt, the
// unit's installed application on Esc), never by itself. Only bare file names listed from the
// folder are offered (no separators, no ".."), and a program is started directly with its one
// argument, never through a shell; each start is logged with its path. Once a program started,
// this process ends. UI thread only.

#include <functional>
#include <string>
#include <vector>

#include "host/mfc/Ctrls.h"
#include "host/mfc/Dialog.h"

namespace tools {

// What the dialog asks of the platform; the program's services are MakeProgramSelectionServices.
struct SProgramSelectionServices {
  // Starts the program at `path` with the command-line text `arguments`; false when it did not
  // start.
  std::function<bool(const std::string& path, const std::string& arguments)> m_launch;
  // Ends this process with exit code 0 (the program's own services never return).
  std::function<void()> m_exit;
  std::function<std::string()> m_ownPath;  // this program's executable, a Windows path
  std::function<std::string()> m_installedApplicationPath;
};
SProgramSelectionServices MakeProgramSelectionServices();

// A name the folder listing gave that may be started: a bare name, no folder parts.
bool IsBareProgramName(const std::string& name);

class CSelectEXEDialog : public CDialog {
 public:
  static constexpr UINT kDialogId = 20345;
  static constexpr int kList = 20345;
  static constexpr int kPrompt = 20150;
  static constexpr DWORD kLaunchTimeLimitMs = 20000;

  // An empty folder: the OEM prompt over the alternative folder (the root folder); otherwise the
  // utilities in the folder.
  CSelectEXEDialog(const std::string& folder, const std::string& alternativeFolder, SProgramSelectionServices services,
                   CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* message) override;

  // Fills and shows the list; whether it is shown now.
  bool SwitchToSelection();
  bool IsListShown() const { return m_bListShown; }
  CListBox& GetList() { return m_list; }

 private:
  CListBox m_list;
  bool m_bListShown = false;
  bool m_bNoFolder;
  std::string m_strFolder;
  std::string m_strPattern = "*.auto.exe";
  std::string m_strAlternativeFolder;
  SProgramSelectionServices m_services;
};

// The start-up step: the utility selection when both of its platform answers are yes, then the
// OEM prompt when its answer is yes and the command line had no "direct" switch. Start-up goes
// on after it unless a started program ended this process.
struct SProgramSelectionFacts {
  bool m_bUtilitySelection = false;
  bool m_bOEMPrompt = false;
  bool m_bDirectSwitch = false;
  std::string m_strDiskFolder;  // root folder + "\_Disk"
  std::string m_strRootFolder;
};
void RunStartupProgramSelection(const SProgramSelectionFacts& facts, const SProgramSelectionServices& services);

}  // namespace tools
