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

constexpr int kSize = 160;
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
  void DrawPolygon(CDC& dc, const CIntegerPoint* pixels, int count) override {
    m_vecFigures.emplace_back(pixels, pixels + count);
    Base::DrawPolygon(dc, pixels, count);
  }
  void DrawPolyline(CDC& dc, const CIntegerPoint* pixels, int count) override {
    m_vecFigures.emplace_back(pixels, pixels + count);
    Base::DrawPolyline(dc, pixels, count);
  }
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
    ReleasePavingKeys(*m_pStore);
    m_pStore.reset();
  }
  static std::shared_ptr<const C3DSolution> Solution(double headingDegrees = 30) {
    const double h = headingDegrees * M_PI / 180;
    auto solution = std::make_shared<C3DSolution>();
    solution->m_frames.resize(3);
    for (CMachineFrame& frame : solution->m_frames) {
      frame.m_origin = {double(kOriginE), double(kOriginN), 100};
      frame.m_xAxis = {std::cos(h), -std::sin(h), 0};
      frame.m_yAxis = {std::sin(h), std::cos(h), 0};
      frame.m_zAxis = {0, 0, 1};
    }
    // The position point at the frame origin; the left mast 1 m to the left, the right 1 m right.
    solution->m_points[0] = {double(kOriginE), double(kOriginN), 100};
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
      view.SetOrigin({-kSize / 2 * unitsPerPixel, kSize / 2 * unitsPerPixel});
      artist->SetView(view);
      if (!artist->GetSolution()) artist->SetSolution(Solution());
      artist->Draw(dc);
      if (drawn != nullptr) *drawn = artist.release();
    });
  }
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
          artist->SetSolution(Solution(0));
          return artist;
        },
        500, &drawn);
    std::unique_ptr<CRecordingKerb> owner(drawn);
    return drawn->m_vecFigures;
  };
  const auto plain = figuresOf(false);
  const auto mirrored = figuresOf(true);
  ASSERT_EQ(plain.size(), mirrored.size());
  ASSERT_EQ(plain.size(), 36u + 2u) << "the outline and two control-point markers";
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
  std::unique_ptr<CRecordingKerb> uncalibrated(drawn);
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
  const std::vector<CIntegerPoint> square{{78, 78}, {82, 78}, {82, 82}, {78, 82}, {78, 78}};
  EXPECT_EQ(inset->m_vecFigures[0], square);
}

TEST_F(PavingMachineArtistsTest, PaverAtNormalSizeAndScaledUpWhenSmall) {
  SetPaverDimensions(3.2, 5.0);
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
  const double across = std::hypot(figure[1].x - figure[2].x, figure[1].y - figure[2].y);
  EXPECT_NEAR(across, 10.0 * 3000 / 3200, 1.0);
}

TEST_F(PavingMachineArtistsTest, PaverWithoutUsableDimensionsIsNotDrawn) {
  struct Case {
    const char* name;
    double towArms, screed;
  };
  const Case cases[] = {{"no tow-arm width", 1e308, 5}, {"tow arms of 0", 0, 5}, {"no screed width", 3.2, 1e308}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPaverDimensions(c.towArms, c.screed);
    CTraceCapture trace;
    DrawHeadless(kSize, kSize, [&](CDC& dc) {
      CCanvasUnion canvas(&dc, CRect(0, 0, kSize, kSize));
      CRecordingPaver artist(&canvas, GetDefaultTraceCategory());
      artist.SetIntegerSpace(CIntegerSpace(kOriginE, kOriginN));
      artist.SetSolution(Solution());
      artist.Draw(dc);
      artist.Draw(dc);
      EXPECT_TRUE(artist.m_vecFigures.empty());
      EXPECT_TRUE(artist.HasInvalidDimensions());
      // Once the dimensions are set it draws again.
      SetPaverDimensions(3.2, 5);
      artist.Draw(dc);
      EXPECT_FALSE(artist.HasInvalidDimensions());
      EXPECT_EQ(artist.m_vecFigures.size(), 23u);
    });
    EXPECT_EQ(trace.Count("Paver not drawn"), 1u) << "one line until the dimensions are valid";
  }
  // The other mast selections draw nothing.
  SetPaverDimensions(3.2, 5);
  GetPavingKeys().PaverMastSelected.SetValue(3, nullptr);
  CRecordingPaver* drawn = nullptr;
  Draw<CRecordingPaver>([](CCanvasUnion* canvas) { return std::make_unique<CRecordingPaver>(canvas, nullptr); }, 500,
                        &drawn);
  std::unique_ptr<CRecordingPaver> third(drawn);
  EXPECT_TRUE(third->m_vecFigures.empty());
}

}  // namespace
}  // namespace kavren
