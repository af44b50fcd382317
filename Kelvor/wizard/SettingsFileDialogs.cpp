/*
 * Proposes, checks, saves and restores named settings files and runs the modal dialogs around
 * those steps. The operator options lead either to the kind list, whose OK opens the file dialog,
 * or straight to the file dialog, which hands the typed or selected title to the save or the
 * restore. A restore replaces registry values first, then rebuilds the sections and reloads the
 * machine, and reads settings back after that. Root folder, title and the extension of the kind
 * make up the path, so one title can exist once for each kind.
 */
#include "Kelvor/wizard/SettingsFileDialogs.h"

#include <strings.h>
#include <algorithm>
#include <cstdlib>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/ConfigMenuPages.h"
#include "Kelvor/wizard/ConfigMenuServices.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "Kelvor/wizard/RegistryValueSnapshot.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/StorageCardMessageBox.h"
#include "host/controls/Controls.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "settings/RegistryHelpers.h"
#include "settings/access/ConfigurationFile.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/ProgramFacts.h"

namespace {

// Kind of the last restore that was opened. It is written before the file dialog runs, so it holds
// that kind even when the operator then cancels.
int g_nLastRestoreMode = 0;

// CheckSettingsFileName returns this text and CSettingsFileDialog::OnOK compares the refusal with
// it to pick its advice, so both must keep using the one constant.
const char kExistingFileText[] = "A settings file with that name already exists on the data card.";

template <class... A>
void Log(LONG level, const char* format, A... args) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, args...);
}

// Cuts blanks off both ends and keeps those inside. Only the space character counts: a tab stays
// in the name and is refused later as a control character.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  // With nothing but blanks there is no first character to keep; substr would throw if it were
  // given npos as its start.
  if (first == std::string::npos) return std::string();
  // In "  AB " the first kept index is 2 and the last is 3, so 3 - 2 + 1 = 2 characters are taken.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Codes 23 and 38 share a word, so unnamed machines of both types number their files in one
// series. A code without a case gives an empty string and not null, because the caller builds a
// std::string from the result.
const char* TypeWord(int type) {
  switch (type) {
    case 23:
    case 38: return "DOZER";
    case 24: return "GRADER";
    case 25: return "EXCAVATOR";
    case 26: return "MOTOR SCRAPER";
    case 27: return "TOWED SCRAPER";
    case 28: return "CARRY-ALL SCRAPER";
    case 29: return "RUBBER TIRE DOZER";
    case 30: return "WHEEL LOADER";
    case 31: return "WHEEL TRACTOR";
    case 32: return "SOIL COMPACTOR";
    case 33: return "SUPERVISOR'S TRUCK";
    case 34: return "GENERIC";
    case 36: return "MILL-PLANER";
    case 37: return "BACKHOELOADER";
    case 39: return "ASPHALT COMPACTOR";
    default: return "";
  }
}

// Strips the last extension only, so "A.B.MCH" is listed as "A.B". RestoreSettingsFileNamed adds
// the extension of the kind again to get back to the file.
std::vector<std::string> FileTitles(int kind) {
  std::vector<std::string> names, titles;
  FindAndAppendFiles(GetRootFolder(), std::string("*") + GetSettingsFileExtension(kind), names);
  for (const std::string& name : names) {
    const size_t dot = name.rfind('.');
    titles.push_back(dot == std::string::npos ? name : name.substr(0, dot));
  }
  // The order is by bytes and not by number: "GRADER 10" comes before "GRADER 9".
  std::sort(titles.begin(), titles.end());
  return titles;
}

std::string MachineName() { return ReadString(ESection::eMachineApplication, regid::MachineApplication::MachineName); }

}  // namespace

// A kind other than eDisplaySettingsFile is treated as machine settings, here and in
// GetSettingsFileNamePrefix.
const char* GetSettingsFileExtension(int kind) { return kind == eDisplaySettingsFile ? ".DSP" : ".MCH"; }

std::string GetSettingsFileNamePrefix(int kind) {
  if (kind == eDisplaySettingsFile) return "DISPLAY";
  const std::string name = MachineName();
  return name.empty() ? TypeWord(ReadStoredMachineType()) : name;
}

