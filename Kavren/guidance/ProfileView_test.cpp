/*
 * Drives the profile view and its two artists headlessly against one small kerb line and checks
 * states, drawn pixels, labels, keys and screenshots. The fixture writes a design to a temporary
 * root, runs it through the real loader and linework artist, and keeps the published main line.
 * Tests then either draw an artist alone on a fixed 800 x 480 view or open a whole view and feed
 * it messages by hand. Machine positions travel through the latest-value store, so a test
 * publishes a solution before the draw or display cycle that is to use it. Settings live in keys
 * declared afresh for each test.
 */
#include "Kavren/guidance/ProfileView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/guidance/DesignLoaderThread.h"
#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "Kavren/guidance/GuidanceLineViewPosition.h"
#include "Kavren/guidance/LineworkArtist.h"
#include "Kavren/guidance/testing/PavingDesigns.h"
#include "Kavren/messages/BestElementSearch.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "NavigationEngineLib/testing/HeadlessDrawing.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/DisplayWindow.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

using testing::kPlaneOriginE;
using testing::kPlaneOriginN;
using testing::LineworkDesign;
using testing::PolylineStream;

constexpr int kWidth = 800;
constexpr int kHeight = 480;
// The profile's integer space has 10000 units to the metre, so 500 units are 0.05 m and the
// 800-pixel width shows 40 m.
constexpr int32_t kUnitsPerPixel = 500;  // 5 cm a pixel

// Turns the fixture's local metres into plane coordinates, so the tests can speak of "70 m" where
// the line and the solutions need full eastings and northings.
double East(double metres) { return kPlaneOriginE + metres; }
double North(double metres) { return kPlaneOriginN + metres; }

// The design artist recording every polyline it draws with the pen colour it drew it in.
class CRecordingDesignArtist : public CProfileViewDesignArtist {
 public:
  using CProfileViewDesignArtist::CProfileViewDesignArtist;
  // Remembers the colour before passing the call on, because DrawPolyline gets no colour of its
  // own. A run is therefore filed under the last pen selected.
  void SelectPen(CDC* dc, int colour, int width) override {
    m_nColour = colour;
    CProfileViewDesignArtist::SelectPen(dc, colour, width);
  }
  void DrawPolyline(CDC& dc, const CIntegerPoint* pixels, int count) override {
    // Copies the pixels, since the pointer belongs to the caller and the tests read the runs after
    // Draw has returned.
    m_vecRuns.push_back({m_nColour, std::vector<CIntegerPoint>(pixels, pixels + count)});
    CProfileViewDesignArtist::DrawPolyline(dc, pixels, count);
  }
  void OnStationLabelDrawn(const RECT& box) override { m_vecLabelBoxes.push_back(box); }
  struct Run {
    int colour;
    std::vector<CIntegerPoint> pixels;
  };
  // Gives the runs of one pen colour in drawing order and leaves out those with fewer than two
  // points, which make no visible line.
  std::vector<Run> Runs(int colour) const {
    std::vector<Run> runs;
    for (const Run& r : m_vecRuns)
      if (r.colour == colour && r.pixels.size() >= 2) runs.push_back(r);
    return runs;
  }
  // The pen in force; -1 until the first SelectPen, so a polyline drawn before it matches no
  // palette colour.
  int m_nColour = -1;
  std::vector<Run> m_vecRuns;
  std::vector<RECT> m_vecLabelBoxes;
};

// A profile view whose thread body does nothing, so the handlers and the display cycle run on the
// test's own thread, in the order the test calls them.
class CTestProfileView : public CProfileView {
 public:
  using CProfileView::CProfileView;
  void ThreadBody() override {}
};

