// The 3D bench rules on a host the test plays: the counts and stability a bench needs, the strike
// bins it keeps or drops, a re-bench on one of several planes, the divergence limit, what a
// replaced or refused request gets, and that nothing is written unless the bench answers 0.

#include "Kelvor/control/GNC3DBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

// Start tick of the tests. Deadlines are offsets from it: a 10 s bench started here is still
// running at 60000 and ends at 60001.
constexpr DWORD kStart = 50000;
// The header's mark for an absent value. 1e308 is a finite double, so a check for finiteness alone
// lets it through; that is why it is tried beside NaN and infinity below.
constexpr double kNone = 1e308;

// The defaults pass: 1000 samples is far above the 70 that a 10 s bench asks for. A case then
// spoils one condition and can attribute the answer to it. The fields are public because a test
// may change them while a bench is running.
class CFakeAverager : public CGNC_AveragerBase {
 public:
  double GetSpread() const override { return 0; }
  unsigned GetCount() const override { return m_nCount; }
  bool IsStable() const override { return m_bStable; }
  unsigned m_nCount = 1000;
  bool m_bStable = true;
};

// One final answer as a fake host recorded it. Requests are told apart by id, and candidates stays
// 0 for answers that carry no planes.
struct CAnswer {
  DWORD id;
  LONG code;
  size_t candidates;
};

// Plays the manager: it hands out settable values and records what the bench writes, starts, stops
// and answers. The averager list is filled from start to stop, so a bench must judge its sensors
// before it stops the averaging; afterwards it would find an empty list.
class CFakeHost : public C3DBenchHost {
 public:
  void StartBenchAveraging() override {
    ++m_nStarts;
    // Each start hands out the same averager object with its count untouched, so a count set
    // before the request is still in force when the bench ends.
    m_averagers = {m_pAverager};
  }
  void StopBenchAveraging() override {
    ++m_nStops;
    m_averagers.clear();
  }
  const CAveragerList& GetBenchAveragers() const override { return m_averagers; }
  void SetBenchRunningFlag(bool running) override { m_bRunning = running; }
  void ReinitialiseForBench() override { ++m_nReinitialised; }
  std::shared_ptr<const CMachinePosition> GetRecentPosition(DWORD maxAgeMs) const override {
    // Checks that the bench asks for a position no older than kPositionMaxAgeMs. It is an EXPECT
    // because gtest's ASSERT macros return without a value and can't be used in a function that
    // returns one.
    EXPECT_EQ(maxAgeMs, 500u);
    return m_pPosition;
  }
  double GetBenchHeightAdjustment() const override { return m_dAdjustment; }
  void WriteBenchHeight(double height) override { m_vecHeights.push_back(height); }
  void WriteBenchHeightAdjustment(double adjustment) override { m_vecAdjustments.push_back(adjustment); }
  // Together with the accuracy limit below this allows a laser bench to be 0.1 + 0.05 = 0.15 m
  // off: an entered offset of 0.05 passes, one of 0.2 answers 24.
  double GetDivergeLimit() const override { return 0.1; }
  double GetAccuracyLimit() const override { return 0.05; }
  double GetMaximumStrikeDeviation() const override { return 0.01; }
  double GetTiltCompensation() const override { return kNone; }
  // The offset shows up in the third coordinate, so the traced strike position reveals which
  // offset the bench passed: 0.05 gives 1,2,3.05.
  C3DCoord GetStrikePosition(double offset) const override { return {1, 2, 3 + offset}; }
  void StoreLaserBench(const C3DCoord&, double offset) override { m_vecStoredOffsets.push_back(offset); }
  void AnswerLaserBench(const std::shared_ptr<const CRequest>& request, LONG code,
                        const CCandidates& candidates) override {
    m_vecAnswers.push_back({request->GetId(), code, candidates.size()});
    // Copied, because the reference is promised for the length of the call only and the tests look
    // at the planes afterwards.
    m_lastCandidates = candidates;
  }
  void AnswerBench(const std::shared_ptr<const CRequest>& request, LONG code) override {
    m_vecAnswers.push_back({request->GetId(), code, 0});
  }

