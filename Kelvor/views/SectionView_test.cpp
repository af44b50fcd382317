#include "Kelvor/views/SectionView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/views/CrossSectionVehicleArtist.h"
#include "Kelvor/views/VehicleArtistFactory.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/ProfileDesignEntities.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/testing/GuidanceMethodForTest.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/KeptMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/gdi/Gdi.h"
#include "host/kernel/Event.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"
#include "settings/RegKey.h"
#include "settings/RegistryValueTypes.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/RootSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

// A section view without its own thread: the tests run its handlers and display passes.
class CTestSectionView : public CSectionView {
 public:
  CTestSectionView(HANDLE start, bool cross, bool split, SSectionViewMachine machine)
      : CSectionView(start, false), m_bCross(cross), m_bSplit(split), m_machine(machine) {}
  bool IsCrossSectionView() const override { return m_bCross; }
  bool IsSplitView() const override { return m_bSplit; }
  SSectionViewMachine ReadMachine() const override { return m_machine; }
  std::string GetThreadName() const override { return "TestSectionView"; }
  DWORD GetThreadNumber() const override { return 10; }
  void ThreadBody() override {}
  void SaveWorldRect() override {
    ++m_nSaves;
    m_saved = GetWorldExtent();
  }

  int m_nSaves = 0;
  CYawExtent m_saved;

 private:
  const bool m_bCross, m_bSplit;
  const SSectionViewMachine m_machine;
};

template <class E>
std::shared_ptr<const CSimpleMessage<E, unsigned int>> Event(int event, unsigned int parameter = 0) {
  return std::make_shared<const CSimpleMessage<E, unsigned int>>(
      CSimpleMessage<E, unsigned int>{static_cast<E>(event), parameter});
}

// A level section 3.133 m wide whose left tip stands at (left, height), cut across a flat design.
template <class T>
std::shared_ptr<T> Section(double left, double height = 0) {
  auto section = std::make_shared<T>();
  section->m_bEmpty = false;
  section->m_nTimeStamp = GetCurrentTickCount();
  section->m_dLeftTip[0] = left;
  section->m_dLeftTip[1] = height;
  section->m_dRightTip[0] = left + 3.133;
  section->m_dRightTip[1] = height;
  section->m_dMachinePitch = 0;
  CSectionPolyline line;
  for (double x = -30; x <= 30; x += 5) line.AddDesignPoint(x, -0.5);
  section->m_Polylines.push_back(line);
  return section;
}

