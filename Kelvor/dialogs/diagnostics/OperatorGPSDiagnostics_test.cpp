// The operator's GNSS diagnostics sheet: the pages' texts from the receivers' diagnostics message
// and the latest GNSS figures, the titles and keys by receiver arrangement, "No data" after 2 s,
// and the sky-plot key.

#include <gtest/gtest.h>

#include <string>

#include "Kelvor/dialogs/diagnostics/OperatorGPSDiagnosticsDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"

namespace diagnostics {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using ui::testing::FrontControlText;
using Sheet = COperatorGPSDiagnosticsDialog;
using Antenna = CGPSDiagnosticsAntennaPage;
using DataLink = CGPSDiagnosticsDataLinkPage;

// Gives null when no sheet is in front or the front one is another type, so the step conditions
// can use it as a plain test while the sheet is still opening.
Sheet* Front() { return dynamic_cast<Sheet*>(CModalScript::FrontSheet()); }
// IsWindowVisible also looks at the parents, so a control on a hidden page counts as not visible.
// A missing page or control gives false too: an EXPECT_FALSE on this passes for a control that
// isn't there, and a wrong id would go unnoticed.
bool Visible(int control) {
  CWnd* page = CModalScript::FrontPage();
  CWnd* item = page ? page->GetDlgItem(control) : nullptr;
  return item && item->IsWindowVisible();
}

// Sends the figures of the first receiver. Both errors are in millimetres, and 4095 stands for no
// value.
void PublishFigures(WORD vertical, WORD horizontal) {
  auto info = std::make_shared<CGPSInfo>();
  // The PDOP travels in tenths, so 18 reads "1.8" on the page. The 15 below is the satellites
  // used, which reads ">14".
  info->m_nFirstDiagnosticsValue = 18;
  info->m_bFirstDiagnosticsByte = 15;
  info->m_wFirstVerticalPrecision = vertical;
  info->m_wFirstHorizontalPrecision = horizontal;
  (new CMessage<CGPSInfo>(std::shared_ptr<const CGPSInfo>(std::move(info))))->Publish();
}

// Builds a message that fills the first receiver's record and data link and sets nothing for a
// second one. It is returned non-const so that a test can still alter it before handing it on.
std::shared_ptr<CGPSDiagnosticInfo> MakeDiagnostics(int mode, BYTE integrity, BYTE latency, bool longTermAbsent) {
  auto info = std::make_shared<CGPSDiagnosticInfo>();
  auto record = std::make_shared<CGPSPositionDiagnosticsData>(1, 0, 0);
  record->m_bValid = true;
  record->m_bLowNibble = 9;  // tracked on L1 and L2
  record->m_bHighNibble = 8;
  info->m_pFirstDiagnostics = record;
  auto link = std::make_shared<CGPSDataLinkDiagnosticsData>(1, 0, 0);
  link->m_bValid = true;
  link->m_bRSIGood = true;
  link->m_bLinkFlag = longTermAbsent;
  // Value 0 is the latency in tenths; values 1 to 3 are the integrity over 100 s, 15 min and 3 h,
  // as bytes of 255. The fixed 128 and 0 therefore read "50.2" and "0.0" whatever the caller
  // passes.
  link->m_abLinkValues[0] = latency;
  link->m_abLinkValues[1] = integrity;
  link->m_abLinkValues[2] = 128;
  link->m_abLinkValues[3] = 0;
  info->m_pFirstDataLink = link;
  info->m_nFirstPositionType = mode;
  return info;
}

// The default accuracy level of 255 gives no level text, so the page title then names the signal
// kind alone.
void PublishDiagnostics(int mode, BYTE integrity, BYTE latency, bool longTermAbsent, int accuracyLevel = 255) {
  auto info = MakeDiagnostics(mode, integrity, latency, longTermAbsent);
  // The message holds its record as const. Casting that away is well defined because
  // MakeDiagnostics created the object non-const, but the write has to come before Publish, after
  // which subscribers may be reading the same record.
  std::const_pointer_cast<CGPSPositionDiagnosticsData>(info->m_pFirstDiagnostics)->m_bRTKAccuracyLevel =
      static_cast<BYTE>(accuracyLevel);
  (new CMessage<CGPSDiagnosticInfo>(std::shared_ptr<const CGPSDiagnosticInfo>(std::move(info))))->Publish();
}

// The base arrangement, with both optional keys on, no GLONASS and place codes left at 0. The
// other tests copy it and change what they need.
SGPSDiagnosticsFacts OneReceiver() {
  SGPSDiagnosticsFacts facts;
  facts.m_bOneReceiver = true;
  facts.m_bReceiverNaming = true;
  facts.m_bReceiverTests = true;
  facts.m_bSkyPlot = true;
  // With these arguments errors are shown in metres to three decimals: 1234 mm reads "1.234".
  MakeDistanceUnitsDescriptor(1, false, &facts.m_distance);
  return facts;
}

class OperatorGPSDiagnosticsTest : public ::testing::Test {
 protected:
  // Opens the sheet and plays the steps against it. Each step has a name, a condition to wait for
  // and an action. DoModal returns when the sheet closes, so the last step has to close it; the
  // script must exist before that call, since nothing after it runs until then.
  void Run(const SGPSDiagnosticsFacts& facts, std::vector<CScriptStep> steps,
           std::function<void(Sheet&)> prepare = nullptr) {
    CModalScript script(std::move(steps));
    Sheet sheet(Sheet::kCaption, facts);
    // Runs between construction and opening, which is the moment to replace the screens the sheet
    // would start.
    if (prepare) prepare(sheet);
    sheet.DoModal();
    // Compared as text so that a failure prints the name of the step that was held up.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
  }