  std::shared_ptr<CFakeAverager> m_pAverager = std::make_shared<CFakeAverager>();
  CAveragerList m_averagers;
  // The three blade points differ in height, so benching the wrong one gives a visibly wrong
  // offset or adjustment. Resetting the pointer makes the host report that there is no recent
  // position.
  std::shared_ptr<CMachinePosition> m_pPosition = [] {
    auto position = std::make_shared<CMachinePosition>(kStart);
    position->LeftPosition = {0, 0, 100.0};
    position->RightPosition = {0, 0, 100.2};
    position->CentrePosition = {0, 0, 100.1};
    return position;
  }();
  bool m_bRunning = false;
  int m_nStarts = 0, m_nStops = 0, m_nReinitialised = 0;
  double m_dAdjustment = 0;
  std::vector<double> m_vecHeights, m_vecAdjustments, m_vecStoredOffsets;
  std::vector<CAnswer> m_vecAnswers;
  CCandidates m_lastCandidates;
};

// Runs one laser bench against one host on a hand-driven clock. The helpers share m_now: a request
// starts at the current tick, Expire moves the clock on, and a later re-bench therefore starts
// where the bench before it ended.
class LaserBenchTest : public ::testing::Test {
 protected:
  std::shared_ptr<const CRequest> Bench(LONG kind, DWORD seconds, double elevation) {
    auto request = std::make_shared<const C3DBenchRequest>(kind, seconds, elevation);
    m_bench.OnRequest(m_host, request, m_now);
    return request;
  }
  // The request carries duration 0, which the bench runs as one second, so it is followed by
  // Expire(1) and not Expire(0).
  std::shared_ptr<const CRequest> ReBench(LONG kind, double strike) {
    auto request = std::make_shared<const C3DReBenchRequest>(kind, strike);
    m_bench.OnRequest(m_host, request, m_now);
    return request;
  }
  void Strikes(int count, double height) {
    // Strikes alternate 1 mm below and above the height, starting below. All lie within 2 mm of
    // the first, well inside the 0.1 m bin, and their mean is the height itself or, for an odd
    // count, a tiny fraction of a millimetre under it.
    for (int i = 0; i < count; ++i) m_bench.AddStrike(height + (i % 2 ? 0.001 : -0.001));
  }
  // Runs the clock past the deadline of a bench of `seconds`.
  void Expire(DWORD seconds) {
    // The deadline tick itself still belongs to the bench. With 10 s from 50000 the check at 60000
    // must leave it running and the one at 60001 must end it.
    m_now += 1000 * seconds;
    m_bench.CheckDeadline(m_host, m_now);
    EXPECT_TRUE(m_bench.IsRunning());  // not before the deadline has passed
    m_now += 1;
    m_bench.CheckDeadline(m_host, m_now);
  }
  // -1 stands for no answer yet; it can't be 0, which means benched.
  LONG LastCode() const { return m_host.m_vecAnswers.empty() ? -1 : m_host.m_vecAnswers.back().code; }

  CTraceCapture m_log;
  CFakeHost m_host;
  CLaserBench m_bench{0.1};
  DWORD m_now = kStart;
};

// The entered 100.05 is 0.05 above the left tip at 100.0, inside the 0.15 limit, and 71 strikes
// are one more than the 7 x 10 a plane has to exceed.
TEST_F(LaserBenchTest, APlainBenchOfOnePlaneWritesTheElevationAndTheLaserBench) {
  Bench(48, 10, 100.05);
  EXPECT_TRUE(m_host.m_bRunning);
  // A plain bench has no plane to look for, so the expected height is absent; a re-bench is what
  // sets it.
  EXPECT_EQ(m_bench.GetExpectedStrikeHeight(), kNone);
  Strikes(71, 1.50);
  Expire(10);
  ASSERT_EQ(m_host.m_vecAnswers.size(), 1u);
  EXPECT_EQ(LastCode(), 0);
  EXPECT_EQ(m_host.m_vecAnswers[0].candidates, 1u);
  EXPECT_TRUE(m_host.m_lastCandidates[0].bTight);
  // Exact comparison holds because the entered elevation is written as it came, with no arithmetic
  // on it. The offset is a difference and needs a tolerance.
  EXPECT_EQ(m_host.m_vecHeights, (std::vector<double>{100.05}));
  ASSERT_EQ(m_host.m_vecStoredOffsets.size(), 1u);
  EXPECT_NEAR(m_host.m_vecStoredOffsets[0], 0.05, 1e-9);  // entered minus the left tip
  EXPECT_FALSE(m_host.m_bRunning);
  EXPECT_EQ(m_host.m_nStops, 1);
  EXPECT_TRUE(m_log.Contains("Laser benching - Laser Strike Position: 1,2,3.05"));
}

