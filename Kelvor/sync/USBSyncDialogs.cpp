/*
 * Runs the operator's side of USB transfers as nested modal dialogs on one thread.
 * RunUSBSyncDialog resets the shared state and opens the sync dialog, whose keys and advanced list
 * queue engine requests on a progress page. That page publishes one request at a time and moves on
 * when the matching reply arrives. Dialogs enter a shared list when they open and blank their slot
 * when they close, so a removal notice can cancel those still open. The removal flag must be set
 * before those cancels, because their handlers read it.
 */
#include "Kelvor/sync/USBSyncDialogs.h"

#include <algorithm>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/sync/SharedOperations.h"
#include "Kelvor/sync/USBSyncInventory.h"
#include "Kelvor/sync/USBSyncLog.h"
#include "Kelvor/sync/USBSyncTrace.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/tables/DisplayTables.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/entries/FunctorSoftkey.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "SharedLib/units/Utilities.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/kernel/Handle.h"
#include "settings/registry/RegistryHooks.h"

namespace USBDataSync {

namespace {

constexpr int kHeadingControl = 20545;
constexpr int kListControl = 3508;
constexpr int kExplanationControl = 3516;
constexpr int kBottomLineControl = 5242;
constexpr int kConfigurationDialogEvent = 78;
// Operator options: the first gates the whole run, the next three each gate one transfer key, and
// the last gates the key to the advanced list.
constexpr int kUSBSyncOption = 207;
constexpr int kToUSBOption = 203;
constexpr int kAddFromUSBOption = 220;
constexpr int kOverwriteFromUSBOption = 221;
constexpr int kAdvancedOption = 205;
constexpr UINT kTickImages = 20280;
constexpr UINT kToggleBitmap = 20634;

CUSBDialogQueries& Queries() {
  static CUSBDialogQueries* queries = new CUSBDialogQueries;
  return *queries;
}

// A query set through SetUSBDialogQueries wins. Otherwise the name comes from the current machine,
// and is empty when there is none, so callers must handle an empty name.
std::string MachineName() {
  if (Queries().m_fnMachineName) return Queries().m_fnMachineName();
  const std::shared_ptr<const CMachine> machine = GetMachine();
  return machine ? machine->m_strMachineName : std::string();
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the file empty (or empties it).
void EmptyFile(const std::string& path) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// Blocks until the page closes. The request must be queued before DoModal, because a page that
// opens with an empty queue closes itself at once.
void RunProgressPage(EUSBMessageType type, const std::string& text) {
  CProgressPage page;
  page.QueueRequest(type, text);
  page.DoModal();
}

}  // namespace

std::deque<CQM_SoftkeyDialog*>& OpenUSBDialogList() {
  static std::deque<CQM_SoftkeyDialog*>* list = new std::deque<CQM_SoftkeyDialog*>;
  return *list;
}

void JoinOpenUSBDialogList(CQM_SoftkeyDialog* dialog) { OpenUSBDialogList().push_front(dialog); }

void LeaveOpenUSBDialogList(CQM_SoftkeyDialog* dialog) {
  // The slot is blanked, not erased, because the removal loop in CSyncDialog::ProcessMessage walks
  // this list by index while OnCancel calls come back here; erasing would shift the entries and
  // skip a dialog. Leaving twice, as OnCancel followed by the destructor does, has no further
  // effect.
  std::replace(OpenUSBDialogList().begin(), OpenUSBDialogList().end(), dialog,
               static_cast<CQM_SoftkeyDialog*>(nullptr));
}

bool& USBDriveRemoved() {
  static bool removed = false;
  return removed;
}

bool IsUSBControlBox() { return HasKeypadBacklight(); }

void SetUSBDialogQueries(CUSBDialogQueries queries) { Queries() = std::move(queries); }

// ---- The progress page ----

CProgressPage::CProgressPage() : CSubscribingDialog(nullptr, 5151u, 0u, 1552u, 0u, false) {}

CProgressPage::CProgressPage(EUSBMessageType type) : CProgressPage() { QueueRequest(type, {}); }

CProgressPage::~CProgressPage() {
  LeaveOpenUSBDialogList(this);
  m_pCurrent.reset();
}

void CProgressPage::QueueRequest(EUSBMessageType type, const std::string& text) { m_queue.push_back({type, text}); }

// The front entry stays queued while its job runs and is popped on eTransferComplete. A non-empty
// queue therefore means that work is still outstanding, which OnOK and OnCancel rely on.
void CProgressPage::StartNextRequest() {
  if (m_queue.empty()) return;
  m_pCurrent = PublishUSBRequest(m_queue.front().m_eType, m_queue.front().m_strText);
}

void CProgressPage::OnAfterInit() {
  JoinOpenUSBDialogList(this);
  CSubscribingDialog::OnAfterInit();
  // With nothing to do the page closes straight away. It calls the base OnOK directly, and the
  // destructor blanks its list slot.
  if (m_queue.empty()) {
    m_bFinished = true;
    SetFinished();
    CProgress::OnOK();
    return;
  }
  StartNextRequest();
}

void CProgressPage::OnOK() {
  // OK is ignored while jobs are outstanding. Fail and the last completion set m_bFinished, which
  // lets the page close.
  if (!m_bFinished && !m_queue.empty()) return;
  LeaveOpenUSBDialogList(this);
  CProgress::OnOK();
}

void CProgressPage::OnCancel() {
  // The request is held as const, but its cancel flag is mutable and atomic, so it can be set here
  // while the engine reads it.
  if (m_pCurrent) m_pCurrent->m_bCancel = true;
  // Must be read before the queue is cleared: it tells a job cut short from a page whose work was
  // already done.
  const bool remained = !m_queue.empty();
  m_queue.clear();
  LeaveOpenUSBDialogList(this);
  // Only a drive pulled in mid-job leads here. The clean-up request is not stored in m_pCurrent,
  // so its replies do not match this page and are ignored.
  if (USBDriveRemoved() && remained) {
    PublishUSBRequest(eRemovePartialTransfers, {});
    ShowMessageBox(5151, 5187, 20509);
  }
  SetFinished();
  CProgress::OnCancel();
}

// Shortens a path on the second line to its last part. "Copying", a line break and "D:\Jobs\Oak\"
// lose the closing backslash, then everything up to the last one, which leaves "Copying", the
// break and "Oak". Text without a backslash after its line break is shown as it stands.
void CProgressPage::ShowProgressText(const std::string& text) {
  const size_t lineBreak = text.find('\n');
  if (lineBreak != std::string::npos && text.find('\\', lineBreak) != std::string::npos) {
    std::string path = text.substr(lineBreak + 1);
    while (!path.empty() && path.back() == '\\') path.pop_back();
    const size_t slash = path.find_last_of('\\');
    const std::string head = text.substr(0, lineBreak + 1);
    SetStatusText(head, head + (slash == std::string::npos ? path : path.substr(slash + 1)));
    return;
  }
  SetStatusText(text);
}

// Ends the page after an engine error and drops the jobs still queued, so a failed transfer is not
// followed by its archive trim. The queue and m_bFinished must be settled before OnOK, which would
// otherwise refuse to close.
void CProgressPage::Fail(UINT text) {
  ShowMessageBox(5151, text, 20585);
  m_queue.clear();
  SetStatusText(std::string());
  SetPercent(100);
  SetFinished();
  m_bFinished = true;
  OnOK();
}

void CProgressPage::ProcessMessage(std::shared_ptr<const CUSBMessage> payload) {
  // Replies reach the page by message type, so those for other requests, such as the startup
  // clean-up or an earlier page's job, are dropped by id.
  if (!payload || !m_pCurrent || payload->m_nRequestId != m_pCurrent->m_nRequestId) return;
  switch (payload->m_eType) {
    case eStatusText: SetTitle(payload->m_strText); break;
    case eProgress:
      ShowProgressText(payload->m_strText);
      SetPercent(payload->m_nValue);
      break;
    case eTransferComplete:
      // With a transfer and a trim queued, the first completion leaves one entry and starts the
      // trim; the second leaves none and finishes the page. The empty check covers a reply that
      // arrives after OnCancel has cleared the queue.
      if (!m_queue.empty()) m_queue.pop_front();
      // A cancelled request finishes the page even if jobs remain, so the next one is not started.
      if (m_queue.empty() || m_pCurrent->m_bCancel) {
        SetStatusText(LoadResourceString(5282));
        SetPercent(100);
        SetFinished();
        SetHeadingId(1547);
        m_bFinished = true;
      } else {
        StartNextRequest();
      }
      break;
    case eTransferFailed: Fail(2546); break;
    case eNoSpaceOnControlBox: Fail(1545); break;
    case eNoSpaceOnUSB: Fail(1544); break;
    case eMachineNameNotSet: Fail(1543); break;
    case eControlBoxNotEmpty: Fail(130); break;
    default: break;  // ePartialTransfersRemoved, eBackupAlreadyExists: nothing
  }
}

// ---- The advanced dialog ----

CAdvancedDialog::CAdvancedDialog() : CStandaloneDialog(kDialogId) {
  AddEntry(std::make_unique<UI::CSetCaption>(5178u));
}

CAdvancedDialog::~CAdvancedDialog() { LeaveOpenUSBDialogList(this); }

void CAdvancedDialog::OnAfterInit() {
  JoinOpenUSBDialogList(this);
  CStandaloneDialog::OnAfterInit();
  m_list.SubclassDlgItem(kList, this);
  // These text numbers are also the commands that OnOK switches on. OnOK uses the list row as an
  // index into this vector, so both must stay in the same order.
  m_vecItems = {5192, 5188, 5196, 5427, 183};
  const bool developer =
      Queries().m_fnIsDeveloperMenuEnabled ? Queries().m_fnIsDeveloperMenuEnabled() : IsDeveloperMenuEnabled();
  if (developer) m_vecItems.push_back(5515);
  for (UINT item : m_vecItems) {
    const int index = m_list.AddString(LoadResourceString(item).c_str());
    m_list.SetItemData(index, item);
  }
  m_list.SetCurSel(0);
}

// Runs the chosen item and returns to the list, since the base OnOK is not called. No selection
// gives a negative row, and nothing happens.
void CAdvancedDialog::OnOK() {
  const int selected = m_list.GetCurSel();
  if (selected < 0 || selected >= static_cast<int>(m_vecItems.size())) return;
  switch (m_vecItems[static_cast<size_t>(selected)]) {
    case 5192: RunProgressPage(eBackupControlBox, {}); break;
    case 5188:
      // Erasing is the one job in this list that asks for confirmation before its progress page
      // opens.
      if (ShowMessageBox(20329, 5189, 20351) == IDOK) RunProgressPage(eEraseControlBox, {});
      break;
    case 5196: {
      CRestoreFolderDialog dialog;
      dialog.DoModal();
      break;
    }
    case 5427: {
      CSelectDeletionItemsDialog dialog(eDeleteDesigns);
      dialog.DoModal();
      break;
    }
    case 183: {
      CSelectDeletionItemsDialog dialog(eDeleteFiles);
      dialog.DoModal();
      break;
    }
    case 5515: {
      CConfigAppMgrLogDialog dialog;
      dialog.DoModal();
      break;
    }
    default: break;
  }
}

void CAdvancedDialog::OnCancel() {
  LeaveOpenUSBDialogList(this);
  CStandaloneDialog::OnCancel();
}

// ---- The sync dialog ----

CSyncDialog::CSyncDialog() : CSubscribingDialog(kDialogId) {
  const std::string data = GetStorageCardFolder() + "\\Site Machine Data\\";
  // Data counts as present if the drive has a folder named after this machine or one named "All".
  // An empty machine name is ruled out first, because the path would then name the parent folder
  // itself.
  const bool hasData = (!MachineName().empty() && IsFolder(data + MachineName())) || IsFolder(data + "All");
  struct CKey {
    int m_nOption;
    bool m_bNeedsData;
    UINT m_nCaption;
    EUSBStage m_eStage;
    UINT m_nExplanation;
  };
  // One row per transfer key: its operator option, whether it needs data on the drive, its
  // caption, the stage it starts and its explanation.
  const CKey keys[] = {{kToUSBOption, false, 174, eStageToUSB, 5228},
                       {kAddFromUSBOption, true, 5511, eStageAddFromUSB, 5512},
                       {kOverwriteFromUSBOption, true, 173, eStageOverwriteFromUSB, 5229}};
  for (const CKey& key : keys) {
    if (!IsOperatorOptionOn(key.m_nOption) || (key.m_bNeedsData && !hasData)) {
      // A key that is not offered leaves a blank, so the others keep their places. With no data on
      // the drive, the copy to USB stays first and two blanks follow it. Its explanation is left
      // out as well.
      AddBlankSoftkeys(1);
      continue;
    }
    // Copied so that the key's handler can capture it by value; the table is gone by the time the
    // key is pressed.
    const EUSBStage stage = key.m_eStage;
    AddSoftkey(UI::MakeFunctorSoftkey(
        LoadResourceString(key.m_nCaption), [this, stage] { Transfer(stage); }, 0));
    if (!m_strExplanation.empty()) m_strExplanation += "\n\n";
    m_strExplanation += LoadResourceString(key.m_nExplanation);
  }
  // Three transfer places and two blanks put the advanced key in sixth place.
  AddBlankSoftkeys(2);
  if (IsOperatorOptionOn(kAdvancedOption))
    AddSoftkey(UI::MakeFunctorSoftkey(
        LoadResourceString(1174), [this] { m_advanced.DoModal(); }, 0));
  AddEntry(std::make_unique<UI::CSetCaption>(5151u));
  AddEntry(std::make_unique<UI::CSetControlText>(kExplanation, m_strExplanation));
  AddEntry(std::make_unique<UI::CSetControlText>(kBottomLine, 5227u));
}

CSyncDialog::~CSyncDialog() {
  // Pairs with the value 1 that OnAfterInit publishes; sent from the destructor so that it goes
  // out however the dialog was closed.
  PublishSimpleUIEvent(kConfigurationDialogEvent, 0);
  LeaveOpenUSBDialogList(this);
}

void CSyncDialog::OnAfterInit() {
  PublishSimpleUIEvent(kConfigurationDialogEvent, 1);
  JoinOpenUSBDialogList(this);
  CSubscribingDialog::OnAfterInit();
}

// Deliberately empty: OK must not close the dialog, and transfers start from the softkeys.
void CSyncDialog::OnOK() {}

void CSyncDialog::OnCancel() {
  // On a control box with the USB port the operator cannot leave while the drive is in.
  // ProcessMessage sets the removal flag before it calls OnCancel, and that lets the call through.
  if (IsUSBControlBox() && !USBDriveRemoved()) return;
  LeaveOpenUSBDialogList(this);
  CSubscribingDialog::OnCancel();
}

void CSyncDialog::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  // The notices that RunUSBSyncDialog publishes on opening and closing use this same message type,
  // so the kind must be checked.
  if (!payload || payload->m_nKind != kUSBDriveRemoved) return;
  // Must precede the loop: this dialog's OnCancel would otherwise refuse to close, and a progress
  // page would skip its clean-up request.
  USBDriveRemoved() = true;
  std::deque<CQM_SoftkeyDialog*>& list = OpenUSBDialogList();
  // The size is read again on each pass and blank slots are skipped. This dialog is in the list
  // too, behind those opened after it, so it is cancelled after them.
  for (size_t i = 0; i < list.size(); ++i)
    if (CQM_SoftkeyDialog* dialog = list[i]) dialog->OnCancel();
}

void CSyncDialog::Transfer(EUSBStage stage) {
  CProgressPage page;
  // The cast relies on EUSBStage 0, 1 and 2 matching eCopyToUSB, eUpdateFromUSB and eResetFromUSB;
  // change both enums together.
  page.QueueRequest(static_cast<EUSBMessageType>(stage), {});
  // Trimming is queued second, so it starts only after the transfer has reported completion.
  page.QueueRequest(eTrimArchive, {});
  page.DoModal();
}

// ---- Restore ----

CRestoreFolderDialog::CRestoreFolderDialog() : CStandaloneDialog(kDialogId) {
  AddEntry(std::make_unique<UI::CSetCaption>(5196u));
  AddEntry(std::make_unique<UI::CSetControlText>(
      kHeadingControl,
      std::string("Choose a folder under \"Site Machine Data\" on the USB flash drive to restore from.")));
}

CRestoreFolderDialog::~CRestoreFolderDialog() { LeaveOpenUSBDialogList(this); }

void CRestoreFolderDialog::OnAfterInit() {
  JoinOpenUSBDialogList(this);
  CStandaloneDialog::OnAfterInit();
  m_list.SubclassDlgItem(kListControl, this);
  ListSubfolders(GetStorageCardFolder() + "\\Site Machine Data", m_vecFolders, nullptr);
  // Rows are added in vector order, since OnOK uses the selected row to index m_vecFolders.
  for (const std::string& name : m_vecFolders) m_list.AddString(name.c_str());
  if (!m_vecFolders.empty()) m_list.SetCurSel(0);
}

void CRestoreFolderDialog::OnOK() {
  const int selected = m_list.GetCurSel();
  if (selected < 0 || selected >= static_cast<int>(m_vecFolders.size())) return;
  // Leaves the list before the job, so a drive pulled during the restore cancels the progress page
  // but not this dialog, which closes itself through End when the page returns.
  LeaveOpenUSBDialogList(this);
  RunProgressPage(eRestoreControlBox,
                  GetStorageCardFolder() + "\\Site Machine Data\\" + m_vecFolders[static_cast<size_t>(selected)]);
  End(IDOK);
}

void CRestoreFolderDialog::OnCancel() {
  LeaveOpenUSBDialogList(this);
  CStandaloneDialog::OnCancel();
}

// ---- Deletions ----

namespace {

// The key with the tick picture: toggles the highlighted item.
class CToggleSoftkey : public UI::CSoftkeyEntry {
 public:
  explicit CToggleSoftkey(CSelectDeletionItemsDialog& dialog)
      : CSoftkeyEntry(std::string(), kToggleBitmap, 0), m_dialog(dialog) {}
  void Pressed(CWnd&) override { m_dialog.Toggle(); }

