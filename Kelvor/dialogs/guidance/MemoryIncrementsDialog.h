#pragma once
// "Increment Adjustment": the size of one run-screen step of the excavator's current depth memory
// (a distance) and slope memory (a grade ratio), kept in Common\Navigation. Soft key 6 offers the
// default of the entry with the focus in the display units. OK checks both against their limits;
// Esc asks before it drops an edit. UI thread only.

#include <string>

#include "Kelvor/runscreen/SlopeControls.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace guidance {

// The defaults of the display units (1e308 for units without one): depth in metres by the
// distance unit, slope as rise over run by the grade unit.
double DefaultDepthIncrement(int distanceUnits);
double DefaultSlopeIncrement(int gradeUnits);

class CChange2DHexMemoryIncrementsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 4318;
  static constexpr int kDepthEdit = 3472;
  static constexpr int kDepthUnit = 3474;
  static constexpr int kSlopeEdit = 3476;
  static constexpr int kSlopeUnit = 3478;
  static constexpr int kDefaultKey = 5;

  explicit CChange2DHexMemoryIncrementsDialog(CWnd* parent);

  CQM_Edit& GetDepthEdit() { return m_depth; }
  CSlope_Edit& GetSlopeEdit() { return m_slope; }

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void LabelDefaultKey(bool depth);
  double StoredDepth() const;

  CQM_Edit m_depth;
  CSlope_Edit m_slope;
  CDialogDistanceValueScalerFormatter m_formatter;
  double m_dDefaultDepth = 1e308;
  double m_dDefaultSlope = 1e308;
  bool m_bDepthFocused = true;
};

}  // namespace guidance
