// The bench dialog headless, with the sensor handlers played by the test: its caption, rows and
// offset for a laser receiver, the strike row, Enter that starts nothing before a key went down
// in the dialog, an offset out of range refused, a bench to its end (the dialog closes with OK),
// a failed bench that reports it and stays, and Esc that cancels a bench and then asks before the
// changed offset is abandoned.

#include "Kelvor/dialogs/bench/OneDBenchDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/BenchDialogTest.h"
#include "SharedLib/bus/Message.h"
#include "host/testing/ScreenReference.h"
#include "settings/AppSettings.h"
#include "settings/schema/MachineCodes.h"

namespace bench {
namespace {

using ui::testing::CModalScript;
using Dialog = C1DBenchDialog;

class OneDBenchDialogTest : public testing::CBenchDialogTest<Dialog> {
 protected:
  void SetUp() override {
    CBenchDialogTest::SetUp();
    m_registry->Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladeCrossSlopeSensor, false);
    store::CChangeSet changes;
    m_guidance.SetVerticalGuidanceMethod(9, &changes);
    m_guidance.SetLeftLaserReferenceOffset(0.5, &changes);
  }
  INT_PTR Run(std::vector<ui::testing::CScriptStep> steps) {
    return CBenchDialogTest::Run(std::move(steps), true, C1DBenchProcessor::kLaserReceiver);
  }
  bool WaitOutMessage() {
    return testing::Pump([this] {
      m_timers.Advance(50);
      return !Front() || !Front()->GetProcessor().IsBenching();
    });
  }
};

TEST_F(OneDBenchDialogTest, ABenchRunsFromTheOffsetToOKAndTheStrikeRowFollowsTheReceiver) {
  const INT_PTR result = Run({Opened([&] {
    EXPECT_EQ(Front()->GetCaption(), "Bench Left Laser Receiver");
    CString text;
    Front()->GetEdit().GetWindowText(text);
    EXPECT_EQ(std::string(text), "0.500");
    // Without the blade's cross-slope sensor the strike takes the first row.
    EXPECT_EQ(Front()->GetStrikeRow(), 0);
    EXPECT_EQ(Front()->GetRowLabel(0), "Current laser strike height:");
    EXPECT_FALSE(Front()->IsRowShown(1));
    for (int source : {52, 51}) {
      (new CMessage<CRawLaserStrike>(std::make_shared<const CRawLaserStrike>(source == 51 ? 0.01234 : 0.5, source)))
          ->Publish();
    }
    ASSERT_TRUE(testing::Pump([] { return Front()->GetRowText(0) == "0.012"; })) << Front()->GetRowText(0);
    // An Enter still held from the run screen starts nothing.
    Front()->OnOK();
    EXPECT_TRUE(m_handlers.m_requests.empty());
    SetEdit("1.25");
    CModalScript::Key(VK_RETURN);
    ASSERT_EQ(m_handlers.m_requests.size(), 1u);
    EXPECT_EQ(m_handlers.Last().GetType(), 34);
    EXPECT_EQ(m_handlers.Last().GetArgument(), 1250);
    EXPECT_TRUE(Front()->GetProcessor().IsBenching());
    CModalScript::Key(VK_RETURN);
    EXPECT_EQ(m_handlers.m_requests.size(), 1u) << "a second Enter while benching";
    m_handlers.Answer(eResponseDone);
  })});
  EXPECT_EQ(result, IDOK);
  EXPECT_DOUBLE_EQ(m_guidance.GetLeftLaserReferenceOffset(), 1.25);
  EXPECT_EQ(m_handlers.m_events, (std::vector<std::string>{"72:1", "73:0", "66:0"}));
}

TEST_F(OneDBenchDialogTest, AnOffsetOutOfRangeIsRefusedAndAFailedBenchIsReported) {
  const INT_PTR result = Run({
      Opened([&] {
        SetEdit("300.5");
        CModalScript::Key(VK_RETURN);
      }),
      {"the range box", [] { return CModalScript::IsBoxUp(" "); },
       [&] {
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(),
                   "The bench offset must be between -300.000 and 300.000.");
         CModalScript::Key(VK_RETURN);
       }},
      {"back in the dialog", [] { return Front() != nullptr; },
       [&] {
         EXPECT_TRUE(m_handlers.m_requests.empty());
         SetEdit("0.75");
         CModalScript::Key(VK_RETURN);
         ASSERT_EQ(m_handlers.m_requests.size(), 1u);
         m_handlers.Answer(33);
       }},
      {"the failure box", [] { return CModalScript::IsBoxUp("Benching Error"); },
       [&] {
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(),
                   "Unable to bench laser receiver.\nThe laser strike is too close to the top or bottom of receiver.");
         CModalScript::Key(VK_RETURN);
       }},
      {"the bench has stopped", [] { return Front() && !Front()->GetProcessor().IsRequestPending(); },
       [&] {
         EXPECT_DOUBLE_EQ(m_guidance.GetLeftLaserReferenceOffset(), 0.5) << "the offset went back";
         ASSERT_TRUE(WaitOutMessage());
         // The edit still holds the offset that did not bench: Esc asks first.
         CModalScript::Key(VK_ESCAPE);
       }},
      {"the abandon box", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(OneDBenchDialogTest, EscCancelsTheBenchAndTheDialogStaysUntilTheSensorAnswers) {
  const INT_PTR result = Run({
      Opened([&] {
        SetEdit("0.5");
        CModalScript::Key(VK_RETURN);
        ASSERT_EQ(m_handlers.m_requests.size(), 1u);
        const DWORD id = m_handlers.Last().GetId();
        CModalScript::Key(VK_ESCAPE);
        ASSERT_TRUE(Front() != nullptr) << "Esc closed the dialog while benching";
        ASSERT_EQ(m_handlers.m_updates.size(), 1u);
        EXPECT_EQ(m_handlers.m_updates[0], (std::pair<LONG, DWORD>{0, id}));
        EXPECT_EQ(m_handlers.m_events.back(), "66:0") << "the controls are given back at once";
        m_handlers.Answer(eResponseFailed);
      }),
      {"the failure box", [] { return CModalScript::IsBoxUp("Benching Error"); },
       [] {
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), "The laser receiver has failed to bench.");
         CModalScript::Key(VK_RETURN);
       }},
      {"idle", [] { return Front() && !Front()->GetProcessor().IsRequestPending(); },
       [&] {
         ASSERT_TRUE(WaitOutMessage());
         // The edit holds the stored offset: Esc closes without asking.
         CModalScript::Key(VK_ESCAPE);
       }},
  });
  EXPECT_EQ(result, IDCANCEL);
  int restores = 0;
  for (const std::string& event : m_handlers.m_events) restores += event == "66:0";
  EXPECT_EQ(restores, 1);
  EXPECT_EQ(m_handlers.m_requests.size(), 1u);
}

TEST_F(OneDBenchDialogTest, Screens) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/bench/";
  Run({Opened([&] {
    (new CMessage<CRawLaserStrike>(std::make_shared<const CRawLaserStrike>(0.01234, 51)))->Publish();
    ASSERT_TRUE(testing::Pump([] { return Front()->GetRowText(0) != "N/A"; }));
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(folder + "bench_idle.png");
    SetEdit("1.25");
    CModalScript::Key(VK_RETURN);
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(folder + "bench_running.png");
    m_handlers.Answer(eResponseDone);
  })});
}

}  // namespace
}  // namespace bench