 private:
  // Points back at the dialog that owns the key, so the key must not outlive it.
  CSelectDeletionItemsDialog& m_dialog;
};

}  // namespace

CSelectDeletionItemsDialog::CSelectDeletionItemsDialog(EUSBMessageType mode)
    : CStandaloneDialog(kDialogId), m_eMode(mode) {
  // Any mode other than eDeleteDesigns is handled as file deletion, and OnOK later sends the mode
  // itself as the request type.
  const bool designs = mode == eDeleteDesigns;
  AddEntry(std::make_unique<UI::CSetCaption>(designs ? 5427u : 183u));
  AddEntry(std::make_unique<UI::CSetControlText>(kInstruction, designs ? 195u : 189u));
  AddSoftkey(std::make_unique<CToggleSoftkey>(*this));
  AddSoftkey(UI::MakeFunctorSoftkey(
      LoadResourceString(5323), [this] { SelectAll(true); }, 0));
  AddSoftkey(UI::MakeFunctorSoftkey(
      LoadResourceString(5324), [this] { SelectAll(false); }, 0));
}

CSelectDeletionItemsDialog::~CSelectDeletionItemsDialog() { LeaveOpenUSBDialogList(this); }

void CSelectDeletionItemsDialog::DoDataExchange(CDataExchange* exchange) {
  CStandaloneDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kTree, m_tree);
}

