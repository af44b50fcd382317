/*
 * Holds the latest record of each GNSS receiver and turns those records into a baseline, accuracy
 * estimates and positioning status codes. Each arriving position record replaces the stored one,
 * is compared in time with the other receiver's, and may mark that other record as lost or renew
 * the baseline. Status reporting reads base station data from the stored records, but takes the
 * position types as arguments and the accuracy from estimates set separately. Those estimates must
 * therefore be set before a report, because until then they are unknown and count as poor. Each
 * accuracy check also feeds a filter, so the number of checks made affects later codes.
 */
#include "Kelvor/position/GNSSReceiverData.h"

#include <algorithm>
#include <atomic>

#include "Kelvor/position/GPSInfo.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle GNSSTrace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

constexpr WORD kUnknownPrecision = 4095;

// Each line once per program run.
std::atomic<bool> g_bLeftFullRTKLogged{false};
std::atomic<bool> g_bRightFullRTKLogged{false};

// The exchange sets the flag and returns its old value in one atomic step, so just one caller gets
// to write the line even when several arrive together. The flags are shared by all instances in
// the process.
void LogOnce(std::atomic<bool>& logged, const char* text) {
  if (!logged.exchange(true)) WriteTraceIfEnabled(GNSSTrace(eTraceInfo), "%s", text);
}

// A figure of 20 gives 0.02 m. The unknown figure must not be divided, or it would pass for a real
// estimate of 4.095 m.
double PrecisionMetres(WORD figure) { return figure == kUnknownPrecision ? kNoValue : figure / 1000.0; }

}  // namespace

// With the 0 of an unknown mode, any estimate above zero exceeds the limit and is judged poor.
double CGNSSSettings::GetAccuracyLimit() const {
  switch (nAccuracyMode) {
    case 0: return dFineLimit;
    case 1: return dMediumLimit;
    case 2: return dCoarseLimit;
    default: return 0;
  }
}

CGNSSReceiverData::CGNSSReceiverData(const CGNSSSettings& settings, int firstReceiverComponent)
    : m_settings(settings),
      m_nFirstComponent(firstReceiverComponent),
      m_lowAccuracy(settings.nLowAccuracyFilterLength) {
  if (!m_settings.bFixedBaselineTest) return;
  if (m_settings.bSimulationRun) {
    WriteTraceIfEnabled(GNSSTrace(eTraceInfo),
                        "GPSFixedBaselineTest is on: second receiver positions are moved 3 m in X (simulation run)");
  } else {
    WriteTraceIfEnabled(GNSSTrace(eTraceWarning),
                        "GPSFixedBaselineTest is set but ignored: the baseline test runs only in a simulation");
    // Only the object's own copy of the settings is changed. With the flag cleared here, the
    // position handler can test it alone without asking again about the simulation.
    m_settings.bFixedBaselineTest = false;
  }
}

// Whatever does not carry the first receiver's component identifier is stored as the second
// receiver's. With one receiver configured the work ends after storing, so the baseline stays
// unknown and no gaps are counted.
void CGNSSReceiverData::OnGPSPositionData(const CGPSPositionData& record) {
  const bool isFirst = record.GetComponentId() == m_nFirstComponent;
  if (isFirst) {
    m_first = record;
  } else {
    m_second = record;
    // The shift goes into the stored copy, so the baseline and every reader of the second record
    // see it, while the caller's record is untouched.
    if (m_settings.bFixedBaselineTest) m_second.m_position.x += 3.0;
  }
  if (!m_settings.bTwoReceivers) return;
  const DWORD gap = GetPairGap();
  CheckMissedEpochs(gap, isFirst);
  // Both readings must be of one moment and both of type 3 or higher. Otherwise the previous
  // baseline stays in place; it is not cleared. Positions (10, 20, 30) and (11, 22, 33) give a
  // baseline of (1, 2, 3).
  if (gap <= 2 && m_first.m_nQuality >= 3 && m_second.m_nQuality >= 3) {
    m_baseline = m_second.m_position - m_first.m_position;
  }
}

