// The sample mound chosen while the training machine stands on the sample road, as an operator
// does with the design key: the program puts the machine on the mound, near its top, and the plan
// view shows the mound's site plan around it (its lettering), not the bare edge of the surface's
// base a hundred metres off. Held against a picture that was looked at.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/SteadyScreen.h"
#include "Kelvor/app/testing/TrackedReplies.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/ui/DisplayManager.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace {

class CMoundApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

constexpr const char* kPlane = "\\Kelvor\\Sample Plane\\sample-plane.YVQ";
constexpr const char* kRoad = "\\Kelvor\\Sample Road\\sample-road.SDR";
constexpr const char* kMound = "\\Kelvor\\Sample Mound\\sample-mound.VQY";
constexpr double kMoundTopEasting = 480000.0, kMoundTopNorthing = 6100000.0;

class SampleMoundAfterRoadTest : public CAppTestEnvironment<CMoundApp> {
 protected:
  void SetUp() override {
    CAppTestEnvironment::SetUp();
    SetControlBoxType(3);
    m_app.reset();
    m_app = std::make_unique<CMoundApp>();
  }

  void LoadDesign(const char* path) {
    PublishDesignFileDetails(path, 0);
    ASSERT_TRUE(
        app_testing::PumpUntilLogged(*m_trace, std::string("Design file loaded: ") + path, std::chrono::seconds(20)));
  }

  std::shared_ptr<CAnsweredDeviceBoxes> m_pBoxes =
      std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices());
  CPublishedMessages<CTrackedNotificationReplyMessage> m_replies;
  CPublishedMessages<CTrainingModeJumpPosition> m_jumps;
};

TEST_F(SampleMoundAfterRoadTest, ThePlanViewShowsTheMoundWhereTheMachineIsPutOnIt) {
  m_app->SetArguments({"-nosplash", "-simdozer"});
  ASSERT_TRUE(m_app->DoInitInstance());
  SetDeviceResponseMonitorServices(m_pBoxes);
  CMainFrame* frame = m_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(
      app_testing::PumpUntilLogged(*m_trace, std::string("Design file loaded: ") + kPlane, std::chrono::seconds(20)));
  ASSERT_NE(mainframe_testing::PumpUIUntilRecorded(m_replies, 1, std::chrono::seconds(15)), nullptr);
  host::ResetInputState();
  SetFocus(frame->m_hWnd);
  ASSERT_NE(m_app->GetDisplayManager(), nullptr);

  ASSERT_NO_FATAL_FAILURE(LoadDesign(kRoad));
  app_testing::PumpUntilSteadyScreen({}, {3000});
  const size_t jumpsBefore = m_jumps.Count();
  ASSERT_NO_FATAL_FAILURE(LoadDesign(kMound));
  m_app->GetDisplayManager()->SelectScreen(0);
  app_testing::PumpUntilSteadyScreen({}, {3000});
  // The machine was put within the mound's top contour (24 m across): the newest jump to a place
  // (the others clear a slot).
  C3DCoord stand{1e308, 1e308, 1e308};
  const auto jumps = m_jumps.All();
  for (size_t i = jumpsBefore; i < jumps.size(); ++i)
    if (jumps[i]->m_position.x < 1e307) stand = jumps[i]->m_position;
  EXPECT_LT(std::hypot(stand.x - kMoundTopEasting, stand.y - kMoundTopNorthing), 12.0) << stand.x << " " << stand.y;
  host::testing::ExpectScreenMatchesFileWithin(
      std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/sample-site/mound_after_road_screen0_800x480.png",
      host::GetScreen().GetWidth() * host::GetScreen().GetHeight() / 100);
}

}  // namespace
