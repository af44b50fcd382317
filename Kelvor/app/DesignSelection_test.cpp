// The design list of the running program on the training sample site, opened by the run screen's
// design key: the list of the sample site's design folders, the hand-over of "Sample Mound" to the real navigation
// processor thread (positions suspended, the plane unloaded on notification 0, notification 1 after it, the mound
// loaded), and the list's screens idle and loading, held against pictures that were looked at; and the
// training machine standing on each sample design chosen there.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunScreenSteps.h"
#include "Kelvor/app/testing/SteadyScreen.h"
#include "Kelvor/app/testing/TrackedReplies.h"
#include "Kelvor/dialogs/design/SelectDesignFileDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/runscreen/RunScreenDisplay.h"
#include "Kelvor/runscreen/RunScreenSoftkeyButton.h"
#include "Kelvor/views/SectionView.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/paging/PagingManager.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/file/FileSystem.h"
#include "host/file/Path.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "settings/access/SettingsAccessors.h"

namespace {

using ui::testing::CModalScript;
using Dialog = design::CSelectDesignFileDialog;

class CDesignApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

class DesignSelectionTest : public CAppTestEnvironment<CDesignApp> {
 protected:
  void SetUp() override {
    CAppTestEnvironment::SetUp();
    SetControlBoxType(3);  // 800 x 480
    m_app.reset();
    m_app = std::make_unique<CDesignApp>();
  }

  // A tenth of the screen's pixels: the plan view under the dialog draws from its own thread.
  static int Tolerance() { return host::GetScreen().GetWidth() * host::GetScreen().GetHeight() / 10; }
  static std::string Picture(const char* name) {
    return std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/design/" + name + "_800x480.png";
  }

  // The program on the simulated dozer, with a card in from the start (a card put in while the
  // program runs on this control box type counts as a USB drive inserted and opens the USB
  // transfer dialog), until it has loaded the plane.
  void Start() {
    m_app->SetArguments({"-nosplash", "-simdozer"});
    ASSERT_TRUE(host::CreateHostFolderPath(host::MapPath("\\Kelvor\\_Storage Card")));
    ASSERT_TRUE(m_app->DoInitInstance());
    SetDeviceResponseMonitorServices(m_pBoxes);
    // The UI loop runs while the test waits: the main window answers the design change's tracked
    // notification only from it.
    ASSERT_TRUE(app_testing::PumpUntilLogged(*m_trace, "Design file loaded: \\Kelvor\\Sample Plane\\sample-plane.YVQ",
                                             std::chrono::seconds(20)));
    ASSERT_NE(mainframe_testing::PumpUIUntilRecorded(m_replies, 1, std::chrono::seconds(15)), nullptr);
  }

  std::shared_ptr<CAnsweredDeviceBoxes> m_pBoxes =
      std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices());
  CPublishedMessages<CTrackedNotificationReplyMessage> m_replies;
  CPublishedMessages<CPagingSchemeMessage> m_schemes;
};

