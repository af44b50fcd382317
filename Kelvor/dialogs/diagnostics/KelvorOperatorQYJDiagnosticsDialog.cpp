/*
 * Fills the target, station and backsight pages of a total-station diagnostics sheet from the
 * instrument's records on the message bus. While the dialog is subscribed, ProcessMessage notes
 * the time of a record and hands it to Update. Update rewrites the pages' text lists and two of
 * their titles, then calls RefreshPages once, so the pages change together. The function at the
 * end picks between this dialog and its base class.
 */
#include "Kelvor/dialogs/diagnostics/KelvorOperatorQYJDiagnosticsDialog.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "settings/schema/DisplayUnits.h"

namespace diagnostics {
namespace {

constexpr UINT kNoSignal = 20176;
constexpr UINT kTracking = 20041;
constexpr UINT kNotLevel = 20179;
constexpr UINT kAutoSearch = 20177;
constexpr UINT kServoOn = 20178;
constexpr UINT kInside = 20180;
constexpr UINT kOutside = 20181;
constexpr UINT kStationTitle = 20101;
constexpr UINT kBacksightTitle = 20172;

// Catches NaN and infinity as well as the kNoValue marker, in either sign.
bool IsNone(double value) { return !std::isfinite(value) || std::abs(value) >= kNoValue; }

// A name from the instrument as one line of its column.
std::string CleanName(const std::string& name) {
  // The cut comes after the cleaning, so the limit of 17 applies to the cleaned text.
  return CleanColumnText(name).substr(0, CKelvorOperatorQYJDiagnosticsDialog::kNameLength);
}

}  // namespace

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
  // A record that comes before the window exists is dropped without renewing the record time.
  if (!info || !m_hWnd) return;
  m_dwRecordTick = GetCurrentTickCount();
  Update(info.get());
}

// The first matching test wins, so their order matters when several bits are set. 0x4D holds all
// of 0x45 and reads as tracking although 0x08 is set too; 0x0C lacks 0x41 and reads as not level.
// Flags that match no test, such as 0x41 alone, are shown in hexadecimal.
std::string CKelvorOperatorQYJDiagnosticsDialog::TrackingText(DWORD flags) {
  if (flags == 0) return LoadResourceString(kNoSignal);
  if ((flags & 0x45) == 0x45) return LoadResourceString(kTracking);
  if (flags & 0x08) return LoadResourceString(kNotLevel);
  if (flags & 0x20) return LoadResourceString(kAutoSearch);
  if (flags & 0x04) return LoadResourceString(kServoOn);
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(flags));
  return text;
}

void CKelvorOperatorQYJDiagnosticsDialog::Update(const CQYJInfo* info) {
  std::vector<std::string>& target = GetTargetPage().m_texts;
  std::vector<std::string>& station = GetStationPage().m_texts;
  std::vector<std::string>& backsight = GetBacksightPage().m_texts;
  const std::string stationTitle = LoadResourceString(kStationTitle);
  const std::string backsightTitle = LoadResourceString(kBacksightTitle);
  if (!info) {
    // The entries are overwritten in place, so each list keeps its length. The titles below lose
    // the name of an earlier record.
    for (auto* texts : {&target, &station, &backsight})
      for (std::string& text : *texts) text = m_strNotAvailable;
    GetStationPage().m_strTitle = stationTitle;
    GetBacksightPage().m_strTitle = backsightTitle;
    RefreshPages();
    return;
  }
  // The position of an entry decides which field of the page shows it, so the order here must
  // follow the page's. Coordinates go in as Y, X, Z. The prism constant is tested before it is
  // multiplied by 1000, as the marker 1e308 would overflow to infinity.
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
  // Both ends must be valid before the difference below means anything; d is computed regardless
  // but used only when this holds.
  const bool known = !IsCoordInvalid(from) && !IsCoordInvalid(to);
  const C3DCoord d = to - from;
  // The direction is measured from the y axis towards x, hence atan2(x, y): a d of (1, 0) gives a
  // quarter turn, and (-1, 0) gives minus a quarter turn before NormaliseAngle. A backsight
  // straight above or below the station has a distance but no direction.
  backsight = {FormatDistance(to.y), FormatDistance(to.x), FormatDistance(to.z),
               known ? FormatDistance(Length(d)) : m_strNotAvailable,
               known && (d.x != 0 || d.y != 0) ? FormatAngle(NormaliseAngle(std::atan2(d.x, d.y))) : m_strNotAvailable};
  GetStationPage().m_strTitle = stationTitle + " " + CleanName(s.m_strId);
  GetBacksightPage().m_strTitle = backsightTitle + " " + CleanName(info->m_strReferenceId);
  RefreshPages();
}

void RunTotalStationDiagnostics(bool qyj, CWnd* parent) {
  constexpr UINT kZWJCaption = 20069;
  CDistanceUnitsDescriptor distance;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &distance);
  // Both dialogs live on the stack, which holds because DoModal returns only when the sheet is
  // closed.
  if (qyj) {
    CKelvorOperatorQYJDiagnosticsDialog dialog(CKelvorOperatorQYJDiagnosticsDialog::kCaption, 1, distance, parent);
    dialog.DoModal();
  } else {
    COperatorQYJDiagnosticsDialog dialog(kZWJCaption, 0, distance, parent);
    dialog.DoModal();
  }
}

}  // namespace diagnostics