DWORD CGNSSReceiverData::GetPairGap() const {
  // Differences are taken both ways modulo the type's range: the tick wraps at 2^32 and the
  // epoch counters at 256, so 254 and 1 are 3 epochs apart.
  const DWORD tickGap =
      std::min(m_first.GetTimeStamp() - m_second.GetTimeStamp(), m_second.GetTimeStamp() - m_first.GetTimeStamp());
  // The division drops the remainder, so ticks 1000 and 1039 are 3 units apart.
  const DWORD gap = tickGap / kEpochUnitMs;
  // The byte counters cannot tell apart gaps that differ by 256 epochs, so they are trusted only
  // while the ticks show the readings to be close. A tick gap of 2000 ms is 200 units and is
  // returned as it is, even if the counters are equal.
  if (gap > kUseEpochCountersBelow) return gap;
  // The subtraction is carried out in int, so the cast back to a byte is what makes it wrap. For
  // 254 and 1, ahead is 253 and behind is 3, and the smaller is returned.
  const BYTE ahead = static_cast<BYTE>(m_first.m_bEpochCounter - m_second.m_bEpochCounter);
  const BYTE behind = static_cast<BYTE>(m_second.m_bEpochCounter - m_first.m_bEpochCounter);
  return std::min(ahead, behind);
}

// Counts consecutive arrivals that are too far from the other receiver's latest record. One
// counter serves both receivers, whichever of them is falling behind.
void CGNSSReceiverData::CheckMissedEpochs(DWORD gap, bool newIsFirst) {
  const int expected = std::max(m_nFirstInterval, m_nSecondInterval);
  // The condition covers both flags: either one widens the tolerance. With the default intervals
  // of 10, the largest gap accepted is 11 normally and 40 with a flag set.
  const int tolerance = m_settings.bStartupTolerance || m_bEpochTolerance ? 30 : 1;
  // Every arrival in step with the other receiver ends a run of gaps; only consecutive gapped
  // arrivals count towards declaring the other receiver lost.
  if (gap <= static_cast<DWORD>(expected + tolerance)) {
    m_nMissedEpochs = 0;
    return;
  }
  // With an allowance of 3, the first three gapped arrivals are only counted and the fourth
  // declares the loss. The counter then stays at 3, so each further gapped arrival marks the other
  // record again until one arrives in step.
  if (m_nMissedEpochs < m_settings.nMissingPositionAllowance) {
    ++m_nMissedEpochs;
    return;
  }
  // The receiver that has just delivered is alive, so the other one is taken as lost. Its stored
  // record is altered in place and stays so until its next record overwrites it.
  CGPSPositionData& lost = newIsFirst ? m_second : m_first;
  lost.SetStatus(eSensorDataNoData);
  // Type 2 survives the loss, so that reports based on the stored type still show it; other types
  // become 1.
  if (lost.m_nQuality != 2) lost.m_nQuality = 1;
}

void CGNSSReceiverData::SetAccuracyEstimates(const CGPSPositionData& record) {
  m_dHorizontalAccuracy = PrecisionMetres(record.m_wErrorEstimate1);
  m_dVerticalAccuracy = PrecisionMetres(record.m_wErrorEstimate2);
}

// Takes the worse figure of the two receivers for each direction. Since 4095 is larger than any
// figure below it, one unknown figure makes the combined estimate unknown, even beside a good one
// of 10.
void CGNSSReceiverData::SetAccuracyEstimates(const CGPSPositionData& first, const CGPSPositionData& second) {
  m_dHorizontalAccuracy = PrecisionMetres(std::max(first.m_wErrorEstimate1, second.m_wErrorEstimate1));
  m_dVerticalAccuracy = PrecisionMetres(std::max(first.m_wErrorEstimate2, second.m_wErrorEstimate2));
}

// Type 7 is ruled on first because it would otherwise pass the general test for types above 3.
bool CGNSSReceiverData::IsAcceptablePositionType(int type) const {
  if (type == 7) return m_settings.nAccuracyMode == 2 && m_settings.bCoarseAllowsSBAS;
  return type > 3;
}

// Adds one sample to the filter on every call, good or poor, so an extra call would shift the
// history. A good sample gives 1 at once, whatever the history; a poor one gives 47, or 48 once
// the filter's output is true.
int CGNSSReceiverData::CheckAccuracy(int mode) {
  const double limit = m_settings.GetAccuracyLimit();
  // The unknown estimates are tested apart from the mode, so an unknown value is poor even in the
  // direction the mode ignores. At a limit of 0.05, estimates of 0.02 and 0.08 are poor in modes 0
  // and 1 but good in mode 2.
  const bool poor = m_dHorizontalAccuracy == kNoValue || m_dVerticalAccuracy == kNoValue ||
                    (m_dHorizontalAccuracy > limit && mode != 1) || (m_dVerticalAccuracy > limit && mode != 2);
  m_lowAccuracy.Add(poor);
  if (!poor) return 1;
  return m_lowAccuracy.Output() ? 48 : 47;
}

