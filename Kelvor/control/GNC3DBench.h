#pragma once
// 3D benching of the laser-augmented and total-station managers. A bench holds the machine still
// for the request's duration while the 3D system's averagers collect every sensor (and, on a
// laser machine, the strike buffer collects the laser strikes), then ties the design heights to
// the operator's entered elevation of one blade point.
//
// Request kinds: 48 to 50 bench the left, right or centre blade point to the entered elevation
// (the request's value); 51 to 53 re-bench on the laser plane whose strikes lie nearest to the
// request's value, with the elevation of the last plain bench. A second bench request replaces a
// running one, which is answered 2 and its averaging stopped. A bench never writes anything unless
// it answers 0. Every bench averages for at least one second and needs at least 7 samples of
// each sensor and strikes: a re-bench comes with duration 0.
//
// The classes keep the bench state; the manager that runs them is the C3DBenchHost. I/O manager
// thread only; ticks in ms of the virtual tick.

#include <memory>
#include <vector>

#include "Kelvor/control/GNC_Averagers.h"
#include "Kelvor/position/MachinePositionCalculator.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/framework/Request.h"

class CMachinePosition;

// A bench request as the bench dialog builds it; the duration (seconds) is the argument.
class C3DBenchRequest : public CRequest {
 public:
  static constexpr DWORD kTimeoutMs = 10000;
  C3DBenchRequest(LONG kind, DWORD seconds, double value, DWORD timeoutMs = kTimeoutMs)
      : CRequest(kind, static_cast<LONG>(seconds), timeoutMs), m_dValue(value) {}
  // Kinds 48 to 50: the entered elevation (m); 51 to 53: the expected strike height (m).
  const double m_dValue;
};

// A re-bench on one of the laser planes a bench found; duration 0.
class C3DReBenchRequest : public C3DBenchRequest {
 public:
  C3DReBenchRequest(LONG kind, double strikeHeight, DWORD timeoutMs = kTimeoutMs)
      : C3DBenchRequest(kind, 0, strikeHeight, timeoutMs) {}
};

class C3DBenchHost {
 public:
  using CCandidates = std::vector<CMachinePositionCalculator::CBenchCluster>;
  virtual ~C3DBenchHost() = default;
  virtual void StartBenchAveraging() = 0;
  virtual void StopBenchAveraging() = 0;
  virtual const CAveragerList& GetBenchAveragers() const = 0;
  virtual void SetBenchRunningFlag(bool running) = 0;
  virtual void ReinitialiseForBench() = 0;
  // The last published position of the machine when younger than maxAgeMs, else null.
  virtual std::shared_ptr<const CMachinePosition> GetRecentPosition(DWORD maxAgeMs) const = 0;
  virtual double GetBenchHeightAdjustment() const = 0;
  virtual void WriteBenchHeight(double height) = 0;
  virtual void WriteBenchHeightAdjustment(double adjustment) = 0;
  // DivergeLimit_20081007 and the current GNSS accuracy limit (m).
  virtual double GetDivergeLimit() const = 0;
  virtual double GetAccuracyLimit() const = 0;
  // BenchMaximumStrikeDeviation (m).
  virtual double GetMaximumStrikeDeviation() const = 0;
  // The laser's tilt compensation (m), 1e308 absent.
  virtual double GetTiltCompensation() const = 0;
  // The laser strike position the entered elevation offset puts the plane at.
  virtual C3DCoord GetStrikePosition(double offset) const = 0;
  // Stores BenchPoint and ExpectedOffsetFromGPS and announces the laser settings change.
  virtual void StoreLaserBench(const C3DCoord& strike, double offset) = 0;
  virtual void AnswerLaserBench(const std::shared_ptr<const CRequest>& request, LONG code,
                                const CCandidates& candidates) = 0;
  virtual void AnswerBench(const std::shared_ptr<const CRequest>& request, LONG code) = 0;
};

namespace Bench3D {
constexpr LONG kFirstBench = 48;
constexpr LONG kLastBench = 50;
constexpr LONG kFirstReBench = 51;
constexpr LONG kLastReBench = 53;
constexpr DWORD kPositionMaxAgeMs = 500;
constexpr int kSamplesPerSecond = 7;
// Answers.
constexpr LONG kBenched = 0;
constexpr LONG kRefused = 1;
constexpr LONG kReplaced = 2;
constexpr LONG kNoPosition = 3;
constexpr LONG kTooFewSamples = 18;
constexpr LONG kTooFewStrikes = 20;
constexpr LONG kNotStable = 22;
constexpr LONG kDiverged = 24;
constexpr LONG kSeveralPlanes = 25;

bool IsBenchKind(LONG kind);
// The request's blade point (kinds 48/51 left, 49/52 right, 50/53 centre) of the position.
double BladePointElevation(const CMachinePosition& position, LONG kind);
}  // namespace Bench3D

// The laser bench with its strike buffer.
class CLaserBench {
 public:
  // binLimit: strikes this close to a bin's first strike join it (MinInterLaserPlanesDistance).
  explicit CLaserBench(double binLimit);

