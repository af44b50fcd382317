#pragma once
// The direction the cross-section and related views are drawn in: as seen through the machine's
// front window (forwards) or its back window (backwards). OK writes a changed choice and, changed
// or not, announces configuration change 16; Esc asks before dropping a change. UI thread only.

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "host/mfc/Ctrls.h"

namespace preferences {

class CCrossSectionDirectionDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 69;
  static constexpr int kList = 388, kText = 103;
  static constexpr int kDirectionShown = 16;

  CCrossSectionDirectionDialog();
  ~CCrossSectionDirectionDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  // The stored choice as a list item: 0 forwards, 1 backwards.
  static int StoredItem();
  CListBox m_list;
};

}  // namespace preferences
