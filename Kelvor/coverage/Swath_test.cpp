#include "Kelvor/coverage/Swath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "Kelvor/coverage/CellTypes.h"
#include "Kelvor/coverage/CoverageFileManager.h"
#include "Kelvor/coverage/RenderingIterators.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/testing/TempRoot.h"

namespace {

void RunAtOnce(CThreadedJob* job) {
  job->Run();
  delete job;
}

// The even-odd rule in doubles over the quadrilateral P1, P2, P4, P3.
bool InsideModel(const C3DCoord (&q)[4], double x, double y) {
  const C3DCoord* ring[4] = {&q[0], &q[1], &q[3], &q[2]};
  bool inside = false;
  for (int i = 0; i < 4; ++i) {
    const C3DCoord& a = *ring[i];
    const C3DCoord& b = *ring[(i + 1) % 4];
    if ((y < a.y) != (y < b.y) && x < a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

double Distance(const C3DCoord& a, const C3DCoord& b, double x, double y) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

// Further than 1 mm from every edge, where the integer rule and the model must agree.
bool ClearOfEdges(const C3DCoord (&q)[4], double x, double y) {
  return Distance(q[0], q[1], x, y) > 1e-3 && Distance(q[1], q[3], x, y) > 1e-3 && Distance(q[3], q[2], x, y) > 1e-3 &&
         Distance(q[2], q[0], x, y) > 1e-3;
}

}  // namespace

// Random quads (convex and not) against the model; a planar quad interpolates the plane.
TEST(SwathQuad, ContainsAndInterpolatesLikeTheModel) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-5, 5);
  int inside = 0;
  for (int quad = 0; quad < 200; ++quad) {
    C3DCoord q[4];
    for (C3DCoord& p : q) p = {coordinate(random), coordinate(random), 0};
    for (C3DCoord& p : q) p.z = 0.3 * p.x - 0.2 * p.y + 100;
    CSwathQuad swath(q[0], q[1], q[2], q[3]);
    for (int i = 0; i < 50; ++i) {
      const double x = coordinate(random), y = coordinate(random);
      if (!ClearOfEdges(q, x, y)) continue;
      const bool model = InsideModel(q, x, y);
      ASSERT_EQ(swath.Contains(x, y), model) << quad << ": " << x << ", " << y;
      if (model) {
        ++inside;
        EXPECT_NEAR(swath.InterpolateValue(x, y), 0.3 * x - 0.2 * y + 100, 1e-6);
      }
    }
  }
  EXPECT_GT(inside, 500);
  // An endpoint level with the point counts as below it: the bottom edge is inside, the top not.
  CSwathQuad square({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
  EXPECT_TRUE(square.Contains(0.5, 0));
  EXPECT_FALSE(square.Contains(0.5, 1));
  EXPECT_EQ(CSwathQuad({0, 0, 0}, {1, 0, 1e308}, {0, 1, 0}, {1, 1, 0}).InterpolateValue(0.5, 0.5), 1e308);
}

// Every cell centre of the extent once, block by block and row by row inside a block.
TEST(SwathCellIterator, VisitsTheExtentBlockByBlock) {
  auto grid = CreateGridModel(1, 34, 10);
  for (const auto& e : {std::array<int32_t, 4>{-400, -50, 700, 380}, std::array<int32_t, 4>{10, 10, 20, 20},
                        std::array<int32_t, 4>{-1, -1, 0, 0}}) {
    CSwathCellIterator cells(*grid, e[0], e[1], e[2], e[3]);
    const SGridPoint low = grid->CellCentre({e[0], e[1]}), high = grid->CellCentre({e[2], e[3]});
    std::set<std::pair<int32_t, int32_t>> expected, seen;
    for (int32_t y = low.y; y <= high.y; y += 34)
      for (int32_t x = low.x; x <= high.x; x += 34) expected.insert({x, y});
    SGridPoint c, last{INT32_MIN, INT32_MIN};
    SGridPoint lastBlock{INT32_MIN, INT32_MIN};
    std::set<std::pair<int32_t, int32_t>> blocksDone;
    while (cells.Next(c)) {
      EXPECT_TRUE(seen.insert({c.x, c.y}).second) << "twice " << c.x << ", " << c.y;
      const SGridPoint block = grid->BlockOrigin(c);
      if (!(block == lastBlock)) {
        EXPECT_TRUE(blocksDone.insert({block.x, block.y}).second) << "a block visited again";
        lastBlock = block;
      } else {
        EXPECT_TRUE(c.y > last.y || (c.y == last.y && c.x > last.x));
      }
      last = c;
    }
    EXPECT_EQ(seen, expected);
  }
}

namespace {

class SwathTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    SetCoverageStorage(&m_storage);
    m_settings.m_nMapType = 1;
  }
  void TearDown() override {
    m_pFiles.reset();
    SetCoverageStorage(nullptr);
    CTempRootTest::TearDown();
  }
  void OpenMap(int mapType) {
    m_settings.m_nMapType = mapType;
    m_pFiles = std::make_unique<CCoverageFileManager>();
    auto grid = CreateGridModel(mapType, 34, 10);
    grid->SetJobPublisher(RunAtOnce);
    ASSERT_TRUE(grid->Create(L"\\map.zxq", L"Brindlemar coverage grid"));
    m_pFiles->AttachGrid(std::move(grid), mapType);
  }
  // A blade 2 m wide, centred on (x, y), across the y axis, at the time.
  static std::unique_ptr<CMachinePosition> At(double x, double y, DWORD time, double z = 100) {
    auto p = std::make_unique<CMachinePosition>(time);
    p->LeftPosition = {x - 1, y, z};
    p->RightPosition = {x + 1, y, z};
    return p;
  }

  CDrivenTickClock m_clock;
  CMachineTestRegistry m_registry{32};
  SCoverageStorage m_storage{[this] { return m_bCard; },
                             [this](ULONGLONG* free) {
                               *free = m_nFree;
                               return true;
                             },
                             [](CGridModel& grid, const std::wstring& path) { return grid.OpenZXQFile(path); }};
  bool m_bCard = true;
  ULONGLONG m_nFree = 1u << 30;
  SSwathSettings m_settings;
  std::unique_ptr<CCoverageFileManager> m_pFiles;
};

}  // namespace

TEST_F(SwathTest, WhenAPairMakesASwath) {
  auto grid = CreateGridModel(1, 34, 10);
  struct SStep {
    double m_dX, m_dY;
    DWORD m_dwTime;
    bool m_bSwath;
    const char* m_pszTrace;
  };
  struct SCase {
    const char* m_pszName;
    int m_nMap;
    std::vector<SStep> m_steps;
    double m_dSpan;  // of the last swath along y
  };
  const SCase cases[] = {
      {"0.3 m is too short on the coverage map; the next 0.3 m spans from the first",
       1,
       {{0, 0, 0, false, nullptr}, {0, 0.3, 100, false, nullptr}, {0, 0.6, 200, true, nullptr}},
       0.6},
      {"0.3 m is enough on the compaction map", 6, {{0, 0, 0, false, nullptr}, {0, 0.3, 100, true, nullptr}}, 0.3},
      {"10.5 m is a gap; the next pairs with the far one",
       1,
       {{0, 0, 0, false, nullptr},
        {0, 10.5, 100, false, "Swath gap - Moved too far L 10.500000m R 10.500000m Time 100ms"},
        {0, 11.5, 200, true, nullptr}},
       1},
      {"5000 ms apart is a gap",
       1,
       {{0, 0, 0, false, nullptr},
        {0, 1, 5000, false, "Swath gap - Position times too far apart"},
        {0, 2, 9999, true, nullptr}},
       1},
      {"a non-finite coordinate ends the swath like an absent one",
       1,
       {{0, 0, 0, false, nullptr},
        {NAN, 1, 100, false, nullptr},
        {0, 2, 200, false, nullptr},
        {0, 3, 300, true, nullptr}},
       1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    m_settings = SSwathSettings{};
    m_settings.m_nMapType = c.m_nMap;
    m_settings.m_dMinimumDistance = c.m_nMap == 6 ? 0.25 : 0.5;
    CSwathBuilder builder(m_settings);
    std::unique_ptr<SSwathRecord> last;
    for (const SStep& s : c.m_steps) {
      CTraceCapture trace;
      auto position = At(s.m_dX, s.m_dY, s.m_dwTime);
      last = builder.BuildSwath(*position, nullptr, *grid, nullptr);
      EXPECT_EQ(last != nullptr, s.m_bSwath) << s.m_dY;
      if (s.m_pszTrace) {
        EXPECT_TRUE(trace.Contains(s.m_pszTrace)) << ::testing::PrintToString(trace.Lines());
      }
    }
    ASSERT_NE(last, nullptr);
    const CSwathQuad& quad = last->m_quadA;
    EXPECT_NEAR(quad.Corner(2).y - quad.Corner(0).y, c.m_dSpan, 1e-9);
  }
  // Corners on one line, and a reversing dozer on the terrain map: no swath; a compactor maps.
  m_settings = SSwathSettings{};
  m_settings.m_nMapType = 3;
  for (const bool compactor : {false, true}) {
    m_settings.m_bCompactor = compactor;
    CSwathBuilder builder(m_settings);
    builder.BuildSwath(*At(0, 0, 0), nullptr, *grid, nullptr);
    auto back = At(0, 1, 100);
    back->VelocityAzimuth = 0;
    back->BladeOrientation = 3.1;
    EXPECT_EQ(builder.BuildSwath(*back, nullptr, *grid, nullptr) != nullptr, compactor);
  }
  CSwathBuilder line(m_settings);
  auto p = At(0, 0, 0);
  line.BuildSwath(*p, nullptr, *grid, nullptr);
  p = At(0, 0, 100);
  p->LeftPosition = {-3, 0, 100}, p->RightPosition = {3, 0, 100};
  EXPECT_EQ(line.BuildSwath(*p, nullptr, *grid, nullptr), nullptr);
}

// A pass over the coverage map: each cell inside one of the swaths' quads (the model) is counted
// once per swath that holds it, and the last swath's centre is kept.
TEST_F(SwathTest, APassCountsTheCellsOfTheModelsQuads) {
  OpenMap(1);
  CSwathBuilder builder(m_settings);
  std::map<std::pair<int32_t, int32_t>, int> expected;
  const double path[][2] = {{0.05, 0.02}, {0.31, 0.71}, {0.92, 1.33}, {1.27, 2.11}, {1.08, 2.93}, {0.61, 3.57}};
  std::vector<std::array<C3DCoord, 4>> quads;
  DWORD time = 0;
  for (const auto& xy : path) {
    auto position = At(xy[0], xy[1], time += 200);
    auto record = builder.BuildSwath(*position, nullptr, *m_pFiles->GetGrid(), nullptr);
    if (!record) continue;
    quads.push_back(
        {record->m_quadA.Corner(0), record->m_quadA.Corner(1), record->m_quadA.Corner(2), record->m_quadA.Corner(3)});
    EXPECT_TRUE(ApplySwath(*m_pFiles, *record, m_settings));
  }
  ASSERT_EQ(quads.size(), 5u);
  int checked = 0;
  for (int32_t y = -383; y <= 500; y += 34)
    for (int32_t x = -383; x <= 500; x += 34) {
      const SGridPoint centre = m_pFiles->GetGrid()->CellCentre({x, y});
      int count = 0;
      bool clear = true;
      for (const auto& q : quads) {
        const C3DCoord corners[4] = {q[0], q[1], q[2], q[3]};
        clear = clear && ClearOfEdges(corners, centre.x / 100.0, centre.y / 100.0);
        count += InsideModel(corners, centre.x / 100.0, centre.y / 100.0);
      }
      if (!clear) continue;
      int32_t value = 0;
      if (!m_pFiles->GetCellValue(centre, 0, &value)) value = 0;
      EXPECT_EQ(value, count) << centre.x << ", " << centre.y;
      checked += count > 0;
    }
  EXPECT_GT(checked, 40);
  EXPECT_EQ(m_pFiles->GetValueAtLastSwath(1e308, 1e308), m_pFiles->GetValueAtLastSwath(0.85, 3.25));
}

// A swath still waiting when its map is reset (closed, a new grid opened in its place) or closed
// is dropped: the next grid gets none of its cells, and no swath is written at all without a grid.
TEST_F(SwathTest, AQueuedSwathGoesNowhereOnceItsMapIsClosed) {
  for (const bool reopened : {true, false}) {
    SCOPED_TRACE(reopened ? "reset" : "closed");
    OpenMap(1);
    CSwathBuilder builder(m_settings);
    builder.BuildSwath(*At(0, 0, 200), nullptr, *m_pFiles->GetGrid(), nullptr);
    auto record = builder.BuildSwath(*At(0, 1, 400), nullptr, *m_pFiles->GetGrid(), nullptr);
    ASSERT_NE(record, nullptr);
    const SGridPoint inside = m_pFiles->GetGrid()->CellCentre({0, 50});
    m_pFiles->Close(false);
    if (reopened) {
      auto grid = CreateGridModel(1, 34, 10);
      grid->SetJobPublisher(RunAtOnce);
      ASSERT_TRUE(grid->Create(L"\\next.zxq", L"Brindlemar coverage grid"));
      m_pFiles->AttachGrid(std::move(grid), 1);
    }
    EXPECT_TRUE(ApplySwath(*m_pFiles, *record, m_settings)) << "done with";
    EXPECT_FALSE(record->m_pCells.has_value());
    if (reopened) {
      int32_t value = 0;
      EXPECT_FALSE(m_pFiles->GetCellValue(inside, 0, &value) && value != 0) << value;
      // A swath built for the grid now open is written as before.
      CSwathBuilder next(m_settings);
      next.BuildSwath(*At(0, 0, 600), nullptr, *m_pFiles->GetGrid(), nullptr);
      auto own = next.BuildSwath(*At(0, 1, 800), nullptr, *m_pFiles->GetGrid(), nullptr);
      ASSERT_NE(own, nullptr);
      EXPECT_TRUE(ApplySwath(*m_pFiles, *own, m_settings));
      ASSERT_TRUE(m_pFiles->GetCellValue(inside, 0, &value));
      EXPECT_EQ(value, 1);
    }
  }
}

// Coverage 255 stays 255; the terrain map's minimum-only option keeps the greater value.
TEST_F(SwathTest, CellWritesByMapType) {
  OpenMap(1);
  SSwathRecord record;
  record.m_quadA = CSwathQuad({0, 0, 100}, {1, 0, 100}, {0, 1, 100}, {1, 1, 100});
  m_pFiles->GetGrid()->SetCoverageCell(255, 1, {51, 51});
  UpdateCell(*m_pFiles, record, {51, 51}, false, m_settings);
  int32_t value = 0;
  ASSERT_TRUE(m_pFiles->GetCellValue({51, 51}, 0, &value));
  EXPECT_EQ(value, 255);
  m_pFiles.reset();

  struct SCase {
    bool m_bMinimumOnly;
    double m_dNew;
    int32_t m_nStored;
  };
  for (const SCase& c : {SCase{true, 101.25, 10125}, SCase{true, 101.15, 10120}, SCase{false, 101.15, 10115},
                         SCase{false, 101.25, 10125}}) {
    SCOPED_TRACE(testing::Message() << c.m_bMinimumOnly << " " << c.m_dNew);
    OpenMap(3);
    m_settings.m_bMinimumOnly = c.m_bMinimumOnly;
    m_pFiles->GetGrid()->SetElevationCell(10120, 1, {51, 51});
    const double z = c.m_dNew;
    record.m_quadA = CSwathQuad({0, 0, z}, {1, 0, z}, {0, 1, z}, {1, 1, z});
    UpdateCell(*m_pFiles, record, {51, 51}, false, m_settings);
    ASSERT_TRUE(m_pFiles->GetCellValue({51, 51}, 0, &value));
    EXPECT_NEAR(value, c.m_nStored, 1);
    m_pFiles.reset();
    std::filesystem::remove(Host("map.zxq"));
  }
}

// Card out, then little space: each message once; a full card stops the swaths.
TEST_F(SwathTest, TheCardIsCheckedOnEverySwath) {
  auto grid = CreateGridModel(1, 34, 10);
  CSwathBuilder builder(m_settings);
  CTraceCapture trace;
  DWORD time = 0;
  double y = 0;
  auto step = [&] { return builder.BuildSwath(*At(0, y += 1, time += 100), nullptr, *grid, nullptr) != nullptr; };
  step();
  m_bCard = false;
  EXPECT_FALSE(step());
  EXPECT_FALSE(step());
  EXPECT_EQ(trace.Count("Coverage file closed because no card is present."), 1u);
  m_bCard = true;
  m_nFree = 1000000;
  EXPECT_TRUE(step());
  EXPECT_TRUE(step());
  EXPECT_EQ(trace.Count("Coverage file limit warning - 1024000 Bytes card space left"), 1u);
  m_nFree = 409599;
  EXPECT_FALSE(step());
  EXPECT_TRUE(builder.IsStorageFull());
  EXPECT_TRUE(trace.Contains("Coverage file closed because of a lack of disk space."));
}

// A swath across blocks tells the update iterators every cell it writes, in the order written,
// just as the same cells written one by one are told; an iterator not yet tracking widens its
// extent over the blocks.
TEST_F(SwathTest, TheUpdateIteratorsAreToldEveryCellASwathWrites) {
  OpenMap(1);
  CGridModel& grid = *m_pFiles->GetGrid();
  CRenderingUpdateIterator tracking, extent;
  SGridPoint min, max;
  EXPECT_FALSE(tracking.TakeChangedBlockExtent(&min, &max));
  CSwathBuilder builder(m_settings);
  builder.BuildSwath(*At(0, 0, 200), nullptr, grid, nullptr);
  auto record = builder.BuildSwath(*At(0, 7, 400), nullptr, grid, nullptr);
  ASSERT_NE(record, nullptr);
  CSwathCellIterator order = *record->m_pCells;

  CViewportTransform screen;
  CIntegerSpace space;
  screen.SetScreenRect({0, 0, 1000, 1000});
  screen.SetUnitsPerPixel(100);
  screen.SetOrigin(space.WorldToInteger(-5, 10));
  using SSeen = std::tuple<LONG, LONG, LONG, LONG, int>;
  const auto drain = [&] {
    std::vector<SSeen> seen;
    if (!tracking.BeginUpdates(&grid, CRenderingIterator::eCellPass, screen, space)) return seen;
    RECT rect;
    do {
      const BYTE* cell = tracking.GetCellRect(&rect);
      seen.emplace_back(rect.left, rect.top, rect.right, rect.bottom, cell ? cell[0] : -1);
    } while (tracking.Next(screen, space));
    tracking.Reset();
    return seen;
  };
  ASSERT_TRUE(ApplySwath(*m_pFiles, *record, m_settings));
  const std::vector<SSeen> swath = drain();
  ASSERT_TRUE(extent.TakeChangedBlockExtent(&min, &max));
  EXPECT_EQ(min, (SGridPoint{-341, -1}));
  EXPECT_EQ(max, (SGridPoint{1, 681}));

  // The same cells again, one by one.
  record = builder.BuildSwath(*At(0, 0, 600), nullptr, grid, nullptr);
  record = builder.BuildSwath(*At(0, 7, 800), nullptr, grid, nullptr);
  ASSERT_NE(record, nullptr);
  SGridPoint centre;
  while (order.Next(centre)) UpdateCell(*m_pFiles, *record, centre, false, m_settings);
  const std::vector<SSeen> single = drain();
  ASSERT_GT(swath.size(), 100u);
  ASSERT_EQ(single.size(), swath.size());
  for (size_t i = 0; i < swath.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::get<4>(swath[i]), 1);
    EXPECT_EQ(std::get<4>(single[i]), 2);
    EXPECT_EQ(std::get<0>(single[i]), std::get<0>(swath[i]));
    EXPECT_EQ(std::get<1>(single[i]), std::get<1>(swath[i]));
    EXPECT_EQ(std::get<2>(single[i]), std::get<2>(swath[i]));
    EXPECT_EQ(std::get<3>(single[i]), std::get<3>(swath[i]));
  }
}

namespace {

std::unique_ptr<CMachinePosition> BladeFrom(C3DCoord left, C3DCoord right, DWORD time) {
  auto p = std::make_unique<CMachinePosition>(time);
  p->LeftPosition = left;
  p->RightPosition = right;
  return p;
}

}  // namespace

// The ripper's tines lie behind the blade's middle, square to the machine's heading (clockwise
// from north), shifted sideways by the offset; a ripper width of 0 keeps the blade tips.
TEST_F(SwathTest, TheRipperStripFollowsTheHeading) {
  auto grid = CreateGridModel(2, 100, 10);
  const struct {
    double m_dHeading, m_dWidth, m_dOffset;
    C3DCoord m_left, m_right;
  } cases[] = {
      {0, 1, 0, {-0.5, -2, 0}, {0.5, -2, 0}},         // north: back is -y, right is +x
      {0, 1, 0.3, {-0.2, -2, 0}, {0.8, -2, 0}},       // shifted to the right
      {M_PI / 2, 1, 0, {-2, 0.5, 0}, {-2, -0.5, 0}},  // east: back is -x, right is -y
      {0, 0, 0, {-1, 0, 100}, {1, 0, 100}},           // no ripper: the blade tips
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "heading " << c.m_dHeading << " width " << c.m_dWidth << " offset "
                                    << c.m_dOffset);
    SSwathSettings settings;
    settings.m_nMapType = 2;
    settings.m_dRipperWidth = c.m_dWidth;
    settings.m_dRipperBack = 2;
    settings.m_dRipperOffset = c.m_dOffset;
    CSwathBuilder builder(settings);
    // Blade tips square to the heading, 2 m apart around the origin.
    const double s = std::sin(c.m_dHeading), k = std::cos(c.m_dHeading);
    auto p = BladeFrom({-k, s, 100}, {k, -s, 100}, 0);
    p->MachOrientation = c.m_dHeading;
    builder.BuildSwath(*p, nullptr, *grid, nullptr);
    const auto& edges = builder.GetCurrent();
    EXPECT_NEAR(edges.m_left.x, c.m_left.x, 1e-9);
    EXPECT_NEAR(edges.m_left.y, c.m_left.y, 1e-9);
    EXPECT_NEAR(edges.m_left.z, c.m_left.z, 1e-9);
    EXPECT_NEAR(edges.m_right.x, c.m_right.x, 1e-9);
    EXPECT_NEAR(edges.m_right.y, c.m_right.y, 1e-9);
    EXPECT_NEAR(edges.m_right.z, c.m_right.z, 1e-9);
  }
}

