#pragma once
// The GNSS details a machine position carries when its solution came from GNSS receivers:
// whether they are present, and the receivers' horizontal and vertical quality (metres, 1e308
// unknown). The position status reads only these of a position when it logs a change, so they
// are a record of their own that CMachinePosition (MachinePosition.h) builds on.

#include "SharedLib/numeric/Numeric.h"
#include "host/win/WinTypes.h"

struct CPositionGNSSDetails {
  BYTE m_bGNSSDetailsPresent = 0;
  double m_dHorizontalQuality = kNoValue;
  double m_dVerticalQuality = kNoValue;
};
