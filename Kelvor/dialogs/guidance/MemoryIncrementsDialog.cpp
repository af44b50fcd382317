/*
 * Shows the stored depth and slope increments in display units, fills either one with its unit's
 * default, and writes them back on OK. OnAfterInit works out both defaults and brings the
 * formatter to the current distance unit before any value is shown. Focus changes arrive through
 * OnCommand and end in LabelDefaultKey, whose m_bDepthFocused then decides which entry
 * SoftkeyReleased fills. OnOK and OnCancel read the entries back through the same formatter scale
 * and compare the depth with the registry, while the slope relies on its control's modify flag.
 */
#include "Kelvor/dialogs/guidance/MemoryIncrementsDialog.h"

#include <cmath>

#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace guidance {

namespace {

// Marks a value that is absent. It is compared with ==, so the same literal has to be used
// everywhere, including the member initialisers of the class.
constexpr double kNone = 1e308;
// Limits as rise over run. Every slope default below lies inside them: the smallest is 0.001, the
// largest tan(1 degree), about 0.01746.
constexpr double kSlopeIncrementMinimum = 0.001;
constexpr double kSlopeIncrementMaximum = 0.1;
constexpr UINT kIncrementRangeText = 1265;

int GradeUnits() { return ReadDisplayUnitsKey("Display.Units.Grade", 1); }

double Degrees(double degrees) { return degrees * M_PI / 180.0; }

}  // namespace

double DefaultDepthIncrement(int distanceUnits) {
  switch (distanceUnits) {
    case 0: return 0.0152400305;
    case 1: return 0.01;
    case 2: return 0.01524;
    default: return kNone;
  }
}

// Each default is a ratio, so the angular ones go through the tangent: 0.1 degree becomes about
// 0.001745.
double DefaultSlopeIncrement(int gradeUnits) {
  switch (gradeUnits) {
    case 0: return 0.01;
    case 1:
    case 2: return 0.001;
    case 3: return std::tan(Degrees(0.1));
    case 6: return std::tan(Degrees(1.0));
    default: return kNone;
  }
}

CChange2DHexMemoryIncrementsDialog::CChange2DHexMemoryIncrementsDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_slope(GradeUnits(), kSlopeEdit, kSlopeUnit, false, true) {}

void CChange2DHexMemoryIncrementsDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kDepthEdit, m_depth);
  m_slope.DoDataExchange(exchange);
}

// Read afresh on each call, so OnOK and OnCancel compare with what the registry holds at that
// moment. Without a Navigation key the result is kNone.
double CChange2DHexMemoryIncrementsDialog::StoredDepth() const {
  const CKelvorRegKey* navigation = GetNavigationRegKey();
  return navigation ? navigation->GetDouble(regid::Navigation::DepthMemoryAdjustmentIncrement) : kNone;
}

void CChange2DHexMemoryIncrementsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_dDefaultDepth = DefaultDepthIncrement(GetDistanceUnits());
  m_dDefaultSlope = DefaultSlopeIncrement(GradeUnits());
  // Has to come before the depth is shown and the key is labelled, since both use the formatter's
  // scale.
  m_formatter.UpdateFromDistanceUnits();
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  ::SetDlgItemText(m_hWnd, kDepthUnit, units.m_strLabel.c_str());
  SetDoubleToWindow(&m_depth, StoredDepth(), m_formatter, &m_formatter.m_dScale, true);
  m_slope.SetSlopeLimits(kSlopeIncrementMinimum, kSlopeIncrementMaximum);
  const CKelvorRegKey* navigation = GetNavigationRegKey();
  if (navigation) m_slope.SetSlope(navigation->GetDouble(regid::Navigation::SlopeMemoryAdjustmentIncrement), true);
  // Filling the entry is not an edit. With the flag left set, Esc would ask and OK would write the
  // slope although the operator had typed nothing.
  m_slope.SetModify(FALSE);
  m_depth.SetFocus();
  LabelDefaultKey(true);
}

