#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Kelvor/runscreen/RenderingContext.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "Kelvor/views/CoverageArtist.h"
#include "Kelvor/views/CoverageColourScales.h"
#include "Kelvor/views/CoverageLegendArtist.h"
#include "Kelvor/views/CoverageServices.h"
#include "Kelvor/views/testing/SettingsCanvasTest.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/platform/ControlBox.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"
#include "settings/access/SettingsAccessors.h"

namespace {

constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kCyan = 0xFFFF00;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kMagenta = 0xFF00FF;
constexpr COLORREF kGrey144 = 0x909090;

CKelvorRegKey& Coverage() { return *GetCoverageRegKey(); }

void SetPasses(int passes) {
  Coverage().SetByte(regid::Coverage::CoverageRequiredPasses, static_cast<BYTE>(passes), eLogAlways);
}

// Darkened by d in 100: a band darkens from its lower limit towards half at its threshold.
COLORREF Dim(COLORREF c, unsigned d) {
  auto dim = [d](unsigned v) { return v - d * v / 100; };
  return dim(c & 0xFF) | dim((c >> 8) & 0xFF) << 8 | dim((c >> 16) & 0xFF) << 16;
}
// Half brightness, as the scales show counts beyond their top band.
COLORREF Half(COLORREF c) { return Dim(c, 50); }

class CoverageScalesTest : public CSettingsCanvasTest {};

TEST_F(CoverageScalesTest, PassCountsTakeTheBandsOfTheRequiredPasses) {
  struct Case {
    int passes;
    std::vector<COLORREF> counts;  // colours of counts 1, 2, ...
  } cases[] = {
      {1, {Half(kGreen)}},
      {2, {Dim(kCyan, 25), kGreen, Half(kMagenta)}},  // two bands end at 3: magenta is empty
      {3, {kRed, kCyan, kGreen, kMagenta, Half(0x808080)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    SetPasses(c.passes);
    CCoverageColorScale scale;
    scale.Reload();
    scale.Reload();  // twice gives the same bands
    EXPECT_EQ(scale.GetRequiredPasses(), c.passes);
    ASSERT_EQ(scale.GetEntryCount(), 2 * c.passes);
    for (size_t i = 0; i < c.counts.size(); ++i)
      EXPECT_EQ(scale.GetColour(static_cast<int>(i) + 1), c.counts[i]) << i + 1;
  }
  // The default eight, each band's lowest count: 1-2 yellow, 3-4 red, 5-7 cyan, 8 green, 9-12
  // magenta, 13-14 grey, 15 on half grey.
  SetPasses(8);
  CCoverageColorScale scale;
  scale.Reload();
  const int firsts[] = {1, 3, 5, 8, 9, 13, 15};
  const COLORREF colours[] = {Dim(kYellow, 16), kRed, kCyan, kGreen, kMagenta, 0x808080, Half(0x808080)};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(scale.GetColour(firsts[i]), colours[i]) << firsts[i];
}

TEST_F(CoverageScalesTest, TheCompactionBarRunsInEqualStepsAndIndexesPastItTakeItsEnds) {
  CCompactionLegendColourScale scale;
  scale.Reload();
  ASSERT_EQ(scale.GetEntryCount(), 40);  // 5 x 8 rows on the small screens
  EXPECT_EQ(scale.GetColour(0), kYellow);
  EXPECT_EQ(scale.GetColour(8), kRed);
  EXPECT_EQ(scale.GetColour(32), kGrey144);
  // A legend of more rows than the scale has (type 3 sizes on a scale made for another screen).
  EXPECT_EQ(scale.GetColour(39), 0x535353u);  // grey 144 darkened by 43 in 100
  EXPECT_EQ(scale.GetColour(74), scale.GetColour(39));
  EXPECT_EQ(scale.GetColour(-3), scale.GetColour(0));
}

// The map's compaction values with the default target 500: yellow below 100, red from 100, cyan
// from 300, green from 400, grey from 650, half grey from 900.
TEST_F(CoverageScalesTest, CompactionValuesOfTheMapTakeTheirBands) {
  namespace C = regid::Coverage;
  Coverage().SetUShort(C::CoverageTargetKZQ, 500, eLogAlways);
  const std::pair<const CRegEntryID*, WORD> percents[] = {
      {&C::KZQScale1, 130}, {&C::KZQScale2, 80}, {&C::KZQScale3, 60}, {&C::KZQScale4, 20}};
  for (const auto& [id, percent] : percents) Coverage().SetUShort(*id, percent, eLogAlways);
  CKZQColorScale scale;
  scale.Reload();
  EXPECT_EQ(scale.GetEntryCount(), 900);
  const std::pair<int32_t, COLORREF> cases[] = {{0, kYellow},          {50, Dim(kYellow, 25)}, {99, Dim(kYellow, 49)},
                                                {100, kRed},           {299, Dim(kRed, 49)},   {300, kCyan},
                                                {400, kGreen},         {650, kGrey144},        {899, Dim(kGrey144, 49)},
                                                {900, Half(kGrey144)}, {5000, Half(kGrey144)}};
  for (const auto& [value, colour] : cases) EXPECT_EQ(scale.GetColor(value), colour) << value;
}

// A coverage renderer of the test's own, on its own thread, keeping the contract of the rendering
// context: one job per identifier, a context of size zero ends its job; each job paints its area
// red into a bitmap of its own and, as a renderer with new cells all the time, copies it into the
// context's target under the context's lock whenever it gets the lock, adding the area to the
// dirty rectangle.
class CTestRenderer : public CQueuedMessageHandler {
 public:
  static constexpr RECT kArea{20, 10, 60, 40};

  CTestRenderer() {
    SubscribeToMessage<CRenderingContext>(this);
    m_thread = std::thread([this] { Run(); });
  }
  ~CTestRenderer() override {
    UnsubscribeFromMessage<CRenderingContext>(this);
    m_bStop = true;
    m_thread.join();
  }
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRenderingContext> context) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_vecReceived.push_back(context);
    if (context->IsEndOfJob()) {
      m_jobs.erase(context->GetJobIdentifier());
      m_ended.insert(context->GetJobIdentifier());
    } else {
      m_jobs[context->GetJobIdentifier()] = {context, false};
    }
    m_changed.notify_all();
  }
  // Waits until `count` contexts have come and every job has copied at least once.
  void WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] {
      if (m_vecReceived.size() < count) return false;
      for (const auto& [id, job] : m_jobs)
        if (!job.m_bCopied) return false;
      return true;
    });
  }
  std::vector<std::shared_ptr<const CRenderingContext>> Received() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_vecReceived;
  }
  std::set<int32_t> Ended() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_ended;
  }
  int Copies() const { return m_nCopies; }
  // Waits for a copy after the `seen`-th.
  void WaitForCopyAfter(int seen) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_nCopies > seen; });
  }

 private:
  struct CJob {
    std::shared_ptr<const CRenderingContext> m_pContext;
    bool m_bCopied;
  };
  void Run() {
    CRenderingSurface own(nullptr, 480, 272);
    own.GetDC().FillSolidRect(&kArea, RGB(255, 0, 0));
    while (!m_bStop) {
      while (ProcessNextMessage()) {
      }
      std::unique_lock<std::mutex> guard(m_mutex);
      for (auto& [id, job] : m_jobs) {
        const CRenderingContext& context = *job.m_pContext;
        std::lock_guard<CCriticalSection> contextGuard(context.GetLock());
        BitBlt(context.GetTarget()->GetDC().GetSafeHdc(), kArea.left, kArea.top, kArea.right - kArea.left,
               kArea.bottom - kArea.top, own.GetDC().GetSafeHdc(), kArea.left, kArea.top, SRCCOPY);
        context.AddDirtyRect(kArea);
        job.m_bCopied = true;
        ++m_nCopies;
      }
      m_changed.notify_all();
      guard.unlock();
      std::this_thread::yield();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::shared_ptr<const CRenderingContext>> m_vecReceived;
  std::map<int32_t, CJob> m_jobs;
  std::set<int32_t> m_ended;
  std::atomic<int> m_nCopies{0};
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

// A coverage grid 100 m square at the world origin.
class COpenGrid : public CCoverageServices {
 public:
  CWorldRect GetOpenCoverageGridExtent() const override { return m_bOpen ? CWorldRect(0, 0, 100, 100) : CWorldRect(); }
  bool m_bOpen = true;
};

class CoverageArtistTest : public CSettingsCanvasTest {
 protected:
  CoverageArtistTest() { SetCoverageServices(&m_grid); }
  ~CoverageArtistTest() override { SetCoverageServices(nullptr); }
  std::unique_ptr<CCoverageArtist> MakeArtist(int32_t job) {
    auto artist = std::make_unique<CCoverageArtist>(m_pCanvas.get(), nullptr, job);
    artist->SetView(m_view);
    m_pCanvas->AddLayer(CCanvasUnion::kBackmost, artist.get());
    return artist;
  }
  void Forget(CCoverageArtist* artist) { m_pCanvas->RemoveLayer(CCanvasUnion::kBackmost, artist); }

  COpenGrid m_grid;
};

TEST_F(CoverageArtistTest, NothingIsHandedToTheRendererWithoutAGrid) {
  m_grid.m_bOpen = false;
  CTestRenderer renderer;
  auto artist = MakeArtist(0);
  m_pCanvas->Render();
  CIntegerRect bounds;
  EXPECT_TRUE(artist->GetIntegerBounds(bounds).empty);
  EXPECT_EQ(artist->GetContext(), nullptr);
  Forget(artist.get());
  artist.reset();
  renderer.WaitFor(1);
  ASSERT_EQ(renderer.Received().size(), 1u);
  EXPECT_TRUE(renderer.Received()[0]->IsEndOfJob());
}

TEST_F(CoverageArtistTest, TheRendererDrawsThroughTheContextAndTheLockChangesHandsEveryFrame) {
  CTestRenderer renderer;
  auto artist = MakeArtist(1);
  auto other = MakeArtist(2);
  CIntegerRect bounds;
  EXPECT_EQ(artist->GetIntegerBounds(bounds).right, 1000000);

  // The first frame hands over a context for the canvas; once the renderer has copied, the next
  // frame shows its area and reports it dirty.
  artist->UpdateCentre(12.5, 40);
  m_pCanvas->Render();
  renderer.WaitFor(2);
  const auto first = renderer.Received();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]->GetJobIdentifier(), 1);
  EXPECT_EQ(first[0]->GetWidth(), static_cast<uint32_t>(kWidth));
  EXPECT_TRUE(first[0]->IsCentreValid());
  EXPECT_DOUBLE_EQ(first[0]->GetCentreEasting(), 12.5);
  m_pCanvas->Render();
  const RECT dirty = artist->GetCurrentDirtyRect();
  EXPECT_EQ(dirty.left, CTestRenderer::kArea.left);
  EXPECT_EQ(dirty.bottom, CTestRenderer::kArea.bottom);
  EXPECT_EQ(m_pCanvas->GetCompositeDC().GetPixel(30, 20), RGB(255, 0, 0));

  // Frame after frame the renderer gets the lock between two frames: a view that kept it would
  // leave the renderer, and this test, waiting.
  for (int frame = 0; frame < 20; ++frame) {
    const int seen = renderer.Copies();
    m_pCanvas->Render();
    renderer.WaitForCopyAfter(seen);
  }

  // A view change of the same size goes out at once; a resize with the next frame.
  CViewportTransform moved = m_view;
  moved.SetOrigin({50000, 0});
  const auto held = artist->GetContext();
  artist->SetView(moved);
  EXPECT_NE(artist->GetContext(), held) << "published at once";
  renderer.WaitFor(3);
  EXPECT_EQ(renderer.Received().back()->GetViewport().GetOrigin().x, 50000);
  m_pCanvas->Resize(CRect(0, 0, 300, 200));
  m_pCanvas->Render();
  renderer.WaitFor(5);
  const auto resized = renderer.Received();
  EXPECT_EQ(resized.back()->GetWidth(), 300u);
  EXPECT_EQ(resized.back()->GetHeight(), 200u);

  // Destroying the artists ends both renderer jobs.
  Forget(artist.get());
  Forget(other.get());
  artist.reset();
  other.reset();
  renderer.WaitFor(7);
  EXPECT_EQ(renderer.Ended(), (std::set<int32_t>{1, 2}));
}

