#pragma once
// The compaction colour scale: four boundaries, each a percentage of the target compaction
// value, that divide the map's compaction values into colour bands. OK checks that they fall
// from the first to the last and lie within their entries' limits, writes all four when one
// changed and announces configuration change 22; soft key 6 fills in the defaults; Esc asks
// before dropping a change. UI thread only.

#include <array>

#include "Kelvor/views/KZQScaleControls.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

namespace preferences {

class CKZQColorDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1054;
  static constexpr int kText = 991, kLegend = 1132, kPanel = 1129;
  static constexpr int kDefaultKey = 5;
  static constexpr int kColourScalesChanged = 22;

  CKZQColorDialog();
  ~CKZQColorDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;

  // The boundary edits, top one first; null before the dialog window exists.
  CQM_Edit* GetEdit(int index) const { return m_panel.GetEdit(index); }

 private:
  bool AnyDiffers() const;

  CKZQLegend m_legend;
  CKZQThresholdEdits m_panel;
};

}  // namespace preferences
