/*
 * Lets the user pick a receiver file from a folder and moves its records into the settings. OnOK
 * passes the chosen title to LoadReceiverConfigurationFile, which checks name and size, reads the
 * records, has SortReceiverRecords divide them, stores the lists and publishes change 37. After
 * that a timer holds the dialog open for a moment, and WindowProc closes it when the timer fires.
 * Softkey 0 separately flips a bus setting and publishes the same change.
 */
#include "Kelvor/wizard/SelectConfigurationDialog.h"

#include <algorithm>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/AppFile.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "host/controls/Controls.h"
#include "host/file/File.h"
#include "host/kernel/Handle.h"
#include "settings/RegKey.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/SensorSections.h"

namespace {

// The arguments go straight to a format string, so texts must be passed as c_str().
template <class... A>
void Log(LONG level, const char* format, A... args) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, args...);
}

bool IsIgnoredType(int type) {
  const int ignored[] = {0, 3, 8, 10, 16, 32, 33, 34, 36};
  return std::find(std::begin(ignored), std::end(ignored), type) != std::end(ignored);
}

// A title the folder's listing gave: no separators, no parent folder, no control characters.
bool IsPlainTitle(const std::string& title) {
  // Two dots are refused anywhere, so "a..b" fails as well as "..\a". The cast below matters where
  // char is signed: bytes from 0x80 up would be negative and count as control characters.
  if (title.empty() || title == "." || title.find("..") != std::string::npos) return false;
  return std::none_of(title.begin(), title.end(),
                      [](char c) { return c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20; });
}

bool IsFileSizeAcceptable(const std::string& path) {
  HANDLE file =
      CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return false;
  const DWORD size = GetFileSize(file, nullptr);
  CloseHandle(file);
  // A failed size query gives INVALID_FILE_SIZE and is refused; a file of exactly kMaxFileSize
  // still passes.
  return size != INVALID_FILE_SIZE && size <= CSelectConfigurationDialog::kMaxFileSize;
}

}  // namespace

SReceiverRecordLists SortReceiverRecords(const std::vector<CReceiverConfigurationRecord>& records) {
  SReceiverRecordLists lists;
  // Taken by value, as General Controls records are changed below while the caller's list stays as
  // it is.
  for (CReceiverConfigurationRecord record : records) {
    if (IsIgnoredType(record.m_bType)) continue;
    if (record.m_bType == 15) {
      lists.m_csib.push_back(record);
      continue;
    }
    if (record.m_bType == 1) {
      // Index 5 is written below, so 6 bytes is the least that will do. Index 6 exists only from
      // length 7 on and is cleared only then. A record that is too short takes no user place.
      if (record.m_bLength < 6) {
        Log(eTraceError, "General Controls record illegal length...ignoring");
        continue;
      }
      record.m_abData[1] = 2;
      record.m_abData[5] = 1;
      if (record.m_bLength > 6) record.m_abData[6] = 0;
    }
    // The first three records fill m_user, the next three m_extraUser, and the rest are only
    // counted: eight give 3, 3 and 2 dropped.
    if (lists.m_user.size() < 3)
      lists.m_user.push_back(record);
    else if (lists.m_extraUser.size() < 3)
      lists.m_extraUser.push_back(record);
    else
      ++lists.m_nDropped;
  }
  return lists;
}

// Everything that can refuse the file comes before the first write, so a refused file leaves the
// stored records as they were and publishes nothing.
EReceiverFileResult LoadReceiverConfigurationFile(const std::string& folder, const std::string& title) {
  if (!IsPlainTitle(title)) return EReceiverFileResult::eRefusedName;
  const std::string path = folder + "\\" + title + ".cfg";
  std::vector<CReceiverConfigurationRecord> records;
  CAppFileReader reader;
  // The size test stands first so that a file it refuses never reaches the reader.
  if (!IsFileSizeAcceptable(path) || !reader.ReadRecords(path, &records)) return EReceiverFileResult::eUnreadable;
  const SReceiverRecordLists lists = SortReceiverRecords(records);
  // A file without CSIB records leaves the stored CSIB list alone. The two user entries below are
  // written in any case, so a file without user records empties them.
  if (!lists.m_csib.empty()) {
    if (CKelvorRegKey* navigation = GetSectionKey(ESection::eNavigation))
      navigation->SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords, lists.m_csib, eLogNever);
    Log(eTraceInfo, "App file \"%s\" CSIB records written to registry...", path.c_str());
  }
  if (CKelvorRegKey* application = GetSectionKey(ESection::eCommonApplication)) {
    application->SetReceiverConfigurationRecords(regid::CommonApplication::UserConfigurationRecords, lists.m_user,
                                                 eLogNever);
    application->SetReceiverConfigurationRecords(regid::CommonApplication::ExtraUserConfigurationRecords,
                                                 lists.m_extraUser, eLogNever);
  }
  if (lists.m_user.empty())
    Log(eTraceInfo, "App file \"%s\" contained no user records...old registry entries deleted", path.c_str());
  else
    Log(eTraceInfo, "App file \"%s\" user records written to registry...", path.c_str());
  if (lists.m_nDropped > 0)
    Log(eTraceWarning, "App file \"%s\" contained more than six user records...some records have been discarded",
        path.c_str());
  // Published after the writes, so that a receiver of the message that reads the settings finds
  // the new records.
  PublishConfigurationChange(37, 0);
  return EReceiverFileResult::eStored;
}