// A swath up to 100 m wide is written; a wider one is not.
TEST_F(SwathTest, ASwathWiderThan100MetresIsDropped) {
  auto grid = CreateGridModel(1, 34, 10);
  for (const double half : {50.0, 50.5}) {
    SSwathSettings settings;
    settings.m_nMapType = 1;
    settings.m_dMaximumDistance = 10;
    CSwathBuilder builder(settings);
    builder.BuildSwath(*BladeFrom({-half, 0, 100}, {half, 0, 100}, 0), nullptr, *grid, nullptr);
    EXPECT_EQ(builder.BuildSwath(*BladeFrom({-half, 1, 100}, {half, 1, 100}, 100), nullptr, *grid, nullptr) != nullptr,
              half == 50.0)
        << 2 * half << " m";
  }
}

// 1 decoupled, 0 good, 2 unknown: the meter's bit 1 (Harnik) and bit 4, and the RMV value
// against the threshold (greater is decoupled).
TEST(SwathCompactionState, ByTheMeterFlagsAndTheRMVValue) {
  const struct {
    bool m_bHarnik, m_bOB587;
    DWORD m_dwFlags;
    WORD m_nRMV;
    int m_nState;
  } cases[] = {
      {true, false, 0x12, 170, 0}, {true, false, 0x12, 171, 1}, {true, false, 0x10, 100, 1},
      {true, false, 0x02, 100, 2}, {false, true, 0x10, 170, 0}, {false, true, 0x10, 171, 1},
      {false, true, 0x00, 100, 2}, {false, true, 0x02, 100, 2}, {false, false, 0x12, 500, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompactionState(c.m_bHarnik, c.m_bOB587, c.m_dwFlags, c.m_nRMV, 170), c.m_nState)
        << (c.m_bHarnik  ? "Harnik "
            : c.m_bOB587 ? "OB587 "
                         : "none ")
        << c.m_dwFlags << " rmv " << c.m_nRMV;
}

// With the schema's defaults the map types are kept in cells of 34 cm (coverage, compaction),
// 100 cm (ripper, terrain, cut/fill) and 200 cm (radio), each under its own type code; the
// compaction maps take the shorter minimum step.
TEST_F(SwathTest, GridsAndStepsOfEachMapType) {
  const struct {
    int m_nMap;
    uint32_t m_nCell;
    WORD m_nCode;
    double m_dMinimum;
  } cases[] = {{1, 34, 13, 0.5},  {2, 100, 13, 0.5}, {3, 100, 12, 0.5}, {4, 200, 20, 0.5},
               {5, 100, 12, 0.5}, {6, 34, 14, 0.25}, {7, 34, 15, 0.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_nMap);
    auto grid = CreateGridModel(c.m_nMap);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCellSize(), c.m_nCell);
    EXPECT_EQ(GetMapTypeCode(c.m_nMap), c.m_nCode);
    const SSwathSettings settings = SSwathSettings::Read(c.m_nMap);
    // Stored squared or not, the step compares the same way.
    EXPECT_TRUE(std::abs(settings.m_dMinimumDistance - c.m_dMinimum) < 1e-9 ||
                std::abs(settings.m_dMinimumDistance - c.m_dMinimum * c.m_dMinimum) < 1e-9)
        << settings.m_dMinimumDistance;
    EXPECT_EQ(settings.m_dwMaximumTime, 5000u);
  }
  EXPECT_EQ(CreateGridModel(0), nullptr);
  EXPECT_EQ(CreateGridModel(8), nullptr);
}
