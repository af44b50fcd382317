/*
 * Tests the four section views against a temporary registry and a screen DC that the fixture
 * builds. Two tests wrap the views in a subclass with an empty thread body and call the handlers
 * directly, so those handlers run on the test's own thread. The last test starts a real view
 * thread and talks to it over the message bus. In both cases a started view is ended with Die
 * before it goes out of scope.
 */
#include "Kelvor/views/SectionViews.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/gdi/Gdi.h"
#include "host/kernel/Event.h"
#include "host/testing/ScreenSize.h"
#include "settings/RegKey.h"
#include "settings/RegistryValueTypes.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

// A concrete view without its thread: the test runs its handlers.
template <class View>
class CQuiet : public View {
 public:
  using View::View;
  // With nothing running here, handlers called from the test cannot race with a display loop.
  void ThreadBody() override {}
};

class SectionViewsTest : public ::testing::Test {
 protected:
  SectionViewsTest() : m_screen(480, 272) {
    m_registry.BuildSections(24, false);
    SetApplicationRegistry(&m_registry);
    // Manual reset and initially clear: once set it stays set, so the one event serves all four
    // views of the first test, ended one after another.
    m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hControl = host::CreateScreenDC(POINT{0, 0}, nullptr);
  }
  ~SectionViewsTest() override {
    host::DeleteScreenDC(m_hControl);
    CloseHandle(m_hStart);
    // The destructor body runs before the members are destroyed, so the application's pointer is
    // cleared while m_registry still exists.
    SetApplicationRegistry(nullptr);
  }
  // Starts and ends the (empty) thread so that the view can go.
  void End(CThreadedModule& view) {
    SetEvent(m_hStart);
    view.Start();
    view.Die(10000);
  }
  // The origin is an edge, not the centre: Extent(100, 0, 10, 5) spans 100 to 110 in x and is
  // centred on 105.
  static CYawExtent Extent(double x, double y, double w, double h) {
    CYawExtent extent;
    extent.m_adValues[0] = x;
    extent.m_adValues[1] = y;
    extent.m_adValues[2] = w;
    extent.m_adValues[3] = h;
    extent.m_adValues[4] = 0;
    return extent;
  }
  static std::shared_ptr<const CSectionView::CChange> Change(int code, unsigned int parameter) {
    return std::make_shared<const CSectionView::CChange>(
        CSectionView::CChange{static_cast<EConfigurationChange>(code), parameter});
  }

  CDrivenTickClock m_clock;
  CTemporaryHive m_hive;
  CRegistry m_registry;
  host::testing::CScreenSizeForTest m_screen;
  HANDLE m_hStart = nullptr;
  HDC m_hControl = nullptr;
};

TEST_F(SectionViewsTest, TheFourViewsAnswerTheirVariant) {
  struct Case {
    std::unique_ptr<CKelvorSectionView> view;
    const char* thread;
    DWORD number;
    bool cross, split;
    int layout;
  };
  Case cases[] = {
      {std::make_unique<CQuiet<CStandaloneCrossSectionView>>(m_hStart, false), "CrossSectionView", 10, true, false,
       CDisplayWindow::eLayoutSecondFilling},
      {std::make_unique<CQuiet<CSplitCrossSectionView>>(m_hStart, false), "SplitCrossSectionView", 54, true, true,
       CDisplayWindow::eLayoutSecondFilling},
      {std::make_unique<CQuiet<CStandaloneProfileView>>(m_hStart, false), "ProfileView", 11, false, false,
       CDisplayWindow::eLayoutFirstFilling},
      {std::make_unique<CQuiet<CSplitProfileView>>(m_hStart, false), "SplitProfileView", 55, false, true,
       CDisplayWindow::eLayoutFirstFilling},
  };
  // EXPECT failures do not leave the loop, so each view still reaches End; the streamed thread
  // name tells which row failed.
  for (Case& c : cases) {
    EXPECT_EQ(c.view->GetThreadName(), c.thread);
    EXPECT_EQ(c.view->GetThreadNumber(), c.number);
    EXPECT_EQ(c.view->IsCrossSectionView(), c.cross) << c.thread;
    EXPECT_EQ(c.view->IsSplitView(), c.split) << c.thread;
    CDisplayWindowLayout layout;
    c.view->GetLayout(&layout);
    EXPECT_EQ(layout.m_nKind, c.layout) << c.thread;
    End(*c.view);
  }
}