// The kerb line of the fixture: alignment 1 west to east along y = 50 m, stations 1000 to 1180,
// rising and falling between vertices 40 m apart (high points at 50 m and 130 m, a low at 90 m,
// station 1075).
class ProfileViewTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_pStore = std::make_unique<store::CAppSettings>();
    // The keys must be declared in the store before the machine type or any other setting can be
    // written.
    DeclareKeys(*m_pStore);
    GetPavingKeys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
    GetLatestValueStore();
    // Empties the latest values so that a solution published by an earlier test cannot supply a
    // machine position here.
    ClearLatestValues();
    m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Each vertex is east, north, station, elevation. Stations do not keep pace with the ground:
    // the 40 m from 50 to 90 cover 35 of stationing (1040 to 1075) and the next 40 m cover 45. A
    // test that expects a label's x must use ground distance, not a station difference.
    WriteHost("Data/Kerb/kerb.JXL",
              LineworkDesign({{1, 0, "Kerb"}}, {{"ALIGNMENT-1.LWK", PolylineStream({{10, 50, 1000, 100.0},
                                                                                    {50, 50, 1040, 101.0},
                                                                                    {90, 50, 1075, 100.5},
                                                                                    {130, 50, 1120, 102.0},
                                                                                    {190, 50, 1180, 101.0}},
                                                                                   1)}}));
    LoadLine();
  }
  void TearDown() override {
    // The managed window goes first, while its parent and the view that created it still exist.
    m_pManaged.reset();
    // The parent has a handle only if Open was asked to show the view, so tests without a window
    // skip this.
    if (m_parent.m_hWnd) m_parent.DestroyWindow();
    m_pView.reset();
    if (m_hControl) host::DeleteScreenDC(m_hControl);
    m_pLine.reset();
    CloseHandle(m_hStart);
    DeleteLatestValueStore();
    ClearLatestValues();
    // The keys are released while their store is still alive; the store is destroyed straight
    // after.
    ReleasePavingKeys(*m_pStore);
    m_pStore.reset();
    CTempRootTest::TearDown();
  }

  // Runs the loader and the linework artist as plain objects, without starting a thread, and picks
  // the main line out of what they publish. The two listeners are created first, or the messages
  // sent during the load would be missed.
  void LoadLine() {
    CPublishedMessages<CGraphicalEntityStoreMessage> stores;
    CPublishedMessages<CGuidableLine> lines;
    CDesignLoaderThread loader(nullptr, SDesignLoaderSources{[] { return std::string("\\Data"); }, nullptr, nullptr});
    loader.ProcessMessage(
        std::make_shared<const CLoadDesignMessage>("\\Data\\Kerb\\kerb.JXL", CLoadDesignMessage::eWithoutHandshake, 9));
    // The space is known once the design is loaded, and the linework artist needs it before it
    // takes the entity stores.
    m_planSpace = loader.GetIntegerSpace();
    CLineworkArtist linework(nullptr, nullptr);
    linework.SetIntegerSpace(m_planSpace);
    for (const auto& store : stores.All()) linework.HandleEntityStore(store);
    // Alignment 1 has to be chosen before BuildAndPublish, which sends out the lines for the
    // current selection.
    linework.SelectNamedAlignment(1);
    linework.BuildAndPublish();
    for (const auto& line : lines.All())
      if (line && line->GetLineKind() == 0 && line->GetHead() != nullptr) m_pLine = line;
    // LoadLine is the last step of SetUp, so a fatal failure here keeps the test body from running
    // with a null line.
    ASSERT_NE(m_pLine, nullptr);
  }

  // A kerb-and-gutter solution at x metres along the line, heading east (or the heading given).
  void Machine(double x, double heading = M_PI / 2, double elevation = 100.5) {
    auto solution = std::make_shared<C3DSolution>();
    solution->m_frames.resize(1);
    CMachineFrame& frame = solution->m_frames[0];
    frame.m_origin = {East(x), North(50), elevation};
    // Heading is clockwise from north: y points forward and x to the right. At pi/2 the y axis is
    // (1, 0, 0), due east along the line, and the x axis is (0, -1, 0), south.
    frame.m_xAxis = {std::cos(heading), -std::sin(heading), 0};
    frame.m_yAxis = {std::sin(heading), std::cos(heading), 0};
    frame.m_zAxis = {0, 0, 1};
    // Point 0 is the machine's reference point; it is kept equal to the frame origin so that both
    // describe the same place.
    solution->m_points[0] = frame.m_origin;
    solution->m_dHeading = heading;
    (new CMessage<C3DSolution>(std::shared_ptr<const C3DSolution>(std::move(solution))))->Publish();
  }

  // Seeds the artist's handle as the best-element search would, for the machine at x metres.
  void Seed(CProfileViewDesignArtist& artist, double x) {
    CBestElementResult result(m_pLine, m_pLine->FindBestElement(East(x), North(50)), m_pLine->GetLineID());
    // Addresses the result to this artist's handle, in the way a search answer carries the ID of
    // the handle that asked for it.
    result.m_nFirstValue = static_cast<int32_t>(artist.GetHandle()->GetID());
    artist.SetBestElement(result);
  }

  // A view whose centre is 202 view metres high (elevation 101 at scale 2) and 0 along the line,
  // given to an artist of the integer space at (0, 0).
  static CViewportTransform PlaceOnCentredView(CNonThreadedArtist& artist) {
    // Sets the integer space before the view and returns the transform, so that a test can work
    // out where a point should land on the screen.
    artist.SetIntegerSpace(CIntegerSpace(0, 0));
    CViewportTransform view;
    view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    view.SetUnitsPerPixel(kUnitsPerPixel);
    // The origin is the top-left corner, with y upwards: (-200000, 2140000) units. The view so
    // spans -20 to 20 m along the line and 190 to 214 view metres in height, with 202 at pixel row
    // 240.
    view.SetOrigin({-kWidth / 2 * kUnitsPerPixel, 2020000 + kHeight / 2 * kUnitsPerPixel});
    artist.SetView(view);
    return view;
  }
  // The design artist alone drawn on that view.
  void DrawArtist(CRecordingDesignArtist& artist, CDC& dc) {
    PlaceOnCentredView(artist);
    artist.Draw(dc);
  }

  // Prepares the view in the order it needs: size, canvas, control, optional window, then plan
  // space. With shown false there is no managed window and the view has just the borrowed screen
  // control to draw to.
  CTestProfileView& Open(bool shown = true, int width = kWidth, int height = kHeight) {
    m_pView = std::make_unique<CTestProfileView>(m_hStart);
    m_pView->SetSize(width, height);
    EXPECT_TRUE(m_pView->InitialiseCanvas());
    m_hControl = host::CreateScreenDC(POINT{0, 0}, nullptr);
    m_pView->OnScreenWindowMessage(m_hControl, CRect(0, 0, width, height));
    if (shown) {
      m_parent.CreateEx(0, nullptr, "Main", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
      m_pManaged.reset(m_pView->CreateManagedWindow(&m_parent, false));
      m_pManaged->ShowWindow(SW_SHOW);
    }
    // The plan view's space is what the machine's position is tested against for the site limits.
    m_pView->ProcessMessage(std::make_shared<const CPlanViewMapIntegerSpace>(m_planSpace));
    return *m_pView;
  }
  // Sends a raw event number with its key code straight to the handler, bypassing the bus.
  void Event(unsigned event, unsigned parameter) {
    m_pView->ProcessMessage(std::make_shared<const CProfileViewUIEvent>(
        CProfileViewUIEvent{static_cast<ESimpleUIEvent>(event), parameter}));
  }

  std::unique_ptr<store::CAppSettings> m_pStore;
  CDrivenTickClock m_clock;
  host::testing::CScreenSizeForTest m_screen{kWidth, kHeight};
  // A manual-reset event, created unsignalled, that the view's constructor requires; the fixture
  // closes it after the view is gone.
  HANDLE m_hStart = nullptr;
  // The device context that stands for the screen control; null until Open, which overwrites it
  // without freeing an earlier one.
  HDC m_hControl = nullptr;
  CIntegerSpace m_planSpace;
  std::shared_ptr<const CGuidableLine> m_pLine;
  std::unique_ptr<CTestProfileView> m_pView;
  CWnd m_parent;
  std::unique_ptr<CManagedWindow> m_pManaged;
};

