#pragma once
// "Blade Wear": the height of the worn cutting edge (or, on a cold planer, the length of the
// cutting tools), Machine\Dimensions CuttingEdgeDepth, in display units with the picture and
// explanation of the machine type. OK stores a changed value, announces configuration change 10
// and marks the blade wear as changed for the machine's own controller. UI thread only.

#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace setup {

struct CBladeWearPicture {
  int m_nControl = 0;  // 0: none
  UINT m_nText = 0;    // 0: no explanation
};
// The picture control and explanation of a machine type.
CBladeWearPicture GetBladeWearPicture(int machineType);

class CBladeWearDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 50;
  static constexpr int kLabel = 302;
  static constexpr int kEdit = 235;
  static constexpr int kUnit = 236;
  static constexpr int kExplanation = 279;
  static constexpr int kPictures[4] = {261, 262, 264, 4463};
  static constexpr int kConfigurationChange = 10;
  static constexpr const char* kChangedFlag = "Temp.Dimensions.KWOBL.BladeWearChanged";

  explicit CBladeWearDialog(CWnd* parent);

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  CQM_Edit& GetEdit() { return m_edit; }

 private:
  CQM_Edit m_edit;
  CDialogDistanceValueScalerFormatter m_formatter;
};

}  // namespace setup
