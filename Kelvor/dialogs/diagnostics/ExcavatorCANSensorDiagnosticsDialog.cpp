/*
 * Turns excavator sensor diagnostics into a table of texts, one line for each row the machine has.
 * OnAfterInit reads the machine and units once, binds rows to lines and only then starts the
 * limiter. For each message, ProcessMessage has ComputeArmSensorTexts build a map of cell texts
 * and writes them through m_aLine into the controls. Only the calculated tilt text is carried from
 * one message to the next.
 */
#include "Kelvor/dialogs/diagnostics/ExcavatorCANSensorDiagnosticsDialog.h"

#include <cmath>
#include <numbers>

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/units/Utilities.h"
#include "devices/sensors/N7W3ArmSensorData.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/MachineCodes.h"

namespace diagnostics {
namespace {

using D = CExcavatorCANSensorDiagnosticsDialog;
// Age limit of a reading in milliseconds. Rotation must be younger than this, while a joint is
// blanked only when older, so at exactly 1000 rotation shows "N/A" and a joint keeps its angle.
constexpr DWORD kStaleMs = 1000;

bool IsGoodStatus(int status) { return status == 0 || status == 5 || status == 19; }

// Degrees of an angle brought into [-180, 180), "N/A" for none.
std::string WrappedAngleText(double radians, const std::string& na) {
  // The no-value test comes before the wrap, which could turn the marker into an ordinary angle.
  // An input of 3π/2 comes out as -90 degrees.
  return radians == kNoValue || !std::isfinite(radians) ? na : AngleText(WrapAngle(radians, -std::numbers::pi));
}

// Takes metres and multiplies by the display scale; a scale of kNoValue counts as 1, which leaves
// the number in metres.
std::string LengthText(const SSensorTextUnits& units, double metres, const std::string& na) {
  if (metres == kNoValue || !std::isfinite(metres)) return na;
  const CQM_DoubleFormatter formatter(units.m_nDistanceDecimals, units.m_nDistanceDecimals, 1, false, true, false, 1);
  return formatter.Format(metres * (units.m_dDistanceScale == kNoValue ? 1.0 : units.m_dDistanceScale));
}

struct SRowLabel {
  UINT m_nString;
  bool m_bOutputAlwaysHidden;
  bool m_bArmOutput;  // hidden with arm sensor type 1
};
// Indexed by EArmSensorRow, so the entries must stay in the order of that enum.
constexpr SRowLabel kRowLabels[eArmSensorRowCount] = {{126, false, true}, {127, false, true}, {128, false, true},
                                                      {129, false, true}, {132, true, false}, {5129, true, false},
                                                      {133, true, false}, {134, false, true}, {219, true, false}};

}  // namespace

SArmSensorMachine SArmSensorMachine::Read() {
  SArmSensorMachine machine;
  const int type = ReadMachineType();
  machine.m_nArmSensorType = ReadByte(ESection::eDimensions, regid::Dimensions::ArmSensorType);
  machine.m_nBodySensor = GetExcavatorBodySensor();
  machine.m_bVABoom = IsExcavatorVABoom();
  const int tilt = GetCurrentExcavatorBucket().TiltMechanismStyle();
  machine.m_bBucketTilt = tilt == 0 || tilt == 1;
  machine.m_bRotation = IsExcavatorRotationGuidanceOn();
  machine.m_bEStick = type == eBackhoeLoader && HasExtendableStick();
  // Roll needs both an excavator type and one of these body sensors. For 0 and 3
  // ComputeArmSensorTexts looks up a pitch and roll reading; for 2 the roll can come only from
  // kind 32.
  machine.m_bRoll = IsExcavatorFamilyType(type) &&
                    (machine.m_nBodySensor == 0 || machine.m_nBodySensor == 2 || machine.m_nBodySensor == 3);
  return machine;
}

// Only the optional rows are named; a new row that depends on the machine needs its own case, or
// it appears everywhere.
bool SArmSensorMachine::HasRow(EArmSensorRow row) const {
  switch (row) {
    case eVABoomRow: return m_bVABoom;
    case eEStickRow: return m_bEStick;
    case eRollRow: return m_bRoll;
    case eBucketTiltRow: return m_bBucketTilt;
    case eRotationRow: return m_bRotation;
    default: return true;
  }
}

// The result holds only the cells this message has something for; a cell left out keeps its text
// on screen. Later steps overwrite earlier ones, so their order decides which source wins.
// calculatedTilt is both input and output, and must outlive the call.
CArmSensorTexts ComputeArmSensorTexts(const CExcavatorCANSensorDiagnostics& diagnostics, DWORD now,
                                      const SArmSensorMachine& machine, const SSensorTextUnits& units,
                                      std::string* calculatedTilt) {
  CArmSensorTexts texts;
  const std::string na = LoadResourceString(D::kNotAvailable);
  auto set = [&](EArmSensorRow row, EArmSensorColumn column, std::string text) {
    texts[{row, column}] = std::move(text);
  };
  const auto slope = [&](double value) {
    return Formatters::Slope(static_cast<ESlopeUnits>(units.m_nCrossfallUnits)).Format(value);
  };

  if (auto r = diagnostics.Get(26)) set(ePitchRow, eAngleColumn, AngleText(ReadingValue(*r)));
  const int bodyKind = machine.m_nBodySensor == 0 ? 44 : machine.m_nBodySensor == 3 ? 92 : -1;
  // Comes after kind 26 so that a pitch from the body sensor replaces it. A roll above π is
  // brought below zero: 6.1 radians becomes about -0.18.
  if (auto r = std::dynamic_pointer_cast<const CPitchRollSensorData>(diagnostics.Get(bodyKind))) {
    if (r->m_dPitch != kNoValue) set(ePitchRow, eAngleColumn, AngleText(r->m_dPitch));
    if (r->m_dRoll == kNoValue) {
      set(ePitchRow, eAngleColumn, na);
      set(eRollRow, eAngleColumn, na);
    } else {
      set(eRollRow, eAngleColumn,
          AngleText(r->m_dRoll > std::numbers::pi ? r->m_dRoll - 2 * std::numbers::pi : r->m_dRoll));
    }
  }
  // Has the last word on roll: a bad status or missing value here replaces the body sensor's roll
  // with "N/A".
  if (auto r = diagnostics.Get(32)) {
    const double value = ReadingValue(*r);
    set(eRollRow, eAngleColumn, IsGoodStatus(r->GetStatus()) && value != kNoValue ? AngleText(value) : na);
  }
  if (machine.m_bBucketTilt) {
    // Kept by the caller, so a message with kind 42 but without kind 43 still shows the last
    // calculated tilt.
    if (auto r = diagnostics.Get(43)) *calculatedTilt = slope(ReadingValue(*r));
    if (auto r = diagnostics.Get(42)) {
      const double value = ReadingValue(*r);
      const std::string output = slope(value);
      set(eBucketTiltRow, eOutputColumn, output);
      set(eBucketTiltRow, eOutputUnitColumn, GetSlopeGlyphForText(value, output));
      set(eBucketTiltRow, eAngleUnitColumn, GetSlopeGlyphForText(value, *calculatedTilt));
      set(eBucketTiltRow, eAngleColumn, value != kNoValue ? *calculatedTilt : na);
    }
  }
  // Kind 45 is preferred; 46 is tried when 45 is absent or of another type.
  auto arm = std::dynamic_pointer_cast<const CN7W3ArmSensorData>(diagnostics.Get(45));
  if (!arm) arm = std::dynamic_pointer_cast<const CN7W3ArmSensorData>(diagnostics.Get(46));
  if (arm) {
    // Status 4 blanks all three outputs. Otherwise each value is checked by itself, and the
    // bucket's is formatted as a length, not an angle.
    if (arm->GetStatus() == 4) {
      for (EArmSensorRow row : {eBoomRow, eStickRow, eBucketRow}) set(row, eOutputColumn, na);
    } else {
      set(eBoomRow, eOutputColumn, arm->m_dBoomAngle == kNoValue ? na : AngleText(arm->m_dBoomAngle));
      set(eStickRow, eOutputColumn, arm->m_dStickAngle == kNoValue ? na : AngleText(arm->m_dStickAngle));
      set(eBucketRow, eOutputColumn, LengthText(units, arm->m_dBucketAngle, na));
    }
  }
  set(eBoomRow, eAngleColumn, WrappedAngleText(diagnostics.m_dBoomAngle, na));
  if (machine.m_bVABoom) set(eVABoomRow, eAngleColumn, WrappedAngleText(diagnostics.m_dVABoomAngle, na));
  set(eStickRow, eAngleColumn, WrappedAngleText(diagnostics.m_dStickAngle, na));
  set(eBucketRow, eAngleColumn, WrappedAngleText(diagnostics.m_dBucketAngle, na));
  if (machine.m_bEStick) set(eEStickRow, eAngleColumn, LengthText(units, diagnostics.m_dStickLength, na));
  if (machine.m_bRotation) {
    const auto r = diagnostics.Get(91);
    const bool shown =
        r && IsGoodStatus(r->GetStatus()) && now - r->GetTimeStamp() < kStaleMs && ReadingValue(*r) != kNoValue;
    set(eRotationRow, eAngleColumn, shown ? WrappedAngleText(ReadingValue(*r), na) : na);
  }
  // A joint whose sensor has gone quiet shows no angle, whatever the calculation last gave.
  for (auto [kind, row] :
       {std::pair{37, eVABoomRow}, std::pair{36, eBoomRow}, std::pair{39, eStickRow}, std::pair{41, eBucketRow}}) {
    if (kind == 37 && !machine.m_bVABoom) continue;
    const auto r = diagnostics.Get(kind);
    // Has to follow the angles set above, since it overwrites them. A reading 1200 ms old gives
    // "N/A"; a kind with no reading at all leaves the calculated angle standing.
    if (r && now - r->GetTimeStamp() > kStaleMs) set(row, eAngleColumn, na);
  }
  return texts;
}

CExcavatorCANSensorDiagnosticsDialog::CExcavatorCANSensorDiagnosticsDialog(CWnd* parent)
    : CStandaloneDialog(kDialogId), m_limiter(&GetCurrentTickCount) {
  m_pParentWnd = parent;
  // -1 marks a row without a line, and is tested before m_aLine is used as an index.
  for (int& line : m_aLine) line = -1;
}

// Also covers a dialog that goes away without OnBeforeDestroy; after a normal close this is a
// second Stop.
CExcavatorCANSensorDiagnosticsDialog::~CExcavatorCANSensorDiagnosticsDialog() { m_limiter.Stop(); }

void CExcavatorCANSensorDiagnosticsDialog::OnAfterInit() {
  CStandaloneDialog::OnAfterInit();
  m_machine = SArmSensorMachine::Read();
  CDistanceUnitsDescriptor distance;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &distance);
  m_units.m_nCrossfallUnits = ReadDisplayUnitsKey("Display.Units.Crossfall", 1);
  m_units.m_dDistanceScale = distance.m_dFactor;
  m_units.m_nDistanceDecimals = distance.m_nDecimals;
  // The unit controls, at positions 2 and 4 of a line, are attached before any text is set,
  // because SetText finds them by their window handle.
  for (int line = 0; line < kLines; ++line)
    for (int unit = 0; unit < 2; ++unit)
      if (!m_icons[line][unit].m_hWnd) m_icons[line][unit].SubclassDlgItem(kLineControls[line][2 + 2 * unit], this);
  BindRows();
  // With type 1 BindRows has hidden the output of every row, so the header would stand over an
  // empty column.
  if (m_machine.m_nArmSensorType == 1)
    if (HWND header = ::GetDlgItem(m_hWnd, kOutputHeader)) ::ShowWindow(header, SW_HIDE);
  if (m_machine.m_nArmSensorType == 2 && m_aLine[eBucketRow] >= 0)
    SetText(kLineControls[m_aLine[eBucketRow]][2], distance.m_strLabel);
  if (m_aLine[eEStickRow] >= 0) SetText(kLineControls[m_aLine[eEStickRow]][4], distance.m_strLabel);
  // Comes last because ProcessMessage relies on the machine, the units and the bound lines.
  m_limiter.Start(this);
}

