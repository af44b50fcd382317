#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

#include "SharedLib/units/Utilities.h"
#include "settings/KeyID.h"
#include "settings/schema/DisplayUnits.h"

// No decimal limit, no minimum decimals, one integer digit, no plus sign, rounding on, plain
// notation, rounding step 1; the units then set the decimals.
CDialogDistanceValueScalerFormatter::CDialogDistanceValueScalerFormatter()
    : CQM_DoubleFormatter(-1, 0, 1, false, true, false, 1) {
  UpdateFromDistanceUnits();
}

CDialogDistanceValueScalerFormatter::CDialogDistanceValueScalerFormatter(bool fine)
    : CQM_DoubleFormatter(-1, 0, 1, false, true, false, 1), m_bFine(fine) {
  UpdateFromDistanceUnits();
}

void CDialogDistanceValueScalerFormatter::UpdateFromDistanceUnits() {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), m_bFine, &units);
  m_dScale = units.m_dFactor;
  m_nMaxDecimals = units.m_nDecimals < -1 ? -1 : units.m_nDecimals;
  UpdateRoundingOffset();
  m_nMinDecimals = units.m_nDecimals < -1 ? 0 : units.m_nDecimals;
}
