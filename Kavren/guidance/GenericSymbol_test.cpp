#include "Kavren/guidance/GenericSymbol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/guidance/lines/GuidableElementLayers.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/testing/HeadlessDrawing.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"

namespace {

// Records what the symbol artist selects and draws, and draws it as well.
class CRecordingArtist : public CGenericSymbolArtist {
 public:
  explicit CRecordingArtist(CCanvasUnion* canvas = nullptr) : CGenericSymbolArtist(canvas, nullptr) {}

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override { return bounds; }
  bool SetIntegerSpace(const CIntegerSpace&) override { return true; }
  void Draw(CDC&) override {}
  void SelectPen(CDC* dc, int colour, int width) override {
    m_vecPens.push_back(colour);
    CGenericSymbolArtist::SelectPen(dc, colour, width);
  }
  void SelectBrush(CDC* dc, int colour) override {
    m_vecBrushes.push_back(colour);
    CGenericSymbolArtist::SelectBrush(dc, colour);
  }
  void DrawPolygon(CDC& dc, const CIntegerPoint* pixels, int count) override {
    m_vecDrawn.push_back({true, std::vector<CIntegerPoint>(pixels, pixels + count)});
    CGenericSymbolArtist::DrawPolygon(dc, pixels, count);
  }
  void DrawPolyline(CDC& dc, const CIntegerPoint* pixels, int count) override {
    m_vecDrawn.push_back({false, std::vector<CIntegerPoint>(pixels, pixels + count)});
    CGenericSymbolArtist::DrawPolyline(dc, pixels, count);
  }
  bool IsFigureVisible(const std::string& name) override { return name != m_strHidden; }

  struct CDrawn {
    bool m_bFilled;
    std::vector<CIntegerPoint> m_points;
  };
  std::vector<int> m_vecPens;
  std::vector<int> m_vecBrushes;
  std::vector<CDrawn> m_vecDrawn;
  std::string m_strHidden;
};

// A small paver seen from above, in symbol units of 1000 per transform unit: a tractor body, a
// hopper, a screed, a cab outline and a direction arrow.
const int kBody[] = {-900, -1500, 900, -1500, 900, 1500, -900, 1500};
const int kHopper[] = {-1200, 1500, 1200, 1500, 1200, 2400, -1200, 2400};
const int kScreed[] = {-2000, -2300, 2000, -2300, 2000, -1700, -2000, -1700};
const int kCab[] = {-600, -1200, 600, -1200, 600, 0, -600, 0, -600, -1200};
const int kArrow[] = {0, 400, 0, 1300, -300, 1000, 0, 1300, 300, 1000};
const int* const kPoints[] = {kBody, kHopper, kScreed, kCab, kArrow};
const int kCounts[] = {4, 4, 4, 5, 5};
const int kFills[] = {10, 10, 5, 18, 18};
const char* const kNames[] = {"body", "hopper", "screed", nullptr, "arrow"};

CTableSymbol Paver() { return CTableSymbol(5, kPoints, kCounts, kFills, kNames, 1000, 2000); }

TEST(GenericSymbolTest, SelectionDrawingAndTruncation) {
  // Two figures sharing pen and fill, then an open figure: one selection for all three.
  const int square[] = {0, 0, 10, 0, 10, 10};
  const int* const sharedPoints[] = {square, square, square};
  const int sharedCounts[] = {3, 3, 3};
  const int sharedFills[] = {7, 7, 18};
  CTableSymbol shared(3, sharedPoints, sharedCounts, sharedFills, nullptr, 1, 1);
  CRecordingArtist artist;
  DrawHeadless(40, 40, [&](CDC& dc) { artist.DrawSymbol(dc, shared, 0, 0, 1, 0, 0, 1); });
  EXPECT_EQ(artist.m_vecPens, std::vector<int>{0});
  EXPECT_EQ(artist.m_vecBrushes, std::vector<int>{7});
  ASSERT_EQ(artist.m_vecDrawn.size(), 3u);
  EXPECT_TRUE(artist.m_vecDrawn[0].m_bFilled);
  EXPECT_TRUE(artist.m_vecDrawn[1].m_bFilled);
  EXPECT_FALSE(artist.m_vecDrawn[2].m_bFilled) << "fill 18 is an open polyline after a filled figure";
  EXPECT_EQ(shared.GetFigureName(0), "unamed_figure");

  // Points whose exact screen position is negative and fractional go toward zero.
  const int odd[] = {-3, 5, 3, -5};
  const int* const oddPoints[] = {odd};
  const int oddCounts[] = {2};
  const int oddFills[] = {18};
  CTableSymbol truncated(1, oddPoints, oddCounts, oddFills, nullptr, 2, 1);
  CRecordingArtist second;
  // x' = (p a - q c) / 2, y' = (p b - q d) / 2 with a = 1, b = 0, c = 0, d = 1.
  DrawHeadless(40, 40, [&](CDC& dc) { second.DrawSymbol(dc, truncated, 0, 0, 1, 0, 0, 1); });
  ASSERT_EQ(second.m_vecDrawn.size(), 1u);
  EXPECT_EQ(second.m_vecDrawn[0].m_points, (std::vector<CIntegerPoint>{{-1, -2}, {1, 2}}));

  // A hidden figure is skipped; the buffer holds the largest figure.
  CTableSymbol paver = Paver();
  CRecordingArtist hiding;
  hiding.m_strHidden = "screed";
  DrawHeadless(40, 40, [&](CDC& dc) { hiding.DrawSymbol(dc, paver, 20, 20, 1, 0, 0, 1); });
  EXPECT_EQ(hiding.m_vecDrawn.size(), 4u);
  EXPECT_EQ(paver.GetPointBuffer().size(), 5u);
  // Fill 10 for two figures, then none for the unfilled ones (pen unchanged): one selection.
  EXPECT_EQ(hiding.m_vecBrushes, std::vector<int>{10});
}

TEST(GenericSymbolTest, AFillChangeReselectsAndTheTransformTurnsTheSymbol) {
  const int corner[] = {0, 0, 10, 0, 0, 10};
  const int* const points[] = {corner, corner, corner, corner};
  const int counts[] = {3, 3, 3, 3};
  const int fills[] = {7, 5, 5, 18};
  CTableSymbol symbol(4, points, counts, fills, nullptr, 1, 1);
  CRecordingArtist artist;
  // A quarter turn: the symbol's x axis along screen +y, its y axis along screen +x.
  DrawHeadless(40, 40, [&](CDC& dc) { artist.DrawSymbol(dc, symbol, 20, 20, 0, 1, -1, 0); });
  EXPECT_EQ(artist.m_vecPens, (std::vector<int>{0, 0}));
  EXPECT_EQ(artist.m_vecBrushes, (std::vector<int>{7, 5}));
  ASSERT_EQ(artist.m_vecDrawn.size(), 4u);
  EXPECT_EQ(artist.m_vecDrawn[0].m_points, (std::vector<CIntegerPoint>{{20, 20}, {20, 30}, {30, 20}}));
  EXPECT_FALSE(artist.m_vecDrawn[3].m_bFilled);
}

TEST(GenericSymbolTest, PaverTurnedAndScaledMatchesTheReferencePicture) {
  constexpr int kSize = 120;
  host::testing::CScreenSizeForTest screenSize(kSize, kSize);
  CTableSymbol paver = Paver();
  // Thirty degrees clockwise on screen, 20 pixels per transform unit; symbol y points up.
  const float cosine = 0.8660254f * 20, sine = 0.5f * 20;
  DrawHeadless(kSize, kSize, [&](CDC& dc) {
    CCanvasUnion canvas(&dc, CRect(0, 0, kSize, kSize));
    CRecordingArtist artist(&canvas);
    artist.DrawSymbol(dc, paver, 60, 60, cosine, sine, -sine, cosine);
  });
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/guidance/paver-symbol.png");
}

// The start and end heights of one straight element of a test line.
struct CElementHeights {
  double m_dStart, m_dEnd;
};

// A line of 10 m straight elements along x with the given heights.
class CHeightLine {
 public:
  explicit CHeightLine(const std::vector<CElementHeights>& elements) : m_line(CIntegerSpace()) {
    int32_t x = 0;
    for (const CElementHeights& e : elements) {
      CGuidableElementParameters p(true, &m_builder);
      p.m_startPoint = {x, 0};
      x += 100000;
      p.m_endPoint = {x, 0};
      p.m_dStartElevation = e.m_dStart;
      p.m_dEndElevation = e.m_dEnd;
      m_elements.push_back(CreateGuidableSegment(p));
    }
    m_line.SetElements(m_builder.m_pHead, m_builder.m_pTail);
  }
  std::shared_ptr<const CGuidableLine> Shared() {
    return std::shared_ptr<const CGuidableLine>(&m_line, [](const CGuidableLine*) {});
  }
  const CGuidableElement* Element(size_t i) const { return m_elements.at(i); }