// Each row spoils one condition. The first two share code 20 for different reasons: 69 strikes
// miss the total of 70, while 70 meet the total but their bin has to hold more than 70. A missing
// position answers 1 here, whereas the total-station and GNSS benches answer 3.
TEST_F(LaserBenchTest, FailuresAnswerTheirCodeAndWriteNothing) {
  struct Case {
    const char* name;
    int strikes;
    unsigned averagerCount;
    bool stable;
    bool position;
    double entered;
    LONG code;
  } const cases[] = {
      {"69 strikes are too few for 10 s", 69, 1000, true, true, 100.0, 20},
      {"70 strikes make no plane: a bin of exactly n is dropped", 70, 1000, true, true, 100.0, 20},
      {"an averager with 69 samples", 80, 69, true, true, 100.0, 18},
      {"an averager that moved", 80, 1000, false, true, 100.0, 22},
      {"no recent position", 80, 1000, true, false, 100.0, 1},
      {"0.2 m off with limits 0.1 + 0.05", 80, 1000, true, true, 100.2, 24},
  };
  for (const Case& c : cases) {
    // A fresh host and bench for each row, so that no strike, answer or write of an earlier row
    // can count in this one.
    CFakeHost host;
    m_host.m_vecAnswers.clear();
    host.m_pAverager->m_nCount = c.averagerCount;
    host.m_pAverager->m_bStable = c.stable;
    if (!c.position) host.m_pPosition.reset();
    CLaserBench bench(0.1);
    bench.OnRequest(host, std::make_shared<const C3DBenchRequest>(48, 10, c.entered), kStart);
    for (int i = 0; i < c.strikes; ++i) bench.AddStrike(1.5);
    // One check just past the deadline is enough to end a bench; it doesn't depend on having been
    // checked while it ran.
    bench.CheckDeadline(host, kStart + 10001);
    ASSERT_EQ(host.m_vecAnswers.size(), 1u) << c.name;
    EXPECT_EQ(host.m_vecAnswers[0].code, c.code) << c.name;
    EXPECT_TRUE(host.m_vecHeights.empty()) << c.name;
    EXPECT_TRUE(host.m_vecStoredOffsets.empty()) << c.name;
    EXPECT_FALSE(host.m_bRunning) << c.name;
  }
  // Comes from the last row: 100.2 entered against the left tip at 100.0 is 0.2 off, and the
  // bracket shows the limit of 0.15 it exceeded.
  EXPECT_TRUE(m_log.Contains("3D benching - Entered elevation offset from measured height: 0.2. Bench adj: 0 (0.15)"));
}

