#pragma once
// The compaction colour scale: four boundaries, each a percentage of the target compaction
// value, that divide the map's compaction values into colour bands. OK checks that they fall
// from the first to the last and lie within their entries' limits, writes all four when one
// changed and announces configuration change 22; soft key 6 fills in the defaults; Esc asks
// before dropping a change. UI thread only.

#include <array>

#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

namespace preferences {

class CKZQColorDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1054;
  static constexpr int kText = 991, kLegend = 1132, kPanel = 1129;
  static constexpr int kEdits[4] = {1140, 1141, 1142, 1143};
  static constexpr int kDefaultKey = 5;
  static constexpr int kColourScalesChanged = 22;

  CKZQColorDialog();
  ~CKZQColorDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;

 private:
  bool AnyDiffers() const;

  std::array<CQM_Edit, 4> m_edits;
};

}  // namespace preferences
