/*
 * Checks the cross section view and its two artists by their display lists, status modes, texts
 * and rendered pictures. The fixture writes a small linework design to a temporary folder, loads
 * it through the design loader and the linework artist, and keeps the resulting integer space and
 * main line. A test then calls Open(), feeds either an artist directly or the message bus, and in
 * the second case calls RunDisplayCycle() so that the view acts on what was published. Settings
 * keys and latest values are shared state outside the view, so SetUp prepares them first and
 * TearDown releases them after the view is gone.
 */
#include "Kavren/guidance/CrossSectionView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/guidance/DesignLoaderThread.h"
#include "Kavren/guidance/LineworkArtist.h"
#include "Kavren/guidance/testing/PavingDesigns.h"
#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/messages/NavigationEngineMessage.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/DisplayWindow.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Gdi.h"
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

// Used both for the simulated screen and as the default size in Open(), so that a view opened
// without arguments fills the screen.
constexpr int kWidth = 800;
constexpr int kHeight = 480;

// Positions in the tests are metres from the plane origin; these two turn them into the world
// coordinates that solutions and sections carry. East(70) is kPlaneOriginE + 70.
double East(double metres) { return kPlaneOriginE + metres; }
double North(double metres) { return kPlaneOriginN + metres; }

// The empty thread body keeps a second thread from working on the view: messages and display
// cycles run by direct calls on the test's thread, so a check can follow the call that causes it.
class CTestCrossSectionView : public CCrossSectionView {
 public:
  using CCrossSectionView::CCrossSectionView;
  void ThreadBody() override {}
};

// A paver with a 5 m screed heading east along the kerb fixture's alignment 1 (west to east along
// y = 50 m), its left mast on the alignment at 70 m east; the section runs across the road
// (azimuth south) through the left mast, from 100.0 m 5 m left of it to 100.2 m 10 m right.
class CrossSectionViewTest : public host::testing::CTempRootTest {
 protected:
  // The settings store has to exist before the keys are declared on it, and the keys need their
  // values before the loader, the artist and the view read them.
  void SetUp() override {
    CTempRootTest::SetUp();
    m_pStore = std::make_unique<store::CAppSettings>();
    DeclareKeys(*m_pStore);
    CPavingKeys& keys = GetPavingKeys();
    keys.MachineType.SetValue(ePaver, nullptr);
    keys.PaverScreedWidth.SetValue(5.0, nullptr);
    keys.PaverMastSelected.SetValue(1, nullptr);
    // Elevations are drawn at twice their height: the section's 100.1 m at the mast becomes 200.2
    // view metres, a figure that comes back in many of the expectations below.
    keys.CrossSectionViewVerticalScale.SetValue(2.0, nullptr);
    keys.UnitsDistance.SetValue(1, nullptr);
    GetLatestValueStore();
    // Starts the test without values that an earlier test left behind; TearDown clears them again.
    ClearLatestValues();
    // A manual-reset event, created unsignalled. It is handed to each view as its start event and
    // is closed in TearDown after the view has been destroyed.
    m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The alignment rises from 100.0 m to 101.0 m over 180 m, so at 70 m east it lies at about
    // 100.33 m. The section says 100.1 m there, which lets the tests tell a mark placed on the
    // section from one placed on the line.
    WriteHost("Data/Kerb/kerb.JXL",
              LineworkDesign({{1, 0, "Kerb"}}, {{"ALIGNMENT-1.LWK",
                                                 PolylineStream({{10, 50, 1000, 100.0}, {190, 50, 1180, 101.0}}, 1)}}));
    // Both collectors are created before the load, because the loader and the artist publish from
    // inside the calls below.
    CPublishedMessages<CGraphicalEntityStoreMessage> stores;
    CPublishedMessages<CGuidableLine> lines;
    // The loader serves as a plain object here, and its two other sources stay empty: it tests a
    // source before calling it.
    CDesignLoaderThread loader(nullptr, SDesignLoaderSources{[] { return std::string("\\Data"); }, nullptr, nullptr});
    // Without the handshake the whole load runs inside this call, so the integer space read on the
    // next statement already includes the design.
    loader.ProcessMessage(
        std::make_shared<const CLoadDesignMessage>("\\Data\\Kerb\\kerb.JXL", CLoadDesignMessage::eWithoutHandshake, 9));
    m_planSpace = loader.GetIntegerSpace();
    // The artist gets the space before the stores, since the entities in them are integer
    // coordinates relative to it. Selecting alignment 1 precedes the build that publishes the
    // lines.
    CLineworkArtist linework(nullptr, nullptr);
    linework.SetIntegerSpace(m_planSpace);
    for (const auto& store : stores.All()) linework.HandleEntityStore(store);
    linework.SelectNamedAlignment(1);
    linework.BuildAndPublish();
    // Lines built from a kind alone are published too, so both the kind and a head are required.
    // If several lines match, the last one published is kept.
    for (const auto& line : lines.All())
      if (line && line->GetLineKind() == 0 && line->GetHead() != nullptr) m_pMainLine = line;
    // A failure here skips the test body, yet TearDown still runs, which is why that method has to
    // cope with a view and windows that were never created.
    ASSERT_NE(m_pMainLine, nullptr);
  }
  // Takes things down in reverse of their dependencies: the managed window before its parent, both
  // before the view, and the view before the event and the settings it was given. The keys are
  // released while the store they were declared on is still there.
  void TearDown() override {
    m_pManaged.reset();
    if (m_parent.m_hWnd) m_parent.DestroyWindow();
    m_pView.reset();
    if (m_hControl) host::DeleteScreenDC(m_hControl);
    m_pMainLine.reset();
    CloseHandle(m_hStart);
    DeleteLatestValueStore();
    ClearLatestValues();
    ReleasePavingKeys(*m_pStore);
    m_pStore.reset();
    CTempRootTest::TearDown();
  }

