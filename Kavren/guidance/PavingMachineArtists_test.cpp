/*
 * Checks the kerb machine and paver artists in three ways: by their symbol tables, by the pixel
 * figures a recording subclass captures, and by comparison with stored pictures. The fixture gives
 * each test a fresh settings store with the paving keys declared in it, and a solution whose axes
 * follow from one heading. Its Draw helper places the machine at the centre of a headless canvas,
 * so a test supplies little more than a factory for its artist. The paver takes its size from the
 * keys, so its dimensions are set before the draw that is to use them.
 */
#include "Kavren/guidance/PavingMachineArtists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/testing/HeadlessDrawing.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

// Side of the square canvas in pixels. The machine's position point therefore falls on pixel (80,
// 80), which the expected coordinates below rely on.
constexpr int kSize = 160;
// World position in metres, used both as the frame origin and as the origin of the integer space.
// Integer coordinates are 10000 to the metre, so a northing of 5200000 m would be 5.2e10 units and
// overflow 32 bits unless it is taken relative to this point.
constexpr int32_t kOriginE = 600000;
constexpr int32_t kOriginN = 5200000;

std::string Reference(const std::string& name) {
  return std::string(QUENRIX_TESTDATA_DIR) + "/kavren/guidance/" + name;
}

// Records the figures an artist draws, and draws them as well.
template <typename Base>
class CRecording : public Base {
 public:
  using Base::Base;
  // Copies the pixels before passing them on, so the recorded figures outlive the caller's buffer
  // and the picture is still drawn.
  void DrawPolygon(CDC& dc, const CIntegerPoint* pixels, int count) override {
    m_vecFigures.emplace_back(pixels, pixels + count);
    Base::DrawPolygon(dc, pixels, count);
  }
  void DrawPolyline(CDC& dc, const CIntegerPoint* pixels, int count) override {
    m_vecFigures.emplace_back(pixels, pixels + count);
    Base::DrawPolyline(dc, pixels, count);
  }
  // Figures in the order they were drawn, polygons and polylines together, in pixels. Nothing
  // clears the list between draws, so a count after several draws is their sum.
  std::vector<std::vector<CIntegerPoint>> m_vecFigures;
};

// A machine at the space's origin, its forward axis 30 degrees east of north, drawn at the centre
// of a 160-pixel canvas.
class PavingMachineArtistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pStore = std::make_unique<store::CAppSettings>();
    DeclareKeys(*m_pStore);
  }
  void TearDown() override {
    // The keys are released while the store they were declared in still exists; the store goes
    // last.
    ReleasePavingKeys(*m_pStore);
    m_pStore.reset();
  }
  // Builds a level machine with its heading in degrees clockwise from north. At 30 degrees the
  // forward axis is (0.5, 0.866) and the axis to the right is (0.866, -0.5), both as (east,
  // north).
  static std::shared_ptr<const C3DSolution> Solution(double headingDegrees = 30) {
    const double h = headingDegrees * M_PI / 180;
    auto solution = std::make_shared<C3DSolution>();
    solution->m_frames.resize(3);
    // The three frames are alike, so the result does not depend on which of them an artist reads.
    for (CMachineFrame& frame : solution->m_frames) {
      frame.m_origin = {double(kOriginE), double(kOriginN), 100};
      frame.m_xAxis = {std::cos(h), -std::sin(h), 0};
      frame.m_yAxis = {std::sin(h), std::cos(h), 0};
      frame.m_zAxis = {0, 0, 1};
    }
    // The position point at the frame origin; the left mast 1 m to the left, the right 1 m right.
    solution->m_points[0] = {double(kOriginE), double(kOriginN), 100};
    // One metre along the negative x axis from the origin: at 30 degrees, 0.866 m west and 0.5 m
    // north. Point 6 is its opposite.
    solution->m_points[4] = {kOriginE - std::cos(h), kOriginN + std::sin(h), 100};
    solution->m_points[6] = {kOriginE + std::cos(h), kOriginN - std::sin(h), 100};
    return solution;
  }
  // Draws the artist on a canvas; `unitsPerPixel` 500 is 20 pixels a metre.
  template <typename Artist, typename Make>
  void Draw(Make make, int32_t unitsPerPixel = 500, Artist** drawn = nullptr) {
    DrawHeadless(kSize, kSize, [&](CDC& dc) {
      CCanvasUnion canvas(&dc, CRect(0, 0, kSize, kSize));
      std::unique_ptr<Artist> artist = make(&canvas);
      artist->SetIntegerSpace(CIntegerSpace(kOriginE, kOriginN));
      CViewportTransform view;
      view.SetScreenRect(RECT{0, 0, kSize, kSize});
      view.SetUnitsPerPixel(unitsPerPixel);
      // The world position of the top left pixel, with y growing upwards. At 500 units a pixel it
      // is (-40000, 40000), 4 m left of and 4 m above the machine, which puts the machine in the
      // middle at every scale.
      view.SetOrigin({-kSize / 2 * unitsPerPixel, kSize / 2 * unitsPerPixel});
      artist->SetView(view);
      // A factory may have set a solution of its own, such as one with another heading; only an
      // artist without one gets the default at 30 degrees.
      if (!artist->GetSolution()) artist->SetSolution(Solution());
      artist->Draw(dc);
      // Hands the artist over to the caller, who must delete it. The canvas it was made with ends
      // with this lambda, so afterwards the artist is good only for reading what it recorded, not
      // for drawing again.
      if (drawn != nullptr) *drawn = artist.release();
    });
  }
  // Sets the widths in metres, with fixed offsets for the left mast only. The mast selection is
  // left as it is.
  void SetPaverDimensions(double towArms, double screed) {
    CPavingKeys& keys = GetPavingKeys();
    keys.PaverDistanceBetweenOuterEdgesOfTowArms.SetValue(towArms, nullptr);
    keys.PaverScreedWidth.SetValue(screed, nullptr);
    keys.PaverLeftMast.MastCentreInToOuterEdgeOfTowArm.SetValue(0.3, nullptr);
    keys.PaverLeftMast.MastCentreInFromSidePlate.SetValue(0.2, nullptr);
  }

  std::unique_ptr<store::CAppSettings> m_pStore;
  host::testing::CScreenSizeForTest m_screenSize{kSize, kSize};
};

