/*
 * Turns total-station records into display texts and shows them on three pages of a modal sheet. A
 * record arrives from the message bus in ProcessMessage, Update formats its values into the
 * m_texts of the pages, and Refresh copies those texts into the page controls. The base sheet only
 * notes the time of a CTamsoInfo record; the derived sheet adds CQYJInfo and fills the pages from
 * it. Subscriptions start once the sheet is initialised and end before its base class handles
 * destruction. RunTotalStationDiagnostics chooses between the two sheets.
 */
#include "Kelvor/dialogs/diagnostics/OperatorQYJDiagnosticsDialog.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "settings/schema/DisplayUnits.h"

namespace diagnostics {
namespace {

// The controls of each page's texts, in the order of the texts.
const std::vector<int> kTargetControls{20142, 20143, 20144, 20149, 20150, 20151, 20152, 20153, 20154};
const std::vector<int> kStationControls{20142, 20143, 20144, 20157, 20158, 20159, 20164};
const std::vector<int> kBacksightControls{20142, 20143, 20144, 20149, 20150};

constexpr UINT kNoSignal = 20176;
constexpr UINT kTracking = 20041;
constexpr UINT kNotLevel = 20179;
constexpr UINT kAutoSearch = 20177;
constexpr UINT kServoOn = 20178;
constexpr UINT kInside = 20180;
constexpr UINT kOutside = 20181;
constexpr UINT kStationTitle = 20101;
constexpr UINT kBacksightTitle = 20172;
constexpr UINT kDegreeSign = 20182;

// NaN and infinity count as absent, and so does a magnitude of kNoValue or more with either sign.
// The formatters below use this test to show the not-available text instead of a number.
bool IsNone(double value) { return !std::isfinite(value) || std::abs(value) >= kNoValue; }

// A name from the instrument as one line of its column.
std::string CleanName(const std::string& name) {
  // The cut comes after the cleaning, so dropped characters do not use up the length: "ST", a tab
  // and "1" give "ST1".
  return CleanColumnText(name).substr(0, CKelvorOperatorQYJDiagnosticsDialog::kNameLength);
}

}  // namespace

CQYJDiagnosticsPage::CQYJDiagnosticsPage(UINT dialogId, std::vector<int> controls)
    : CPage(dialogId), m_controls(std::move(controls)) {
  // One text per control, at the same index. Refresh relies on the two lists having equal length.
  m_texts.resize(m_controls.size());
}

// Texts set while the page had no window are kept in m_texts and reach the controls here.
void CQYJDiagnosticsPage::OnAfterInit() {
  CPage::OnAfterInit();
  Refresh();
}

void CQYJDiagnosticsPage::Refresh() {
  if (!m_hWnd) return;
  // The loop runs over the controls but also indexes the texts, so a list assigned to m_texts must
  // have at least as many entries as the page has controls: 9 for the target, 7 for the station, 5
  // for the backsight.
  for (size_t i = 0; i < m_controls.size(); ++i) ::SetDlgItemText(m_hWnd, m_controls[i], m_texts[i].c_str());
  // An empty title leaves the group's caption as it is.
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
  // The page constructors have already sized the lists, so this fills one not-available text per
  // control.
  for (auto& texts : {&m_target.m_texts, &m_station.m_texts, &m_backsight.m_texts})
    for (std::string& text : *texts) text = m_strNotAvailable;
  AddPage(&m_target, kKeyTexts[0]);
  AddPage(&m_station, kKeyTexts[1]);
  AddPage(&m_backsight, kKeyTexts[2]);
}

COperatorQYJDiagnosticsDialog::~COperatorQYJDiagnosticsDialog() {
  // Applies when the sheet goes away without UnsubscribeRecords having run; that method clears the
  // flag, so the subscription is not dropped twice.
  if (m_bSubscribed) UnsubscribeFromMessage<CTamsoInfo>(this);
}

void COperatorQYJDiagnosticsDialog::OnSheetInitialised() {
  CWindowsMessageHandlerAdapter::OnSheetInitialised();
  OnPagesInitialised();
  // Comes last, so the sheet and its pages are set up before records are asked for.
  SubscribeRecords();
}

void COperatorQYJDiagnosticsDialog::OnSheetDestroyed() {
  UnsubscribeRecords();
  CWindowsMessageHandlerAdapter::OnSheetDestroyed();
}

void COperatorQYJDiagnosticsDialog::SubscribeRecords() {
  // The flag makes a repeated call harmless to the CTamsoInfo subscription and tells the
  // destructor whether one is left.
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
  // The casts give the list a single element type; the three pages are of different classes.
  for (CQYJDiagnosticsPage* page :
       {static_cast<CQYJDiagnosticsPage*>(&m_target), static_cast<CQYJDiagnosticsPage*>(&m_station),
        static_cast<CQYJDiagnosticsPage*>(&m_backsight)})
    page->Refresh();
}

// Takes metres and applies the unit's factor and label, with three decimals. With factor 1 and
// label "m", 2000.5 reads "2000.500 m"; an empty label also leaves out the blank.
std::string COperatorQYJDiagnosticsDialog::FormatDistance(double metres) const {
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
  // Tested here as well as in FormatNumber, since otherwise the degree sign would be appended to
  // the not-available text.
  if (IsNone(radians)) return m_strNotAvailable;
  return FormatNumber(radians * 180.0 / std::numbers::pi, 4) + LoadResourceString(kDegreeSign);
}

// States outside 1 to 3 read as not available. The resource numbers do not follow the order of the
// states.
std::string COperatorQYJDiagnosticsDialog::CompensatorText(int state) const {
  switch (state) {
    case 1: return LoadResourceString(20168);
    case 2: return LoadResourceString(20166);
    case 3: return LoadResourceString(20167);
    default: return m_strNotAvailable;
  }
}

CKelvorOperatorQYJDiagnosticsDialog::CKelvorOperatorQYJDiagnosticsDialog(UINT captionId, int flag,
                                                                         const CDistanceUnitsDescriptor& distance,
                                                                         CWnd* parent)
    : COperatorQYJDiagnosticsDialog(captionId, flag, distance, parent) {}

void CKelvorOperatorQYJDiagnosticsDialog::SubscribeRecords() {
  SubscribeToMessage<CQYJInfo>(this);
  COperatorQYJDiagnosticsDialog::SubscribeRecords();
}

void CKelvorOperatorQYJDiagnosticsDialog::UnsubscribeRecords() {
  UnsubscribeFromMessage<CQYJInfo>(this);
  COperatorQYJDiagnosticsDialog::UnsubscribeRecords();
}

void CKelvorOperatorQYJDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CQYJInfo> info) {
  // Without a window there is nothing to fill, and the record tick stays unchanged too.
  if (!info || !m_hWnd) return;
  m_dwRecordTick = GetCurrentTickCount();
  Update(info.get());
}

