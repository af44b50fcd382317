/*
 * Turns the offset settings into the text and arrow icon of the status bar's elements. The
 * constructor adds the elements that the machine type needs, and Refresh then reads the settings
 * again, fills the elements and redraws. Each Show method picks its element, writes "N/A" without
 * a design, and otherwise scales the value, formats its magnitude and lets the icon carry the
 * sign. SetElement ignores an id the bar does not have, and the elements can be filled before a
 * window exists.
 */
#include "Kavren/runscreen/KavrenStatusBar.h"

#include <cmath>

#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/text/StringFormat.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"

namespace kavren {

namespace {

constexpr const char* kNotAvailable = "N/A";

// The offset's text (its magnitude, a blank and the unit) and whether it rounds to zero.
struct COffsetText {
  std::string m_strText;
  bool m_bZero = true;
  bool m_bNegative = false;
};

// The sign is kept only in the flag: -0.25 at factor 1 and 3 decimals gives "0.250 m" with
// m_bNegative set.
COffsetText FormatOffset(double value, double factor, int decimals, const std::string& units) {
  COffsetText result;
  const double shown = value * factor;
  // Half a unit of the last shown digit is the limit: 3 decimals give 0.0005, so 0.0004 counts as
  // zero.
  result.m_bZero = std::fabs(shown) < 0.5 / std::pow(10.0, decimals);
  result.m_bNegative = shown < 0;
  result.m_strText = FormatString("%.*f", decimals, std::fabs(shown)) + " " + units;
  return result;
}

// Inches replace the imperial unit only if the caller asks and the setting is on. The vertical
// offset asks and the horizontal does not, so one bar can show "0.47 in" beside "0.82 ft".
CDistanceUnitsDescriptor DistanceUnits(bool inchesForImperial) {
  CDistanceUnitsDescriptor descriptor;
  MakeDistanceUnitsDescriptor(eMetres, false, &descriptor);
  MakeDistanceUnitsDescriptor(GetPavingKeys().UnitsDistance.GetValue(), false, &descriptor);
  if (inchesForImperial && descriptor.m_bImperial && GetPavingKeys().UnitsDistanceImperialOffsetInches.GetValue())
    MakeDistanceUnitsDescriptor(eInches, false, &descriptor);
  return descriptor;
}

}  // namespace

CKavrenStatusBar::CKavrenStatusBar(UINT iconStripId, COLORREF background)
    : CGraphicalStatusBar(iconStripId, background), m_crBackground(background) {
  const int type = GetPavingKeys().MachineType.GetValue();
  // The elements are chosen once, so a later change of machine type needs a new bar. Other types
  // get no offset elements.
  if (type == eKerbAndGutterMachine || type == ePaver) {
    for (int id : {kElement155, kElement79, kElement238}) Add(std::make_unique<CSBE_Text>(id, background));
    if (type == eKerbAndGutterMachine) Add(std::make_unique<CSBE_Text>(kElement404, background));
  }
}

void CKavrenStatusBar::ShowTrainingMarker() {
  // A second call leaves the one marker in place.
  if (Find(kElementTraining)) return;
  auto marker = std::make_unique<CSBE_Text>(kElementTraining, m_crBackground);
  marker->m_crText = RGB(255, 255, 0);
  marker->SetText(kTrainingText);
  m_vecElements.insert(m_vecElements.begin(), std::move(marker));
  if (!m_hWnd) return;
  SetWindowTextFromElements();
  Invalidate();
}

void CKavrenStatusBar::SetElement(int id, const std::string& text, int icon) {
  if (auto* element = dynamic_cast<CSBE_Text*>(Find(id))) element->SetText(text, icon);
}

std::string CKavrenStatusBar::GetElementText(int id) const {
  const auto* element = dynamic_cast<const CSBE_Text*>(Find(id));
  return element ? element->m_strText : std::string();
}

int CKavrenStatusBar::GetElementIcon(int id) const {
  const auto* element = dynamic_cast<const CSBE_Text*>(Find(id));
  // Style and index use separate bits, so the OR gives back the full icon code, such as 1280 | 11
  // = 1291.
  return element ? element->m_nLeftStyle | element->m_nLeftIcon : -1;
}

void CKavrenStatusBar::Refresh() {
  ShowVerticalOffset();
  ShowHorizontalOffset();
  // On a paver element 238 belongs to a mast, and ShowSlopeOffset would write over the vertical
  // offset there.
  if (GetPavingKeys().MachineType.GetValue() == eKerbAndGutterMachine) {
    ShowSlopeOffset();
    ShowPitchOffset();
  }
  if (!m_hWnd) return;
  SetWindowTextFromElements();
  Invalidate();
}

void CKavrenStatusBar::ShowHorizontalOffset() {
  const int type = GetPavingKeys().MachineType.GetValue();
  int id;
  if (type == eKerbAndGutterMachine)
    id = kElement155;
  else if (type == ePaver)
    id = kElement79;
  else {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceFatal}, "Unknown MachineType=%d", type);
    return;
  }
  CStatusBarElement* element = Find(id);
  if (!element) return;
  const std::shared_ptr<const CGuidableLine> line = SubscribeMessage::GetLatest<CGuidableLine>::Get(0);
  // Without a current line, or with a line of another kind, the element is hidden and its old text
  // is left as it was.
  element->m_bVisible = line && (line->GetLineKind() == 0 || line->GetLineKind() == 3);
  if (!element->m_bVisible) return;
  if (!m_bDesignLoaded) {
    SetElement(id, kNotAvailable, kIconBase + 4);
    return;
  }
  const CDistanceUnitsDescriptor units = DistanceUnits(false);
  const COffsetText text =
      FormatOffset(GetPavingKeys().HorzOffset.GetValue(), units.m_dFactor, units.m_nDecimals, units.m_strLabel);
  // Zero is tested before the sign, so -0.0004 m gets the neutral icon 4 and not 11.
  SetElement(id, text.m_strText, kIconBase + (text.m_bZero ? 4 : text.m_bNegative ? 11 : 12));
}

