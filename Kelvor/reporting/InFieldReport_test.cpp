/*
 * Drives a report session through its services, which the fixture replaces by functions that count
 * calls or record what they are given. A run goes from Generate to OnReport, from there to
 * OnPositions, and ends with the report shown and written to a file. The tests play the part of
 * the answering side and of the clock, since times are passed in as plain numbers. They cover a
 * full run, runs that are overdue or cancelled, and the test print.
 */
#include "Kelvor/reporting/InFieldReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "host/file/ShellOpen.h"
#include "host/file/testing/TempRoot.h"
#include "settings/schema/CommonSections.h"

namespace {

using reporting::CInFieldReportSession;

class InFieldReportTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("d");
    // The loaded file lies in the folder made just above, inside the temporary root.
    WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "\\d\\Road.dxf", eLogNever);
    WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "R7", eLogNever);
    // Five template lines: the second depends on the stations heading and the third is repeated
    // for each weak area.
    m_templates["Compactor"] =
        "Report %MACHINE%\n$IF$%LOW_KZQ_STN_HEAD%Stations\n$REP$%LOW_KZQ_IDX% %LOW_KZQ_AVG%\nthird\nfourth";
    reporting::SInFieldReportServices s;
    s.m_gridBusy = [this] { return m_bBusy; };
    s.m_requestReport = [this] { ++m_nRequests; };
    s.m_requestPositions = [this](const CProcessPositionRequest& r) { m_positions.push_back(r); };
    s.m_cancelStatistics = [this] { ++m_nCancels; };
    // A name that is not in the map gives an empty text, which the session must treat as a
    // template that cannot be found.
    s.m_loadTemplate = [this](const std::string& name) { return m_templates[name]; };
    s.m_message = [this](const std::string&, const std::string& text, const std::string&) {
      m_messages.push_back(text);
    };
    s.m_showWait = [this](const std::string& text, const std::string&) { m_waits.push_back(text); };
    // The end of the wait display goes into the same list as its texts, so one comparison checks
    // both the order and the pairing.
    s.m_hideWait = [this] { m_waits.push_back("off"); };
    s.m_showReport = [this](const std::vector<reporting::SReportTextLine>& lines) {
      for (const auto& line : lines) m_shown.push_back(line.m_strText);
    };
    s.m_facts.m_nDistanceUnits = 1;
    s.m_facts.m_dUtcOffsetHours = 0;
    s.m_facts.m_nStationFormat = 1;
    s.m_facts.m_strSerial = "SN";
    s.m_facts.m_strKZQName = "KZQ";
    m_pSession = std::make_unique<CInFieldReportSession>(std::move(s));
  }
  // One weak area is enough to make the session ask for stations, so a run with this answer needs
  // OnPositions before it can finish.
  std::shared_ptr<CInFieldCompactionReportResponse> Answer() {
    auto report = std::make_shared<CInFieldCompactionReportResponse>();
    report->SetWeakAreas({{123, 5, 6}});
    return report;
  }

  CMachineTestRegistry m_registry{32};
  bool m_bBusy = false;
  int m_nRequests = 0, m_nCancels = 0;
  std::map<std::string, std::string> m_templates;
  std::vector<CProcessPositionRequest> m_positions;
  std::vector<std::string> m_messages, m_waits, m_shown;
  // Declared last and therefore destroyed first: the services in the session capture the fixture
  // and use the members above.
  std::unique_ptr<CInFieldReportSession> m_pSession;
};

}  // namespace

// Generate, the statistics, the areas to stations and the report shown and written.
TEST_F(InFieldReportTest, AReportFromRequestToScreen) {
  // While the grid is busy Generate refuses with a message and sends no request, as the count of 1
  // further down confirms.
  m_bBusy = true;
  EXPECT_FALSE(m_pSession->Generate(0));
  EXPECT_EQ(m_messages, std::vector<std::string>{"Loading design. Please wait ..."});
  m_bBusy = false;
  ASSERT_TRUE(m_pSession->Generate(0));
  EXPECT_FALSE(m_pSession->Generate(10)) << "one request at a time";
  EXPECT_EQ(m_nRequests, 1);
  m_pSession->OnReport(Answer());
  ASSERT_EQ(m_positions.size(), 1u);
  EXPECT_EQ(m_positions[0].m_vecFirst.size(), 1u);
  CProcessPositionResponse stations;
  stations.m_bRoadDesign = true;
  // The average 123 prints as 12.3. The station and offset do not appear because the template has
  // no macro for them.
  stations.m_vecFirst = {{123, 250, -1.5}};
  m_pSession->OnPositions(stations);
  EXPECT_FALSE(m_pSession->IsGenerating());
  EXPECT_EQ(m_shown, (std::vector<std::string>{"Report R7", "Stations", "1 12.3", "third", "fourth"}));
  EXPECT_EQ(m_waits, (std::vector<std::string>{"Generating Report...", "off"}));
  ASSERT_FALSE(m_pSession->GetReportFile().empty());
  // Drops the leading backslash and turns the others round, which makes the path relative to the
  // root that ReadHost reads from.
  std::string relative = m_pSession->GetReportFile().substr(1);
  for (char& c : relative)
    if (c == '\\') c = '/';
  EXPECT_EQ(ReadHost(relative), "Report R7\r\nStations\r\n1 12.3\r\nthird\r\nfourth\r\n");
}

