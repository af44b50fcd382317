/*
 * Offers the operator programs from a folder and hands the unit over to the chosen one.
 * RunStartupProgramSelection shows up to two modal dialogs in turn; SwitchToSelection fills the
 * list, and OnOK or OnCancel starts a program through the injected services and then asks for this
 * process to end. Whether the folder passed in was empty fixes a dialog's mode for its whole life:
 * the search pattern, how many names a list needs, and what Esc does.
 */
#include "Kelvor/dialogs/tools/ProgramSelectionDialog.h"

#include <strings.h>

#include <utility>

#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/platform/ProgramSelection.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Process.h"

namespace tools {

namespace {

constexpr UINT kPromptText = 20415;
constexpr UINT kPromptCaption = 20414;
constexpr UINT kUtilityCaption = 20416;
constexpr UINT kOEMCaption = 20417;

template <class... Args>
void Log(const char* format, Args... args) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceDebug, format, args...);
}

}  // namespace

// The colon is refused with the separators, so "c:x.exe" fails although it has no slash. A ".."
// anywhere fails too, even inside "a..b.exe".
bool IsBareProgramName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("\\/:") != std::string::npos) return false;
  return name.find("..") == std::string::npos;
}

SProgramSelectionServices MakeProgramSelectionServices() {
  SProgramSelectionServices services;
  services.m_launch = [](const std::string& path, const std::string& arguments) {
    // The program's own name first, as a command line starts with it, then the argument; the
    // platform splits it into arguments itself, no shell sees it.
    return LaunchProcess(path, "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments));
  };
  services.m_exit = [] { ::ExitProcess(0); };
  services.m_ownPath = [] {
    // Zeroed first, so a query that writes nothing gives an empty string, which equals no path
    // built in OnOK.
    char path[1024] = {};
    ::GetModuleFileName(nullptr, path, sizeof path);
    return std::string(path);
  };
  services.m_installedApplicationPath = [] { return GetInstalledApplicationPath(); };
  return services;
}

// The mode is kept in its own flag because OnInitDialog overwrites an empty m_strFolder with the
// alternative folder.
CSelectEXEDialog::CSelectEXEDialog(const std::string& folder, const std::string& alternativeFolder,
                                   SProgramSelectionServices services, CWnd* parent)
    : CDialog(kDialogId, parent),
      m_bNoFolder(folder.empty()),
      m_strFolder(folder),
      m_strAlternativeFolder(alternativeFolder),
      m_services(std::move(services)) {}

BOOL CSelectEXEDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.SubclassDlgItem(kList, this);
  // The list stays hidden until SwitchToSelection has names for it; until then the prompt is what
  // the operator sees.
  if (m_list.m_hWnd) m_list.ShowWindow(SW_HIDE);
  if (HWND prompt = ::GetDlgItem(m_hWnd, kPrompt)) {
    ::SetWindowText(prompt, LoadResourceString(kPromptText).c_str());
    ::ShowWindow(prompt, SW_SHOW);
  }
  SetWindowText(LoadResourceString(kPromptCaption).c_str());
  if (!m_bNoFolder) {
    m_strPattern = "*.exe";
    // Without candidates there is nothing to ask, so the dialog ends at once and start-up goes on.
    if (!SwitchToSelection()) EndDialog(IDOK);
  } else {
    // No search yet: it waits for Tab and then uses the default pattern "*.auto.exe".
    m_strFolder = m_strAlternativeFolder;
  }
  return TRUE;
}

