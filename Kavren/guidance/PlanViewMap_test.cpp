#include "Kavren/guidance/PlanViewMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Kavren/guidance/DesignLoaderThread.h"
#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "Kavren/guidance/GuidanceLineViewPosition.h"
#include "Kavren/guidance/testing/PavingDesigns.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/DisplayWindow.h"
#include "SharedLib/ui/GraphicalScreenWindowMessage.h"
#include "SharedLib/ui/WindowManager.h"
#include "devices/iomanager/TamsoInfo.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenColours.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"
#include "settings/AppSettings.h"
#include "settings/testing/KeyRangeExpectations.h"

namespace kavren {
namespace {

using testing::kPlaneOriginE;
using testing::kPlaneOriginN;
using testing::LineworkDesign;
using testing::PolylineStream;

constexpr int kWidth = 800;
constexpr int kHeight = 480;

// The map without its own thread: the tests run its handlers and display cycles themselves.
class CTestPlanViewMap : public CPlanViewMap {
 public:
  using CPlanViewMap::CPlanViewMap;
  void ThreadBody() override {}
};

double East(double metres) { return kPlaneOriginE + metres; }
double North(double metres) { return kPlaneOriginN + metres; }

// The kerb design (two named alignments and a tile line inside 200 m square), a kerb-and-gutter
// machine on alignment 1 heading east, drawn on a map of the paving screen's size.
class PlanViewMapTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_pStore = std::make_unique<store::CAppSettings>();
    DeclareKeys(*m_pStore);
    GetPavingKeys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
    GetLatestValueStore();
    ClearLatestValues();
    m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    WriteHost("Data/Kerb/kerb.JXL",
              LineworkDesign({{1, 0, "Kerb"}, {2, 0, "Back"}},
                             {{"ALIGNMENT-1.LWK", PolylineStream({{10, 50, 1000, 100.1}, {190, 50, 1180, 103.7}}, 1)},
                              {"ALIGNMENT-2.LWK", PolylineStream({{10, 80, 0, 100}, {190, 80, 180, 100}}, 2)},
                              {"0X0.LWK", PolylineStream({{20, 20, 0, 100}, {40, 20, 20, 100}})}}));
  }
  void TearDown() override {
    m_pManaged.reset();
    if (m_parent.m_hWnd) m_parent.DestroyWindow();
    m_pMap.reset();
    if (m_hControl) host::DeleteScreenDC(m_hControl);
    CloseHandle(m_hStart);
    DeleteLatestValueStore();
    ClearLatestValues();
    ReleasePavingKeys(*m_pStore);
    m_pStore.reset();
    CTempRootTest::TearDown();
  }