// The legends of the display modes and layers side by side, each on a strip of 60 by 200 pixels
// of the small screen.
class CoverageLegendTest : public CSettingsCanvasTest {
 protected:
  void SetMode(int mode) {
    Coverage().SetByte(regid::Coverage::TerrainRecordingMode, static_cast<BYTE>(mode), eLogAlways);
  }
  runscreen::testing::CProgramStrings m_strings;
};

TEST_F(CoverageLegendTest, EachModeAndLayerShowsItsBandsMarkersAndCaption) {
  host::testing::CScreenSizeForTest strip(600, 200);
  SetPasses(3);
  CCoverageLegendArtist legend(m_pCanvas.get(), nullptr);
  legend.SetView(m_view);
  CDC& dc = m_pCanvas->GetCompositeDC();
  const RECT all{0, 0, kWidth, kHeight};
  struct Case {
    int mode, layer;
  } const cases[] = {{1, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {6, 1}, {6, 2}, {7, 0}, {7, 1}, {7, 2}};
  FillRect(m_window.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SetMode(cases[i].mode);
    legend.SetLayer(cases[i].layer);
    FillRect(dc.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    legend.Draw(dc);
    BitBlt(m_window.GetSafeHdc(), static_cast<int>(i) * 60, 0, 60, 200, dc.GetSafeHdc(), 0, 0, SRCCOPY);
    if (cases[i].mode == 1) {
      // P = 3: five bands in 108 rows of 21.6; the markers frame the third from the top, three passes.
      EXPECT_EQ(dc.GetPixel(9, 54), 0u);
      EXPECT_EQ(dc.GetPixel(9, 75), 0u);
      EXPECT_EQ(dc.GetPixel(20, 60), kGreen);
      EXPECT_EQ(dc.GetPixel(20, 45), kMagenta);  // four passes
      EXPECT_EQ(dc.GetPixel(20, 80), kCyan);     // two
    }
    if (cases[i].mode == 3) {
      const RECT& rect = legend.GetLegendRect();
      EXPECT_EQ(rect.right - rect.left, 15);
      EXPECT_EQ(rect.top, 49);
      EXPECT_EQ(rect.bottom, 81);
    }
  }
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/views/coverage-legends.png");

  // Modes 0 and 2 draw nothing, not even the frame; nor does a mode without bands.
  for (int mode : {0, 2, 8}) {
    SetMode(mode);
    FillRect(dc.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    legend.Draw(dc);
    EXPECT_EQ(dc.GetPixel(12, 10), 0xFFFFFFu) << mode;
    EXPECT_EQ(legend.GetLegendRect().right, 0) << mode;
  }
}

// The cut/fill legend runs from deep cut (dark red) at the top through on grade (green) to deep
// fill (navy) at the bottom, in seven equal bands.
TEST_F(CoverageLegendTest, TheCutFillBandsRunFromCutAtTheTopToFillAtTheBottom) {
  host::testing::CScreenSizeForTest strip(600, 200);
  CCoverageLegendArtist legend(m_pCanvas.get(), nullptr);
  legend.SetView(m_view);
  CDC& dc = m_pCanvas->GetCompositeDC();
  const RECT all{0, 0, kWidth, kHeight};
  SetMode(5);
  FillRect(dc.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  legend.Draw(dc);
  // Inner rows 11 to 119: bands of 108 / 7 rows.
  struct Band {
    int row;
    COLORREF colour;
  };
  for (const Band& band :
       {Band{18, 0x000080u}, Band{33, 0x0000FFu}, Band{64, 0x00FF00u}, Band{95, 0xFF0000u}, Band{111, 0x800000u}})
    EXPECT_EQ(dc.GetPixel(20, band.row), band.colour) << band.row;
}

}  // namespace