TEST_F(SectionViewsTest, TheViewWindowIsKeptInTheViewsEntryAndRestoredAfterADesignChange) {
  CKelvorRegKey* lastDesign = GetLastDesignRegKey();
  GetNavigationRegKey()->SetByte(regid::Navigation::Model, 1, eLogAlways);
  CQuiet<CSplitProfileView> view(m_hStart, false);
  view.SetSize(480, 272);
  ASSERT_TRUE(view.InitialiseCanvas());
  view.OnScreenWindowMessage(m_hControl, CRect(0, 0, 480, 272));
  view.ProcessMessage(Change(6, 0));

  // Saved on the way out, in the split profile view's own entry only.
  view.RestoreWorldRect(Extent(-20, -5, 40, 10));
  // Called by hand because the empty thread body has no loop to leave.
  view.OnLeaveLoop();
  const CYawExtent saved = lastDesign->GetYawExtent(regid::LastDesign::SplitProfileViewWorld);
  // The centre must stay at -20 + 40 / 2 = 0, while the width has only a lower bound: a window
  // wider than the 40 asked for passes.
  EXPECT_NEAR(saved.m_adValues[0] + saved.m_adValues[2] / 2, 0, 0.05);
  EXPECT_GE(saved.m_adValues[2], 39.9);
  EXPECT_EQ(lastDesign->GetYawExtent(regid::LastDesign::ProfileViewWorld), CYawExtent{});

  // A design loaded (change 1 with parameter 1) restores the kept window without making a new
  // machine artist.
  lastDesign->SetYawExtent(regid::LastDesign::SplitProfileViewWorld, Extent(100, 0, 10, 5), eLogAlways);
  // Taken before the change so that the pointer comparison shows whether the artist was replaced.
  const CCrossSectionVehicleArtist* artist = view.GetMachineArtist();
  view.ProcessMessage(Change(1, 1));
  EXPECT_EQ(view.GetMachineArtist(), artist);
  EXPECT_NEAR(view.GetVisibleWorldRect().GetCentreX(), 105, 0.05);

  // With design model 10 nothing is saved.
  GetNavigationRegKey()->SetByte(regid::Navigation::Model, 10, eLogAlways);
  view.ProcessMessage(Change(6, 0));
  // A marker unlike the view's current window, which was centred near 105: if SaveWorldRect wrote,
  // the entry would no longer read 1, 2, 3, 4.
  lastDesign->SetYawExtent(regid::LastDesign::SplitProfileViewWorld, Extent(1, 2, 3, 4), eLogAlways);
  view.SaveWorldRect();
  EXPECT_EQ(lastDesign->GetYawExtent(regid::LastDesign::SplitProfileViewWorld), Extent(1, 2, 3, 4));
  End(view);
}

TEST_F(SectionViewsTest, TheDisplayLoopTakesEachQueuedMessageAndAnswersTrackedNotifications) {
  // Created before the view starts so that no reply is missed.
  CPublishedMessages<CTrackedNotificationReplyMessage> replies;
  CStandaloneProfileView view(m_hStart, false);
  view.SetSize(480, 272);
  SetEvent(m_hStart);
  view.Start();
  // Each notification waits for the view's reply; the view takes one message a pass.
  for (LONG value : {1, 2, 3}) {
    SCOPED_TRACE(value);
    while (!HasSubscribers<CTrackedNotificationMessageData>()) std::this_thread::yield();
    PublishTrackedNotification(9, value, 5000);
    // The value doubles as the number of replies to wait for, since one collector serves all three
    // rounds.
    const auto reply = replies.WaitFor(static_cast<size_t>(value));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_lValue, value);
    EXPECT_EQ(reply->m_lStatus, CTrackedNotificationReplyMessage::kAllReplied);
  }
  view.Die(10000);
}

}  // namespace