 private:
  CGuidableLineBuilder m_builder;
  CGuidableLine m_line;
  std::vector<const CGuidableElement*> m_elements;
};

TEST(GuidanceLineViewPointsTest, HighAndLowPointsAtJointsOfEqualHeight) {
  struct CCase {
    const char* m_pszName;
    std::vector<CElementHeights> m_elements;
    std::vector<int> m_kinds;  // per element
  };
  const CCase cases[] = {
      {"rise then fall", {{1, 2}, {2, 1}}, {0, 2}},
      {"fall then rise", {{3, 2}, {2, 4}}, {1, 2}},
      {"rise then rise", {{1, 2}, {2, 3}}, {2, 2}},
      {"a step between elements", {{1, 2}, {2.5, 1}}, {2, 2}},
      {"a plateau", {{1, 2}, {2, 2}, {2, 1}}, {2, 2, 2}},
      {"high then low", {{0, 5}, {5, 1}, {1, 3}}, {0, 1, 2}},
      {"one element", {{1, 2}}, {2}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    CHeightLine line(c.m_elements);
    CTraceCapture capture;
    const CGuidanceLineViewPoints points(line.Shared());
    size_t found = 0;
    for (size_t i = 0; i < c.m_kinds.size(); ++i) {
      EXPECT_EQ(points.GetPointKind(line.Element(i)), c.m_kinds[i]) << "element " << i;
      found += c.m_kinds[i] != 2;
    }
    EXPECT_EQ(points.GetSize(), found);
    EXPECT_TRUE(
        capture.Contains("Calculated high/low points for line. Found " + std::to_string(found) + " points amongst "));
  }
  const CGuidanceLineViewPoints none(nullptr);
  EXPECT_EQ(none.GetSize(), 0u);
  EXPECT_EQ(none.GetPointKind(nullptr), 2);
}

}  // namespace
