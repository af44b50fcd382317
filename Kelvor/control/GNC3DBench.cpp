/*
 * Runs three kinds of height bench, each a small state machine around m_pRequest, which is set
 * while a bench runs and null otherwise. OnRequest checks the request, replaces a running bench
 * and starts the host's averaging; CheckDeadline, called with the current time, judges the samples
 * once the bench time is over, and answers. Measurements and stored results go through the host,
 * and a result is written only after the checks in Finish have passed. Abandon answers a running
 * bench as replaced and stops it.
 */
#include "Kelvor/control/GNC3DBench.h"

#include <algorithm>
#include <cmath>

#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

// Rejects NaN and infinities as well as the 1e308 that stands for an absent value in this code.
bool IsGiven(double value) { return std::isfinite(value) && std::fabs(value) < 1e308; }

// The request's value, absent when it is not a bench request of ours.
double RequestValue(const CRequest& request) {
  const auto* bench = dynamic_cast<const C3DBenchRequest*>(&request);
  return bench ? bench->m_dValue : 1e308;
}

DWORD RequestSeconds(const CRequest& request) {
  // A zero or negative argument becomes 0 seconds, which keeps it from turning into a huge
  // unsigned duration; BenchMs and RequiredCount then raise it to 1.
  return request.GetArgument() > 0 ? static_cast<DWORD>(request.GetArgument()) : 0;
}

// Every bench lasts at least a second, so that it has samples to judge.
DWORD BenchMs(DWORD seconds) { return 1000 * std::max<DWORD>(seconds, 1); }
// Uses the same floor as BenchMs, so the samples demanded match the time the bench really lasts.
DWORD RequiredCount(DWORD seconds) { return Bench3D::kSamplesPerSecond * std::max<DWORD>(seconds, 1); }

void CancelTimeout(const CRequest& request) {
  if (auto timeout = request.GetTimeoutMessage()) timeout->Cancel();
}

// 0 when every averager has enough samples and held still, else the first failure's code.
LONG CheckAveragers(const CAveragerList& averagers, DWORD required) {
  for (const auto& averager : averagers) {
    // Null entries are passed over, so a list with no averager in it counts as benched.
    if (!averager) continue;
    if (averager->GetCount() < required) return Bench3D::kTooFewSamples;
    if (!averager->IsStable()) return Bench3D::kNotStable;
  }
  return Bench3D::kBenched;
}

}  // namespace

bool Bench3D::IsBenchKind(LONG kind) { return kind >= kFirstBench && kind <= kLastReBench; }

double Bench3D::BladePointElevation(const CMachinePosition& position, LONG kind) {
  // The kinds cycle through left, right and centre: an offset of 0 from kFirstBench reads the left
  // point, 1 the right, 2 the centre, 3 the left again.
  switch ((kind - kFirstBench) % 3) {
    case 0: return position.LeftPosition.z;
    case 1: return position.RightPosition.z;
    default: return position.CentrePosition.z;
  }
}

// ---- Laser bench ----

CLaserBench::CLaserBench(double binLimit) { m_strikes.m_dBinLimit = binLimit; }

void CLaserBench::OnRequest(C3DBenchHost& host, const std::shared_ptr<const CRequest>& request, DWORD now) {
  if (!request || !Bench3D::IsBenchKind(request->GetType())) return;
  const LONG kind = request->GetType();
  const double value = RequestValue(*request);
  // A re-bench carries the expected strike height instead of an elevation, and so relies on the
  // elevation entered by an earlier bench.
  const bool reBench = kind >= Bench3D::kFirstReBench;
  // The entered elevation is operator input: without a usable one nothing starts or is written.
  if (!IsGiven(value) || (reBench && !IsGiven(m_dEnteredElevation))) {
    WriteTraceIfEnabled(Info(), "3D benching - request %d refused: no usable elevation", static_cast<int>(kind));
    CancelTimeout(*request);
    host.AnswerLaserBench(request, Bench3D::kRefused, {});
    return;
  }
  // Reached only by a usable request, so a refused one leaves the running bench alone. The old
  // request is answered before its pointer is dropped.
  if (m_pRequest) {
    host.AnswerLaserBench(m_pRequest, Bench3D::kReplaced, {});
    host.StopBenchAveraging();
    m_pRequest.reset();
  }
  if (reBench) {
    m_dExpectedStrikeHeight = value;
  } else {
    // Cleared so that an expected height from an earlier re-bench cannot pick the cluster for this
    // one.
    m_dExpectedStrikeHeight = 1e308;
    m_dEnteredElevation = value;
  }
  // The flag changes before the host reinitialises, here and in End, so a host that consults it
  // while rebuilding finds the new state.
  host.SetBenchRunningFlag(true);
  host.ReinitialiseForBench();
  host.StartBenchAveraging();
  CancelTimeout(*request);
  m_pRequest = request;
  m_dwStart = now;
  m_dwSeconds = RequestSeconds(*request);
  // The limit is carried across Reset, so that this bench clusters strikes with the limit given at
  // construction.
  const double limit = m_strikes.m_dBinLimit;
  m_strikes.Reset();
  m_strikes.m_dBinLimit = limit;
}

