#pragma once
// The in-field report's run: Generate asks the coverage processor for the statistics
// (configuration change 86), the answer's areas are turned into stations and offsets by the
// navigation processor where they are not yet, and the report is produced from the "Compactor"
// template: text lines, the report text file, the report shown, printing on request. A test
// print uses the "Test" template (or the first lines of "Compactor") without report data.
//
// Neither answer is waited for without end: when the statistics or the positions have not come
// within kAnswerTimeoutMs, the run ends with a message and a new report can be asked for. UI
// thread only; the tick is the caller's.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/coverage/CompactionStatistics.h"
#include "Kelvor/reporting/InFieldReportMacros.h"
#include "Kelvor/reporting/ReportPrinter.h"
#include "NavigationEngineLib/processor/ProcessPositionMessages.h"

namespace reporting {

struct SInFieldReportServices {
  std::function<bool()> m_gridBusy;  // the coverage processor is opening a grid
  // Checks the report settings as the operator left them (a failing one shows its message) and
  // applies them; false stops Generate.
  std::function<bool()> m_applySettings;
  std::function<void()> m_requestReport;  // configuration change 86
  std::function<void(const CProcessPositionRequest&)> m_requestPositions;
  std::function<void()> m_cancelStatistics;  // the grid's cancel event
  std::function<std::string(const std::string& name)> m_loadTemplate;
  // A message box: title, text and what to do ("Press OK to continue." for the errors).
  std::function<void(const std::string& title, const std::string& text, const std::string& whatToDo)> m_message;
  // The wait message on (its texts) or off; off comes no earlier than 1000 ms after on.
  std::function<void(const std::string& text, const std::string& secondary)> m_showWait;
  std::function<void()> m_hideWait;
  // Shows the report dialog; printing from it calls Print.
  std::function<void(const std::vector<SReportTextLine>& lines)> m_showReport;
  SInFieldReportFacts m_facts;
};

class CInFieldReportSession {
 public:
  static constexpr DWORD kAnswerTimeoutMs = 60000;

  explicit CInFieldReportSession(SInFieldReportServices services);

  // False (nothing asked) while a grid opens (the "Loading" box is shown), when a setting is
  // refused, or while a report is on its way.
  bool Generate(DWORD now);
  void OnReport(const std::shared_ptr<const CInFieldCompactionReportResponse>& report);
  void OnPositions(const CProcessPositionResponse& answer);
  // Ends a run whose answer is overdue.
  void OnTick(DWORD now);
  // While generating: stops the statistics; true when there was something to stop (the dialog
  // then stays open). The run then ends with the next answer, without a report, also when the
  // statistics had already been computed.
  bool Cancel();
  void ProduceReport(bool testPrint);
  // Prints the last produced report (or a test page) on its driver; false when the printer
  // cannot be opened (its message shown).
  bool Print();

  bool IsGenerating() const { return m_bGenerating; }
  const std::shared_ptr<CInFieldCompactionReportResponse>& GetReport() const { return m_pReport; }
  const std::string& GetReportFile() const { return m_strReportFile; }

 private:
  void Finish();
  std::string LoadTemplate(bool testPrint, std::string* name);

  SInFieldReportServices m_services;
  std::shared_ptr<CInFieldCompactionReportResponse> m_pReport;
  bool m_bGenerating = false;
  bool m_bWaitingForPositions = false;
  bool m_bCancelled = false;
  DWORD m_dwAsked = 0;
  std::string m_strReportFile;
  std::unique_ptr<CReportPrinter> m_pPrinter;
  std::unique_ptr<CInFieldReportMacros> m_pMacros;
};

}  // namespace reporting
