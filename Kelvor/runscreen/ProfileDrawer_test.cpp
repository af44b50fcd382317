/*
 * Checks the profile drawers through what they leave behind: pixels of the painted front bitmap,
 * the test state text, the last scale bar and description, and pictures of the whole screen. The
 * tests change a fake profile in place, call Draw and then read the result, so a change shows only
 * after the next Draw. SetRect comes before a drawing that is to be seen, as it makes the bitmaps.
 * A toolkit screen of type 2 or 3 supplies the owner window.
 */
#include "Kelvor/runscreen/ProfileDrawer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kelvor/runscreen/testing/FakeDrawableProfile.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"

namespace {

using runscreen::testing::CFakeDrawableProfile;

// A drawer whose scale the test sets, to read the scale bar it draws.
class CScaledDrawer : public C2DProfileDrawer {
 public:
  using C2DProfileDrawer::C2DProfileDrawer;
  // Sets the scale directly instead of fitting it to a profile, so that a test row can ask for an
  // exact number of units per pixel. The null list means that no text rectangles are collected.
  void DrawScaleBarAt(HDC dc, int unitsPerPixel) {
    m_viewport.SetUnitsPerPixel(unitsPerPixel);
    SetScaleBar(true, 5);
    DrawScaleBar(dc, nullptr);
  }
};

class ProfileDrawerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These are the slots CProfileDrawer uses for values, headings, titles and labels. The font
    // table is shared, so they are filled before each test instead of relying on earlier contents.
    for (int slot : {2, 3, 4, 16})
      SetFontFromSpec(slot, slot == 3 || slot == 4 ? "Tahoma:12:1:0:0" : "Tahoma:11:0:0:0");
  }

  // A window to own the drawer and a DC to make its bitmaps with.
  CWnd* Owner() { return m_screen.GetWindow(); }
  // Vertex 0 is the origin and each pair is a step from the vertex before, so n vertices take n -
  // 1 segments. ZigZag(4) passes (0, 0), (1, -0.8), (2, 0) and (3, -0.8).
  static std::shared_ptr<CFakeDrawableProfile> ZigZag(int vertices) {
    auto profile = std::make_shared<CFakeDrawableProfile>("Trench");
    for (int k = 1; k < vertices; ++k) profile->m_vecSegments.push_back({1.0, k % 2 ? -0.8 : 0.8});
    return profile;
  }
  // Paints before reading, so the colour comes from the latest drawing. x and y are screen
  // coordinates: the corner of a drawer placed at (10, 10) is read at (10, 10), not (0, 0).
  COLORREF FrontPixel(const CProfileDrawer& drawer, int x, int y) {
    HDC dc = ::GetDC(Owner()->m_hWnd);
    drawer.Paint(dc);
    ::ReleaseDC(Owner()->m_hWnd, dc);
    return host::GetScreen().GetPixelColour(x, y);
  }

  ui::testing::CToolkitScreen m_screen{2};
  runscreen::testing::CProgramStrings m_strings;
};

TEST_F(ProfileDrawerTest, ScaleBarsOfOneFiveAndTenUnitsTickAtAHalfOneAndFive) {
  struct Case {
    int m_nUnitsPerPixel;  // 10000 units are one display unit
    double m_dLength;
    int m_nPixels, m_nTick;
  } cases[] = {{100, 1, 100, 50}, {500, 5, 100, 20}, {1000, 10, 100, 50}, {40, 1, 250, 125}};
  CScaledDrawer drawer(Owner(), ZigZag(3));
  HDC screen = ::GetDC(Owner()->m_hWnd);
  drawer.SetRect(screen, RECT{0, 0, 200, 150});
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 200, 150);
  // The previous bitmap is kept because it has to be selected back before this one can be deleted.
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  // The pixels are length * 10000 / units per pixel: 5 * 10000 / 500 = 100, with a tick each 10000
  // / 500 = 20 pixels, or one unit. At 40 the one-unit bar takes 250 pixels, more than the
  // bitmap's 200, and is still reported in full.
  for (const Case& each : cases) {
    drawer.DrawScaleBarAt(dc, each.m_nUnitsPerPixel);
    EXPECT_EQ(drawer.GetScaleBarLength(), each.m_dLength) << each.m_nUnitsPerPixel;
    EXPECT_EQ(drawer.GetScaleBarPixels(), each.m_nPixels) << each.m_nUnitsPerPixel;
    EXPECT_EQ(drawer.GetTickSpacing(), each.m_nTick) << each.m_nUnitsPerPixel;
  }
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::ReleaseDC(Owner()->m_hWnd, screen);
}

