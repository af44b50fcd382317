#pragma once
// A GNSS receiver's position information for one epoch (and, for the receivers that send it,
// its second diagnostics message): the kind is the source receiver's system device; status 0
// while the receiver calls the information valid, 3 when it does not, 4 for no data. The
// meaning of the 4-bit values, the byte-6 value and the bit list is the consumers'; the handler
// only stores them.

#include <memory>
#include <vector>

#include "devices/sensors/SensorData.h"

class CGPSPositionDiagnosticsData : public CSensorData {
 public:
  enum EL1L2State : int { eBothGood = 0, eL1Bad = 1, eL2Bad = 2, eBothBad = 3 };
  enum EDifferentialProcess : int { eNone = 0, eDGPS = 1, eRTK = 2 };

  CGPSPositionDiagnosticsData() = default;
  CGPSPositionDiagnosticsData(int source, int status, DWORD tick) : CSensorData(source, status, tick) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }
  int GetGPSDataType() const override { return eGPSDataPositionDiagnostics; }

  BYTE m_bSequence = 255;  // 3 bits; 255 until the first message
  bool m_bValid = false;
  BYTE m_bInfoBits = 0;  // bits 4 to 7 of the information's byte 2
  int m_nL1L2State = eBothGood;
  int m_nDifferentialProcess = eNone;
  BYTE m_bSatellitesUsed = 0;
  BYTE m_bPDOPTimes10 = 0;
  BYTE m_bLowNibble = 0;
  BYTE m_bHighNibble = 0;
  BYTE m_bByte6Value = 0;  // ceil(value / 10), at most 14
  BYTE m_bInitialisationCode = 0;
  // The second diagnostics message.
  WORD m_wSecondValue = 0;
  BYTE m_bSecondLowNibble = 0;
  BYTE m_bSecondHighNibble = 0;
  std::vector<int> m_vecBits;  // at most four 1-based bit numbers, lowest first
  bool m_bSecondMessageExpected = false;
};
