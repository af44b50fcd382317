// The guidance-line view headless, on a real line of a linework design, with the design loader's
// answer to the view's opening played by the test.

#include "Kavren/setup/GuidanceLineViewDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Kavren/guidance/DesignLoaderThread.h"
#include "Kavren/guidance/EntityStoreMessageOperations.h"
#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "Kavren/guidance/GuidanceLineViewPosition.h"
#include "Kavren/guidance/testing/PavingDesigns.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/testing/SetupDialogTest.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace GuidanceLineView {
namespace {

using ::setup::testing::CModalScript;
using ::setup::testing::CScriptStep;
using ::setup::testing::Up;
using ui::testing::BoxTitled;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// The design loader's side of the view: on event 118 the points of the line.
class CPlayedLoader : public CMessageTrigger {
 public:
  explicit CPlayedLoader(std::shared_ptr<const CGuidableLine> line) : m_pLine(std::move(line)) {
    SubscribeToMessage<CUIEvent>(this);
  }
  ~CPlayedLoader() override { UnsubscribeFromMessage<CUIEvent>(this); }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUIEvent> event) override {
    if (static_cast<unsigned>(event->GetEvent()) != 118) return;
    (new CMessage<CGuidanceLineViewPoints>(std::make_shared<const CGuidanceLineViewPoints>(m_pLine)))->Publish();
  }

 private:
  std::shared_ptr<const CGuidableLine> m_pLine;
};

CGuidanceLineViewDialog* View() { return CModalScript::FrontPage<CGuidanceLineViewDialog>(); }
// A step that runs once the view is up and the points have brought the position.
CScriptStep WithPosition(std::function<void()> act) {
  return {"view with its position", [] { return View() && View()->GetPosition() && !CModalScript::FrontBox(); },
          std::move(act)};
}

// The line west to east along y = 50 m through x = 10, 40, 70 and 100 m, at elevations 100, 102,
// 101 and 103: a high point at x = 40 and a low point at x = 70.
class GuidanceLineViewDialogTest : public ::setup::testing::CSetupDialogTest {
 protected:
  void SetUp() override {
    CSetupDialogTest::SetUp();
    m_root = host::testing::MakeTemporaryFolder("quenrix-line-view");
    m_savedRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_root);
    std::filesystem::create_directories(m_root + "/Data/Line");
    std::ofstream(m_root + "/Data/Line/line.JXL", std::ios::binary) << kavren::testing::LineworkDesign(
        {{1, 0, "Line"}},
        {{"ALIGNMENT-1.LWK", kavren::testing::PolylineStream(
                                 {{10, 50, 0, 100}, {40, 50, 30, 102}, {70, 50, 60, 101}, {100, 50, 90, 103}}, 1)}});
    kavren::GetLatestValueStore();
    kavren::ClearLatestValues();
    {
      CPublishedMessages<CGraphicalEntityStoreMessage> stores;
      kavren::CDesignLoaderThread loader(
          nullptr, kavren::SDesignLoaderSources{[] { return std::string("\\Data"); }, nullptr, nullptr});
      loader.ProcessMessage(std::make_shared<const CLoadDesignMessage>("\\Data\\Line\\line.JXL",
                                                                       CLoadDesignMessage::eWithoutHandshake, 9));
      auto list = kavren::FindAlignment(*stores.Last(), 1);
      m_pLine = std::make_shared<const CGuidableLine>(*list, loader.GetIntegerSpace(), 9, true, 0, 0);
    }
    (new CMessage<CGuidableLine>(m_pLine))->Publish();
    m_pLoader = std::make_unique<CPlayedLoader>(m_pLine);
    Keys().CurrentDesign.SetValue("\\Data\\Line\\line.JXL", nullptr);
  }
  void TearDown() override {
    Stop();
    m_pLoader.reset();
    kavren::ClearLatestValues();
    host::SetSystemRoot(m_savedRoot);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
    CSetupDialogTest::TearDown();
  }
  // The position's x in whole metres from the grid origin; -1 without one.
  static int PositionX() {
    auto* view = View();
    CIntegerPoint point;
    if (!view || !view->GetPosition() || !view->GetPosition()->GetPoint(point)) return -1;
    double x = 0, y = 0;
    view->GetPosition()->GetLine()->GetIntegerSpace().IntegerToWorld(point, &x, &y);
    return static_cast<int>(std::lround(x - kavren::testing::kPlaneOriginE));
  }
  INT_PTR RunView(std::vector<CScriptStep> steps) {
    return Run(
        [] {
          ShowGuidanceLineView();
          return IDOK;
        },
        std::move(steps));
  }

  std::string m_root, m_savedRoot;
  std::shared_ptr<const CGuidableLine> m_pLine;
  std::unique_ptr<CPlayedLoader> m_pLoader;
  CPublishedMessages<CGuidanceLineViewPosition> m_positions;
};