class SectionViewTest : public ::testing::Test {
 protected:
  SectionViewTest() {
    m_registry.BuildSections(24, false);
    SetApplicationRegistry(&m_registry);
    GetNavigationRegKey()->SetByte(regid::Navigation::Model, 1, eLogAlways);
    GetDimensionsRegKey()->SetDouble(regid::Dimensions::BladeWidth, 3.133, eLogAlways);
    GetDimensionsRegKey()->SetDouble(regid::Dimensions::BladeHeight, 1.2, eLogAlways);
    m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    KeepAsLatest<CCrossSectionDesignEntities>(nullptr);
    KeepAsLatest<CProfileDesignEntities>(nullptr);
  }
  ~SectionViewTest() override {
    if (m_pView) {
      SetEvent(m_hStart);
      m_pView->Start();
      m_pView->Die(10000);
      m_pView.reset();
    }
    KeepAsLatest<CCrossSectionDesignEntities>(nullptr);
    KeepAsLatest<CProfileDesignEntities>(nullptr);
    if (m_hControl) host::DeleteScreenDC(m_hControl);
    CloseHandle(m_hStart);
    host::SetCurrentResourceModule(nullptr);
    SetApplicationRegistry(nullptr);
  }
  // The view initialised at the size; shown (through a control) unless asked otherwise.
  CTestSectionView& Open(bool cross, bool split = false, int width = 480, int height = 272, bool shown = true,
                         SSectionViewMachine machine = {23, false, false, false, false, false}) {
    m_pScreen = std::make_unique<host::testing::CScreenSizeForTest>(width, height);
    m_nWidth = width;
    m_nHeight = height;
    m_hControl = host::CreateScreenDC(POINT{0, 0}, nullptr);
    m_pView = std::make_unique<CTestSectionView>(m_hStart, cross, split, machine);
    m_pView->SetSize(width, height);
    EXPECT_TRUE(m_pView->InitialiseCanvas());
    if (shown) Show(true);
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(4, 5);
    m_pView->ProcessMessage(std::shared_ptr<const CMachinePositionStatus>(status));
    m_pView->UpdateStatus();
    m_pView->RunDisplayPass();  // the pass that notices the visibility
    return *m_pView;
  }
  void Show(bool shown) {
    if (shown)
      m_pView->OnScreenWindowMessage(m_hControl, CRect(0, 0, m_nWidth, m_nHeight));
    else
      m_pView->OnScreenWindowMessage(nullptr, CRect());
  }
  // A new section kept in the store, one tick later than the last, then one display pass.
  template <class T>
  void Pass(std::shared_ptr<T> section) {
    m_clock.Advance(100);
    if (section) section->m_nTimeStamp = GetCurrentTickCount();
    KeepAsLatest<T>(std::move(section));
    m_pView->RunDisplayPass();
  }
  // The world point at the middle of the view.
  std::pair<double, double> Centre() const {
    const CWorldRect world = m_pView->GetVisibleWorldRect();
    return {world.GetCentreX(), world.GetCentreY()};
  }

  CDrivenTickClock m_clock;
  CScopedPositionStatusFacts m_facts;
  CTemporaryHive m_hive;
  CRegistry m_registry;
  HANDLE m_hStart = nullptr;
  HDC m_hControl = nullptr;
  int m_nWidth = 0, m_nHeight = 0;
  std::unique_ptr<host::testing::CScreenSizeForTest> m_pScreen;
  std::unique_ptr<CTestSectionView> m_pView;
};

TEST_F(SectionViewTest, TheSectionDemandIsHeldOnlyWhileTheViewIsShown) {
  for (const bool cross : {true, false}) {
    const auto demanded = [cross] {
      return cross ? HasSubscribers<CCrossSectionDesignEntities>() : HasSubscribers<CProfileDesignEntities>();
    };
    CTestSectionView& view = Open(cross, false, 480, 272, false);
    EXPECT_FALSE(demanded());
    Show(true);
    view.RunDisplayPass();
    EXPECT_TRUE(demanded()) << cross;
    EXPECT_FALSE(cross ? HasSubscribers<CProfileDesignEntities>() : HasSubscribers<CCrossSectionDesignEntities>());
    Show(false);
    view.RunDisplayPass();
    EXPECT_FALSE(demanded()) << cross;
    Show(true);
    view.RunDisplayPass();
    view.OnLeaveLoop();
    EXPECT_FALSE(demanded()) << cross;
    EXPECT_EQ(view.m_nSaves, 1);
    m_pView.reset();
    host::DeleteScreenDC(m_hControl);
    m_hControl = nullptr;
  }
}