// Three heights at least 0.3 m apart fall into three bins. Those of 75 and 72 strikes exceed the
// 70 needed and are kept, so the bench can't choose between them and answers 25 without writing.
TEST_F(LaserBenchTest, TwoPlanesAnswer25ThenAReBenchBenchesOnTheChosenOne) {
  Bench(49, 10, 100.3);
  Strikes(75, 1.20);
  Strikes(72, 1.60);
  Strikes(70, 1.90);  // exactly n: dropped
  Expire(10);
  EXPECT_EQ(LastCode(), 25);
  ASSERT_EQ(m_host.m_lastCandidates.size(), 2u);
  EXPECT_NEAR(m_host.m_lastCandidates[0].dHeight, 1.20, 1e-3);
  EXPECT_NEAR(m_host.m_lastCandidates[1].dHeight, 1.60, 1e-3);
  EXPECT_TRUE(m_log.Contains("QJ655 dropping a cluster of 70 strikes, at height 1.900m"));
  EXPECT_TRUE(m_host.m_vecHeights.empty());

  // The re-bench runs one second (duration 0) and needs 7 strikes near the chosen plane.
  ReBench(52, 1.60);
  EXPECT_EQ(m_bench.GetExpectedStrikeHeight(), 1.60);
  // The elevation has to outlive the bench that asked for it, even one that ended without success,
  // because a re-bench request brings a strike height and no elevation.
  EXPECT_EQ(m_bench.GetEnteredElevation(), 100.3);
  // Both planes have more than the 7 strikes one second asks for, and the wrong one has more of
  // them. The bench must pick the plane nearest to the expected height, not the fullest, and must
  // not answer 25 again.
  Strikes(8, 1.60);
  Strikes(9, 1.20);
  Expire(1);
  EXPECT_EQ(LastCode(), 0);
  EXPECT_EQ(m_host.m_vecHeights, (std::vector<double>{100.3}));
  EXPECT_NEAR(m_host.m_vecStoredOffsets.at(0), 0.1, 1e-9);  // entered minus the right tip

  // A re-bench without a strike: no nearest plane, 20.
  ReBench(52, 1.60);
  Expire(1);
  EXPECT_EQ(LastCode(), 20);
}

// The clock stands still until Expire, so both benches start at the same tick and the second still
// gets its full 10 s.
TEST_F(LaserBenchTest, AReplacedBenchIsAnswered2AndOtherRequestsTouchNothing) {
  const auto first = Bench(48, 10, 100.0);
  Strikes(30, 1.5);
  // Kind 47 lies just below the first bench kind. It must be passed over without an answer and
  // without disturbing the running bench.
  m_bench.OnRequest(m_host, std::make_shared<const CRequest>(47, 0, 1000), m_now);
  EXPECT_TRUE(m_host.m_vecAnswers.empty());
  EXPECT_EQ(m_bench.GetExpectedStrikeHeight(), kNone);

  const auto second = Bench(50, 10, 100.15);
  ASSERT_EQ(m_host.m_vecAnswers.size(), 1u);
  EXPECT_EQ(m_host.m_vecAnswers[0].id, first->GetId());
  EXPECT_EQ(m_host.m_vecAnswers[0].code, 2);
  EXPECT_EQ(m_host.m_nStops, 1);
  EXPECT_EQ(m_host.m_nStarts, 2);
  // The 30 strikes of the replaced bench must not count towards the new one, which may be for
  // another blade point.
  EXPECT_EQ(m_bench.GetStrikes().m_dwTotalCount, 0u);  // the new bench starts afresh
  EXPECT_TRUE(m_host.m_bRunning);

  // Absent or non-finite entered elevation: refused (1), the running bench goes on.
  for (double bad : {kNone, std::nan(""), HUGE_VAL}) Bench(48, 10, bad);
  // One answer for the replaced bench and three refusals. None of them belongs to the running
  // bench.
  EXPECT_EQ(m_host.m_vecAnswers.size(), 4u);
  EXPECT_EQ(LastCode(), 1);
  // A request has to be checked before any state is taken from it; otherwise a refused one would
  // overwrite the elevation of the bench still running.
  EXPECT_EQ(m_bench.GetEnteredElevation(), 100.15);
  EXPECT_TRUE(m_bench.IsRunning());

  Strikes(71, 1.5);
  Expire(10);
  EXPECT_EQ(m_host.m_vecAnswers.back().id, second->GetId());
  EXPECT_EQ(LastCode(), 0);
}

TEST(AbandonedBench, IsAnswered2AndStopsWithoutRebuildingTheManager) {
  CFakeHost host;
  CLaserBench bench(0.1);
  bench.OnRequest(host, std::make_shared<const C3DBenchRequest>(48, 10, 100.0), kStart);
  // Taken after the request, so whatever the start of a bench reinitialises isn't blamed on
  // Abandon. Ending a bench this way must not rebuild a manager that is going away.
  const int reinitialised = host.m_nReinitialised;
  bench.Abandon(host);
  ASSERT_EQ(host.m_vecAnswers.size(), 1u);
  EXPECT_EQ(host.m_vecAnswers[0].code, 2);
  EXPECT_FALSE(host.m_bRunning);
  EXPECT_EQ(host.m_nStops, 1);
  EXPECT_EQ(host.m_nReinitialised, reinitialised);
}