bool CSelectEXEDialog::SwitchToSelection() {
  Log("Switching to Selection dialog");
  // A further Tab would otherwise add the same names again.
  if (m_bListShown) return false;
  Log("Looking for '%s' in '%s'", m_strPattern.c_str(), m_strFolder.c_str());
  std::vector<std::string> found;
  FindAndAppendFiles(m_strFolder, m_strPattern, found);
  std::vector<std::string> names;
  for (std::string& name : found)
    if (IsBareProgramName(name)) names.push_back(std::move(name));
  // The OEM prompt needs two names, the utilities one: a single "one.auto.exe" gives 1 > 1 and the
  // prompt stays, while a single utility gives 1 > 0 and is listed.
  if (names.size() > (m_bNoFolder ? 1u : 0u) && m_list.m_hWnd) {
    for (const std::string& name : names) m_list.AddString(name.c_str());
    m_list.ShowWindow(SW_SHOW);
    if (HWND prompt = ::GetDlgItem(m_hWnd, kPrompt)) ::ShowWindow(prompt, SW_HIDE);
    SetWindowText(LoadResourceString(m_bNoFolder ? kOEMCaption : kUtilityCaption).c_str());
    // A first selection lets Enter act on a name straight away.
    m_list.SetCurSel(0);
    m_list.SetFocus();
    m_bListShown = true;
    return true;
  }
  Log("No files found.");
  return false;
}

BOOL CSelectEXEDialog::PreTranslateMessage(MSG* message) {
  // Tab is caught on its release and not passed on to the base class.
  if (message->message == WM_KEYUP && message->wParam == VK_TAB) {
    SwitchToSelection();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(message);
}

void CSelectEXEDialog::OnOK() {
  Log("User has pressed Enter");
  if (m_bListShown) {
    const int selected = m_list.GetCurSel();
    CString name;
    // GetCurSel is negative when no row is selected; the name then stays empty and the start below
    // is skipped.
    if (selected >= 0) m_list.GetText(selected, name);
    const std::string path = m_strFolder + "\\" + std::string(name.GetString());
    const std::string own = m_services.m_ownPath ? m_services.m_ownPath() : std::string();
    Log("current module filename : \"%s\"", own.c_str());
    // Case is ignored as in Windows paths. Choosing this very program falls through to EndDialog,
    // so start-up goes on here instead of starting a second copy.
    if (selected >= 0 && strcasecmp(path.c_str(), own.c_str()) != 0) {
      Log("Asking tolvex to execute: %s", path.c_str());
      if (m_services.m_launch && m_services.m_launch(path, "/direct")) {
        Log("Exiting");
        if (m_services.m_exit) m_services.m_exit();
        // Matters for an m_exit that returns: EndDialog(IDOK) below must not follow a successful
        // start.
        return;
      }
      Log("tolvex failed to execute: %s", path.c_str());
      // The dialog stays open, so the operator can choose again.
      return;
    }
  }
  Log("Running...");
  EndDialog(IDOK);
}

void CSelectEXEDialog::OnCancel() {
  Log("User has pressed Esc");
  if (!m_bNoFolder) {
    EndDialog(IDCANCEL);
    return;
  }
  const std::string path = m_services.m_installedApplicationPath ? m_services.m_installedApplicationPath() : "";
  Log("Asking tolvex to execute: %s", path.c_str());
  if (!path.empty() && m_services.m_launch && m_services.m_launch(path, ""))
    Log("tolvex successfully executed: %s", path.c_str());
  else
    Log("tolvex failed to execute: %s", path.c_str());
  // Reached after a failed start as well, unlike in OnOK.
  Log("Exiting");
  if (m_services.m_exit) m_services.m_exit();
}

void RunStartupProgramSelection(const SProgramSelectionFacts& facts, const SProgramSelectionServices& services) {
  if (facts.m_bUtilitySelection) {
    CSelectEXEDialog dialog(facts.m_strDiskFolder + "\\Utilities", facts.m_strRootFolder, services);
    dialog.DoModal();
  }
  // DoModal blocks, so this prompt comes after the utility dialog has closed. The empty folder
  // selects the OEM mode.
  if (facts.m_bOEMPrompt && !facts.m_bDirectSwitch) {
    CSelectEXEDialog dialog(std::string(), facts.m_strRootFolder, services);
    dialog.DoModal();
  }
}

}  // namespace tools
