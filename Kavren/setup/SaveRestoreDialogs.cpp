/*
 * Proposes, checks and writes named copies of the settings in the root folder, and offers the
 * saved ones for restoring. Saving starts from a base name and the next number after it; on OK the
 * typed text is trimmed and checked, then tested against existing files, and only then written. A
 * refusal at any of these stages leaves the dialog open. Restoring lists files of the same folder
 * and extension, so a listed title with the extension put back gives the path for the restore
 * function. An empty list leads to a question, and a storage card event can fill the list anew.
 */
#include "Kavren/setup/SaveRestoreDialogs.h"

#include <strings.h>
#include <charconv>

#include <cctype>
#include <cstdio>
#include <vector>

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/SettingsFile.h"
#include "Kavren/setup/SetupCommon.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/StorageCardMessageBox.h"
#include "host/file/FileSystem.h"
#include "host/mfc/Dialog.h"
#include "settings/AppSettings.h"

namespace setup {

namespace {

constexpr UINT kNameClasses = eClassSpace | eClassUpper | eClassDigits;  // 11
constexpr const char* kExtension = ".persist";
constexpr UINT kValueError = 20300, kContinue = 20509;

// Letters, digits and blanks only: no separator, dot or other character that could take the
// file out of the root folder or change its kind.
bool HasOnlyNameCharacters(const std::string& name) {
  // The unsigned char matters: std::isalnum is undefined for negative values, which a plain char
  // above 127 can give. An empty name passes, so callers test for that first.
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != ' ') return false;
  return true;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  // After the test above a last non-blank character must exist. For "  SITE 4  " the first is at 2
  // and the last at 7, so 7 - 2 + 1 = 6 characters are taken.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string RootPath(const std::string& fileName) { return GetRootFolder() + "\\" + fileName; }

std::vector<std::string> FindSettingsFiles(const std::string& pattern) {
  std::vector<std::string> names;
  FindAndAppendFiles(GetRootFolder(), pattern, names);
  return names;
}

}  // namespace

std::string GetSettingsFileBaseName() {
  const std::string name = kavren::GetPavingKeys().MachineName.GetValue();
  // The machine's name is outside text: it is used only when a typed name could be the same.
  if (!Trim(name).empty() && HasOnlyNameCharacters(name) && name.size() <= kMaximumSettingsNameLength) return name;
  switch (kavren::GetPavingKeys().MachineType.GetValue()) {
    case kavren::eKerbAndGutterMachine: return Text(88);
    case kavren::ePaver: return Text(369);
    default: return std::string();
  }
}

int NextFileNumber(const std::string& base) {
  int largest = 0;
  for (const std::string& name : FindSettingsFiles(base + "*" + kExtension)) {
    // This comparison minds case, so "paving machine 30" does not count for the base "PAVING
    // MACHINE" even where the file search returned it.
    if (name.compare(0, base.size(), base) != 0) continue;
    // The number is the first run of digits after the base, not in the whole name: a base that
    // holds a digit of its own ("PAVER 2") would otherwise give that digit for every file and
    // propose a name that is already saved. Without a base the name must start with a non-digit.
    const std::string rest = name.substr(base.size());
    const size_t digit = rest.find_first_of("0123456789");
    if (digit == std::string::npos || (base.empty() && digit == 0)) continue;
    int number = 0;
    // Reading stops at the first non-digit: " 07.persist" gives 7. A run of digits too large for
    // int sets an error, and that file is passed over.
    const auto [end, error] = std::from_chars(rest.data() + digit, rest.data() + rest.size(), number);
    if (error == std::errc() && number > largest) largest = number;
  }
  return largest + 1;
}

// ---- save ----

CSaveConfigurationDialog::CSaveConfigurationDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {}

void CSaveConfigurationDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kEdit, m_edit);
}

void CSaveConfigurationDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  ::SetDlgItemText(m_hWnd, kGroup, Text(242).c_str());
  const std::string base = GetSettingsFileBaseName();
  char number[16];
  // %02d is a least width: 8 becomes "08" and 123 stays "123".
  std::snprintf(number, sizeof number, "%02d", NextFileNumber(base));
  m_strInitial = base + " " + number;
  m_edit.SetCharacterClasses(kNameClasses);
  m_edit.SetText(m_strInitial);
  m_edit.SetFocus();
  const LPARAM end = static_cast<LPARAM>(m_strInitial.size());
  m_edit.SendMessage(EM_SETSEL, static_cast<WPARAM>(end), end);
}

bool CSaveConfigurationDialog::ValidateFileName(std::string& name) {
  // Trimmed first, so that the tests below judge the name as it will be saved; blanks around it do
  // not count towards the 80 characters.
  name = Trim(name);
  if (name.empty()) {
    ShowMessageBox(kValueError, 20301, kContinue);
    return false;
  }
  if (name.size() > kMaximumSettingsNameLength) {
    ShowMessageBox(kValueError, 20302, kContinue);
    return false;
  }
  if (!HasOnlyNameCharacters(name)) {
    ShowMessageBox(kValueError, 4191, kContinue);
    return false;
  }
  return true;
}

bool CSaveConfigurationDialog::CheckFileDoesNotExist(const std::string& path) {
  const DWORD attributes = ::GetFileAttributes(path.c_str());
  // A folder counts as no file here; SaveSettingsFile looks for it again and reports it with a
  // different message.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  ShowMessageBoxStrings(Text(kValueError), Text(20303), Text(20304) + Text(kContinue));
  return false;
}

