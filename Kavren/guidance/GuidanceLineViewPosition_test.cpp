/*
 * Builds a guidance line from a small design that goes through the design loader, then checks how
 * a position travels along it, how the panner drives that position and where the artist draws the
 * high and low points. SetUp makes the line and its marker points once per test, and the fixture's
 * positions start from those two; X reads a position back in metres through the loader's integer
 * space. Ticks are driven by calling OnTimeout directly, so distances follow from the speed and
 * the number of calls. The running panner lives outside the fixture, so a test must not leave one
 * behind.
 */
#include "Kavren/guidance/GuidanceLineViewPosition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kavren/guidance/DesignLoaderThread.h"
#include "Kavren/guidance/EntityStoreMessageOperations.h"
#include "Kavren/guidance/GuidanceLineViewArtists.h"
#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "Kavren/guidance/testing/PavingDesigns.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/guidance/lines/GuidableElement.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/testing/HeadlessDrawing.h"
#include "SharedLib/numeric/ViewportTransform.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

using testing::kPlaneOriginE;
using testing::kPlaneOriginN;

// A line west to east along y = 50 m through x = 10, 40, 70 and 100 m, at elevations 100, 102,
// 101 and 103: a high point at x = 40 and a low point at x = 70.
class GuidanceLineViewPositionTest : public host::testing::CTempRootTest {
 protected:
  // Each step feeds the next: the file must be written before the loader reads it, and the
  // loader's space and published entities must exist before the line can be built, and the line
  // before its marker points.
  void SetUp() override {
    CTempRootTest::SetUp();
    m_pStore = std::make_unique<store::CAppSettings>();
    DeclareKeys(*m_pStore);
    WriteHost("Data/Line/line.JXL",
              testing::LineworkDesign(
                  {{1, 0, "Line"}},
                  {{"ALIGNMENT-1.LWK",
                    testing::PolylineStream(
                        {{10, 50, 0, 100}, {40, 50, 30, 102}, {70, 50, 60, 101}, {100, 50, 90, 103}}, 1)}}));
    // Must exist before the loader runs, because the alignment is looked up in the last entity
    // store message published during the load.
    CPublishedMessages<CGraphicalEntityStoreMessage> stores;
    CDesignLoaderThread loader(nullptr, SDesignLoaderSources{[] { return std::string("\\Data"); }, nullptr, nullptr});
    loader.ProcessMessage(
        std::make_shared<const CLoadDesignMessage>("\\Data\\Line\\line.JXL", CLoadDesignMessage::eWithoutHandshake, 9));
    // The line is built in this space and X converts back with the same one; mixing two spaces
    // would shift every expected x.
    m_space = loader.GetIntegerSpace();
    auto list = FindAlignment(*stores.Last(), 1);
    m_pLine = std::make_shared<const CGuidableLine>(*list, m_space, 9, true, 0, 0);
    m_pPoints = std::make_shared<const CGuidanceLineViewPoints>(m_pLine);
  }
  void TearDown() override {
    // The running panner shares ownership of its position and is reached through the namespace, so
    // without this it would carry over into the next test.
    GuidanceLineView::Stop();
    // Takes the store by reference, so it has to come before the store is destroyed.
    ReleasePavingKeys(*m_pStore);
    m_pStore.reset();
    CTempRootTest::TearDown();
  }
  std::shared_ptr<CGuidanceLineViewPosition> Position(bool reverse = false) {
    return std::make_shared<CGuidanceLineViewPosition>(m_pPoints, m_pLine, reverse);
  }
  // The position's x in metres from the grid origin.
  double X(const CGuidanceLineViewPosition& position) const {
    CIntegerPoint point;
    // A failed expectation does not leave the helper: a position without an element is reported
    // here, and the value returned then means nothing.
    EXPECT_TRUE(position.GetPoint(point));
    double x = 0, y = 0;
    m_space.IntegerToWorld(point, &x, &y);
    return x - kPlaneOriginE;
  }

  std::unique_ptr<store::CAppSettings> m_pStore;
  CIntegerSpace m_space;
  std::shared_ptr<const CGuidableLine> m_pLine;
  std::shared_ptr<const CGuidanceLineViewPoints> m_pPoints;
};

TEST_F(GuidanceLineViewPositionTest, MovesAlongTheLineAndStopsAtItsEnds) {
  // Only the two inner points count as markers; the ends at x = 10 and x = 100 do not.
  ASSERT_EQ(m_pPoints->GetSize(), 2u);
  auto position = Position();
  EXPECT_NEAR(X(*position), 10, 0.01);
  EXPECT_TRUE(position->Move(45));
  // 10 + 45 = 55 lies on the second element (40 to 70), so one move carries on across the joint at
  // 40.
  EXPECT_NEAR(X(*position), 55, 0.01);
  EXPECT_TRUE(position->Move(-40));
  EXPECT_NEAR(X(*position), 15, 0.01);
  EXPECT_FALSE(position->Move(500)) << "the end of an open line";
  // A move that is too long is cut short, not refused: the position ends up on the last point, and
  // the next move counts from there.
  EXPECT_NEAR(X(*position), 100, 0.01);
  EXPECT_FALSE(position->Move(-500));
  EXPECT_NEAR(X(*position), 10, 0.01);
  // The reversed view: a positive move goes towards the start.
  auto reversed = Position(true);
  EXPECT_TRUE(reversed->Move(-20));
  // The reversed position also starts at x = 10, so -20 leads away from the start to 30 and +5
  // then comes back to 25.
  EXPECT_NEAR(X(*reversed), 30, 0.01);
  EXPECT_TRUE(reversed->Move(5));
  EXPECT_NEAR(X(*reversed), 25, 0.01);
}

