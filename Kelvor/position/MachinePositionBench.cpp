// Benching through the position calculator: the request protocol, the time-out, the progress
// reports and the offset that the benched position gives.

#include <cmath>
#include <cstdlib>

#include "Kelvor/position/BenchRequest.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "Kelvor/position/MachinePositionCalculator.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/firmware/RequestHandler.h"
#include "devices/framework/Request.h"

namespace {

TraceHandle BenchTrace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// Doubles as the open state of m_nBenchResult and as the "go on" answer of StartBench,
// CalculateBench and CompleteBench; every other code ends a bench.
constexpr int kInProgress = 47;
constexpr LONG kBenchSubRequestKind = 43;
constexpr DWORD kSubRequestTimeoutMs = 10000;

// Kinds are characters, three to start and three to complete a bench. The distance from '3' gives
// CompleteBench its mode, so '5' - '3' = 2 takes the centre of the blade.
bool IsStartKind(LONG kind) { return kind >= '0' && kind <= '2'; }
bool IsCompleteKind(LONG kind) { return kind >= '3' && kind <= '5'; }
// The GNSS measurement of the bench dialog: a complete kind with a duration that comes with no
// bench started; it runs a bench of its own and is answered at its end.
bool IsMeasurement(const CRequest& request) { return IsCompleteKind(request.GetType()) && request.GetArgument() > 0; }

}  // namespace

void CMachinePositionCalculator::ProcessMessage(std::shared_ptr<const CRequest> payload) { OnRequest(payload); }

void CMachinePositionCalculator::ProcessMessage(std::shared_ptr<const CRequestUpdate> payload) {
  if (payload) OnRequestUpdate(*payload);
}

bool CMachinePositionCalculator::HasLaserAugmentation() const {
  return GetPositionStatusFacts().m_bHasLaserAugmentation;
}

// True only while a bench begun with kind '0' or '1' is pending; kind '2' and measurements do not
// count.
bool CMachinePositionCalculator::IsLaserBenchRequest() const {
  return HasLaserAugmentation() && m_pBenchRequest &&
         (m_pBenchRequest->GetType() == '0' || m_pBenchRequest->GetType() == '1');
}

// A start or a measurement opens a bench and stays unanswered unless StartBench refuses it. A
// complete kind that is no measurement computes the result at once and is answered with it, even
// when that is 47; the bench then stays pending and can be asked again.
void CMachinePositionCalculator::OnRequest(const std::shared_ptr<const CRequest>& request) {
  if (!request) return;
  const LONG kind = request->GetType();
  if (IsStartKind(kind) || (!m_pBenchRequest && IsMeasurement(*request))) {
    m_dwBenchProgress = 0;
    m_dwBenchSeconds = static_cast<DWORD>(request->GetArgument());
    m_dChosenLaserHeight = kNoValue;
    // The entered height is read once, at the start, so a change during the averaging has no
    // effect on this bench. Without a provider it is kNoValue, which CompleteBench refuses with
    // 18.
    m_dBenchHeight = m_collaborators.bench.benchHeight ? m_collaborators.bench.benchHeight() : kNoValue;
    const int code = StartBench(*request);
    if (code != kInProgress) {
      RespondToRequest(request, code);
      return;
    }
    // No complete request follows a measurement to reopen the result. Without this line the next
    // heartbeat would take the code stored by the bench before it as the answer.
    if (!IsStartKind(kind)) m_nBenchResult = kInProgress;
    // A sub-request still open from an earlier bench is cancelled before its pointer is
    // overwritten. The new one has kind 43, below '0' (48), so OnRequest ignores it should the bus
    // bring it back here.
    DropBenchSubRequest(true);
    m_pBenchSubRequest = std::make_shared<CRequest>(kBenchSubRequestKind, request->GetArgument(), kSubRequestTimeoutMs);
    PublishSharedRequest(m_pBenchSubRequest);
    m_bBenchTimedOut = false;
    // One second of grace on top of the duration: a bench of 5 s times out at 6000 ms, not at
    // 5999.
    m_benchTimer.Start(m_dwBenchSeconds * 1000 + 1000, 0, GetCurrentTickCount());
    m_pBenchRequest = request;
  } else if (IsCompleteKind(kind)) {
    // Reopens the result so that this request is computed afresh; CompleteBench would otherwise
    // only repeat the stored code.
    m_nBenchResult = kInProgress;
    // A plain CRequest of a complete kind carries no chosen height and leaves the choice at
    // kNoValue.
    const auto* complete = dynamic_cast<const CBenchCompleteRequest*>(request.get());
    m_dChosenLaserHeight = complete ? complete->m_dLaserHeight : kNoValue;
    std::vector<CBenchCluster> clusters;
    double laserHeight = kNoValue;
    const int result = CompleteBench(kind - '3', &clusters, &laserHeight);
    RespondToRequest(request, result);
    // The complete request ends the bench that its start request began.
    if (result != kInProgress) m_pBenchRequest.reset();
  }
}