// Reports from the total station if there is one, else from GNSS, else marks positioning as
// unused. Within the GNSS branch, base station conflicts come before the position types and end
// the matter, without an accuracy sample or a report on the second receiver.
void CGNSSReceiverData::ReportPositioningStatus(CMachinePositionStatus& status, int t1, int t2, bool hasGNSS,
                                                const CTotalStationState& station, bool hasLaserAugmentation,
                                                bool laserCalculatorReports) {
  auto report = [&status](int code) { status.ReportSensorStatus(ePosSensorPositioning, code); };
  if (station.bPresent) {
    if (station.bZWJFamily) status.ReportSensorStatus(ePosSensorTarget, station.nTargetSignal < 3 ? 25 : 1);
    // Indexed by the tracking state, so the order of entries matters: state 0 gives 3 and state 13
    // gives 1. The range test below must match the table's 14 entries.
    static const int kStateCodes[] = {3, 23, 24, 26, 27, 28, 30, 31, 32, 33, 34, 35, 36, 1};
    if (station.nState >= 0 && station.nState <= 13) report(kStateCodes[station.nState]);
  } else if (hasGNSS) {
    const DWORD base = m_first.m_dwBaseStationState;
    // Becomes true where the first receiver's type leaves the second one still to be judged.
    bool second = false;
    // This test has to come first: a base in use without permission gives 37 even when its state
    // or flag would also give 38.
    if (!m_settings.bPRTKAllowed && base != 0) {
      report(37);
    } else if ((base != 0 && base != 1) || (base == 1 && m_first.m_bBaseFlag == 0)) {
      report(38);
    } else if (m_settings.bTwoReceivers && m_second.m_dwBaseStationState != 0) {
      report(37);
    } else {
      switch (t1) {
        case 0:
          report(42);
          second = true;
          break;
        // This code already takes both receivers into account, so the second one is not reported
        // again.
        case 1: report(!m_settings.bTwoReceivers || t2 == 1 ? 3 : 41); break;
        case 2:
          report(44);
          second = true;
          break;
        case 7:
          // An accepted type 7 is judged by its accuracy like types 4 to 6; otherwise it is
          // handled as type 3.
          if (IsAcceptablePositionType(7)) {
            report(CheckAccuracy(0));
            second = true;
            break;
          }
          [[fallthrough]];
        case 3:
          // The second type is consulted even with one receiver configured, so the caller's
          // argument matters there too.
          report(IsAcceptablePositionType(t2) ? 46 : 45);
          second = true;
          break;
        case 8:
          if (base == 0) {
            LogOnce(g_bLeftFullRTKLogged, "A Left Full-RTK Receiver is giving PRTK Positions?!");
            report(m_settings.bPRTKAllowed ? 38 : 37);
          } else if (base == 1 && m_first.m_bBaseFlag != 0) {
            report(CheckAccuracy(2));
            second = true;
          } else {
            report(38);
          }
          break;
        case 9:
          report(43);
          second = true;
          break;
        case 4:
        case 5:
        case 6:
          report(CheckAccuracy(0));
          second = true;
          break;
        // Types above 9 report nothing themselves but still let the second receiver report.
        default: second = t1 > 9; break;
      }
    }
    if (second && m_settings.bTwoReceivers) ReportSecondReceiver(status, t1, t2);
  } else {
    // Set, not reported: the 0 must replace whatever code is already stored.
    status.SetSensorStatus(ePosSensorPositioning, 0);
  }
  // A "No Data" here would stand: the calculator's "OK" could not replace a reported fault.
  if (!laserCalculatorReports) status.ReportSensorStatus(ePosSensorLaserAugmentation, hasLaserAugmentation ? 3 : 0);
}

// Runs after the first receiver's code has been reported, so the status object decides which of
// the two codes stands. Types 1 and 2 of the second receiver, for instance, give 40 (or 48 beside
// a first type of 4) and 44.
void CGNSSReceiverData::ReportSecondReceiver(CMachinePositionStatus& status, int t1, int t2) {
  auto report = [&status](int code) { status.ReportSensorStatus(ePosSensorPositioning, code); };
  switch (t2) {
    case 0: report(42); break;
    case 1: report(t1 == 4 ? 48 : 40); break;
    case 2: report(44); break;
    case 3: report(45); break;
    case 8:
      LogOnce(g_bRightFullRTKLogged, "A Right Full-RTK Receiver is giving PRTK Positions?!");
      report(37);
      break;
    case 9: report(43); break;
    default:
      // Types 4 to 6 are good positions: nothing to report, and in particular nothing on the
      // blade slope sensor, whose fault a report there would clear.
      break;
  }
}

