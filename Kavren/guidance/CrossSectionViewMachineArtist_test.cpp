/*
 * Draws the paver headlessly with known settings and checks the polygons that reach the canvas,
 * reference pictures and the log. The fixture's Draw builds a solution and a view, draws twice
 * with one fresh artist and hands back the recorded polygons. The tests set the paving keys first,
 * because the artist reads them while drawing.
 */
#include "Kavren/guidance/CrossSectionViewMachineArtist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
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

class CRecordingArtist : public CCrossSectionViewMachineArtist {
 public:
  using CCrossSectionViewMachineArtist::CCrossSectionViewMachineArtist;
  // Records the pixel corners before passing the call on, so the picture is still painted and can
  // be compared.
  void DrawPolygon(CDC& dc, const CIntegerPoint* pixels, int count) override {
    m_vecFigures.emplace_back(pixels, pixels + count);
    CCrossSectionViewMachineArtist::DrawPolygon(dc, pixels, count);
  }
  std::vector<std::vector<CIntegerPoint>> m_vecFigures;
};

// A paver whose masts stand at 100 m elevation, rolled by the angle (radians), drawn with the
// view's origin 100 m to the left of the centre and the elevation 200 (scale 2) at the centre.
class CrossSectionViewMachineArtistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pStore = std::make_unique<store::CAppSettings>();
    DeclareKeys(*m_pStore);
  }
  // The keys are released while the store they were declared on still exists.
  void TearDown() override {
    ReleasePavingKeys(*m_pStore);
    m_pStore.reset();
  }
  std::vector<std::vector<CIntegerPoint>> Draw(double roll, int32_t unitsPerPixel = 500) {
    auto solution = std::make_shared<C3DSolution>();
    solution->m_frames.resize(1);
    // The axis has unit length, so the artist's s is the sine of the roll. Both masts stay at 100
    // m, which means the tilt comes from this frame alone.
    solution->m_frames[0].m_xAxis = {std::cos(roll), 0, std::sin(roll)};
    solution->m_points[4] = {0, 0, 100};
    solution->m_points[6] = {5, 0, 100};
    std::vector<std::vector<CIntegerPoint>> figures;
    DrawHeadless(kSize, kSize, [&](CDC& dc) {
      CCanvasUnion canvas(&dc, CRect(0, 0, kSize, kSize));
      CRecordingArtist artist(&canvas, GetDefaultTraceCategory());
      artist.SetIntegerSpace(CIntegerSpace(0, 0));
      CViewportTransform view;
      view.SetScreenRect(RECT{0, 0, kSize, kSize});
      view.SetUnitsPerPixel(unitsPerPixel);
      // Half the canvas is 80 pixels, or 40000 units at the default zoom, so x = 0 and y = 2000000
      // fall on the centre pixel. That is the mast's point: 100 m times scale 2, at 10000 units a
      // metre.
      view.SetOrigin({-kSize / 2 * unitsPerPixel, 2000000 + kSize / 2 * unitsPerPixel});
      artist.SetView(view);
      artist.SetSolution(solution);
      artist.Draw(dc);
      // The second pass uses the same artist, so the tests see two sets of 13 figures, or for a
      // bad width whether the warning repeats.
      artist.Draw(dc);
      figures = artist.m_vecFigures;
    });
    return figures;
  }

  std::unique_ptr<store::CAppSettings> m_pStore;
  host::testing::CScreenSizeForTest m_screen{kSize, kSize};
};

TEST_F(CrossSectionViewMachineArtistTest, MastSideRollAndSmallScreeds) {
  CPavingKeys& keys = GetPavingKeys();
  keys.PaverScreedWidth.SetValue(5.0, nullptr);
  keys.CrossSectionViewVerticalScale.SetValue(2.0, nullptr);
  struct Case {
    int mast;
    double roll;
    const char* picture;
  };
  for (const Case& c :
       {Case{1, 0.05, "cross-section-paver-left.png"}, Case{2, 0.05, "cross-section-paver-right.png"}}) {
    SCOPED_TRACE(c.picture);
    keys.PaverMastSelected.SetValue(c.mast, nullptr);
    const auto figures = Draw(c.roll);
    ASSERT_EQ(figures.size(), 2u * 13u);
    // Figure 3 ends 5000 units across: one screed width, 100 pixels, right for the left mast.
    const CIntegerPoint far = figures[3][0];
    // The screed keeps its 100 pixels along the tilt, so its horizontal reach shrinks with the
    // apparent roll: at 0.05 radians and scale 2 it is about 99.5 pixels.
    EXPECT_NEAR(std::abs(far.x - kSize / 2), 100 * std::cos(std::atan(2 * std::tan(c.roll))), 1.5);
    EXPECT_EQ(far.x > kSize / 2, c.mast == 1);
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/guidance/" + c.picture);
  }
  // A screed of 5 cm at 5 cm a pixel is one pixel: drawn 10 pixels wide.
  keys.PaverMastSelected.SetValue(1, nullptr);
  keys.PaverScreedWidth.SetValue(0.05, nullptr);
  // With no roll the whole minimum width lies along x, so the far corner can be compared with 10
  // directly.
  const auto small = Draw(0);
  ASSERT_FALSE(small.empty());
  EXPECT_NEAR(small[3][0].x - kSize / 2, 10, 1);
}

TEST_F(CrossSectionViewMachineArtistTest, AScreedWidthWithoutAValueDrawsNothingAndLogsOnce) {
  // Each width fails a different condition: 1e308 is the "no value" mark, 0 is not positive, and
  // 1e9 m would be 1e13 units, past the 32-bit range.
  for (double width : {1e308, 0.0, 1e9}) {
    SCOPED_TRACE(width);
    GetPavingKeys().PaverScreedWidth.SetValue(width, nullptr);
    CTraceCapture trace;
    EXPECT_TRUE(Draw(0).empty());
    // Every Draw here creates a new artist whose flag starts out false, so each width logs once in
    // spite of its two drawings.
    EXPECT_EQ(trace.Count("Paver not drawn in the cross section"), 1u);
  }
}

}  // namespace
}  // namespace kavren
