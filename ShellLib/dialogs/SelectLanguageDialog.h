#pragma once
// "Select Language": the language packages of the languages folder (the root folder's
// "Languages" unless the program keeps its packages elsewhere), each shown by the name its manifest gives, and the
// operator's pick stored as the program's "SelectedLanguage" before the program restarts in it.
//
// A package is data only: a zip with its manifest and resource bundle, which the host's package
// reader reads in place (it is never unpacked, and nothing of it runs). Only plain file names
// directly in the languages folder are listed, a package the reader refuses is left out, and
// nothing in the folder is deleted. "SelectedLanguage" holds the package's file name; empty or
// "*" means the built-in resources. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/CustomList.h"

namespace units {

struct SLanguagePackage {
  std::string m_strName;  // as the manifest gives it
  std::string m_strFile;  // the file name in the languages folder
};

// The languages folder with a trailing backslash.
std::string GetLanguagesFolder();
// The packages of the folder the reader takes, in ordinal order of their names.
std::vector<SLanguagePackage> ListLanguagePackages(const std::string& folder);
// The row preselected for the stored choice: the package of that file name; with none stored,
// the one named "English"; otherwise the first. -1 for an empty list.
int PreselectLanguage(const std::vector<SLanguagePackage>& packages, const std::string& current);

// What happens after a pick: the application stores the choice and restarts the program. The
// change goes to the application's language handler; the restart is asked through this action.
void SetLanguageRestartAction(std::function<void()> action);

class CSelectLanguageDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 20194;
  static constexpr int kList = 20195;

  // folder: where the program keeps its packages, with a trailing backslash.
  explicit CSelectLanguageDialog(std::string currentLibrary, CWnd* parent = nullptr,
                                 std::string folder = GetLanguagesFolder());
  ~CSelectLanguageDialog() override;

  void OnAfterInit() override;
  void OnOK() override;

  const std::vector<SLanguagePackage>& GetPackages() const { return m_packages; }
  // The row selected now, -1 for none.
  int GetSelectedRow() const;
  void SelectRow(int row);
  CCustomList& GetList() { return m_list; }

 private:
  std::string m_strCurrent;
  std::string m_strFolder;
  std::vector<SLanguagePackage> m_packages;
  CCustomList m_list;
  std::unique_ptr<CActionMessageWindow> m_pMessage;  // the progress of a pick
};

// Opened by configuration menu command 20198 with the stored "SelectedLanguage".
INT_PTR RunSelectLanguageDialog(const std::string& currentLibrary, CWnd* parent,
                                const std::string& folder = GetLanguagesFolder());

}  // namespace units