using CRecordingKerb = CRecording<CKerbAndGutterMachineArtist>;
using CRecordingPaver = CRecording<CPaverArtist>;

// A figure as the tables give it: fill colour and the points.
struct CFigureRow {
  int m_nFigure;
  // Palette index of the fill; 18 marks a figure that is left open.
  int m_nFill;
  // Alternating x and y in the symbol's own units, so a figure of four points has eight values.
  std::vector<int> m_points;
};

void ExpectFigures(const CGenericSymbol& symbol, const std::vector<CFigureRow>& rows) {
  for (const CFigureRow& row : rows) {
    SCOPED_TRACE(row.m_nFigure);
    // Must stop the helper on a mismatch, because the next lines read as many values from the
    // symbol's table as the row holds.
    ASSERT_EQ(symbol.GetPointCount(row.m_nFigure) * 2, static_cast<int>(row.m_points.size()));
    const int* points = symbol.GetPoints(row.m_nFigure);
    EXPECT_EQ(std::vector<int>(points, points + row.m_points.size()), row.m_points);
    int pen = -1, fill = -1;
    // GetColours returns false for an open figure but still sets both colours, so pen and fill are
    // checked in either case.
    EXPECT_EQ(symbol.GetColours(row.m_nFigure, pen, fill), row.m_nFill != 18);
    EXPECT_EQ(pen, 0);
    EXPECT_EQ(fill, row.m_nFill);
  }
}