TEST_F(GuidanceLineViewDialogTest, WithoutADesignTheViewIsNotOpened) {
  Keys().CurrentDesign.SetValue("", nullptr);
  RunView({BoxTitled(" ", [] {
    EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(),
              "A design must be loaded in order to enter guidance line view.");
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(m_positions.Count(), 0u);
}

// The points bring the position and the keys; the arrows move a metre, the marker keys to the
// high point, Tab swaps the profile with its inset for the full plan and back; leaving says so.
TEST_F(GuidanceLineViewDialogTest, TheCursorTravelsByArrowsAndMarkersAndTabSwapsTheLayout) {
  RunView({WithPosition([this] {
    ASSERT_NE(View(), nullptr);
    ASSERT_NE(View()->GetPosition(), nullptr);
    EXPECT_EQ(m_positions.Last(), View()->GetPosition());
    EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Play");
    EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Stop");
    EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Prev\nMarker");
    EXPECT_EQ(View()->GetView().GetAttachedScreen(), 2);
    EXPECT_EQ(View()->GetInset().GetAttachedScreen(), 0);
    ::setup::testing::ExpectScreen("guidance_line_view.png");
    EXPECT_EQ(PositionX(), 10);
    CModalScript::Key(VK_RIGHT);
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return PositionX() == 11; });
    EXPECT_EQ(PositionX(), 11);
    ::setup::testing::Press(3);
    EXPECT_EQ(PositionX(), 40) << "the next marker: the high point";
    CModalScript::Key(VK_LEFT);
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return PositionX() == 39; });
    EXPECT_EQ(PositionX(), 39);

    CModalScript::Key(VK_TAB);
    EXPECT_TRUE(View()->IsPlanLayout());
    EXPECT_EQ(View()->GetView().GetAttachedScreen(), 0);
    EXPECT_EQ(View()->GetInset().GetAttachedScreen(), -1);
    EXPECT_FALSE(::IsWindowVisible(View()->GetInset().m_hWnd));
    CModalScript::Key(VK_TAB);
    EXPECT_FALSE(View()->IsPlanLayout());
    EXPECT_EQ(View()->GetView().GetAttachedScreen(), 2);
    EXPECT_EQ(View()->GetInset().GetAttachedScreen(), 0);
    EXPECT_TRUE(::IsWindowVisible(View()->GetInset().m_hWnd));
    CModalScript::Key(VK_ESCAPE);
  })});
  const auto events = Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), std::make_pair(118, 0u));
  EXPECT_EQ(events.back(), std::make_pair(119, 0u));
  EXPECT_EQ(m_positions.Last(), nullptr) << "the cursor hides";
}

TEST_F(GuidanceLineViewDialogTest, WithTheReverseViewTheRightArrowMovesTowardsTheStart) {
  Keys().ProfileViewReverseView.SetValue(1, nullptr);
  RunView({WithPosition([] {
    ASSERT_NE(View(), nullptr);
    ::setup::testing::Press(3);
    ASSERT_EQ(PositionX(), 40);
    CModalScript::Key(VK_RIGHT);
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return PositionX() == 39; });
    EXPECT_EQ(PositionX(), 39);
    CModalScript::Key(VK_ESCAPE);
  })});
}

// The keys in order: Play backward, Play forward, Stop, Next Marker, Prev Marker.
TEST_F(GuidanceLineViewDialogTest, TheFirstPlayGoesBackwardTheSecondForwardAndStopEnds) {
  RunView({WithPosition([] {
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Play");
    EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Next\nMarker");
    ::setup::testing::Press(0);
    ASSERT_NE(GetRunningPanner(), nullptr);
    EXPECT_DOUBLE_EQ(GetRunningPanner()->GetSpeed(), -0.5);
    ::setup::testing::Press(1);
    EXPECT_DOUBLE_EQ(GetRunningPanner()->GetSpeed(), 0.5);
    ::setup::testing::Press(1);
    EXPECT_DOUBLE_EQ(GetRunningPanner()->GetSpeed(), 1.0);
    ::setup::testing::Press(2);
    EXPECT_EQ(GetRunningPanner(), nullptr);
    // From the high point, Prev Marker finds nothing before it and stays; Next goes on to the low.
    ::setup::testing::Press(3);
    ASSERT_EQ(PositionX(), 40);
    ::setup::testing::Press(3);
    EXPECT_EQ(PositionX(), 70);
    ::setup::testing::Press(4);
    EXPECT_EQ(PositionX(), 40);
    // The inset: 78 pixels square, 2 pixels in from the view's lower-left corner.
    RECT view{}, inset{};
    ::GetWindowRect(View()->GetView().m_hWnd, &view);
    ::GetWindowRect(View()->GetInset().m_hWnd, &inset);
    EXPECT_EQ(inset.right - inset.left, 78);
    EXPECT_EQ(inset.bottom - inset.top, 78);
    EXPECT_EQ(inset.left - view.left, 2);
    CRect client;
    View()->GetView().GetClientRect(&client);
    POINT corner{inset.left, inset.top};
    ::ScreenToClient(View()->GetView().m_hWnd, &corner);
    EXPECT_EQ(corner.x, 2);
    EXPECT_EQ(corner.y, client.Height() - 80);
    CModalScript::Key(VK_ESCAPE);
  })});
}

}  // namespace
}  // namespace GuidanceLineView