// Reduces the status bits to one text, the first match winning, so the order of the tests is the
// order of precedence.
std::string CKelvorOperatorQYJDiagnosticsDialog::TrackingText(DWORD flags) {
  if (flags == 0) return LoadResourceString(kNoSignal);
  // All three bits 0x40, 0x04 and 0x01 must be set. This has to precede the single-bit tests: 0x45
  // contains 0x04 and would otherwise read as servo on, and 0x4D would read as not level.
  if ((flags & 0x45) == 0x45) return LoadResourceString(kTracking);
  if (flags & 0x08) return LoadResourceString(kNotLevel);
  if (flags & 0x20) return LoadResourceString(kAutoSearch);
  if (flags & 0x04) return LoadResourceString(kServoOn);
  // Combinations without a text of their own are shown in hexadecimal, such as 0x41. Ten
  // characters and the terminator are the most a 32-bit value needs.
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(flags));
  return text;
}

// Rewrites all three pages from one record. A null record puts back the not-available texts and
// the titles without names.
void CKelvorOperatorQYJDiagnosticsDialog::Update(const CQYJInfo* info) {
  std::vector<std::string>& target = GetTargetPage().m_texts;
  std::vector<std::string>& station = GetStationPage().m_texts;
  std::vector<std::string>& backsight = GetBacksightPage().m_texts;
  const std::string stationTitle = LoadResourceString(kStationTitle);
  const std::string backsightTitle = LoadResourceString(kBacksightTitle);
  if (!info) {
    for (auto* texts : {&target, &station, &backsight})
      for (std::string& text : *texts) text = m_strNotAvailable;
    GetStationPage().m_strTitle = stationTitle;
    GetBacksightPage().m_strTitle = backsightTitle;
    RefreshPages();
    return;
  }
  // The order must match kTargetControls, with Y ahead of X. The prism constant is held in metres
  // and shown in millimetres without decimals, so -0.035 reads "-35".
  target = {FormatDistance(info->m_dTargetY),
            FormatDistance(info->m_dTargetX),
            FormatDistance(info->m_dTargetZ),
            FormatDistance(info->m_dDistance),
            FormatAngle(info->m_dHorizontal),
            FormatAngle(info->m_dZenith),
            TrackingText(info->m_dwStatus),
            LoadResourceString(info->m_bInFullSearchWindow ? kInside : kOutside),
            IsNone(info->m_station.m_dPrismConstant) ? m_strNotAvailable
                                                     : FormatNumber(info->m_station.m_dPrismConstant * 1000, 0)};
  const CQYJStationInfo& s = info->m_station;
  // Same order as kStationControls. The last entry has no value from the record but keeps its
  // place, so that the list still has seven texts.
  station = {FormatDistance(s.m_dY),
             FormatDistance(s.m_dX),
             FormatDistance(s.m_dZ),
             CompensatorText(s.m_nLevelStatus),
             FormatNumber(s.m_dScaleFactor, 4),
             FormatDistance(s.m_dInstrumentHeight),
             m_strNotAvailable};
  // The record keeps the backsight's coordinates; its distance and direction are those from the
  // station to it.
  const C3DCoord from{s.m_dX, s.m_dY, s.m_dZ};
  const C3DCoord to{info->m_dReferenceX, info->m_dReferenceY, info->m_dReferenceZ};
  // An invalid point at either end makes both derived values not available; the stored coordinates
  // are still formatted one by one.
  const bool known = !IsCoordInvalid(from) && !IsCoordInvalid(to);
  const C3DCoord d = to - from;
  // The angle is measured from the Y axis towards X, hence atan2(x, y). From station (990, 1990)
  // to backsight (993, 1994) the difference is (3, 4), giving 36.8699 degrees. Points with the
  // same X and Y have no direction, so the angle is then not available.
  backsight = {FormatDistance(to.y), FormatDistance(to.x), FormatDistance(to.z),
               known ? FormatDistance(Length(d)) : m_strNotAvailable,
               known && (d.x != 0 || d.y != 0) ? FormatAngle(NormaliseAngle(std::atan2(d.x, d.y))) : m_strNotAvailable};
  GetStationPage().m_strTitle = stationTitle + " " + CleanName(s.m_strId);
  GetBacksightPage().m_strTitle = backsightTitle + " " + CleanName(info->m_strReferenceId);
  RefreshPages();
}

void RunTotalStationDiagnostics(bool qyj, CWnd* parent) {
  constexpr UINT kZWJCaption = 20069;
  // Declared outside the branches, so it outlives whichever modal dialog is given it.
  CDistanceUnitsDescriptor distance;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &distance);
  if (qyj) {
    CKelvorOperatorQYJDiagnosticsDialog dialog(CKelvorOperatorQYJDiagnosticsDialog::kCaption, 1, distance, parent);
    dialog.DoModal();
  } else {
    COperatorQYJDiagnosticsDialog dialog(kZWJCaption, 0, distance, parent);
    dialog.DoModal();
  }
}

}  // namespace diagnostics