void CSelectDeletionItemsDialog::OnAfterInit() {
  JoinOpenUSBDialogList(this);
  CStandaloneDialog::OnAfterInit();
  const std::string root = GetRootFolder();
  std::vector<std::string> names;
  if (m_eMode == eDeleteDesigns) {
    // Designs come from two places: subfolders of the root, except those starting with an
    // underscore, and profile files in ".Profile".
    ListSubfolders(root, names, nullptr);
    for (const std::string& name : names)
      if (name[0] != '_') m_vecItems.push_back({root + "\\" + name, name});
    const std::string profiles = root + "\\.Profile";
    // FindAndAppendFiles adds to the vector, so without this the folder names would be listed a
    // second time as profiles.
    names.clear();
    FindAndAppendFiles(profiles, "*.profile", names);
    for (const std::string& name : names) {
      const size_t dot = name.find_last_of('.');
      // The extension is hidden from the operator but kept in the path: "Oak.profile" is shown as
      // "Oak".
      m_vecItems.push_back({profiles + "\\" + name, dot == std::string::npos ? name : name.substr(0, dot)});
    }
  } else {
    // The pattern can match folders as well, so each name is checked and only files are offered.
    FindAndAppendFiles(root, "*.*", names);
    for (const std::string& name : names)
      if (IsFile(root + "\\" + name)) m_vecItems.push_back({root + "\\" + name, name});
  }
  // With nothing to delete, the operator is told and the dialog ends before the tree is filled.
  if (m_vecItems.empty()) {
    ShowMessageBox(5151, m_eMode == eDeleteDesigns ? 197 : 196, 20585);
    End(IDCANCEL);
    return;
  }
  const UINT strip = MapDisplayResourceId(kTickImages);
  m_images.Create(strip, static_cast<int>(GetDisplayImageWidth(strip, 16)), 1, RGB(255, 255, 255));
  // The tree does not own the image list, so m_images is a member and lives as long as the
  // control.
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  // Each item keeps its tree handle; Toggle finds the highlighted item by it, and SetSelected uses
  // it to change the picture.
  for (CItem& item : m_vecItems)
    item.m_hItem = m_tree.InsertItem(item.m_strShown.c_str(), kUnselectedImage, kUnselectedImage, TVI_ROOT, TVI_LAST);
  if (HTREEITEM first = m_tree.GetRootItem()) m_tree.SelectItem(first);
}