TEST_F(ProfileViewTest, TheRedOffsetLineLiesOnTheDesignOrScaledAboveIt) {
  GetPavingKeys().ProfileViewVerticalScale.SetValue(2.0, nullptr);
  struct Case {
    double offset;
    int pixelsAbove;  // 0.1 m x 2 = 0.2 view metres = 4 pixels at 5 cm a pixel
  };
  for (const Case c : {Case{0, 0}, Case{0.1, 4}}) {
    SCOPED_TRACE(c.offset);
    GetPavingKeys().VertOffset.SetValue(c.offset, nullptr);
    Machine(70);
    DrawHeadless(kWidth, kHeight, [&](CDC& dc) {
      CCanvasUnion canvas(&dc, CRect(0, 0, kWidth, kHeight));
      CRecordingDesignArtist artist(&canvas, GetDefaultTraceCategory());
      // The line comes first because it creates the handle that Seed then fills; the draw needs
      // both to find the element under the machine.
      artist.SetLine(m_pLine);
      Seed(artist, 70);
      DrawArtist(artist, dc);
      ASSERT_TRUE(artist.HasPosition());
      const auto black = artist.Runs(0), red = artist.Runs(9);
      ASSERT_FALSE(black.empty());
      // Each design run must have an offset run of the same length, which is what lets the loop
      // below compare them point by point.
      ASSERT_EQ(black.size(), red.size());
      for (size_t i = 0; i < black.size(); ++i) {
        ASSERT_EQ(black[i].pixels.size(), red[i].pixels.size());
        for (size_t j = 0; j < black[i].pixels.size(); ++j) {
          EXPECT_EQ(red[i].pixels[j].x, black[i].pixels[j].x);
          // Screen y grows downwards, so a red line above the black one has the smaller y and the
          // difference is positive.
          EXPECT_EQ(black[i].pixels[j].y - red[i].pixels[j].y, c.pixelsAbove);
        }
      }
    });
  }
}