// With no plain bench before it there is no entered elevation to use, so the re-bench answers 1 at
// once and doesn't start averaging.
TEST(ReBenchWithoutBench, IsRefused) {
  CFakeHost host;
  CLaserBench bench(0.1);
  bench.OnRequest(host, std::make_shared<const C3DReBenchRequest>(51, 1.5), kStart);
  ASSERT_EQ(host.m_vecAnswers.size(), 1u);
  EXPECT_EQ(host.m_vecAnswers[0].code, 1);
  EXPECT_FALSE(bench.IsRunning());
  EXPECT_EQ(host.m_nStarts, 0);
}

// Here 70 samples are enough for 10 s, unlike a strike bin, which needs more than 70. The
// successful row is 0.2 m off the centre point and still answers 0, although the host's limits add
// up to 0.15: this bench doesn't apply them.
TEST(ZWJBench, CorrectsTheAdjustmentOnlyWhenEverySensorCountedAndHeldStill) {
  struct Case {
    unsigned count;
    bool stable;
    bool position;
    LONG code;
  } const cases[] = {
      {70, true, true, 0},
      {69, true, true, 18},
      {70, false, true, 22},
      {70, true, false, 3},
  };
  for (const Case& c : cases) {
    CFakeHost host;
    host.m_dAdjustment = 0.02;
    host.m_pAverager->m_nCount = c.count;
    host.m_pAverager->m_bStable = c.stable;
    if (!c.position) host.m_pPosition.reset();
    CZWJBench bench;
    bench.OnRequest(host, std::make_shared<const C3DBenchRequest>(50, 10, 100.3), kStart);
    bench.CheckDeadline(host, kStart + 10000);
    EXPECT_TRUE(bench.IsRunning());
    bench.CheckDeadline(host, kStart + 10001);
    ASSERT_EQ(host.m_vecAnswers.size(), 1u);
    EXPECT_EQ(host.m_vecAnswers[0].code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(host.m_vecHeights, (std::vector<double>{100.3}));
      ASSERT_EQ(host.m_vecAdjustments.size(), 1u);
      // The adjustment is moved, not replaced: 0.02 in force plus 100.3 entered minus 100.1
      // measured gives 0.22.
      EXPECT_NEAR(host.m_vecAdjustments[0], 0.02 + 100.3 - 100.1, 1e-9);  // the centre point
    } else {
      EXPECT_TRUE(host.m_vecHeights.empty());
      EXPECT_TRUE(host.m_vecAdjustments.empty());
    }
    EXPECT_EQ(host.m_nStops, 1);
  }

  // Re-bench kinds are not total-station benches; a bad elevation is refused; a second replaces.
  CFakeHost host;
  CZWJBench bench;
  bench.OnRequest(host, std::make_shared<const C3DReBenchRequest>(51, 1.5), kStart);
  EXPECT_TRUE(host.m_vecAnswers.empty());
  // Refused with 1 and leaves the bench idle, so the next request starts without replacing
  // anything. The one after it replaces that bench, which gives the 2; the last bench is still
  // running and has no answer yet.
  bench.OnRequest(host, std::make_shared<const C3DBenchRequest>(48, 10, std::nan("")), kStart);
  bench.OnRequest(host, std::make_shared<const C3DBenchRequest>(48, 10, 100.0), kStart);
  bench.OnRequest(host, std::make_shared<const C3DBenchRequest>(49, 10, 100.0), kStart);
  ASSERT_EQ(host.m_vecAnswers.size(), 2u);
  EXPECT_EQ(host.m_vecAnswers[0].code, 1);
  EXPECT_EQ(host.m_vecAnswers[1].code, 2);
}

// ---- GNSS bench ----