TEST_F(DesignSelectionTest, TheDesignKeyListsTheSampleSiteAndHandsTheMoundOver) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(Start());
  // The start-up reload went through the dialog in automatic mode, without the list.
  EXPECT_TRUE(m_trace->Contains("SelectDesign: Publishing new design"));
  EXPECT_FALSE(m_trace->Contains("Automatic design selection: loading"));
  m_trace->Clear();
  host::ResetInputState();
  SetFocus(m_app->GetMainFrame()->m_hWnd);
  mainframe_testing::PumpUI();
  const size_t repliesBefore = m_replies.Count();
  const size_t schemesBefore = m_schemes.Count();

  std::vector<std::string> rows;
  bool suspendedWhileLoading = false;
  CModalScript script({
      {"the list is up",
       [] {
         Dialog* dialog = CModalScript::FrontPage<Dialog>();
         return dialog && dialog->GetList().GetCount() > 0;
       },
       [&] {
         Dialog* dialog = CModalScript::FrontPage<Dialog>();
         for (const design::SDesignRow& row : dialog->GetDesignList().GetRows()) rows.push_back(row.m_strFolder);
         EXPECT_EQ(dialog->GetSelectedName(), "Sample Plane") << "the loaded design is selected";
         EXPECT_EQ(CModalScript::SoftkeyCaption(0), "New\nLevel");
         ui::testing::PumpThroughChain();
         CModalScript::Paint();
         host::testing::ExpectScreenMatchesFileWithin(Picture("list_idle"), Tolerance());
         ASSERT_TRUE(dialog->SelectDesignByName("Sample Mound"));
         CModalScript::Key(VK_RETURN);
         suspendedWhileLoading = dialog->ArePositionsSuspended();
       }},
      {"loading",
       [] {
         Dialog* dialog = CModalScript::FrontPage<Dialog>();
         return dialog && dialog->IsLoading();
       },
       [] {
         CModalScript::Paint();
         host::testing::ExpectScreenMatchesFileWithin(Picture("list_loading"), Tolerance());
         EXPECT_EQ(CModalScript::SoftkeyCaption(0), "") << "the create keys are blank while loading";
       }},
  });
  // The run screen's design key (F5) opens the list after the storage-card check (a card is in).
  ASSERT_NE(GetFileAttributes(GetStorageCardFolder().c_str()), INVALID_FILE_ATTRIBUTES);
  auto* display = dynamic_cast<CDisplayManager*>(m_app->GetDisplayManager());
  ASSERT_NE(display, nullptr);
  const std::shared_ptr<CSoftkeyButton> key = display->GetShownKey(4);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetCommand(), 1190u);
  CModalScript::Key(VK_F5);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();

  EXPECT_EQ(rows, (std::vector<std::string>{"Sample Mound", "Sample Plane", "Sample Road", "[None]"}));
  EXPECT_TRUE(suspendedWhileLoading);
  EXPECT_FALSE(CMessage<CMachinePosition>::IsPublishingSuspended()) << "positions resumed after the load";
  ASSERT_TRUE(app_testing::PumpUntilLogged(*m_trace, "Design file loaded: \\Kelvor\\Sample Mound\\sample-mound.VQY",
                                           std::chrono::seconds(20)));
  // The views and readers that follow the new design settle before the program ends.
  app_testing::PumpUntilSteadyScreen({}, {3000});
  EXPECT_TRUE(m_trace->Contains("Design unload requested: \\Kelvor\\Sample Plane\\sample-plane.YVQ"));
  EXPECT_TRUE(m_trace->Contains("SelectDesign: Publishing new design"));
  // Both notifications have ended (else a watcher outlives the test).
  std::vector<LONG> kinds;
  for (size_t n = repliesBefore + 1; std::find(kinds.begin(), kinds.end(), 1) == kinds.end(); ++n) {
    const auto reply = mainframe_testing::PumpUIUntilRecorded(m_replies, n, std::chrono::seconds(15));
    ASSERT_NE(reply, nullptr);
    kinds.push_back(reply->m_lKind);
  }
  // The paging channels' notifications that the unload started end too: the paging manager
  // publishes one for each scheme message it takes.
  const auto pagingReplies = [&] {
    size_t count = 0;
    for (size_t n = repliesBefore + 1; n <= m_replies.Count(); ++n)
      if (m_replies.WaitFor(n, std::chrono::milliseconds(0))->m_lKind == CPagingManager::kNotificationKind) ++count;
    return count;
  };
  EXPECT_TRUE(mainframe_testing::PumpUIUntil([&] { return pagingReplies() >= m_schemes.Count() - schemesBefore; },
                                             std::chrono::seconds(15)))
      << pagingReplies() << " of " << m_schemes.Count() - schemesBefore << " paging notifications ended";
  EXPECT_EQ(app_testing::TimedOutNotifications(m_replies, *m_trace), "");
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), 0), kinds.end()) << "the unload notification ended";
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), 1), kinds.end()) << "the processor's notification ended";
}

// The mound and the road chosen from the list put the training machine on them as the plane does
// at the start: its blade's left tip (the point the dozer is guided at) on the design's surface.
// Left where the plane put it, the machine would stand 3 m under the mound and 19 m under the
// road, beside it.
TEST_F(DesignSelectionTest, EachSampleDesignChosenFromTheListPutsTheMachineOnIt) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(Start());
  host::ResetInputState();
  SetFocus(m_app->GetMainFrame()->m_hWnd);
  CPublishedMessages<CVerticalGuidanceParameters> guidance;
  for (const char* name : {"Sample Mound", "Sample Road"}) {
    SCOPED_TRACE(name);
    m_trace->Clear();
    CModalScript script({app_testing::ChooseDesignStep(name)});
    CModalScript::Key(VK_F5);
    ASSERT_TRUE(script.IsDone()) << script.GetStuckStep();
    ASSERT_TRUE(app_testing::PumpUntilLogged(*m_trace, std::string("Design file loaded: \\Kelvor\\") + name,
                                             std::chrono::seconds(20)));
    // The newest guidance, once the machine stands on the design's surface.
    std::shared_ptr<const CVerticalGuidanceParameters> g;
    double cutFill = 0;
    mainframe_testing::PumpUIUntil(
        [&] {
          const size_t count = guidance.Count();
          g = count ? guidance.WaitFor(count, std::chrono::seconds(0)) : nullptr;
          if (!g || !g->m_pDesignPlane || !g->m_pDesignPlane->IsUsable() || !g->m_pPosition ||
              g->m_dLeftCutFill >= 1e307)
            return false;
          cutFill = g->m_dLeftCutFill;
          return std::fabs(cutFill) < 0.03;
        },
        std::chrono::seconds(20));
    ASSERT_NE(g, nullptr);
    EXPECT_LT(std::fabs(cutFill), 0.03) << "the left tip's cut/fill";
    EXPECT_TRUE(m_trace->Contains(std::string("Training sample site: the machine stands on \\Kelvor\\") + name));
    app_testing::PumpUntilSteadyScreen({}, {3000});
  }
}

