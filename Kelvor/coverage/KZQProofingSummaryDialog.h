#pragma once
// "Proofing Run Summary": shown when the operator ends a proofing run. It asks the file manager
// for the summary of the run (configuration change 25) and shows, when it arrives, the share of
// the area in each compaction band, the area covered and the run's duration. "Back" (soft key 4)
// cancels, "Finish" (soft key 5) ends the run; both wait for the summary. A summary that does not
// come within kAnswerTimeoutMs is reported in a box and the dialog closes with cancel, so the run
// screen is never left behind a dialog that waits for ever. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/coverage/KZQProofingSummary.h"
#include "Kelvor/views/KZQScaleControls.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"

class CActionMessageWindow;

// The texts of the summary: the duration since the run's start, the area covered ("N/A" without
// a summary), a band's share and the five range labels of the first four thresholds (tenths).
std::string FormatProofingDuration(int64_t summaryTime, int64_t startTime);
std::string FormatProofingArea(const CKZQProofingSummary* summary, int cellSizeCm, bool metres);
std::string FormatProofingPercentage(double percentage);
std::vector<std::string> ProofingRangeTexts(const CKZQProofingSummary& summary);

// The band rows: a percentage label and a range label for each of the five bands, made afresh by
// each ShowSummary.
class CKZQProofingSummaryDisplay : public CStatic {
 public:
  ~CKZQProofingSummaryDisplay() override;
  void ShowSummary(const CKZQProofingSummary* summary);
  std::vector<std::string> GetPercentageTexts() const;
  std::vector<std::string> GetRangeTexts() const;

 private:
  void DeleteLabels();
  std::vector<std::unique_ptr<CStatic>> m_percentages;
  std::vector<std::unique_ptr<CStatic>> m_ranges;
};

class CKZQProofingSummaryDialog
    : public UI::CSubscribingDialog<MaxRate<CKZQProofingSummary>, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 1142;
  static constexpr int kAreaLabel = 20545;
  static constexpr int kArea = 1140;
  static constexpr int kDurationLabel = 103;
  static constexpr int kDuration = 1137;
  static constexpr int kLegend = 1132;
  static constexpr int kDisplay = 998;
  static constexpr int kTitle = 996;
  static constexpr int kBackKey = 4;
  static constexpr int kFinishKey = 5;
  static constexpr UINT kBackBitmap = 20216;
  static constexpr int kSummaryRequest = 25;
  static constexpr DWORD kAnswerTimeoutMs = 10000;

  explicit CKZQProofingSummaryDialog(CWnd* parent = nullptr);
  ~CKZQProofingSummaryDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CKZQProofingSummary> summary) override;

  bool HasSummary() const { return m_bAnswered; }
  CKZQProofingSummaryDisplay& GetDisplay() { return m_display; }

 private:
  void EnableKeys(bool enabled);
  void OnAnswerTimeout();

  CKZQProofingSummaryDisplay m_display;
  CKZQLegend m_legend;
  std::unique_ptr<CActionMessageWindow> m_pWait;
  std::shared_ptr<CThreadedTimer> m_pTimeout;
  bool m_bAnswered = false;
};
