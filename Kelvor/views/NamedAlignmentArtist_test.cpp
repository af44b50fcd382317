#include "Kelvor/views/NamedAlignmentArtist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Kelvor/runscreen/RunScreenMessages.h"
#include "Kelvor/views/testing/ArtistPixels.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/testing/NamedAlignments.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenSize.h"

namespace {

using views::testing::Inked;

// Screen, canvas and view share this size, so two pixel vectors can be compared element by
// element.
constexpr int kWidth = 480;
constexpr int kHeight = 272;
// Alignments are built in this space and the artist starts in it, so the offsets begin at zero.
const CIntegerSpace kReaderSpace(10, 20);

// Collects published lines. They wait in the handler's queue until ProcessNextMessage runs, so a
// test has to drain it before looking at m_vecLines.
class CLineReceiver : public CQueuedMessageHandler {
 public:
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> line) override { m_vecLines.push_back(line); }
  std::vector<std::shared_ptr<const CGuidableLine>> m_vecLines;
};

std::shared_ptr<CNamedAlignmentEntities> Alignment(uint16_t id, const std::vector<std::vector<CIntegerPoint>>& lines,
                                                   const CIntegerSpace& space = kReaderSpace) {
  return MakeNamedAlignment(id, lines, space);
}

class NamedAlignmentArtistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    m_pCanvas = std::make_unique<CCanvasUnion>(&m_window, CRect(0, 0, kWidth, kHeight));
    m_pArtist = std::make_unique<CNamedAlignmentArtist>(m_pCanvas.get(), GetDefaultTraceCategory(), &m_collection);
    // Alignment 3 runs east along y = 0 from x = 0 to 20 m, alignment 4 along y = 10 m.
    m_pFirst = Alignment(3, {{{0, 0}, {100000, 0}}, {{100000, 0}, {200000, 0}}});
    m_pSecond = Alignment(4, {{{0, 100000}, {200000, 100000}}});
    m_collection.Add(m_pFirst);
    m_collection.Add(m_pSecond);
    // Comes after the two Adds because it recomputes the bounds from the collection; alignments
    // added directly have not gone through AlignmentArrived.
    m_pArtist->SetIntegerSpace(kReaderSpace);
  }
  void TearDown() override {
    // Released in reverse order of use: the artist draws on the canvas and the canvas on the
    // window's DC. Detach gives the handle up so that it is deleted once.
    m_pArtist.reset();
    m_pCanvas.reset();
    host::DeleteScreenDC(m_window.Detach());
  }
  // Fits the view to the artist's bounds, or moves the fitted view by `moveBy`; the pixels drawn
  // on white.
  std::vector<COLORREF> DrawFitted(CIntegerPoint moveBy = {0, 0}) {
    // A zero move means fit again, so a caller that wants the earlier fit kept has to pass some
    // other offset.
    if (moveBy == CIntegerPoint{0, 0}) {
      CIntegerRect bounds;
      m_view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
      m_view.FitRect(m_pArtist->GetIntegerBounds(bounds));
      m_fitted = m_view.GetOrigin();
    } else {
      // Measured from the last fitted origin, not the last drawn one, so moves do not add up; a
      // fitting call must have come first.
      m_view.SetOrigin(m_fitted + moveBy);
    }
    m_pArtist->SetView(m_view);
    return views::testing::DrawOnWhite(*m_pArtist, *m_pCanvas, m_window, kWidth, kHeight);
  }
  double Nearest(const CIntegerPoint& point, int32_t* id) {
    int kind = -1;
    const double distance = m_pArtist->FindNearest(point, &kind, id, CGraphicalEntityStore::kWholePlane);
    // The kind is checked only after a find, because FindNearest leaves it alone otherwise.
    if (distance < 1e308) {
      EXPECT_EQ(kind, CNamedAlignmentArtist::kSourceKind);
    }
    return distance;
  }

  host::testing::CScreenSizeForTest m_screenSize{kWidth, kHeight};
  CDC m_window;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
  CNamedAlignmentCollection m_collection;
  std::unique_ptr<CNamedAlignmentArtist> m_pArtist;
  std::shared_ptr<CNamedAlignmentEntities> m_pFirst, m_pSecond;
  CViewportTransform m_view;
  CIntegerPoint m_fitted;
};

TEST_F(NamedAlignmentArtistTest, AlignmentsAreDrawnAndFoundThroughTheOffsetWithoutBeingConverted) {
  CTraceCapture capture(ETraceCaptureDebug::DebugLinesOn);
  int32_t id = -1;
  // (5 m, 3 m): 3 m from alignment 3, 7 m from alignment 4.
  EXPECT_NEAR(Nearest({50000, 30000}, &id), 30000, 1);
  EXPECT_EQ(id, 3);
  // Alignment 4 lies at y = 100000, so from y = 80000 it is 20000 away, against 80000 for
  // alignment 3.
  EXPECT_NEAR(Nearest({50000, 80000}, &id), 20000, 1);
  EXPECT_EQ(id, 4);
  // The first query could at most have drawn 70000 from alignment 4, so only the second one
  // matches this text.
  EXPECT_EQ(capture.Count("Named alignment 4 said 20000.000000000000000"), 1u);
  DrawFitted();
  const std::vector<COLORREF> before = DrawFitted();
  EXPECT_GT(Inked(before), 100u);

  // The view's space moves 2 m east and 3 m south: same pixels, same answers at moved points,
  // and the shared sets keep their own space and coordinates.
  m_pArtist->SetIntegerSpace(CIntegerSpace(12, 17));
  // The origin goes from (10, 20) to (12, 17), so the same ground point changes by (10 - 12) x
  // 10000 and (20 - 17) x 10000.
  const CIntegerPoint moved{-20000, 30000};
  EXPECT_NEAR(Nearest(CIntegerPoint{50000, 30000} + moved, &id), 30000, 1);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(DrawFitted(moved), before);
  // The offset belongs to the artist's visit, so the shared alignment still reports the reader's
  // space and its old left edge.
  EXPECT_EQ(m_pFirst->GetSpace(), kReaderSpace);
  EXPECT_EQ(m_pFirst->GetStore()->GetExtents().left, 0);
  EXPECT_EQ(capture.Count("will not fit"), 0u);

  // A hidden alignment is neither drawn nor found.
  m_pArtist->SetIntegerSpace(kReaderSpace);
  m_pFirst->SetHidden(true);
  // With alignment 3 hidden the nearest is alignment 4, at 100000 - 30000. The flag is read on
  // each search, so no update call is needed.
  EXPECT_NEAR(Nearest({50000, 30000}, &id), 70000, 1);
  EXPECT_EQ(id, 4);
  m_pSecond->SetHidden(true);
  EXPECT_EQ(Nearest({50000, 30000}, &id), 1e308);
  EXPECT_EQ(Inked(DrawFitted(CIntegerPoint{1, 0})), 0u);
}