void CSelectDeletionItemsDialog::SetSelected(CItem& item, bool selected) {
  item.m_bSelected = selected;
  const int image = selected ? kSelectedImage : kUnselectedImage;
  // The normal and the highlighted picture get the same index, so moving the highlight does not
  // change how a tick looks.
  if (item.m_hItem) m_tree.SetItemImage(item.m_hItem, image, image);
}

void CSelectDeletionItemsDialog::Toggle() {
  const HTREEITEM highlighted = m_tree.GetSelectedItem();
  for (CItem& item : m_vecItems)
    if (item.m_hItem == highlighted) SetSelected(item, !item.m_bSelected);
}

void CSelectDeletionItemsDialog::SelectAll(bool selected) {
  for (CItem& item : m_vecItems) SetSelected(item, selected);
}

// With nothing ticked the dialog simply closes. Otherwise the operator must confirm; refusing ends
// the dialog with IDCANCEL and sends no request. On confirmation the full paths go out as one
// encoded request, and the dialog closes when its progress page returns.
void CSelectDeletionItemsDialog::OnOK() {
  LeaveOpenUSBDialogList(this);
  std::vector<std::string> paths;
  for (const CItem& item : m_vecItems)
    if (item.m_bSelected) paths.push_back(item.m_strPath);
  if (!paths.empty()) {
    if (ShowMessageBox(5151, m_eMode == eDeleteDesigns ? 5332 : 5333, 20351) != IDOK) {
      End(IDCANCEL);
      return;
    }
    RunProgressPage(m_eMode, EncodePathList(paths));
  }
  CStandaloneDialog::OnOK();
}