TEST_F(SectionViewTest, StatusTextsNameTheViewAndTheReason) {
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule({{20640, "No Design\nNo cross-section available."},
                                                                  {20641, "Off Design\nNo cross-section available."},
                                                                  {20642, "No cross-section available."},
                                                                  {20643, "Loading Data\nNo cross-section available."},
                                                                  {20644, "No Design\nNo profile available."},
                                                                  {20645, "Off Design\nNo profile available."},
                                                                  {20646, "No profile available."},
                                                                  {20647, "Loading Data\nNo profile available."}}));
  struct Case {
    bool cross, offDesignNote;
    int mode;
    const char* text;
  } cases[] = {
      {true, false, 0, ""},
      {true, false, 1, ""},
      {true, false, 2, "No Design\nNo cross-section available."},
      {true, false, 3, "No cross-section available."},
      {true, true, 3, "Off Design\nNo cross-section available."},
      {true, false, 4, "Loading Data\nNo cross-section available."},
      {true, false, 5, ""},
      {false, false, 2, "No Design\nNo profile available."},
      {false, false, 3, "No profile available."},
      {false, true, 3, "Off Design\nNo profile available."},
      {false, false, 4, "Loading Data\nNo profile available."},
  };
  for (const Case& c : cases) {
    CTestSectionView view(m_hStart, c.cross, false, {23, false, false, false, false, c.offDesignNote});
    ASSERT_TRUE(view.InitialiseCanvas());
    EXPECT_EQ(view.GetStatusText(c.mode), c.text) << c.cross << " " << c.mode;
  }
}

TEST_F(SectionViewTest, StatusFollowsTheNewestSection) {
  CTestSectionView& view = Open(true);
  EXPECT_EQ(view.GetStatusMode(), CThreadedGraphicalDisplayWindow::kStatusBlank);
  struct Step {
    const char* what;
    std::shared_ptr<CCrossSectionDesignEntities> section;
    DWORD extraAge;
    int mode;
  };
  auto noTips = Section<CCrossSectionDesignEntities>(0);
  noTips->m_dLeftTip[0] = kNoValue;
  auto loading = Section<CCrossSectionDesignEntities>(0);
  loading->m_dRightTip[0] = kNoValue;
  loading->m_nVerticalResult = 3;
  Step steps[] = {
      {"no section", nullptr, 0, CSectionView::kStatusNoSection},
      {"empty section", std::make_shared<CCrossSectionDesignEntities>(), 0, CSectionView::kStatusNoSection},
      {"section", Section<CCrossSectionDesignEntities>(0), 0, CThreadedGraphicalDisplayWindow::kStatusPicture},
      {"no tips", noTips, 0, CSectionView::kStatusNoSection},
      {"loading", loading, 0, CSectionView::kStatusLoading},
      {"section as old as the limit, never drawn", Section<CCrossSectionDesignEntities>(1),
       CSectionView::kSectionMaximumAgeMs, CSectionView::kStatusNoSection},
      {"section just under the limit", Section<CCrossSectionDesignEntities>(2), CSectionView::kSectionMaximumAgeMs - 1,
       CThreadedGraphicalDisplayWindow::kStatusPicture},
  };
  for (Step& s : steps) {
    m_clock.Advance(100);
    if (s.section && !s.section->m_bEmpty) s.section->m_nTimeStamp = GetCurrentTickCount();
    KeepAsLatest<CCrossSectionDesignEntities>(s.section);
    m_clock.Advance(s.extraAge);
    view.RunDisplayPass();
    EXPECT_EQ(view.GetStatusMode(), s.mode) << s.what;
  }
}

// The processor makes sections up to its longest interval apart, and the next one comes later
// still by the wait for a position and its own making: the drawn section stays until then. An
// empty section, the processor's word for a lost position, shows as missing at once; a section
// that stops coming, after the limit.
TEST_F(SectionViewTest, TheLastSectionStaysDrawnBetweenTheProcessorsSectionsUntilANewerOneOrALoss) {
  CTestSectionView& view = Open(false);
  const auto pass = [&](DWORD ms) {
    m_clock.Advance(ms);
    view.RunDisplayPass();
    return view.GetStatusMode();
  };
  const auto keep = [&](bool empty) {
    auto section = empty ? std::make_shared<CProfileDesignEntities>() : Section<CProfileDesignEntities>(0);
    section->m_nTimeStamp = GetCurrentTickCount();
    KeepAsLatest<CProfileDesignEntities>(std::move(section));
  };
  keep(false);
  EXPECT_EQ(pass(0), CThreadedGraphicalDisplayWindow::kStatusPicture);
  // The longest interval, then the next position a second later while guidance is inactive.
  EXPECT_EQ(pass(CSectionInterval::kMaximumMs), CThreadedGraphicalDisplayWindow::kStatusPicture);
  EXPECT_EQ(pass(1000), CThreadedGraphicalDisplayWindow::kStatusPicture);
  keep(false);
  EXPECT_EQ(pass(100), CThreadedGraphicalDisplayWindow::kStatusPicture);
  keep(true);
  EXPECT_EQ(pass(100), CSectionView::kStatusNoSection) << "a lost position";
  keep(false);
  EXPECT_EQ(pass(100), CThreadedGraphicalDisplayWindow::kStatusPicture);
  EXPECT_EQ(pass(CSectionView::kSectionMaximumAgeMs), CSectionView::kStatusNoSection) << "sections stopped";
}

