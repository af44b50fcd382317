#pragma once
// "GPS Receiver Configuration": the receiver application files (".cfg") of a folder, one chosen,
// its records sorted into the receiver configuration entries (the CSIB list, three user records
// and three more) and configuration change 37 published, after which the dialog closes; and the
// soft key that moves the correction messages between the receiver's two CAN buses. The files
// come from a USB drive or the office: only names listed in the folder are opened, and a file
// larger than kMaxFileSize is refused unread. UI thread.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "settings/RegistryValueTypes.h"

// The records of a file by where they go.
struct SReceiverRecordLists {
  std::vector<CReceiverConfigurationRecord> m_csib;
  std::vector<CReceiverConfigurationRecord> m_user;
  std::vector<CReceiverConfigurationRecord> m_extraUser;
  int m_nDropped = 0;  // user records beyond six
};

// Sorts in file order: ignored types, CSIB records (15), General Controls (1, at least 6 data
// bytes, with its bytes set as the receiver needs them) and the other user records.
SReceiverRecordLists SortReceiverRecords(const std::vector<CReceiverConfigurationRecord>& records);

enum class EReceiverFileResult { eStored, eUnreadable, eRefusedName };
// Reads the file (folder + "\" + title + ".cfg"), stores its records and publishes 37.
EReceiverFileResult LoadReceiverConfigurationFile(const std::string& folder, const std::string& title);

class CSelectConfigurationDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 54;
  static constexpr int kList = 282;
  static constexpr int kLoading = 628;
  static constexpr size_t kMaxFileSize = 1024 * 1024;

  CSelectConfigurationDialog(const std::string& folder, CWnd* parent);

  // After a file is taken the dialog shows "Loading. Please wait ..." over a disabled list for
  // kCloseDelayMs, then closes with IDOK; Esc still cancels before that.
  static constexpr DWORD kCloseDelayMs = 2000;

  void OnAfterInit() override;
  void OnOK() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The titles listed.
  const std::vector<std::string>& GetTitles() const { return m_titles; }
  // The pending close, null before a file is taken.
  const std::shared_ptr<CThreadedTimer>& GetCloseTimer() const { return m_pCloseTimer; }

 private:
  void FillList();
  void LabelBusKey();

  std::string m_strFolder;
  std::vector<std::string> m_titles;
  std::shared_ptr<CThreadedTimer> m_pCloseTimer;  // released when it fires or with the dialog
};