void CSelectDeletionItemsDialog::OnCancel() {
  LeaveOpenUSBDialogList(this);
  CStandaloneDialog::OnCancel();
}

// ---- Application monitoring ----

CConfigAppMgrLogDialog::CConfigAppMgrLogDialog() : CStandaloneDialog(CSyncDialog::kDialogId) {
  AddEntry(std::make_unique<UI::CSetCaption>(5515u));
  AddEntry(std::make_unique<UI::CHideControl>(kBottomLineControl));
  // The keys start without captions; Refresh fills them in once the buttons exist. The index is
  // captured by value because the loop variable changes.
  for (int key = 0; key < 3; ++key)
    AddSoftkey(UI::MakeFunctorSoftkey(
        std::string(), [this, key] { Key(key); }, 0));
}

CConfigAppMgrLogDialog::~CConfigAppMgrLogDialog() { LeaveOpenUSBDialogList(this); }

std::string CConfigAppMgrLogDialog::LogPath() { return GetDiskFolder() + "\\ApplicationManager.log"; }

void CConfigAppMgrLogDialog::OnAfterInit() {
  JoinOpenUSBDialogList(this);
  CStandaloneDialog::OnAfterInit();
  Refresh();
}

void CConfigAppMgrLogDialog::Refresh() {
  // The existence of the log file is the on/off state; no separate setting is kept here. When it
  // is absent, just the first key has a caption.
  const bool on = IsFile(LogPath());
  const char* captions[3] = {on ? "Disable\nlogging" : "Enable\nlogging", on ? "Reset\nlog" : "",
                             on ? "Download\nlog" : ""};
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    for (int i = 0; i < 3; ++i)
      if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(i)) {
        button->SetCaption(captions[i], 0);
        button->Invalidate();
      }
  SetDlgItemText(kExplanationControl, on ? "Disable control box application monitoring\n\n\nReset application "
                                           "monitoring log file\n\n\nDownload application monitoring log file to USB "
                                           "storage device"
                                         : "Enable control box application monitoring");
}