void CExcavatorCANSensorDiagnosticsDialog::BindRows() {
  int next = 0;
  for (int row = 0; row < eArmSensorRowCount && next < kLines; ++row) {
    if (!m_machine.HasRow(static_cast<EArmSensorRow>(row))) continue;
    m_aLine[row] = next;
    const int* controls = kLineControls[next++];
    std::string label = LoadResourceString(kRowLabels[row].m_nString);
    if (row == eRotationRow) label += ":";
    SetText(controls[0], label);
    const bool hideOutput =
        kRowLabels[row].m_bOutputAlwaysHidden || (kRowLabels[row].m_bArmOutput && m_machine.m_nArmSensorType == 1);
    if (hideOutput)
      for (int i : {1, 2}) ::ShowWindow(::GetDlgItem(m_hWnd, controls[i]), SW_HIDE);
  }
  // Lines left over are hidden whole, label included.
  for (int line = next; line < kLines; ++line)
    for (int control : kLineControls[line]) ::ShowWindow(::GetDlgItem(m_hWnd, control), SW_HIDE);
}

void CExcavatorCANSensorDiagnosticsDialog::OnBeforeDestroy() {
  // Stopped before unsubscribing, so that nothing new is queued after the queue is cleared.
  m_limiter.Stop();
  // Drops what the limiter had already queued here.
  UnsubscribeFromMessage<CCANSensorDiagnostics>(this);
  CStandaloneDialog::OnBeforeDestroy();
}