TEST_F(SectionViewTest, NoDesignWithA3DMethodShowsModeTwoAndKeysSevenAndEightDoNothing) {
  CRegisteredVerticalGuidanceFakes fakes;
  fakes.Machine().m_b3DSystem = true;
  DeclareVerticalGuidanceSettingsKeys();
  const CGuidanceMethodForTest method(0);
  GetNavigationRegKey()->SetByte(regid::Navigation::Model, 0, eLogAlways);
  CTestSectionView& view = Open(false);
  ASSERT_EQ(view.GetStatusMode(), CSectionView::kStatusNoDesign);
  Pass(Section<CProfileDesignEntities>(0));
  EXPECT_EQ(view.GetStatusMode(), CSectionView::kStatusNoDesign);
  const CIntegerRect before = view.GetRequestedView();
  for (const int key : {7, 8}) view.ProcessMessage(Event<ESimpleUIEvent>(key));
  const CIntegerRect after = view.GetRequestedView();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right, before.right);
}

TEST_F(SectionViewTest, TheFirstSectionIsCentredAndLaterOnesPanOnlyNearAnEdge) {
  CTestSectionView& view = Open(true);
  Pass(Section<CCrossSectionDesignEntities>(5, 1));
  // Blade focus 0: the left tip, its height times the exaggeration of 2.
  EXPECT_NEAR(Centre().first, 5, 0.01);
  EXPECT_NEAR(Centre().second, 2, 0.01);
  const CWorldRect visible = view.GetVisibleWorldRect();
  Pass(Section<CCrossSectionDesignEntities>(5 + visible.GetWidth() * 0.3, 1));
  EXPECT_NEAR(Centre().first, 5, 0.01) << "inside the margins: no pan";
  const double nearEdge = 5 + visible.GetWidth() * 0.48;
  Pass(Section<CCrossSectionDesignEntities>(nearEdge, 1));
  EXPECT_NEAR(Centre().first, nearEdge, 0.01);
  // The same section again is not drawn again.
  const uint32_t number = view.GetLastSectionNumber();
  view.RunDisplayPass();
  EXPECT_EQ(view.GetLastSectionNumber(), number);
}

TEST_F(SectionViewTest, SectionsAreNumberedAcrossTheWrapOfTheTick) {
  CTestSectionView& view = Open(true);
  struct Step {
    uint32_t number;
    uint32_t drawn;  // the last section number afterwards
  } steps[] = {
      {0xFFFFFF00u, 0xFFFFFF00u},
      {0xFFFFFE00u, 0xFFFFFF00u},  // older: not drawn
      {0x00000100u, 0x00000100u},  // newer across the wrap
      {0x00000100u, 0x00000100u},
  };
  for (const Step& s : steps) {
    m_clock.Advance(100);
    auto section = Section<CCrossSectionDesignEntities>(0);
    section->m_nTimeStamp = s.number;
    KeepAsLatest<CCrossSectionDesignEntities>(section);
    view.RunDisplayPass();
    EXPECT_EQ(view.GetLastSectionNumber(), s.drawn) << s.number;
  }
}