// Takes the highest number behind the prefix plus one and fills no gaps: files 02 and 05 lead to
// 06. Without a numbered file next stays 1.
std::string ProposeSettingsFileName(int kind) {
  const std::string prefix = GetSettingsFileNamePrefix(kind);
  std::vector<std::string> names;
  FindAndAppendFiles(GetRootFolder(), prefix + "*" + GetSettingsFileExtension(kind), names);
  int next = 1;
  for (const std::string& name : names) {
    const std::string title = name.substr(0, name.rfind('.'));
    // Besides dropping foreign names, this makes sure the title is at least as long as the prefix,
    // so the offset in the next statement stays inside the string.
    if (strncasecmp(title.c_str(), prefix.c_str(), prefix.size()) != 0) continue;
    // atoi skips leading blanks and stops at the first character that is no digit: " 07" yields 7
    // and raises next to 8, while " SPARE" yields 0 and asks for no more than 1.
    next = std::max(next, std::atoi(title.c_str() + prefix.size()) + 1);
  }
  char number[16];
  // The width is a minimum: 7 becomes "07" and 123 stays "123".
  std::snprintf(number, sizeof number, "%02d", next);
  return prefix + " " + number;
}

// Serves file names as well as machine names. An empty name passes, so callers that need one must
// test for that themselves. The cast to unsigned char keeps bytes from 0x80 up, which are negative
// where char is signed, from counting as control characters.
bool IsSafeMachineName(const std::string& name) {
  // Two dots in a row are refused anywhere, so "A..B" fails too, while single dots pass.
  if (name.find("..") != std::string::npos) return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20; });
}

std::string CheckSettingsFileName(const std::string& name, int kind) {
  if (name.empty()) return "The settings file name cannot be blank.";
  // The limit is for the title alone: 80 characters pass and 81 do not, with the extension not
  // counted.
  if (name.size() > 80) return "The settings file name is too long.";
  // The file goes into the root folder itself.
  if (!IsSafeMachineName(name)) return "The settings file name cannot hold \\ / : or control characters.";
  const std::string path = GetRootFolder() + "\\" + name + GetSettingsFileExtension(kind);
  const DWORD attributes = GetFileAttributes(path.c_str());
  // A failed query counts as a free name, and a directory of that name does not count as an
  // existing settings file.
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return kExistingFileText;
  return std::string();
}

// Neither checks the name nor looks for an existing file. The dialog passes the name through
// CheckSettingsFileName first, and a new caller has to do the same.
bool SaveSettingsFileNamed(const std::string& name, int kind) {
  // The copy has to come before the file is written, so that the registry is up to date by then.
  // Without a registry object the step is skipped and the save goes on.
  if (CRegistry* registry = GetRegistry()) registry->CopyAppSettingsToRegistry();
  const std::string file = name + GetSettingsFileExtension(kind);
  bool saved = false;
  {
    // The activity object lives for this block, so it spans the file access and is gone before the
    // result is logged.
    const CStorageCardActivity writing(eCardActivityFiles);
    saved = SaveConfigurationFile(GetRootFolder() + "\\" + file, kind == eDisplaySettingsFile);
  }
  if (!saved) return false;
  Log(eTraceInfo, "Configuration saved to data card as \"%s\"", file.c_str());
  return true;
}

void LogAllRegistryValues() {
  const CRegistryValueSnapshot values(GetProgramRegistryPath());
  // The listing is an argument and not the format itself, so a percent sign inside a value is not
  // taken for a conversion.
  Log(eTraceInfo, "Registry values:\n%s", values.Describe().c_str());
}

bool IsCuttingEdgeWarningDue() {
  if (GetSystemTypeFlag()) return false;
  const SConfigMenuFacts facts = ReadConfigMenuFacts();
  if (!facts.Has3DMast() || facts.IsExcavatorOrBackhoe() || IsCompactorFamilyType(facts.m_nMachineType)) return false;
  // Location 4 is the mast on the cab, which needs no warning.
  if (ReadByte(ESection::eDimensions, regid::Dimensions::CurrentMastMountingLocation) == 4) return false;
  const COperatorOptions* options = GetProgramOperatorOptions();
  // A missing options list means no warning. OptionOn, which the dialogs use, goes the other way
  // and takes a missing list as every option on.
  return options && options->IsEnabled(1);
}