  // The map drawing onto the screen image; with `shown` its window is on the run screen too, so
  // that it takes keys.
  CTestPlanViewMap& Open(bool shown = true) {
    m_pMap = std::make_unique<CTestPlanViewMap>(m_hStart);
    m_pMap->SetSize(kWidth, kHeight);
    EXPECT_TRUE(m_pMap->InitialiseCanvas());
    m_hControl = host::CreateScreenDC(POINT{0, 0}, nullptr);
    m_pMap->OnScreenWindowMessage(m_hControl, CRect(0, 0, kWidth, kHeight));
    if (shown) {
      m_parent.CreateEx(0, nullptr, "Main", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
      m_pManaged.reset(m_pMap->CreateManagedWindow(&m_parent, false));
      m_pManaged->ShowWindow(SW_SHOW);
    }
    return *m_pMap;
  }
  // Loads the design and hands the map what the loader publishes: the space, then the stores.
  void LoadDesign() {
    CPublishedMessages<CGraphicalEntityStoreMessage> stores;
    CPublishedMessages<CPlanViewMapIntegerSpace> spaces;
    CDesignLoaderThread loader(nullptr, SDesignLoaderSources{[] { return std::string("\\Data"); }, nullptr, nullptr});
    loader.ProcessMessage(
        std::make_shared<const CLoadDesignMessage>("\\Data\\Kerb\\kerb.JXL", CLoadDesignMessage::eWithoutHandshake, 9));
    m_pMap->ProcessMessage(std::make_shared<const CPlanViewMapIntegerSpace>(loader.GetIntegerSpace()));
    for (const auto& store : stores.All()) m_pMap->ProcessMessage(store);
  }
  // Named alignment 1 chosen and its line built; the line-view points of that line go to the map.
  std::shared_ptr<const CGuidanceLineViewPoints> ShowTheAlignmentsPoints(std::shared_ptr<const CGuidableLine>* line) {
    CPublishedMessages<CGuidableLine> lines;
    m_pMap->GetLineworkArtist()->SelectNamedAlignment(1);
    m_pMap->GetLineworkArtist()->BuildAndPublish();
    *line = lines.Last();
    auto points = std::make_shared<const CGuidanceLineViewPoints>(*line);
    m_pMap->ProcessMessage(points);
    return points;
  }
  // A kerb-and-gutter solution at (x, y) metres from the grid origin, heading east.
  void Machine(double x, double y, double heading = M_PI / 2) {
    auto solution = std::make_shared<C3DSolution>();
    solution->m_frames.resize(1);
    CMachineFrame& frame = solution->m_frames[0];
    frame.m_origin = {East(x), North(y), 100};
    frame.m_xAxis = {std::cos(heading), -std::sin(heading), 0};
    frame.m_yAxis = {std::sin(heading), std::cos(heading), 0};
    frame.m_zAxis = {0, 0, 1};
    solution->m_points[0] = frame.m_origin;
    solution->m_dHeading = heading;
    (new CMessage<C3DSolution>(std::shared_ptr<const C3DSolution>(std::move(solution))))->Publish();
  }
  void Event(unsigned event, unsigned parameter = 0) {
    m_pMap->ProcessMessage(
        std::make_shared<const CPlanViewUIEvent>(CPlanViewUIEvent{static_cast<ESimpleUIEvent>(event), parameter}));
  }
  void Screen(int mode, bool attach = true) {
    auto message = std::make_shared<CGraphicalScreenWindowMessage>();
    message->m_nScreenId = 0;
    message->m_hDC = attach ? m_hControl : nullptr;
    message->m_nRight = kWidth;
    message->m_nBottom = kHeight;
    message->m_nParameter = mode;
    m_pMap->ProcessMessage(std::shared_ptr<const CGraphicalScreenWindowMessage>(std::move(message)));
  }
  static double Width(const CIntegerRect& rect) { return (double(rect.right) - rect.left) / 10000; }
  CIntegerPoint At(double x, double y) const { return m_pMap->GetIntegerSpace().WorldToInteger(East(x), North(y)); }

  std::unique_ptr<store::CAppSettings> m_pStore;
  CDrivenTickClock m_clock;
  host::testing::CScreenSizeForTest m_screen{kWidth, kHeight};
  HANDLE m_hStart = nullptr;
  HDC m_hControl = nullptr;
  std::unique_ptr<CTestPlanViewMap> m_pMap;
  CWnd m_parent;
  std::unique_ptr<CManagedWindow> m_pManaged;
};

TEST_F(PlanViewMapTest, F7AndF8HeldOrPressedAndArrowsPan) {
  CTestPlanViewMap& map = Open();
  LoadDesign();
  map.ProcessMessage(std::make_shared<const CCalibrationMeasureupSolution>());
  map.SetView(CIntegerRect::FromCorners(At(0, 0), At(200, 200)));
  Machine(100, 50);

  // F7 held: centred on the machine at the default zoom (15 m wide); its release is no zoom step.
  Event(CPlanViewMap::kKeyHeld, CPlanViewMap::kKeyF7);
  Event(CPlanViewMap::kKeyReleased, CPlanViewMap::kKeyF7);
  const CIntegerRect centred = map.GetRequestedView();
  EXPECT_NEAR(Width(centred), 15, 0.01);
  EXPECT_NEAR(centred.GetCentre().x, At(100, 50).x, 2);
  // F7 pressed briefly: one zoom-in step.
  Event(CPlanViewMap::kKeyReleased, CPlanViewMap::kKeyF7);
  EXPECT_LT(Width(map.GetRequestedView()), 15);
  // F8 held: everything drawn, widened by 1.04 and twice the zoom margin.
  Event(CPlanViewMap::kKeyHeld, CPlanViewMap::kKeyF8);
  Event(CPlanViewMap::kKeyReleased, CPlanViewMap::kKeyF8);
  EXPECT_NEAR(Width(map.GetRequestedView()), 180 * (1.04 + 2 * 0.1), 1);
  // An arrow pans by a quarter of the view.
  const CIntegerRect before = map.GetRequestedView();
  Event(CPlanViewMap::kKeyReleased, 39);
  EXPECT_NEAR((double(map.GetRequestedView().left) - before.left) / 10000, Width(before) / 4, 0.5);

  // With a dialog open over the run screen its keys are the dialog's: the map neither pans nor
  // zooms; once it closes the map takes them again.
  WindowStackEntry application, dialog;
  CQM_WindowManager::AppendWindow(&application, nullptr, eWindowKindApplication);
  CQM_WindowManager::AppendWindow(&dialog, nullptr, eWindowKindSoftkeyDialog);
  const CIntegerRect underDialog = map.GetRequestedView();
  for (const auto& [event, key] : {std::pair{CPlanViewMap::kKeyReleased, 39u},
                                   {CPlanViewMap::kKeyReleased, 40u},
                                   {CPlanViewMap::kKeyReleased, CPlanViewMap::kKeyF7},
                                   {CPlanViewMap::kKeyHeld, CPlanViewMap::kKeyF8}}) {
    Event(event, key);
    EXPECT_EQ(map.GetRequestedView().left, underDialog.left) << event << " " << key;
    EXPECT_EQ(map.GetRequestedView().right, underDialog.right) << event << " " << key;
    EXPECT_EQ(map.GetRequestedView().top, underDialog.top) << event << " " << key;
  }
  CQM_WindowManager::RemoveWindow(&dialog);
  const CIntegerRect closed = map.GetRequestedView();
  Event(CPlanViewMap::kKeyReleased, 39);
  EXPECT_NE(map.GetRequestedView().left, closed.left);
  CQM_WindowManager::RemoveWindow(&application);
}

TEST_F(PlanViewMapTest, SelectionModeMovesTheCrossHairAndDetachRestoresTheView) {
  CTestPlanViewMap& map = Open();
  LoadDesign();
  const CIntegerRect runScreen = CIntegerRect::FromCorners(At(90, 40), At(110, 60));
  map.SetView(runScreen);

  Screen(CPlanViewMap::eSelectionMode);
  EXPECT_TRUE(map.IsAttached());
  ASSERT_TRUE(map.GetSelectionArtist()->IsVisible());
  EXPECT_TRUE(map.GetLineworkArtist()->GetSelectionStyle());
  EXPECT_FALSE(map.GetZWJArtist()->IsVisible());
  // The view shows the linework (180 m by 60 m) widened by 1.04; the cross-hair at its centre.
  EXPECT_NEAR(Width(map.GetRequestedView()), 180 * 1.04, 0.5);
  EXPECT_NEAR(map.GetSelectionArtist()->GetCursorX(), East(100), 0.01);
  EXPECT_NEAR(map.GetSelectionArtist()->GetCursorY(), North(50), 0.01);

  // Arrows move the cross-hair, not the view.
  const CIntegerRect attached = map.GetRequestedView();
  Event(CKavrenGraphicalSelectionArtist::kArrowPressed, 39);
  EXPECT_EQ(map.GetSelectionArtist()->GetVelocityX(), 1);
  Event(CKavrenGraphicalSelectionArtist::kArrowReleased, 39);
  EXPECT_EQ(map.GetSelectionArtist()->GetVelocityX(), 0);
  EXPECT_EQ(map.GetRequestedView().left, attached.left);

  // Event 32 selects the alignment nearest the cross-hair and records how.
  Event(CPlanViewMap::kSelectAtCrossHairRestricted);
  EXPECT_NE(map.GetLineworkArtist()->GetSelectedLine(), nullptr);
  EXPECT_EQ(static_cast<int>(GetPavingKeys().SelectLineMethod.GetValue()), 2);
  // The press moves the cross-hair by its first pixel at once.
  EXPECT_NEAR(GetPavingKeys().SelectionCoord.GetValue().x, East(100), 0.5);
  Event(CPlanViewMap::kSelectNamedAlignment, 2);
  EXPECT_EQ(GetPavingKeys().SelectedNamedAlignment.GetValue(), 2);

  Screen(0, false);
  EXPECT_FALSE(map.IsAttached());
  EXPECT_FALSE(map.GetSelectionArtist()->IsVisible());
  EXPECT_TRUE(map.GetZWJArtist()->IsVisible());
  const CIntegerRect restored = map.GetRequestedView();
  EXPECT_EQ(restored.left, runScreen.left);
  EXPECT_EQ(restored.top, runScreen.top);
  EXPECT_EQ(restored.right, runScreen.right);
  EXPECT_EQ(restored.bottom, runScreen.bottom);
}

TEST_F(PlanViewMapTest, SettingsMachinePointMarginsAndSelectionMethods) {
  CPavingKeys& k = GetPavingKeys();
  EXPECT_EQ(k.PlanViewEnableRotation.GetDefault(), 1);
  EXPECT_EQ(k.PlanViewEnableAutoPan.GetDefault(), 1);
  ExpectKeyDefaultAndRange(k.PlanViewAutoPanMargin, 0.1, 0.0, 1.0, 0.01);
  ExpectKeyDefaultAndRange(k.PlanViewDefaultZoom, 15.0, 1.0, 100.0, 0.01);
  ExpectKeyDefaultAndRange(k.PlanViewZoomMargin, 0.1, 0.0, 1.0, 0.01);

  // The machine point: the paver's reference point 16, else the machine frame's origin.
  C3DSolution solution;
  solution.m_points[16] = {3, 4, 5};
  solution.m_frames.resize(1);
  solution.m_frames[0].m_origin = {7, 8, 9};
  double x = 0, y = 0;
  CPlanViewMap::GetMachinePoint(&solution, ePaver, x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  CPlanViewMap::GetMachinePoint(&solution, eKerbAndGutterMachine, x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  CPlanViewMap::GetMachinePoint(nullptr, ePaver, x, y);
  EXPECT_EQ(x, 1e308);
  EXPECT_EQ(y, 1e308);

  k.PlanViewAutoPanMargin.SetValue(0.2, nullptr);
  CTestPlanViewMap& map = Open();
  EXPECT_EQ(map.GetThreadName(), "PlanViewMap");
  EXPECT_EQ(map.GetThreadNumber(), 51u);
  EXPECT_EQ(map.GetStatusText(0), "");
  EXPECT_EQ(map.GetStatusText(3), "");
  LoadDesign();
  EXPECT_EQ(map.GetAutoPanMargin(), 0.2);
  Screen(CPlanViewMap::eProfileInset);
  EXPECT_EQ(map.GetAutoPanMargin(), 0.3);
  EXPECT_TRUE(map.IsAutoPanAllowed()) << "the profile inset follows the machine whatever the setting";
  Screen(0, false);
  EXPECT_EQ(map.GetAutoPanMargin(), 0.2);

  Event(CPlanViewMap::kSelectNamedAlignment, 1);
  EXPECT_EQ(static_cast<int>(k.SelectLineMethod.GetValue()), 1);
  EXPECT_EQ(k.SelectedNamedAlignment.GetValue(), 1);
  Event(CPlanViewMap::kClearSelection);
  EXPECT_EQ(static_cast<int>(k.SelectLineMethod.GetValue()), 0);
  EXPECT_EQ(map.GetLineworkArtist()->GetSelectedLine(), nullptr);
}

TEST_F(PlanViewMapTest, AFastShutdownSavesTheExtentEvenWithoutAPosition) {
  CTestPlanViewMap& map = Open(false);
  LoadDesign();
  map.LoadStoredExtent();
  ASSERT_TRUE(map.HasNoStoredExtent());
  map.SetView(CIntegerRect::FromCorners(At(90, 40), At(110, 60)));
  map.OnFastSystemShutdown(GetCurrentTickCount());
  const CIntegerRect view = map.GetRequestedView();
  EXPECT_EQ(GetPavingKeys().PlanViewZoomExtentBottomRight.GetValue().x, view.left);
  EXPECT_EQ(GetPavingKeys().PlanViewZoomExtentBottomRight.GetValue().y, view.bottom);
  EXPECT_EQ(GetPavingKeys().PlanViewZoomExtentTopLeft.GetValue().x, view.right);
  EXPECT_EQ(GetPavingKeys().PlanViewZoomExtentTopLeft.GetValue().y, view.top);
}

TEST_F(PlanViewMapTest, StoredExtentCases) {
  struct Case {
    const char* name;
    C3DCoord bottomRight, topLeft;
    bool stored;
  };
  const C3DCoord none{1e308, 1e308, 1e308};
  const Case cases[] = {
      {"null coordinates", none, none, false},
      {"all zero", {0, 0, 0}, {0, 0, 0}, false},
      {"a view", {-100000, -50000, 0}, {100000, 50000, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetPavingKeys().PlanViewZoomExtentBottomRight.SetValue(c.bottomRight, nullptr);
    GetPavingKeys().PlanViewZoomExtentTopLeft.SetValue(c.topLeft, nullptr);
    CTestPlanViewMap& map = Open(false);
    LoadDesign();
    map.ProcessMessage(std::make_shared<const CCalibrationMeasureupSolution>());
    map.LoadStoredExtent();
    EXPECT_EQ(map.HasNoStoredExtent(), !c.stored);
    if (c.stored) {
      EXPECT_NEAR(Width(map.GetRequestedView()), 20, 0.01);
    }
    // The first fresh machine position centres the view on it at the default zoom, once.
    GetPavingKeys().PlanViewEnableAutoPan.SetValue(0, nullptr);
    GetPavingKeys().PlanViewEnableRotation.SetValue(0, nullptr);
    Machine(60, 50);
    map.RunDisplayCycle();
    EXPECT_FALSE(map.HasNoStoredExtent());
    EXPECT_NEAR(Width(map.GetRequestedView()), c.stored ? 20 : 15, 0.01);
    // Saved as opposite corners: (left, bottom) and (right, top).
    map.SaveViewExtent();
    const CIntegerRect view = map.GetRequestedView();
    EXPECT_EQ(GetPavingKeys().PlanViewZoomExtentBottomRight.GetValue().x, view.left);
    EXPECT_EQ(GetPavingKeys().PlanViewZoomExtentBottomRight.GetValue().y, view.bottom);
    EXPECT_EQ(GetPavingKeys().PlanViewZoomExtentTopLeft.GetValue().x, view.right);
    EXPECT_EQ(GetPavingKeys().PlanViewZoomExtentTopLeft.GetValue().y, view.top);
    m_pMap.reset();
    host::DeleteScreenDC(m_hControl);
    m_hControl = nullptr;
  }
}

TEST_F(PlanViewMapTest, SiteLimitsStaleSolutionsAndTheTotalStation) {
  CTestPlanViewMap& map = Open(false);
  LoadDesign();
  map.ProcessMessage(std::make_shared<const CCalibrationMeasureupSolution>());
  // A machine far outside the space: status 5 with its text; back inside: the picture again.
  Machine(5e6, 0);
  map.RunDisplayCycle();
  EXPECT_EQ(map.GetStatusMode(), CPlanViewMap::kStatusSiteLimits);
  EXPECT_EQ(map.GetStatusText(5),
            "Site limits exceeded!\nYour site is too large or your machine is not on site. Check your design and ZWJ "
            "station coordinates.");
  Machine(100, 50);
  map.RunDisplayCycle();
  EXPECT_EQ(map.GetStatusMode(), 0);
  EXPECT_NE(map.GetMachineArtist()->GetSolution(), nullptr);
  // A solution older than a second is not followed.
  const auto followed = map.GetMachineArtist()->GetSolution();
  Machine(120, 50);
  m_clock.Advance(1500);
  map.RunDisplayCycle();
  EXPECT_EQ(map.GetMachineArtist()->GetSolution(), followed);

  // The total station: drawn in the space; leaving it logs once.
  CTraceCapture trace;
  CTamsoInfo info;
  info.m_aBlock1[0] = East(90);
  info.m_aBlock1[1] = North(40);
  map.ProcessMessage(std::make_shared<const CTamsoInfo>(info));
  EXPECT_TRUE(map.GetZWJArtist()->IsInSpace());
  info.m_aBlock1[0] = East(9e6);
  map.ProcessMessage(std::make_shared<const CTamsoInfo>(info));
  info.m_aBlock1[1] = North(1);
  map.ProcessMessage(std::make_shared<const CTamsoInfo>(info));
  EXPECT_FALSE(map.GetZWJArtist()->IsInSpace());
  EXPECT_EQ(trace.Count("does not fit in integer space, it cannot be displayed"), 1u);
  map.ProcessMessage(std::shared_ptr<const CGraphicalEntityStoreMessage>());
  EXPECT_TRUE(trace.Contains("PlanViewMap: Received a NULL GraphicalEntityStoreMessage!"));
}

TEST_F(PlanViewMapTest, TheGuidanceLineViewPlanFollowsItsCursor) {
  CTestPlanViewMap& map = Open(false);
  LoadDesign();
  std::shared_ptr<const CGuidableLine> line;
  auto points = ShowTheAlignmentsPoints(&line);
  Screen(CPlanViewMap::eLineViewPlan);
  EXPECT_TRUE(map.GetPointsArtist()->IsVisible());
  EXPECT_FALSE(map.GetCursorArtist()->IsVisible());
  map.SetView(CIntegerRect::FromCorners(At(0, 40), At(20, 60)));

  auto position = std::make_shared<CGuidanceLineViewPosition>(points, line, false);
  map.SetGuidanceLineViewPosition(position);
  EXPECT_TRUE(map.GetCursorArtist()->IsVisible());
  // Travelling 150 m along the line takes the cursor out of the view: the view pans after it.
  position->Move(150);
  map.RunDisplayCycle();
  const CIntegerPoint cursor = map.GetCursorArtist()->GetPoint();
  EXPECT_NEAR(cursor.x, At(160, 50).x, 10);
  const CIntegerRect view = map.GetRequestedView();
  EXPECT_TRUE(cursor.x > view.left && cursor.x < view.right);
  map.SetGuidanceLineViewPosition(nullptr);
  EXPECT_FALSE(map.GetCursorArtist()->IsVisible());
  Screen(0, false);
  EXPECT_FALSE(map.GetPointsArtist()->IsVisible());
}

// The line keeps the integer space it was built in; when the machine grows the plan's space the
// high point is still drawn where the line has it.
TEST_F(PlanViewMapTest, TheHighPointStaysOnTheLineWhenThePlanSpaceMoves) {
  WriteHost("Data/Kerb/kerb.JXL",
            LineworkDesign({{1, 0, "Kerb"}},
                           {{"ALIGNMENT-1.LWK",
                             PolylineStream({{10, 50, 1000, 100}, {100, 50, 1090, 102}, {190, 50, 1180, 100}}, 1)}}));
  CTestPlanViewMap& map = Open(false);
  LoadDesign();
  std::shared_ptr<const CGuidableLine> line;
  ASSERT_EQ(ShowTheAlignmentsPoints(&line)->GetSize(), 1u);
  Screen(CPlanViewMap::eLineViewPlan);
  // Blue just above the point (100, 50): inside the diamond, clear of the line itself.
  const auto blueAtHighPoint = [&] {
    map.SetView(CIntegerRect::FromCorners(At(80, 35), At(120, 70)));
    map.RunDisplayCycle();
    const CIntegerPoint p = map.GetViewport().IntegerToScreen(At(100, 50));
    const std::vector<COLORREF> screen = host::testing::ScreenColours();
    return screen[static_cast<size_t>(p.y - 3) * kWidth + static_cast<size_t>(p.x)] == RGB(0, 0, 255);
  };
  EXPECT_TRUE(blueAtHighPoint());
  const CIntegerSpace before = map.GetIntegerSpace();
  map.ProcessMessage(std::make_shared<const CPlanViewMapIntegerSpace>(
      CIntegerSpace(before.GetOriginX() - 1000, before.GetOriginY() + 500)));
  EXPECT_TRUE(blueAtHighPoint()) << "in the moved space";
}

// The guidance-line view's dialog reaches the map over the bus: the line's points, then the
// position it travels with, and the null position when it closes.
TEST_F(PlanViewMapTest, TheGuidanceLineViewReachesTheMapOverTheBus) {
  CTestPlanViewMap& map = Open(false);
  LoadDesign();
  CPublishedMessages<CGuidableLine> lines;
  map.GetLineworkArtist()->SelectNamedAlignment(1);
  map.GetLineworkArtist()->BuildAndPublish();
  auto points = std::make_shared<const CGuidanceLineViewPoints>(lines.Last());
  map.OnSubscribe();  // as its thread does when it starts
  (new CMessage<CGuidanceLineViewPoints>(points))->Publish();
  (new CMessage<CGuidanceLineViewPosition>(
       std::make_shared<const CGuidanceLineViewPosition>(points, lines.Last(), false)))
      ->Publish();
  map.WaitAndProcessMessages(0);
  EXPECT_EQ(map.GetPointsArtist()->GetPoints(), points);
  EXPECT_TRUE(map.GetCursorArtist()->HasPosition());
  (new CMessage<CGuidanceLineViewPosition>(std::shared_ptr<const CGuidanceLineViewPosition>()))->Publish();
  map.WaitAndProcessMessages(0);
  EXPECT_FALSE(map.GetCursorArtist()->HasPosition());
  map.OnUnsubscribe();
}

// On a paver the view follows the whole machine, not only the point it follows by: a paver whose
// followed screed end stands well inside the picture while its body, 4.7 m long ahead of the
// screed, reaches past the picture's edge is brought back into the picture whole.
TEST_F(PlanViewMapTest, ThePlanViewKeepsTheWholePaverInThePicture) {
  CPavingKeys& keys = GetPavingKeys();
  keys.MachineType.SetValue(ePaver, nullptr);
  keys.PaverMastSelected.SetValue(1, nullptr);
  keys.PaverDistanceBetweenOuterEdgesOfTowArms.SetValue(3.2, nullptr);
  keys.PaverScreedWidth.SetValue(3.5, nullptr);
  keys.PaverLeftMast.MastCentreInToOuterEdgeOfTowArm.SetValue(0.3, nullptr);
  keys.PaverLeftMast.MastCentreInFromSidePlate.SetValue(0.2, nullptr);
  keys.PlanViewEnableRotation.SetValue(0, nullptr);
  CTestPlanViewMap& map = Open(false);
  LoadDesign();
  // Heading north with the left screed end at (100, 50): the body spans 100.4 to 103.8 east and
  // 50 to 54.7 north.
  const auto paver = [](double north) {
    auto solution = std::make_shared<C3DSolution>();
    solution->m_frames.resize(3);
    for (CMachineFrame& frame : solution->m_frames) {
      frame.m_origin = {East(100), North(north), 100};
      frame.m_xAxis = {1, 0, 0};
      frame.m_yAxis = {0, 1, 0};
      frame.m_zAxis = {0, 0, 1};
    }
    solution->m_points[4] = solution->m_points[16] = {East(100), North(north), 100};
    solution->m_dHeading = 0;
    (new CMessage<C3DSolution>(std::shared_ptr<const C3DSolution>(std::move(solution))))->Publish();
  };
  const auto shown = [&map, this](double x, double y) {
    const CIntegerPoint pixel = map.GetViewport().IntegerToScreen(At(x, y));
    return pixel.x >= 0 && pixel.x <= kWidth && pixel.y >= 0 && pixel.y <= kHeight;
  };
  struct SCase {
    const char* name;
    double viewNorth;  // the view's centre, 20 m wide (12 m high)
    bool moves;
  };
  for (const SCase& c : {SCase{"the front past the top edge", 48, true}, SCase{"the paver inside", 51, false}}) {
    SCOPED_TRACE(c.name);
    map.SetView(CIntegerRect::FromCorners(At(90, c.viewNorth - 6), At(110, c.viewNorth + 6)));
    const CIntegerPoint before = map.GetRequestedView().GetCentre();
    ASSERT_TRUE(shown(100, 50)) << "the screed end is in the picture";
    paver(50);
    map.RunDisplayCycle();
    for (const auto& [x, y] :
         {std::pair{100.4, 50.0}, std::pair{103.8, 50.0}, std::pair{100.4, 54.7}, std::pair{103.8, 54.7}})
      EXPECT_TRUE(shown(x, y)) << x << ", " << y;
    const CIntegerPoint after = map.GetRequestedView().GetCentre();
    EXPECT_EQ(after.x != before.x || after.y != before.y, c.moves);
  }
}

TEST_F(PlanViewMapTest, ScreenshotAt800x480) {
  CTestPlanViewMap& map = Open(false);
  LoadDesign();
  auto calibration = std::make_shared<CCalibrationMeasureupSolution>();
  calibration->m_moldExit = {0.5, 0, 0};
  map.ProcessMessage(std::shared_ptr<const CCalibrationMeasureupSolution>(calibration));
  CTamsoInfo info;
  info.m_aBlock1[0] = East(96);
  info.m_aBlock1[1] = North(62);
  map.ProcessMessage(std::make_shared<const CTamsoInfo>(info));
  GetPavingKeys().PlanViewEnableAutoPan.SetValue(0, nullptr);
  GetPavingKeys().PlanViewEnableRotation.SetValue(0, nullptr);
  map.SetView(CIntegerRect::FromCorners(At(80, 35), At(120, 70)));
  map.GetLineworkArtist()->SelectNamedAlignment(1);
  map.GetLineworkArtist()->BuildAndPublish();
  Machine(100, 48);
  map.RunDisplayCycle();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                         "/kavren/guidance/planviewmap-800x480.png");
}

}  // namespace
}  // namespace kavren
