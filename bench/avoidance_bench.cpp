// The avoidance-zone module's evaluation of one machine position against 5,000 polygon zones
// (10 m squares 30 m apart on a grid), the machine driving across the grid 0.4 m a turn, so that
// zones come near, warn, are entered and left. The module runs one evaluation every 200 ms.

#include <benchmark/benchmark.h>

#include <memory>

#include "NavigationEngineLib/avoidance/AvoidanceZone.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/avoidance/AvoidanceZones.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"

namespace {

// The grid is square, so this is both the squares in a full row and the rows the drive covers.
// With 5,000 zones the last row (row 70) holds only 30 squares.
constexpr int kSide = 71;  // 71 x 71 > 5,000
constexpr int kZones = 5000;
constexpr double kPitch = 30;

// Lays the squares out row by row: zone index 72 has column 1 and row 1, so its corner is at (30,
// 30).
std::shared_ptr<CAvoidanceZoneEntities> Grid() {
  auto set = std::make_shared<CAvoidanceZoneEntities>(CIntegerSpace(), 0);
  for (int i = 0; i < kZones; ++i) {
    const double x0 = (i % kSide) * kPitch, y0 = (i / kSide) * kPitch;
    // The cast is unchecked, so the kind requested here must stay the polygon one.
    auto* polygon = static_cast<CPolygonEntity*>(CreateLineworkEntity(eLineworkPolygon, 0, false));
    // The first corner is repeated to close the ring. Coordinates are stored as 10,000 units to
    // the metre; the farthest, 2,110 m, becomes 21,100,000 and fits in 32 bits.
    for (auto [x, y] : {std::pair{x0, y0}, {x0 + 10, y0}, {x0 + 10, y0 + 10}, {x0, y0 + 10}, {x0, y0}})
      polygon->AddPoint({static_cast<int32_t>(x * 10000), static_cast<int32_t>(y * 10000)});
    polygon->UpdateExtent();
    set->AddZone(new CAvoidanceZoneEntity_2DPolygon(i + 1, polygon, set->GetIntegerSpace()));
    CGraphicalEntity::Release(polygon);
  }
  return set;
}

void BM_AvoidanceEvaluation(benchmark::State& state) {
  SetAvoidanceDistanceSource([] { return CAvoidanceDistances{5, 1}; });
  auto position = std::make_shared<CMachinePosition>(0);
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetAccuracy(4, 5);
  position->SetStatus(status);
  CAvoidanceZonesServices services;
  // Hands out the same object each time, so the loop's changes to it are seen without publishing.
  // It is captured by reference and must outlive the zones object.
  services.m_latestPosition = [&position](DWORD) { return std::shared_ptr<const CMachinePosition>(position); };
  CAvoidanceZones zones(nullptr, std::move(services));
  zones.BeginGraceTime();
  zones.ProcessMessage(std::shared_ptr<const CAvoidanceZoneEntities>(Grid()));
  double x = -20, y = 5;
  for (auto _ : state) {
    x += 0.4;
    // A row ends at 2,150 m. The restart after y = 2,105 is at 5, because 2,135 exceeds 2,130.
    if (x > kSide * kPitch + 20) {
      x = -20;
      y += kPitch;
      if (y > kSide * kPitch) y = 5;
    }
    position->LeftPosition = {x, y - 1, 0};
    position->RightPosition = {x, y + 1, 0};
    position->MachOrientation = 0;
    zones.RunTurn();
  }
  SetAvoidanceDistanceSource(nullptr);
}
BENCHMARK(BM_AvoidanceEvaluation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