// Only update kind 0 for the pending request, matched by id, cancels the bench. The request itself
// gets no answer.
void CMachinePositionCalculator::OnRequestUpdate(const CRequestUpdate& update) {
  if (!m_pBenchRequest || !update.m_pRequest || update.m_pRequest->GetId() != m_pBenchRequest->GetId()) return;
  if (update.m_lUpdateKind != 0) return;
  DropBenchSubRequest(true);
  m_pBenchRequest.reset();
}

// With cancel set, the sub-request is withdrawn on the bus by an update of kind 0; otherwise it is
// just let go. A second call finds no pointer and does nothing.
void CMachinePositionCalculator::DropBenchSubRequest(bool cancel) {
  if (!m_pBenchSubRequest) return;
  if (cancel) PublishRequestUpdate(0, m_pBenchSubRequest);
  m_pBenchSubRequest.reset();
}

// Judges by the status of the last finished cycle, so a calculator that has run no cycle refuses
// with 18. On a laser machine a missing transmitterKnown service counts as an unknown transmitter
// and gives 19.
int CMachinePositionCalculator::StartBench(const CRequest&) {
  if (!m_pPreviousStatus || !m_pPreviousStatus->IsBenchAccuracy()) return 18;
  if (HasLaserAugmentation()) {
    const bool known = m_collaborators.bench.transmitterKnown && m_collaborators.bench.transmitterKnown();
    return known ? kInProgress : 19;
  }
  return kInProgress;
}

// The base averages nothing and raises no objection: 47 lets CompleteBench go on to the offset.
int CMachinePositionCalculator::CalculateBench(int, int, std::vector<CBenchCluster>*) { return kInProgress; }

void CMachinePositionCalculator::CheckBenchTimeout(DWORD now) {
  if (!m_pBenchRequest) return;
  const bool measurement = IsCompleteKind(m_pBenchRequest->GetType());
  if (!IsStartKind(m_pBenchRequest->GetType()) && !measurement) return;
  if (m_benchTimer.IsDue(now)) {
    WriteTraceIfEnabled(BenchTrace(eTraceInfo), "3D Bench timed out");
    // Lets a later complete request pass the readiness check and compute with whatever has been
    // averaged so far.
    m_bBenchTimedOut = true;
    DropBenchSubRequest(true);
    RespondToRequest(m_pBenchRequest, eResponseNoAnswerInTime);
    m_pBenchRequest.reset();
    return;
  }
  if (!measurement) return;
  // A measurement completes itself: progress until the averages are in, then its one answer.
  const std::shared_ptr<const CRequest> request = m_pBenchRequest;
  const int result = CompleteBench(request->GetType() - '3', nullptr, nullptr);
  if (result == kInProgress) return;
  // CompleteBench needs the member for its progress reports, so it is cleared only now; the local
  // copy keeps the request alive for the answer.
  m_pBenchRequest.reset();
  RespondToRequest(request, result);
}

