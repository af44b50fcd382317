// Costs of the road alignment engine on a 20 km road of straights, spirals and arcs (groups of
// a 500 m straight, an 80 m entry spiral, a 300 m arc of radius 400, an 80 m exit spiral, the
// curves turning right and left in turn):
// - StationOffset per epoch with one cursor following a machine at 10 Hz and 10 km/h, 3.2 m
//   right of the centre line, over the whole road and over its spirals alone;
// - feature-line generation of the whole road at a chord tolerance of 0.01 m.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "NavigationEngineLib/road/AlignmentFeatureLines.h"
#include "NavigationEngineLib/road/AlignmentGeometry.h"
#include "NavigationEngineLib/road/RoadingEngineWrapper.h"

namespace {

constexpr double kStraight = 500, kSpiral = 80, kArc = 300, kRadius = 400;
constexpr double kGroup = kStraight + 2 * kSpiral + kArc;
constexpr int kGroups = 21;                 // 20.16 km
constexpr double kEpoch = 10.0 / 3.6 / 10;  // metres travelled in one epoch

void Add(CRoadingEngineWrapper& wrapper, int32_t type, std::initializer_list<double> slots, const char* name = "") {
  ALIGNMENT_RECORD record;
  int i = 0;
  for (double slot : slots) record.r[i++] = slot;
  record.name = name;
  wrapper.AddElement(type, record);
}

class CBenchRoad {
 public:
  CBenchRoad() {
    m_wrapper.CreateRoad("bench.rdx");
    Add(m_wrapper, eAlignmentHorizontalStart, {0, 0, 100000, 100000});
    const double turn = kSpiral / kRadius + kArc / kRadius;  // two spirals and the arc
    double azimuth = 0;
    for (int group = 0; group < kGroups; ++group) {
      const bool right = group % 2 == 0;
      Add(m_wrapper, eAlignmentStraight, {kStraight, azimuth});
      Add(m_wrapper, eAlignmentSpiral, {kSpiral, kRadius});
      ALIGNMENT_RECORD arc;
      arc.r[0] = kRadius;
      arc.r[1] = kArc;
      alignment_SetSlotInts(arc, 2, right ? 1 : 0, 0);
      m_wrapper.AddElement(eAlignmentArcRadiusLength, arc);
      Add(m_wrapper, eAlignmentSpiral, {kSpiral, kRadius});
      azimuth += right ? turn : -turn;
    }
    Add(m_wrapper, eAlignmentVerticalStart, {0, 100});
    Add(m_wrapper, eAlignmentVerticalPoint, {kGroups * kGroup, 120});
    Add(m_wrapper, eAlignmentTemplateHeader, {}, "LANES");
    for (double horizontal : {3.5, 3.5, 1.0}) {
      ALIGNMENT_RECORD element;
      element.r[0] = horizontal;
      element.r[1] = -0.02 * horizontal;
      m_wrapper.AddElement(eAlignmentTemplateByOffsets, element);
    }
    ALIGNMENT_RECORD application;
    application.name = "LANES";
    m_wrapper.AddElement(eAlignmentLeftTemplate, application);
    m_wrapper.AddElement(eAlignmentRightTemplate, application);
    m_bValid = m_wrapper.Validate();
  }

  // The machine's positions at every epoch, over the whole road or its spirals alone.
  std::vector<std::vector<double>> Track(bool spiralsOnly) const {
    std::vector<std::vector<double>> track;
    ALIGNMENT_CURSOR* cursor = nullptr;
    alignment_CreateCursor(&cursor);
    for (double station = 0; station < kGroups * kGroup; station += kEpoch) {
      const double inGroup = std::fmod(station, kGroup) - kStraight;
      const bool onSpiral = (inGroup >= 0 && inGroup < kSpiral) || inGroup >= kSpiral + kArc;
      if (spiralsOnly && !onSpiral) continue;
      double north, east, azimuth;
      if (!alignment_PositionAtStation(Road(), cursor, station, &north, &east, &azimuth)) continue;
      track.push_back({north - 3.2 * std::sin(azimuth), east + 3.2 * std::cos(azimuth), 0});
    }
    alignment_FreeCursor(cursor);
    return track;
  }

  const ALIGNMENT_ROAD* Road() const { return m_wrapper.GetRoad(); }
  bool IsValid() const { return m_bValid; }

 private:
  CRoadingEngineWrapper m_wrapper;
  bool m_bValid = false;
};

const CBenchRoad& BenchRoad() {
  static const CBenchRoad road;
  return road;
}

void FollowMachine(benchmark::State& state, bool spiralsOnly) {
  const CBenchRoad& road = BenchRoad();
  if (!road.IsValid()) {
    state.SkipWithError("the road does not validate");
    return;
  }
  const std::vector<std::vector<double>> track = road.Track(spiralsOnly);
  ALIGNMENT_CURSOR* cursor = nullptr;
  alignment_CreateCursor(&cursor);
  alignment_LocateNearestElement(road.Road(), cursor, track[0].data());
  size_t epoch = 0;
  size_t missed = 0;
  for (auto _ : state) {
    double station, offset, north, east, azimuth;
    if (!alignment_StationOffset(road.Road(), cursor, track[epoch].data(), &station, &offset, &north, &east,
                                 &azimuth)) {
      ++missed;
    }
    benchmark::DoNotOptimize(offset);
    if (++epoch == track.size()) epoch = 0;
  }
  alignment_FreeCursor(cursor);
  state.counters["epochs"] = static_cast<double>(track.size());
  state.counters["missed"] = static_cast<double>(missed);
}

void BM_StationOffsetFollowingAMachine(benchmark::State& state) { FollowMachine(state, false); }
BENCHMARK(BM_StationOffsetFollowingAMachine);

void BM_StationOffsetOnSpirals(benchmark::State& state) { FollowMachine(state, true); }
BENCHMARK(BM_StationOffsetOnSpirals);

void BM_FeatureLinesOfTheWholeRoad(benchmark::State& state) {
  const CBenchRoad& road = BenchRoad();
  size_t points = 0;
  for (auto _ : state) {
    FEATURE_LINE_LISTS lists;
    FEATURE_GENERATOR* generator = nullptr;
    alignment_CreateFeatureGenerator(road.Road(), 0.01, 15000000, -1000000, &lists, &generator);
    int done = 0;
    while (done == 0 && alignment_GenerateFeatures(generator, &done, 1000)) {
    }
    if (done == 0) state.SkipWithError("generation failed");
    alignment_FinishFeatureLines(&lists);
    points = 0;
    for (const auto& line : lists.finished) points += line->count;
    alignment_FreeFeatureLines(&lists);
  }
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_FeatureLinesOfTheWholeRoad)->Unit(benchmark::kMillisecond);

}  // namespace