void CConfigAppMgrLogDialog::Key(int index) {
  const std::string log = LogPath();
  // Read afresh at each press, so the action follows the file's present state even if it has
  // changed since the captions were drawn. Keys 1 and 2 do nothing while logging is off.
  const bool on = IsFile(log);
  if (index == 0) {
    if (on)
      DeleteFile(log.c_str());
    else
      EmptyFile(log);
  } else if (index == 1 && on) {
    EmptyFile(log);
  } else if (index == 2 && on) {
    std::string name = MachineName();
    // The serial number stands in for a missing machine name, so the copy can still be told apart
    // from other control boxes' logs.
    if (name.empty()) name = GetSerialNumber();
    // A machine named "Mill" gives "ApplicationManager_Mill_", the timestamp and ".log". The name
    // check below comes first: if it refuses the name, nothing is copied and the log stays as it
    // is.
    const std::string copy =
        GetStorageCardFolder() + "\\ApplicationManager_" + name + "_" + GetUtcTimestampString() + ".log";
    // The log is emptied only once its copy is on the drive: a failed copy keeps it.
    if (IsSafeEntryName(LastPathComponent(copy)) && CopyFile(log.c_str(), copy.c_str(), FALSE)) EmptyFile(log);
  }
  // The action may have created or deleted the file, so the captions are brought back into line
  // with it.
  Refresh();
}

