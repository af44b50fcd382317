// The 3D bench dialog headless on a laser-augmented dozer, with the 3D system's answers played by
// the test: the guidance set-up switched to cross slope while it is open and not put back when
// the sensors no longer allow it, a bench request with the entered elevation, a failure that reports and restores the
// bench height, a choice among several strikes that re-benches and Esc in that choice that
// restores the bench height, an empty elevation that clears the bench, and elevations outside the
// bench height's limits refused with the limits named.

#include "Kelvor/dialogs/bench/ThreeDBenchDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/control/GNC3DBench.h"
#include "Kelvor/dialogs/bench/SelectLaserStrikeDialog.h"
#include "Kelvor/dialogs/testing/BenchDialogTest.h"
#include "Kelvor/position/ExcavatorMessages.h"

namespace bench {
namespace {

using ui::testing::CModalScript;
using Dialog = C3DBenchDialog;

class ThreeDBenchDialogTest : public testing::CBenchDialogTest<Dialog> {
 protected:
  void SetUp() override {
    CBenchDialogTest::SetUp();
    m_registry->Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladeCrossSlopeSensor, true);
    m_registry->Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladePitchSensor, true);
    m_registry->SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, 27);
    store::CChangeSet changes;
    m_guidance.SetLeftSensorType(2, &changes);
    m_guidance.SetRightSensorType(2, &changes);
    m_guidance.SetVerticalGuidanceMethod(1, &changes);
    m_guidance.SetBenchHeight(100.0, &changes);
  }
  bool WaitOutMessage() { return WaitOutMessages(); }
  // The test machine has no 3D devices connected, so the saved method is no longer available:
  // it is left alone and the log says so, rather than a set-up the sensors cannot run.
  void ExpectSetUpRestored() {
    EXPECT_TRUE(m_registry->Log().Contains("Could not restore sensors to prebench configuration"));
    EXPECT_EQ(m_handlers.m_events.front(), "72:0");
    EXPECT_EQ(m_handlers.m_events.back(), "66:0");
  }
};

TEST_F(ThreeDBenchDialogTest, AFailedBenchIsReportedAndLeavesTheBenchHeightAsItWas) {
  const INT_PTR result = Run({
      Opened([&] {
        EXPECT_TRUE(Front()->IsLaserSystem());
        EXPECT_EQ(Front()->GetCaption(), "Bench Laser");
        EXPECT_EQ(m_guidance.GetVerticalGuidanceMethod(), 7) << "cross slope while the dialog is open";
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Clear\nBench");
        EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Bench\nLeft");
        SetEdit("12.5");
        CModalScript::Key(VK_F5);
        ASSERT_EQ(m_handlers.m_requests.size(), 1u);
        const auto* request = dynamic_cast<const C3DBenchRequest*>(&m_handlers.Last());
        ASSERT_TRUE(request != nullptr);
        EXPECT_EQ(request->GetType(), 48);
        EXPECT_EQ(request->GetArgument(), 10);
        EXPECT_EQ(request->m_dValue, 12.5);
        EXPECT_DOUBLE_EQ(m_guidance.GetBenchHeight(), 12.5);
        m_handlers.Answer(22);
      }),
      {"the failure box", [] { return CModalScript::IsBoxUp("Benching Error"); },
       [&] {
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), "Too much blade movement during bench.");
         CModalScript::Key(VK_RETURN);
       }},
      {"back in the dialog", [] { return Front() && !Front()->IsRequestPending(); },
       [&] {
         EXPECT_DOUBLE_EQ(m_guidance.GetBenchHeight(), 100.0);
         ASSERT_TRUE(WaitOutMessage());
         SetEdit("100.000");
         CModalScript::Key(VK_ESCAPE);
       }},
  });
  EXPECT_EQ(result, IDCANCEL);
  ExpectSetUpRestored();
}

