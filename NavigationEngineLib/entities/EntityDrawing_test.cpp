// A store holding every kind of entity, drawn headless through the device-context artist and
// compared pixel for pixel with a checked-in reference image.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/ExtensionEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/PointEntity.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"
#include "NavigationEngineLib/entities/TextEntity.h"
#include "NavigationEngineLib/testing/DeviceContextArtist.h"
#include "NavigationEngineLib/testing/HeadlessDrawing.h"
#include "SharedLib/numeric/Numeric.h"
#include "host/gdi/Gdi.h"
#include "host/mfc/DC.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;
constexpr int32_t kUnitsPerPixel = 1000;  // 0.1 m a pixel
// Joined at run time from the test data directory macro, so the image is found whatever the
// working directory.
const std::string kReference = std::string(QUENRIX_TESTDATA_DIR) + "/entities/store.png";

// Pixel (x, y) of the image as an integer point (y up).
CIntegerPoint At(int x, int y) { return {x * kUnitsPerPixel, (kHeight - y) * kUnitsPerPixel}; }

// Each entity is built completely, extent included where it is updated by hand, before it goes to
// the store; nothing here keeps or releases it afterwards. Moving or recolouring any entity
// changes the pixels and so needs a new reference image.
void FillStore(CGraphicalEntityStore& store) {
  // Plain black lines (colour 0, width 1) are painted first, under everything else.
  auto* grid = new CPolylineEntity;
  // The first corner is repeated at the end because a polyline joins only the points it is given;
  // the frame stays 8 pixels inside each edge (240 - 8 = 232, 160 - 8 = 152).
  for (CIntegerPoint p : {At(8, 8), At(232, 8), At(232, 152), At(8, 152), At(8, 8)}) grid->AddPoint(p);
  store.AddEntity(grid);
  auto* filled = new CPolygonEntity;
  for (CIntegerPoint p : {At(20, 20), At(80, 20), At(80, 60), At(20, 60), At(20, 20)}) filled->AddPoint(p);
  filled->SetColour(13);
  filled->SetFillColour(7);
  filled->SetLineWidth(2);
  filled->UpdateExtent();
  store.AddEntity(filled);
  auto* outline = new CPolygonEntity;
  // This triangle overlaps the filled rectangle between x 40 and 80, so the image also shows
  // whether an unfilled polygon leaves what lies beneath it visible.
  for (CIntegerPoint p : {At(40, 40), At(100, 40), At(70, 75), At(40, 40)}) outline->AddPoint(p);
  outline->SetColour(9);
  outline->SetFilled(false);
  outline->UpdateExtent();
  store.AddEntity(outline);
  auto* line = new CLineEntity(At(110, 20), At(220, 70));
  line->SetColour(5);
  line->SetLineWidth(3);
  store.AddEntity(line);
  auto* smoothed = new CSmoothedPolylineEntity(3);
  // All three points lie on row 120, so any bend in the drawn curve comes from the smoothing
  // values alone.
  smoothed->SetPoint(0, At(20, 120));
  smoothed->SetPoint(1, At(70, 120));
  smoothed->SetPoint(2, At(120, 120));
  smoothed->SetSmoothing(0, {0.5f, 0.5f});
  smoothed->SetSmoothing(1, {-0.5f, -0.5f});
  smoothed->UpdateExtent();
  smoothed->SetColour(15);
  smoothed->SetLineWidth(2);
  store.AddEntity(smoothed);
  // The end point comes first in the arguments. Start (160, 100) is at angle pi and end (200, 60)
  // at pi/2, y being up; swapping them would draw the other three quarters.
  auto* arc = new CArcEntity(At(200, 60), At(160, 100), At(200, 100), false);  // a quarter, clockwise over the top
  arc->SetColour(11);
  arc->SetLineWidth(2);
  store.AddEntity(arc);
  // Its centre is 20 pixels from the arc's and its radius is 15, so it reaches 35 of the arc's 40
  // pixels and the two never touch.
  auto* circle = new CCircleEntity(At(180, 100), 15 * kUnitsPerPixel);
  circle->SetColour(16);
  store.AddEntity(circle);
  for (int i = 0; i < 3; ++i) {
    auto* point = new CPointEntity(At(140 + 12 * i, 60));
    point->SetColour(9);
    store.AddEntity(point);
  }
  // Adding 12000 units to y moves up the image: the second point is (150000, 72000), pixel (150,
  // 88), 40 pixels right of the first and 12 above it.
  auto* text = new CTextEntity(4, CTextEntity::kBold, 3, At(110, 100), At(150, 100) + CIntegerPoint{0, 12000},
                               u"Grade\nstake 12", 0);
  text->SetColour(12);
  text->UpdateExtent();
  store.AddEntity(text);
}