bool CSaveConfigurationDialog::SaveSettingsFile() {
  // Large enough above the 80-character limit that an 81-character name arrives whole and is
  // refused instead of being cut to fit.
  char text[256] = {};
  ::GetDlgItemText(m_hWnd, kEdit, text, sizeof text);
  std::string name = text;
  if (!ValidateFileName(name)) return false;
  const std::string fileName = name + kExtension;
  const std::string path = RootPath(fileName);
  if (!CheckFileDoesNotExist(path)) return false;
  // A folder of that name is no file to write: the save would move the folder aside.
  const DWORD attributes = ::GetFileAttributes(path.c_str());
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folder || !kavren::SavePersistentSettings(PavingStore(), path)) {
    ShowMessageBoxStrings(Text(20060), Text(20298), Text(20299) + Text(kContinue));
    return false;
  }
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Configuration saved to data card as \"%s\"",
             fileName.c_str());
  return true;
}

void CSaveConfigurationDialog::OnOK() {
  if (!SaveSettingsFile()) return;
  PumpDialogMessages(this);
  CQM_SoftkeyDialog::OnOK();
}

void CSaveConfigurationDialog::OnCancel() {
  char text[256] = {};
  ::GetDlgItemText(m_hWnd, kEdit, text, sizeof text);
  // Case is ignored, and the question is put only when the text differs. Any answer but IDOK keeps
  // the dialog open.
  if (strcasecmp(text, m_strInitial.c_str()) != 0 && ShowMessageBox(20102, 20103, 20104) != IDOK) return;
  CQM_SoftkeyDialog::OnCancel();
}

// ---- restore ----

CRestoreConfigurationDialog::CRestoreConfigurationDialog(CWnd* parent, std::function<void(const std::string&)> restore)
    : CSubscribingDialog(kDialogId, parent), m_restore(std::move(restore)) {}

int CRestoreConfigurationDialog::GetCount() const {
  return static_cast<int>(::SendDlgItemMessage(m_hWnd, kList, LB_GETCOUNT, 0, 0));
}

// Empties the list first, so a refill does not double the names. It selects nothing; the callers
// set the selection afterwards.
void CRestoreConfigurationDialog::FillFileList() {
  ::SendDlgItemMessage(m_hWnd, kList, LB_RESETCONTENT, 0, 0);
  for (const std::string& name : FindSettingsFiles(std::string("*") + kExtension)) {
    std::string title = name;
    if (const size_t slash = title.find_last_of('\\'); slash != std::string::npos) title = title.substr(slash + 1);
    // Cuts at the last dot only: "A V1.5.persist" becomes "A V1.5". OnOK puts the extension back,
    // so the rest of the name must stay as it is.
    if (const size_t dot = title.find_last_of('.'); dot != std::string::npos) title = title.substr(0, dot);
    ::SendDlgItemMessage(m_hWnd, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
  }
}

void CRestoreConfigurationDialog::PromptForFiles() {
  const int answer = ShowStorageCardMessageBox(20062, 20063, 20052, nullptr, true);
  switch (answer) {
    // Answer 1 looks again and closes the dialog if there is still no file, so the question is not
    // repeated.
    case 1:
      FillFileList();
      if (GetCount() > 0)
        ::SendDlgItemMessage(m_hWnd, kList, LB_SETCURSEL, 0, 0);
      else
        CQM_SoftkeyDialog::OnCancel();
      break;
    case 2: CQM_SoftkeyDialog::OnCancel(); break;
    // The dialog stays open with its list as it is; a storage card event can still fill it.
    case 3: break;
    default: ::SendDlgItemMessage(m_hWnd, kList, LB_SETCURSEL, 0, 0); break;
  }
}

void CRestoreConfigurationDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  ::SetDlgItemText(m_hWnd, kPrompt, Text(20297).c_str());
  FillFileList();
  if (GetCount() > 0)
    ::SendDlgItemMessage(m_hWnd, kList, LB_SETCURSEL, 0, 0);
  else
    PromptForFiles();
}

void CRestoreConfigurationDialog::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) {
  if (!event || event->m_nKind != CRemovableStorageDeviceEvent::kCardAvailable) return;
  FillFileList();
  if (GetCount() > 0)
    ::SendDlgItemMessage(m_hWnd, kList, LB_SETCURSEL, 0, 0);
  else
    PromptForFiles();
}

void CRestoreConfigurationDialog::OnOK() {
  const int selected = static_cast<int>(::SendDlgItemMessage(m_hWnd, kList, LB_GETCURSEL, 0, 0));
  // With nothing selected LB_GETCURSEL gives -1; OK then closes the dialog without a restore.
  if (selected >= 0) {
    char title[512] = {};
    ::SendDlgItemMessage(m_hWnd, kList, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(title));
    if (HWND prompt = ::GetDlgItem(m_hWnd, kPrompt)) ::ShowWindow(prompt, SW_HIDE);
    // The list takes no input while m_restore runs, which happens before the dialog closes.
    if (HWND list = ::GetDlgItem(m_hWnd, kList)) ::EnableWindow(list, FALSE);
    if (m_restore) m_restore(RootPath(std::string(title) + kExtension));
  }
  CQM_SoftkeyDialog::OnOK();
}

}  // namespace setup
