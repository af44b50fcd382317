/*
 * Lets the operator pick a language package from a folder of zip files and passes the pick on.
 * OnAfterInit lists the packages, adds one row for each in the same order and preselects one, so a
 * row number is also an index into m_packages. OnOK publishes the chosen file name synchronously,
 * then runs the process-wide restart action, then closes the dialog. That order matters, because
 * the restart relies on the choice being stored already.
 */
#include "ShellLib/dialogs/SelectLanguageDialog.h"

#include <algorithm>
#include <utility>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/Path.h"
#include "host/mfc/String.h"
#include "host/resources/ResourceModule.h"

namespace units {

namespace {

using CLanguageChangeMessage = CTypeTaggedMessage<CLanguageChangeTagClass, CString>;
constexpr int kMinimumHeight = 16;
constexpr UINT kInstallingText = 20510;
constexpr UINT kRestartingText = 20197;

// A local static is built on first use, so the action can be set even while other globals are
// still being initialised.
std::function<void()>& RestartAction() {
  static std::function<void()> action;
  return action;
}

// One row: the package's name, highlighted when selected.
class CLanguageItem : public CCustomListItem {
 public:
  explicit CLanguageItem(std::string name) : m_strName(std::move(name)) {}
  int GetHeight() override { return kMinimumHeight + 4; }
  // Paints the whole row each time. The text background is set to the fill colour so that the text
  // does not stand in a box of another colour.
  void Draw(HDC dc, const CRect& item, const CRect& /*clip*/) override {
    const COLORREF back = ::GetSysColor(m_bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF text = ::GetSysColor(m_bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    HBRUSH brush = ::CreateSolidBrush(back);
    RECT rect = item;
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
    ::SetBkColor(dc, back);
    ::SetTextColor(dc, text);
    RECT textRect = rect;
    textRect.left += 8;
    ::DrawText(dc, m_strName.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // DrawFocusRect inverts pixels, so a second call on the same spot would erase the frame; the
    // fill above prevents that on a repaint.
    if (m_bSelected) ::DrawFocusRect(dc, &rect);
  }
  bool RefreshRect(const CRect&) override { return false; }
  bool OnMouse(const CRect&, int, int, UINT) override { return false; }
  bool IsSelected() override { return m_bSelected; }
  bool IsSelectable() override { return true; }
  // Only records the state. The repaint comes from SelectRow, which invalidates the list window.
  void SetSelected(bool selected) override { m_bSelected = selected; }
  std::string GetText() override { return m_strName; }

 private:
  std::string m_strName;
  bool m_bSelected = false;
};

}  // namespace

std::string GetLanguagesFolder() { return GetRootFolder() + "\\Languages\\"; }

std::vector<SLanguagePackage> ListLanguagePackages(const std::string& folder) {
  std::vector<std::string> names;
  CQM_FindAndAppendFiles_t<std::vector<std::string>> finder(names);
  // Drops one trailing backslash, so "C:\Languages\" is searched as "C:\Languages". The empty test
  // comes first because back() must not be called on an empty string.
  finder.FindFiles(folder.substr(0, folder.size() - (folder.empty() || folder.back() != '\\' ? 0 : 1)), "*.zip", false);
  std::vector<SLanguagePackage> packages;
  for (const std::string& name : names) {
    // A plain name directly in the folder, nothing that could lead outside it.
    std::string confined;
    if (name.find_first_of("\\/:") != std::string::npos || !host::ConfinePath(folder, name, &confined)) continue;
    // The list needs only the name: the bundle is read when the package is chosen.
    std::string packageName = host::ReadLanguagePackageName(host::MapPath(confined).c_str());
    // An empty name means the reader did not accept the file, so it gets no row.
    if (packageName.empty()) continue;
    packages.push_back({std::move(packageName), name});
  }
  // The comparison is by character code, so "Zulu" sorts before "english". Packages with equal
  // names keep the order in which they were found.
  std::stable_sort(packages.begin(), packages.end(),
                   [](const SLanguagePackage& a, const SLanguagePackage& b) { return a.m_strName < b.m_strName; });
  return packages;
}

int PreselectLanguage(const std::vector<SLanguagePackage>& packages, const std::string& current) {
  if (packages.empty()) return -1;
  int chosen = -1;
  for (size_t i = 0; i < packages.size(); ++i) {
    // There is no early exit, so the last match wins. With files a.zip and b.zip, a stored "b.zip"
    // gives row 1, while a stored "c.zip" matches nothing and gives row 0, even if another row is
    // named "English".
    if (current.empty() ? packages[i].m_strName == "English" : packages[i].m_strFile == current)
      chosen = static_cast<int>(i);
  }
  return chosen < 0 ? 0 : chosen;
}

void SetLanguageRestartAction(std::function<void()> action) { RestartAction() = std::move(action); }

// ---- The dialog ----

CSelectLanguageDialog::CSelectLanguageDialog(std::string currentLibrary, CWnd* parent, std::string folder)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_strCurrent(std::move(currentLibrary)),
      m_strFolder(std::move(folder)),
      m_list(::GetSysColor(COLOR_WINDOW)) {
  // The template's list control is of this class (a repeated registration changes nothing).
  RegisterCustomListWindowClass();
}

CSelectLanguageDialog::~CSelectLanguageDialog() = default;

void CSelectLanguageDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  GetDialogSheet().SetWindowText("Select Language");
  if (HWND window = ::GetDlgItem(m_hWnd, kList)) m_list.Attach(window);
  m_packages = ListLanguagePackages(m_strFolder);
  // With nothing to choose from, the dialog ends as cancelled before any row is added.
  if (m_packages.empty()) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "No language packages found in %s",
                        m_strFolder.c_str());
    GetDialogSheet().EndDialog(IDCANCEL);
    return;
  }
  for (const SLanguagePackage& package : m_packages) m_list.AddItem(std::make_unique<CLanguageItem>(package.m_strName));
  SelectRow(PreselectLanguage(m_packages, m_strCurrent));
  if (m_list.GetWindow()) ::SetFocus(m_list.GetWindow());
}

int CSelectLanguageDialog::GetSelectedRow() const {
  for (int i = 0; i < m_list.GetItemCount(); ++i)
    if (m_list.GetItem(i)->IsSelected()) return i;
  return -1;
}

void CSelectLanguageDialog::SelectRow(int row) {
  // Visits every item, so at most one stays selected; a row outside the list, such as -1, clears
  // the selection.
  for (int i = 0; i < m_list.GetItemCount(); ++i) m_list.GetItem(i)->SetSelected(i == row);
  if (row >= 0 && row < m_list.GetItemCount() && m_list.GetWindow()) {
    m_list.EnsureVisible(row);
    ::InvalidateRect(m_list.GetWindow(), nullptr, FALSE);
  }
}

void CSelectLanguageDialog::OnOK() {
  const int row = GetSelectedRow();
  // Returning before the base OnOK leaves the dialog open when no row is selected.
  if (row < 0 || row >= static_cast<int>(m_packages.size())) return;
  // Held as a member so that the message window outlives this method and stays until the dialog
  // object goes.
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
  m_pMessage->ShowText(kInstallingText);
  // Synchronous: the application has stored the choice when this returns.
  auto change = std::make_shared<CLanguageChangeMessage>();
  // The file name is sent, not the displayed name, because PreselectLanguage compares file names
  // the next time.
  change->m_Value = CString(m_packages[row].m_strFile.c_str());
  (new CMessage<CLanguageChangeMessage>(std::shared_ptr<const CLanguageChangeMessage>(change)))->PublishSynchronous();
  m_pMessage->ShowText(kRestartingText);
  // Calling an unset action would throw. Without one the choice is still published and the dialog
  // just closes.
  if (RestartAction()) RestartAction()();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

INT_PTR RunSelectLanguageDialog(const std::string& currentLibrary, CWnd* parent, const std::string& folder) {
  CSelectLanguageDialog dialog(currentLibrary, parent, folder);
  return dialog.DoModal();
}

}  // namespace units