  // Brings a view up in working order: size, integer space, canvas, device context, window. To
  // open a second view in one test, first release the managed window, the view and m_hControl, as
  // the screenshot test does, because the handle is overwritten here. The parent window is created
  // once and keeps the size of the first call.
  CTestCrossSectionView& Open(int width = kWidth, int height = kHeight) {
    m_pView = std::make_unique<CTestCrossSectionView>(m_hStart);
    m_pView->SetSize(width, height);
    m_pView->ProcessMessage(std::make_shared<const CPlanViewMapIntegerSpace>(m_planSpace));
    EXPECT_TRUE(m_pView->InitialiseCanvas());
    m_hControl = host::CreateScreenDC(POINT{0, 0}, nullptr);
    m_pView->OnScreenWindowMessage(m_hControl, CRect(0, 0, width, height));
    if (!m_parent.m_hWnd)
      m_parent.CreateEx(0, nullptr, "Main", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
    m_pManaged.reset(m_pView->CreateManagedWindow(&m_parent, false));
    m_pManaged->ShowWindow(SW_SHOW);
    return *m_pView;
  }

  // The paver: masts 5 m apart across the heading, at 100.1 m elevation, slightly rolled.
  void Machine(double roll = 0.01) {
    auto solution = std::make_shared<C3DSolution>();
    solution->m_frames.resize(1);
    CMachineFrame& frame = solution->m_frames[0];
    // A right-handed frame: x points to the paver's right, which is south, and rises with the
    // roll; y follows the heading east; z is their cross product. Its origin lies midway between
    // the masts, at 47.5 m north.
    frame.m_origin = {East(70), North(47.5), 100.1};
    frame.m_xAxis = {0, -std::cos(roll), std::sin(roll)};
    frame.m_yAxis = {1, 0, 0};
    frame.m_zAxis = {0, std::sin(roll), std::cos(roll)};
    solution->m_dHeading = M_PI / 2;
    // Points 4 and 6 are the ones the machine artist reads for masts 1 and 2. With the default
    // roll of 0.01 the right mast lies 5 x tan(0.01), about 0.05 m, above the left one.
    solution->m_points[4] = {East(70), North(50), 100.1};
    solution->m_points[6] = {East(70), North(45), 100.1 + 5 * std::tan(roll)};
    solution->m_points[11] = {East(70), North(48), 100.12};
    solution->m_points[12] = {East(70), North(47), 100.12};
    (new CMessage<C3DSolution>(std::shared_ptr<const C3DSolution>(std::move(solution))))->Publish();
  }
  // The section through the left mast; azimuth 1e308 for one without direction.
  std::shared_ptr<const CCrossSectionDesignEntities> Section(double azimuth = M_PI, uint32_t status = 1) {
    // The default azimuth looks south, so positive offsets in the polyline lie to the right of a
    // paver heading east. A status of 0 stands for a failed vertical result, which the view shows
    // as off design.
    auto section = std::make_shared<CCrossSectionDesignEntities>(azimuth);
    section->m_nVerticalResult = static_cast<int>(status);
    // The centre fixes the place in plan; its height stays 0 because the polyline points carry
    // absolute elevations.
    section->m_Centre = {East(70), North(50), 0};
    CSectionPolyline& polyline = section->AddPolyline();
    polyline.AddDesignPoint(-5, 100.0);
    polyline.AddDesignPoint(0, 100.1);
    polyline.AddDesignPoint(10, 100.2);
    return section;
  }
  void PublishSection(std::shared_ptr<const CCrossSectionDesignEntities> section) {
    (new CMessage<CCrossSectionDesignEntities>(std::move(section)))->Publish();
  }

  std::unique_ptr<store::CAppSettings> m_pStore;
  CDrivenTickClock m_clock;
  host::testing::CScreenSizeForTest m_screen{kWidth, kHeight};
  HANDLE m_hStart = nullptr;
  HDC m_hControl = nullptr;
  // A copy, since the loader it comes from ends with SetUp. Views opened later need the same space
  // as the main line.
  CIntegerSpace m_planSpace;
  std::shared_ptr<const CGuidableLine> m_pMainLine;
  std::unique_ptr<CTestCrossSectionView> m_pView;
  CWnd m_parent;
  std::unique_ptr<CManagedWindow> m_pManaged;
};

// Feeds the design artist directly, without the bus or a display cycle, and reads its display
// lists straight after SetSection().
TEST_F(CrossSectionViewTest, MarksSitOnTheBlackSectionOrOnTheRedOneAndNeedADirection) {
  CTestCrossSectionView& view = Open();
  CCrossSectionViewDesignArtist& artist = *view.GetDesignArtist();
  artist.SetLine(m_pMainLine);
  struct Case {
    const char* name;
    double offset;
    double azimuth;
    size_t redSections;
    size_t marks;
    double markElevation;  // where the mark of the main line is centred, view metres
  };
  // An offset of 0.1 m counts double at vertical scale 2, so it lifts the mark from 200.2 to 200.4
  // view metres. An azimuth of 1e308 means no direction: the section is still drawn, but a
  // crossing cannot be placed on it.
  const Case cases[] = {
      {"no offset", 0, M_PI, 0, 1, 2 * 100.1},
      {"10 cm offset", 0.1, M_PI, 1, 1, 2 * 100.2},
      {"no direction", 0, 1e308, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The offset is set before the section is handed over, because the lists checked below are the
    // result of that call.
    GetPavingKeys().VertOffset.SetValue(c.offset, nullptr);
    artist.SetSection(Section(c.azimuth));
    EXPECT_EQ(artist.GetList(CCrossSectionViewDesignArtist::eSection).used, 1u);
    EXPECT_EQ(artist.GetList(CCrossSectionViewDesignArtist::eOffsetSection).used, c.redSections);
    const auto& marks = artist.GetList(CCrossSectionViewDesignArtist::eCrossingMarks);
    // Has to stop the test on a mismatch, since the code below reads the first entry.
    ASSERT_EQ(marks.used, c.marks);
    if (c.marks == 0) continue;
    // The main line without an offset line: a red mark 20 x (5 m / 8) up and down through the
    // section, where the alignment crosses it (0 m across).
    const auto& mark = marks.entries[0];
    EXPECT_EQ(mark.colour, 9);
    ASSERT_EQ(mark.points.size(), 2u);
    // Display coordinates are integers of 0.1 mm, 10000 to the metre, so the tolerance of 2 is 0.2
    // mm.
    EXPECT_NEAR(mark.points[0].x, 0, 2);
    EXPECT_NEAR((mark.points[0].y + mark.points[1].y) / 2.0 / 10000, c.markElevation, 1e-3);
    // The first point is the upper end. One arm is 20 x 0.625 = 12.5 view metres, which makes 25
    // from end to end.
    EXPECT_NEAR((mark.points[0].y - mark.points[1].y) / 10000.0, 2 * 20 * 0.625, 1e-3);
  }
}

TEST_F(CrossSectionViewTest, SettingsSymbolAndStateTexts) {
  CPavingKeys& k = GetPavingKeys();
  ExpectKeyDefaultAndRange(k.CrossSectionViewVerticalScale, 2.0, 1.0, 10.0, 0.01);
  ExpectKeyDefaultAndRange(k.CrossSectionViewAutoPanMargin, 0.05, 0.0, 1.0, 0.01);
  ExpectKeyDefaultAndRange(k.CrossSectionViewDefaultZoom, 25.0, 1.0, 100.0, 0.01);
  ExpectKeyDefaultAndRange(k.CrossSectionViewZoomMargin, 0.05, 0.0, 1.0, 0.01);
  // The default lies outside the permitted range of 0 to 500, so a width that was never entered
  // can be told from a real one.
  ExpectKeyDefaultAndRange(k.PaverScreedWidth, 1e308, 0.0, 500.0, 0.01);
  EXPECT_FALSE(k.CrossSectionViewDisplayDesignPlaneApproximations.GetDefault());
  ExpectKeyDefaultAndRange(k.PaverMastSelected, 1, 1, 3, 1);

  const CAsphaltPaverCrossSection symbol;
  EXPECT_EQ(symbol.GetSize(), 5000);
  ASSERT_EQ(symbol.GetFigureCount(), 13);
  // One row is a quadrilateral written as four x,y pairs, and the row number is the figure index.
  // Row 7 has a corner at 4896 where a true rectangle would have 4900.
  const std::vector<std::vector<int>> points = {
      {1000, 0, 1000, 400, 0, 400, 0, 0},           {300, 0, 300, 300, 0, 300, 0, 0},
      {4000, 0, 4000, 500, 1000, 500, 1000, 0},     {5000, 0, 5000, 400, 4000, 400, 4000, 0},
      {5000, 400, 5000, 800, 4900, 800, 4900, 400}, {100, 400, 100, 800, 0, 800, 0, 400},
      {1700, 600, 1700, 656, 100, 656, 100, 600},   {4900, 600, 4896, 660, 3300, 660, 3300, 600},
      {1200, 500, 1200, 600, 1100, 600, 1100, 500}, {3900, 500, 3900, 600, 3800, 600, 3800, 500},
      {2000, 500, 2000, 700, 1700, 700, 1700, 500}, {3300, 500, 3300, 700, 3000, 700, 3000, 500},
      {3000, 600, 3000, 700, 2000, 700, 2000, 600}};
  for (int f = 0; f < 13; ++f) {
    SCOPED_TRACE(f);
    // Guards the next check, which reads eight integers, two for each of four points, from a raw
    // pointer.
    ASSERT_EQ(symbol.GetPointCount(f), 4);
    EXPECT_EQ(std::vector<int>(symbol.GetPoints(f), symbol.GetPoints(f) + 8), points[static_cast<size_t>(f)]);
    // Starting from -1 makes an output that was left unwritten fail the comparisons with 0.
    int pen = -1, fill = -1;
    EXPECT_TRUE(symbol.GetColours(f, pen, fill));
    EXPECT_EQ(pen, 0);
    EXPECT_EQ(fill, f == 1 ? 9 : 0);
    EXPECT_EQ(symbol.GetFigureName(f), f == 1 ? "focus_point" : "unamed_figure");
  }

  CTestCrossSectionView& view = Open();
  EXPECT_EQ(view.GetThreadName(), "CrossSectionView");
  EXPECT_EQ(view.GetThreadNumber(), 53u);
  EXPECT_EQ(view.GetStatusText(5),
            "Site limits exceeded!\nYour site is too large or your machine is not on site. Check your design and ZWJ "
            "station coordinates.");
  EXPECT_EQ(view.GetStatusText(0), "");
  EXPECT_EQ(view.GetStatusText(4), "");
}

TEST_F(CrossSectionViewTest, TheMastPointAndTheDesignElevationAcrossTheSection) {
  CTestCrossSectionView& view = Open();
  CCrossSectionViewMachineArtist& machine = *view.GetMachineArtist();
  auto solution = std::make_shared<C3DSolution>();
  // The masts get different heights so that a mix-up shows: at scale 2, 100.5 m gives 201 and 99 m
  // gives 198. Mast 3 yields the point (0, 0).
  solution->m_points[4] = {0, 0, 100.5};
  solution->m_points[6] = {0, 0, 99.0};
  machine.SetSolution(solution);
  struct CMast {
    int m_nMast;
    double m_dY;
  };
  for (const CMast& c : {CMast{1, 201.0}, CMast{2, 198.0}, CMast{3, 0.0}}) {
    GetPavingKeys().PaverMastSelected.SetValue(c.m_nMast, nullptr);
    // Starting from 1 shows that both outputs are really written, even where the expected value is
    // 0.
    double x = 1, y = 1;
    machine.GetReferencePoint(x, y);
    EXPECT_EQ(x, 0) << c.m_nMast;
    EXPECT_DOUBLE_EQ(y, c.m_dY) << c.m_nMast;
  }

  // The fixture section: (-5 m, 100.0), (0, 100.1), (10 m, 100.2); vertical scale 2.
  CCrossSectionViewDesignArtist& design = *view.GetDesignArtist();
  {
    // Opened before the call whose trace line it looks for, and confined to this block.
    CTraceCapture capture;
    int32_t y = 0;
    EXPECT_FALSE(design.DesignElevationAt(0, y)) << "no section";
    EXPECT_TRUE(capture.Contains("Cross Section Design entities missing"));
  }
  design.SetSection(Section());
  struct CCase {
    int32_t m_nX;
    int32_t m_nY;
  };
  // Halfway between the points at 0 and 10 m the elevation is interpolated: 50000 is 5 m, 100.15 m
  // there, doubled and in 0.1 mm units 2003000. Beyond the ends the end elevation holds, so -7 m
  // answers like -5 m.
  const CCase black[] = {{0, 2002000},      {50000, 2003000},  {-50000, 2000000},
                         {100000, 2004000}, {-70000, 2000000}, {120000, 2004000}};
  for (const CCase& c : black) {
    int32_t y = 0;
    EXPECT_TRUE(design.DesignElevationAt(c.m_nX, y)) << c.m_nX;
    EXPECT_EQ(y, c.m_nY) << c.m_nX;
  }
  // With a vertical offset the red section answers.
  GetPavingKeys().VertOffset.SetValue(0.1, nullptr);
  design.SetSection(Section());
  int32_t y = 0;
  EXPECT_TRUE(design.DesignElevationAt(0, y));
  EXPECT_NEAR(y, 2004000, 1);  // 0.1 mm: the conversion of 2 x 100.2 m to integer units
}

// One continuous story: each step starts from the state the previous one left, so the steps cannot
// be reordered freely.
TEST_F(CrossSectionViewTest, StatesNotificationOneAndTheOffDesignSection) {
  CTestCrossSectionView& view = Open();
  EXPECT_EQ(view.GetStatusMode(), CCrossSectionView::kStateNoDesign);
  EXPECT_EQ(view.GetStatusText(2), "No design\nNo cross section available.");
  // A message as constructed, without the flag being changed, counts as no design. Clearing
  // m_bDesignUnloaded is enough for the view to start drawing, even with no engine attached.
  view.ProcessMessage(std::make_shared<const CNavigationEngineMessage>());
  EXPECT_EQ(view.GetStatusMode(), CCrossSectionView::kStateNoDesign);
  auto engine = std::make_shared<CNavigationEngineMessage>();
  engine->m_bDesignUnloaded = false;
  view.ProcessMessage(std::shared_ptr<const CNavigationEngineMessage>(engine));
  EXPECT_EQ(view.GetStatusMode(), CCrossSectionView::kStateDrawing);

  Machine();
  PublishSection(Section());
  view.RunDisplayCycle();
  EXPECT_EQ(view.GetStatusMode(), CCrossSectionView::kStateDrawing);
  EXPECT_NE(view.GetDesignArtist()->GetSection(), nullptr);
  // A section whose plane approximation failed: off design.
  PublishSection(Section(M_PI, 0));
  view.RunDisplayCycle();
  EXPECT_EQ(view.GetStatusMode(), CCrossSectionView::kStateOffDesign);
  EXPECT_EQ(view.GetStatusText(3), "Off design\nNo cross section available.");
  // Notification 1 clears the section; the view stays on "No design" until a design comes.
  view.ProcessMessage(std::make_shared<const CTrackedNotificationMessageData>(1, 0));
  EXPECT_EQ(view.GetStatusMode(), CCrossSectionView::kStateNoDesign);
  EXPECT_EQ(view.GetDesignArtist()->GetSection(), nullptr);
  // A valid section alone does not lead out of the "No design" state; that takes the engine
  // message sent further down.
  PublishSection(Section());
  view.RunDisplayCycle();
  EXPECT_EQ(view.GetStatusMode(), CCrossSectionView::kStateNoDesign);
  // Outside the plan space: state 5 for that pass.
  view.ProcessMessage(std::shared_ptr<const CNavigationEngineMessage>(engine));
  // The machine is put 9000 km east of the plane origin. As the view was just returned to drawing,
  // the site limits state can come only from this position.
  auto far = std::make_shared<C3DSolution>();
  far->m_frames.resize(1);
  far->m_frames[0].m_origin = {East(9e6), North(0), 100};
  (new CMessage<C3DSolution>(std::shared_ptr<const C3DSolution>(std::move(far))))->Publish();
  view.RunDisplayCycle();
  EXPECT_EQ(view.GetStatusMode(), CCrossSectionView::kStateSiteLimits);
}

TEST_F(CrossSectionViewTest, PlaneLinesAndTheScreedLineFollowTheMastAndTheScreedWidth) {
  CPavingKeys& keys = GetPavingKeys();
  keys.CrossSectionViewDisplayDesignPlaneApproximations.SetValue(true, nullptr);
  CTestCrossSectionView& view = Open();
  auto engine = std::make_shared<CNavigationEngineMessage>();
  engine->m_bDesignUnloaded = false;
  view.ProcessMessage(std::shared_ptr<const CNavigationEngineMessage>(engine));
  auto planes = std::make_shared<CDesignPlaneApproximation>();
  planes->m_nStatus = CDesignPlaneApproximation::eBothPlanes;
  planes->m_firstNormal = {0, 0, 1};
  // The first plane is level; this one climbs 0.02 m for each metre of x.
  planes->m_secondNormal = {-0.02, 0, 1};
  (new CMessage<CDesignPlaneApproximation>(std::shared_ptr<const CDesignPlaneApproximation>(planes)))->Publish();
  Machine();
  struct Case {
    const char* name;
    int mast;
    double width;
    size_t planeLines;
    bool screedLine;
    size_t logLines;  // one line when the width becomes unusable, none while it stays so
    double splitX;    // where the screed line crosses the screed, view metres
  };
  // The split point lies 2 m along the 5 m screed from the left mast: the screed runs right of the
  // reference point for the left mast and ends at it for any other mast.
  const Case cases[] = {
      {"left mast", 1, 5.0, 2, true, 0, 2.0},
      {"mast 3", 3, 5.0, 0, true, 0, -3.0},
      {"no screed width", 1, 1e308, 0, false, 1, 0},
      {"a screed of nothing", 1, 0.0, 0, false, 0, 0},
  };
  // The row order matters for the trace count: the third row makes the width unusable and logs
  // once, while the fourth keeps it unusable and must stay silent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys.PaverMastSelected.SetValue(c.mast, nullptr);
    keys.PaverScreedWidth.SetValue(c.width, nullptr);
    // A new capture for each row, so that the count covers this row's display cycle and not the
    // earlier ones.
    CTraceCapture trace;
    PublishSection(Section());
    view.RunDisplayCycle();
    EXPECT_EQ(view.GetDesignArtist()->GetList(CCrossSectionViewDesignArtist::ePlaneLines).used, c.planeLines);
    EXPECT_EQ(view.GetMachineArtist()->GetScreedLine().size(), c.screedLine ? 2u : 0u);
    double x = 0, y = 0;
    view.GetMachineArtist()->GetReferencePoint(x, y);
    // Mast 3 puts the paver at (0, 0).
    EXPECT_NEAR(y, c.mast == 3 ? 0 : 2 * 100.1, 1e-9);
    // From the left mast the screed spans 0 to 5 m and the split lies at 2. For mast 3 it spans -5
    // to 0, so the same split lies at -5 + 2 = -3.
    if (c.screedLine) {
      EXPECT_NEAR(view.GetMachineArtist()->GetScreedLine()[0].x / 10000.0, c.splitX, 1e-3);
    }
    EXPECT_EQ(trace.Count("Paver not drawn in the cross section"), c.logLines);
  }
}

// The paving screen (480 x 234) and the larger screen the plan view is also drawn at.
TEST_F(CrossSectionViewTest, ScreenshotsAtThePavingScreenSizes) {
  // Puts the red section 0.05 x 2 = 0.1 view metres above the black one in the pictures.
  GetPavingKeys().VertOffset.SetValue(0.05, nullptr);
  GetPavingKeys().CrossSectionViewDisplayDesignPlaneApproximations.SetValue(true, nullptr);
  auto planes = std::make_shared<CDesignPlaneApproximation>();
  planes->m_nStatus = CDesignPlaneApproximation::eBothPlanes;
  planes->m_firstNormal = {0.01, 0, 1};
  planes->m_secondNormal = {-0.02, 0, 1};
  struct Size {
    int width, height;
    const char* picture;
  };
  for (const Size size :
       {Size{kWidth, kHeight, "crosssectionview-800x480.png"}, Size{480, 234, "crosssectionview-480x234.png"}}) {
    SCOPED_TRACE(size.picture);
    // Takes the place of the fixture's screen size until the end of this pass, and has to do so
    // before Open() creates the device context.
    host::testing::CScreenSizeForTest screen{size.width, size.height};
    // Releases what the previous pass opened; in the first pass there is nothing to release yet.
    m_pManaged.reset();
    m_pView.reset();
    if (m_hControl) host::DeleteScreenDC(m_hControl);
    CTestCrossSectionView& view = Open(size.width, size.height);
    view.ProcessMessage(m_pMainLine);
    auto engine = std::make_shared<CNavigationEngineMessage>();
    engine->m_bDesignUnloaded = false;
    view.ProcessMessage(std::shared_ptr<const CNavigationEngineMessage>(engine));
    (new CMessage<CDesignPlaneApproximation>(std::shared_ptr<const CDesignPlaneApproximation>(planes)))->Publish();
    Machine(0.004);
    PublishSection(Section());
    // Pins the view so that the picture can be repeated: 2.5 m is the middle of the 5 m screed,
    // and 200.2 is the mast's 100.1 m at vertical scale 2.
    view.CentreOn(2.5, 200.2, 5);
    view.RunDisplayCycle();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/guidance/" + size.picture);
  }
}

}  // namespace
}  // namespace kavren
