#include "Kelvor/views/PlanViewGuidanceElementArtist.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/views/testing/SettingsCanvasTest.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"

namespace {

// Keeps the pen colour and first pixel of every run it draws.
class CRecordingElementArtist : public CPlanViewGuidanceElementArtist {
 public:
  struct CRun {
    COLORREF m_colour;
    CIntegerPoint m_first;
  };
  using CPlanViewGuidanceElementArtist::CPlanViewGuidanceElementArtist;
  void DrawPolyline(CDC& dc, const CIntegerPoint* pixels, int count) override {
    LOGPEN pen{};
    GetObject(GetCurrentObject(dc.GetSafeHdc(), OBJ_PEN), sizeof(pen), &pen);
    if (count > 0) m_vecRuns.push_back({pen.lopnColor, pixels[0]});
    CPlanViewGuidanceElementArtist::DrawPolyline(dc, pixels, count);
  }
  std::vector<CRun> m_vecRuns;
};

// Element 7 runs north from (10, -20) in the design; element 1000 lies in the second set. The
// view shows 0.1 m a pixel with world (0, 0) at the top-left pixel.
class GuidanceElementArtistTest : public CSettingsCanvasTest {
 protected:
  std::unique_ptr<CRecordingElementArtist> MakeArtist() {
    auto artist = std::make_unique<CRecordingElementArtist>(m_pCanvas.get(), nullptr);
    artist->SetView(m_view);
    return artist;
  }
  static std::shared_ptr<const CGuidanceElementPolylines> Set(int32_t id, double x) {
    auto set = std::make_shared<CGuidanceElementPolylines>();
    set->push_back({id, {{x, -20, 0}, {x, -10, 0}}});
    set->push_back({id + 1, {{x + 5, -20, 0}, {x + 5, -10, 0}}});
    return set;
  }
  void Draw(CRecordingElementArtist& artist) {
    artist.m_vecRuns.clear();
    artist.Draw(m_pCanvas->GetCompositeDC());
  }
};

TEST_F(GuidanceElementArtistTest, TheElementIsBlackAndItsOffsetCopyRedAndMovedSideways) {
  struct Case {
    double offset;
    bool showOffset;
    std::vector<int> colours;  // of the runs drawn, in order
    int redShift;              // pixels east of the element (direction north: to the right)
  } cases[] = {
      {1.5, true, {0, 9}, 15},
      {0, true, {9}, 0},  // only the offset store, identical to the element, in red
      {1.5, false, {9}, 0},
  };
  for (const Case& c : cases) {
    SetOffset(c.offset);
    auto artist = MakeArtist();
    artist->SetDesignPolylines(Set(7, 10));
    artist->SetElement(7);
    artist->SetShowOffset(c.showOffset);
    Draw(*artist);
    ASSERT_EQ(artist->m_vecRuns.size(), c.colours.size()) << c.offset << c.showOffset;
    for (size_t i = 0; i < c.colours.size(); ++i)
      EXPECT_EQ(artist->m_vecRuns[i].m_colour, Palette(c.colours[i])) << c.offset << " run " << i;
    EXPECT_EQ(artist->m_vecRuns.back().m_first.x, 100 + c.redShift) << c.offset;
  }
}

TEST_F(GuidanceElementArtistTest, SpecialIdsShowNothingAndSecondSetElementsWaitForTheirSet) {
  SetOffset(1);
  auto artist = MakeArtist();
  artist->SetDesignPolylines(Set(7, 10));
  for (int32_t id : {0x7FFFFFFD, 0x7FFFFFFE, 0x7FFFFFFF}) {
    artist->SetElement(id);
    Draw(*artist);
    EXPECT_TRUE(artist->m_vecRuns.empty()) << id;
    CIntegerRect bounds;
    EXPECT_TRUE(artist->GetIntegerBounds(bounds).empty);
  }
  artist->SetElement(1000);
  Draw(*artist);
  EXPECT_TRUE(artist->m_vecRuns.empty());
  artist->SetSecondPolylines(Set(1000, 30));
  Draw(*artist);
  ASSERT_EQ(artist->m_vecRuns.size(), 2u);
  EXPECT_EQ(artist->m_vecRuns[0].m_first.x, 300);
  // A new design does not rebuild a second-set element.
  artist->SetDesignPolylines(Set(7, 10));
  Draw(*artist);
  EXPECT_EQ(artist->m_vecRuns.size(), 2u);

  // A new offset moves only the red copy.
  SetOffset(-2);
  artist->HorizontalOffsetChanged();
  Draw(*artist);
  ASSERT_EQ(artist->m_vecRuns.size(), 2u);
  EXPECT_EQ(artist->m_vecRuns[0].m_first.x, 300);
  EXPECT_EQ(artist->m_vecRuns[1].m_first.x, 280);
  artist->Clear();
  Draw(*artist);
  EXPECT_TRUE(artist->m_vecRuns.empty());
}

}  // namespace
