#pragma once
// A GNSS receiver's position information for one epoch (and, for the receivers that send it,
// its second diagnostics message): the kind is the source receiver's system device; status 0
// while the receiver calls the information valid, 3 when it does not, 4 for no data. The
// handler stores the fields as they come; the accessors below say what the diagnostics screen
// makes of them: the position information's two 4-bit values are the satellites tracked on the
// first two signals and the second message's two those on the third and fourth (15: more than
// 14), its bit list the four signals' kinds; the initialisation code is the RTK position status
// and the information's byte-2 bits 4 to 7 the RTK search status.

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
  bool m_bSignalKindsGiven = false;  // the bit list came with this epoch's second message
  // The receiver's RTK accuracy level (0 full RTK, 1 to 4 the location-RTK levels); no message
  // of the CAN receivers carries it, so it stays unknown there.
  static constexpr BYTE kNoAccuracyLevel = 255;
  BYTE m_bRTKAccuracyLevel = kNoAccuracyLevel;

  // Satellites tracked on signal row 1 to 4 (0 for another row).
  BYTE SatellitesOnSignal(int row) const {
    switch (row) {
      case 1: return m_bLowNibble;
      case 2: return m_bHighNibble;
      case 3: return m_bSecondLowNibble;
      case 4: return m_bSecondHighNibble;
      default: return 0;
    }
  }
  // The signal kind of row 1 to 4 (1 L1, 2 L2, 3 L2C, 4 L5, 5 G1, 6 G2; 0 none).
  int SignalKind(int row) const {
    return row >= 1 && static_cast<size_t>(row) <= m_vecBits.size() ? m_vecBits[static_cast<size_t>(row - 1)] : 0;
  }
  BYTE RTKPositionStatus() const { return m_bInitialisationCode; }
  BYTE RTKSearchStatus() const { return m_bInfoBits; }
};