// Modes 0, 1 and 2 bench the left tip, the right tip and the centre. Returns 47 while the averages
// are awaited, otherwise a final code that is also stored. Both output pointers may be null, as
// the heartbeat passes them.
int CMachinePositionCalculator::CompleteBench(int mode, std::vector<CBenchCluster>* clusters, double* laserHeight) {
  const DWORD now = GetCurrentTickCount();
  // A bench that has ended repeats its code here and cannot write its offset twice.
  if (m_nBenchResult != kInProgress) {
    DropBenchSubRequest(true);
    WriteTraceIfEnabled(BenchTrace(eTraceInfo), "3D benching failed %d", m_nBenchResult);
    return m_nBenchResult;
  }
  // Every end below stores its code and drops the sub-request: one answer, one offset write.
  auto end = [this](int code) {
    m_nBenchResult = code;
    DropBenchSubRequest(false);
    return code;
  };
  CLaserAugmentationCalculator* laser = GetLaserAugmentationCalculator();
  if (HasLaserAugmentation() && !laser) {
    WriteTraceIfEnabled(BenchTrace(eTraceFatal), "Laser benching failed - Not supported for this machine type");
    return end(1);
  }
  if (!IsBenchReady() && !m_bBenchTimedOut) {
    if (m_pBenchRequest && m_dwBenchSeconds != 0) {
      // Elapsed milliseconds over seconds over 10 is the percentage: 15000 / 30 / 10 = 50. A step
      // is sent once, when it changes, and benches of 10 s or less report none.
      const DWORD progress = (now - m_pBenchRequest->GetCreatedTick()) / m_dwBenchSeconds / 10;
      if (m_dwBenchSeconds > 10 && progress != m_dwBenchProgress) {
        m_dwBenchProgress = progress;
        PublishProgressResponse(m_pBenchRequest, progress, 13);
      }
    }
    return kInProgress;
  }
  WriteTraceIfEnabled(BenchTrace(eTraceInfo), "3D benching - Time Taken: %d (s)", static_cast<int>(m_dwBenchSeconds));
  std::shared_ptr<CMachinePositionStatus> status = MakePooled<CMachinePositionStatus>();
  // Minimum counts grow with the duration: 30 s asks for 210 laser strikes and 120 positions.
  const int averaged =
      CalculateBench(7 * static_cast<int>(m_dwBenchSeconds), 4 * static_cast<int>(m_dwBenchSeconds), clusters);
  m_nBenchResult = averaged;
  if (averaged != kInProgress) {
    if (averaged == 25) {
      if (std::shared_ptr<CMachinePosition> position = CalculatePosition(now, *status, true))
        position->CheckForNaN(m_nanThrottle, now);
      if (laserHeight && laser) *laserHeight = laser->GetLaserHeight();
    }
    return end(averaged);
  }

  WriteTraceIfEnabled(BenchTrace(eTraceInfo), "3D benching - Entered Bench Point Height: %.15lg", m_dBenchHeight);
  std::shared_ptr<CMachinePosition> position = CalculatePosition(now, *status, true);
  if (position) position->CheckForNaN(m_nanThrottle, now);
  if (!position || !status->IsBenchAccuracy()) return end(18);
  if (status->GetSensorStatus(ePosSensorRegistry) == 12) return end(28);
  if (status->GetSensorStatus(ePosSensorLaserAugmentation) == 21) return end(26);

  const C3DCoord& tip = mode == 0   ? position->LeftPosition
                        : mode == 1 ? position->RightPosition
                                    : position->CentrePosition;
  // Without an entered height, or a measured one, there is no offset to store.
  if (m_dBenchHeight == kNoValue || (mode >= 0 && mode <= 2 && tip.z == kNoValue)) return end(18);
  // What must be added to the measured height to reach the entered one: 47.9 - 48 = -0.1. Other
  // modes measure no point and give 0.
  const double offset = mode >= 0 && mode <= 2 ? m_dBenchHeight - tip.z : 0.0;
  const double adjustment =
      m_collaborators.bench.benchHeightAdjustment ? m_collaborators.bench.benchHeightAdjustment() : 0.0;
  const double limit =
      (m_collaborators.bench.divergeLimit ? m_collaborators.bench.divergeLimit() : 0.03) + m_gnss.GetAccuracyLimit();
  WriteTraceIfEnabled(BenchTrace(eTraceInfo),
                      "3D benching - Entered elevation offset from measured height: %lg. Bench adj: %g (%g)", offset,
                      adjustment, limit);
  if (HasLaserAugmentation()) {
    // The limit applies to the new offset together with the stored adjustment. With a limit of
    // 0.03 + 0.05 = 0.08, an adjustment of -0.05 and an offset of -0.04 are refused, though each
    // alone would pass. The check of the laser pointer near the top covers the call below.
    if (std::fabs(adjustment + offset) > limit) return end(24);
    const C3DCoord strike = laser->PointAboveReceiver(offset);
    WriteTraceIfEnabled(BenchTrace(eTraceInfo), "Laser benching - Laser Strike Position: %.16lg,%.16lg,%.10lg",
                        strike.x, strike.y, strike.z);
    if (m_collaborators.bench.storeLaserBench) m_collaborators.bench.storeLaserBench(strike, offset);
  } else {
    // Without laser augmentation no limit applies, and the offset is handed over as the new
    // adjustment, not added to the old one.
    if (m_collaborators.bench.setBenchHeightAdjustment) m_collaborators.bench.setBenchHeightAdjustment(offset);
    WriteTraceIfEnabled(BenchTrace(eTraceInfo), "Benching elev: %.15lg", offset);
  }
  ApplyBenchOffset(offset);
  return end(0);
}