void CConfigAppMgrLogDialog::OnOK() {
  LeaveOpenUSBDialogList(this);
  CStandaloneDialog::OnOK();
}

void CConfigAppMgrLogDialog::OnCancel() {
  LeaveOpenUSBDialogList(this);
  CStandaloneDialog::OnCancel();
}

// ---- The insertion run ----

int RunUSBSyncDialog() {
  static bool busy = false;
  // The modal dialog keeps handling messages, so another insertion can call this again before it
  // returns; the busy flag turns that call away with 0.
  if (busy || !IsOperatorOptionOn(kUSBSyncOption) || !IsUSBSyncThreadRunning()) return 0;
  // Clears the flag through its destructor, so it is reset on an exception as well as on a normal
  // return.
  struct CBusy {
    CBusy() { busy = true; }
    ~CBusy() { busy = false; }
  } running;
  // Drops the blank slots of the previous run. The removal flag must be reset as well, before the
  // dialog opens; left set, it would let the operator cancel with the drive still in.
  OpenUSBDialogList().clear();
  USBDriveRemoved() = false;
  (new CMessage<CRemovableStorageDeviceEvent>(
       std::make_shared<const CRemovableStorageDeviceEvent>(kUSBSyncDialogOpens)))
      ->Publish();
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "USB Storage device inserted - USB Sync. dialog invoked");
  CUSBSyncLog& log = GetUSBSyncLog();
  log.Trim();
  log.Write("USB storage device inserted into control box \"" + MachineName() + "\"");
  int result = 0;
  {
    // The inner block sets the order at the end: the closed notice goes out while the dialog
    // object still exists, and then its destructor publishes its own closing event before the
    // result is returned.
    CSyncDialog dialog;
    result = static_cast<int>(dialog.DoModal());
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "USB Storage device removed - USB Sync. dialog closed");
    (new CMessage<CRemovableStorageDeviceEvent>(
         std::make_shared<const CRemovableStorageDeviceEvent>(kUSBSyncDialogClosed)))
        ->Publish();
  }
  return result;
}

}  // namespace USBDataSync
