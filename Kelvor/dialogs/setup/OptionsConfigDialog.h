#pragma once
// "Operator Configuration": a supervisor chooses which menu options the machine operator may use.
// The operator options table shows as a tree with an on/off mark at every option; the keys switch
// the selected option, or it and every option below it, on, off or to its default. The dialog
// edits a copy of the option flags and stores nothing: its caller compares and stores after OK.
// UI thread only.

#include <vector>

#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "host/mfc/Ctrls.h"
#include "host/mfc/GdiObject.h"

namespace setup {

class COptionsConfigDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1034;
  static constexpr int kTree = 101;
  static constexpr UINT kMarks = 20280;
  static constexpr UINT kToggleIcon = 20281;
  static constexpr int kHiddenOption = 148;
  static constexpr int kExcavatorOnlyOption = 192;

  // flags: the working copy (one byte per option id), edited in place; defaults: the options'
  // defaults (bit 0 used); records: the option table in tree order.
  COptionsConfigDialog(CWnd* parent, std::vector<BYTE>* flags, std::vector<BYTE> defaults,
                       const std::vector<SOperatorOptionRecord>& records, int machineType);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;

  CTreeCtrl& GetTree() { return m_tree; }
  // The item of an option; null when it is not shown.
  HTREEITEM FindItem(int id) const;

 private:
  void ShowState(HTREEITEM item);
  void SetOne(HTREEITEM item, bool on);
  void DefaultOne(HTREEITEM item);
  template <class Action>
  void ForSubtree(HTREEITEM item, const Action& action);

  std::vector<BYTE>* m_pFlags;
  const std::vector<BYTE> m_original;
  const std::vector<BYTE> m_defaults;
  const std::vector<SOperatorOptionRecord>& m_records;
  const int m_nMachineType;
  CTreeCtrl m_tree;
  CImageList m_images;
};

}  // namespace setup
