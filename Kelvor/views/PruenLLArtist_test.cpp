#include "Kelvor/views/PruenLLArtist.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/views/testing/SettingsCanvasTest.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"

namespace {

// Keeps every tick it draws with the colour of the pen it was drawn with.
class CRecordingPruenLLArtist : public CPruenLLArtist {
 public:
  struct CTick {
    CIntegerPoint m_from, m_to;
    COLORREF m_colour;
  };
  using CPruenLLArtist::CPruenLLArtist;
  void DrawPolyline(CDC& dc, const CIntegerPoint* pixels, int count) override {
    LOGPEN pen{};
    GetObject(GetCurrentObject(dc.GetSafeHdc(), OBJ_PEN), sizeof(pen), &pen);
    if (count >= 2) m_vecTicks.push_back({pixels[0], pixels[count - 1], pen.lopnColor});
    CPruenLLArtist::DrawPolyline(dc, pixels, count);
  }
  std::vector<CTick> m_vecTicks;
};

// A registry with the online-guidance offset, a canvas over a headless screen, and a view of
// 0.1 m a pixel with world (0, 0) at the top-left pixel.
class PruenLLArtistTest : public CSettingsCanvasTest {
 protected:
  std::unique_ptr<CRecordingPruenLLArtist> MakeArtist() {
    auto artist = std::make_unique<CRecordingPruenLLArtist>(m_pCanvas.get(), nullptr);
    artist->SetView(m_view);
    return artist;
  }
  // Two elements heading north, ids 7 and 8, in colours 5 and 13.
  static std::shared_ptr<const std::vector<CLinearGuidanceElement>> Elements() {
    auto elements = std::make_shared<std::vector<CLinearGuidanceElement>>();
    elements->push_back({{{10, -10, 0}}, 7, 5, 2});
    elements->push_back({{{30, -10, 0}}, 8, 13, 2});
    return elements;
  }
  void Draw(CRecordingPruenLLArtist& artist) {
    artist.m_vecTicks.clear();
    artist.ClearDirtyRects();
    artist.Draw(m_pCanvas->GetCompositeDC());
  }
};

TEST_F(PruenLLArtistTest, TheSelectedElementIsMarkedInRedAtTheOffsetAndDrawnOverInBlack) {
  struct Case {
    double offset;
    size_t ticks;        // element ticks, then the black one when drawn, then the red one
    int redShiftPixels;  // to the right of the direction (east, for a northward element)
  } cases[] = {{0, 3, 0}, {1.5, 4, 15}};
  for (const Case& c : cases) {
    SetOffset(c.offset);
    auto artist = MakeArtist();
    EXPECT_DOUBLE_EQ(artist->GetHorizontalOffset(), c.offset);
    artist->SetSelectedElement(7);
    artist->SetElements(CPruenLLArtist::kElementKind, Elements());
    Draw(*artist);
    ASSERT_EQ(artist->m_vecTicks.size(), c.ticks) << c.offset;
    // Element 7's own tick: 10 pixels long through (100, 100), running north to south on screen.
    const auto& own = artist->m_vecTicks[0];
    EXPECT_EQ(own.m_colour, Palette(5));
    EXPECT_EQ(own.m_from.x, 100);
    EXPECT_EQ(std::abs(own.m_to.y - own.m_from.y), 10);
    if (c.offset != 0) {
      EXPECT_EQ(artist->m_vecTicks[2].m_colour, Palette(0));
      EXPECT_EQ(artist->m_vecTicks[2].m_from, own.m_from);
    }
    const auto& red = artist->m_vecTicks.back();
    EXPECT_EQ(red.m_colour, Palette(9)) << c.offset;
    EXPECT_NEAR(red.m_from.x, own.m_from.x + c.redShiftPixels, 1) << c.offset;
    EXPECT_NEAR(red.m_from.y, own.m_from.y, 1) << c.offset;
  }
}

TEST_F(PruenLLArtistTest, OtherKindsAreIgnoredAndWithoutDataNothingIsFound) {
  auto artist = MakeArtist();
  int kind = -1;
  int32_t element = -1;
  EXPECT_EQ(artist->FindNearest({0, 0}, &kind, &element, CGraphicalEntityStore::kWholePlane), 1e308);
  EXPECT_EQ(artist->GetGuidableList({0, 0}), nullptr);
  CIntegerRect bounds;
  EXPECT_TRUE(artist->GetIntegerBounds(bounds).empty);

  artist->SetElements(CPruenLLArtist::kElementKind, Elements());
  artist->SetElements(3, nullptr);  // another kind: the ticks stay
  ASSERT_NE(artist->GetElementStore(), nullptr);
  Draw(*artist);
  EXPECT_EQ(artist->m_vecTicks.size(), 2u);

  const double distance = artist->FindNearest({290000, -100000}, &kind, &element, CGraphicalEntityStore::kWholePlane);
  EXPECT_EQ(kind, CPruenLLArtist::kSourceKind);
  EXPECT_EQ(element, 8);
  EXPECT_NEAR(distance, 10000, 1);  // 1 m from element 8's tick
  std::unique_ptr<CGuidableGraphicalEntityList> list(artist->GetGuidableList({290000, -100000}));
  EXPECT_NE(list, nullptr);

  artist->SetElements(CPruenLLArtist::kElementKind, nullptr);  // no data: no store
  EXPECT_EQ(artist->GetElementStore(), nullptr);
  EXPECT_TRUE(artist->GetIntegerBounds(bounds).empty);
}

}  // namespace
