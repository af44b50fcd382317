/*
 * Keeps the texts of three diagnostics pages in memory and copies them to the page controls on
 * request. Each text starts as the not-available string; a subclass replaces texts through the
 * page getters and then calls RefreshPages. The sheet listens for CTamsoInfo from
 * OnSheetInitialised to OnSheetDestroyed, with m_bSubscribed keeping subscribe and unsubscribe
 * calls paired, and takes only the arrival time from a record.
 */
#include "ShellLib/dialogs/OperatorQYJDiagnosticsDialog.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"

namespace diagnostics {
namespace {

// The controls of each page's texts, in the order of the texts.
const std::vector<int> kTargetControls{20142, 20143, 20144, 20149, 20150, 20151, 20152, 20153, 20154};
const std::vector<int> kStationControls{20142, 20143, 20144, 20157, 20158, 20159, 20164};
const std::vector<int> kBacksightControls{20142, 20143, 20144, 20149, 20150};

constexpr UINT kDegreeSign = 20182;

// The finiteness test is needed besides the limit, since a comparison with NaN is false and would
// let NaN through as a value.
bool IsNone(double value) { return !std::isfinite(value) || std::abs(value) >= kNoValue; }

}  // namespace

CQYJDiagnosticsPage::CQYJDiagnosticsPage(UINT dialogId, std::vector<int> controls)
    : CPage(dialogId), m_controls(std::move(controls)) {
  // Text i belongs to control i. Refresh indexes both vectors by the control count, so whoever
  // fills the public m_texts must not make it shorter.
  m_texts.resize(m_controls.size());
}

void CQYJDiagnosticsPage::OnAfterInit() {
  CPage::OnAfterInit();
  Refresh();
}

void CQYJDiagnosticsPage::Refresh() {
  // Before the window exists the texts just stay in m_texts; OnAfterInit writes them later.
  if (!m_hWnd) return;
  for (size_t i = 0; i < m_controls.size(); ++i) ::SetDlgItemText(m_hWnd, m_controls[i], m_texts[i].c_str());
  // An empty title leaves the group box with the caption it already has.
  if (!m_strTitle.empty()) ::SetDlgItemText(m_hWnd, kGroup, m_strTitle.c_str());
}

CQYJTargetDiagnosticsPage::CQYJTargetDiagnosticsPage() : CQYJDiagnosticsPage(kDialogId, kTargetControls) {}
CQYJStationDiagnosticsPage::CQYJStationDiagnosticsPage() : CQYJDiagnosticsPage(kDialogId, kStationControls) {}
CQYJBacksightDiagnosticsPage::CQYJBacksightDiagnosticsPage() : CQYJDiagnosticsPage(kDialogId, kBacksightControls) {}

COperatorQYJDiagnosticsDialog::COperatorQYJDiagnosticsDialog(UINT captionId, int flag,
                                                             const CDistanceUnitsDescriptor& distance, CWnd* parent)
    : CWindowsMessageHandlerAdapter(captionId, parent),
      m_strNotAvailable(LoadResourceString(kNotAvailable)),
      m_distance(distance),
      m_nFlag(flag) {
  for (auto& texts : {&m_target.m_texts, &m_station.m_texts, &m_backsight.m_texts})
    for (std::string& text : *texts) text = m_strNotAvailable;
  AddPage(&m_target, kKeyTexts[0]);
  AddPage(&m_station, kKeyTexts[1]);
  AddPage(&m_backsight, kKeyTexts[2]);
}

COperatorQYJDiagnosticsDialog::~COperatorQYJDiagnosticsDialog() {
  // Covers a sheet destroyed while still subscribed. The call is made directly because a virtual
  // call in a destructor would not reach a subclass's override.
  if (m_bSubscribed) UnsubscribeFromMessage<CTamsoInfo>(this);
}

void COperatorQYJDiagnosticsDialog::OnSheetInitialised() {
  CWindowsMessageHandlerAdapter::OnSheetInitialised();
  // The subclass gets to fill its texts before the subscription starts, so no record arrives ahead
  // of that.
  OnPagesInitialised();
  SubscribeRecords();
}

void COperatorQYJDiagnosticsDialog::OnSheetDestroyed() {
  UnsubscribeRecords();
  CWindowsMessageHandlerAdapter::OnSheetDestroyed();
}

void COperatorQYJDiagnosticsDialog::SubscribeRecords() {
  if (m_bSubscribed) return;
  SubscribeToMessage<CTamsoInfo>(this);
  m_bSubscribed = true;
}

void COperatorQYJDiagnosticsDialog::UnsubscribeRecords() {
  if (!m_bSubscribed) return;
  m_bSubscribed = false;
  UnsubscribeFromMessage<CTamsoInfo>(this);
}

// The robotic station's record names its fields by position only; the sheet notes its arrival.
void COperatorQYJDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CTamsoInfo> info) {
  if (info) m_dwRecordTick = GetCurrentTickCount();
}

void COperatorQYJDiagnosticsDialog::RefreshPages() {
  // The casts give the list one element type; three different page pointer types could not be
  // deduced as one list.
  for (CQYJDiagnosticsPage* page :
       {static_cast<CQYJDiagnosticsPage*>(&m_target), static_cast<CQYJDiagnosticsPage*>(&m_station),
        static_cast<CQYJDiagnosticsPage*>(&m_backsight)})
    page->Refresh();
}

std::string COperatorQYJDiagnosticsDialog::FormatDistance(double metres) const {
  // The test is on the metres, before scaling, because the factor could move the no-value marker
  // below its limit. With factor 1 and label "m", 12.3456 gives "12.346 m".
  if (IsNone(metres)) return m_strNotAvailable;
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", metres * m_distance.m_dFactor);
  return m_distance.m_strLabel.empty() ? std::string(text) : std::string(text) + " " + m_distance.m_strLabel;
}

std::string COperatorQYJDiagnosticsDialog::FormatNumber(double value, int decimals) const {
  if (IsNone(value)) return m_strNotAvailable;
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string COperatorQYJDiagnosticsDialog::FormatAngle(double radians) const {
  // Tested here as well as in FormatNumber, otherwise the not-available text would get a degree
  // sign. A value of pi / 4 gives "45.0000" and the sign.
  if (IsNone(radians)) return m_strNotAvailable;
  return FormatNumber(radians * 180.0 / std::numbers::pi, 4) + LoadResourceString(kDegreeSign);
}

std::string COperatorQYJDiagnosticsDialog::CompensatorText(int state) const {
  // The string ids do not follow the order of the states, so they cannot be computed from the
  // state number.
  switch (state) {
    case 1: return LoadResourceString(20168);
    case 2: return LoadResourceString(20166);
    case 3: return LoadResourceString(20167);
    default: return m_strNotAvailable;
  }
}

}  // namespace diagnostics