void CLaserBench::AddStrike(double height) {
  // Strikes outside a running bench are ignored, as are absent heights, which would distort a
  // cluster's mean.
  if (m_pRequest && IsGiven(height)) m_strikes.AddMeasurement(height);
}

void CLaserBench::CheckDeadline(C3DBenchHost& host, DWORD now) {
  // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFF00 and a
  // now of 0x100 give 512 ms.
  if (!m_pRequest || static_cast<DWORD>(now - m_dwStart) <= BenchMs(m_dwSeconds)) return;
  C3DBenchHost::CCandidates candidates;
  // Finish still needs m_pRequest for the blade point, so End comes last.
  const LONG code = Finish(host, candidates);
  host.AnswerLaserBench(m_pRequest, code, candidates);
  End(host);
}

// The manager is going away: nothing is wired or rebuilt again.
void CLaserBench::Abandon(C3DBenchHost& host) {
  if (!m_pRequest) return;
  host.AnswerLaserBench(m_pRequest, Bench3D::kReplaced, {});
  m_pRequest.reset();
  host.SetBenchRunningFlag(false);
  host.StopBenchAveraging();
}

void CLaserBench::End(C3DBenchHost& host) {
  m_pRequest.reset();
  host.SetBenchRunningFlag(false);
  host.StopBenchAveraging();
  host.ReinitialiseForBench();
}

// Candidates are filled even when the result is a failure, so the answer for several planes can
// list them.
LONG CLaserBench::Finish(C3DBenchHost& host, C3DBenchHost::CCandidates& candidates) {
  const DWORD n = RequiredCount(m_dwSeconds);
  LONG code = CheckAveragers(host.GetBenchAveragers(), n);
  if (code == Bench3D::kBenched && m_strikes.m_dwTotalCount < n) code = Bench3D::kTooFewStrikes;
  if (code != Bench3D::kBenched) return code;

  const double deviation = host.GetMaximumStrikeDeviation();
  // The deviation is squared because the bins give a variance: a limit of 0.01 is compared as
  // 0.0001. A cluster that scatters more remains a candidate, marked false.
  const double m = deviation * deviation;
  for (size_t i = 0; i < m_strikes.GetBinCount(); ++i) {
    const double mean = m_strikes.GetBinMean(i);
    if (m_strikes.m_vecCount[i] > n) {
      candidates.push_back({mean, m_strikes.GetBinVariance(i) <= m});
    } else {
      WriteTraceIfEnabled(Info(), "QJ655 dropping a cluster of %d strikes, at height %.3fm",
                          static_cast<int>(m_strikes.m_vecCount[i]), mean);
    }
  }
  const bool expected = IsGiven(m_dExpectedStrikeHeight);
  // Strikes that form no plane with enough of them cannot tie the laser to the GNSS heights.
  if (candidates.empty() && !expected) return Bench3D::kTooFewStrikes;
  if (candidates.size() > 1 && !expected) return Bench3D::kSeveralPlanes;
  if (expected) {
    // Without this test, index 0 would read past the end of an empty count list.
    if (m_strikes.GetBinCount() == 0) return Bench3D::kTooFewStrikes;
    size_t index = 0;
    double distance = 1e308;
    // With an expected height the nearest cluster decides, however many there are: for 0.85, a
    // cluster at 0.90 is taken over one at 0.40, and it needs enough strikes of its own.
    m_strikes.FindNearestBinByMean(m_dExpectedStrikeHeight, &index, &distance);
    if (m_strikes.m_vecCount[index] < n) return Bench3D::kTooFewStrikes;
  }

  const std::shared_ptr<const CMachinePosition> position = host.GetRecentPosition(Bench3D::kPositionMaxAgeMs);
  // A missing position takes the absent value, so the one test below covers both that and a
  // position without a height.
  const double measured = position ? Bench3D::BladePointElevation(*position, m_pRequest->GetType()) : 1e308;
  if (!IsGiven(measured)) return Bench3D::kRefused;

  const double offset = m_dEnteredElevation - measured;
  const double adjustment = host.GetBenchHeightAdjustment();
  const double limit = host.GetDivergeLimit() + host.GetAccuracyLimit();
  WriteTraceIfEnabled(Info(), "3D benching - Entered elevation offset from measured height: %lg. Bench adj: %g (%g)",
                      offset, adjustment, limit);
  const double tilt = host.GetTiltCompensation();
  if (IsGiven(tilt)) WriteTraceIfEnabled(Info(), "3D benching - Laser Tilt Compensation: %.4f", tilt);
  // The limit applies to the total correction, not to this bench's share: 0.05 in force plus an
  // offset of 0.04 is judged as 0.09.
  if (std::fabs(adjustment + offset) > limit) return Bench3D::kDiverged;

  // Writing starts here, after the last refusal, so a failed bench leaves the stored height as it
  // was.
  host.WriteBenchHeight(m_dEnteredElevation);
  const C3DCoord strike = host.GetStrikePosition(offset);
  WriteTraceIfEnabled(Info(), "Laser benching - Laser Strike Position: %.16lg,%.16lg,%.10lg", strike.x, strike.y,
                      strike.z);
  host.StoreLaserBench(strike, offset);
  return Bench3D::kBenched;
}