// Overdue answers end the run with a message and the next Generate goes out; an incomplete
// answer ends it quietly; Esc stops the statistics and no report follows.
TEST_F(InFieldReportTest, OverdueAndCancelledRuns) {
  ASSERT_TRUE(m_pSession->Generate(1000));
  // One millisecond short of the limit the run still goes on; the tick at exactly the limit ends
  // it.
  m_pSession->OnTick(1000 + CInFieldReportSession::kAnswerTimeoutMs - 1);
  EXPECT_TRUE(m_pSession->IsGenerating());
  m_pSession->OnTick(1000 + CInFieldReportSession::kAnswerTimeoutMs);
  EXPECT_FALSE(m_pSession->IsGenerating());
  EXPECT_EQ(m_nCancels, 1);
  EXPECT_EQ(m_messages, std::vector<std::string>{"The report could not be generated in time. Please try again."});
  m_pSession->OnReport(Answer());
  EXPECT_TRUE(m_positions.empty()) << "a late answer starts nothing";

  ASSERT_TRUE(m_pSession->Generate(200000));
  m_pSession->OnReport(Answer());
  ASSERT_EQ(m_positions.size(), 1u);
  // The time limit also covers the wait for stations, after the statistics have already arrived.
  m_pSession->OnTick(200000 + CInFieldReportSession::kAnswerTimeoutMs);
  EXPECT_FALSE(m_pSession->IsGenerating()) << "no station answer either";
  EXPECT_TRUE(m_shown.empty());

  ASSERT_TRUE(m_pSession->Generate(400000));
  EXPECT_TRUE(m_pSession->Cancel());
  auto cancelled = Answer();
  cancelled->m_bComplete = false;
  m_pSession->OnReport(cancelled);
  EXPECT_FALSE(m_pSession->IsGenerating());
  // Cancel returns true only while a run is going on; here the incomplete answer has ended it.
  EXPECT_FALSE(m_pSession->Cancel());
  EXPECT_TRUE(m_shown.empty());

  // Esc before the statistics pass had started: its complete answer makes no report either.
  ASSERT_TRUE(m_pSession->Generate(500000));
  EXPECT_TRUE(m_pSession->Cancel());
  m_pSession->OnReport(Answer());
  EXPECT_FALSE(m_pSession->IsGenerating());
  // The one request is left from the second run above, so the cancelled runs have added none.
  EXPECT_EQ(m_positions.size(), 1u);
  EXPECT_TRUE(m_shown.empty());
}

// No template: its message; a test print without "Test" prints the first lines of "Compactor".
TEST_F(InFieldReportTest, TemplatesAndTheTestPrint) {
  m_templates.clear();
  m_pSession->ProduceReport(true);
  EXPECT_EQ(m_messages, std::vector<std::string>{"Cannot find Compactor report template."});
  m_templates["Compactor"] = "one\ntwo\nthree\nfour";
  std::vector<std::string> opened;
  // The handler refers to a local list, so it has to be taken out again before the test returns.
  host::SetShellOpenHandler([&](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  // "REPORT.BMP" goes into the current folder.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(m_root);
  m_pSession->ProduceReport(true);
  // The current folder belongs to the whole process and is put back before anything is checked.
  std::filesystem::current_path(before);
  host::SetShellOpenHandler(nullptr);
  EXPECT_TRUE(Exists("REPORT.BMP"));
  EXPECT_EQ(opened.size(), 1u);
  // Only the second print shows the wait text: the first stopped at its message without one.
  EXPECT_EQ(m_waits, (std::vector<std::string>{"Printing Report...", "off"}));
}
