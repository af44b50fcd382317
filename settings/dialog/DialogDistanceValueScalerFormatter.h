#pragma once
// The number formatter of distance fields in setup dialogs: it follows the current display
// distance units, keeping their factor from metres (the scale the value-edit functions multiply
// by) and formatting with their number of decimals.

#include "SharedLib/format/DoubleFormatter.h"

class CDialogDistanceValueScalerFormatter : public CQM_DoubleFormatter {
 public:
  CDialogDistanceValueScalerFormatter();
  // fine: three decimals instead of two for US survey feet and international feet.
  explicit CDialogDistanceValueScalerFormatter(bool fine);

  // Takes the scale and the decimals from the display distance units now set.
  void UpdateFromDistanceUnits();

  double m_dScale = 1.0;  // display units per metre; 1e308 = no scaling
  bool m_bFine = false;
};
