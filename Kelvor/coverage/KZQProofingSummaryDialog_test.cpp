/*
 * Checks the summary's texts directly and drives the dialog through its two endings, an answer and
 * a time-out. DoModal blocks, so each dialog test hands a script of conditions and actions to
 * CModalScript beforehand, and its actions run inside the modal loop. The fixture supplies the
 * resources, registry, timers and screen; the timers are moved by hand, so no test waits for the
 * real ten seconds. A last test repeats the dialog on a large screen to check the label heights.
 */
#include "Kelvor/coverage/KZQProofingSummaryDialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/coverage/testing/CoverageResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/CommonSections.h"

namespace {

using ui::testing::CModalScript;
using D = CKZQProofingSummaryDialog;

// The bands of the default settings: 650, 400, 300 and 100, and the lowest from 0.
CKZQProofingSummary DefaultBands() { return CKZQProofingSummary({650, 400, 300, 100}); }

// The members are built before the constructor's body installs the resource module, and the
// destructor takes the module away before they go.
class ProofingSummaryTest : public ::testing::Test {
 protected:
  explicit ProofingSummaryTest(LONG controlBoxType = 2) : m_screen{controlBoxType} {
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(runscreen::testing::ReadProgramStrings(),
                                                                   {coverage::testing::ProofingSummaryTemplate()}, {}));
    // The dialog's title is loaded through the terminology table, which is consulted only after
    // this call.
    RegisterKZQTerminology();
  }
  ~ProofingSummaryTest() override { host::SetCurrentResourceModule(nullptr); }

  // False stands for a missing button and one without a window as well as for a disabled one.
  bool KeyEnabled(D& dialog, int index) {
    auto button = dialog.GetSoftkeyButtons()->GetButton(index);
    return button && button->m_hWnd && button->IsWindowEnabled();
  }

  CMachineTestRegistry m_registry{32};
  ui::testing::CDrivenWindowTimers m_timers;
  ui::testing::CToolkitScreen m_screen;
};

class ProofingSummaryLargeScreenTest : public ProofingSummaryTest {
 protected:
  // Control box type 3 gives the large screen in place of the fixture's default 2.
  ProofingSummaryLargeScreenTest() : ProofingSummaryTest(3) {}
};