// ---- Total-station bench ----

void CZWJBench::OnRequest(C3DBenchHost& host, const std::shared_ptr<const CRequest>& request, DWORD now) {
  // Re-bench kinds are ignored, because this bench accepts the first-bench range alone.
  if (!request || request->GetType() < Bench3D::kFirstBench || request->GetType() > Bench3D::kLastBench) return;
  const double value = RequestValue(*request);
  if (!IsGiven(value)) {
    WriteTraceIfEnabled(Info(), "3D benching - request %d refused: no usable elevation",
                        static_cast<int>(request->GetType()));
    CancelTimeout(*request);
    host.AnswerBench(request, Bench3D::kRefused);
    return;
  }
  if (m_pRequest) {
    host.AnswerBench(m_pRequest, Bench3D::kReplaced);
    host.StopBenchAveraging();
  }
  m_dEnteredElevation = value;
  host.StartBenchAveraging();
  CancelTimeout(*request);
  m_pRequest = request;
  m_dwStart = now;
  m_dwSeconds = RequestSeconds(*request);
}

void CZWJBench::CheckDeadline(C3DBenchHost& host, DWORD now) {
  if (!m_pRequest || static_cast<DWORD>(now - m_dwStart) <= BenchMs(m_dwSeconds)) return;
  // The argument is evaluated before the call, so Finish sees the request before it is reset.
  host.AnswerBench(m_pRequest, Finish(host));
  m_pRequest.reset();
  host.StopBenchAveraging();
}

void CZWJBench::Abandon(C3DBenchHost& host) {
  if (!m_pRequest) return;
  host.AnswerBench(m_pRequest, Bench3D::kReplaced);
  m_pRequest.reset();
  host.StopBenchAveraging();
}

LONG CZWJBench::Finish(C3DBenchHost& host) {
  const LONG code = CheckAveragers(host.GetBenchAveragers(), RequiredCount(m_dwSeconds));
  if (code != Bench3D::kBenched) return code;
  const std::shared_ptr<const CMachinePosition> position = host.GetRecentPosition(Bench3D::kPositionMaxAgeMs);
  const double measured = position ? Bench3D::BladePointElevation(*position, m_pRequest->GetType()) : 1e308;
  if (!IsGiven(measured)) return Bench3D::kNoPosition;
  host.WriteBenchHeight(m_dEnteredElevation);
  // The correction accumulates: with 0.10 in force, 100.00 entered and 99.95 measured, 0.15 is
  // written.
  host.WriteBenchHeightAdjustment(host.GetBenchHeightAdjustment() + m_dEnteredElevation - measured);
  return Bench3D::kBenched;
}

// ---- GNSS bench ----

bool CGNSSBench::IsGNSSBenchRequest(const CRequest& request) {
  // The argument is the duration in seconds, so a request accepted here lasts at least one second
  // as asked.
  return request.GetType() >= Bench3D::kFirstReBench && request.GetType() <= Bench3D::kLastReBench &&
         request.GetArgument() > 0;
}