void CChange2DHexMemoryIncrementsDialog::LabelDefaultKey(bool depth) {
  // Set before the early return, so the key still fills the right entry when there is no button to
  // label.
  m_bDepthFocused = depth;
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  std::shared_ptr<CQM_SoftkeyButton> key = keys ? keys->GetButton(kDefaultKey) : nullptr;
  if (!key) return;
  // The default is in metres and Format is given display units, hence the factor. A scale of kNone
  // counts as 1, so 0.01 m stays 0.01.
  const double scale = m_formatter.m_dScale == kNone ? 1.0 : m_formatter.m_dScale;
  const std::string value =
      depth ? (m_dDefaultDepth == kNone ? std::string() : m_formatter.Format(m_dDefaultDepth * scale))
            : (m_dDefaultSlope == kNone ? std::string()
                                        : m_slope.FormatSlope(m_dDefaultSlope) + GetSlopeUnitSymbol(GradeUnits()));
  key->SetCaption("Default\n" + value, 0);
  if (key->m_hWnd) ::InvalidateRect(key->m_hWnd, nullptr, FALSE);
}

BOOL CChange2DHexMemoryIncrementsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Both edits report the focus here, which keeps the caption and m_bDepthFocused in step with the
  // entry in use.
  if (HIWORD(wParam) == EN_SETFOCUS && (LOWORD(wParam) == kDepthEdit || LOWORD(wParam) == kSlopeEdit)) {
    LabelDefaultKey(LOWORD(wParam) == kDepthEdit);
    return TRUE;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCommand(wParam, lParam);
}

void CChange2DHexMemoryIncrementsDialog::SoftkeyReleased(int index) {
  if (index != kDefaultKey) return;
  if (m_bDepthFocused) {
    // A unit without a default leaves the entry as it is, matching the key's caption, which then
    // carries no value.
    if (m_dDefaultDepth != kNone)
      SetDoubleToWindow(&m_depth, m_dDefaultDepth, m_formatter, &m_formatter.m_dScale, false);
  } else if (m_dDefaultSlope != kNone) {
    m_slope.SetSlope(m_dDefaultSlope);
  }
}

void CChange2DHexMemoryIncrementsDialog::OnOK() {
  CKelvorRegKey* navigation = GetNavigationRegKey();
  if (!navigation) return;
  if (!ValidateEditAgainstRegEntry(&m_depth, kIncrementRangeText, navigation,
                                   regid::Navigation::DepthMemoryAdjustmentIncrement, m_formatter, false))
    return;
  const double decimals = kNone;
  const double depth = GetDoubleFromWindow(&m_depth, &m_formatter.m_dScale, &decimals);
  // An unchanged depth is not written, so OK without an edit does not log a new value.
  if (depth != StoredDepth())
    navigation->SetDouble(regid::Navigation::DepthMemoryAdjustmentIncrement, depth, eLogAlways);
  double slope = kNone;
  const ESlopeStatus status = m_slope.GetSlope(&slope);
  if (status != eSlopeValid) {
    ShowInvalidValueMessage(status, 20102, 73, 20509, m_slope.FormatSlope(kSlopeIncrementMinimum),
                            m_slope.FormatSlope(kSlopeIncrementMaximum));
    m_slope.SetFocus();
    return;
  }
  if (m_slope.GetModify()) navigation->SetDouble(regid::Navigation::SlopeMemoryAdjustmentIncrement, slope, eLogAlways);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CChange2DHexMemoryIncrementsDialog::OnCancel() {
  const double decimals = kNone;
  const double depth = GetDoubleFromWindow(&m_depth, &m_formatter.m_dScale, &decimals);
  const double stored = StoredDepth();
  // The tolerance absorbs rounding in the trip through text and scale: 0.05 against 0.0500000001
  // is no edit, 0.05 against 0.1 is. An entry and a registry that both hold no value count as
  // equal.
  const bool depthChanged = std::fabs(depth - stored) > 1e-9 && !(depth == kNone && stored == kNone);
  if ((depthChanged || m_slope.GetModify()) && ShowMessageBox(20102, 20103, 20104) != IDOK) return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

}  // namespace guidance