class CFakeGNSSHost : public CGNSSBenchHost {
 public:
  void StartBenchAveraging() override {
    ++m_nStarts;
    m_averagers = {m_pAverager};
  }
  void StopBenchAveraging() override {
    ++m_nStops;
    m_averagers.clear();
  }
  const CAveragerList& GetBenchAveragers() const override { return m_averagers; }
  bool HasBenchAccuracy() const override { return m_bAccurate; }
  // The age limit isn't checked or applied here; a missing position is played by resetting the
  // pointer.
  std::shared_ptr<const CMachinePosition> GetRecentPosition(DWORD) const override { return m_pPosition; }
  double GetStoredBenchHeight() const override { return m_dStoredHeight; }
  double GetBenchHeightAdjustment() const override { return m_dAdjustment; }
  void WriteBenchHeight(double height) override { m_vecHeights.push_back(height); }
  void WriteBenchHeightAdjustment(double adjustment) override { m_vecAdjustments.push_back(adjustment); }
  void AnswerBench(const std::shared_ptr<const CRequest>& request, LONG code) override {
    m_vecAnswers.push_back({request->GetId(), code, 0});
  }
  void AnswerProgress(const std::shared_ptr<const CRequest>& request, DWORD percent) override {
    // A request's final answer must be the last thing it gets. Progress for a newer request after
    // an older one was answered is fine, hence the comparison of ids.
    EXPECT_TRUE(m_vecAnswers.empty() || m_vecAnswers.back().id != request->GetId()) << "progress after the answer";
    m_vecProgress.push_back(percent);
  }

  std::shared_ptr<CFakeAverager> m_pAverager = std::make_shared<CFakeAverager>();
  CAveragerList m_averagers;
  // Borrows the blade heights 100.0, 100.2 and 100.1 of the other fake; the shared pointer keeps
  // the position alive after the temporary host is gone.
  std::shared_ptr<CMachinePosition> m_pPosition = CFakeHost().m_pPosition;
  bool m_bAccurate = true;
  double m_dStoredHeight = kNone;
  double m_dAdjustment = 0;
  int m_nStarts = 0, m_nStops = 0;
  std::vector<double> m_vecHeights, m_vecAdjustments;
  std::vector<DWORD> m_vecProgress;
  std::vector<CAnswer> m_vecAnswers;
};

// The measurement as the bench dialog sends it (with the entered elevation) or without one.
std::shared_ptr<const CRequest> MeasurementRequest(LONG kind, DWORD seconds, double elevation) {
  // A plain CRequest has no elevation at all, which sends the bench to the stored bench height. A
  // C3DBenchRequest with an unusable value is refused instead, so the two must not be mixed up.
  if (elevation == kNone) return std::make_shared<const CRequest>(kind, static_cast<LONG>(seconds), 10000);
  return std::make_shared<const C3DBenchRequest>(kind, seconds, elevation);
}

class GNSSBenchTest : public ::testing::Test {
 protected:
  std::shared_ptr<const CRequest> Measure(LONG kind, DWORD seconds, double elevation = kNone) {
    std::shared_ptr<const CRequest> request = MeasurementRequest(kind, seconds, elevation);
    m_bench.OnRequest(m_host, request, m_now);
    return request;
  }
  // Advances the clock in manager cycles of 100 ms, checking the bench each cycle.
  void Cycles(int count) {
    for (int i = 0; i < count; ++i) {
      m_now += 100;
      m_bench.CheckDeadline(m_host, m_now);
    }
  }
  std::vector<LONG> Codes() const {
    std::vector<LONG> codes;
    for (const CAnswer& answer : m_host.m_vecAnswers) codes.push_back(answer.code);
    return codes;
  }

  CTraceCapture m_log;
  CFakeGNSSHost m_host;
  CGNSSBench m_bench;
  DWORD m_now = kStart;
};