TEST_F(ProfileViewTest, AHeadingPastAQuarterTurnMirrorsAndReverseViewRestores) {
  struct Case {
    const char* name;
    double heading;
    bool reverseView;
    bool mirrored;
  };
  const Case cases[] = {
      {"with the line", M_PI / 2, false, false},
      {"80 degrees off", M_PI / 2 + 80 * M_PI / 180, false, false},
      {"against the line", 3 * M_PI / 2, false, true},
      {"against the line, reversed view", 3 * M_PI / 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written on every pass, since the value would otherwise carry over from the case before. The
    // vertical scale is left at its default of 2, on which the expected height depends.
    GetPavingKeys().ProfileViewReverseView.SetValue(c.reverseView ? 1 : 0, nullptr);
    Machine(70, c.heading);
    DrawHeadless(kWidth, kHeight, [&](CDC& dc) {
      CCanvasUnion canvas(&dc, CRect(0, 0, kWidth, kHeight));
      CRecordingDesignArtist artist(&canvas, GetDefaultTraceCategory());
      artist.SetLine(m_pLine);
      Seed(artist, 70);
      DrawArtist(artist, dc);
      // Read after drawing, because the reversal is worked out for the heading in force at the
      // draw.
      EXPECT_EQ(artist.IsReversed(), c.mirrored);
      // The vertex at 90 m (20 m ahead along the line's stationing, elevation 100.5) is 400 pixels
      // right of the centre, or left when mirrored; elevation 100.5 at scale 2 is 20 pixels below.
      bool found = false;
      for (const auto& run : artist.Runs(0))
        for (const CIntegerPoint& p : run.pixels)
          if (std::abs(p.x - (kWidth / 2 + (c.mirrored ? -400 : 400))) <= 1 && std::abs(p.y - (kHeight / 2 + 20)) <= 1)
            found = true;
      EXPECT_TRUE(found);
    });
  }
}

TEST_F(ProfileViewTest, CursorModeLabelsStationsAndHighAndLowPoints) {
  GetPavingKeys().ProfileViewVerticalScale.SetValue(2.0, nullptr);
  GetPavingKeys().UnitsDistance.SetValue(1, nullptr);  // metres
  auto points = std::make_shared<const CGuidanceLineViewPoints>(m_pLine);
  auto cursor = std::make_shared<CGuidanceLineViewPosition>(points, m_pLine, false);
  // Move counts from the line's start, which lies at 10 m: 10 + 65 = 75. No solution is published
  // and no handle seeded, so the reference position can come from the cursor alone.
  cursor->Move(65);  // 75 m from the grid origin, 15 m before the low point
  DrawHeadless(kWidth, kHeight, [&](CDC& dc) {
    CCanvasUnion canvas(&dc, CRect(0, 0, kWidth, kHeight));
    CRecordingDesignArtist artist(&canvas, GetDefaultTraceCategory());
    artist.SetLine(m_pLine);
    artist.SetHighLowPoints(points);
    artist.SetCursor(cursor);
    ASSERT_TRUE(artist.IsCursorMode());
    DrawArtist(artist, dc);
    // 5 cm a pixel: the interval is the first of 1, 2, 5 x 10^n wider than 80 pixels, 5 m.
    EXPECT_DOUBLE_EQ(artist.GetLabelInterval(), 5);
    const auto& labels = artist.GetStationLabels();
    ASSERT_FALSE(labels.empty());
    for (size_t i = 0; i < labels.size(); ++i) {
      const double k = labels[i].station / 5;
      // Labels must fall on whole multiples of the interval in station, not in distance from the
      // cursor; 1065 / 5 = 213 passes.
      EXPECT_NEAR(k, std::round(k), 1e-9);
      // Only labels strictly inside the 40 m the view shows.
      EXPECT_GT(labels[i].x, -200000);
      EXPECT_LT(labels[i].x, 200000);
      // Strictly rising x also proves that no station is labelled twice where two elements meet.
      if (i > 0) {
        EXPECT_GT(labels[i].x, labels[i - 1].x);
      }
    }
    // Station 1075 (an odd multiple of 5, so below the line) ends at the low point 15 m ahead:
    // the low point forces it above.
    bool lowSeen = false;
    for (const auto& label : artist.GetHighLowLabels())
      if (label.kind == 1) {
        lowSeen = true;
        EXPECT_NEAR(label.x / 10000.0, 15, 1e-3);
        EXPECT_NEAR(label.elevation, 100.5, 1e-3);
      }
    EXPECT_TRUE(lowSeen);
    // The joint's station is labelled once, by the element that ends there.
    int forcedSeen = 0;
    for (const auto& label : labels) {
      if (std::abs(label.station - 1075) < 1e-6) {
        ++forcedSeen;
        EXPECT_NEAR(label.x / 10000.0, 15, 1e-3);
        EXPECT_TRUE(label.above);
      } else if (std::abs(label.station - 1065) < 1e-6) {
        // 1065 is 213 x 5, an odd multiple with no high or low point on it, so it keeps the place
        // below the line that 1075 has to give up.
        EXPECT_FALSE(label.above);
      }
    }
    EXPECT_EQ(forcedSeen, 1);
  });
}

TEST_F(ProfileViewTest, StatesFollowTheLineTheSearchAndTheSite) {
  CTestProfileView& view = Open();
  EXPECT_EQ(view.GetStatusMode(), CProfileView::kStateNoDesign);
  EXPECT_EQ(view.GetStatusText(2), "No design\nNo profile available.");
  view.ProcessMessage(m_pLine);
  EXPECT_EQ(view.GetStatusMode(), CProfileView::kStateDrawing);
  // A search that found nothing: off design; a found element: drawing again.
  view.ProcessMessage(std::make_shared<const CBestElementResult>(m_pLine, nullptr, m_pLine->GetLineID()));
  EXPECT_EQ(view.GetStatusMode(), CProfileView::kStateOffDesign);
  EXPECT_EQ(view.GetStatusText(3), "Off design\nNo profile available.");
  view.ProcessMessage(std::make_shared<const CBestElementResult>(m_pLine, m_pLine->FindBestElement(East(70), North(50)),
                                                                 m_pLine->GetLineID()));
  EXPECT_EQ(view.GetStatusMode(), CProfileView::kStateDrawing);
  // The machine outside the plan space: state 5, left only by a new line.
  Machine(5e6);
  // Publishing the solution does not change the state by itself; the position is compared with the
  // plan space during a display cycle. At 5,000 km the machine is far beyond what 32-bit units of
  // 0.1 mm can hold, about 214 km.
  view.RunDisplayCycle();
  EXPECT_EQ(view.GetStatusMode(), CProfileView::kStateSiteLimits);
  EXPECT_EQ(view.GetStatusText(5),
            "Site limits exceeded!\nYour site is too large or your machine is not on site. Check your design and ZWJ "
            "station coordinates.");
  Machine(70);
  // The machine is back on the line, but a good position alone must not clear the message.
  view.RunDisplayCycle();
  EXPECT_EQ(view.GetStatusMode(), CProfileView::kStateSiteLimits);
  view.ProcessMessage(m_pLine);
  EXPECT_EQ(view.GetStatusMode(), CProfileView::kStateDrawing);
  // An empty main line: no design.
  view.ProcessMessage(std::make_shared<const CGuidableLine>(0));
  EXPECT_EQ(view.GetStatusMode(), CProfileView::kStateNoDesign);
}

TEST_F(ProfileViewTest, OnlyTheMainLineIsTakenAndStatesMoveOnlyFromTheirNamedStates) {
  CTestProfileView& view = Open();
  CPublishedMessages<CBestElementSearch> searches;
  EXPECT_EQ(view.GetStatusText(0), "");
  EXPECT_EQ(view.GetStatusText(1), "");
  // A search without element changes "no design" to nothing else.
  view.ProcessMessage(std::make_shared<const CBestElementResult>(m_pLine, nullptr, m_pLine->GetLineID()));
  EXPECT_EQ(view.GetStatusMode(), CProfileView::kStateNoDesign);

  // A line of another kind changes the state but is not the artist's line.
  auto offsetLine = std::make_shared<CGuidableLine>(1);
  view.ProcessMessage(std::shared_ptr<const CGuidableLine>(offsetLine));
  EXPECT_EQ(view.GetDesignArtist()->GetLine(), nullptr);
  // The artist took no line, so it has no handle to search for and asks for nothing.
  EXPECT_EQ(searches.Count(), 0u);

  view.ProcessMessage(m_pLine);
  ASSERT_EQ(view.GetDesignArtist()->GetLine(), m_pLine);
  ASSERT_EQ(searches.Count(), 1u);
  // The request names the artist's handle and line, so that the answer can be matched to whoever
  // asked.
  EXPECT_EQ(searches.Last()->m_nHandleID, static_cast<int32_t>(view.GetDesignArtist()->GetHandle()->GetID()));
  EXPECT_EQ(searches.Last()->m_nLineID, static_cast<int32_t>(m_pLine->GetLineID()));
  EXPECT_EQ(searches.Last()->m_nPointIndex, 2);

  // Off design stays off design when a line comes; only a found element ends it.
  view.ProcessMessage(std::make_shared<const CBestElementResult>(m_pLine, nullptr, m_pLine->GetLineID()));
  ASSERT_EQ(view.GetStatusMode(), CProfileView::kStateOffDesign);
  view.ProcessMessage(m_pLine);
  EXPECT_EQ(view.GetStatusMode(), CProfileView::kStateOffDesign);

  // An empty main line asks for no search.
  searches.Clear();
  view.ProcessMessage(std::make_shared<const CGuidableLine>(0));
  EXPECT_EQ(searches.Count(), 0u);
}

// The machine side-on, pitched 0.05 rad nose up at vertical scale 2 and 20 pixels a metre: its
// first figure's corners worked from the drawing transform by hand.
TEST_F(ProfileViewTest, TheMachineSymbolTurnsByTheApparentPitch) {
  class CRecordingMachineArtist : public CProfileViewMachineArtist {
   public:
    // The artist gets neither canvas nor trace category; the test hands it a device context
    // directly.
    CRecordingMachineArtist() : CProfileViewMachineArtist(nullptr, nullptr) {}
    void DrawPolygon(CDC& dc, const CIntegerPoint* pixels, int count) override {
      // Keeps the first polygon and ignores the later figures, which are still passed on and
      // drawn.
      if (m_vecFirst.empty()) m_vecFirst.assign(pixels, pixels + count);
      CProfileViewMachineArtist::DrawPolygon(dc, pixels, count);
    }
    std::vector<CIntegerPoint> m_vecFirst;
  } artist;
  auto solution = std::make_shared<C3DSolution>();
  solution->m_frames.resize(1);
  // The height scale of 2 steepens the slope: atan(2 x tan 0.05) is about 0.0998 rad. The symbol
  // is turned by that angle but not stretched, so its 1000-unit depth stays 0.25 m, or 5 pixels.
  solution->m_frames[0].m_yAxis = {0, std::cos(0.05), std::sin(0.05)};
  solution->m_points[0] = {0, 0, 101};
  artist.SetSolution(solution);
  // Elevation 101 x 2 is 202 view metres, the height of the view's centre, so the reference point
  // lands on pixel (400, 240).
  const CIntegerPoint r = PlaceOnCentredView(artist).IntegerToScreen({0, 2020000});
  DrawHeadless(kWidth, kHeight, [&](CDC& dc) { artist.Draw(dc); });
  ASSERT_EQ(artist.m_vecFirst.size(), 4u);
  // (4000, -1000), (4000, 0), (0, 0), (0, -1000) land 20.40, 2.98 / 19.90, -1.99 / 0, 0 / 0.50, 4.98
  // pixels from the reference point, each coordinate truncated toward zero.
  ASSERT_EQ(r.x, 400);
  ASSERT_EQ(r.y, 240);
  EXPECT_EQ(artist.m_vecFirst, (std::vector<CIntegerPoint>{{420, 242}, {419, 238}, {400, 240}, {400, 244}}));
}

TEST_F(ProfileViewTest, ViewSettingsDefaultsAndLimits) {
  CPavingKeys& k = GetPavingKeys();
  // The defaults are read before anything is written, as the loop below changes these same keys.
  EXPECT_EQ(k.ProfileViewReverseView.GetValue(), 0);
  EXPECT_EQ(k.ProfileViewVerticalScale.GetValue(), 2.0);
  EXPECT_EQ(k.ProfileViewAutoPanMargin.GetValue(), 0.05);
  EXPECT_EQ(k.ProfileViewDefaultZoom.GetValue(), 25.0);
  EXPECT_EQ(k.ProfileViewZoomMargin.GetValue(), 0.05);
  struct CCase {
    store::CKeyID<double>* m_pKey;
    double m_dBelow, m_dAbove;
  };
  const CCase cases[] = {{&k.ProfileViewVerticalScale, 0.5, 10.5},
                         {&k.ProfileViewAutoPanMargin, -0.1, 1.5},
                         {&k.ProfileViewDefaultZoom, 0.5, 101},
                         {&k.ProfileViewZoomMargin, -0.1, 1.5}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_pKey->GetName());
    c.m_pKey->SetValue(c.m_dBelow, nullptr);
    // Asks no more than that an out-of-range value is not stored; it does not settle whether the
    // key keeps its old value or moves to the limit.
    EXPECT_NE(c.m_pKey->GetValue(), c.m_dBelow);
    c.m_pKey->SetValue(c.m_dAbove, nullptr);
    EXPECT_NE(c.m_pKey->GetValue(), c.m_dAbove);
  }
}