TEST(PavingSymbolsTest, SymbolConstantsAndSampleFigures) {
  struct CSymbolCase {
    int m_nModel;
    int m_nFigures;
  };
  // Models 0, 3 and any other code draw the same outline; 1 and 2 their own.
  for (const CSymbolCase& c :
       {CSymbolCase{0, 36}, CSymbolCase{3, 36}, CSymbolCase{9, 36}, CSymbolCase{1, 51}, CSymbolCase{2, 49}}) {
    SCOPED_TRACE(c.m_nModel);
    // Code 9 belongs to no model and must give the same 36 figures as models 0 and 3.
    const std::unique_ptr<CGenericSymbol> symbol = CreateKerbMachineSymbol(c.m_nModel);
    ASSERT_EQ(symbol->GetFigureCount(), c.m_nFigures);
    EXPECT_EQ(symbol->GetSize(), 1000);
    EXPECT_EQ(symbol->GetReferenceLength(), 300);
    for (int f = 0; f < c.m_nFigures; ++f) EXPECT_EQ(symbol->GetFigureName(f), "unamed_figure");
    // The last figure: the red 200 mm square at the position point.
    ExpectFigures(*symbol, {{c.m_nFigures - 1, 9, {200, 0, 200, 200, 0, 200, 0, 0}}});
  }
  const auto miller = CreateKerbMachineSymbol(2);
  ExpectFigures(
      *miller,
      {{5, 1, {1100, -700, 1100, -600, 1400, -600, 1400, -700}},
       {9, 1, {1100, 100, 1100, 200, 1400, 200, 1400, 100}},
       {15, 1, {2600, -300, 2600, -200, 2900, -200, 2900, -300}},
       {31, 1, {1100, 600, 1100, 700, 1400, 700, 1400, 600}},
       {38, 1, {2512, 2615, 2200, 2200}},
       {40, 10, {1617, 2604, 2019, 2214, 1743, 2592}},
       {44, 10, {2200, -464, 2248, -416, 2248, -348, 2200, -300, 2132, -300, 2084, -348, 2084, -416, 2132, -464}}});
  const auto curber = CreateKerbMachineSymbol(0);
  ExpectFigures(*curber, {{11, 1, {1500, 4000, 1500, 4100, 1200, 4100, 1200, 4000}},
                          {16, 10, {1800, 300, 1800, 800, 1500, 800, 1300, 600, 1300, 300}},
                          {22, 1, {3000, 100, 3000, 200, 2700, 200, 2700, 100}},
                          {28, 1, {1500, 100, 1500, 200, 1200, 200, 1200, 100}},
                          {33, 10, {500, 1500, 3800, 4300, 3200, 4900, 100, 2100}}});
  // The samples include the shortest figures in the table: 46 is a line of two points and 48 a
  // single point, both open.
  const auto gt = CreateKerbMachineSymbol(1);
  ExpectFigures(*gt, {{11, 1, {900, 2000, 900, 2100, 700, 2100, 700, 2000}},
                      {16, 1, {1300, -600, 1300, -500, 1100, -500, 1100, -600}},
                      {22, 1, {3000, 2000, 3000, 2100, 2800, 2100, 2800, 2000}},
                      {27, 10, {2900, 500, 2900, 0, 3100, 0, 3100, 1200, 2600, 1200, 2600, 500}},
                      {46, 18, {1798, 3694, 1800, 3900}},
                      {48, 18, {201, 1213}}});

  const CPaverScreed screed;
  ASSERT_EQ(screed.GetFigureCount(), 1);
  EXPECT_EQ(screed.GetSize(), 5000);
  EXPECT_EQ(screed.GetReferenceLength(), 800);
  ExpectFigures(screed, {{0, 0, {0, 0, 5000, 0, 5000, 800, 0, 800}}});
  const CPaverBody body;
  ASSERT_EQ(body.GetFigureCount(), 21);
  EXPECT_EQ(body.GetSize(), 3200);
  EXPECT_EQ(body.GetReferenceLength(), 4807);
  // Figures 17 and 20 reach x = -100 and x = 3300, outside the 0 to 3200 that stands for the tow
  // arms. With tow arms of 3.2 m a unit is 1 mm, so the body overhangs them by 0.1 m on each side.
  ExpectFigures(body, {{2, 10, {100, 0, 100, 2400, 0, 2500, 0, 0}},
                       {13, 0, {300,  1000, 700,  1000, 1100, 1000, 1100, 1200, 900,  1200, 800,
                                1300, 800,  1500, 600,  1500, 600,  1300, 500,  1200, 300,  1200}},
                       {17, 18, {0, 2500, 0, 4600, -100, 4600, -100, 2400}},
                       {20, 18, {3300, 2400, 3200, 2500, 2200, 2500, 2200, 2400}}});
}