TEST_F(NamedAlignmentArtistTest, AnAlignmentOutsideTheSpaceIsSkippedUntilASpaceHoldsIt) {
  DrawFitted();
  const std::vector<COLORREF> before = DrawFitted();
  CTraceCapture capture;
  // 300 km away: the reader's coordinates cannot be expressed in that space.
  m_pArtist->SetIntegerSpace(CIntegerSpace(300010, 20));
  // 300 km is 3,000,000,000 units, more than a signed 32-bit coordinate holds. Two alignments fail
  // to fit but one warning is written per change of space.
  EXPECT_EQ(capture.Count("Some paged entities will not fit in integer space! They have been discarded"), 1u);
  int32_t id = -1;
  EXPECT_EQ(Nearest({0, 0}, &id), 1e308);
  CIntegerRect bounds;
  EXPECT_TRUE(m_pArtist->GetIntegerBounds(bounds).empty);
  // One unit of movement keeps the earlier fit; a zero move would fit the view to the empty
  // bounds.
  EXPECT_EQ(Inked(DrawFitted(CIntegerPoint{1, 0})), 0u);

  m_pArtist->SetIntegerSpace(kReaderSpace);
  // Still the one warning from before: going back to a space that holds both alignments adds none.
  EXPECT_EQ(capture.Count("will not fit"), 1u);
  EXPECT_NEAR(Nearest({50000, 30000}, &id), 30000, 1);
  DrawFitted();
  EXPECT_EQ(DrawFitted(), before);
}

TEST_F(NamedAlignmentArtistTest, APendingAlignmentIsHandedOverOnArrivalAndAGuidanceOneIsPublished) {
  CLineReceiver receiver;
  SubscribeToMessage<CGuidableLine>(&receiver);
  // No alignment has id 7 yet, so the list is null and the id becomes pending.
  EXPECT_EQ(m_pArtist->GetGuidableList(7).m_pList, nullptr);
  EXPECT_TRUE(m_pArtist->IsPending());

  CNamedAlignmentGuidable handed;
  // An unload notice (no store) and another alignment answer nothing.
  auto notice = std::make_shared<CNamedAlignmentEntities>(CPageKey{}, nullptr, kReaderSpace, 1, 1, true);
  EXPECT_FALSE(m_pArtist->AlignmentArrived(notice, &handed));
  // Alignment 3 is complete but is not the one awaited, so the request for 7 stays open.
  EXPECT_FALSE(m_pArtist->AlignmentArrived(m_pFirst, &handed));

  auto seventh = Alignment(7, {{{0, -500000}, {100000, -500000}}});
  seventh->SetForGuidance(true);
  m_collection.Add(seventh);
  EXPECT_TRUE(m_pArtist->AlignmentArrived(seventh, &handed));
  EXPECT_FALSE(m_pArtist->IsPending());
  ASSERT_NE(handed.m_pList, nullptr);
  EXPECT_EQ(handed.m_pList->GetCount(), 1u);
  EXPECT_TRUE(handed.m_bForGuidance);
  EXPECT_EQ(handed.m_space, kReaderSpace);
  CIntegerRect bounds;
  // The arrival alone extended the bounds to the new line at y = -500000; top is the smaller y.
  EXPECT_EQ(m_pArtist->GetIntegerBounds(bounds).top, -500000);

  ASSERT_NE(m_pArtist->GetGuidanceList(), nullptr);
  while (receiver.ProcessNextMessage()) {
  }
  // Alignment 7 is the only arrival marked for guidance, and handing over a pending list publishes
  // nothing further.
  ASSERT_EQ(receiver.m_vecLines.size(), 1u);
  EXPECT_EQ(receiver.m_vecLines[0]->GetLineKind(), CNamedAlignmentArtist::kGuidanceRole);
  EXPECT_GT(receiver.m_vecLines[0]->GetElementCount(), 0);

  // A whole alignment asked for by id once it is there; Reset forgets the kept list.
  CNamedAlignmentGuidable first = m_pArtist->GetGuidableList(3);
  ASSERT_NE(first.m_pList, nullptr);
  // Alignment 3 was built from two polylines, and the list holds both.
  EXPECT_EQ(first.m_pList->GetCount(), 2u);
  EXPECT_FALSE(first.m_bForGuidance);
  m_pArtist->Reset();
  EXPECT_EQ(m_pArtist->GetGuidanceList(), nullptr);
  UnsubscribeFromMessage<CGuidableLine>(&receiver);
}

}  // namespace
