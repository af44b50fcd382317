// The 3D bench rules on a host the test plays: the counts and stability a bench needs, the strike
// bins it keeps or drops, a re-bench on one of several planes, the divergence limit, what a
// replaced or refused request gets, and that nothing is written unless the bench answers 0.

#include "Kelvor/control/GNC3DBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

constexpr DWORD kStart = 50000;
constexpr double kNone = 1e308;

class CFakeAverager : public CGNC_AveragerBase {
 public:
  double GetSpread() const override { return 0; }
  unsigned GetCount() const override { return m_nCount; }
  bool IsStable() const override { return m_bStable; }
  unsigned m_nCount = 1000;
  bool m_bStable = true;
};

struct CAnswer {
  DWORD id;
  LONG code;
  size_t candidates;
};

class CFakeHost : public C3DBenchHost {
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
  void SetBenchRunningFlag(bool running) override { m_bRunning = running; }
  void ReinitialiseForBench() override { ++m_nReinitialised; }
  std::shared_ptr<const CMachinePosition> GetRecentPosition(DWORD maxAgeMs) const override {
    EXPECT_EQ(maxAgeMs, 500u);
    return m_pPosition;
  }
  double GetBenchHeightAdjustment() const override { return m_dAdjustment; }
  void WriteBenchHeight(double height) override { m_vecHeights.push_back(height); }
  void WriteBenchHeightAdjustment(double adjustment) override { m_vecAdjustments.push_back(adjustment); }
  double GetDivergeLimit() const override { return 0.1; }
  double GetAccuracyLimit() const override { return 0.05; }
  double GetMaximumStrikeDeviation() const override { return 0.01; }
  double GetTiltCompensation() const override { return kNone; }
  C3DCoord GetStrikePosition(double offset) const override { return {1, 2, 3 + offset}; }
  void StoreLaserBench(const C3DCoord&, double offset) override { m_vecStoredOffsets.push_back(offset); }
  void AnswerLaserBench(const std::shared_ptr<const CRequest>& request, LONG code,
                        const CCandidates& candidates) override {
    m_vecAnswers.push_back({request->GetId(), code, candidates.size()});
    m_lastCandidates = candidates;
  }
  void AnswerBench(const std::shared_ptr<const CRequest>& request, LONG code) override {
    m_vecAnswers.push_back({request->GetId(), code, 0});
  }

  std::shared_ptr<CFakeAverager> m_pAverager = std::make_shared<CFakeAverager>();
  CAveragerList m_averagers;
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

class LaserBenchTest : public ::testing::Test {
 protected:
  std::shared_ptr<const CRequest> Bench(LONG kind, DWORD seconds, double elevation) {
    auto request = std::make_shared<const C3DBenchRequest>(kind, seconds, elevation);
    m_bench.OnRequest(m_host, request, m_now);
    return request;
  }
  std::shared_ptr<const CRequest> ReBench(LONG kind, double strike) {
    auto request = std::make_shared<const C3DReBenchRequest>(kind, strike);
    m_bench.OnRequest(m_host, request, m_now);
    return request;
  }
  void Strikes(int count, double height) {
    for (int i = 0; i < count; ++i) m_bench.AddStrike(height + (i % 2 ? 0.001 : -0.001));
  }
  // Runs the clock past the deadline of a bench of `seconds`.
  void Expire(DWORD seconds) {
    m_now += 1000 * seconds;
    m_bench.CheckDeadline(m_host, m_now);
    EXPECT_TRUE(m_bench.IsRunning());  // not before the deadline has passed
    m_now += 1;
    m_bench.CheckDeadline(m_host, m_now);
  }
  LONG LastCode() const { return m_host.m_vecAnswers.empty() ? -1 : m_host.m_vecAnswers.back().code; }