// The distance is the focus point's: the track points stay unset on most machines.
TEST_F(SectionViewTest, APanKeySuspendsFollowingUntilTheMachineHasMovedOneMetre) {
  CTestSectionView& view = Open(false);
  Pass(Section<CProfileDesignEntities>(0));
  const auto position = [&](double x) {
    auto p = std::make_shared<CMachinePosition>(GetCurrentTickCount());
    p->m_nBladeFocus = 1;  // the right point
    p->RightPosition = {x, 0, 0};
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(4, 5);
    p->SetStatus(status);
    KeepAsLatest<CMachinePosition>(std::shared_ptr<const CMachinePosition>(p));
  };
  position(0);
  view.ProcessMessage(Event<ESimpleUIEvent>(3));  // pan left
  const double panned = Centre().first;
  ASSERT_LT(panned, -0.5);
  const double far = view.GetVisibleWorldRect().GetWidth();
  Pass(Section<CProfileDesignEntities>(far));
  EXPECT_DOUBLE_EQ(Centre().first, panned) << "suspended";
  position(0.9);
  Pass(Section<CProfileDesignEntities>(far + 0.1));
  EXPECT_DOUBLE_EQ(Centre().first, panned) << "moved less than 1 m";
  position(1.1);
  Pass(Section<CProfileDesignEntities>(far + 0.2));
  EXPECT_NEAR(Centre().first, far + 0.2, 0.01) << "follows again";
  KeepAsLatest<CMachinePosition>(nullptr);
}

TEST_F(SectionViewTest, TheSplitCrossSectionViewIgnoresPanAndZoomKeysAndTheSplitProfileViewTakesThem) {
  for (const bool cross : {true, false}) {
    CTestSectionView& view = Open(cross, true);
    const int32_t width = view.GetRequestedView().GetWidth();
    view.ProcessMessage(Event<ESimpleUIEvent>(6));
    EXPECT_EQ(view.GetRequestedView().GetWidth() == width, cross) << cross;
    m_pView.reset();
    host::DeleteScreenDC(m_hControl);
    m_hControl = nullptr;
  }
}

TEST_F(SectionViewTest, ReversedHeadingsMirrorTheMachineAndTheDesign) {
  // Machines other than scrapers always look along the direction flag's true side.
  struct Case {
    bool facingFlag;
    double heading, design;
    double sign;
  } cases[] = {
      {true, 0.1, 0.2, 1},       // facing the design: not mirrored
      {true, 3.3, 0.2, -1},      // turned round
      {true, 1.7, 0.2, 1},       // less than a quarter turn away
      {false, 3.3, 0.2, 1},      // the section carries no headings
      {true, kNoValue, 0.2, 1},  // no machine heading
  };
  for (const Case& c : cases) {
    CTestSectionView& view = Open(true);
    ASSERT_TRUE(view.GetCrossSectionDirection());
    auto section = Section<CCrossSectionDesignEntities>(1);
    section->m_bFacingDesign = c.facingFlag;
    section->m_dHeading = c.heading;
    section->m_dDesignAzimuth = c.design;
    Pass(section);
    auto* blade = dynamic_cast<CCrossSectionVehicleWithBladeArtist*>(view.GetMachineArtist());
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(blade->GetLeftTip().x, static_cast<int32_t>(c.sign * 10000)) << c.heading;
    EXPECT_NEAR(Centre().first, c.sign, 0.01);
    m_pView.reset();
    host::DeleteScreenDC(m_hControl);
    m_hControl = nullptr;
  }
}

// The cross-section views draw heights exaggerated, the profile views as they are: each follows
// the blade at the height its artists draw it at, so a machine 100 m up stays in view in both.
TEST_F(SectionViewTest, EachViewCentresOnTheBladeAtTheHeightItDrawsIt) {
  for (const bool cross : {true, false}) {
    SCOPED_TRACE(cross ? "cross section" : "profile");
    Open(cross);
    if (cross)
      Pass(Section<CCrossSectionDesignEntities>(5, 100));
    else
      Pass(Section<CProfileDesignEntities>(5, 100));
    EXPECT_NEAR(Centre().second, cross ? 200 : 100, 0.01);
    m_pView.reset();
    host::DeleteScreenDC(m_hControl);
    m_hControl = nullptr;
  }
}