  ui::testing::CToolkitScreen m_screen;
  CMachineTestRegistry m_registry{23};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
};

TEST_F(OperatorGPSDiagnosticsTest, FiguresReadAsTheirTexts) {
  // The byte is scaled by 100/255 and rounded to one decimal: 128 gives 50.196, so "50.2".
  const std::pair<BYTE, const char*> integrity[] = {{255, "100.0"}, {128, "50.2"}, {0, "0.0"}};
  for (const auto& [value, text] : integrity) EXPECT_EQ(Sheet::IntegrityText(value), text) << int{value};
  EXPECT_EQ(Sheet::LatencyText(25), "2.5");
  EXPECT_EQ(Sheet::LatencyText(0), "0.0");
  EXPECT_EQ(Sheet::ModeText(6), "RTK (Fixed)");
  EXPECT_EQ(Sheet::ModeText(9), "Out of Geoid Range");
  EXPECT_EQ(Sheet::ModeText(42), "Unknown");
  EXPECT_EQ(Sheet::AccuracyLevelText(0), "Full RTK");
  EXPECT_EQ(Sheet::AccuracyLevelText(4), "P-RTK 30 H 30 V");
  EXPECT_EQ(Sheet::AccuracyLevelText(5), "");
  EXPECT_EQ(Sheet::AccuracyLevelText(CGPSPositionDiagnosticsData::kNoAccuracyLevel), "");
  EXPECT_EQ(Sheet::LatencyText(109), "10.9");
  // 100/255 is 0.392, so this value tells rounding ("0.4") from cutting off ("0.3").
  EXPECT_EQ(Sheet::IntegrityText(1), "0.4");
  // Code 1 lies between known codes and 10 just past the last one tested, so the lookup has to
  // cope with gaps as well as with the end of the table.
  const std::pair<int, const char*> searches[] = {
      {0, "0 - OK"}, {9, "9 - High DOP"}, {1, "1 - Undefined fault"}, {10, "10 - Undefined fault"}};
  for (const auto& [code, text] : searches) EXPECT_EQ(Sheet::SearchStatusText(code), text) << code;
  EXPECT_EQ(Sheet::PositionStatusText(65), "65 - No reference data");
  // Kinds 0 and 7 lie on either side of the known ones and give an empty label instead of a fault
  // text.
  const std::pair<int, const char*> kinds[] = {{1, "L1:"}, {3, "L2C:"}, {4, "L5:"}, {6, "G2:"}, {0, ""}, {7, ""}};
  for (const auto& [kind, text] : kinds) EXPECT_EQ(Sheet::SignalKindText(kind), text) << kind;
  EXPECT_EQ(Sheet::CountText(15), ">14");
  EXPECT_EQ(Sheet::CountText(14), "14");
}

// The receiver record's rows and RTK statuses, by signal kinds, GLONASS capability and GPS mode;
// a receiver without reference data blanks its data link.
TEST_F(OperatorGPSDiagnosticsTest, ReceiverRecordRowsAndStatuses) {
  using T = Antenna;
  // The inputs come first, then the texts expected from them. Kinds and counts pair up by index,
  // one pair per row, and an empty expected string means the row stays blank.
  struct SCase {
    const char* m_name;
    bool m_bGlonass;
    int m_nMode;
    bool m_bKindsGiven;
    std::vector<int> m_kinds;
    BYTE m_abCounts[4];
    BYTE m_bPositionStatus, m_bSearchStatus;
    const char* m_aLabels[4];
    const char* m_aCounts[4];
    const char* m_strPosition;
    const char* m_strSearch;
  };
  // The statuses don't depend on the rows: in the last case mode 1 blanks both counts of 6, yet
  // both status texts still appear. In the GLONASS case the fourth count of 5 has no kind beside
  // it, so its row is blank.
  const SCase cases[] = {
      {"kinds given",
       false,
       6,
       true,
       {1, 3},
       {7, 15, 0, 0},
       130,
       6,
       {"L1:", "L2C:", "", ""},
       {"7", ">14", "", ""},
       "130 - No ambiguity search",
       "6 - Low ratio"},
      {"no kinds: L1 and L2",
       false,
       5,
       false,
       {},
       {3, 2, 0, 0},
       0,
       0,
       {"L1:", "L2:", "", ""},
       {"3", "2", "", ""},
       "0 - OK",
       "0 - OK"},
      {"GLONASS, row 4 without a kind",
       true,
       6,
       true,
       {1, 2, 5},
       {9, 8, 4, 5},
       65,
       3,
       {"L1:", "L2:", "G1:", ""},
       {"9", "8", "4", ""},
       "65 - No reference data",
       "3 - Less than 5 satellites"},
      {"codes not in the tables",
       false,
       4,
       false,
       {},
       {1, 1, 0, 0},
       141,
       12,
       {"L1:", "L2:", "", ""},
       {"1", "1", "", ""},
       "141 - Undefined fault",
       "12 - Undefined fault"},
      {"no data: no counts",
       false,
       1,
       true,
       {1, 2},
       {6, 6, 0, 0},
       2,
       9,
       {"", "", "", ""},
       {"", "", "", ""},
       "2 - High differential DOP",
       "9 - High DOP"},
  };
  for (const SCase& c : cases) {
    SGPSDiagnosticsFacts facts = OneReceiver();
    facts.m_abGlonass[0] = c.m_bGlonass;
    // The sheet is never opened here. ProcessMessage is called directly and the results are read
    // from the pages' m_texts, so no window or script is involved. A new sheet per case keeps
    // texts from carrying over, and the GLONASS flag is set first because the sheet receives the
    // facts on construction.
    Sheet sheet(Sheet::kCaption, facts);
    auto info = MakeDiagnostics(c.m_nMode, 255, 25, false);
    // Points to the same record the message holds, so the writes below change what the sheet is
    // about to receive.
    auto record = std::const_pointer_cast<CGPSPositionDiagnosticsData>(info->m_pFirstDiagnostics);
    record->m_bSignalKindsGiven = c.m_bKindsGiven;
    record->m_vecBits = c.m_kinds;
    record->m_bLowNibble = c.m_abCounts[0];
    record->m_bHighNibble = c.m_abCounts[1];
    record->m_bSecondLowNibble = c.m_abCounts[2];
    record->m_bSecondHighNibble = c.m_abCounts[3];
    // This field carries the RTK position status and m_bInfoBits the search status, whatever their
    // names suggest.
    record->m_bInitialisationCode = c.m_bPositionStatus;
    record->m_bInfoBits = c.m_bSearchStatus;
    sheet.ProcessMessage(std::shared_ptr<const CGPSDiagnosticInfo>(info));
    const std::vector<std::string>& texts = sheet.GetAntennaPage(0).m_texts;
    // Labels and counts alternate in EText, so each row's two indexes are listed here.
    const int labels[] = {T::eRow1Label, T::eRow2Label, T::eRow3Label, T::eRow4Label};
    const int counts[] = {T::eRow1, T::eRow2, T::eRow3, T::eRow4};
    for (int row = 0; row < 4; ++row) {
      EXPECT_EQ(texts[static_cast<size_t>(labels[row])], c.m_aLabels[row]) << c.m_name << " row " << row + 1;
      EXPECT_EQ(texts[static_cast<size_t>(counts[row])], c.m_aCounts[row]) << c.m_name << " row " << row + 1;
    }
    EXPECT_EQ(texts[T::ePositionStatus], c.m_strPosition) << c.m_name;
    EXPECT_EQ(texts[T::eSearchStatus], c.m_strSearch) << c.m_name;
    // Rows 3 and 4 are wanted by GLONASS capability, not by content: the GLONASS case wants row 4
    // although it is blank.
    EXPECT_EQ(sheet.GetAntennaPage(0).m_bRows34Wanted, c.m_bGlonass) << c.m_name;
    // Status 65: no reference data, so its data link shows nothing.
    const std::string integrity = sheet.GetDataLinkPage().m_texts[DataLink::eIntegrity100s1];
    EXPECT_EQ(integrity, c.m_bPositionStatus == 65 ? "" : "100.0") << c.m_name;
  }
}

// One receiver: its page and the data-link page. 4095 mm reads "N/A", 1234 mm 1.234 m; after
// 2 s without a diagnostics message the page reads "No data"; the sky-plot key runs the sky plot
// with the sheet unsubscribed.
TEST_F(OperatorGPSDiagnosticsTest, OneReceiversPagesFromItsMessages) {
  // Declared outside Run because the replaced sky plot and a step condition both refer to it while
  // the sheet is open.
  bool skyPlotRan = false;
  Run(OneReceiver(),
      {{"receiver page", [] { return Front() && CModalScript::FrontPage<Antenna>(); },
        [] {
          EXPECT_EQ(FrontControlText(Antenna::kGroup), "Receiver");
          EXPECT_EQ(FrontControlText(249), "No data");
          EXPECT_EQ(FrontControlText(686), "GPS error (m):");
          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Receiver");
          EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Data Link");
          EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Receiver\nTests");
          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Sky\nPlot");
          EXPECT_FALSE(Visible(257)) << "rows 3 and 4 only for GLONASS";
          // Drawn once as it opens: from here on only what the messages change is drawn again,
          // as in the running program, and the page must keep its captions through it.
          CModalScript::Paint();
          // The next step waits for the mode text, which comes with the diagnostics message, so
          // the figures are sent ahead of it.
          PublishFigures(4095, 1234);
          PublishDiagnostics(6, 255, 25, false);
        }},
       {"figures", [] { return FrontControlText(249) == "RTK (Fixed)"; },
        [] {
          EXPECT_EQ(FrontControlText(Antenna::kGroup), "Receiver [GPS]");  // no accuracy level: the kind alone
          EXPECT_EQ(FrontControlText(250), "1.8");
          EXPECT_EQ(FrontControlText(247), ">14");
          EXPECT_EQ(FrontControlText(254), "N/A");
          EXPECT_EQ(FrontControlText(255), "1.234");
          EXPECT_EQ(FrontControlText(248), "9");
          EXPECT_EQ(FrontControlText(259), "8");
          EXPECT_EQ(FrontControlText(265), "0 - OK");
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/gnss_receiver_page.png");
          // A second message with the same title draws the figures again and nothing over them.
          PublishDiagnostics(6, 255, 25, false);
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/gnss_receiver_page.png");
          // Function keys follow the softkey indexes from zero: F2 is index 1, "Data Link", and F6
          // further down is index 5, the sky plot.
          CModalScript::Key(VK_F2);
        }},
       {"data link", [] { return CModalScript::FrontPage<DataLink>() != nullptr; },
        [] {
          EXPECT_EQ(FrontControlText(DataLink::kFirstGroup), "Data Link");
          EXPECT_EQ(FrontControlText(267), "100.0");
          EXPECT_EQ(FrontControlText(268), "50.2");
          EXPECT_EQ(FrontControlText(269), "0.0");
          EXPECT_EQ(FrontControlText(273), "2.5");
          EXPECT_EQ(FrontControlText(274), "Information received");
          EXPECT_FALSE(Visible(DataLink::kSecondGroup));
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/gnss_data_link_page.png");
          // The same figures again with just the long-term flag changed, so the next step can wait
          // for control 268 to disappear.
          PublishDiagnostics(6, 255, 25, true);
        }},
       {"long term hidden", [] { return !Visible(268); },
        [] {
          EXPECT_TRUE(Visible(267));
          EXPECT_FALSE(Visible(104));
          CModalScript::Key(VK_F1);
        }},
       {"receiver page again", [] { return CModalScript::FrontPage<Antenna>() != nullptr; },
        [this] {
          // The timer has to be scheduled before time is moved, or the advance could pass with
          // nothing to fire. 2100 ms lies just beyond kNoDataMs.
          ASSERT_TRUE(m_timers.WaitForScheduled(1));
          m_timers.Advance(2100);
        }},
       {"no data", [] { return FrontControlText(249) == "No data"; },
        [] {
          // The PDOP published earlier must go as well, not just the mode text.
          EXPECT_EQ(FrontControlText(250), "");
          CModalScript::Key(VK_F6);
        }},
       {"sky plot ran", [&skyPlotRan] { return skyPlotRan; }, [] { CModalScript::Key(VK_ESCAPE); }}},
      [&skyPlotRan](Sheet& sheet) { sheet.m_runSkyPlot = [&skyPlotRan] { skyPlotRan = true; }; });
}

// Two receivers named by place: left and right pages and keys, the data link third with both
// groups titled.
TEST_F(OperatorGPSDiagnosticsTest, TwoReceiversByPlace) {
  SGPSDiagnosticsFacts facts = OneReceiver();
  facts.m_bOneReceiver = false;
  // Codes 1 and 3 are left and centre, so the second receiver's key and group read "Center".
  facts.m_anPlaces[0] = 1;
  facts.m_anPlaces[1] = 3;
  // Set for the second receiver alone; the first one's title below still says "GPS", which shows
  // that the flag is applied per receiver.
  facts.m_abGlonass[1] = true;
  Run(facts, {{"left", [] { return Front() && CModalScript::FrontPage<Antenna>(); },
               [] {
                 EXPECT_EQ(FrontControlText(Antenna::kGroup), "Left Receiver");
                 // Mode 8 reads "P-RTK" and accuracy level 1 reads "P-RTK 1 H 10 V"; the title
                 // puts the level before the signal kind.
                 PublishDiagnostics(8, 255, 25, false, 1);
               }},
              {"accuracy level", [] { return FrontControlText(249) == "P-RTK"; },
               [] {
                 EXPECT_EQ(FrontControlText(Antenna::kGroup), "Left Receiver [P-RTK 1 H 10 V - GPS]");
                 EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Left\nReceiver");
                 EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Center\nReceiver");
                 EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Data Link");
                 // With two receiver pages in front of it, the data link moves from F2 to F3.
                 CModalScript::Key(VK_F3);
               }},
              {"data link", [] { return CModalScript::FrontPage<DataLink>() != nullptr; },
               [] {
                 EXPECT_EQ(FrontControlText(DataLink::kFirstGroup), "Left Data Link");
                 // The message carried no second data link, so this title comes from the place
                 // code and not from received data.
                 EXPECT_EQ(FrontControlText(DataLink::kSecondGroup), "Center Data Link");
                 EXPECT_TRUE(Visible(DataLink::kSecondGroup));
                 CModalScript::Key(VK_ESCAPE);
               }}});
}

}  // namespace
}  // namespace diagnostics