// A control attached as an icon gets its text through its own object, any other through the
// dialog.
void CExcavatorCANSensorDiagnosticsDialog::SetText(int control, const std::string& text) {
  for (auto& line : m_icons)
    for (CIconStatic& icon : line)
      if (icon.m_hWnd && icon.GetDlgCtrlID() == control) {
        icon.SetWindowText(text.c_str());
        return;
      }
  ::SetDlgItemText(m_hWnd, control, text.c_str());
}

void CExcavatorCANSensorDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  const auto* excavator = dynamic_cast<const CExcavatorCANSensorDiagnostics*>(diagnostics.get());
  // Diagnostics of another machine kind, or arriving without a window, are ignored.
  if (!excavator || !m_hWnd) return;
  // Maps a column to its control within the line; position 0 is the label, which BindRows has
  // already set.
  constexpr int kColumnControl[] = {1, 2, 3, 4};
  for (const auto& [key, text] :
       ComputeArmSensorTexts(*excavator, GetCurrentTickCount(), m_machine, m_units, &m_strCalculatedTilt)) {
    const int line = m_aLine[key.first];
    if (line >= 0) SetText(kLineControls[line][kColumnControl[key.second]], text);
  }
}

void RunExcavatorSensorDiagnostics(CWnd* parent) {
  CExcavatorCANSensorDiagnosticsDialog dialog(parent);
  dialog.DoModal();
}

}  // namespace diagnostics
