// The E-Stick calibration wizard headless: the sensor-connected check on the device list, the
// retracted reading held to its reference of 0, the extended one to the extension range, both
// stored only on Finish, and a refused reading keeping its page.

#include "Kelvor/dialogs/excavator/EStickCalibration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/dialogs/testing/ScriptedAngleSensors.h"
#include "Kelvor/dialogs/testing/ScriptedBodyAndArmSensors.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/entries/WizardPage.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/DeviceInfoResponse.h"

namespace excavator {
namespace {

using calibration::testing::MakeWindow;
using ui::testing::BoxSaying;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
namespace e = HexEStickCalibrationDialog;

// Gives an empty text when no wizard page is in front. The first page hides this control without
// setting its text, so the tests know that page by the template's own text, "Header".
std::string Header() {
  auto* page = CModalScript::FrontPage<UI::CWizardPage>();
  char text[128] = {};
  if (page) ::GetDlgItemText(page->m_hWnd, e::kHeader, text, sizeof text);
  return text;
}
// The sensor check shows an action message too, so the text has to be compared.
bool Waiting() {
  std::string text;
  return CActionMessageWindow::GetTopmostShownTexts(&text, nullptr) && text == "Calibrating...";
}
// Two steps can share a header: one presses OK and the next supplies the reading. The waiting flag
// tells them apart; an average published before the entry waits would be ignored and the script
// would hang there.
CScriptStep OnPage(const std::string& header, std::function<void()> act, bool waiting = false) {
  return {header + (waiting ? " waiting" : ""),
          [header, waiting] {
            // A message that has gone may stay up for its minimum time: only a wait looks for it.
            return CModalScript::FrontPage<UI::CWizardPage>() && Header() == header && (!waiting || Waiting()) &&
                   ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
          },
          std::move(act)};
}
// With the default variance of 0 the reading passes as steady, so only its mean decides.
void Averaged(double mean, double variance = 0) {
  testing::PublishAverages({{e::kEStickSensor, MakeWindow(mean, 16, variance)}});
}

class EStickCalibrationTest : public ::testing::Test {
 protected:
  // A range of 1.2 lets extended readings from about 1.1 to 1.3 pass. The stored 0.5 lies outside
  // what the retracted check accepts, so finding it afterwards proves that nothing was written.
  void SetUp() override {
    WriteDouble(ESection::eDimensions, regid::Dimensions::EStickExtensionRange, 1.2, eLogNever);
    WriteDouble(ESection::eDimensions, regid::Dimensions::EStickRetractedCalibration, 0.5, eLogNever);
  }
  // Hidden messages can linger for a minimum time, so the clock is driven in steps of 100 until
  // more than 1500 has passed and none is shown. Otherwise one test's message could still be up in
  // the next.
  void TearDown() override {
    int advanced = 0;
    ui::testing::CDrivenWindowTimers::PumpUntil([&] {
      m_timers.Advance(100);
      advanced += 100;
      return advanced > 1500 && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
  }
  // Answers the device list with device 72 in that connection state.
  std::function<void()> AnswerList(int state) {
    // Requests from earlier checks stay in the recorder, so the last list request found is the one
    // to answer. The response must carry its id, or the entry does not take it as its own answer.
    return [this, state] {
      std::shared_ptr<const CRequest> list;
      for (const auto& r : m_requests.All())
        if (r->GetType() == 67) list = r;
      ASSERT_NE(list, nullptr);
      CDeviceHandlerConnectionInfo record;
      record.m_nSystemDevice = e::kEStickSensor;
      record.m_nConnectionState = state;
      PublishResponse(new CDeviceInfoResponse(list->GetId(), 0, {record}));
    };
  }
  // Counts over the whole test, so a repeated check is awaited as 2, not as 1 again.
  size_t Lists() const {
    size_t n = 0;
    for (const auto& r : m_requests.All()) n += r->GetType() == 67;
    return n;
  }
  // The sensor found and a good retracted reading: the run reaches the extended page.
  std::vector<CScriptStep> ThroughRetracted(std::vector<CScriptStep> then) {
    // The mean of 0.02 is within 0.1 of the retracted reference, so this path meets no box.
    std::vector<CScriptStep> steps = {
        OnPage("Header", [] { CModalScript::Key(VK_RETURN); }),
        {"checking", [this] { return Lists() == 1; }, AnswerList(3)},
        OnPage("Retracted Calibration", [] { CModalScript::Key(VK_RETURN); }),
        OnPage(
            "Retracted Calibration", [] { Averaged(0.02); }, true),
    };
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
  }
  int Run(std::vector<CScriptStep> steps) {
    // The script must exist before the wizard starts, because the call below returns only when the
    // wizard has closed. A stuck step is reported by its name.
    CModalScript script(std::move(steps));
    const int result = StartEStickCalibration(m_screen.GetWindow());
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{37};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  // Records from before the wizard starts; Lists and AnswerList find the sensor check's request
  // through it.
  CPublishedMessages<CRequest> m_requests;
};

TEST_F(EStickCalibrationTest, BothReadingsAreCheckedAndStoredOnFinish) {
  const int result = Run({
      OnPage("Header", [] { CModalScript::Key(VK_RETURN); }),
      {"checking", [this] { return Lists() == 1; }, AnswerList(2)},  // configuring: refused
      BoxSaying("The sensor is not connected or configured properly."),
      OnPage("Header", [] { CModalScript::Key(VK_RETURN); }),
      {"checking again", [this] { return Lists() == 2; }, AnswerList(3)},
      OnPage("Retracted Calibration", [] { CModalScript::Key(VK_RETURN); }),
      OnPage(
          "Retracted Calibration", [] { Averaged(0.15); }, true),  // more than 0.1 from 0
      BoxSaying("Sensor Calibration Error"),
      OnPage("Retracted Calibration", [] { CModalScript::Key(VK_RETURN); }),
      OnPage(
          "Retracted Calibration", [] { Averaged(0.0, 0.00174); }, true),  // a variance at the limit
      OnPage("Extended Calibration", [] { CModalScript::Key(VK_RETURN); }),
      OnPage(
          "Extended Calibration", [] { Averaged(1.25, 0.0018); }, true),
      BoxSaying("Too much movement to take a reading for calibration."),
      OnPage("Extended Calibration", [] { CModalScript::Key(VK_RETURN); }),
      OnPage(
          "Extended Calibration", [] { Averaged(1.25); }, true),
      OnPage("Finished", [] { CModalScript::Key(VK_RETURN); }),
  });
  EXPECT_EQ(result, UI::CWizardPage::eWizardFinished);
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, regid::Dimensions::EStickRetractedCalibration), 0.0, 1e-12);
  // The measured mean is stored, not the range of 1.2 it was compared with.
  EXPECT_NEAR(ReadDouble(ESection::eDimensions, regid::Dimensions::EStickExtendedCalibration), 1.25, 1e-12);
}

// Finish announces the stored readings once (change 31), so that the position calculation takes
// them up; leaving earlier announces nothing.
TEST_F(EStickCalibrationTest, FinishAnnouncesTheNewCalibration) {
  // Made before the run, so it catches every change the wizard publishes.
  CPublishedMessages<CSimpleMessage<EConfigurationChange, unsigned int>> changes;
  const auto announced = [&changes] {
    size_t n = 0;
    for (const auto& change : changes.Messages()) n += change.GetEvent() == static_cast<EConfigurationChange>(31);
    return n;
  };
  const int result = Run(ThroughRetracted({
      OnPage("Extended Calibration", [] { CModalScript::Key(VK_RETURN); }),
      OnPage(
          "Extended Calibration", [] { Averaged(1.22); }, true),
      OnPage("Finished",
             [&] {
               // Both readings are already accepted at this point, which shows that acceptance
               // alone announces nothing.
               EXPECT_EQ(announced(), 0u);
               CModalScript::Key(VK_RETURN);
             }),
  }));
  EXPECT_EQ(result, UI::CWizardPage::eWizardFinished);
  EXPECT_EQ(announced(), 1u);
}

TEST_F(EStickCalibrationTest, LeavingBeforeTheLastPageStoresNothing) {
  const int result = Run(ThroughRetracted({
      OnPage("Extended Calibration", [] { CModalScript::Key(VK_ESCAPE); }),
  }));
  EXPECT_NE(result, UI::CWizardPage::eWizardFinished);
  EXPECT_DOUBLE_EQ(ReadDouble(ESection::eDimensions, regid::Dimensions::EStickRetractedCalibration), 0.5);
}

}  // namespace
}  // namespace excavator