TEST(EntityDrawingTest, StoreOfEveryKindMatchesTheReferenceImage) {
  host::testing::CScreenSizeForTest screenSize(kWidth, kHeight);
  CGraphicalEntityStore store(2, true);
  FillStore(store);
  // A list of the line with its extensions and their labels.
  std::unique_ptr<CGuidableGraphicalEntityList> list(store.BuildGuidableList(At(165, 45), -1, 5000, false, nullptr));
  // The pick point (165, 45) is the exact midpoint of the line from (110, 20) to (220, 70). A null
  // list has to stop the test here, as the next lines dereference it.
  ASSERT_NE(list, nullptr);
  list->AddExtensions();
  // Lengths are signed along the line's direction: the negative one reaches 8 pixels back from the
  // start, the positive one 8 pixels beyond the end.
  list->SetExtensionLengths(-8 * kUnitsPerPixel, 8 * kUnitsPerPixel);
  list->ShowExtensionLabels(true);

  DrawHeadless(kWidth, kHeight, [&](CDC& dc) {
    CDeviceContextArtist artist(kUnitsPerPixel, At(0, 0));
    CIntegerRect view = CIntegerRect::FromCorners(At(0, 0), At(kWidth, kHeight));
    store.Draw(view, artist, &dc);
    // The extensions belong to the list and are drawn one by one, so the begin and end calls that
    // bracket entity drawing are made by hand.
    CGraphicalEntity::BeginEntityDrawing();
    list->GetStartExtension()->Draw(artist, &dc);
    list->GetEndExtension()->Draw(artist, &dc);
    CGraphicalEntity::EndEntityDrawing();
    artist.Finish(&dc);
  });
  host::testing::ExpectScreenMatchesFile(kReference);
}

// Counts the pens it selects and puts back.
class CPenCountingArtist : public CDeviceContextArtist {
 public:
  using CDeviceContextArtist::CDeviceContextArtist;
  // Counts, then forwards to the base class, so the drawing itself is unchanged.
  void SelectPen(CDC* dc, int colour, int width) override {
    ++m_nSelected;
    CDeviceContextArtist::SelectPen(dc, colour, width);
  }
  void RestorePen(CDC* dc) override {
    ++m_nRestored;
    CDeviceContextArtist::RestorePen(dc);
  }
  int m_nSelected = 0;
  int m_nRestored = 0;
};

// A guidable list drawn on its own puts back its members' pen, so that the next drawing on that
// device context never reaches back to an artist that has gone.
TEST(EntityDrawing, AListPutsBackItsPenBeforeItsArtistGoes) {
  CGraphicalEntityStore store(2, true);
  for (int i = 0; i < 2; ++i) {
    auto* line = new CPolylineEntity;
    // The lines run from x 20 to 70 and from 70 to 120, sharing the point (70, 80).
    line->AddPoint(At(20 + 50 * i, 80));
    line->AddPoint(At(70 + 50 * i, 80));
    line->SetColour(9);
    line->SetLineWidth(2);
    line->UpdateExtent();
    store.AddEntity(line);
  }
  std::unique_ptr<CGuidableGraphicalEntityList> list(store.BuildGuidableListOfEverything(false));
  ASSERT_NE(list, nullptr);
  const CIntegerRect view = CIntegerRect::FromCorners(At(0, 0), At(kWidth, kHeight));
  DrawHeadless(kWidth, kHeight, [&](CDC& dc) {
    {
      // The inner scope destroys this artist while the device context lives on, which sets up the
      // second drawing below.
      CPenCountingArtist gone(kUnitsPerPixel, At(0, 0));
      list->Draw(view, gone, &dc);
      // Without this check the equality below would also hold for 0 and 0, when no pen was
      // selected.
      EXPECT_GT(gone.m_nSelected, 0);
      EXPECT_EQ(gone.m_nRestored, gone.m_nSelected);
      gone.Finish(&dc);
    }
    // A fresh artist counts from 0, so its balance covers only the pens of the store's drawing on
    // the same device context.
    CPenCountingArtist next(kUnitsPerPixel, At(0, 0));
    store.Draw(view, next, &dc);
    EXPECT_EQ(next.m_nRestored, next.m_nSelected);
    next.Finish(&dc);
  });
}

}  // namespace
