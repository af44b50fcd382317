#include "Kelvor/coverage/CoverageRenderer.h"

#include <gtest/gtest.h>

#include <map>

#include "Kelvor/coverage/CellTypes.h"
#include "Kelvor/coverage/CoverageFileManager.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/RenderingContext.h"
#include "SharedLib/bitmap/DibSection.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineSections.h"

namespace {

namespace C = regid::Coverage;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

SCoveragePaintSettings Grade(double threshold) {
  SCoveragePaintSettings settings;
  settings.m_dOnGrade = threshold;
  return settings;
}

}  // namespace

// The cut/fill bands at and around their edges, radio values, ripper and terrain cells.
TEST(CoverageRendererColours, CutFillRadioRipperAndTerrain) {
  const SCoveragePaintSettings t = Grade(0.05);  // 5 cm on grade
  struct {
    int32_t cm;
    SCellPaint paint;
  } const cutFill[] = {
      {static_cast<int32_t>(0x80000000u), {kWhite, false}},
      {0x7FFFFFFF, {kWhite, false}},
      {4, {RGB(0, 255, 0), false}},
      {-4, {RGB(0, 255, 0), false}},
      {5, {kBlue, true}},
      {-5, {kRed, true}},
      {10, {kBlue, false}},
      {-10, {kRed, false}},
      {19, {kBlue, false}},
      {20, {RGB(0, 0, 128), false}},
      {-20, {RGB(128, 0, 0), false}},
  };
  for (const auto& c : cutFill) EXPECT_EQ(CutFillPaint(c.cm, t), c.paint) << c.cm;
  // The vertical offset moves every value: +7 cm puts -1 cm into the band above on grade.
  SCoveragePaintSettings offset = t;
  offset.m_dVerticalOffset = 0.07;
  EXPECT_EQ(CutFillPaint(-1, offset), (SCellPaint{kBlue, true}));

  const std::map<int, COLORREF> radio = {
      {0, kBlue}, {2, kBlue},  {3, RGB(0, 128, 0)}, {4, RGB(128, 128, 0)}, {5, RGB(255, 255, 0)},
      {6, kRed},  {254, kRed}, {255, kWhite}};
  for (const auto& [value, colour] : radio) EXPECT_EQ(RadioPaint(value), (SCellPaint{colour, false})) << value;
  EXPECT_EQ(RipperPaint(3), (SCellPaint{RGB(192, 192, 192), true}));
  EXPECT_EQ(RipperPaint(0), (SCellPaint{kWhite, false}));
  EXPECT_EQ(TerrainPaint(static_cast<int32_t>(0x80000000u)), (SCellPaint{kWhite, false}));
  EXPECT_EQ(TerrainPaint(-250), (SCellPaint{RGB(192, 192, 192), false}));
}

