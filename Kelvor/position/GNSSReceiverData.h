#pragma once
// CGNSSReceiverData: what the position calculator keeps of its GNSS receivers. The latest
// position record of each receiver, the check that two receivers keep delivering matching epochs,
// the baseline between their antennas, the accuracy estimates and the persistent-low-accuracy
// filter, and the positioning status codes that follow from the receivers' position types (or the
// total station's state). The position type of a record is its quality (m_nQuality); its
// horizontal and vertical precision figures are its two error estimates in millimetres (4095
// unknown).

#include "Kelvor/position/StatisticalFilter.h"
#include "SharedLib/numeric/Coord.h"
#include "devices/sensors/GPSDataLinkDiagnosticsData.h"
#include "devices/sensors/GPSDiagnosticInfo.h"
#include "devices/sensors/GPSPositionData.h"
#include "devices/sensors/GPSPositionDiagnosticsData.h"

class CGPSInfo;
class CMachinePosition;
class CMachinePositionStatus;

struct CGNSSSettings {
  int nAccuracyMode = 1;  // Machine.GPS GPSAccuracyCurrentMode: 0 fine, 1 medium, 2 coarse
  double dFineLimit = 0.03;
  double dMediumLimit = 0.05;
  double dCoarseLimit = 0.1;
  bool bCoarseAllowsSBAS = false;
  int nMissingPositionAllowance = 3;
  unsigned nLowAccuracyFilterLength = 11;
  bool bPRTKAllowed = false;
  bool bTwoReceivers = false;
  bool bStartupTolerance = false;  // the process-wide start-up flag
  // Machine.GPS GPSFixedBaselineTest moves every second-receiver position 3 m in X to test the
  // baseline checks. Outside a simulation run it would corrupt the machine's attitude, so it is
  // honoured only in one.
  bool bFixedBaselineTest = false;
  bool bSimulationRun = false;

  // The limit (m) of the accuracy mode in force; 0 for an unknown mode.
  double GetAccuracyLimit() const;
};

// The total station's part in the positioning status.
struct CTotalStationState {
  bool bPresent = false;
  bool bZWJFamily = false;
  int nState = -1;  // the tracking state of the latest record; -1 none
  int nTargetSignal = 0;
};

class CGNSSReceiverData {
 public:
  static constexpr int kEpochUnitMs = 10;
  static constexpr DWORD kUseEpochCountersBelow = 120;  // gaps of up to 1.2 s are read from the epoch counters

  explicit CGNSSReceiverData(const CGNSSSettings& settings, int firstReceiverComponent = 1);

  void OnGPSPositionData(const CGPSPositionData& record);
  // The first receiver's when it carries the first receiver's component identifier; its status
  // byte is then the GNSS mode that FillGNSSDetails gives.
  void OnGPSDiagnostics(const CGPSPositionDiagnosticsData& record);
  // Likewise the data-link diagnostics of either receiver.
  void OnGPSDataLinkDiagnostics(const CGPSDataLinkDiagnosticsData& record);
  void SetFirstReceiverInterval(int units) { m_nFirstInterval = units; }
  void SetSecondReceiverInterval(int units) { m_nSecondInterval = units; }
  void SetEpochToleranceFlag(bool set) { m_bEpochTolerance = set; }
  bool GetEpochToleranceFlag() const { return m_bEpochTolerance; }
  // Takes the accuracy mode, its limits and the SBAS rule of `settings` (a change of the mode).
  void SetAccuracySettings(const CGNSSSettings& settings) {
    m_settings.nAccuracyMode = settings.nAccuracyMode;
    m_settings.dFineLimit = settings.dFineLimit;
    m_settings.dMediumLimit = settings.dMediumLimit;
    m_settings.dCoarseLimit = settings.dCoarseLimit;
    m_settings.bCoarseAllowsSBAS = settings.bCoarseAllowsSBAS;
  }

  void SetAccuracyEstimates(const CGPSPositionData& record);
  void SetAccuracyEstimates(const CGPSPositionData& first, const CGPSPositionData& second);
  bool IsAcceptablePositionType(int type) const;
  // Codes 1, 47 or 48 for sensor index 1; mode 0 checks both estimates, 1 ignores the horizontal
  // one, 2 the vertical one.
  int CheckAccuracy(int mode);
  // Machines with neither a total station nor a GNSS receiver pass hasGNSS false and no station.
  // The laser augmentation entry is 3 when the configuration has laser augmentation, else 0;
  // nothing when the calculator's own laser augmentation calculator reports it.
  void ReportPositioningStatus(CMachinePositionStatus& status, int firstType, int secondType, bool hasGNSS,
                               const CTotalStationState& station, bool hasLaserAugmentation,
                               bool laserCalculatorReports = false);
  void FillGNSSDetails(CMachinePosition& position) const;
  // Diagnostics figures only from diagnostics records of status 0, precisions only from position
  // records of status 0. The diagnostics value is the record's 16-bit value and the byte its
  // satellite count, the byte that follows its 32-bit values.
  void FillGPSInfo(CGPSInfo& info, DWORD now) const;
  // Pool copies of both receivers' diagnostics and data-link records, and their position types
  // (1 for a receiver whose position record is not valid).
  std::shared_ptr<CGPSDiagnosticInfo> BuildGPSDiagnosticInfo() const;

  const CGPSPositionData& GetFirst() const { return m_first; }
  // The component identifier that marks the first (master) receiver's records.
  int GetFirstComponent() const { return m_nFirstComponent; }
  // The limit of the current accuracy mode (m).
  double GetAccuracyLimit() const { return m_settings.GetAccuracyLimit(); }
  const CGPSPositionData& GetSecond() const { return m_second; }
  const C3DCoord& GetBaseline() const { return m_baseline; }
  // How far apart the two receivers' latest readings are: in epochs when their ticks are at
  // most 1.2 s apart, else in 10 ms units of the ticks. Up to 2 they are of one moment.
  DWORD GetPairGap() const;
  double GetHorizontalAccuracy() const { return m_dHorizontalAccuracy; }
  double GetVerticalAccuracy() const { return m_dVerticalAccuracy; }
  int GetMissedEpochs() const { return m_nMissedEpochs; }

 private:
  void CheckMissedEpochs(DWORD gap, bool newIsFirst);
  void ReportSecondReceiver(CMachinePositionStatus& status, int firstType, int secondType);

  CGNSSSettings m_settings;
  const int m_nFirstComponent;
  CGPSPositionData m_first{CSensorData::kNoKind, eSensorDataNoData, 0};
  CGPSPositionData m_second{CSensorData::kNoKind, eSensorDataNoData, 0};
  CGPSPositionDiagnosticsData m_firstDiagnostics{CSensorData::kNoKind, eSensorDataNoData, 0};
  CGPSPositionDiagnosticsData m_secondDiagnostics{CSensorData::kNoKind, eSensorDataNoData, 0};
  CGPSDataLinkDiagnosticsData m_firstDataLink{CSensorData::kNoKind, eSensorDataNoData, 0};
  CGPSDataLinkDiagnosticsData m_secondDataLink{CSensorData::kNoKind, eSensorDataNoData, 0};
  C3DCoord m_baseline{kNoValue, kNoValue, kNoValue};
  double m_dHorizontalAccuracy = kNoValue;
  double m_dVerticalAccuracy = kNoValue;
  CMedianFilter<bool> m_lowAccuracy;
  int m_nMissedEpochs = 0;
  int m_nFirstInterval = 10;
  int m_nSecondInterval = 10;
  bool m_bEpochTolerance = false;
  BYTE m_bDiagnosticsByte = 15;  // the first receiver's last diagnostics status byte
};
