/*
 * Carries one report run at a time through two legs: m_bGenerating marks an open run,
 * m_bWaitingForPositions tells the positions leg from the statistics leg, and an answer that does
 * not fit the current leg is dropped. Generate opens the run, OnReport copies the statistics and
 * either produces the report or asks for positions, and OnPositions merges those before producing.
 * OnTick and Cancel are the other ways out. ProduceReport leaves behind the printer and macros
 * that Print works with, so Print does nothing until a template has been loaded.
 */
#include "Kelvor/reporting/InFieldReport.h"

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"

namespace reporting {

namespace {

std::string Text(UINT id, const char* fallback) {
  const std::string text = LoadResourceStringOrEmpty(id);
  return text.empty() ? fallback : text;
}

// Only the first %1 is replaced, and a text without one comes back unchanged.
std::string Replace(std::string text, const std::string& with) {
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, with);
  return text;
}

std::string PressOK() { return Text(20509, "Press OK to continue."); }

}  // namespace

CInFieldReportSession::CInFieldReportSession(SInFieldReportServices services) : m_services(std::move(services)) {}

bool CInFieldReportSession::Generate(DWORD now) {
  if (m_services.m_gridBusy && m_services.m_gridBusy()) {
    if (m_services.m_message)
      m_services.m_message(Text(20199, "Loading"), Text(20055, "Loading design. Please wait ..."),
                           Text(20052, "Or press Esc to cancel."));
    return false;
  }
  // The settings are applied before the check for a running report, so a call during a run still
  // applies them and then returns false.
  if (m_services.m_applySettings && !m_services.m_applySettings()) return false;
  if (m_bGenerating) return false;
  // The state is complete before the request goes out, so an answer delivered from inside that
  // call already finds an open run.
  m_bGenerating = true;
  m_bWaitingForPositions = false;
  m_bCancelled = false;
  // One start time covers both legs: when the statistics take 45 s, the positions have 15 s left.
  m_dwAsked = now;
  if (m_services.m_showWait)
    m_services.m_showWait(Text(5484, "Generating Report..."), Text(20086, "Press Esc to cancel."));
  if (m_services.m_requestReport) m_services.m_requestReport();
  return true;
}

void CInFieldReportSession::Finish() {
  m_bGenerating = false;
  m_bWaitingForPositions = false;
  m_bCancelled = false;
  if (m_services.m_hideWait) m_services.m_hideWait();
}

void CInFieldReportSession::OnReport(const std::shared_ptr<const CInFieldCompactionReportResponse>& report) {
  // A second statistics answer during the positions leg must not replace m_pReport, whose area
  // counts OnPositions compares with its answer.
  if (!m_bGenerating || m_bWaitingForPositions) return;
  if (!report || !report->m_bComplete || m_bCancelled) {
    Finish();
    return;
  }
  // The received report is shared and const, while OnPositions rewrites the areas, so the session
  // works on its own copy.
  m_pReport = std::make_shared<CInFieldCompactionReportResponse>();
  m_pReport->CopyFrom(*report);
  if (m_pReport->m_bStationOffset) {
    // The run is closed first because ProduceReport may stay inside m_showReport for as long as a
    // modal dialog is open.
    Finish();
    ProduceReport(false);
    return;
  }
  CProcessPositionRequest request;
  for (const auto& area : m_pReport->GetWeakAreas())
    request.m_vecFirst.push_back({area.m_dMean, area.m_dFirst, area.m_dSecond});
  for (const auto& area : m_pReport->GetUnderPassedAreas())
    request.m_vecSecond.push_back({area.m_dMean, area.m_dFirst, area.m_dSecond});
  m_bWaitingForPositions = true;
  if (m_services.m_requestPositions) m_services.m_requestPositions(request);
}