TEST_F(ProfileViewTest, TheKerbMachineSideOnAndItsReferencePoint) {
  const CKerbAndGutterProfile symbol;
  EXPECT_EQ(symbol.GetSize(), 4000);
  EXPECT_EQ(symbol.GetReferenceLength(), 300);
  ASSERT_EQ(symbol.GetFigureCount(), 3);
  // Points are x, y pairs. The body is 1 m long and 0.25 m deep, with a 0.1 m square at its rear
  // and a thin strip along the rest of its top. The figures overlap, so their order decides which
  // colour shows.
  const std::vector<std::vector<int>> points = {{4000, -1000, 4000, 0, 0, 0, 0, -1000},
                                                {400, -400, 400, 0, 0, 0, 0, -400},
                                                {4000, -100, 4000, 0, 400, 0, 400, -100}};
  const int fills[] = {10, 9, 0};
  for (int f = 0; f < 3; ++f) {
    ASSERT_EQ(symbol.GetPointCount(f), 4);
    EXPECT_EQ(std::vector<int>(symbol.GetPoints(f), symbol.GetPoints(f) + 8), points[f]) << f;
    int pen = -1, fill = -1;
    EXPECT_TRUE(symbol.GetColours(f, pen, fill));
    EXPECT_EQ(pen, 0);
    EXPECT_EQ(fill, fills[f]);
    EXPECT_EQ(symbol.GetFigureName(f), "unamed_figure");
  }

  CTestProfileView& view = Open();
  // Starts from non-zero values so the test can tell a written zero from an untouched argument.
  double x = 1, y = 1;
  view.GetMachineArtist()->GetReferencePoint(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0) << "no solution";
  GetPavingKeys().ProfileViewVerticalScale.SetValue(3.0, nullptr);
  auto solution = std::make_shared<C3DSolution>();
  solution->m_points[0] = {East(10), North(50), 101.5};
  view.GetMachineArtist()->SetSolution(solution);
  view.GetMachineArtist()->GetReferencePoint(x, y);
  EXPECT_EQ(x, 0);
  // 101.5 x 3 = 304.5. The easting has no effect, because x is measured from the reference
  // position itself, and the scale is the one set after the view was opened.
  EXPECT_DOUBLE_EQ(y, 304.5);
}

