#pragma once
// "Thread Priorities": a developer dialog that sets the I/O manager's high thread priority level
// (IOManagerHighThreadPriority_05Nov2007, 0 to 255). The edit takes digits only; OK stores the
// number and announces configuration change 43, a value outside 0 to 255 (or no number) is
// refused with a message and the dialog stays open; Cancel stores nothing. The low level is
// never touched. UI thread only.

#include <string>

#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

namespace extras {

// The level an edit text gives: false for a text that is no whole number from 0 to 255 (blanks
// around it are allowed).
bool ParseThreadPriority(const std::string& text, int* level);

class CThreadPriorityDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1122;
  static constexpr int kLabel = 814;
  static constexpr int kEdit = 988;
  static constexpr int kPriorityChanged = 43;

  explicit CThreadPriorityDialog(CWnd* parent = nullptr);
  ~CThreadPriorityDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;

  CQM_Edit& GetEdit() { return m_edit; }

 private:
  CQM_Edit m_edit;
};

}  // namespace extras