void CInFieldReportSession::OnPositions(const CProcessPositionResponse& answer) {
  if (!m_bGenerating || !m_bWaitingForPositions || !m_pReport) return;
  // Points are matched to areas by count and order alone. With 5 weak areas asked and 4 answered,
  // or without a road design, the report is still produced, with the areas as the statistics gave
  // them.
  if (answer.m_bRoadDesign && answer.m_vecFirst.size() == m_pReport->GetWeakAreas().size() &&
      answer.m_vecSecond.size() == m_pReport->GetUnderPassedAreas().size()) {
    const auto convert = [](const std::vector<C3DCoord>& points) {
      std::vector<CInFieldCompactionReportResponse::SArea> areas;
      for (const C3DCoord& p : points) areas.push_back({p.x, p.y, p.z});
      return areas;
    };
    m_pReport->m_bStationOffset = true;
    m_pReport->SetWeakAreas(convert(answer.m_vecFirst));
    m_pReport->SetUnderPassedAreas(convert(answer.m_vecSecond));
  }
  Finish();
  ProduceReport(false);
}

void CInFieldReportSession::OnTick(DWORD now) {
  // The unsigned difference survives a wrap of the tick count: asked at 0xFFFFFFF0, now 0x10,
  // gives 32 ms.
  if (!m_bGenerating || now - m_dwAsked < kAnswerTimeoutMs) return;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "In-field report: no %s within %u ms",
                     m_bWaitingForPositions ? "station answer" : "statistics", static_cast<unsigned>(kAnswerTimeoutMs));
  if (!m_bWaitingForPositions && m_services.m_cancelStatistics) m_services.m_cancelStatistics();
  // Closing the run before the message keeps a tick that arrives while the message is up from
  // reporting the timeout again.
  Finish();
  if (m_services.m_message)
    m_services.m_message(" ", "The report could not be generated in time. Please try again.", PressOK());
}

// In the statistics leg the run stays open, marked as cancelled, until OnReport or OnTick closes
// it; in the positions leg it closes here and a late answer is ignored.
bool CInFieldReportSession::Cancel() {
  if (!m_bGenerating) return false;
  if (m_services.m_cancelStatistics) m_services.m_cancelStatistics();
  m_bCancelled = true;
  if (m_bWaitingForPositions) Finish();
  return true;
}

std::string CInFieldReportSession::LoadTemplate(bool testPrint, std::string* name) {
  std::string text;
  if (testPrint && m_services.m_loadTemplate) {
    *name = "Test";
    text = m_services.m_loadTemplate(*name);
  }
  // A test print without a "Test" template falls back to this one; name keeps the last one tried,
  // for the error message.
  if (text.empty()) {
    *name = "Compactor";
    text = m_services.m_loadTemplate ? m_services.m_loadTemplate(*name) : std::string();
  }
  return text;
}

void CInFieldReportSession::ProduceReport(bool testPrint) {
  if (!testPrint && !m_pReport) return;
  std::string name;
  const std::string text = LoadTemplate(testPrint, &name);
  if (text.empty()) {
    if (m_services.m_message)
      m_services.m_message(" ", Replace(Text(5473, "Cannot find %1 report template."), name), PressOK());
    return;
  }
  m_pPrinter = std::make_unique<CReportPrinter>(text, testPrint);
  m_pMacros = std::make_unique<CInFieldReportMacros>(testPrint ? nullptr : m_pReport, m_services.m_facts);
  std::vector<SReportTextLine> lines;
  m_pPrinter->Render(&lines, nullptr, *m_pMacros);
  if (testPrint) {
    Print();
    return;
  }
  if (!m_pPrinter->WriteReportFile("Compactor", lines, &m_strReportFile)) {
    if (m_services.m_message) m_services.m_message(" ", Text(5474, "Cannot write report file."), PressOK());
    return;
  }
  if (m_services.m_showReport) m_services.m_showReport(lines);
}

bool CInFieldReportSession::Print() {
  if (!m_pPrinter || !m_pMacros) return false;
  std::unique_ptr<tSerialPrinterDriverBase> driver = m_pPrinter->CreateDriver();
  if (!driver->Open(nullptr)) {
    if (m_services.m_message)
      m_services.m_message(" ", Replace(Text(5472, "Cannot open printer on %1."), driver->GetPortName()), PressOK());
    return false;
  }
  if (m_services.m_showWait) m_services.m_showWait(Text(5485, "Printing Report..."), Text(20358, "Please wait ..."));
  m_pPrinter->Render(nullptr, driver.get(), *m_pMacros);
  // A driver with output still pending is asked again, at most 11 times.
  int polls = 0;
  while (polls < 11 && driver->IsBusy(100)) ++polls;
  if (m_services.m_hideWait) m_services.m_hideWait();
  return true;
}

}  // namespace reporting