// The order is fixed: publish change 52, begin the reconfiguration, take the snapshot, read the
// file, rebuild and reload, check the machine name, settle the language, then publish the closing
// changes. A failed read goes through the same rebuild and reload, and the return value reports
// it.
bool RestoreSettingsFileNamed(const std::string& title, int kind, CConfigMenuServices& services) {
  const std::string path = GetRootFolder() + "\\" + title + GetSettingsFileExtension(kind);
  (new CMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(
       std::make_shared<CSimpleMessage<EConfigurationChange, unsigned int>>(
           CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(52), 0})))
      ->PublishSynchronous();
  Log(eTraceInfo, "Attempting to restore registry settings from \"%s\"", path.c_str());
  services.BeginReconfiguration(2355);
  // Must be taken before the file is read, since these are the values that go back when the
  // restored machine name is refused.
  CRegistryValueSnapshot before(GetProgramRegistryPath());
  bool restored = false;
  {
    const CStorageCardActivity reading(eCardActivityFiles);
    restored = RestoreConfiguration(path, false, kind);
  }
  // The key objects read the restored trees again (40: the machine type the settings hold).
  CRegistry* registry = GetRegistry();
  if (registry) registry->BuildSections(40, false);
  // Comes after BuildSections, so that the machine is reloaded from the rebuilt sections.
  services.ReloadMachineConfiguration();
  // The machine name names the machine's data folders: one that could leave them is refused.
  if (restored && kind == eMachineSettingsFile && !IsSafeMachineName(MachineName())) {
    // Logged before the undo, because MachineName() reads the registry and would give the old name
    // afterwards.
    Log(eTraceError, "Restored machine name \"%s\" cannot name a folder; the restore is undone", MachineName().c_str());
    // The sections and the machine were already built from the refused values, so both steps are
    // repeated after the old values are back. Clearing restored also keeps the notices for a
    // successful restore from appearing.
    before.Restore();
    if (registry) registry->BuildSections(40, false);
    services.ReloadMachineConfiguration();
    restored = false;
  }
  const std::string language = ReadString(ESection::eCommonApplication, regid::CommonApplication::LanguageResource);
  const std::string current = GetSelectedLanguage();
  // Case is ignored, so "French.zip" and "FRENCH.ZIP" are one language. A different language ends
  // the restore here: the program restarts, and the module rebuild, the notices and the closing
  // changes below are skipped.
  if (!language.empty() && strcasecmp(language.c_str(), current.c_str()) != 0) {
    SetSelectedLanguage(language);
    services.RestartProgram();
    return restored;
  }
  // Settings that hold no language get the one in use, so that the stored value and the program
  // agree.
  if (language.empty())
    WriteString(ESection::eCommonApplication, regid::CommonApplication::LanguageResource, current, eLogNever);
  services.RecreateThreadedModules();
  Log(eTraceInfo, "Restored registry settings from \"%s\" %s", path.c_str(), restored ? "succeeded" : "failed");
  LogAllRegistryValues();
  // An empty name passes IsSafeMachineName, so it does not undo the restore and is reported here
  // instead.
  if (restored && kind == eMachineSettingsFile && MachineName().empty())
    ShowMessageBoxStrings("Machine Name Error", "The machine name has not been set.",
                          "Please contact your site manager and press OK to continue.");
  if (restored && kind == eDisplaySettingsFile) {
    SetBacklightLevel(ReadByte(ESection::eCommonApplication, regid::CommonApplication::DisplayIntensity));
    if (HasKeypadBacklight())
      SetKeypadBacklightLevel(
          ReadByte(ESection::eCommonApplication, regid::CommonApplication::KeypadBacklightIntensity));
  }
  if (restored && kind == eMachineSettingsFile && IsCuttingEdgeWarningDue())
    ShowMessageBoxStrings(" ",
                          "WARNING: Your cutting edge height measurement has been changed. Enter the correct "
                          "measurement using the 'Blade Wear' item in the Setup Menu.",
                          "Press OK to continue.");
  // Depends on the kind and not on success, since the machine has been reloaded either way. With
  // the language unchanged, a machine file publishes 52, 1 and 85, a display file 52 and 85.
  if (kind == eMachineSettingsFile) {
    PublishConfigurationChange(1, 0);
    PublishRASManagerEvent(0, 0);
  }
  PublishConfigurationChange(85, 0);
  return restored;
}

int GetLastRestoreMode() { return g_nLastRestoreMode; }

namespace {

// Without an options list both kinds are offered, so the kind list opens.
bool OptionOn(COperatorOptions* options, int option) { return !options || options->IsEnabled(option); }

}  // namespace

