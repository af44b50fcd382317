/*
 * Asks for the summary of a proofing run, waits for it behind a message window and shows it as
 * texts and band rows. OnAfterInit disables the keys, starts the time-out and publishes the
 * request; after that either ProcessMessage fills the dialog or OnAnswerTimeout closes it.
 * m_bAnswered records which of the two came first and also gates the soft keys. The Format
 * functions and ProofingRangeTexts build the texts without needing a window.
 */
#include "Kelvor/coverage/KZQProofingSummaryDialog.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "Kelvor/coverage/CoverageFileManager.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "host/gdi/DeviceContext.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace {

constexpr UINT kTitleText = 3345;
constexpr UINT kMinutesText = 3377;
constexpr UINT kSecondsText = 3378;
constexpr UINT kFeetText = 3379;
constexpr UINT kMetresText = 3380;
constexpr UINT kPercentText = 20403;
// Four thresholds and the lowest band from 0.
constexpr int kBands = 5;
constexpr int kRowPitch = 32;
constexpr const char* kDots = "\xC2\xB7\xC2\xB7\xC2\xB7";

std::string Text(UINT id, const char* fallback) {
  std::string text = LoadResourceString(id);
  return text.empty() ? fallback : text;
}

// The text is cut at 127 characters. The arguments must match the format in type, which is why
// callers cast to long long and int.
std::string Printf(const char* format, auto... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string WindowText(const CWnd& window) {
  if (!window.m_hWnd) return {};
  char text[128] = {};
  ::GetWindowText(window.m_hWnd, text, sizeof text);
  return text;
}

}  // namespace

std::string FormatProofingDuration(int64_t summaryTime, int64_t startTime) {
  const int64_t seconds = summaryTime - startTime;
  // Whole minutes drop the rest: 119 seconds give "1 Minutes", while 59 stay "59 Seconds".
  if (seconds / 60 > 0)
    return Printf("%lld %s", static_cast<long long>(seconds / 60), Text(kMinutesText, "Minutes").c_str());
  return Printf("%lld %s", static_cast<long long>(seconds), Text(kSecondsText, "Seconds").c_str());
}

std::string FormatProofingArea(const CKZQProofingSummary* summary, int cellSizeCm, bool metres) {
  if (!summary) return "N/A";
  // In 64 bits: a run over more than about 43 ha holds more square centimetres than 32 bits.
  const uint64_t product = static_cast<uint64_t>(summary->m_nTotal) * cellSizeCm * cellSizeCm;
  // 10,000 square centimetres make a square metre: 1234 cells of 10 cm are 123,400, so 12.34,
  // shown as 12.
  const double area = static_cast<double>(product) / 10000.0;
  if (metres) return Printf("%0.0f %s", area, Text(kMetresText, "Meters sq.").c_str());
  // Converted from the unrounded metres: 12.34 gives 133 square feet, where the rounded 12 would
  // give 129.
  return Printf("%0.0f %s", area * 10.7639104, Text(kFeetText, "Feet sq.").c_str());
}

std::string FormatProofingPercentage(double percentage) {
  const std::string percent = Text(kPercentText, "%");
  // A small share that is not zero must not read as "0 %": 0.4 gives "<1 %". From 1 upwards the
  // value is rounded, so 49.5 gives 50.
  if (percentage > 0 && percentage < 1) return Printf("<1 %s", percent.c_str());
  return Printf("%d %s", static_cast<int>(std::floor(percentage + 0.5)), percent.c_str());
}

std::vector<std::string> ProofingRangeTexts(const CKZQProofingSummary& summary) {
  int32_t t[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < 4 && i < summary.m_bands.size(); ++i) t[i] = summary.m_bands[i].m_nThreshold;
  std::vector<std::string> texts;
  texts.push_back(Printf("%s > %d", kDots, t[0] / 10 - 1));
  // A band ends one tenth below the threshold above it. With 650, 400, 300 and 100 the texts run
  // "> 64", "40 - 64", "30 - 39", "10 - 29" and "< 10".
  for (int i = 1; i < 4; ++i) texts.push_back(Printf("%s %d - %d", kDots, t[i] / 10, (t[i - 1] - 1) / 10));
  texts.push_back(Printf("%s < %d", kDots, t[3] / 10));
  return texts;
}

