#pragma once
// The USB transfer dialogs, shown while a USB flash drive is in the control box: the progress
// page that runs the engine's jobs and follows their replies, the sync dialog ("File Transfer")
// with its transfer keys, the advanced list (backup, erase, restore, deletions, application
// monitoring), and the run that opens the sync dialog when a drive is inserted. Pulling the drive
// closes every open USB dialog, the innermost first; a progress page among them cancels its job.
// UI thread only.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/sync/USBMessage.h"
#include "SharedLib/bus/payloads/StoragePayloads.h"
#include "SharedLib/bus/payloads/SyncPayloads.h"
#include "SharedLib/ui/Progress.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "host/mfc/Ctrls.h"

namespace USBDataSync {

// The USB dialogs open now, the most recently opened first; a closed one leaves an empty slot.
std::deque<CQM_SoftkeyDialog*>& OpenUSBDialogList();
void JoinOpenUSBDialogList(CQM_SoftkeyDialog* dialog);
void LeaveOpenUSBDialogList(CQM_SoftkeyDialog* dialog);
// Set when the drive was pulled while the sync dialog was open.
bool& USBDriveRemoved();

// The control boxes with the USB port (types 2 and 3).
bool IsUSBControlBox();

// What the dialogs ask of the program beyond the operator options; each empty one takes the
// program's own (the developer-menu setting, the machine's name).
struct CUSBDialogQueries {
  std::function<bool()> m_fnIsDeveloperMenuEnabled;
  std::function<std::string()> m_fnMachineName;
};
// For tests: the program sets none and keeps its own.
void SetUSBDialogQueries(CUSBDialogQueries queries);

enum EUSBStage : int { eStageToUSB = 0, eStageAddFromUSB = 1, eStageOverwriteFromUSB = 2 };

// The removable storage notices of the USB drive.
constexpr int kUSBDriveInserted = 0;
constexpr int kUSBDriveRemoved = 1;
constexpr int kUSBSyncDialogClosed = 2;
constexpr int kUSBSyncDialogOpens = 3;

class CProgressPage : public UI::CSubscribingDialog<MaxRate<CUSBMessage>, CProgress> {
 public:
  CProgressPage();
  explicit CProgressPage(EUSBMessageType type);
  ~CProgressPage() override;

  void QueueRequest(EUSBMessageType type, const std::string& text);
  void StartNextRequest();

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUSBMessage> payload) override;

  bool IsFinished() const { return m_bFinished; }
  const std::shared_ptr<const CUSBMessage>& GetCurrentRequest() const { return m_pCurrent; }
  size_t GetQueueLength() const { return m_queue.size(); }

 private:
  struct CQueued {
    EUSBMessageType m_eType;
    std::string m_strText;
  };
  void Fail(UINT text);
  void ShowProgressText(const std::string& text);

  bool m_bFinished = false;
  std::deque<CQueued> m_queue;
  std::shared_ptr<const CUSBMessage> m_pCurrent;
};

class CAdvancedDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 5201;
  static constexpr int kList = 3508;
  CAdvancedDialog();
  ~CAdvancedDialog() override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  // The text numbers of the items, in list order.
  const std::vector<UINT>& GetItems() const { return m_vecItems; }

 private:
  CListBox m_list;
  std::vector<UINT> m_vecItems;
};

class CSyncDialog : public UI::CSubscribingDialog<MaxRate<CRemovableStorageDeviceEvent>, UI::CStandaloneDialog> {
 public:
  static constexpr UINT kDialogId = 5202;
  static constexpr int kExplanation = 3516;
  static constexpr int kBottomLine = 5242;
  CSyncDialog();
  ~CSyncDialog() override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;

  const std::string& GetExplanation() const { return m_strExplanation; }
  CAdvancedDialog& GetAdvancedDialog() { return m_advanced; }

 private:
  void Transfer(EUSBStage stage);
  std::string m_strExplanation;
  CAdvancedDialog m_advanced;
};

class CRestoreFolderDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 5207;
  CRestoreFolderDialog();
  ~CRestoreFolderDialog() override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  CListBox m_list;
  std::vector<std::string> m_vecFolders;
};

class CSelectDeletionItemsDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 5420;
  static constexpr int kInstruction = 194;
  static constexpr int kTree = 5421;
  static constexpr int kSelectedImage = 2;
  static constexpr int kUnselectedImage = 8;
  struct CItem {
    std::string m_strPath;
    std::string m_strShown;
    bool m_bSelected = false;
    HTREEITEM m_hItem = nullptr;
  };

  // mode: eDeleteDesigns or eDeleteFiles.
  explicit CSelectDeletionItemsDialog(EUSBMessageType mode);
  ~CSelectDeletionItemsDialog() override;
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;

  void Toggle();
  void SelectAll(bool selected);
  const std::vector<CItem>& GetItems() const { return m_vecItems; }

 private:
  void SetSelected(CItem& item, bool selected);
  EUSBMessageType m_eMode;
  CTreeCtrl m_tree;
  CImageList m_images;
  std::vector<CItem> m_vecItems;
};

class CConfigAppMgrLogDialog : public UI::CStandaloneDialog {
 public:
  CConfigAppMgrLogDialog();
  ~CConfigAppMgrLogDialog() override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void Key(int index);
  static std::string LogPath();

 private:
  void Refresh();
};

// Opens the sync dialog and runs it until the drive is pulled (or the operator closes it on a
// control box without the USB port); does nothing while a run is in progress, with operator
// option 207 off, or without a running engine. Gives the dialog's result (0 when none ran).
int RunUSBSyncDialog();

}  // namespace USBDataSync