// Each failure's text; a status of no known failure ends the bench without a box. Every failure
// puts the bench height back.
TEST_F(ThreeDBenchDialogTest, EachFailureSaysWhatWentWrong) {
  const std::pair<LONG, const char*> failures[] = {
      {3, "Not enough high quality positions to bench."},
      {18, "Not enough high quality positions to bench."},
      {19, "Check laser transmitter setup."},
      {20, "Not enough laser strikes during bench."},
      {21, "No arm sensor data during bench."},
      {23, "Too much laser strike variation during bench."},
      {24, "Bench height value not consistent with blade tip elevation."},
      {26, "The laser receiver is tilted too far compared to the laser plane."},
      {27, "The machine must be rotated before performing a bench."},
      {28, "A bucket must be defined before performing a bench."},
      {29, nullptr},  // no known failure: no box
  };
  // The dialog again, once the "Benching ..." message of the last attempt has gone.
  const auto Ready = [] {
    return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd) && !Front()->IsRequestPending() &&
           !CModalScript::FrontBox() && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr) &&
           CActionMessageWindow::GetPendingRemovalCount() == 0;
  };
  std::vector<std::string> shown;
  std::vector<ui::testing::CScriptStep> steps;
  for (const auto& [status, text] : failures) {
    const LONG answer = status;
    const bool boxed = text != nullptr;
    steps.push_back({"ready", Ready, [&, answer, boxed] {
                       EXPECT_DOUBLE_EQ(m_guidance.GetBenchHeight(), 100.0);
                       SetEdit("12.5");
                       const size_t before = m_handlers.m_requests.size();
                       Front()->SoftkeyReleased(4);  // "Bench Left"
                       ASSERT_EQ(m_handlers.m_requests.size(), before + 1);
                       m_handlers.Answer(answer);
                       if (!boxed) m_timers.Advance(1500);
                     }});
    if (boxed)
      steps.push_back({"the failure box", [] { return CModalScript::IsBoxUp("Benching Error"); },
                       [&] {
                         shown.push_back(CModalScript::FrontBox()->GetMessageText());
                         CModalScript::Key(VK_RETURN);
                         m_timers.Advance(1500);
                       }});
  }
  steps.push_back({"done", Ready, [&] {
                     EXPECT_DOUBLE_EQ(m_guidance.GetBenchHeight(), 100.0) << "every failure puts the bench height back";
                     SetEdit("100.000");
                     CModalScript::Key(VK_ESCAPE);
                   }});
  EXPECT_EQ(Run(std::move(steps)), IDCANCEL);
  std::vector<std::string> expected;
  for (const auto& failure : failures)
    if (failure.second) expected.push_back(failure.second);
  EXPECT_EQ(shown, expected);
}

TEST_F(ThreeDBenchDialogTest, SeveralStrikesAreChosenFromAndLeavingTheChoiceRestoresTheBenchHeight) {
  auto answerStrikes = [this](std::vector<CMachinePositionCalculator::CBenchCluster> strikes) {
    Publish3DLaserBenchResponse(m_handlers.Last(), Dialog::kMultipleStrikes, strikes, 0.02);
  };
  const INT_PTR result = Run({
      Opened([&] {
        SetEdit("12.5");
        CModalScript::Key(VK_F6);
        ASSERT_EQ(m_handlers.m_requests.size(), 1u);
        EXPECT_EQ(m_handlers.Last().GetType(), 49);
        answerStrikes({{0.01, true}, {0.05, true}});
      }),
      {"the strike choice", [] { return CModalScript::FrontPage<sensors::CSelectLaserStrikeDialog>() != nullptr; },
       [] { CModalScript::Key(VK_RETURN); }},
      {"the re-bench", [&] { return m_handlers.m_requests.size() == 2u; },
       [&] {
         const auto* rebench = dynamic_cast<const C3DReBenchRequest*>(&m_handlers.Last());
         ASSERT_TRUE(rebench != nullptr);
         EXPECT_EQ(rebench->GetType(), 52);
         EXPECT_DOUBLE_EQ(rebench->m_dValue, 0.01) << "the strike nearest the preferred one";
         answerStrikes({{0.01, true}, {0.05, true}});
       }},
      {"the strike choice again",
       [] { return CModalScript::FrontPage<sensors::CSelectLaserStrikeDialog>() != nullptr; },
       [] { CModalScript::Key(VK_ESCAPE); }},
      {"the abandon box", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
      {"back in the dialog", [] { return Front() && !Front()->IsRequestPending(); },
       [&] {
         EXPECT_DOUBLE_EQ(m_guidance.GetBenchHeight(), 100.0) << "the cancelled bench keeps nothing";
         ASSERT_TRUE(WaitOutMessage());
         SetEdit("");
         CModalScript::Key(VK_F5);
       }},
      {"the clear offer", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_GE(m_guidance.GetBenchHeight(), 1e308) << "cleared";
  EXPECT_EQ(m_handlers.m_requests.size(), 2u);
  ExpectSetUpRestored();
}

TEST_F(ThreeDBenchDialogTest, AnElevationOutsideTheBenchHeightLimitsIsRefusedAndNothingIsSent) {
  std::vector<ui::testing::CScriptStep> steps;
  for (const char* entry : {"10000.5", "-10000.5", "12.5x"}) {
    steps.push_back(Opened([entry] {
      SetEdit(entry);
      CModalScript::Key(VK_F5);
    }));
    steps.push_back({std::string("the limits box for ") + entry, [] { return CModalScript::IsBoxUp(" "); },
                     [] {
                       EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(),
                                 "The bench point height must be between -10000.000 and 10000.000.");
                       CModalScript::Key(VK_RETURN);
                     }});
  }
  steps.push_back(Opened([&] {
    EXPECT_TRUE(m_handlers.m_requests.empty());
    EXPECT_DOUBLE_EQ(m_guidance.GetBenchHeight(), 100.0);
    SetEdit("100.000");
    CModalScript::Key(VK_ESCAPE);
  }));
  EXPECT_EQ(Run(std::move(steps)), IDCANCEL);
  ExpectSetUpRestored();
}

}  // namespace
}  // namespace bench