// ---- the band rows

CKZQProofingSummaryDisplay::~CKZQProofingSummaryDisplay() { DeleteLabels(); }

// The windows are destroyed while their CStatic objects still exist; clearing the lists then frees
// the objects.
void CKZQProofingSummaryDisplay::DeleteLabels() {
  for (auto* list : {&m_percentages, &m_ranges})
    for (auto& label : *list)
      if (label->m_hWnd) label->DestroyWindow();
  m_percentages.clear();
  m_ranges.clear();
}

void CKZQProofingSummaryDisplay::ShowSummary(const CKZQProofingSummary* summary) {
  DeleteLabels();
  // Null clears the rows and leaves the display empty. Without a window there is no parent to
  // create labels in.
  if (!summary || !m_hWnd) return;
  const int pitch = ScaleToScreenY(kRowPitch);
  const std::vector<std::string> ranges = ProofingRangeTexts(*summary);
  // With any other number of bands the shares would not line up with the five ranges, so the
  // percentage labels are created blank.
  const bool filled = summary->m_bands.size() == static_cast<size_t>(kBands);
  const int rowHeight = GetTextRowHeight();
  for (int i = 0; i < kBands; ++i) {
    // With an unscaled pitch of 32 the rows begin at 13, 45, 77 and so on.
    const int top = (i + 1) * pitch - pitch / 2 - 3;
    auto percentage = std::make_unique<CStatic>();
    const std::string text = filled ? FormatProofingPercentage(summary->GetPercentage(i)) : std::string();
    percentage->Create(text.c_str(), WS_CHILD | WS_VISIBLE,
                       CRect(ScaleToScreenX(5), top, ScaleToScreenX(45), top + rowHeight), this);
    percentage->SetFont(GetFont(), FALSE);
    // The list holds pointers, so a label object keeps its address, which its window depends on,
    // when the list grows.
    m_percentages.push_back(std::move(percentage));
    auto range = std::make_unique<CStatic>();
    const int left = ScaleToScreenX(5 + 47);
    range->Create(ranges[i].c_str(), WS_CHILD | WS_VISIBLE,
                  CRect(left, top, left + ScaleToScreenX(65), top + rowHeight), this);
    range->SetFont(GetFont(), FALSE);
    m_ranges.push_back(std::move(range));
  }
}

std::vector<std::string> CKZQProofingSummaryDisplay::GetPercentageTexts() const {
  std::vector<std::string> texts;
  for (const auto& label : m_percentages) texts.push_back(WindowText(*label));
  return texts;
}

std::vector<std::string> CKZQProofingSummaryDisplay::GetRangeTexts() const {
  std::vector<std::string> texts;
  for (const auto& label : m_ranges) texts.push_back(WindowText(*label));
  return texts;
}

// ---- the dialog

CKZQProofingSummaryDialog::CKZQProofingSummaryDialog(CWnd* parent) : CSubscribingDialog(kDialogId, parent) {}

CKZQProofingSummaryDialog::~CKZQProofingSummaryDialog() {
  // The header only forward-declares CActionMessageWindow, so its unique_ptr has to be destroyed
  // here, where the full type is included.
  m_pTimeout.reset();
  m_pWait.reset();
}

void CKZQProofingSummaryDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  // Binds the members to the template's controls. ShowSummary does nothing until m_display has its
  // window.
  DDX_Control(exchange, kDisplay, m_display);
  DDX_Control(exchange, kLegend, m_legend);
}

void CKZQProofingSummaryDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  SetDlgItemText(kTitle, LoadTerminologyString(kTitleText).c_str());
  m_legend.SetWindowText("");
  SetDlgItemText(kArea, FormatProofingArea(nullptr, 0, true).c_str());
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    if (auto back = keys->GetButton(kBackKey)) {
      back->SetBitmapId(kBackBitmap);
      back->SetCaption("Back", 0);
    }
    if (auto finish = keys->GetButton(kFinishKey)) finish->SetCaption("Finish", 0);
  }
  EnableKeys(false);
  m_pWait = std::make_unique<CActionMessageWindow>(this);
  m_pWait->Show("Please wait ...", "Building the proofing summary.", RGB(255, 255, 255));
  // The timer starts before the request goes out, so the wait is bounded even when nothing
  // answers.
  if (m_hWnd) m_pTimeout = StartWindowTimer(m_hWnd, kAnswerTimeoutMs, false);
  PublishConfigurationChange(kSummaryRequest, 0);
}

void CKZQProofingSummaryDialog::OnBeforeDestroy() {
  m_pTimeout.reset();
  CSubscribingDialog::OnBeforeDestroy();
}

void CKZQProofingSummaryDialog::EnableKeys(bool enabled) {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  if (!keys) return;
  // A button that has no window yet is passed over.
  for (int index : {kBackKey, kFinishKey})
    if (auto button = keys->GetButton(index); button && button->m_hWnd) button->EnableWindow(enabled);
}

void CKZQProofingSummaryDialog::SoftkeyReleased(int index) {
  // A second gate beside the disabled buttons: a key release that arrives before the summary has
  // no effect.
  if (!m_bAnswered) return;
  if (index == kBackKey) OnCancel();
  if (index == kFinishKey) OnOK();
}

void CKZQProofingSummaryDialog::ProcessMessage(std::shared_ptr<const CKZQProofingSummary> summary) {
  // An empty message is ignored and leaves the time-out running.
  if (!summary || !m_hWnd) return;
  m_pTimeout.reset();
  if (m_pWait) m_pWait->Hide(1000);
  m_bAnswered = true;
  int cellSize = 0;
  if (CCoverageFileManager* files = CCoverageFileManager::GetInstance()) {
    // The file lock is held only while the cell size is read, not while the texts are built.
    // Without a grid the size stays 0, and so does the area.
    std::lock_guard<std::recursive_mutex> guard(files->GetFileLock());
    if (CGridModel* grid = files->GetGrid()) cellSize = grid->GetCellSize();
  }
  CKelvorRegKey* key = GetSectionKey(ESection::eCoverage);
  // Only the low 32 bits of the stored value count as the start second. Without the key the start
  // is 0.
  const auto start =
      key ? static_cast<int64_t>(key->GetUInt64(regid::Coverage::CoverageProofingStartTime) & 0xFFFFFFFFu) : 0;
  SetDlgItemText(kDuration, FormatProofingDuration(summary->m_nTime, start).c_str());
  SetDlgItemText(kArea, FormatProofingArea(summary.get(), cellSize, GetDistanceUnits() == 1).c_str());
  m_display.ShowSummary(summary.get());
  EnableKeys(true);
  Invalidate();
}

void CKZQProofingSummaryDialog::OnAnswerTimeout() {
  // Dropped before the box goes up, so this timer is no longer matched in WindowProc while the box
  // waits for the operator.
  m_pTimeout.reset();
  // A summary that got in before the timer message wins, and the dialog stays open.
  if (m_bAnswered) return;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "%s",
                     "Proofing summary not received in time: the summary dialog closes");
  if (m_pWait) m_pWait->Hide(0);
  ShowMessageBoxStrings("Proofing Run Summary", "The proofing summary could not be built.",
                        "Press OK to return to the run screen.");
  OnCancel();
}

LRESULT CKZQProofingSummaryDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only this dialog's own timer is taken here; other timers' messages go on to the base class.
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimeout, wParam)) {
    OnAnswerTimeout();
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}