TEST_F(ProfileDrawerTest, SlopeTextsByTheActiveSegment) {
  C2DProfileDescriptionDrawer drawer(Owner(), nullptr);
  struct Case {
    double m_dX, m_dY;
    const char* m_pszText;
  } cases[] = {
      {0.01, 1.0, "Slope = Vertical"},      {-0.01, 1.0, "Slope = Vertical"},       {0.0, -2.0, "Slope = Vertical"},
      {0.02, 2.0, "Slope = Near Vertical"}, {1.0, -100.0, "Slope = Near Vertical"}, {2.0, 1.0, "Slope = 1:2.00  "},
  };
  // The rows sit on the limits: |dx| = 0.01 still counts as vertical, and 2.0 / 0.02 = 100 is
  // already near vertical, whatever the sign. The last row shows the run per unit of rise, 2 / 1 =
  // 2.00.
  for (const Case& each : cases) EXPECT_EQ(drawer.SlopeText(each.m_dX, each.m_dY), each.m_pszText) << each.m_dX;
}

TEST_F(ProfileDrawerTest, WithoutAProfileNothingIsDrawn) {
  C2DProfileDrawer drawer(Owner(), nullptr);
  HDC dc = ::GetDC(Owner()->m_hWnd);
  drawer.SetRect(dc, RECT{10, 10, 110, 110});
  ::ReleaseDC(Owner()->m_hWnd, dc);
  drawer.SetProfile(nullptr);
  drawer.Draw();
  // The corner of the rectangle is probed because a drawn edge would colour it.
  EXPECT_EQ(FrontPixel(drawer, 10, 10), RGB(255, 255, 255)) << "the white the bitmap was made with, no edge";
  EXPECT_EQ(FrontPixel(drawer, 60, 60), RGB(255, 255, 255));
  std::string state;
  drawer.WriteTestState(&state);
  // No profile gives an empty name and no vertices at all, whereas a profile without segments
  // still has its origin. The 10 is the default sunken edge.
  EXPECT_EQ(state, "\"\",1,0,|,0,0,0,10,0,0");
}

TEST_F(ProfileDrawerTest, MarksFollowTheCursorAndAnEmptyProfileShowsOneUnit) {
  // One level segment from (0, 0) to (1, 0), drawn 200 x 100: the box grown 1.75 times is 1.75
  // units wide, so 100 units a pixel at most; the vertices sit on the middle row.
  auto profile = std::make_shared<CFakeDrawableProfile>("Flat");
  profile->m_vecSegments.push_back({1.0, 0.0});
  profile->m_bAtStart = true;
  C2DProfileDrawer drawer(Owner(), profile);
  drawer.SetMarksShown(true);
  HDC dc = ::GetDC(Owner()->m_hWnd);
  drawer.SetRect(dc, RECT{0, 0, 200, 100});
  ::ReleaseDC(Owner()->m_hWnd, dc);
  drawer.Draw();
  // The viewport is read after Draw, which fits it to the profile. With the rectangle at (0, 0),
  // bitmap pixels and screen pixels are the same.
  const CIntegerPoint start = drawer.GetViewport().IntegerToScreen({0, 0});
  const CIntegerPoint end = drawer.GetViewport().IntegerToScreen({10000, 0});
  const int y = start.y, mid = (start.x + end.x) / 2;
  // At the start with the cursor before segment 1: vertex 0 green inside a near-black ring of
  // radius 4, the segment near-black, vertex 1 black.
  EXPECT_EQ(FrontPixel(drawer, start.x, y), RGB(0, 204, 0));
  // The ring is probed to the left of vertex 0, since the segment leaves to the right and would
  // cover a probe there.
  EXPECT_EQ(FrontPixel(drawer, start.x - 3, y), RGB(7, 0, 0)) << "radius 4: the ring";
  EXPECT_EQ(FrontPixel(drawer, mid, y), RGB(7, 0, 0));
  EXPECT_EQ(FrontPixel(drawer, end.x, y), RGB(0, 0, 0));
  // The cursor on segment 1: the segment and its end vertex red, vertex 0 ringed green.
  profile->m_bAtStart = false;
  profile->m_nActive = 1;
  drawer.Draw();
  EXPECT_EQ(FrontPixel(drawer, mid, y), RGB(255, 0, 0));
  EXPECT_EQ(FrontPixel(drawer, end.x, y), RGB(255, 0, 0));
  EXPECT_EQ(FrontPixel(drawer, start.x - 2, y), RGB(0, 204, 0)) << "radius 3, green ring";
  // Marks off: the segment is red and there are no circles.
  drawer.SetMarksShown(false);
  // Index 0 means no active segment, so the red below does not come from the cursor.
  profile->m_nActive = 0;
  drawer.Draw();
  EXPECT_EQ(FrontPixel(drawer, mid, y), RGB(255, 0, 0));
  EXPECT_EQ(FrontPixel(drawer, start.x - 2, y), RGB(255, 255, 255));

  // No segments, no bucket: a single point, shown one display unit across.
  profile->m_vecSegments.clear();
  drawer.SetTitle(true, 0);
  drawer.SetScaleBar(true, 5);
  drawer.Draw();
  // The shorter side decides the scale. A single point is not given the 1.75 growth, which would
  // make it 17500 / 100 = 175.
  EXPECT_EQ(drawer.GetViewport().GetUnitsPerPixel(), 100) << "10000 units over the 100-pixel height";
  EXPECT_EQ(drawer.GetScaleBarPixels(), 0) << "no scale bar without a segment";
}