void CKavrenStatusBar::ShowVerticalOffset() {
  const CPavingKeys& keys = GetPavingKeys();
  const int type = keys.MachineType.GetValue();
  int id;
  if (type == eKerbAndGutterMachine) {
    id = kElement79;
  } else if (type == ePaver) {
    const bool mast1 = keys.PaverMastSelected.GetValue() == 1;
    id = mast1 ? kElement155 : kElement238;
    // The blank removes an offset written while the other mast was selected.
    SetElement(mast1 ? kElement238 : kElement155, " ");
  } else {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceFatal}, "Unknown MachineType=%d", type);
    return;
  }
  const double value = keys.VertOffset.GetValue();
  // 1e308 marks a vertical offset that has no value, and it shows like a missing design.
  if (!m_bDesignLoaded || value == 1e308) {
    SetElement(id, kNotAvailable, kIconBase + 3);
    return;
  }
  const CDistanceUnitsDescriptor units = DistanceUnits(true);
  const COffsetText text = FormatOffset(value, units.m_dFactor, units.m_nDecimals, units.m_strLabel);
  SetElement(id, text.m_strText, kIconBase + (text.m_bZero ? 3 : text.m_bNegative ? 9 : 8));
}

void CKavrenStatusBar::ShowSlopeOffset() {
  const CPavingKeys& keys = GetPavingKeys();
  if (!m_bDesignLoaded) {
    SetElement(kElement238, kNotAvailable, kIconBase + 1);
    return;
  }
  const CSlopeValueScaler scaler(keys.UnitsCrossfall.GetValue(), false);
  const double value = scaler.AngleToSlope(keys.SlopeOffset.GetValue());
  // The arrow has its own zero limit of 0.1 after scaling: an angle of 0.0009 becomes 0.09 and
  // takes icon 1.
  const int icon = std::fabs(value) < 0.1 ? 1 : value < 0 ? 2 : 0;
  SetElement(kElement238, FormatString("%.1f", std::fabs(value)) + " %", kIconBase + icon);
}

void CKavrenStatusBar::ShowPitchOffset() {
  const CPavingKeys& keys = GetPavingKeys();
  if (!m_bDesignLoaded) {
    SetElement(kElement404, kNotAvailable, kIconBase + 14);
    return;
  }
  const CSlopeValueScaler scaler(keys.UnitsGrade.GetValue(), false);
  const double value = scaler.AngleToSlope(keys.PitchOffset.GetValue());
  const int icon = std::fabs(value) < 0.1 ? 14 : value < 0 ? 13 : 15;
  SetElement(kElement404, FormatString("%.1f", std::fabs(value)) + " %", kIconBase + icon);
}

}  // namespace kavren
