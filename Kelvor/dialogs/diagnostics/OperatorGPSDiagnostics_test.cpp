// The operator's GNSS diagnostics sheet: the pages' texts from the receivers' diagnostics message
// and the latest GNSS figures, the titles and keys by receiver arrangement, "No data" after 2 s,
// and the sky-plot key.

#include <gtest/gtest.h>

#include <string>

#include "Kelvor/dialogs/diagnostics/OperatorGPSDiagnosticsDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"

namespace diagnostics {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Sheet = COperatorGPSDiagnosticsDialog;
using Antenna = CGPSDiagnosticsAntennaPage;
using DataLink = CGPSDiagnosticsDataLinkPage;

Sheet* Front() { return dynamic_cast<Sheet*>(CModalScript::FrontSheet()); }
std::string Text(int control) {
  char text[128] = {};
  CWnd* page = CModalScript::FrontPage();
  ::GetDlgItemText(page ? page->m_hWnd : nullptr, control, text, sizeof text);
  return text;
}
bool Visible(int control) {
  CWnd* page = CModalScript::FrontPage();
  CWnd* item = page ? page->GetDlgItem(control) : nullptr;
  return item && item->IsWindowVisible();
}

void PublishFigures(WORD vertical, WORD horizontal) {
  auto info = std::make_shared<CGPSInfo>();
  info->m_nFirstDiagnosticsValue = 18;
  info->m_bFirstDiagnosticsByte = 15;
  info->m_wFirstVerticalPrecision = vertical;
  info->m_wFirstHorizontalPrecision = horizontal;
  (new CMessage<CGPSInfo>(std::shared_ptr<const CGPSInfo>(std::move(info))))->Publish();
}

void PublishDiagnostics(int mode, BYTE integrity, BYTE latency, bool longTermAbsent) {
  auto info = std::make_shared<CGPSDiagnosticInfo>();
  auto record = std::make_shared<CGPSPositionDiagnosticsData>(1, 0, 0);
  record->m_bValid = true;
  info->m_pFirstDiagnostics = record;
  auto link = std::make_shared<CGPSDataLinkDiagnosticsData>(1, 0, 0);
  link->m_bValid = true;
  link->m_bRSIGood = true;
  link->m_bLinkFlag = longTermAbsent;
  link->m_abLinkValues[0] = latency;
  link->m_abLinkValues[1] = integrity;
  link->m_abLinkValues[2] = 128;
  link->m_abLinkValues[3] = 0;
  info->m_pFirstDataLink = link;
  info->m_nFirstPositionType = mode;
  (new CMessage<CGPSDiagnosticInfo>(std::shared_ptr<const CGPSDiagnosticInfo>(std::move(info))))->Publish();
}

SGPSDiagnosticsFacts OneReceiver() {
  SGPSDiagnosticsFacts facts;
  facts.m_bOneReceiver = true;
  facts.m_bReceiverNaming = true;
  facts.m_bReceiverTests = true;
  facts.m_bSkyPlot = true;
  MakeDistanceUnitsDescriptor(1, false, &facts.m_distance);
  return facts;
}

class OperatorGPSDiagnosticsTest : public ::testing::Test {
 protected:
  void Run(const SGPSDiagnosticsFacts& facts, std::vector<CScriptStep> steps,
           std::function<void(Sheet&)> prepare = nullptr) {
    CModalScript script(std::move(steps));
    Sheet sheet(Sheet::kCaption, facts);
    if (prepare) prepare(sheet);
    sheet.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
  }

  ui::testing::CToolkitScreen m_screen;
  CMachineTestRegistry m_registry{23};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
};

TEST_F(OperatorGPSDiagnosticsTest, FiguresReadAsTheirTexts) {
  const std::pair<BYTE, const char*> integrity[] = {{255, "100.0"}, {128, "50.2"}, {0, "0.0"}};
  for (const auto& [value, text] : integrity) EXPECT_EQ(Sheet::IntegrityText(value), text) << int{value};
  EXPECT_EQ(Sheet::LatencyText(25), "2.5");
  EXPECT_EQ(Sheet::LatencyText(0), "0.0");
  EXPECT_EQ(Sheet::ModeText(6), "RTK (Fixed)");
  EXPECT_EQ(Sheet::ModeText(9), "Out of Geoid Range");
  EXPECT_EQ(Sheet::ModeText(42), "Unknown");
}

// One receiver: its page and the data-link page. 4095 mm reads "N/A", 1234 mm 1.234 m; after
// 2 s without a diagnostics message the page reads "No data"; the sky-plot key runs the sky plot
// with the sheet unsubscribed.
TEST_F(OperatorGPSDiagnosticsTest, OneReceiversPagesFromItsMessages) {
  bool skyPlotRan = false;
  Run(OneReceiver(),
      {{"receiver page", [] { return Front() && CModalScript::FrontPage<Antenna>(); },
        [] {
          EXPECT_EQ(Text(Antenna::kGroup), "Receiver");
          EXPECT_EQ(Text(249), "No data");
          EXPECT_EQ(Text(686), "GPS error (m):");
          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Receiver");
          EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Data Link");
          EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Receiver\nTests");
          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Sky\nPlot");
          EXPECT_FALSE(Visible(257)) << "rows 3 and 4 only for GLONASS";
          PublishFigures(4095, 1234);
          PublishDiagnostics(6, 255, 25, false);
        }},
       {"figures", [] { return Text(249) == "RTK (Fixed)"; },
        [] {
          EXPECT_EQ(Text(Antenna::kGroup), "Receiver [ - GPS]");
          EXPECT_EQ(Text(250), "1.8");
          EXPECT_EQ(Text(247), ">14");
          EXPECT_EQ(Text(254), "N/A");
          EXPECT_EQ(Text(255), "1.234");
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/gnss_receiver_page.png");
          CModalScript::Key(VK_F2);
        }},
       {"data link", [] { return CModalScript::FrontPage<DataLink>() != nullptr; },
        [] {
          EXPECT_EQ(Text(DataLink::kFirstGroup), "Data Link");
          EXPECT_EQ(Text(267), "100.0");
          EXPECT_EQ(Text(268), "50.2");
          EXPECT_EQ(Text(269), "0.0");
          EXPECT_EQ(Text(273), "2.5");
          EXPECT_EQ(Text(274), "Information received");
          EXPECT_FALSE(Visible(DataLink::kSecondGroup));
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/gnss_data_link_page.png");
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
          ASSERT_TRUE(m_timers.WaitForScheduled(1));
          m_timers.Advance(2100);
        }},
       {"no data", [] { return Text(249) == "No data"; },
        [] {
          EXPECT_EQ(Text(250), "");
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
  facts.m_anPlaces[0] = 1;
  facts.m_anPlaces[1] = 3;
  facts.m_abGlonass[1] = true;
  Run(facts, {{"left", [] { return Front() && CModalScript::FrontPage<Antenna>(); },
               [] {
                 EXPECT_EQ(Text(Antenna::kGroup), "Left Receiver");
                 EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Left\nReceiver");
                 EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Center\nReceiver");
                 EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Data Link");
                 CModalScript::Key(VK_F3);
               }},
              {"data link", [] { return CModalScript::FrontPage<DataLink>() != nullptr; },
               [] {
                 EXPECT_EQ(Text(DataLink::kFirstGroup), "Left Data Link");
                 EXPECT_EQ(Text(DataLink::kSecondGroup), "Center Data Link");
                 EXPECT_TRUE(Visible(DataLink::kSecondGroup));
                 CModalScript::Key(VK_ESCAPE);
               }}});
}

}  // namespace
}  // namespace diagnostics