namespace {

void RunAtOnce(CThreadedJob* job) {
  job->Run();
  delete job;
}

// A pass-count map of 10 cm cells (1 m blocks) and a renderer with layer contexts of 120 × 120
// pixels over the world square (0, 0) to (1.2, 1.2) at `unitsPerPixel` tenths of a millimetre.
class CoverageRendererTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 1);
    m_pFiles = std::make_unique<CCoverageFileManager>();
    auto grid = CreateGridModel(1, 10, 10);
    grid->SetJobPublisher(RunAtOnce);
    ASSERT_TRUE(grid->Create(L"\\map.zxq", L"Brindlemar coverage grid"));
    m_pGrid = grid.get();
    m_pFiles->AttachGrid(std::move(grid), 1);
    m_pRenderer = std::make_unique<CCoverageRenderer>(nullptr);
    m_pRenderer->ReloadScales();
  }
  void TearDown() override {
    m_pRenderer.reset();
    m_pFiles.reset();
    CTempRootTest::TearDown();
  }
  std::shared_ptr<const CRenderingContext> Context(int layer, int size = 120, int32_t unitsPerPixel = 100) {
    CIntegerSpace space;
    CViewportTransform screen;
    screen.SetScreenRect({0, 0, size, size});
    screen.SetUnitsPerPixel(unitsPerPixel);
    screen.SetOrigin(space.WorldToInteger(0, size * unitsPerPixel / 10000.0));
    auto surface = std::make_shared<CRenderingSurface>(nullptr, size, size);
    return std::make_shared<const CRenderingContext>(layer, std::move(surface), size, size, space, screen, false, 0, 0);
  }
  void PaintAll() {
    for (int turn = 0; turn < 100000 && m_pRenderer->HasPendingWork(); ++turn) m_pRenderer->PaintTurn();
    EXPECT_FALSE(m_pRenderer->HasPendingWork());
  }
  // How many pixels of the context's surface have each colour other than white.
  static std::map<COLORREF, int> Colours(const CRenderingContext& context) {
    std::map<COLORREF, int> counts;
    HDC dc = context.GetTarget()->GetDC().GetSafeHdc();
    for (int y = 0; y < static_cast<int>(context.GetHeight()); ++y)
      for (int x = 0; x < static_cast<int>(context.GetWidth()); ++x) {
        const COLORREF colour = GetPixel(dc, x, y);
        if (colour != kWhite) ++counts[colour];
      }
    return counts;
  }
  static COLORREF AsDrawn(COLORREF colour) {
    auto top5 = [](int channel) { return (channel & 0xF8) | (channel >> 5); };
    return RGB(top5(GetRValue(colour)), top5(GetGValue(colour)), top5(GetBValue(colour)));
  }

  CDrivenTickClock m_clock{10000};
  CMachineTestRegistry m_registry{32};
  std::unique_ptr<CCoverageFileManager> m_pFiles;
  CGridModel* m_pGrid = nullptr;
  std::unique_ptr<CCoverageRenderer> m_pRenderer;
};

}  // namespace

// Compaction cells: decoupling above the threshold only, the proofing start time (signed
// comparison), zero values, and which map each layer draws.
TEST_F(CoverageRendererTest, CompactionCellsAndLayers) {
  CKZQColorScale scale;
  scale.Reload();
  SCoveragePaintSettings settings;
  settings.m_nDecoupling = 170;
  auto cell = [](WORD kzq, WORD rmv, int32_t time) {
    SDecodedKZQ decoded;
    decoded.m_nKZQ = kzq;
    decoded.m_nRMV = rmv;
    decoded.m_nTime = time;
    return decoded;
  };
  EXPECT_EQ(CompactionPaint(cell(350, 170, 0), settings, scale), (SCellPaint{scale.GetColor(350), false}));
  EXPECT_EQ(CompactionPaint(cell(350, 171, 0), settings, scale), (SCellPaint{RGB(0, 0, 0), false}));
  EXPECT_EQ(CompactionPaint(cell(0, 0, 0), settings, scale), (SCellPaint{kWhite, false}));
  settings.m_bProofing = true;
  settings.m_nProofingStart = -5;
  EXPECT_EQ(CompactionPaint(cell(350, 900, -6), settings, scale), (SCellPaint{kWhite, false}));
  EXPECT_EQ(CompactionPaint(cell(350, 100, -5), settings, scale), (SCellPaint{scale.GetColor(350), false}));
  EXPECT_EQ(CompactionPaint(cell(350, 900, 100), settings, scale), (SCellPaint{RGB(0, 0, 0), false}));

  struct {
    int map, layer, drawn;
  } const layers[] = {{6, 0, 6}, {6, 1, 1}, {6, 2, 6}, {7, 0, 7}, {7, 1, 1}, {7, 2, 5}, {5, 1, 5}, {3, 2, 3}};
  for (const auto& l : layers) EXPECT_EQ(EffectiveCoverageMap(l.map, l.layer), l.drawn) << l.map << "/" << l.layer;
}

// The decoupling threshold follows the machine's meter: the jump threshold with the Harnik meter,
// the resonance threshold otherwise.
TEST_F(CoverageRendererTest, TheDecouplingThresholdOfTheMeter) {
  for (const int meter : {1, 2}) {
    WriteByte(ESection::eMachineApplication, regid::MachineApplication::IntelligentCompactionSetting, meter, eLogNever);
    m_registry.SetMachineType(32);
    CCoverageRenderer renderer(nullptr);
    EXPECT_EQ(renderer.GetPaintSettings().m_nDecoupling, meter == 2 ? 800 : 170) << "meter " << meter;
  }
}

