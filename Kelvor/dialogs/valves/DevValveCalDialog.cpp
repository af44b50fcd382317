/*
 * Lists the calibration files of the root folder and turns the soft keys into messages or a
 * deletion. The list box holds the state: Refresh fills it and captions the keys to match, and
 * GetSelectedPath builds a path from the selected row when a key is released. Saving and loading
 * are only requested here; the outcome arrives later as an event that sets the status line and,
 * after a save, has the folder read again. The same name check is applied to the listing and to
 * the path built from it.
 */
#include "Kelvor/dialogs/valves/DevValveCalDialog.h"

#include <vector>

#include "Kelvor/machine/MachineMessages.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "host/file/FileSystem.h"

namespace valves {

namespace {

constexpr const char* kExtension = ".vcal";
using CFileToLoad = CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>;

bool EqualsIgnoringCase(const std::string& a, const char* b) { return CString(a.c_str()).CompareNoCase(b) == 0; }
bool IsTextFile(const std::string& name) { return EqualsIgnoringCase(name, CDevValveCalDialog::kTextFile); }

// The colon rules out drive prefixes such as "c:". Two dots are refused anywhere in the name, so
// "a..b.vcal" fails although it names no folder.
bool HasNoFolderPart(const std::string& name) {
  return name.find_first_of("\\/:") == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace

const char* GetValveFileResultText(unsigned result) {
  switch (result) {
    case 0: return "Valve calibration file saved.";
    case 1: return "Valve calibration file loaded OK.";
    case 2: return "ERROR: Failed to write calibration file to disk.";
    case 3: return "ERROR: Could not read calibration file.";
    case 4: return "ERROR: Serial numbers do not match!";
    default: return nullptr;
  }
}

bool IsValveCalibrationFileName(const std::string& name) {
  if (!HasNoFolderPart(name)) return false;
  if (IsTextFile(name)) return true;
  const size_t extension = std::char_traits<char>::length(kExtension);
  // The name must be longer than the extension, so ".vcal" alone fails and substr cannot start
  // before the beginning. "a.VCAL" has 6 characters, so the last 5 are compared, ignoring case.
  return name.size() > extension && EqualsIgnoringCase(name.substr(name.size() - extension), kExtension);
}

CDevValveCalDialog::CDevValveCalDialog(CWnd* parent) : CSubscribingDialog(kDialogId, parent) {}

void CDevValveCalDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CDevValveCalDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  Refresh();
}

void CDevValveCalDialog::Refresh() {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  auto caption = [keys](int index, const char* text) {
    // A missing key array or button is passed over.
    if (std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr)
      button->SetCaption(text, 0);
  };
  caption(kSaveKey, "Save\nCalibration");
  // The save caption is set above this check because saving does not depend on the list.
  if (!m_list.m_hWnd) return;
  m_list.ResetContent();
  std::vector<std::string> names;
  FindAndAppendFiles(GetRootFolder(), "*", names);
  // The text file first, under its own name; then the ".vcal" files by title, as the folder
  // search returns them.
  for (const std::string& name : names)
    if (IsTextFile(name) && HasNoFolderPart(name)) {
      // The fixed spelling is added, not the one found, so "ValveCal.TXT" is listed as
      // "valvecal.txt".
      m_list.AddString(kTextFile);
      break;
    }
  const size_t extension = std::char_traits<char>::length(kExtension);
  for (const std::string& name : names)
    if (!IsTextFile(name) && IsValveCalibrationFileName(name))
      m_list.AddString(name.substr(0, name.size() - extension).c_str());
  const bool any = m_list.GetCount() > 0;
  // Each refresh moves the selection back to the first row.
  if (any) m_list.SetCurSel(0);
  caption(kLoadKey, any ? "Load\nCalibration" : "");
  caption(kDeleteKey, any ? "Delete\nFile" : "");
}

std::string CDevValveCalDialog::GetSelectedPath() const {
  if (!m_list.m_hWnd) return std::string();
  const int selected = m_list.GetCurSel();
  // GetCurSel gives -1 when no row is selected.
  if (selected < 0) return std::string();
  CString text;
  m_list.GetText(selected, text);
  const std::string entry(text);
  // Puts back the extension that Refresh cut off: "a" becomes "a.vcal", while "valvecal.txt" stays
  // as it is.
  const std::string name = IsTextFile(entry) ? entry : entry + kExtension;
  // Only a name of the listing makes a path: nothing in it may leave the folder.
  return IsValveCalibrationFileName(name) ? GetRootFolder() + "\\" + name : std::string();
}

void CDevValveCalDialog::SoftkeyReleased(int index) {
  switch (index) {
    case kSaveKey: PublishSimpleUIEvent(kSaveEvent, 0); break;
    case kLoadKey: {
      const std::string path = GetSelectedPath();
      // The key still arrives here when its caption is blank, so an empty path must send nothing.
      if (!path.empty())
        (new CMessage<CFileToLoad>(std::make_shared<const CFileToLoad>(CFileToLoad{CString(path.c_str())})))->Publish();
      break;
    }
    case kDeleteKey: {
      const std::string path = GetSelectedPath();
      if (path.empty()) break;
      // A file that could not be deleted leaves the status line and stays listed.
      if (::DeleteFile(path.c_str())) SetStatus("Valve calibration file deleted.");
      // Runs whether or not the deletion worked, so the list follows what is really in the folder.
      Refresh();
      break;
    }
    default: break;
  }
}

void CDevValveCalDialog::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) {
  if (event && event->m_nKind == CRemovableStorageDeviceEvent::kCardAvailable) Refresh();
}

void CDevValveCalDialog::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned>> event) {
  // The save request, event 93, has the same message type, so the number has to be checked before
  // the parameter is read as a result.
  if (!event || static_cast<int>(event->GetEvent()) != kResultEvent) return;
  const unsigned result = event->GetParam();
  const char* text = GetValveFileResultText(result);
  if (!text) return;
  SetStatus(text);
  // A save, done or failed, may have changed the folder.
  if (result == 0 || result == 2) Refresh();
}

void CDevValveCalDialog::SetStatus(const std::string& text) {
  // Does nothing while the dialog has no window.
  if (m_hWnd) SetDlgItemText(kStatusText, text.c_str());
}

}  // namespace valves