// One percent of 60 s is 600 ms, or six cycles, so most checks must report nothing. The 600th
// cycle lands exactly on the deadline: 100 percent is reported while the bench is still running,
// and the next cycle brings the answer.
TEST_F(GNSSBenchTest, AMinuteMeasurementReportsEachPercentThenStoresTheOffsetOfItsBladePoint) {
  const auto request = Measure(52, 60, 100.5);
  ASSERT_TRUE(m_bench.IsRunning());
  EXPECT_EQ(m_host.m_nStarts, 1);
  Cycles(600);
  EXPECT_TRUE(m_bench.IsRunning()) << "answered before its minute";
  EXPECT_TRUE(m_host.m_vecAnswers.empty());
  // One report per percentage, climbing, from 1 to 100 at 600 ms a percent.
  ASSERT_EQ(m_host.m_vecProgress.size(), 100u);
  for (size_t i = 0; i < m_host.m_vecProgress.size(); ++i) EXPECT_EQ(m_host.m_vecProgress[i], i + 1);
  Cycles(1);
  EXPECT_FALSE(m_bench.IsRunning());
  ASSERT_EQ(m_host.m_vecAnswers.size(), 1u);
  EXPECT_EQ(m_host.m_vecAnswers[0].id, request->GetId());
  EXPECT_EQ(m_host.m_vecAnswers[0].code, 0);
  EXPECT_EQ(m_host.m_vecHeights, std::vector<double>{100.5});
  ASSERT_EQ(m_host.m_vecAdjustments.size(), 1u);
  EXPECT_NEAR(m_host.m_vecAdjustments[0], 100.5 - 100.2, 1e-9) << "the right tip was benched";
  EXPECT_EQ(m_host.m_nStops, 1);
  Cycles(20);
  EXPECT_EQ(m_host.m_vecAnswers.size(), 1u) << "one answer per request";
}

TEST_F(GNSSBenchTest, WithoutAnElevationInTheRequestTheStoredBenchHeightIsBenched) {
  m_host.m_dStoredHeight = 99.0;
  Measure(51, 5);
  // 50 cycles reach 5000 ms exactly, which is not yet past the deadline; the 51st ends the bench.
  Cycles(51);
  EXPECT_EQ(Codes(), std::vector<LONG>{0});
  EXPECT_TRUE(m_host.m_vecProgress.empty()) << "a bench of 10 s or less reports no progress";
  ASSERT_EQ(m_host.m_vecAdjustments.size(), 1u);
  EXPECT_NEAR(m_host.m_vecAdjustments[0], -1.0, 1e-9);
}

// The measured blade point carries the adjustment in force: a second bench moves it by the
// difference, so that the blade point's height becomes the entered one.
TEST_F(GNSSBenchTest, ABenchOverAnAdjustmentMovesItByTheDifference) {
  m_host.m_dStoredHeight = 99.0;
  // The measured 100.0 already contains these -0.4. Benching it to 99.0 moves the adjustment by
  // -1.0 to -1.4; replacing it with the difference would give -1.0 and lose the earlier part.
  m_host.m_dAdjustment = -0.4;
  Measure(51, 5);
  Cycles(51);
  EXPECT_EQ(Codes(), std::vector<LONG>{0});
  ASSERT_EQ(m_host.m_vecAdjustments.size(), 1u);
  EXPECT_NEAR(m_host.m_vecAdjustments[0], -0.4 - 1.0, 1e-9);
}

TEST_F(GNSSBenchTest, ACancelAnswersTwoOnceAndStopsEverything) {
  // Kept so that the updates below can name it. Another request with the same kind and duration
  // must not cancel this one.
  const auto request = Measure(53, 60, 100.0);
  Cycles(100);
  const size_t reports = m_host.m_vecProgress.size();
  ASSERT_GT(reports, 0u);
  // An update of another request or of another kind leaves the bench running.
  m_bench.OnRequestUpdate(m_host, CRequestUpdate(0, std::make_shared<const CRequest>(53, 60, 10000)));
  m_bench.OnRequestUpdate(m_host, CRequestUpdate(1, request));
  EXPECT_TRUE(m_bench.IsRunning());
  m_bench.OnRequestUpdate(m_host, CRequestUpdate(0, request));
  EXPECT_FALSE(m_bench.IsRunning());
  EXPECT_EQ(Codes(), std::vector<LONG>{2});
  EXPECT_EQ(m_host.m_nStops, 1);
  // 70 s more, well past the tick at which the cancelled bench would have ended, so a late answer,
  // report or write would show up.
  Cycles(700);
  EXPECT_EQ(m_host.m_vecProgress.size(), reports) << "progress after the cancel";
  EXPECT_EQ(Codes(), std::vector<LONG>{2});
  EXPECT_TRUE(m_host.m_vecHeights.empty());
  EXPECT_TRUE(m_host.m_vecAdjustments.empty());
}