// The accuracy figures are those last set, which need not come from the same records as the epoch
// and the types.
void CGNSSReceiverData::FillGNSSDetails(CMachinePosition& position) const {
  position.m_bGNSSDetailsPresent = 1;
  position.m_dHorizontalQuality = m_dHorizontalAccuracy;
  position.m_dVerticalQuality = m_dVerticalAccuracy;
  position.m_bGNSSMode = m_bDiagnosticsByte;
  position.m_bLeftReceiverEpoch = m_first.m_bEpochCounter;
  position.m_nLeftPositionType = m_first.m_nQuality;
  position.m_nRightPositionType = m_second.m_nQuality;
}

void CGNSSReceiverData::OnGPSDiagnostics(const CGPSPositionDiagnosticsData& record) {
  if (record.GetComponentId() == m_nFirstComponent) {
    m_firstDiagnostics = record;
    // The record's status byte becomes the GNSS mode of the positions computed from now on.
    m_bDiagnosticsByte = record.m_bInfoBits;
  } else {
    m_secondDiagnostics = record;
  }
}

void CGNSSReceiverData::OnGPSDataLinkDiagnostics(const CGPSDataLinkDiagnosticsData& record) {
  if (record.GetComponentId() == m_nFirstComponent) {
    m_firstDataLink = record;
  } else {
    m_secondDataLink = record;
  }
}

std::shared_ptr<CGPSDiagnosticInfo> CGNSSReceiverData::BuildGPSDiagnosticInfo() const {
  std::shared_ptr<CGPSDiagnosticInfo> info = MakePooled<CGPSDiagnosticInfo>();
  if (!info) return nullptr;
  info->m_pFirstDiagnostics = CGPSDiagnosticInfo::CopyOf(&m_firstDiagnostics);
  info->m_pSecondDiagnostics = CGPSDiagnosticInfo::CopyOf(&m_secondDiagnostics);
  info->m_pFirstDataLink = CGPSDiagnosticInfo::CopyOf(&m_firstDataLink);
  info->m_pSecondDataLink = CGPSDiagnosticInfo::CopyOf(&m_secondDataLink);
  // The status is tested here because a lost record may still hold type 2; in this summary it
  // counts as 1 as well.
  info->m_nFirstPositionType = m_first.GetStatus() == eSensorDataValid ? m_first.m_nQuality : 1;
  info->m_nSecondPositionType = m_second.GetStatus() == eSensorDataValid ? m_second.m_nQuality : 1;
  return info;
}

// Fields whose source record is not valid are left untouched, so the caller should pass a fresh
// object if stale figures must not remain.
void CGNSSReceiverData::FillGPSInfo(CGPSInfo& info, DWORD now) const {
  info.m_dwTimeStamp = now;
  if (m_firstDiagnostics.GetStatus() == eSensorDataValid) {
    // The 16 bits are read as a signed number: 0xFFFE becomes -2.
    info.m_nFirstDiagnosticsValue = static_cast<int16_t>(m_firstDiagnostics.m_wSecondValue);
    info.m_bFirstDiagnosticsByte = m_firstDiagnostics.m_bSatellitesUsed;
  }
  if (m_secondDiagnostics.GetStatus() == eSensorDataValid) {
    info.m_nSecondDiagnosticsValue = static_cast<int16_t>(m_secondDiagnostics.m_wSecondValue);
    info.m_bSecondDiagnosticsByte = m_secondDiagnostics.m_bSatellitesUsed;
  }
  if (m_first.GetStatus() == eSensorDataValid) {
    info.m_wFirstHorizontalPrecision = m_first.m_wErrorEstimate1;
    info.m_wFirstVerticalPrecision = m_first.m_wErrorEstimate2;
  }
  if (m_second.GetStatus() == eSensorDataValid) {
    info.m_wSecondHorizontalPrecision = m_second.m_wErrorEstimate1;
    info.m_wSecondVerticalPrecision = m_second.m_wErrorEstimate2;
  }
}