TEST_F(ProfileViewTest, AHeldF8ZoomsToExtentsAndItsReleaseDoesNotZoomOut) {
  CTestProfileView& view = Open();
  view.ProcessMessage(m_pLine);
  Machine(70);
  view.RunDisplayCycle();
  // Converts to double before subtracting, so a very wide view cannot overflow the 32-bit
  // coordinates.
  const auto width = [&] { return double(view.GetRequestedView().right) - view.GetRequestedView().left; };
  Event(CProfileView::kKeyHeld, CProfileView::kKeyF8);
  const double extents = width();
  // The release that ends a hold belongs to that hold and is swallowed; the next release, with no
  // hold before it, counts as a short press.
  Event(CProfileView::kKeyReleased, CProfileView::kKeyF8);
  EXPECT_EQ(width(), extents);
  // A short press zooms out.
  Event(CProfileView::kKeyReleased, CProfileView::kKeyF8);
  EXPECT_GT(width(), extents);
  // F7 held: the machine at the default zoom, 25 m wide.
  Event(CProfileView::kKeyHeld, CProfileView::kKeyF7);
  Event(CProfileView::kKeyReleased, CProfileView::kKeyF7);
  // The default zoom is a full width: 12.5 m each side of the machine makes 25 m.
  EXPECT_NEAR(width() / 10000, 25, 0.01);
}