TEST_F(PavingMachineArtistsTest, KerbModelsAndMouldSideMatchTheirPictures) {
  struct Case {
    int model;
    bool mouldOnTheLeft;
    const char* picture;
  };
  // Models 0 and 3 share one outline.
  const Case cases[] = {{eBrenmarkSF5B, false, "kerb-sf5.png"},
                        {eBrenmarkSF5C, false, "kerb-sf5.png"},
                        {eQuillonQ36, false, "kerb-q36.png"},
                        {eVarnetV10, false, "kerb-v10.png"},
                        {eBrenmarkSF5B, true, "kerb-sf5-mould-left.png"}};
  auto calibration = std::make_shared<CCalibrationMeasureupSolution>();
  calibration->m_moldExit = {0.5, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // Drawn at 800 units a pixel, where the canvas reaches 6.4 m from the centre. At the default
    // 500 it would reach only 4 m, and the corner (3200, 4900) of figure 33 in the model 0
    // outline, turned by 30 degrees, lies about 5.2 m to the east.
    Draw<CKerbAndGutterMachineArtist>(
        [&](CCanvasUnion* canvas) {
          auto artist = std::make_unique<CKerbAndGutterMachineArtist>(canvas, nullptr, c.model, c.mouldOnTheLeft);
          artist->SetCalibration(calibration);
          return artist;
        },
        800);
    host::testing::ExpectScreenMatchesFile(Reference(c.picture));
  }
  EXPECT_EQ(CreateKerbMachineSymbol(eBrenmarkSF5C)->GetFigureCount(), 36);
  EXPECT_EQ(CreateKerbMachineSymbol(eQuillonQ36)->GetFigureCount(), 51);
  EXPECT_EQ(CreateKerbMachineSymbol(eVarnetV10)->GetFigureCount(), 49);
  EXPECT_EQ(CreateKerbMachineSymbol(7)->GetFigureCount(), 36);
  // Mould side 0 in the settings is the mould on the left.
  GetPavingKeys().KerbMoldSide.SetValue(false, nullptr);
  // The mould side is fixed when the artist is constructed, so the key has to be set first.
  // Nothing is drawn here, and the null canvas is never used for drawing.
  EXPECT_TRUE(CKerbAndGutterMachineArtist(nullptr, nullptr).IsMouldOnTheLeft());
}

TEST_F(PavingMachineArtistsTest, MirroringIsAcrossTheForwardAxis) {
  // Heading north and no zoom tricks: the mirrored symbol's points are the plain ones reflected
  // about the position point's vertical pixel line.
  auto figuresOf = [&](bool left) {
    CRecordingKerb* drawn = nullptr;
    Draw<CRecordingKerb>(
        [&](CCanvasUnion* canvas) {
          auto artist = std::make_unique<CRecordingKerb>(canvas, nullptr, eBrenmarkSF5B, left);
          artist->SetCalibration(std::make_shared<CCalibrationMeasureupSolution>());
          // With heading 0 the forward axis is vertical on the screen, so mirroring changes x
          // alone and y can be compared exactly.
          artist->SetSolution(Solution(0));
          return artist;
        },
        500, &drawn);
    std::unique_ptr<CRecordingKerb> owner(drawn);
    // The figures are copied into the return value before owner deletes the artist.
    return drawn->m_vecFigures;
  };
  const auto plain = figuresOf(false);
  const auto mirrored = figuresOf(true);
  ASSERT_EQ(plain.size(), mirrored.size());
  ASSERT_EQ(plain.size(), 36u + 2u) << "the outline and two control-point markers";
  // Compares the outline only; the two markers drawn after it are left out.
  for (size_t figure = 0; figure < 36; ++figure) {
    ASSERT_EQ(plain[figure].size(), mirrored[figure].size());
    for (size_t i = 0; i < plain[figure].size(); ++i) {
      // Each pixel coordinate is truncated after the offset is added: a pixel either way.
      EXPECT_NEAR(mirrored[figure][i].x, 2 * (kSize / 2) - plain[figure][i].x, 1) << figure << " " << i;
      EXPECT_EQ(mirrored[figure][i].y, plain[figure][i].y);
    }
  }
}

TEST_F(PavingMachineArtistsTest, WithoutCalibrationOrSymbolFlag) {
  CTraceCapture trace;
  CRecordingKerb* drawn = nullptr;
  Draw<CRecordingKerb>(
      [](CCanvasUnion* canvas) {
        return std::make_unique<CRecordingKerb>(canvas, GetDefaultTraceCategory(), eBrenmarkSF5B, false);
      },
      500, &drawn);
  // Takes ownership before drawn is used again for the second draw below.
  std::unique_ptr<CRecordingKerb> uncalibrated(drawn);
  // Without a calibration even the control-point markers are left out, and the artist says so in
  // the trace.
  EXPECT_TRUE(uncalibrated->m_vecFigures.empty());
  EXPECT_TRUE(trace.Contains("Being asked to draw machine icon without valid measure up calibration...ignoring"));

  // In the profile view's inset only the position marker is drawn: a 5-pixel square at the centre.
  Draw<CRecordingKerb>(
      [](CCanvasUnion* canvas) {
        auto artist = std::make_unique<CRecordingKerb>(canvas, nullptr, eBrenmarkSF5B, false);
        artist->SetCalibration(std::make_shared<CCalibrationMeasureupSolution>());
        artist->SetDrawSymbol(false);
        return artist;
      },
      500, &drawn);
  std::unique_ptr<CRecordingKerb> inset(drawn);
  ASSERT_EQ(inset->m_vecFigures.size(), 1u);
  // Two pixels either side of the centre at 80, with the first corner repeated at the end to close
  // the outline.
  const std::vector<CIntegerPoint> square{{78, 78}, {82, 78}, {82, 82}, {78, 82}, {78, 78}};
  EXPECT_EQ(inset->m_vecFigures[0], square);
}