TEST_F(ProfileDrawerTest, TheTestStateRoundTripReplacesTheSegments) {
  auto profile = ZigZag(4);
  profile->m_strName = "Tab\there\nquote\" \xE2\x82\xAC";
  // The steps before it end at (3, -0.8), so this one gives a fifth vertex equal to the first.
  profile->m_vecSegments.push_back({-3.0, 0.8});  // back to the origin
  profile->m_nActive = 2;
  C2DProfileDrawer drawer(Owner(), profile);
  drawer.SetScaleBar(true, 5);
  drawer.SetMarksShown(true);
  std::string state;
  drawer.WriteTestState(&state);
  // The euro sign is written as its decimal code between "\x" and "#": U+20AC is 8364. After the
  // bar come title 0, position 0, scale bar 1, edge 10, marks 1 and labels 0.
  EXPECT_EQ(state,
            "\"Tab\\there\\nquote\\\" \\x8364#\",1,2,0.000,0.000,1.000,-0.800,2.000,0.000,3.000,-0.800,0.000,0.000,|,"
            "0,0,1,10,1,0");

  auto copy = std::make_shared<CFakeDrawableProfile>("Old");
  // A name and a segment that differ from the text, so that leftovers would show in the state
  // written back.
  copy->m_vecSegments.push_back({5.0, 5.0});
  C2DProfileDrawer reader(Owner(), copy);
  reader.ReadTestState(state);
  reader.ReadTestState(state);
  std::string again;
  reader.WriteTestState(&again);
  EXPECT_EQ(again, state) << "read twice, the segments are still those of the text";
  EXPECT_EQ(copy->m_strName, profile->m_strName);
  EXPECT_EQ(copy->m_vecSegments.size(), 4u) << "the closing vertex at the origin is a segment too";

  // An active index that is not below the segment count leaves the profile's alone.
  copy->m_nActive = 1;
  // Three vertices make two segments, so index 2 is refused, while 1 and 0 in the next texts are
  // within range.
  reader.ReadTestState("\"X\",1,2,0.000,0.000,1.000,1.000,2.000,0.000,|,0,0,0,10,0,0");
  EXPECT_EQ(copy->m_nActive, 1u);
  reader.ReadTestState("\"X\",1,1,0.000,0.000,1.000,1.000,2.000,0.000,|,0,0,0,10,0,0");
  EXPECT_EQ(copy->m_nActive, 1u);
  reader.ReadTestState("\"X\",1,0,0.000,0.000,1.000,1.000,2.000,0.000,|,0,0,0,10,0,0");
  EXPECT_EQ(copy->m_nActive, 0u);
  // Text that is not a state changes what it cannot read into nothing and draws.
  reader.ReadTestState("nonsense");
  reader.ReadTestState("\"unclosed");
  reader.ReadTestState(",,,|");
}