TEST_F(SectionViewTest, MachineValidIsPublishedOnceForEachChange) {
  CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>> events;
  CTestSectionView& view = Open(true);
  Pass(Section<CCrossSectionDesignEntities>(0));
  Pass(Section<CCrossSectionDesignEntities>(0.1));
  EXPECT_TRUE(view.IsMachineValid());
  view.ProcessMessage(Event<EConfigurationChange>(6));  // a design change drops it
  EXPECT_FALSE(view.IsMachineValid());
  view.ProcessMessage(Event<EConfigurationChange>(6));
  std::vector<int> published;
  for (size_t n = 1; n <= 2; ++n)
    if (auto message = events.WaitFor(n)) published.push_back(static_cast<int>(message->GetEvent()));
  EXPECT_EQ(published, (std::vector<int>{51, 52}));
}

TEST_F(SectionViewTest, AnExcavatorsSplitProfileViewOnControlBoxTwoZoomsToTheMachineEachTimeItBecomesValid) {
  const LONG savedBox = GetControlBoxType();
  SetControlBoxType(2);
  CTestSectionView& view = Open(false, true, 480, 272, true, {25, false, true, false, false, false});
  const auto excavatorSection = [](double x) {
    auto section = Section<CProfileDesignEntities>(x);
    const double pairs[5][2] = {{x - 2, 3}, {0, 0}, {0, 0}, {x - 0.5, 1}, {x - 5, 1}};
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 2; ++j) section->m_adExcavatorPairs[i][j] = pairs[i][j];
    return section;
  };
  const auto zoomedToMachine = [&] {
    const CIntegerRect wanted = view.GetMachineArtist()->GetZoomToMachineRect();
    return view.GetRequestedView().left == wanted.left && view.GetRequestedView().right == wanted.right;
  };
  Pass(excavatorSection(0));
  EXPECT_TRUE(zoomedToMachine()) << "became valid";
  view.ProcessMessage(Event<ESimpleUIEvent>(6));
  Pass(excavatorSection(0.01));
  EXPECT_FALSE(zoomedToMachine()) << "still valid: the operator's zoom stays";
  view.ProcessMessage(Event<EConfigurationChange>(6));  // invalid again
  Pass(excavatorSection(0.02));
  EXPECT_TRUE(zoomedToMachine()) << "valid again";
  SetControlBoxType(savedBox);
}

TEST_F(SectionViewTest, TheSplitCrossSectionViewRefitsAtOneHundredTwentyAndEightyPercent) {
  CTestSectionView& view = Open(true, true);
  auto guidance = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, 0);
  guidance->m_dLeftCutFill = 0;
  guidance->m_dRightCutFill = 0;
  view.ProcessMessage(std::shared_ptr<const CVerticalGuidanceParameters>(guidance));
  Pass(Section<CCrossSectionDesignEntities>(0));
  ASSERT_EQ(view.GetStatusMode(), CThreadedGraphicalDisplayWindow::kStatusPicture);
  EXPECT_FALSE(view.AutoFitAroundBlade(0)) << "the first call always fits";
  const int32_t fitted = view.GetRequestedView().GetWidth();
  EXPECT_TRUE(view.AutoFitAroundBlade(0)) << "the same needs keep the view";
  struct Step {
    double cutFill;
    bool kept;
  } steps[] = {
      {1.0, false},  // a point 1 m (times the exaggeration) above the tips: beyond 120 % of the view
      {0.9, true},   // a little less: still inside, above 80 % of the last fit
      {0, false},    // back to the blade alone: below 80 %, zooms in again
  };
  for (const Step& s : steps) {
    guidance = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, 0);
    guidance->m_dLeftCutFill = guidance->m_dRightCutFill = s.cutFill;
    view.ProcessMessage(std::shared_ptr<const CVerticalGuidanceParameters>(guidance));
    EXPECT_EQ(view.AutoFitAroundBlade(0), s.kept) << s.cutFill;
  }
  EXPECT_EQ(view.GetRequestedView().GetWidth(), fitted);
  // Guidance as old as a missing section fits as no guidance does: the view is kept as it is,
  // however far above the tips its cut/fill would reach (fresh, 1 m refits, as above).
  guidance = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, 0);
  guidance->m_dLeftCutFill = guidance->m_dRightCutFill = 1.0;
  view.ProcessMessage(std::shared_ptr<const CVerticalGuidanceParameters>(guidance));
  m_clock.Advance(CSectionView::kSectionMaximumAgeMs);
  EXPECT_TRUE(view.AutoFitAroundBlade(0)) << "stale guidance";
  EXPECT_EQ(view.GetRequestedView().GetWidth(), fitted);
}