TEST_F(GuidanceLineViewPositionTest, MarkersAreTheHighAndLowPoints) {
  auto position = Position();
  // Starts from x = 15, inside the first element, so the marker found is the end of the element
  // the position is already on.
  position->Move(5);
  position->MoveToMarker(+1);
  EXPECT_NEAR(X(*position), 40, 0.01) << "the high point";
  position->MoveToMarker(+1);
  EXPECT_NEAR(X(*position), 70, 0.01) << "the low point";
  position->MoveToMarker(+1);
  // The search from 70 meets only the line's end at 100, which is no marker.
  EXPECT_NEAR(X(*position), 70, 0.01) << "no marker ahead: it stays";
  position->MoveToMarker(-1);
  // Going back from 70 finds 40 and not 70 itself: the marker the position stands on does not
  // count.
  EXPECT_NEAR(X(*position), 40, 0.01);
  // From the middle of the element that ends in the low point, Next goes to its end.
  position->Move(10);
  position->MoveToMarker(+1);
  EXPECT_NEAR(X(*position), 70, 0.01);
  // From the middle of the first element, Prev finds no marker before it.
  auto start = Position();
  start->Move(5);
  start->MoveToMarker(-1);
  EXPECT_NEAR(X(*start), 15, 0.01);
}

TEST(GuidanceLineViewClosedLineTest, AClosedLineHasNoEnd) {
  // A 10 m square walked anticlockwise from (0, 0), closed back at its start.
  CGuidableGraphicalEntityList list(0, false);
  CGraphicalEntity* polyline = CreateLineworkEntity(eLineworkPolyline, 0, false);
  for (CIntegerPoint p : {CIntegerPoint{0, 0}, CIntegerPoint{100000, 0}, CIntegerPoint{100000, 100000},
                          CIntegerPoint{0, 100000}, CIntegerPoint{0, 0}})
    polyline->AddPoint(p);
  list.PushBack(polyline);
  // Released only after the list has taken the polyline; the local pointer is not used again.
  CGraphicalEntity::Release(polyline);
  const auto line = std::make_shared<const CGuidableLine>(list, CIntegerSpace(), 0, false, 0, 0);
  ASSERT_TRUE(line->IsClosed());
  // The position to the nearest millimetre (10 units).
  const auto at = [](const CGuidanceLineViewPosition& position) {
    CIntegerPoint point;
    EXPECT_TRUE(position.GetPoint(point));
    // Adding 5 before the integer division rounds to the nearest 10 instead of down: 49996 becomes
    // 50001, then 5000, then 50000.
    return CIntegerPoint{(point.x + 5) / 10 * 10, (point.y + 5) / 10 * 10};
  };
  // Built without marker points, which moving along the line does not need.
  CGuidanceLineViewPosition position(nullptr, line, false);
  // The square is 40 m round, so 45 m is one lap and 5 m.
  EXPECT_TRUE(position.Move(45)) << "past the last corner onto the first side";
  EXPECT_EQ(at(position), (CIntegerPoint{50000, 0}));
  // 5 - 8 = -3, so the position is 3 m before the end of the side that comes down from (0, 100000)
  // to the start, at y = 30000.
  EXPECT_TRUE(position.Move(-8));
  EXPECT_EQ(at(position), (CIntegerPoint{0, 30000})) << "back across the start onto the last side";
  // From 37 m along the line, 37 + 405 = 442 = 11 * 40 + 2, which is 2 m along the first side.
  EXPECT_TRUE(position.Move(405));
  EXPECT_EQ(at(position), (CIntegerPoint{20000, 0})) << "ten laps and 5 m";
  // With no marker round the line, the search ends after one lap where it began.
  position.MoveToMarker(+1);
  EXPECT_EQ(at(position), (CIntegerPoint{20000, 0}));
}

