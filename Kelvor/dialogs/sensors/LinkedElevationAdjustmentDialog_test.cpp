// The linked elevation adjustment headless on the program's resources: the step keys in metres
// and feet, the limit that the thirty-first press would pass, what OK stores and sends, an
// untouched 0, and a machine without the setting.

#include "Kelvor/dialogs/sensors/LinkedElevationAdjustmentDialog.h"

#include <string>
#include <vector>

#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "Kelvor/dialogs/testing/MastHandlers.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/DimensionsSection.h"

namespace sensors {
namespace {

using setup::testing::CModalScript;
using setup::testing::CScriptStep;
using ui::testing::ControlText;

class LinkedElevationAdjustmentDialogTest : public setup::testing::CSetupDialogTest {
 protected:
  // Looks the setting up by name on every call, so the result follows a change of machine type. It
  // is null where the machine type does not keep the setting, so tests that depend on it check
  // first.
  CRegEntry<double>* Stored() {
    return UI::registry_entry::FindDouble(m_registry.Registry().GetRootRegKey(), "LinkedElevationOffsetAdjustment");
  }
  static HWND Page() {
    CWnd* page = CModalScript::FrontPage<CWnd>();
    return page ? page->m_hWnd : nullptr;
  }
  // Runs the dialog with the act once it is up; the changes seen before it are dropped.
  void RunWith(std::function<void()> act) {
    Changes();
    bool acted = false;
    // The script has to be in place before the dialog starts, because the modal call below returns
    // only once the dialog has closed. The act must therefore end by closing the dialog, with OK
    // or Esc.
    CModalScript script({{"up", [] { return Page() != nullptr && !CModalScript::FrontBox(); },
                          [&] {
                            act();
                            acted = true;
                          }}});
    RunLinkedElevationAdjustmentDialog();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    EXPECT_TRUE(acted);
  }
  // Clears the edit, then sends the text as single WM_CHAR messages, so the characters pass
  // through the control's own key handling as typed input would. The page must already be up.
  static void Enter(const std::string& text) {
    HWND edit = ::GetDlgItem(Page(), SLinkedElevationLayout::kEdit);
    ::SetWindowText(edit, "");
    for (char c : text) ::SendMessage(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
  }
  testing::CScriptedRequests m_masts{CLinkedEMAdjustmentRequest::kKind, CLinkedEMAdjustmentRequest::kKind};
};

// Any other kind of request gives 1e308, so a wrong request fails the comparison instead of
// dereferencing null.
double Increment(const std::shared_ptr<const CRequest>& request) {
  auto linked = std::dynamic_pointer_cast<const CLinkedEMAdjustmentRequest>(request);
  return linked ? linked->m_dIncrement : 1e308;
}

TEST_F(LinkedElevationAdjustmentDialogTest, StepsOfOneMillimetreStopAtTheLimitAndOkAddsAndSends) {
  SetDistanceUnits(1);
  ASSERT_NE(Stored(), nullptr);
  // A start value other than 0 tells the stored total apart from the amount sent: 0.015 - 0.02 =
  // -0.005 is stored, while -0.02 goes to the masts.
  Stored()->SetValue(0.015, eLogNever);
  // Captions are collected while the dialog is up and compared after it has closed.
  std::vector<std::string> keys;
  RunWith([&] {
    for (int i = 0; i < 6; ++i) keys.push_back(CModalScript::SoftkeyCaption(i));
    EXPECT_EQ(ControlText(Page(), SLinkedElevationLayout::kEdit), "0.000");
    EXPECT_EQ(ControlText(Page(), SLinkedElevationLayout::kUnits), "m");
    // Thirty presses of 0.001 reach 0.030. The thirty-first would make 0.031, which the entry does
    // not take.
    for (int i = 0; i < 31; ++i) CModalScript::Key(VK_F4);
    EXPECT_EQ(ControlText(Page(), SLinkedElevationLayout::kEdit), "0.030");
    // The soft-key panel is on the screen once the sheet shows.
    ui::testing::CDrivenWindowTimers::PumpUntil([] {
      CQM_SoftkeyPropertySheet* sheet = CModalScript::FrontSheet();
      return sheet && ::IsWindowVisible(sheet->m_hWnd);
    });
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                           "/kelvor/dialogs/linked_elevation_adjustment.png");
    CModalScript::Key(VK_F3);  // negate
    EXPECT_EQ(ControlText(Page(), SLinkedElevationLayout::kEdit), "-0.030");
    CModalScript::Key(VK_F5);  // one more down would pass the limit
    EXPECT_EQ(ControlText(Page(), SLinkedElevationLayout::kEdit), "-0.030");
    // Zeroing clears the -0.030, so the amount that OK later uses comes from the typed text alone.
    CModalScript::Key(VK_F6);
    EXPECT_EQ(ControlText(Page(), SLinkedElevationLayout::kEdit), "0.000");
    Enter("-0.02");
    CModalScript::Key(VK_RETURN);
  });
  // Indexes 0 and 1 are the blank keys and 2 is the picture key with an empty caption, so the step
  // captions begin at 3.
  EXPECT_EQ(keys[3], "+ 0.001");
  EXPECT_EQ(keys[4], "- 0.001");
  EXPECT_EQ(keys[5], "Set 0.000");
  EXPECT_NEAR(Stored()->GetValue(), -0.005, 1e-9);
  ASSERT_EQ(m_masts.m_requests.size(), 1u);
  EXPECT_NEAR(Increment(m_masts.m_requests[0]), -0.02, 1e-9);
  EXPECT_EQ(m_masts.m_requests[0]->GetTimeoutMessage()->GetInterval(), 10000u);
  EXPECT_EQ(Changes(), std::vector<int>{51});
}

TEST_F(LinkedElevationAdjustmentDialogTest, InFeetTheStepIsAHundredthOfAFoot) {
  // The unit codes here are 1 for metres, 2 for international feet and 0 for US survey feet. The
  // last two differ by only about 6 nanometres, hence the tight tolerance.
  EXPECT_DOUBLE_EQ(LinkedElevationStep(1), 0.001);
  EXPECT_NEAR(LinkedElevationStep(2), 0.003048, 1e-9);
  EXPECT_NEAR(LinkedElevationStep(0), 0.0030480061, 1e-9);
  SetDistanceUnits(2);
  std::string add;
  RunWith([&] {
    add = CModalScript::SoftkeyCaption(3);
    CModalScript::Key(VK_ESCAPE);
  });
  // The step is held in metres, but the caption shows it scaled back to feet.
  EXPECT_EQ(add, "+ 0.01");
}

TEST_F(LinkedElevationAdjustmentDialogTest, AnUntouchedZeroAndEscChangeAndSendNothing) {
  SetDistanceUnits(1);
  Stored()->SetValue(0.015, eLogNever);
  // OK with the amount still at 0 must not count as a change, although the setting itself holds
  // 0.015.
  RunWith([] { CModalScript::Key(VK_RETURN); });
  bool asked = false;
  Changes();
  {
    // Esc after a changed amount brings up a question first. That needs a second script step to
    // answer it, which RunWith does not offer.
    CModalScript script({{"up", [] { return Page() != nullptr && !CModalScript::FrontBox(); },
                          [] {
                            CModalScript::Key(VK_F4);
                            CModalScript::Key(VK_ESCAPE);
                          }},
                         {"abandon", [] { return CModalScript::IsBoxUp(" "); },
                          [&] {
                            asked = true;
                            CModalScript::Key(VK_RETURN);
                          }}});
    RunLinkedElevationAdjustmentDialog();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  }
  EXPECT_TRUE(asked);
  // Had the abandoned step of 0.001 been added, this would read 0.016.
  EXPECT_DOUBLE_EQ(Stored()->GetValue(), 0.015);
  EXPECT_TRUE(m_masts.m_requests.empty());
  EXPECT_TRUE(Changes().empty());
}

TEST_F(LinkedElevationAdjustmentDialogTest, WithoutTheSettingNoMastRequestIsSent) {
  // A machine whose dimensions do not keep the setting.
  int without = -1;
  // Tries machine types until one lacks the setting and stops there, so that type stays selected
  // for the dialog. If types 0 to 63 all keep the setting, without stays -1 and the assertion
  // below ends the test.
  for (int type = 0; type < 64 && without < 0; ++type) {
    m_registry.SetMachineType(type);
    if (!Stored()) without = type;
  }
  ASSERT_GE(without, 0);
  SetDistanceUnits(1);
  RunWith([] {
    Enter("0.01");
    CModalScript::Key(VK_RETURN);
  });
  EXPECT_TRUE(m_masts.m_requests.empty());
  EXPECT_TRUE(Changes().empty());
  // The warning proves that OK did reach the change handler, so the empty lists above are not
  // merely the result of a dialog that did nothing.
  EXPECT_TRUE(m_registry.Log().Contains("no \"LinkedElevationOffsetAdjustment\" setting - no mast request sent"));
}

// A typed value beyond 30 mm is refused on OK; nothing is stored or sent.
TEST_F(LinkedElevationAdjustmentDialogTest, ATypedValueBeyondTheLimitIsRefused) {
  SetDistanceUnits(1);
  ASSERT_NE(Stored(), nullptr);
  Stored()->SetValue(0.015, eLogNever);
  std::string message;
  Changes();
  CModalScript script({{"up", [] { return Page() != nullptr && !CModalScript::FrontBox(); },
                        [] {
                          // One millimetre past the 0.030 limit. Typing gets the value into the
                          // edit, unlike the step keys, so the refusal comes when OK is pressed.
                          Enter("0.031");
                          CModalScript::Key(VK_RETURN);
                        }},
                       {"refused", [] { return CModalScript::FrontBox() != nullptr; },
                        [&] {
                          message = CModalScript::FrontBox()->GetMessageText();
                          CModalScript::Key(VK_RETURN);
                        }},
                       {"still up", [] { return Page() != nullptr && !CModalScript::FrontBox(); },
                        [] { CModalScript::Key(VK_ESCAPE); }},
                       {"abandon", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }}});
  // The script walks through the refusal box, the page still being up behind it, Esc, and the
  // question about abandoning the typed value.
  RunLinkedElevationAdjustmentDialog();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_NE(message.find("The linked elevation adjustment must be between"), std::string::npos) << message;
  EXPECT_NEAR(Stored()->GetValue(), 0.015, 1e-12);
  EXPECT_TRUE(m_masts.m_requests.empty());
  EXPECT_TRUE(Changes().empty());
}

}  // namespace
}  // namespace sensors
