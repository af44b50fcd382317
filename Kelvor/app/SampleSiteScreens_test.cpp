// The run screen of the training machine on each sample design, held against pictures that were
// looked at: the whole program in training mode on the simulated dozer at each display size, the
// machine's left blade tip put on a point of each design with the blade on the surface, and the
// plan view, cross-section, profile and information screens each drawn once they have settled (a
// dozer's operator options give it no split screen).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/GuidanceSeen.h"
#include "Kelvor/app/testing/SteadyScreen.h"
#include "Kelvor/app/testing/TrackedReplies.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/runscreen/MainFrameDisplay.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/ui/DisplayManager.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace {

class CScreensApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

struct SDisplay {
  LONG m_lControlBox;
  int m_nWidth, m_nHeight;
  // The PX795 box (type 2) is a 2D box by its defaults (system type 25): its simulated dozer is a
  // 2D machine, which loads the designs but guides by none of them.
  bool m_b3DMachine;
};

struct SDesign {
  const char* m_pszName;  // in the pictures' names
  const char* m_pszPath;
  double m_dEasting, m_dNorthing, m_dElevation;  // a check height of the sample site's script
  // The screens shown: plan view, cross-section, profile (not on the road, whose profile screen
  // the run screen passes over to the information screen) and information.
  std::vector<int> m_screens;
};

const SDesign kDesigns[] = {
    {"plane", "\\Kelvor\\Sample Plane\\sample-plane.YVQ", 480000.0, 6100000.0, 100.0, {0, 1, 2, 5}},         // origin
    {"mound", "\\Kelvor\\Sample Mound\\sample-mound.VQY", 480012.3, 6099992.1, 102.76778398, {0, 1, 2, 5}},  // flank
    {"road", "\\Kelvor\\Sample Road\\sample-road.SDR", 479990.044264, 6099959.063965, 102.205882353, {0, 1, 5}},  // arc
};

// A hundredth of the screen's pixels: a reading's last digit or a symbol a pixel further on may
// differ between runs, a missing view, line or strip may not.
int Tolerance() { return host::GetScreen().GetWidth() * host::GetScreen().GetHeight() / 100; }

// The left tip stands this far above each design's point, so that its cut keeps one sign while
// the displayed value settles (on the design it flickers between "0.000" and a fill of 0.001).
constexpr double kAboveDesign = 0.05;

class SampleSiteScreensTest : public CAppTestEnvironment<CScreensApp>, public ::testing::WithParamInterface<SDisplay> {
 protected:
  void SetUp() override {
    CAppTestEnvironment::SetUp();
    SetControlBoxType(GetParam().m_lControlBox);
    // The command line takes the display size as the application is made; the one made before
    // goes first, so that the new one is the program's application.
    m_app.reset();
    m_app = std::make_unique<CScreensApp>();
  }

  // The program on the simulated dozer until it guides on the plane it loads at the first start.
  void Start() {
    m_app->SetArguments({"-nosplash", "-simdozer"});
    ASSERT_TRUE(m_app->DoInitInstance());
    SetDeviceResponseMonitorServices(m_pBoxes);
    m_pFrame = m_app->GetMainFrame();
    ASSERT_NE(m_pFrame, nullptr);
    ASSERT_TRUE(m_trace->WaitFor(std::string("Design file loaded: ") + kDesigns[0].m_pszPath, 20000));
    if (GetParam().m_b3DMachine) {
      ASSERT_NO_FATAL_FAILURE(TakeTheLeftTipOffset());
    }
    // The design change's tracked notification has ended (else its watcher outlives the test).
    ASSERT_NE(mainframe_testing::PumpUIUntilRecorded(m_replies, 1, std::chrono::seconds(15)), nullptr);
    host::ResetInputState();
    SetFocus(m_pFrame->m_hWnd);
    ASSERT_NE(m_app->GetDisplayManager(), nullptr);
  }

  void TakeTheLeftTipOffset() {
    const auto first = NextGuidance([](const CVerticalGuidanceParameters& g) {
      return g.m_pDesignPlane && g.m_pDesignPlane->IsUsable() && g.m_pPosition;
    });
    ASSERT_NE(first, nullptr) << "no guidance on the plane";
    // The machine jumped to the plane's origin: every later jump puts the left tip on its point
    // by this offset.
    m_leftTipOffset = {first->m_pPosition->LeftPosition.x - kDesigns[0].m_dEasting,
                       first->m_pPosition->LeftPosition.y - kDesigns[0].m_dNorthing, 0};
  }

  std::shared_ptr<const CVerticalGuidanceParameters> NextGuidance(
      const std::function<bool(const CVerticalGuidanceParameters&)>& wanted, size_t within = 50) {
    const size_t first = m_guidance.Count() + 1;
    for (size_t n = first; n < first + within; ++n) {
      const auto record = m_guidance.WaitFor(n);
      if (!record) return nullptr;
      if (wanted(*record)) return record;
    }
    return nullptr;
  }

  void LoadDesign(const SDesign& design) {
    PublishDesignFileDetails(design.m_pszPath, 0);
    ASSERT_TRUE(m_trace->WaitFor(std::string("Design file loaded: ") + design.m_pszPath, 20000));
  }