// The kind list is needed only when there is a choice: with 45 on and 46 off, the name dialog for
// a display file opens at once.
INT_PTR OpenSaveSettingsDialog(CConfigMenuServices& services, COperatorOptions* options) {
  const bool display = OptionOn(options, 45), machine = OptionOn(options, 46);
  if (!display && !machine) return -1;
  if (display && machine) {
    CSettingsKindDialog choice(false, services, nullptr);
    return choice.DoModal();
  }
  CSettingsFileDialog dialog(false, display ? eDisplaySettingsFile : eMachineSettingsFile, services, nullptr);
  return dialog.DoModal();
}

INT_PTR OpenRestoreSettingsDialog(CConfigMenuServices& services, COperatorOptions* options) {
  const bool display = OptionOn(options, 48), machine = OptionOn(options, 49);
  if (!display && !machine) return -1;
  if (display && machine) {
    CSettingsKindDialog choice(true, services, nullptr);
    return choice.DoModal();
  }
  const int kind = display ? eDisplaySettingsFile : eMachineSettingsFile;
  // The kind list records this in its OnOK; the direct path goes round the list and has to do it
  // here.
  g_nLastRestoreMode = kind;
  CSettingsFileDialog dialog(true, kind, services, nullptr);
  return dialog.DoModal();
}

