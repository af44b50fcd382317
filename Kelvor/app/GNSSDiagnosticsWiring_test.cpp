// The GNSS diagnostics in the running program (training mode, simulated dozer): the diagnostics
// dialog's GPS key opens the receivers' sheet, which shows the satellites the simulated first
// receiver tracks on each signal, and the sky plot's collector polls the master receiver, which
// the simulated receiver answers with its sky.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/diagnostics/OperatorGPSDiagnosticsDialog.h"
#include "Kelvor/dialogs/skyplot/DataCollectors.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/training/TrainingCANFrames.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/user/UserHost.h"

namespace {

using diagnostics::CDiagnosticsDialog;
using diagnostics::CGPSDiagnosticsAntennaPage;
using ui::testing::CModalScript;
using ui::testing::FrontControlText;

class GNSSDiagnosticsWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  GNSSDiagnosticsWiringTest() : CRunningProgramTest(2) {}  // 480x272
};

TEST_F(GNSSDiagnosticsWiringTest, TheReceiversSheetAndTheSkyPlotCollectorHaveTheTrainingReceiversSatellites) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  const std::string tracked = std::to_string(training::kTrainingSatellitesUsed);
  CModalScript script(
      {{"run screen", nullptr, [] { CModalScript::Key(VK_MENU); }},
       {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(20070); }},
       {"device list", [] { return CModalScript::FrontPage<CDiagnosticsDialog>() != nullptr; },
        [] { CModalScript::Key(VK_F1); }},
       // The first receiver's page: its tracked counts on L1 and L2 from its position information.
       {"receiver page",
        [tracked] {
          return CModalScript::FrontPage<CGPSDiagnosticsAntennaPage>() != nullptr && FrontControlText(248) == tracked &&
                 FrontControlText(259) == tracked;
        },
        [] {
          EXPECT_EQ(FrontControlText(969), "L1:");
          EXPECT_EQ(FrontControlText(970), "L2:");
          EXPECT_EQ(FrontControlText(265), "0 - OK");
          CModalScript::Key(VK_ESCAPE);
        }},
       {"device list again",
        [] {
          return CModalScript::FrontPage<CDiagnosticsDialog>() != nullptr &&
                 CModalScript::FrontPage<CGPSDiagnosticsAntennaPage>() == nullptr;
        },
        [] { CModalScript::Key(VK_ESCAPE); }},
       {"menu at the end", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr && !CDiagnosticsDialog::IsOpen(); },
        [] { CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }}});
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();

  // The sky plot's Now view polls the master receiver through its collector; the simulated first
  // receiver answers with its sky.
  CNowDataCollector now;
  now.SetRequestInterval(1);
  now.SetActive(true);
  mainframe_testing::PumpUIUntil([&] { return now.AreAllDataItemsInitialised(); }, std::chrono::seconds(20));
  EXPECT_TRUE(now.AreAllDataItemsInitialised());
  EXPECT_EQ(now.GetSatellites().size(), training::kTrainingSatellitesUsed);
  EXPECT_EQ(now.GetSVsUsed(), training::kTrainingSatellitesUsed);
  now.SetActive(false);
  host::ResetInputState();
}

}  // namespace