  CTraceCapture m_log;
  CFakeHost m_host;
  CLaserBench m_bench{0.1};
  DWORD m_now = kStart;
};

TEST_F(LaserBenchTest, APlainBenchOfOnePlaneWritesTheElevationAndTheLaserBench) {
  Bench(48, 10, 100.05);
  EXPECT_TRUE(m_host.m_bRunning);
  EXPECT_EQ(m_bench.GetExpectedStrikeHeight(), kNone);
  Strikes(71, 1.50);
  Expire(10);
  ASSERT_EQ(m_host.m_vecAnswers.size(), 1u);
  EXPECT_EQ(LastCode(), 0);
  EXPECT_EQ(m_host.m_vecAnswers[0].candidates, 1u);
  EXPECT_TRUE(m_host.m_lastCandidates[0].bTight);
  EXPECT_EQ(m_host.m_vecHeights, (std::vector<double>{100.05}));
  ASSERT_EQ(m_host.m_vecStoredOffsets.size(), 1u);
  EXPECT_NEAR(m_host.m_vecStoredOffsets[0], 0.05, 1e-9);  // entered minus the left tip
  EXPECT_FALSE(m_host.m_bRunning);
  EXPECT_EQ(m_host.m_nStops, 1);
  EXPECT_TRUE(m_log.Contains("Laser benching - Laser Strike Position: 1,2,3.05"));
}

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
    CFakeHost host;
    m_host.m_vecAnswers.clear();
    host.m_pAverager->m_nCount = c.averagerCount;
    host.m_pAverager->m_bStable = c.stable;
    if (!c.position) host.m_pPosition.reset();
    CLaserBench bench(0.1);
    bench.OnRequest(host, std::make_shared<const C3DBenchRequest>(48, 10, c.entered), kStart);
    for (int i = 0; i < c.strikes; ++i) bench.AddStrike(1.5);
    bench.CheckDeadline(host, kStart + 10001);
    ASSERT_EQ(host.m_vecAnswers.size(), 1u) << c.name;
    EXPECT_EQ(host.m_vecAnswers[0].code, c.code) << c.name;
    EXPECT_TRUE(host.m_vecHeights.empty()) << c.name;
    EXPECT_TRUE(host.m_vecStoredOffsets.empty()) << c.name;
    EXPECT_FALSE(host.m_bRunning) << c.name;
  }
  EXPECT_TRUE(m_log.Contains("3D benching - Entered elevation offset from measured height: 0.2. Bench adj: 0 (0.15)"));
}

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
  EXPECT_EQ(m_bench.GetEnteredElevation(), 100.3);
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

TEST_F(LaserBenchTest, AReplacedBenchIsAnswered2AndOtherRequestsTouchNothing) {
  const auto first = Bench(48, 10, 100.0);
  Strikes(30, 1.5);
  m_bench.OnRequest(m_host, std::make_shared<const CRequest>(47, 0, 1000), m_now);
  EXPECT_TRUE(m_host.m_vecAnswers.empty());
  EXPECT_EQ(m_bench.GetExpectedStrikeHeight(), kNone);

  const auto second = Bench(50, 10, 100.15);
  ASSERT_EQ(m_host.m_vecAnswers.size(), 1u);
  EXPECT_EQ(m_host.m_vecAnswers[0].id, first->GetId());
  EXPECT_EQ(m_host.m_vecAnswers[0].code, 2);
  EXPECT_EQ(m_host.m_nStops, 1);
  EXPECT_EQ(m_host.m_nStarts, 2);
  EXPECT_EQ(m_bench.GetStrikes().m_dwTotalCount, 0u);  // the new bench starts afresh
  EXPECT_TRUE(m_host.m_bRunning);

  // Absent or non-finite entered elevation: refused (1), the running bench goes on.
  for (double bad : {kNone, std::nan(""), HUGE_VAL}) Bench(48, 10, bad);
  EXPECT_EQ(m_host.m_vecAnswers.size(), 4u);
  EXPECT_EQ(LastCode(), 1);
  EXPECT_EQ(m_bench.GetEnteredElevation(), 100.15);
  EXPECT_TRUE(m_bench.IsRunning());

  Strikes(71, 1.5);
  Expire(10);
  EXPECT_EQ(m_host.m_vecAnswers.back().id, second->GetId());
  EXPECT_EQ(LastCode(), 0);
}

TEST(ReBenchWithoutBench, IsRefused) {
  CFakeHost host;
  CLaserBench bench(0.1);
  bench.OnRequest(host, std::make_shared<const C3DReBenchRequest>(51, 1.5), kStart);
  ASSERT_EQ(host.m_vecAnswers.size(), 1u);
  EXPECT_EQ(host.m_vecAnswers[0].code, 1);
  EXPECT_FALSE(bench.IsRunning());
  EXPECT_EQ(host.m_nStarts, 0);
}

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
  bench.OnRequest(host, std::make_shared<const C3DBenchRequest>(48, 10, std::nan("")), kStart);
  bench.OnRequest(host, std::make_shared<const C3DBenchRequest>(48, 10, 100.0), kStart);
  bench.OnRequest(host, std::make_shared<const C3DBenchRequest>(49, 10, 100.0), kStart);
  ASSERT_EQ(host.m_vecAnswers.size(), 2u);
  EXPECT_EQ(host.m_vecAnswers[0].code, 1);
  EXPECT_EQ(host.m_vecAnswers[1].code, 2);
}

}  // namespace