  void OnRequest(C3DBenchHost& host, const std::shared_ptr<const CRequest>& request, DWORD now);
  // A strike height while a bench runs.
  void AddStrike(double height);
  void CheckDeadline(C3DBenchHost& host, DWORD now);
  // Ends a running bench, answered 2: the manager that ran it goes away.
  void Abandon(C3DBenchHost& host);

  bool IsRunning() const { return m_pRequest != nullptr; }
  double GetExpectedStrikeHeight() const { return m_dExpectedStrikeHeight; }
  double GetEnteredElevation() const { return m_dEnteredElevation; }
  const CBinnedAveragingBuffer& GetStrikes() const { return m_strikes; }

 private:
  LONG Finish(C3DBenchHost& host, C3DBenchHost::CCandidates& candidates);
  void End(C3DBenchHost& host);

  CBinnedAveragingBuffer m_strikes;
  std::shared_ptr<const CRequest> m_pRequest;
  DWORD m_dwStart = 0;
  DWORD m_dwSeconds = 0;
  double m_dExpectedStrikeHeight = 1e308;
  double m_dEnteredElevation = 1e308;
};

// The total-station bench: corrects the bench height adjustment.
class CZWJBench {
 public:
  void OnRequest(C3DBenchHost& host, const std::shared_ptr<const CRequest>& request, DWORD now);
  void CheckDeadline(C3DBenchHost& host, DWORD now);
  void Abandon(C3DBenchHost& host);
  bool IsRunning() const { return m_pRequest != nullptr; }

 private:
  LONG Finish(C3DBenchHost& host);

  std::shared_ptr<const CRequest> m_pRequest;
  DWORD m_dwStart = 0;
  DWORD m_dwSeconds = 0;
  double m_dEnteredElevation = 1e308;
};

// What the GNSS bench needs of the GNSS-only 3D manager that runs it.
class CGNSSBenchHost {
 public:
  virtual ~CGNSSBenchHost() = default;
  virtual void StartBenchAveraging() = 0;
  virtual void StopBenchAveraging() = 0;
  virtual const CAveragerList& GetBenchAveragers() const = 0;
  // The manager's current position status is good enough to bench.
  virtual bool HasBenchAccuracy() const = 0;
  virtual std::shared_ptr<const CMachinePosition> GetRecentPosition(DWORD maxAgeMs) const = 0;
  // The stored BenchHeight (m), 1e308 absent.
  virtual double GetStoredBenchHeight() const = 0;
  // The bench height adjustment in force (m); the measured heights carry it.
  virtual double GetBenchHeightAdjustment() const = 0;
  virtual void WriteBenchHeight(double height) = 0;
  virtual void WriteBenchHeightAdjustment(double adjustment) = 0;
  virtual void AnswerBench(const std::shared_ptr<const CRequest>& request, LONG code) = 0;
  virtual void AnswerProgress(const std::shared_ptr<const CRequest>& request, DWORD percent) = 0;
};

// The GNSS bench of the GNSS-only 3D managers: a request of kind 51 to 53 (left, right, centre
// blade point) with a duration in seconds (the bench dialog asks for 60) averages the receivers
// for that long, reports its percentage (status 13, once per change, for benches over 10 s), then
// stores the entered elevation as bench height and moves the bench height adjustment by the
// difference to the measured blade point (whose height carries the adjustment), answering 0. The elevation is the
// request's value when it is a C3DBenchRequest (refused when that is not usable), else the stored bench height.
// Answers: 1 no usable elevation, 18 accuracy not good enough (at the start or the end) or too few samples, 22 too much
// movement, 3 no position at the end, 2 cancelled (a CRequestUpdate of kind 0 for it), replaced by a newer bench, or
// the manager gone. Each request gets one final answer; nothing is written unless it is 0.
class CGNSSBench {
 public:
  static constexpr LONG kProgressStatus = 13;
  static constexpr DWORD kProgressFromSeconds = 10;

  // Kinds 51 to 53 with a duration; others (a re-bench comes with duration 0) are not ours.
  static bool IsGNSSBenchRequest(const CRequest& request);

  void OnRequest(CGNSSBenchHost& host, const std::shared_ptr<const CRequest>& request, DWORD now);
  void OnRequestUpdate(CGNSSBenchHost& host, const CRequestUpdate& update);
  // Progress while the bench runs; the answer once its duration is over.
  void CheckDeadline(CGNSSBenchHost& host, DWORD now);
  void Abandon(CGNSSBenchHost& host);
  bool IsRunning() const { return m_pRequest != nullptr; }

 private:
  LONG Finish(CGNSSBenchHost& host);
  void End(CGNSSBenchHost& host, LONG code);

  std::shared_ptr<const CRequest> m_pRequest;
  DWORD m_dwStart = 0;
  DWORD m_dwSeconds = 0;
  DWORD m_dwProgress = 0;
  double m_dEnteredElevation = 1e308;
};