TEST_F(SectionViewTest, TheViewWindowIsRestoredOnlyFromAUsableExtent) {
  CTestSectionView& view = Open(false);
  const CIntegerRect start = view.GetRequestedView();
  const auto extent = [](double a, double b, double c, double d, double e) {
    CYawExtent world;
    world.m_adValues[0] = a;
    world.m_adValues[1] = b;
    world.m_adValues[2] = c;
    world.m_adValues[3] = d;
    world.m_adValues[4] = e;
    return world;
  };
  view.RestoreWorldRect(extent(kNoValue, 0, 10, 5, 0));
  view.RestoreWorldRect(extent(0, 0, 0, 0, 0));
  EXPECT_EQ(view.GetRequestedView().left, start.left);
  view.RestoreWorldRect(extent(-10, -2, 20, 10, 0));
  const CWorldRect world = view.GetVisibleWorldRect();
  EXPECT_NEAR(world.GetCentreX(), 0, 0.01);
  EXPECT_GE(world.GetWidth(), 19.9);
  // The saved form: corner, width, height, yaw 0.
  view.ProcessMessage(Event<EConfigurationChange>(72));
  EXPECT_EQ(view.m_nSaves, 1);
  EXPECT_NEAR(view.m_saved.m_adValues[0] + view.m_saved.m_adValues[2] / 2, 0, 0.01);
  EXPECT_EQ(view.m_saved.m_adValues[4], 0);
  // Design model 10 keeps no window: the view goes back to the origin and re-centres on the next
  // section.
  Pass(Section<CProfileDesignEntities>(50));
  GetNavigationRegKey()->SetByte(regid::Navigation::Model, 10, eLogAlways);
  view.ProcessMessage(Event<EConfigurationChange>(6));
  view.RestoreWorldRect(extent(-10, -2, 20, 10, 0));
  EXPECT_EQ(view.GetLastSectionNumber(), 0u);
  EXPECT_NEAR(Centre().first, 0, 0.05);
}

TEST_F(SectionViewTest, GraphicalSelectionsPauseDrawing) {
  CTestSectionView& view = Open(true);
  struct Step {
    int mode;
    bool paused;
  } steps[] = {{1, true}, {0, false}, {2, true}, {3, true}, {5, true}, {0, false}, {4, true}, {0, false}};
  for (const Step& s : steps) {
    view.ProcessMessage(Event<EGraphicalSelectionMode>(s.mode));
    EXPECT_EQ(view.IsDrawingPaused(), s.paused) << s.mode;
  }
}