// The road chosen from the list puts the machine on the road itself, past its start: the station
// and offset show at once, and the cross-section view draws the road's section under the blade,
// before the machine has been driven at all.
TEST_F(DesignSelectionTest, TheRoadChosenShowsStationOffsetAndItsSectionBeforeAnyDrive) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(Start());
  host::ResetInputState();
  SetFocus(m_app->GetMainFrame()->m_hWnd);
  CModalScript script({app_testing::ChooseDesignStep("Sample Road")});
  CModalScript::Key(VK_F5);
  ASSERT_TRUE(script.IsDone()) << script.GetStuckStep();
  ASSERT_TRUE(
      app_testing::PumpUntilLogged(*m_trace, "Design file loaded: \\Kelvor\\Sample Road", std::chrono::seconds(20)));
  ASSERT_TRUE(app_testing::PumpUntilLogged(
      *m_trace, "Training sample site: the machine stands on \\Kelvor\\Sample Road", std::chrono::seconds(5)));
  std::shared_ptr<const CStationingAndOffset> station;
  mainframe_testing::PumpUIUntil(
      [&] {
        station = KeepLatestMessage::GetLatest<CStationingAndOffset>(500).Get();
        return station && station->m_dStation < 1e307 && station->m_dOffset < 1e307;
      },
      std::chrono::seconds(10));
  ASSERT_NE(station, nullptr) << "no station and offset";
  EXPECT_LT(station->m_dStation, 1e307) << "station N/A";
  EXPECT_LT(station->m_dOffset, 1e307) << "offset N/A";
  EXPECT_GT(station->m_dStation, 1.0) << "the machine stands on the road, past its start";
  auto* section = dynamic_cast<const CSectionView*>(m_app->GetRunScreenView(ERunScreenView::eCrossSectionView));
  ASSERT_NE(section, nullptr);
  m_app->GetDisplayManager()->SelectScreen(1);
  CSectionView::SShownState shown;
  EXPECT_TRUE(mainframe_testing::PumpUIUntil(
      [&] {
        shown = section->GetShownState();
        return shown.m_bDrawn && shown.m_nStatusMode == 0;
      },
      std::chrono::seconds(5)))
      << "the cross-section view draws the road's section: status mode " << shown.m_nStatusMode;
  m_app->GetDisplayManager()->SelectScreen(5);
  app_testing::PumpUntilSteadyScreen({}, {3000});
}

// Esc as the hand-over's unload runs (the operator changed their mind on the road): the design in
// use, which the unload took away, is loaded again, and the road is not.
TEST_F(DesignSelectionTest, EscDuringTheHandOverKeepsTheDesignInUse) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(Start());
  host::ResetInputState();
  SetFocus(m_app->GetMainFrame()->m_hWnd);
  mainframe_testing::PumpUI();
  m_trace->Clear();
  bool cancelled = false;
  CModalScript script({{"the list is up",
                        [] {
                          Dialog* dialog = CModalScript::FrontPage<Dialog>();
                          return dialog && dialog->GetList().GetCount() > 0;
                        },
                        [&] {
                          Dialog* dialog = CModalScript::FrontPage<Dialog>();
                          ASSERT_TRUE(dialog->SelectDesignByName("Sample Road"));
                          CModalScript::Key(VK_RETURN);
                          CModalScript::Key(VK_ESCAPE);
                          cancelled = dialog->IsCancelRequested();
                        }}});
  CModalScript::Key(VK_F5);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(cancelled);
  ASSERT_TRUE(app_testing::PumpUntilLogged(*m_trace, "Design file loaded: \\Kelvor\\Sample Plane\\sample-plane.YVQ",
                                           std::chrono::seconds(20)));
  EXPECT_FALSE(m_trace->Contains("Design file loaded: \\Kelvor\\Sample Road"));
  EXPECT_EQ(GetDesignFolderName(false), "Sample Plane");
  app_testing::PumpUntilSteadyScreen({}, {3000});
}

}  // namespace
