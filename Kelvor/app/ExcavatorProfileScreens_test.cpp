// The excavator on the split screen of the running program: the whole program in
// training mode on the simulated excavator, guiding on the sample plane it loads at the first
// start, and excavator positions published as the excavator's calculator publishes them (the
// training machine drives no arm). The program's own navigation processor turns them into the
// profile with the arm's joints, and its profile views draw the arm from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/runscreen/RunScreenDisplay.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "Kelvor/views/SectionView.h"
#include "NavigationEngineLib/guidance/ProfileDesignEntities.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "host/gdi/Screen.h"
#include "host/testing/Eventually.h"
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

class ExcavatorProfileScreensTest : public CRunningProgramTest<CExcavatorScreensApp> {
 protected:
  ExcavatorProfileScreensTest() : CRunningProgramTest(3) {}  // 800x480

  void Start() {
    ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simexcavator"}));
    // The simulated excavator's own positions stop: its receivers pause, as for a named machine, and
    // the positions this test publishes are the only ones.
    ASSERT_NE(m_app->GetTrainingCANGenerator(), nullptr);
    CPublishedMessages<CMachinePosition> others;
    m_app->GetTrainingCANGenerator()->OnNameMessage(true, "SIMULATOR");
    // Its last positions are still on their way, and 1.1 s after them the controls end the
    // guidance they showed with a position without a blade and guidance without values; the views
    // would draw and fit to what they carry. The test's own positions start once no position with
    // a blade has come for 2.5 s (the calculator goes on publishing positions without one).
    const auto withBlade = [&others] {
      const auto all = others.All();
      return std::count_if(all.begin(), all.end(), [](const auto& position) { return position->m_nValid != 0; });
    };
    auto seen = withBlade();
    auto quietSince = std::chrono::steady_clock::now();
    ASSERT_TRUE(mainframe_testing::PumpUIUntil(
        [&] {
          const auto now = std::chrono::steady_clock::now();
          if (const auto count = withBlade(); count != seen) {
            seen = count;
            quietSince = now;
          }
          return now - quietSince >= std::chrono::milliseconds(2500);
        },
        std::chrono::seconds(30)))
        << "the simulated excavator's positions did not stop";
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

  // The position with its status, the vertical guidance the controls compute for it (the bucket's
  // edge on the plane: no cut, no fill), and what the controls make of that status for the
  // flashing message: nothing to flash. The split cross section fits itself around the bucket only
  // while it keeps a vertical guidance record. The calculator hands the controls each status it
  // publishes; these positions do not come from it, so the controls would still flash the "No GPS
  // Receiver Data" of its paused receivers once the start's message delay ends, over the views.
  void PublishPosition() {
    const std::shared_ptr<const CMachinePosition> position = Position();
    auto guidance = std::make_shared<CVerticalGuidanceParameters>(nullptr, position, position->GetTimeStamp());
    guidance->m_dLeftCutFill = guidance->m_dRightCutFill = 0;
    guidance->m_dLeftFilteredCutFill = guidance->m_dRightFilteredCutFill = 0;
    (new CMessage<CMachinePositionStatus>(position->GetStatus()))->Publish();
    (new CMessage<CMachinePosition>(position))->Publish();
    (new CMessage<CVerticalGuidanceParameters>(std::shared_ptr<const CVerticalGuidanceParameters>(guidance)))
        ->Publish();
    (new CMessage<CQM_FlashingMessageData>(std::make_shared<CQM_FlashingMessageData>(0, uint8_t{1}, std::string())))
        ->Publish();
  }

  // Both views of the split screen left a picture on the screen at their last pass, not their
  // "No profile available." of a missing section.
  bool ViewsShowPictures() const {
    for (ERunScreenView kind : {ERunScreenView::eSplitProfileView, ERunScreenView::eSplitCrossSectionView}) {
      const auto* view = dynamic_cast<const CSectionView*>(m_app->GetRunScreenView(kind));
      if (!view) return false;
      const CSectionView::SShownState shown = view->GetShownState();
      if (!shown.m_bDrawn || shown.m_nStatusMode != CSectionView::kStatusPicture) return false;
    }
    return true;
  }
};

TEST_F(ExcavatorProfileScreensTest, TheSplitScreenDrawsTheArmFromTheProcessorsJoints) {
  runscreen::testing::CProgramStrings strings;
  ASSERT_NO_FATAL_FAILURE(Start());
  CPublishedMessages<CProfileDesignEntities> profiles;
  // The split screen: the profile (left) with the arm, its stick in the fault colour, standing on
  // the plane; the cross section (right) with the bucket's edge on it.
  m_app->GetDisplayManager()->SelectScreen(3);
  // Positions, all the same but for their time, one at a time as the calculator publishes them
  // (every 100 ms at most: the next goes once the processor has made sections of this one, or the
  // period is up). The processor makes sections at an interval of its own, twice what making the
  // last took, so on a busy machine a second or more apart; the views draw the newest section
  // the program keeps and count one a second old as missing ("No profile available."). So the
  // screen is looked at as soon as a profile with the machine has come and both views have drawn
  // since, while that profile is new, whatever the processor's interval; a look that finds the
  // views or the screen otherwise (a section that grew old before a busy view drew it) goes on to
  // the next position. A minute only bounds a failing test.
  const std::string reference = std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/excavator/split_screen3_800x480.png";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < until) {
    const size_t before = profiles.Count();
    PublishPosition();
    mainframe_testing::PumpUI();
    if (!host::testing::Eventually([&] { return profiles.Count() > before; }, 100)) continue;
    if (profiles.Last()->m_bEmpty) continue;
    const bool drawn = host::testing::Eventually(
        [this] {
          mainframe_testing::PumpUI();
          return ViewsShowPictures();
        },
        static_cast<int>(CSectionView::kSectionMaximumAgeMs));
    mainframe_testing::PumpUI();
    // The views wait to draw while the screen is looked at, so the look and the check see one
    // picture however long a look takes (a sanitizer build on a busy machine takes a second).
    const std::lock_guard<std::recursive_mutex> still(host::GetScreen().GetLock());
    shown = drawn && host::testing::PixelsDifferingFrom(reference) <= kTolerance;
    if (shown) host::testing::ExpectScreenMatchesFileWithin(reference, kTolerance);
  }
  if (!shown) host::testing::ExpectScreenMatchesFileWithin(reference, kTolerance);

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
