#pragma once
// "Plan View": the operator switches the plan view's rotation (machine facing up, else north up)
// and autopan (the view pans to keep the machine on the display) on and off in a tick-cross tree;
// soft key 1 toggles the current item. Esc after a change asks before dropping it. The dialog
// only edits its two flags: RunPlanViewOptions stores them after OK. UI thread only.

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "host/mfc/Ctrls.h"

namespace tools {

class CConfigurePlanViewDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 20272;
  static constexpr int kTree = 20273;
  static constexpr int kDescription = 20274;
  static constexpr int kHelp = 20275;
  static constexpr UINT kMarks = 20280;
  static constexpr UINT kToggleIcon = 20281;
  static constexpr int kToggleKey = 0;  // soft key 1
  static constexpr int kViewOptionsChanged = 38;

  CConfigurePlanViewDialog(bool rotation, bool autopan, CWnd* parent = nullptr);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnCancel() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  bool HasChanged() const;
  bool GetRotation() const { return m_abFlags[0]; }
  bool GetAutopan() const { return m_abFlags[1]; }
  CTreeCtrl& GetTree() { return m_tree; }

 private:
  void ShowDescription();
  void ShowState(HTREEITEM item);

  bool m_abFlags[2];
  bool m_abOpening[2];
  CTreeCtrl m_tree;
  CImageList m_images;
  CIconStatic m_help;
};

// Reads "RotateEnabled" and "UseAutoPan", runs the dialog and, after OK with a change, writes
// both and publishes configuration change 38. The dialog's result.
INT_PTR RunPlanViewOptions(CWnd* parent = nullptr);

}  // namespace tools