TEST_F(SectionViewTest, MachineChangesRecreateTheArtistAndDesignChangesDoNot) {
  CTestSectionView& view = Open(true);
  const CCrossSectionVehicleArtist* first = view.GetMachineArtist();
  view.ProcessMessage(Event<EConfigurationChange>(1, 1));
  EXPECT_EQ(view.GetMachineArtist(), first);
  view.ProcessMessage(Event<EConfigurationChange>(1, 0));
  EXPECT_NE(view.GetMachineArtist(), first);
  const CCrossSectionVehicleArtist* second = view.GetMachineArtist();
  view.ProcessMessage(Event<EConfigurationChange>(33));
  EXPECT_NE(view.GetMachineArtist(), second);
}

// ---- Screens

TEST(SectionViewMachine, OnlyMillerPlanersAreAskedWhereTheirConveyorIs) {
  struct Case {
    BYTE type;
    bool stored, conveyorAtFront;
  } cases[] = {{23, true, false}, {36, false, false}, {36, true, true}};
  for (const Case& c : cases) {
    CTemporaryHive hive;
    CRegistry registry;
    registry.BuildSections(c.type, false);
    SetApplicationRegistry(&registry);
    registry.GetMachineRegKey()->SetByte(regid::Machine::MachineType, c.type, eLogNever);
    if (c.type == 36) registry.GetDimensionsRegKey()->SetBool(regid::Dimensions::ConveyorAtFront, c.stored, eLogNever);
    CTraceCapture trace;
    EXPECT_EQ(ReadSectionViewMachine().m_bConveyorAtFront, c.conveyorAtFront) << int(c.type);
    EXPECT_FALSE(trace.Contains("Could not find entry")) << int(c.type);
    SetApplicationRegistry(nullptr);
  }
}

// Each of the four views at both screen sizes: (cross-section, split, width).
class SectionViewScreenTest : public SectionViewTest,
                              public ::testing::WithParamInterface<std::tuple<bool, bool, int>> {};

TEST_P(SectionViewScreenTest, Screenshot) {
  const auto [cross, split, width] = GetParam();
  const int height = width == 480 ? 272 : 480;
  CTestSectionView& view = Open(cross, split, width, height);
  auto guidance = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, 0);
  guidance->m_dLeftCutFill = 0.3;
  guidance->m_dRightCutFill = 0.2;
  view.ProcessMessage(std::shared_ptr<const CVerticalGuidanceParameters>(guidance));
  if (cross) {
    auto section = Section<CCrossSectionDesignEntities>(-1.5, 0.2);
    section->m_dRightTip[1] = 0.35;
    Pass(section);
  } else {
    Pass(Section<CProfileDesignEntities>(0, 0.2));
  }
  // The split cross-section view fits itself around the blade in the same pass; draw once more.
  view.InvalidateCanvas(true);
  view.RunDisplayPass();
  const std::string name = std::string("sectionview-") + (split ? "split-" : "") + (cross ? "cross-" : "profile-") +
                           std::to_string(width) + "x" + std::to_string(height) + ".png";
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/views/" + name);
}

INSTANTIATE_TEST_SUITE_P(Views, SectionViewScreenTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Values(480, 800)));

// On a 3D mast (the machine's QJ655 mast flag) a missing section reads "Off Design" unless the mast
// is an excavator's mast sensor, and the blade artist marks the guided point, as it does on an
// excavator without a mast sensor.
TEST(SectionViewMachineFacts, A3DMastSaysOffDesignAndMarksTheGuidedPoint) {
  struct Case {
    int type, mast;
    bool offDesign, marked;
  } cases[] = {{23, 2, true, true},   {23, 3, true, true},  {23, 1, true, true},
               {23, 0, false, false}, {25, 2, false, true}, {37, 0, false, true}};
  CMachineTestRegistry registry(23);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.mast);
    registry.SetMachineType(c.type);
    registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, c.mast);
    RecreateMachine();
    ASSERT_NE(GetMachine(), nullptr);
    EXPECT_EQ(ReadSectionViewMachine().m_bOffDesignNote, c.offDesign);
    EXPECT_EQ(ReadCrossSectionVehicleConfig(c.type == 25 || c.type == 37).m_bMarkFocus, c.marked);
  }
}

}  // namespace