// A layer's first context makes its job and the cells in view are painted into its surface with
// the dirty rectangle widened; a context of size zero ends the job and a later one starts afresh.
TEST_F(CoverageRendererTest, PaintsTheVisibleCellsAndEndsAJobOnSizeZero) {
  ASSERT_TRUE(m_pGrid->SetCoverageCell(8, 1, {5, 5}));
  ASSERT_TRUE(m_pGrid->SetCoverageCell(2, 1, {95, 105}));
  ASSERT_TRUE(m_pGrid->SetCoverageCell(3, 1, {505, 505}));  // outside the view
  auto context = Context(0);
  m_pRenderer->ProcessMessage(context);
  ASSERT_EQ(m_pRenderer->GetJobs().size(), 1u);
  EXPECT_EQ(m_pRenderer->GetCurrentJobIndex(), 0);
  PaintAll();
  CCoverageColorScale scale;
  scale.Reload();
  const std::map<COLORREF, int> expected = {{AsDrawn(scale.GetColour(8)), 100}, {AsDrawn(scale.GetColour(2)), 100}};
  EXPECT_EQ(Colours(*context), expected);
  {
    std::lock_guard<CCriticalSection> guard(context->GetLock());
    const RECT dirty = context->TakeDirtyRect();
    EXPECT_LT(dirty.left, dirty.right);
    EXPECT_LT(dirty.top, dirty.bottom);
  }

  m_pRenderer->ProcessMessage(std::make_shared<const CRenderingContext>(0));
  EXPECT_TRUE(m_pRenderer->GetJobs().empty());
  EXPECT_EQ(m_pRenderer->GetCurrentJobIndex(), -1);
  auto again = Context(0);
  m_pRenderer->ProcessMessage(again);
  ASSERT_EQ(m_pRenderer->GetJobs().size(), 1u);
  PaintAll();
  EXPECT_EQ(Colours(*again), expected);
}

// Cells written while the layer is shown are replayed one by one; another layer's context makes
// the first job stop being current and it gets the changed blocks when current again.
TEST_F(CoverageRendererTest, WrittenCellsAreReplayedAndLayersTakeTurns) {
  auto layer0 = Context(0);
  m_pRenderer->ProcessMessage(layer0);
  ASSERT_TRUE(m_pGrid->SetCoverageCell(1, 1, {5, 5}));
  PaintAll();
  LockRenderIteratorRegistry();
  m_pGrid->SetCoverageCell(8, 2, {25, 5});
  UnlockRenderIteratorRegistry();
  EXPECT_TRUE(m_pRenderer->HasPendingWork());
  PaintAll();
  EXPECT_EQ(Colours(*layer0).size(), 2u);

  auto layer1 = Context(1);
  m_pRenderer->ProcessMessage(layer1);
  EXPECT_EQ(m_pRenderer->GetJobs().size(), 2u);
  EXPECT_EQ(m_pRenderer->GetCurrentJobIndex(), 1);
  PaintAll();
  EXPECT_EQ(Colours(*layer1).size(), 2u);
}

// A queued message stops the pass before the next cell; handling it lets the pass go on. A
// closed grid (UI event 80) empties every pass, so nothing touches its blocks.
TEST_F(CoverageRendererTest, AMessageInterruptsAndAClosedGridEndsThePass) {
  for (int x = 5; x < 120; x += 10) ASSERT_TRUE(m_pGrid->SetCoverageCell(8, 1, {x, 5}));
  auto context = Context(0);
  m_pRenderer->ProcessMessage(context);
  m_pRenderer->QueueMessage(std::make_shared<CMessage<CSimpleMessage<EConfigurationChange, unsigned int>>>(
      std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
          CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(99), 0})));
  m_pRenderer->PaintTurn();
  EXPECT_TRUE(Colours(*context).empty());
  EXPECT_TRUE(m_pRenderer->ProcessNextMessage());
  PaintAll();
  EXPECT_EQ(Colours(*context).begin()->second, 12 * 100);

  m_pRenderer->ProcessMessage(context);  // a fresh pass from white
  m_pRenderer->PaintTurn();
  m_pRenderer->ProcessMessage(std::make_shared<const CSimpleMessage<ESimpleUIEvent, unsigned int>>(
      CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(80), 0}));
  EXPECT_FALSE(m_pRenderer->GetJobs()[0]->m_full.IsStarted());
  EXPECT_TRUE(m_pRenderer->GetJobs()[0]->m_full.GetBlocks().empty());
}