void CGNSSBench::OnRequest(CGNSSBenchHost& host, const std::shared_ptr<const CRequest>& request, DWORD now) {
  if (!request || !IsGNSSBenchRequest(*request)) return;
  // An elevation the request carries is the one to bench to, and an unusable one refuses the
  // bench: only a request without one benches to the stored bench height.
  const bool carried = dynamic_cast<const C3DBenchRequest*>(request.get()) != nullptr;
  const double elevation = carried ? RequestValue(*request) : host.GetStoredBenchHeight();
  LONG refusal = Bench3D::kBenched;
  if (!IsGiven(elevation)) {
    WriteTraceIfEnabled(Info(), "3D benching - request %d refused: no usable elevation",
                        static_cast<int>(request->GetType()));
    refusal = Bench3D::kRefused;
  } else if (!host.HasBenchAccuracy()) {
    WriteTraceIfEnabled(Info(), "3D benching failed %d", static_cast<int>(Bench3D::kTooFewSamples));
    refusal = Bench3D::kTooFewSamples;
  }
  CancelTimeout(*request);
  if (refusal != Bench3D::kBenched) {
    host.AnswerBench(request, refusal);
    return;
  }
  // The running bench ends only once the new request has passed its checks; End also stops its
  // averaging before a new one starts.
  if (m_pRequest) End(host, Bench3D::kReplaced);
  m_dEnteredElevation = elevation;
  m_pRequest = request;
  m_dwStart = now;
  m_dwSeconds = RequestSeconds(*request);
  m_dwProgress = 0;
  host.StartBenchAveraging();
}

void CGNSSBench::OnRequestUpdate(CGNSSBenchHost& host, const CRequestUpdate& update) {
  // Matched by id, not by pointer, so an update holding another object for the same request still
  // cancels it.
  if (!m_pRequest || !update.m_pRequest || update.m_pRequest->GetId() != m_pRequest->GetId()) return;
  if (update.m_lUpdateKind != 0) return;
  WriteTraceIfEnabled(Info(), "3D benching - GNSS bench cancelled");
  End(host, Bench3D::kReplaced);
}

void CGNSSBench::CheckDeadline(CGNSSBenchHost& host, DWORD now) {
  if (!m_pRequest) return;
  const DWORD elapsed = now - m_dwStart;
  if (elapsed > BenchMs(m_dwSeconds)) {
    WriteTraceIfEnabled(Info(), "3D benching - Time Taken: %d (s)", static_cast<int>(m_dwSeconds));
    End(host, Finish(host));
    return;
  }
  // Short benches report no progress. This also keeps 0 seconds away from the division below.
  if (m_dwSeconds <= kProgressFromSeconds) return;
  // Milliseconds over seconds gives thousandths, and a tenth of that is percent: 30000 ms of 60 s
  // gives 500, then 50.
  const DWORD percent = elapsed / m_dwSeconds / 10;
  if (percent == m_dwProgress) return;
  m_dwProgress = percent;
  host.AnswerProgress(m_pRequest, percent);
}

void CGNSSBench::Abandon(CGNSSBenchHost& host) {
  if (m_pRequest) End(host, Bench3D::kReplaced);
}

void CGNSSBench::End(CGNSSBenchHost& host, LONG code) {
  // The request is taken out of the member first, so a host that calls back during the answer
  // finds no bench running.
  const std::shared_ptr<const CRequest> request = std::move(m_pRequest);
  m_pRequest.reset();
  host.StopBenchAveraging();
  host.AnswerBench(request, code);
}

LONG CGNSSBench::Finish(CGNSSBenchHost& host) {
  const LONG code = CheckAveragers(host.GetBenchAveragers(), RequiredCount(m_dwSeconds));
  if (code != Bench3D::kBenched) return code;
  // Accuracy was checked at the start, but it may have been lost while the samples were collected.
  if (!host.HasBenchAccuracy()) return Bench3D::kTooFewSamples;
  const std::shared_ptr<const CMachinePosition> position = host.GetRecentPosition(Bench3D::kPositionMaxAgeMs);
  const double measured = position ? Bench3D::BladePointElevation(*position, m_pRequest->GetType()) : 1e308;
  if (!IsGiven(measured)) return Bench3D::kNoPosition;
  // The measured heights carry the adjustment in force: the new one moves it by the difference.
  const double current = host.GetBenchHeightAdjustment();
  // With no adjustment stored yet, the new one is simply the entered height less the measured one.
  const double offset = (IsGiven(current) ? current : 0.0) + m_dEnteredElevation - measured;
  WriteTraceIfEnabled(Info(), "3D benching - Entered Bench Point Height: %.15lg", m_dEnteredElevation);
  WriteTraceIfEnabled(Info(), "Benching elev: %.15lg", offset);
  host.WriteBenchHeight(m_dEnteredElevation);
  host.WriteBenchHeightAdjustment(offset);
  return Bench3D::kBenched;
}
