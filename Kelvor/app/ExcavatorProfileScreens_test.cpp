// The excavator on the split screen of the running program: the whole program in
// training mode on the simulated excavator, guiding on the sample plane it loads at the first
// start, and excavator positions published as the excavator's calculator publishes them (the
// training machine drives no arm). The program's own navigation processor turns them into the
// profile with the arm's joints, and its profile views draw the arm from them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/app/testing/SteadyScreen.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "NavigationEngineLib/guidance/ProfileDesignEntities.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace {

class CExcavatorScreensApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

// The sample plane's origin, where the bucket's edge stands.
constexpr double kEasting = 480000.0, kNorthing = 6100000.0, kElevation = 100.0;
// A stick sensor fault (the second group of three arm sensor bits).
constexpr int32_t kStickFault = 0x8;
constexpr int kTolerance = 400;

// How many pixels of the screen differ from the reference picture (all of them when it cannot be
// read).
int PixelsDifferingFrom(const std::string& reference) {
  host::CScreen& screen = host::GetScreen();
  int width = 0, height = 0;
  std::vector<COLORREF> expected;
  if (!host::ReadPngColours(reference.c_str(), &width, &height, &expected) || width != screen.GetWidth() ||
      height != screen.GetHeight())
    return screen.GetWidth() * screen.GetHeight();
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      differing += screen.GetPixelColour(x, y) != expected[static_cast<size_t>(y) * width + x];
  return differing;
}

class ExcavatorProfileScreensTest : public CRunningProgramTest<CExcavatorScreensApp> {
 protected:
  ExcavatorProfileScreensTest() : CRunningProgramTest(3) {}  // 800x480

  void Start() {
    ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simexcavator"}));
    // The simulated excavator's own positions stop: its receivers pause, as for a named machine, and
    // the positions this test publishes are the only ones.
    ASSERT_NE(m_app->GetTrainingCANGenerator(), nullptr);
    m_app->GetTrainingCANGenerator()->OnNameMessage(true, "SIMULATOR");
    FocusTheMainWindow();
    ASSERT_NE(m_app->GetDisplayManager(), nullptr);
  }

  // Facing north, the bucket's edge across the plane's origin, the arm reaching forward from a
  // boom pivot 7 m behind it, pitched nose-up 0.1 rad; the stick's sensor reports a fault.
  static std::shared_ptr<const CMachinePosition> Position() {
    auto position = std::make_shared<CExcavatorMachinePosition>(GetCurrentTickCount());
    const auto at = [](double back, double z) { return C3DCoord{kEasting, kNorthing - back, z}; };
    position->BoomPivotPosition = at(7, kElevation + 2.2);
    position->StickPivotPosition = at(3.2, kElevation + 4.0);
    position->BucketPivotPosition = at(0.9, kElevation + 1.4);
    position->CentrePosition = at(0, kElevation);
    position->LeftPosition = {kEasting - 0.5, kNorthing, kElevation};
    position->RightPosition = {kEasting + 0.5, kNorthing, kElevation};
    position->MachOrientation = position->BladeOrientation = 0;
    position->MachinePitch = 0.1;
    position->m_anExcavatorState[0] = kStickFault;
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(4, 5);
    position->SetStatus(status);
    return position;
  }

  // The position with its status, and what the controls make of that status for the flashing
  // message: nothing to flash. The calculator hands the controls each status it publishes; these
  // positions do not come from it, so the controls would still flash the "No GPS Receiver Data" of
  // its paused receivers once the start's message delay ends, over the views.
  void PublishPosition() {
    const std::shared_ptr<const CMachinePosition> position = Position();
    (new CMessage<CMachinePositionStatus>(position->GetStatus()))->Publish();
    (new CMessage<CMachinePosition>(position))->Publish();
    (new CMessage<CQM_FlashingMessageData>(std::make_shared<CQM_FlashingMessageData>(0, uint8_t{1}, std::string())))
        ->Publish();
  }
};

TEST_F(ExcavatorProfileScreensTest, TheSplitScreenDrawsTheArmFromTheProcessorsJoints) {
  runscreen::testing::CProgramStrings strings;
  ASSERT_NO_FATAL_FAILURE(Start());
  CPublishedMessages<CProfileDesignEntities> profiles;
  // The split screen: the profile (left) with the arm, its stick in the fault colour, standing on
  // the plane; the cross section (right) with the bucket's edge on it.
  m_app->GetDisplayManager()->SelectScreen(3);
  // A position every 100 ms, as the calculator publishes them. The picture is taken once the
  // processor has published a profile with the machine and the screen has settled after it: on a
  // busy machine the first profile comes late, and the empty views stand still meanwhile.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(profiles.Last() && !profiles.Last()->m_bEmpty) && std::chrono::steady_clock::now() < until) {
    PublishPosition();
    mainframe_testing::PumpUI();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Both views draw on their own threads, which a busy machine can hold up for longer than the
  // screen's second of rest: the screen is looked at again until it shows the picture, for at
  // most a minute.
  const std::string reference = std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/excavator/split_screen3_800x480.png";
  do {
    ASSERT_TRUE(app_testing::PumpUntilSteadyScreen(
        [this] { PublishPosition(); },
        {std::chrono::milliseconds(100), std::chrono::seconds(1), std::chrono::seconds(30)}))
        << "the screen did not settle";
  } while (PixelsDifferingFrom(reference) > kTolerance && std::chrono::steady_clock::now() < until);
  host::testing::ExpectScreenMatchesFileWithin(reference, kTolerance);

  // The newest profile the program's processor published carries the arm: the boom pivot at 0,
  // the boom's end 3.8 m and the bucket pivot 6.1 m ahead of it, at their own heights, and the
  // stick's fault.
  std::shared_ptr<const CProfileDesignEntities> profile;
  for (size_t n = profiles.Count(); n > 0 && !profile; --n)
    if (auto record = profiles.WaitFor(n); record && !record->m_bEmpty) profile = record;
  ASSERT_NE(profile, nullptr) << "no profile with the machine";
  const auto& pairs = profile->m_adExcavatorPairs;
  EXPECT_NEAR(0, pairs[4][0], 1e-6);
  EXPECT_NEAR(kElevation + 2.2, pairs[4][1], 1e-6);
  EXPECT_NEAR(3.8, pairs[0][0], 1e-6);
  EXPECT_NEAR(kElevation + 4.0, pairs[0][1], 1e-6);
  EXPECT_NEAR(6.1, pairs[3][0], 1e-6);
  EXPECT_NEAR(7, profile->m_dLeftTip[0], 1e-6);
  EXPECT_EQ(kStickFault, profile->m_nExcavatorValue);
  EXPECT_DOUBLE_EQ(0.1, profile->m_dMachinePitch);
}

}  // namespace