TEST_F(GuidanceLineViewPositionTest, PlayDoublesThenTurnsAndTheEndStopsIt) {
  auto position = Position();
  GuidanceLineView::Play(position, 0.5);
  GuidanceLineView::Play(position, 0.5);
  // Held here so that the panner can still be asked whether it was cancelled after another one has
  // replaced it.
  auto panner = GuidanceLineView::GetRunningPanner();
  ASSERT_NE(panner, nullptr);
  EXPECT_DOUBLE_EQ(panner->GetSpeed(), 1.0);
  EXPECT_FALSE(panner->IsOneShot());
  EXPECT_EQ(panner->GetInterval(), 100u);
  // Each tick moves a tenth of the speed.
  panner->OnTimeout();
  EXPECT_NEAR(X(*position), 10.1, 0.001);
  GuidanceLineView::Play(position, -0.5);
  auto backward = GuidanceLineView::GetRunningPanner();
  EXPECT_DOUBLE_EQ(backward->GetSpeed(), -0.5);
  EXPECT_TRUE(panner->IsCancelled());
  // Backward past the start: the panner stops itself.
  for (int tick = 0; tick < 3; ++tick) backward->OnTimeout();
  EXPECT_NEAR(X(*position), 10, 0.001);
  EXPECT_EQ(GuidanceLineView::GetRunningPanner(), nullptr);
  EXPECT_TRUE(backward->IsCancelled());
  GuidanceLineView::Play(position, 2);
  GuidanceLineView::Stop();
  EXPECT_EQ(GuidanceLineView::GetRunningPanner(), nullptr);
}

TEST_F(GuidanceLineViewPositionTest, PlayingBackwardTwiceDoublesBackwardAndPlayZeroStops) {
  auto position = Position();
  // Puts the position at x = 60, far enough from the start that the backward tick is not cut
  // short: 60 - 1.0 / 10 = 59.9.
  position->Move(50);
  GuidanceLineView::Play(position, -0.5);
  GuidanceLineView::Play(position, -0.5);
  auto panner = GuidanceLineView::GetRunningPanner();
  ASSERT_NE(panner, nullptr);
  EXPECT_DOUBLE_EQ(panner->GetSpeed(), -1.0);
  panner->OnTimeout();
  EXPECT_NEAR(X(*position), 59.9, 0.001);
  GuidanceLineView::Play(position, 0);
  EXPECT_EQ(GuidanceLineView::GetRunningPanner(), nullptr);
  EXPECT_TRUE(panner->IsCancelled());
}

// Records the brush and the polygons the points artist draws.
class CRecordingPointsArtist : public CGuidanceLineViewPointsArtist {
 public:
  CRecordingPointsArtist() : CGuidanceLineViewPointsArtist(nullptr, nullptr) {}
  // The colour is noted before the base class runs, so that each polygon recorded later is paired
  // with the brush chosen last.
  void SelectBrush(CDC* dc, int colour) override {
    m_nBrush = colour;
    CGuidanceLineViewPointsArtist::SelectBrush(dc, colour);
  }
  void DrawPolygon(CDC& dc, const CIntegerPoint* pixels, int count) override {
    m_vecDrawn.push_back({m_nBrush, std::vector<CIntegerPoint>(pixels, pixels + count)});
    CGuidanceLineViewPointsArtist::DrawPolygon(dc, pixels, count);
  }
  // Stays -1 until a brush is selected, so a polygon drawn without one would show up in the
  // record.
  int m_nBrush = -1;
  std::vector<std::pair<int, std::vector<CIntegerPoint>>> m_vecDrawn;
};

TEST_F(GuidanceLineViewPositionTest, HighPointsBlueThenLowPointsRedAsDiamondsInsideTheView) {
  const auto at = [&](double x, double y) { return m_space.WorldToInteger(kPlaneOriginE + x, kPlaneOriginN + y); };
  // Draws the markers in a view from `left` to `right` metres and returns the polygons with the
  // view, which the caller needs to work out the expected pixels.
  auto draw = [&](double left, double right) {
    CRecordingPointsArtist artist;
    artist.SetIntegerSpace(m_space);
    artist.SetPoints(m_pPoints);
    CViewportTransform view;
    view.SetScreenRect(RECT{0, 0, 400, 400});
    view.FitRect(CIntegerRect::FromCorners(at(left, 30), at(right, 70)));
    artist.SetView(view);
    DrawHeadless(400, 400, [&](CDC& dc) { artist.Draw(dc); });
    return std::make_pair(artist.m_vecDrawn, view);
  };
  const auto [drawn, view] = draw(0, 110);
  ASSERT_EQ(drawn.size(), 2u);
  // Converted with the view the artist used, so the expected centres are rounded to pixels in the
  // same way.
  const CIntegerPoint high = view.IntegerToScreen(at(40, 50));
  const CIntegerPoint low = view.IntegerToScreen(at(70, 50));
  EXPECT_EQ(drawn[0].first, 5);
  EXPECT_EQ(drawn[1].first, 9);
  for (const auto& [points, centre] : {std::make_pair(drawn[0].second, high), std::make_pair(drawn[1].second, low)}) {
    ASSERT_EQ(points.size(), 4u);
    // Starting from the opposite extremes lets the first point set all four limits.
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (const CIntegerPoint& p : points) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    EXPECT_EQ(minX, centre.x - 5);
    EXPECT_EQ(maxX, centre.x + 5);
    EXPECT_EQ(minY, centre.y - 5);
    EXPECT_EQ(maxY, centre.y + 5);
  }
  // A view that ends before the low point draws the high point only.
  const auto [partial, unused] = draw(0, 55);
  // The marker at x = 40 lies inside 0 to 55, the one at 70 outside.
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial[0].first, 5);
}

}  // namespace
}  // namespace kavren