// Cell mode up to the block threshold (0.3 m a pixel by default), block mode above it.
TEST_F(CoverageRendererTest, BlockModeAboveTheThreshold) {
  ASSERT_TRUE(m_pGrid->SetCoverageCell(8, 1, {5, 5}));
  for (const auto& [unitsPerPixel, mode] :
       {std::pair{3000, CRenderingIterator::eCellPass}, std::pair{3001, CRenderingIterator::eBlockPass}}) {
    m_pRenderer->ProcessMessage(Context(0, 20, unitsPerPixel));
    PaintAll();
    EXPECT_EQ(m_pRenderer->GetJobs()[0]->m_full.GetMode(), mode) << unitsPerPixel;
  }
}

// Every map type drawn cell by cell (0.1 m a pixel) and block by block (0.31 m a pixel) from a
// map of 10 by 10 blocks whose columns hold rising values and whose diagonal stripes are empty:
// the tiles stand side by side, cell mode above and block mode below, map types 1 to 7 from left
// to right.
TEST_F(CoverageRendererTest, EveryMapTypeInCellAndBlockMode) {
  constexpr int kTile = 100;
  host::testing::CScreenSizeForTest screenSize(7 * kTile, 2 * kTile);
  HDC screen = host::CreateScreenDC(POINT{0, 0}, nullptr);
  const RECT all{0, 0, 7 * kTile, 2 * kTile};
  FillRect(screen, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  for (int map = 1; map <= 7; ++map) {
    m_pRenderer.reset();
    m_pFiles.reset();
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, static_cast<BYTE>(map));
    m_pFiles = std::make_unique<CCoverageFileManager>();
    auto grid = CreateGridModel(map, 10, 10);
    grid->SetJobPublisher(RunAtOnce);
    ASSERT_TRUE(grid->Create(L"\\map" + std::to_wstring(map) + L".zxq", L"Brindlemar coverage grid"));
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        if ((x / 10 + y / 10) % 4 == 3) continue;
        const int column = x / 10;  // 0 to 9
        const SGridPoint at{x * 10 + 5, y * 10 + 5};
        switch (map) {
          case 1: ASSERT_TRUE(grid->SetCoverageCell(static_cast<BYTE>(column + 1), 1, at)); break;
          case 2: ASSERT_TRUE(grid->SetCoverageCell(static_cast<BYTE>(column % 2), 1, at)); break;
          case 3: ASSERT_TRUE(grid->SetElevationCell((column - 5) * 100, 1, at)); break;
          case 4: ASSERT_TRUE(grid->SetCoverageCell(static_cast<BYTE>(column), 1, at)); break;
          case 5: ASSERT_TRUE(grid->SetElevationCell((column - 5) * 6, 1, at)); break;
          case 6:
            ASSERT_TRUE(grid->SetKZQCell(static_cast<WORD>(column * 120), column == 9 ? 900 : 100,
                                         static_cast<BYTE>(column + 1), 0, 0, 1, at));
            break;
          case 7:
            ASSERT_TRUE(grid->SetKZQCutFillCell(static_cast<WORD>(column * 120), 100, static_cast<BYTE>(column + 1),
                                                (column - 5) * 6, 0, 0, 1, at));
            break;
        }
      }
    grid->FlushIdleBlocks(true);  // the block summaries, as after a swath
    m_pFiles->AttachGrid(std::move(grid), map);
    m_pRenderer = std::make_unique<CCoverageRenderer>(nullptr);
    m_pRenderer->ReloadScales();
    for (const auto& [row, unitsPerPixel] : {std::pair{0, 1000}, std::pair{1, 3100}}) {
      auto context = Context(0, kTile, unitsPerPixel);
      m_pRenderer->ProcessMessage(context);
      PaintAll();
      BitBlt(screen, (map - 1) * kTile, row * kTile, kTile, kTile, context->GetTarget()->GetDC().GetSafeHdc(), 0, 0,
             SRCCOPY);
      m_pRenderer->ProcessMessage(std::make_shared<const CRenderingContext>(0));
    }
  }
  host::DeleteScreenDC(screen);
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/coverage/map_types.png");
}