// The heights of the band rows' labels, in creation order.
std::vector<int> LabelHeights(HWND display) {
  std::vector<int> heights;
  ::EnumChildWindows(
      display,
      [](HWND child, LPARAM list) {
        RECT rect = {};
        ::GetWindowRect(child, &rect);
        // The callback must convert to a plain function pointer and so cannot capture; the list
        // travels through LPARAM instead.
        reinterpret_cast<std::vector<int>*>(list)->push_back(rect.bottom - rect.top);
        // TRUE keeps the enumeration going to the next child.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&heights));
  return heights;
}

using ui::testing::ControlText;

}  // namespace

// The duration, area, share and range texts at their edges.
TEST_F(ProofingSummaryTest, SummaryTexts) {
  const struct {
    int64_t seconds;
    const char* text;
  } durations[] = {{0, "0 Seconds"}, {59, "59 Seconds"}, {60, "1 Minutes"}, {119, "1 Minutes"}, {3600, "60 Minutes"}};
  // The start is 1000 and not 0, so a text made from the summary time alone would fail.
  for (const auto& d : durations) EXPECT_EQ(FormatProofingDuration(1000 + d.seconds, 1000), d.text) << d.seconds;

  const struct {
    double percentage;
    const char* text;
  } shares[] = {{0, "0 %"}, {0.4, "<1 %"}, {1, "1 %"}, {49.5, "50 %"}, {99.4, "99 %"}, {99.5, "100 %"}};
  for (const auto& s : shares) EXPECT_EQ(FormatProofingPercentage(s.percentage), s.text) << s.percentage;

  CKZQProofingSummary summary = DefaultBands();
  // The area depends on the total and not on the band counts, which stay 0 here.
  summary.m_nTotal = 1234;
  EXPECT_EQ(FormatProofingArea(&summary, 10, true), "12 Meters sq.");
  EXPECT_EQ(FormatProofingArea(&summary, 10, false), "133 Feet sq.");
  EXPECT_EQ(FormatProofingArea(nullptr, 10, true), "N/A");
  // A large run: four million cells of 34 cm are 46 ha, more square centimetres than 32 bits hold.
  summary.m_nTotal = 4000000;
  // Each cell is 1156 square centimetres, 4,624,000,000 in all, against a 32-bit limit of
  // 4,294,967,295.
  EXPECT_EQ(FormatProofingArea(&summary, 34, true), "462400 Meters sq.");
  EXPECT_EQ(FormatProofingArea(&summary, 34, false), "4977232 Feet sq.");

  const std::vector<std::string> ranges = {"\xC2\xB7\xC2\xB7\xC2\xB7 > 64", "\xC2\xB7\xC2\xB7\xC2\xB7 40 - 64",
                                           "\xC2\xB7\xC2\xB7\xC2\xB7 30 - 39", "\xC2\xB7\xC2\xB7\xC2\xB7 10 - 29",
                                           "\xC2\xB7\xC2\xB7\xC2\xB7 < 10"};
  EXPECT_EQ(ProofingRangeTexts(DefaultBands()), ranges);
}

// Both keys stay off until the summary comes; then the texts and band rows show and "Finish" ends the dialog with OK.
TEST_F(ProofingSummaryTest, TheSummaryFillsTheDialogAndFinishEndsIt) {
  GetSectionKey(ESection::eCoverage)->SetUInt64(regid::Coverage::CoverageProofingStartTime, 1000, eLogNever);
  D dialog;
  // The first function is polled until it is true; then the second runs with the dialog on screen.
  CModalScript script({{"waiting", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
                        [&] {
                          EXPECT_FALSE(KeyEnabled(dialog, D::kBackKey));
                          EXPECT_FALSE(KeyEnabled(dialog, D::kFinishKey));
                          EXPECT_EQ(ControlText(dialog.m_hWnd, D::kTitle), "CMV");
                          EXPECT_EQ(ControlText(dialog.m_hWnd, D::kArea), "N/A");
                          // If this key press were accepted, the dialog would end before the
                          // summary is delivered and the script would not finish.
                          CModalScript::Key(VK_F6);  // ignored while the summary is awaited
                          auto summary = std::make_shared<CKZQProofingSummary>(DefaultBands());
                          // 125 seconds after the start, which the dialog shows as 2 whole
                          // minutes.
                          summary->m_nTime = 1000 + 125;
                          summary->m_nTotal = 1000;
                          // Out of 1000 these are 0.4, 50, 29.6, 20 and 0 percent, covering "<1",
                          // exact values, rounding up and a true zero.
                          const uint32_t counts[5] = {4, 500, 296, 200, 0};
                          // The counts are written straight into the bands, so m_nTotal has to be
                          // set by hand to their sum.
                          for (int i = 0; i < 5; ++i) summary->m_bands[i].m_nCount = counts[i];
                          // Called directly on the dialog's thread, in place of an answer over the
                          // bus.
                          dialog.ProcessMessage(std::shared_ptr<const CKZQProofingSummary>(summary));
                          EXPECT_TRUE(dialog.HasSummary());
                          EXPECT_EQ(ControlText(dialog.m_hWnd, D::kDuration), "2 Minutes");
                          const std::vector<std::string> shares = {"<1 %", "50 %", "30 %", "20 %", "0 %"};
                          EXPECT_EQ(dialog.GetDisplay().GetPercentageTexts(), shares);
                          EXPECT_EQ(dialog.GetDisplay().GetRangeTexts().size(), 5u);
                          EXPECT_TRUE(KeyEnabled(dialog, D::kFinishKey));
                          // Scheduled timers run out and waiting messages are handled first, since
                          // the screen is then compared with a tolerance of 0.
                          m_timers.AdvanceUntilNoneScheduled(10);
                          CModalScript::Paint();
                          ui::testing::PumpThroughChain();
                          CModalScript::Paint();
                          host::testing::ExpectScreenMatchesFileWithin(
                              std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/coverage/proofing_summary_dialog.png", 0);
                          // The same key as before now ends the dialog, because HasSummary is
                          // true.
                          CModalScript::Key(VK_F6);
                        }}});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}

// No summary within the time-out: a box says so and the dialog closes with cancel.
TEST_F(ProofingSummaryTest, NoAnswerClosesTheDialogAfterABox) {
  D dialog;
  CModalScript script({{"waiting", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
                        [&] {
                          // Time may only be moved once the dialog has scheduled its time-out, or
                          // the advance would pass it by.
                          ASSERT_TRUE(m_timers.WaitForScheduled(1));
                          // One millisecond beyond the limit, 10,001 in all.
                          m_timers.Advance(D::kAnswerTimeoutMs + 1);
                        }},
                       {"the box", [] { return CModalScript::IsBoxUp("Proofing Run Summary"); },
                        [] { CModalScript::Key(VK_RETURN); }}});
  // The box has to be answered first: OnCancel runs only after ShowMessageBoxStrings returns.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_FALSE(dialog.HasSummary());
}

// On the large screen a band row's labels are one large text row high, so their text is not cut.
TEST_F(ProofingSummaryLargeScreenTest, BandLabelsAreOneTextRowHigh) {
  D dialog;
  CModalScript script({{"waiting", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
                        [&] {
                          // No values are counted, so each share reads "0 %"; only the label sizes
                          // matter here.
                          dialog.ProcessMessage(std::make_shared<const CKZQProofingSummary>(DefaultBands()));
                          // Five rows with a percentage and a range label each make ten labels,
                          // each 28 pixels high.
                          EXPECT_EQ(LabelHeights(dialog.GetDisplay().m_hWnd), std::vector<int>(10, 28));
                          CModalScript::Key(VK_F6);
                        }}});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}