TEST_F(ProfileDrawerTest, TheDescriptionStateEndsAtTheBarAndHasOneOrTwoLines) {
  auto profile = ZigZag(3);
  C2DProfileDescriptionDrawer drawer(Owner(), profile);
  std::string state;
  drawer.WriteTestState(&state);
  EXPECT_EQ(state, "\"Trench\",1,0,0.000,0.000,1.000,-0.800,2.000,0.000,|");
  // The text must not carry a terminator inside its length, which a comparison by C string would
  // miss.
  EXPECT_EQ(state.find('\0'), std::string::npos);

  HDC dc = ::GetDC(Owner()->m_hWnd);
  drawer.SetRect(dc, RECT{0, 0, 300, 40});
  ::ReleaseDC(Owner()->m_hWnd, dc);
  drawer.Draw();
  ASSERT_EQ(drawer.GetLastDescription().size(), 1u) << "no active segment at index 0";
  profile->m_nActive = 1;
  profile->m_bucket = {2.5, 1.0};
  profile->m_origin = {0.5, 0.5};
  drawer.Draw();
  ASSERT_EQ(drawer.GetLastDescription().size(), 2u);
  std::string second;
  for (const auto& piece : drawer.GetLastDescription()[1]) second += piece.m_strText + "|";
  // Segment 1 is (1, -0.8): its length is sqrt(1 + 0.64) = 1.281 and its slope 1 / 0.8 = 1.25,
  // negative as it falls. The bucket is given relative to the origin: (2.5 - 0.5, 1.0 - 0.5).
  EXPECT_EQ(second, "Point 1 - Point 2:|  |Length = 1.281|  |Slope = -1:1.25  |    |Bucket:|  |(2.000, 0.500)|  |");
}

class ProfilePicturesTest : public ::testing::TestWithParam<LONG> {
 protected:
  ui::testing::CToolkitScreen m_screen{GetParam()};
  runscreen::testing::CProgramStrings m_strings;
};

TEST_P(ProfilePicturesTest, AZigZagWithMarksLabelsBucketTitleAndScaleBarAndItsDescription) {
  const bool large = GetParam() == 3;
  SetFontFromSpec(2, large ? "Tahoma:18:0:0:0" : "Tahoma:11:0:0:0");
  SetFontFromSpec(3, large ? "Tahoma:18:1:0:0" : "Tahoma:11:1:0:0");
  SetFontFromSpec(4, large ? "Tahoma:20:1:0:0" : "Tahoma:12:1:0:0");
  SetFontFromSpec(16, large ? "Tahoma:14:0:0:0" : "Tahoma:10:0:0:0");
  auto profile = std::make_shared<CFakeDrawableProfile>("Benched slope");
  // Eight segments falling by 1.0 and rising by 0.6 descend to the right in steps, ending at (12,
  // -1.6).
  for (int k = 1; k < 9; ++k) profile->m_vecSegments.push_back({1.5, k % 2 ? -1.0 : 0.6});
  profile->m_nActive = 4;
  profile->m_bucket = {7.0, 1.2};
  profile->m_origin = {0.5, 0.5};
  C2DProfileDrawer view(m_screen.GetWindow(), profile);
  C2DProfileDescriptionDrawer description(m_screen.GetWindow(), profile);
  view.SetTitle(true, 1);
  view.SetScaleBar(true, 5);
  view.SetMarksShown(true);
  view.SetLabelsShown(true);
  description.SetEdgeStyle(CProfileDrawer::kEtchedEdge);
  const int width = large ? 780 : 470;
  const int height = large ? 380 : 210;
  HDC dc = ::GetDC(m_screen.GetWindow()->m_hWnd);
  view.SetRect(dc, RECT{5, 5, 5 + width, 5 + height});
  // The description lies 5 pixels below the view. On the small screen the view ends at 215 and the
  // description runs from 220 to 267, leaving 5 of the 272 rows free.
  description.SetRect(dc, RECT{5, 10 + height, 5 + width, large ? 475 : 267});
  view.Draw();
  description.Draw();
  // Paint only copies the front bitmaps, so both drawings have to be finished by now.
  view.Paint(dc);
  description.Paint(dc);
  ::ReleaseDC(m_screen.GetWindow()->m_hWnd, dc);
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/runscreen/profile-" +
                                         (large ? "800x480" : "480x272") + ".png");
}

// The parameter is the screen type, and the generated name matches the ending of the picture file.
INSTANTIATE_TEST_SUITE_P(ControlBoxTypes, ProfilePicturesTest, ::testing::Values(2, 3),
                         [](const auto& info) { return info.param == 3 ? "800x480" : "480x272"; });

}  // namespace