// The guidance-line view's dialog reaches the profile over the bus: its position puts the
// profile in cursor mode at the cursor's place, and the null position (the dialog closed) hands
// the profile back to the machine.
TEST_F(ProfileViewTest, TheGuidanceLineViewCursorReachesTheProfileOverTheBus) {
  CTestProfileView& view = Open(false);
  view.ProcessMessage(m_pLine);
  auto points = std::make_shared<const CGuidanceLineViewPoints>(m_pLine);
  auto cursor = std::make_shared<CGuidanceLineViewPosition>(points, m_pLine, false);
  // 10 + 60 = 70 m, halfway along the element from 50 to 90 m, where the elevation falls from 101
  // to 100.5 and is therefore 100.75.
  cursor->Move(60);
  view.OnSubscribe();  // as its thread does when it starts
  (new CMessage<CGuidanceLineViewPoints>(points))->Publish();
  (new CMessage<CGuidanceLineViewPosition>(std::shared_ptr<const CGuidanceLineViewPosition>(cursor)))->Publish();
  // A zero wait handles what is already queued and returns, so both messages must be published
  // before this call.
  view.WaitAndProcessMessages(0);
  ASSERT_TRUE(view.GetDesignArtist()->IsCursorMode());
  double elevation = 0;
  ASSERT_TRUE(view.GetDesignArtist()->GetReferenceElevation(elevation));
  const CGuidanceLineViewState state = cursor->GetPosition();
  ASSERT_NE(state.m_pElement, nullptr);
  EXPECT_NEAR(elevation,
              state.m_pElement->GetStartElevation() +
                  state.m_dFraction * (state.m_pElement->GetEndElevation() - state.m_pElement->GetStartElevation()),
              1e-9);
  (new CMessage<CGuidanceLineViewPosition>(std::shared_ptr<const CGuidanceLineViewPosition>()))->Publish();
  view.WaitAndProcessMessages(0);
  EXPECT_FALSE(view.GetDesignArtist()->IsCursorMode());
  // Pairs with the OnSubscribe above and must run before TearDown destroys the view, as no thread
  // is there to do it.
  view.OnUnsubscribe();
}

