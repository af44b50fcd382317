#pragma once
// The 3D guidance line dialogs: "Select 3D Guidance Line" drives the plan view, drawn inside
// it, by simple UI events (the plan view selects the line and answers with event 46 when it has
// finished), "Set Design Width" the width of the surface built along the line and "Extend 3D
// Line" how far the line runs on beyond each end. Widths and extensions are written on OK of
// their own dialogs. UI thread only.

#include <memory>

#include "Kelvor/runscreen/IncDecSoftkeyDialog.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/GraphicalScreenControl.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

class CThreadedTimer;

namespace design {

class C3DLineSelectionDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1028;
  static constexpr int kViewControl = 660;
  static constexpr unsigned int kSelectionFinished = 46;
  // The plan view answers within this; without its answer the dialog closes anyway.
  static constexpr DWORD kCloseWaitMs = 2000;

  C3DLineSelectionDialog(bool announceSelection, CWnd* parent);
  ~C3DLineSelectionDialog() override;

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;

  bool IsClosing() const { return m_bClosing; }
  bool IsChanged() const { return m_bChanged; }

 private:
  void CloseSelection(bool cancelled);
  void Finish();

  const bool m_bAnnounceSelection;
  CGraphicalScreenControl m_view;
  std::shared_ptr<CThreadedTimer> m_pCloseTimer;
  bool m_bChanged = false;
  bool m_bClosing = false;
  bool m_bCancelled = false;
  bool m_bSubscribed = false;
};

// The design width (Common\Navigation 3DLineDesignEdgeDistance).
class C3DLineWidthDialog : public CIncDecSoftkeyDialog {
 public:
  static constexpr UINT kDialogId = 1035;
  static constexpr int kEdit = 705;
  static constexpr int kUnit = 706;

  explicit C3DLineWidthDialog(CWnd* parent);

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  bool IsChanged() const { return m_bChanged; }
  CQM_Edit& GetEdit() { return m_edit; }

 private:
  CQM_Edit m_edit;
  CDialogDistanceValueScalerFormatter m_formatter;
  double m_dIncrement = 0.01;
  double m_dDefault = 2;
  bool m_bChanged = false;
};

// The extensions A and B (Common\Options\OnlineGuidance 3DLineExtensionA and B).
class CExtendLineDialog : public CIncDecSoftkeyDialog {
 public:
  static constexpr UINT kDialogId = 1033;
  static constexpr int kEditA = 696;
  static constexpr int kEditB = 697;
  static constexpr int kUnitA = 698;
  static constexpr int kUnitB = 699;

  explicit CExtendLineDialog(CWnd* parent);

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  bool IsChanged() const { return m_bChanged; }

 private:
  CQM_Edit& Focused();
  const char* FocusedEntry();

  CQM_Edit m_editA;
  CQM_Edit m_editB;
  CDialogDistanceValueScalerFormatter m_formatter;
  double m_dIncrement = 0.5;
  bool m_bChanged = false;
};

// Writes the registry double entry (found by name anywhere in the tree; a missing one reads 0)
// into the edit in display units, held inside the entry's hard limits, with the caret at the end.
void SetRegEntryToWindow(CQM_Edit& edit, const char* entryName, const CDialogDistanceValueScalerFormatter& formatter);

}  // namespace design