CSelectConfigurationDialog::CSelectConfigurationDialog(const std::string& folder, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_strFolder(folder) {}

void CSelectConfigurationDialog::OnAfterInit() {
  LabelBusKey();
  ::SetDlgItemText(m_hWnd, kLoading, "Loading. Please wait ...");
  if (HWND loading = ::GetDlgItem(m_hWnd, kLoading)) ::ShowWindow(loading, SW_HIDE);
  // The list must be filled before its first row can be selected. In an empty folder no row is
  // selected, and OK then acts as Cancel.
  FillList();
  ::SendDlgItemMessage(m_hWnd, kList, LB_SETCURSEL, 0, 0);
}

// Does nothing unless option 199 is enabled. The caption comes from the stored bus setting, so a
// change must be written before this is called.
void CSelectConfigurationDialog::LabelBusKey() {
  if (!IsOperatorOptionEnabledInList(199)) return;
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(0) : nullptr;
  if (!button) return;
  const bool onGPSBus = ReadBool(ESection::eGPS, regid::GPS::KQRsOnGPSBus);
  button->SetCaption(onGPSBus ? "KQRs:\nCAN1" : "KQRs:\nCAN0", GetOperatorOptionSoftkeyStateInList(199));
  if (button->m_hWnd) ::InvalidateRect(button->m_hWnd, nullptr, FALSE);
}

void CSelectConfigurationDialog::FillList() {
  std::vector<std::string> names;
  FindAndAppendFiles(m_strFolder, "*.cfg", names);
  m_titles.clear();
  // Cuts off the 4 characters of ".cfg": "BASE.cfg" becomes "BASE", while a file named just ".cfg"
  // is left out.
  for (const std::string& name : names)
    if (name.size() > 4) m_titles.push_back(name.substr(0, name.size() - 4));
  std::sort(m_titles.begin(), m_titles.end());
  ::SendDlgItemMessage(m_hWnd, kList, LB_RESETCONTENT, 0, 0);
  // Rows go in in the order of m_titles, because OnOK uses the row number as an index into it.
  for (const std::string& title : m_titles)
    ::SendDlgItemMessage(m_hWnd, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
}

void CSelectConfigurationDialog::OnOK() {
  if (m_pCloseTimer) return;  // a file is being taken
  const int selected = static_cast<int>(::SendDlgItemMessage(m_hWnd, kList, LB_GETCURSEL, 0, 0));
  // With no row selected the list box returns LB_ERR, which is -1.
  if (selected < 0 || selected >= static_cast<int>(m_titles.size())) {
    OnCancel();
    return;
  }
  // On failure the dialog stays open with its list enabled, so another file can be chosen.
  if (LoadReceiverConfigurationFile(m_strFolder, m_titles[selected]) != EReceiverFileResult::eStored) {
    ShowMessageBoxStrings("File Error",
                          "The selected GPS receiver configuration file is corrupt or invalid. It has not been sent to "
                          "the GPS receiver.",
                          "Press OK to continue.");
    return;
  }
  // The records go to the receiver from the settings; the dialog closes once they are on their way.
  ::SetDlgItemText(m_hWnd, kLoading, "Loading. Please wait ...");
  if (HWND loading = ::GetDlgItem(m_hWnd, kLoading)) ::ShowWindow(loading, SW_SHOW);
  if (HWND list = ::GetDlgItem(m_hWnd, kList)) ::EnableWindow(list, FALSE);
  m_pCloseTimer = StartWindowTimer(m_hWnd, kCloseDelayMs, false);
  // Without a timer nothing would close the dialog later, so it closes at once.
  if (!m_pCloseTimer) CQM_SoftkeyDialog::OnOK();
}

LRESULT CSelectConfigurationDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && m_pCloseTimer && MatchesWindowTimer(m_pCloseTimer, wParam)) {
    // Messages of other timers go on to the base class. The base OnOK is called by name because
    // the class's own, with the timer now null, would load the file a second time.
    m_pCloseTimer.reset();
    CQM_SoftkeyDialog::OnOK();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

// Flips the stored bus and then redraws the caption from it: CAN0 becomes CAN1, and the next press
// goes back.
void CSelectConfigurationDialog::SoftkeyReleased(int index) {
  if (index != 0 || !IsOperatorOptionEnabledInList(199)) return;
  WriteBool(ESection::eGPS, regid::GPS::KQRsOnGPSBus, !ReadBool(ESection::eGPS, regid::GPS::KQRsOnGPSBus));
  LabelBusKey();
  PublishConfigurationChange(37, 0);
  Log(eTraceInfo, "Select GPS Configuration Dialog - Requesting change of bus for KQR's");
}