// The paving screen (480 x 234) and the larger screen the plan view is also drawn at.
TEST_F(ProfileViewTest, ScreenshotsAtThePavingScreenSizes) {
  GetPavingKeys().VertOffset.SetValue(0.1, nullptr);
  GetPavingKeys().UnitsDistance.SetValue(1, nullptr);
  struct Size {
    int width, height;
    const char* picture;
  };
  for (const Size size :
       {Size{kWidth, kHeight, "profileview-800x480.png"}, Size{480, 234, "profileview-480x234.png"}}) {
    SCOPED_TRACE(size.picture);
    host::testing::CScreenSizeForTest screen{size.width, size.height};
    // Open stores a new device context over the old handle, so the one from the previous pass is
    // released here first.
    if (m_hControl) host::DeleteScreenDC(m_hControl);
    CTestProfileView& view = Open(false, size.width, size.height);
    view.ProcessMessage(m_pLine);
    auto points = std::make_shared<const CGuidanceLineViewPoints>(m_pLine);
    view.ProcessMessage(points);
    Seed(*view.GetDesignArtist(), 70);
    // Puts the machine on the design elevation at 70 m, 100.75, and turns it slightly off the
    // line's direction.
    Machine(70, M_PI / 2 + 0.02, 100.75);
    // The height is 100.75 x 2 = 201.5 view metres, which centres the picture on the machine.
    view.CentreOn(0, 201.5, 12);
    auto cursor = std::make_shared<CGuidanceLineViewPosition>(points, m_pLine, false);
    cursor->Move(60);
    view.SetGuidanceLineViewPosition(cursor);
    // No display cycle runs in this test, so the machine artist is given the published solution by
    // hand.
    view.GetMachineArtist()->SetSolution(KeepLatestMessage::GetLatest<C3DSolution>(1000).Get());
    view.RedrawIfRequired();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/guidance/" + size.picture);
    // Destroys the view before the next pass deletes its device context, and before Open builds a
    // second one while the first still exists.
    m_pView.reset();
  }
}

}  // namespace
}  // namespace kavren