  // The machine facing north and standing still with its left tip above the design's point, until
  // guidance for it has been published (a 2D machine gets none).
  void StandOn(const SDesign& design) {
    host::InjectKey(VK_SPACE, true, false);
    host::InjectKey(VK_SPACE, false, false);
    mainframe_testing::PumpUI();
    (new CMessage<CTrainingModeJumpPosition>(std::make_shared<const CTrainingModeJumpPosition>(
         C3DCoord{design.m_dEasting - m_leftTipOffset.x, design.m_dNorthing - m_leftTipOffset.y,
                  design.m_dElevation + kAboveDesign},
         0)))
        ->Publish();
    if (!GetParam().m_b3DMachine) return;
    const auto here = NextGuidance([&](const CVerticalGuidanceParameters& g) {
      return g.m_pPosition && g.m_pDesignPlane && g.m_pDesignPlane->IsUsable() &&
             std::hypot(g.m_pPosition->LeftPosition.x - design.m_dEasting,
                        g.m_pPosition->LeftPosition.y - design.m_dNorthing) < 0.01;
    });
    ASSERT_NE(here, nullptr) << "no guidance at the point of " << design.m_pszName << ": "
                             << app_testing::GuidanceSeen(m_guidance, *m_trace);
  }

  // Every labelled key draws its label whole, each line of it: a few missing pixels of a caption
  // hide in the pictures' tolerance, a missing caption may not.
  void ExpectEveryKeyShowsItsLabel() {
    CSoftkeyButtonArray* panel = m_pFrame->GetDisplayManager()->GetSoftkeyPanel();
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 6; ++i) {
      const std::shared_ptr<CQM_SoftkeyButton> key = panel->GetButton(i);
      if (!key || key->GetCaption().empty()) continue;
      const std::string& drawn = key->GetFittedCaption();
      const size_t lineBreak = drawn.find('\n');
      EXPECT_FALSE(drawn.substr(0, lineBreak).empty()) << "F" << i + 1 << " \"" << key->GetCaption() << "\"";
      if (lineBreak != std::string::npos) {
        EXPECT_FALSE(drawn.substr(lineBreak + 1).empty()) << "F" << i + 1 << " \"" << key->GetCaption() << "\"";
      }
      // No key loses letters; the design key shows the design's whole name.
      EXPECT_FALSE(key->IsCaptionCut()) << "F" << i + 1 << " \"" << key->GetCaption() << "\" as \"" << drawn << "\"";
    }
  }

  std::shared_ptr<CAnsweredDeviceBoxes> m_pBoxes =
      std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices());
  CMainFrame* m_pFrame = nullptr;
  C3DCoord m_leftTipOffset{0, 0, 0};
  CPublishedMessages<CVerticalGuidanceParameters> m_guidance;
  CPublishedMessages<CTrackedNotificationReplyMessage> m_replies;
};

TEST_P(SampleSiteScreensTest, EachDesignOnThePlanSectionProfileAndInformationScreens) {
  const SDisplay display = GetParam();
  runscreen::testing::CProgramStrings strings;  // the program's texts and pictures
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(host::GetScreen().GetWidth(), display.m_nWidth);
  ASSERT_EQ(host::GetScreen().GetHeight(), display.m_nHeight);
  for (const SDesign& design : kDesigns) {
    SCOPED_TRACE(design.m_pszName);
    if (&design != &kDesigns[0]) {
      ASSERT_NO_FATAL_FAILURE(LoadDesign(design));
    }
    ASSERT_NO_FATAL_FAILURE(StandOn(design));
    // The first wait after the machine stood asks the screen to stay the same over 3 s of the
    // program tick: the plan view pans once the position after the jump is trusted again, and the
    // displayed values are filtered over the last positions. After it the machine and its values
    // stand still: a screen selected then only has to draw and stay the same over one refresh of
    // the information lines (the default).
    app_testing::SSteadyScreen steady{3000};
    const auto settle = [&steady] {
      app_testing::PumpUntilSteadyScreen({}, steady);
      steady = {};
    };
    for (const int screen : design.m_screens) {
      SCOPED_TRACE(screen);
      m_app->GetDisplayManager()->SelectScreen(screen);
      ASSERT_EQ(dynamic_cast<CQM_DisplayManager&>(*m_app->GetDisplayManager()).GetCurrentScreen(), screen);
      // The plan view follows the machine by its own margins, which after a jump depend on how
      // accurate the first position out of them was; the operator's long zoom-in press centres
      // the view on the machine.
      // It is pressed once the screen stands still, so that a machine whose jump had not yet
      // arrived (a 2D machine waits for no guidance) is centred where it stands.
      if (screen == 0) {
        settle();
        PublishSimpleUIEvent(7, 0);
      }
      // The views draw on their own threads.
      settle();
      const std::string name = std::string(design.m_pszName) + "_screen" + std::to_string(screen) + "_" +
                               std::to_string(display.m_nWidth) + "x" + std::to_string(display.m_nHeight) + ".png";
      host::testing::ExpectScreenMatchesFileWithin(std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/sample-site/" + name,
                                                   Tolerance());
      ExpectEveryKeyShowsItsLabel();
    }
  }
  EXPECT_EQ(app_testing::TimedOutNotifications(m_replies, *m_trace), "");
}

INSTANTIATE_TEST_SUITE_P(DisplaySizes, SampleSiteScreensTest,
                         ::testing::Values(SDisplay{1, 480, 234, true}, SDisplay{2, 480, 272, false},
                                           SDisplay{3, 800, 480, true}),
                         [](const ::testing::TestParamInfo<SDisplay>& info) {
                           return std::to_string(info.param.m_nWidth) + "x" + std::to_string(info.param.m_nHeight);
                         });

}  // namespace