// What ends a measurement other than success, and that none of them writes anything.
TEST_F(GNSSBenchTest, FailuresAreAnsweredWithTheirCodesAndWriteNothing) {
  // The hooks change the host before the request or right after it; nullptr means there is nothing
  // to change. The row with NaN has a usable stored height of 99.0 and must still be refused: the
  // bench falls back on it when the request has no elevation, not when it has a bad one.
  struct CCase {
    const char* name;
    double elevation;                            // in the request
    std::function<void(CFakeGNSSHost&)> before;  // before the request
    std::function<void(CFakeGNSSHost&)> during;  // before its end
    LONG code;
  };
  const std::vector<CCase> cases = {
      {"no elevation anywhere", kNone, nullptr, nullptr, 1},
      {"a non-finite elevation", std::nan(""), [](CFakeGNSSHost& h) { h.m_dStoredHeight = 99.0; }, nullptr, 1},
      {"low accuracy at the start", 100.0, [](CFakeGNSSHost& h) { h.m_bAccurate = false; }, nullptr, 18},
      {"low accuracy at the end", 100.0, nullptr, [](CFakeGNSSHost& h) { h.m_bAccurate = false; }, 18},
      {"too few samples", 100.0, nullptr, [](CFakeGNSSHost& h) { h.m_pAverager->m_nCount = 10; }, 18},
      {"blade moved", 100.0, nullptr, [](CFakeGNSSHost& h) { h.m_pAverager->m_bStable = false; }, 22},
      {"no position", 100.0, nullptr, [](CFakeGNSSHost& h) { h.m_pPosition.reset(); }, 3},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeGNSSHost host;
    CGNSSBench bench;
    if (c.before) c.before(host);
    std::shared_ptr<const CRequest> request = MeasurementRequest(51, 60, c.elevation);
    bench.OnRequest(host, request, kStart);
    if (c.during) c.during(host);
    // Checking goes on to one second past the deadline, whether the request was refused at once or
    // failed at the end. An idle bench must ignore these checks, or a second answer would appear.
    for (DWORD t = kStart; t <= kStart + 61000; t += 100) bench.CheckDeadline(host, t);
    ASSERT_EQ(host.m_vecAnswers.size(), 1u);
    EXPECT_EQ(host.m_vecAnswers[0].code, c.code);
    EXPECT_FALSE(bench.IsRunning());
    EXPECT_TRUE(host.m_vecHeights.empty());
    EXPECT_TRUE(host.m_vecAdjustments.empty());
    // Holds for both sorts of failure: a refusal that started no averaging, and a bench that
    // started it and must stop it on the way out.
    EXPECT_EQ(host.m_nStarts, host.m_nStops) << "averaging left running";
  }
}

// Kind 51 means a re-bench or a measurement depending on the duration: with 0 it is ignored here
// without an answer, with seconds it is run. Kind 48 is ignored even with a duration.
TEST_F(GNSSBenchTest, ReBenchesAndOtherKindsAreNotMeasurementsAndANewMeasurementReplacesTheRunningOne) {
  m_bench.OnRequest(m_host, std::make_shared<const C3DReBenchRequest>(51, 1.5), m_now);
  m_bench.OnRequest(m_host, std::make_shared<const C3DBenchRequest>(48, 10, 100.0), m_now);
  EXPECT_FALSE(m_bench.IsRunning());
  EXPECT_TRUE(m_host.m_vecAnswers.empty());
  const auto first = Measure(51, 60, 100.0);
  const auto second = Measure(52, 60, 100.0);
  ASSERT_EQ(m_host.m_vecAnswers.size(), 1u);
  EXPECT_EQ(m_host.m_vecAnswers[0].id, first->GetId());
  EXPECT_EQ(m_host.m_vecAnswers[0].code, 2);
  // The clock didn't move between the two requests, so 601 cycles are just past the second one's
  // minute. The replaced request must not be answered again then.
  Cycles(601);
  ASSERT_EQ(m_host.m_vecAnswers.size(), 2u);
  EXPECT_EQ(m_host.m_vecAnswers[1].id, second->GetId());
  EXPECT_EQ(m_host.m_vecAnswers[1].code, 0);
}

}  // namespace
