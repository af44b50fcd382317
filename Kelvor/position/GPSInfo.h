#pragma once
// CGPSInfo: the GNSS figures the diagnostics screens show, built by the position calculator at
// most every 2 s while anybody listens. A figure that is not known reads -1 (diagnostics values),
// 255 (diagnostics bytes) or 4095 (precisions).

#include <cstdint>

#include "host/win/WinTypes.h"

class CGPSInfo {
 public:
  int16_t m_nFirstDiagnosticsValue = -1;
  int16_t m_nSecondDiagnosticsValue = -1;
  BYTE m_bFirstDiagnosticsByte = 255;
  BYTE m_bSecondDiagnosticsByte = 255;
  DWORD m_dwTimeStamp = 0;
  WORD m_wSecondVerticalPrecision = 4095;
  WORD m_wFirstVerticalPrecision = 4095;
  WORD m_wSecondHorizontalPrecision = 4095;
  WORD m_wFirstHorizontalPrecision = 4095;
};