// The same flag picks the dialog template here and the list and description ids later, because the
// two templates number their controls differently.
CSettingsKindDialog::CSettingsKindDialog(bool restore, CConfigMenuServices& services, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(restore ? kRestoreDialogId : kSaveDialogId, parent),
      m_bRestore(restore),
      m_services(services) {}

void CSettingsKindDialog::OnAfterInit() {
  for (const char* text : {"Display Settings", "Machine Settings"})
    ::SendDlgItemMessage(m_hWnd, ListId(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  ::SendDlgItemMessage(m_hWnd, ListId(), LB_SETCURSEL, 0, 0);
  ::SetFocus(::GetDlgItem(m_hWnd, ListId()));
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the first description has to be set by hand.
  ShowDescription();
}

int CSettingsKindDialog::GetSelectedKind() const {
  // The list runs opposite to the enum, where machine is 0 and display is 1, so the index cannot
  // be used as the kind. No selection (LB_ERR) counts as display.
  return ::SendDlgItemMessage(m_hWnd, ListId(), LB_GETCURSEL, 0, 0) == 1 ? eMachineSettingsFile : eDisplaySettingsFile;
}

std::string CSettingsKindDialog::GetDescription() const {
  const bool machine = GetSelectedKind() == eMachineSettingsFile;
  if (m_bRestore) return machine ? "Restores the machine settings only." : "Restores the display settings only.";
  return machine ? "Saves the machine settings only." : "Saves the display settings only.";
}

void CSettingsKindDialog::ShowDescription() {
  ::SetDlgItemText(m_hWnd, m_bRestore ? kRestoreDescription : kSaveDescription, GetDescription().c_str());
}

void CSettingsKindDialog::OnOK() {
  const int kind = GetSelectedKind();
  if (m_bRestore) g_nLastRestoreMode = kind;
  CSettingsFileDialog dialog(m_bRestore, kind, m_services, this);
  // The file dialog runs to its end before this one closes, and its result becomes the result
  // here. Cancelling the file dialog therefore closes the kind list too.
  GetDialogSheet().EndDialog(dialog.DoModal());
}

LRESULT CSettingsKindDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Refreshes the description when the selection moves; the message still goes on to the base
  // class.
  if (message == WM_COMMAND && LOWORD(wParam) == ListId() && HIWORD(wParam) == LBN_SELCHANGE) ShowDescription();
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

CSettingsFileDialog::CSettingsFileDialog(bool restore, int kind, CConfigMenuServices& services, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(restore ? kRestoreDialogId : kSaveDialogId, parent),
      m_bRestore(restore),
      m_nKind(kind),
      m_services(services) {}

void CSettingsFileDialog::OnAfterInit() {
  if (m_bRestore) {
    ::SetDlgItemText(m_hWnd, kPrompt,
                     m_nKind == eMachineSettingsFile ? "Select machine settings to restore."
                                                     : "Select display settings to restore.");
    FillList();
    if (m_titles.empty()) {
      const bool card = GetControlBoxType() == 1;
      const int answer = ShowStorageCardMessageBoxStrings(
          "No Settings Files",
          card ? "There are no appropriate settings files on the data card. Please insert a data card with settings "
                 "files."
               : "There are no appropriate settings files available. Please transfer some settings files to the "
                 "Control Box from a USB flash drive.",
          card ? "Or press Esc to cancel." : "Press OK to continue.", nullptr, true);
      // OK or a card put in: look again, and give up only when there is still nothing to list.
      if (answer == IDOK) FillList();
      if ((answer == IDOK && m_titles.empty()) || answer == IDCANCEL) CQM_SoftkeyDialog::OnCancel();
    }
    return;
  }
  if (!IsStorageSpaceAvailable(51200)) {
    ShowMessageBoxStrings("File Access Error", "There is not enough space on your data card to save a settings file.",
                          "Press OK to continue.");
    // Calls the base class directly, so the question about abandoned changes cannot come up before
    // a name has been proposed.
    CQM_SoftkeyDialog::OnCancel();
    return;
  }
  ::SetDlgItemText(m_hWnd, kGroup, m_nKind == eDisplaySettingsFile ? "Save Display Settings" : "Save Machine Settings");
  // Kept for OnCancel, which compares the edit with it to find out whether the operator changed
  // the name.
  m_strInitialName = ProposeSettingsFileName(m_nKind);
  ::SetDlgItemText(m_hWnd, kNameEdit, m_strInitialName.c_str());
  // With both ends of the selection at 0x7FFF, beyond the proposed text, the caret lands at the
  // end and nothing is selected, so typing adds to the name instead of replacing it.
  HWND edit = ::GetDlgItem(m_hWnd, kNameEdit);
  ::SetFocus(edit);
  ::SendMessage(edit, EM_SETSEL, 0x7FFF, 0x7FFF);
}

void CSettingsFileDialog::FillList() {
  // During a restore OnOK has passed on a reference to a string inside m_titles; refilling the
  // vector then would destroy that string.
  if (m_bBusy) return;
  m_titles = FileTitles(m_nKind);
  ::SendDlgItemMessage(m_hWnd, kList, LB_RESETCONTENT, 0, 0);
  // Added in the order of m_titles, because OnOK uses the list index as the index into that
  // vector.
  for (const std::string& title : m_titles)
    ::SendDlgItemMessage(m_hWnd, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
  ::SendDlgItemMessage(m_hWnd, kList, LB_SETCURSEL, 0, 0);
}

void CSettingsFileDialog::OnOK() {
  if (m_bRestore) {
    const int selected = static_cast<int>(::SendDlgItemMessage(m_hWnd, kList, LB_GETCURSEL, 0, 0));
    // With no selection, as in an empty list, LB_GETCURSEL gives -1. A second OK that arrives
    // during a restore ends here as well.
    if (selected < 0 || selected >= static_cast<int>(m_titles.size()) || m_bBusy) return;
    m_bBusy = true;
    RestoreSettingsFileNamed(m_titles[selected], m_nKind, m_services);
    m_bBusy = false;
    CQM_SoftkeyDialog::OnOK();
    return;
  }
  // The buffer holds far more than the 80 characters allowed, so an overlong name is refused and
  // not silently cut to a valid length.
  char text[256] = {};
  ::GetDlgItemText(m_hWnd, kNameEdit, text, sizeof text);
  const std::string name = Trim(text);
  const std::string refusal = CheckSettingsFileName(name, m_nKind);
  if (!refusal.empty()) {
    ShowMessageBoxStrings(
        "Parameter Value Error", refusal,
        refusal == kExistingFileText ? "Change the name of the file.\nPress OK to continue." : "Press OK to continue.");
    // The dialog stays open with the typed text, so the operator can correct the name and press OK
    // again.
    return;
  }
  if (!SaveSettingsFileNamed(name, m_nKind)) {
    ShowMessageBoxStrings(
        "File Access Error", "The settings file could not be saved.",
        "Check that the data card is inserted correctly and that it is not full.\nPress OK to continue.");
    return;
  }
  CQM_SoftkeyDialog::OnOK();
}

void CSettingsFileDialog::OnCancel() {
  if (!m_bRestore) {
    char text[256] = {};
    ::GetDlgItemText(m_hWnd, kNameEdit, text, sizeof text);
    // The raw text is compared without regard to case: "grader 01" for "GRADER 01" closes without
    // a question, while an added blank counts as a change. Unless the answer is OK the dialog
    // stays open.
    if (strcasecmp(text, m_strInitialName.c_str()) != 0 &&
        ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                              "Press OK to close without saving changes, or press Esc to cancel.") != IDOK)
      return;
  }
  CQM_SoftkeyDialog::OnCancel();
}
