// "Select Radio Band" against a stand-in of the radio handler that answers the dialog's
// requests on the bus: the band offered and requested, a radio with nothing to choose, no answer
// within 5000 ms, a refused change, and never two warnings at once.

#include "Kelvor/dialogs/units/IvraConfigDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace units {
namespace {

using ui::testing::CModalScript;
using ui::testing::ControlText;
using ui::testing::CScriptStep;
using Dialog = CIvraConfigDialog;

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }

void PublishIvra(BYTE valid, BYTE current, BYTE available) {
  (new CMessage<CIvraInfo>(std::make_shared<const CIvraInfo>(valid, current, available)))->Publish();
}

class IvraConfigDialogTest : public ::testing::Test {
 protected:
  ~IvraConfigDialogTest() override { Settle(); }
  // The progress message outlives the dialog until its minimum time is up.
  void Settle() {
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(500));
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([this] {
      std::string text, secondary;
      if (!CActionMessageWindow::GetTopmostShownTexts(&text, &secondary) && host::CountLiveWindows() > m_nWindowsBefore)
        m_timers.Advance(100);
      return !CActionMessageWindow::GetTopmostShownTexts(&text, &secondary) &&
             host::CountLiveWindows() <= m_nWindowsBefore;
    }));
  }
  INT_PTR Run(std::vector<CScriptStep> steps) {
    INT_PTR result = 0;
    {
      Dialog dialog(nullptr);
      CModalScript script(std::move(steps));
      result = dialog.DoModal();
      EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    }
    Settle();
    return result;
  }
  // The radio stand-in's side: once the dialog has asked, answer with the module information.
  CScriptStep Asked(BYTE valid, BYTE current, BYTE available) {
    return {"the module asked for", [this] { return Front() && m_requests.Count() == 1; },
            [=] { PublishIvra(valid, current, available); }};
  }
  static CScriptStep Warning(const char* text) {
    return {"the warning", [] { return CModalScript::IsBoxUp("Radio Type Warning"); },
            [text] {
              EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), text);
              CModalScript::Key(VK_RETURN);
            }};
  }
  static bool Offered() { return Front() && CModalScript::SoftkeyCaption(0) != ""; }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  CPublishedMessages<CRequest> m_requests;
  CTraceCapture m_trace;
  const size_t m_nWindowsBefore = host::CountLiveWindows();
};

TEST_F(IvraConfigDialogTest, TheFirstOtherUsableBandIsOfferedAndRequested) {
  const INT_PTR result = Run({
      Asked(1, 1, 0b101),  // 900 MHz; 450 and 2400 usable
      {"the band offered", [] { return Offered() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
       [] {
         EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Set \n450 MHz");
         EXPECT_EQ(ControlText(Front(), Dialog::kCurrentText), "Your radio is currently set to 900 MHz.");
         CModalScript::Paint();
         host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/units/radio_band.png");
         CModalScript::Key(VK_F1);
       }},
      {"the change requested", [this] { return m_requests.Count() == 2; },
       [this] { PublishResponseFor(m_requests.Last()->GetId(), 0); }},
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(m_requests.Count(), 2u);
  EXPECT_EQ(m_requests.All()[0]->GetType(), Dialog::kGetModule);
  EXPECT_EQ(m_requests.Last()->GetType(), Dialog::kSetModule);
  EXPECT_EQ(m_requests.Last()->GetArgument(), 0);
  EXPECT_TRUE(m_trace.Contains("Ivra Radio Module successfully changed"));
}

TEST_F(IvraConfigDialogTest, NothingToChooseWarnsAndCloses) {
  // 2400 MHz with only 2400 MHz usable.
  EXPECT_EQ(Run({Asked(1, 2, 0b100), Warning("No band configurable radio found.  You must attach a band "
                                             "configurable radio before using this tool.")}),
            IDOK);
}

TEST_F(IvraConfigDialogTest, NoAnswerWithinFiveSecondsWarnsAndCloses) {
  EXPECT_EQ(Run({{"asked", [this] { return Front() && m_requests.Count() == 1; },
                  [this] {
                    // The guard timer may still be on its way to the timer thread: the tick moves
                    // on until it (and any other) has fired.
                    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(1000));
                  }},
                 Warning("No band configurable radio found.  You must attach a band configurable radio before using "
                         "this tool.")}),
            IDOK);
  EXPECT_TRUE(m_trace.Contains("CIvraConfigDialog::OnThreadedTimer Called"));
}

TEST_F(IvraConfigDialogTest, ARefusedChangeWarnsOnceAndLetsTheOperatorTryAgain) {
  bool secondBox = false;
  const INT_PTR result = Run({
      Asked(1, 0, 0b011),
      {"offered", [] { return Offered(); }, [] { CModalScript::Key(VK_F1); }},
      {"requested", [this] { return m_requests.Count() == 2; },
       [this] { PublishResponseFor(m_requests.Last()->GetId(), 3); }},
      {"the refusal", [] { return CModalScript::IsBoxUp("Radio Type Warning"); },
       [] {
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), "The radio unit failed to change radio module.");
         // The radio drops out while the warning is up: no second warning over it.
         auto record = std::make_shared<CDeviceHandlerConnectionInfo>();
         record->m_nSystemDevice = 53;
         record->m_nConnectionState = 0;
         (new CMessage<CDeviceHandlerConnectionInfo>(record))->Publish();
       }},
      {"the radio's loss taken", [this] { return m_trace.Contains("No Radio is not connected."); },
       [&] {
         secondBox = !CModalScript::FrontBox() ||
                     CModalScript::FrontBox()->GetMessageText() != "The radio unit failed to change radio module.";
         CModalScript::Key(VK_RETURN);
       }},
      {"back to the bands", [] { return Front() && !CModalScript::FrontBox(); }, [] { CModalScript::Key(VK_ESCAPE); }},
  });
  EXPECT_FALSE(secondBox);
  EXPECT_EQ(m_requests.Last()->GetArgument(), 1);
  EXPECT_NE(result, IDOK);
}

// The band offered is the first usable one other than the current, in the order 450, 900, 2400.
TEST_F(IvraConfigDialogTest, TheOfferFollowsTheCurrentAndUsableBands) {
  const struct {
    BYTE current, available;
    const char* key;
    const char* text;
  } cases[] = {
      {0, 0b110, "Set \n900 MHz", "Your radio is currently set to 450 MHz."},
      {2, 0b011, "Set \n450 MHz", "Your radio is currently set to 2400 MHz."},
      {0, 0b101, "Set \n2400 MHz", "Your radio is currently set to 450 MHz."},
      {7, 0b100, "Set \n2400 MHz", "Your radio is currently set to an unknown band."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    m_requests.Clear();
    std::string key, text;
    EXPECT_EQ(Run({Asked(1, c.current, c.available),
                   {"the band offered", [] { return Offered(); },
                    [&] {
                      key = CModalScript::SoftkeyCaption(0);
                      text = ControlText(Front(), Dialog::kCurrentText);
                      CModalScript::Key(VK_ESCAPE);
                    }}}),
              IDCANCEL);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(text, c.text);
  }
  // A radio without a band module: the warning, and the dialog closes.
  m_requests.Clear();
  EXPECT_EQ(Run({Asked(0, 0, 0b111), Warning("No band configurable radio found.  You must attach a band "
                                             "configurable radio before using this tool.")}),
            IDOK);
}

}  // namespace
}  // namespace units