TEST_F(PavingMachineArtistsTest, PaverAtNormalSizeAndScaledUpWhenSmall) {
  SetPaverDimensions(3.2, 5.0);
  // At 1000 units a pixel the 3.2 m tow arms cover 32 pixels, well above the minimum of 10, so the
  // paver keeps its true scale.
  Draw<CPaverArtist>([](CCanvasUnion* canvas) { return std::make_unique<CPaverArtist>(canvas, nullptr); }, 1000);
  host::testing::ExpectScreenMatchesFile(Reference("paver-machine.png"));

  // 3.2 m of tow arms at 8000 units a pixel is 4 pixels: everything is drawn 2.5 times larger,
  // so the body's widest figure is 10 pixels across (11 with its far edge).
  CRecordingPaver* drawn = nullptr;
  Draw<CRecordingPaver>([](CCanvasUnion* canvas) { return std::make_unique<CRecordingPaver>(canvas, nullptr); }, 8000,
                        &drawn);
  std::unique_ptr<CRecordingPaver> small(drawn);
  ASSERT_EQ(small->m_vecFigures.size(), 21u + 1u + 1u) << "body, screed and mast marker";
  host::testing::ExpectScreenMatchesFile(Reference("paver-machine-small.png"));
  // Body figure 0 runs 3000 body units across: 3000 / 3200 of 10 pixels along the lateral axis.
  const std::vector<CIntegerPoint>& figure = small->m_vecFigures[0];
  // The machine is turned by 30 degrees, so the width of the figure is the length of a slanted
  // edge and not a difference in x.
  const double across = std::hypot(figure[1].x - figure[2].x, figure[1].y - figure[2].y);
  // The expected width is 9.375 pixels. Without the enlargement it would be 3.75, far outside the
  // tolerance of one pixel.
  EXPECT_NEAR(across, 10.0 * 3000 / 3200, 1.0);
}

TEST_F(PavingMachineArtistsTest, PaverWithoutUsableDimensionsIsNotDrawn) {
  struct Case {
    const char* name;
    double towArms, screed;
  };
  // A value of 1e308 stands for a width that has not been set. Each case spoils one width and
  // leaves the other usable, so each check is exercised by itself.
  const Case cases[] = {{"no tow-arm width", 1e308, 5}, {"tow arms of 0", 0, 5}, {"no screed width", 3.2, 1e308}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPaverDimensions(c.towArms, c.screed);
    // A new capture for each case, so the count at the end covers this case's artist only.
    CTraceCapture trace;
    DrawHeadless(kSize, kSize, [&](CDC& dc) {
      CCanvasUnion canvas(&dc, CRect(0, 0, kSize, kSize));
      CRecordingPaver artist(&canvas, GetDefaultTraceCategory());
      artist.SetIntegerSpace(CIntegerSpace(kOriginE, kOriginN));
      artist.SetSolution(Solution());
      artist.Draw(dc);
      // The second draw with the same bad dimensions must add no further trace line.
      artist.Draw(dc);
      EXPECT_TRUE(artist.m_vecFigures.empty());
      EXPECT_TRUE(artist.HasInvalidDimensions());
      // Once the dimensions are set it draws again.
      SetPaverDimensions(3.2, 5);
      // The same artist recovers without being told of the change, so Draw has to look at the
      // dimensions each time. The two earlier draws recorded nothing, so the 23 figures counted
      // below all come from this one.
      artist.Draw(dc);
      EXPECT_FALSE(artist.HasInvalidDimensions());
      EXPECT_EQ(artist.m_vecFigures.size(), 23u);
    });
    EXPECT_EQ(trace.Count("Paver not drawn"), 1u) << "one line until the dimensions are valid";
  }
  // The other mast selections draw nothing.
  SetPaverDimensions(3.2, 5);
  // Selection 3 suppresses the whole paver, not just the mast marker, even though both widths are
  // valid.
  GetPavingKeys().PaverMastSelected.SetValue(3, nullptr);
  CRecordingPaver* drawn = nullptr;
  Draw<CRecordingPaver>([](CCanvasUnion* canvas) { return std::make_unique<CRecordingPaver>(canvas, nullptr); }, 500,
                        &drawn);
  std::unique_ptr<CRecordingPaver> third(drawn);
  EXPECT_TRUE(third->m_vecFigures.empty());
}

}  // namespace
}  // namespace kavren
