/*
 * Turns the sensor readings of a diagnostics record into the texts of the blade sensor screen.
 * ComputeBladeSensorTexts maps control ids to texts without touching a window, and ProcessMessage
 * writes that map into the dialog. OnAfterInit reads the units once into m_units, shows the rows
 * this machine has and only then starts the limiter that delivers the records. A sensor absent
 * from a record adds no text, so its controls keep what they showed, while one that is stale or
 * has no value reads "N/A".
 */
#include "Kelvor/dialogs/diagnostics/CANSensorDiagnosticsDialog.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/units/Utilities.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DisplayUnits.h"

namespace diagnostics {
namespace {

using D = CCANSensorDiagnosticsDialog;
constexpr double kNone = 1e308;
constexpr int kDegrees = 3;

// The record of a kind when it is there.
const CSensorData* Record(const CCANSensorDiagnostics& diagnostics, int kind,
                          std::shared_ptr<const CSensorData>* keep) {
  *keep = diagnostics.Get(kind);
  // The pointer is borrowed from keep and is good only until keep is next assigned, so each
  // reading has to be used up before the next lookup.
  return keep->get();
}

bool IsFresh(const CSensorData& reading, DWORD now) {
  const double value = ReadingValue(reading);
  // The unsigned subtraction stays right when the tick count wraps: a stamp of 0xFFFFFFF6 and a
  // now of 5 give an age of 15.
  return value != kNone && std::isfinite(value) && now - reading.GetTimeStamp() < D::kFreshMs;
}

std::string SlopeText(int units, double value) {
  return Formatters::Slope(static_cast<ESlopeUnits>(units)).Format(value);
}

std::string DistanceText(const SSensorTextUnits& units, double metres) {
  const CQM_DoubleFormatter formatter(units.m_nDistanceDecimals, units.m_nDistanceDecimals, 1, false, true, false, 1);
  // Without a scale the distance is shown in metres.
  const double scale = units.m_dDistanceScale == kNone ? 1.0 : units.m_dDistanceScale;
  return formatter.Format(metres * scale);
}

}  // namespace

// The value of the two reading types that carry a single one; for another type the missing marker,
// which IsFresh then turns down.
double ReadingValue(const CSensorData& reading) {
  if (const auto* typical = dynamic_cast<const CTypicalSensorData*>(&reading)) return typical->m_dValue;
  if (const auto* lift = dynamic_cast<const CLiftSensorData*>(&reading)) return lift->m_dValue;
  return kNone;
}

std::string AngleText(double radians) {
  // One decimal in degrees: 0.1 radians gives "5.7".
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", radians * 180.0 / std::numbers::pi);
  return text;
}

std::map<int, std::string> ComputeBladeSensorTexts(const CCANSensorDiagnostics& diagnostics, DWORD now,
                                                   const SSensorTextUnits& units) {
  std::map<int, std::string> texts;
  const std::string na = LoadResourceString(D::kNotAvailable);
  std::shared_ptr<const CSensorData> keep;

  if (const CSensorData* r = Record(diagnostics, 26, &keep)) {
    // The slope formatter takes a slope and not an angle, hence the tangent.
    texts[D::ePitchValue] = IsFresh(*r, now) ? SlopeText(kDegrees, std::tan(ReadingValue(*r))) : na;
  }
  // The machine-interface rotation (25) overwrites the rotation sensor's (47).
  for (auto [kind, sign] : {std::pair{47, -1.0}, std::pair{25, 1.0}}) {
    const CSensorData* r = Record(diagnostics, kind, &keep);
    if (!r) continue;
    // A reading of 25 that is there but stale, or has a status above 1, still replaces a good text
    // from 47 with "N/A".
    const bool shown = r->GetStatus() <= 1 && IsFresh(*r, now);
    // The two kinds count in opposite senses: 0.5 from 47 shows as -28.6, from 25 as 28.6.
    texts[D::eRotationValue] = shown ? AngleText(WrapAngle(sign * ReadingValue(*r), -std::numbers::pi)) : na;
  }
  // Pitch (31) overwrites the pitch sensor's text (26); blade on ground (34) shows its value itself.
  for (auto [kind, value, unit, tangent] : {std::tuple{31, D::ePitchValue, D::ePitchUnit, true},
                                            std::tuple{34, D::eBladeOnGroundValue, D::eBladeOnGroundUnit, false}}) {
    const CSensorData* r = Record(diagnostics, kind, &keep);
    if (!r) continue;
    std::string text = na;
    // Starts from the bare unit symbol, so a stale reading also clears the direction mark an
    // earlier one left.
    std::string glyph = GetSlopeUnitSymbol(kDegrees);
    if (IsFresh(*r, now)) {
      // Kind 31 is an angle and needs its tangent; the value of 34 goes to the formatter as it is.
      const double shown = tangent ? std::tan(ReadingValue(*r)) : ReadingValue(*r);
      text = SlopeText(kDegrees, shown);
      glyph += GetPitchGlyphForText(shown, text);
    }
    texts[value] = text;
    texts[unit] = glyph;
  }
  if (const CSensorData* r = Record(diagnostics, 30, &keep)) {
    std::string glyph = GetSlopeUnitSymbol(units.m_nCrossfallUnits);
    if (IsFresh(*r, now)) {
      const double slope = std::tan(ReadingValue(*r));
      // The text carries only the size, and the sign goes into the glyph: -0.1 and 0.1 read the
      // same but can point differently.
      const std::string text = SlopeText(units.m_nCrossfallUnits, std::abs(slope));
      texts[D::eSlopeValue] = text;
      // The cross-section direction setting decides which sign points which way, so without it the
      // slope is negated.
      glyph += GetSlopeGlyphForText(units.m_bCrossSectionDirection ? slope : -slope, text);
    } else {
      texts[D::eSlopeValue] = na;
    }
    texts[D::eSlopeUnit] = glyph;
  }
  if (const CSensorData* r = Record(diagnostics, 33, &keep)) {
    std::string text = na;
    std::string glyph = GetSlopeUnitSymbol(units.m_nGradeUnits);
    if (IsFresh(*r, now)) {
      const double grade = std::tan(ReadingValue(*r));
      text = SlopeText(units.m_nGradeUnits, std::abs(grade));
      glyph += GetPitchGlyphForText(grade, text);
    }
    texts[D::eMainfallValue] = text;
    texts[D::eMainfallUnit] = glyph;
  }
  // A mast reading is refused only for the no-data status, whereas the sonic tracers below must
  // report valid.
  for (auto [kind, control] : {std::pair{49, D::eLeftMastValue}, std::pair{50, D::eRightMastValue}}) {
    const CSensorData* r = Record(diagnostics, kind, &keep);
    if (!r) continue;
    texts[control] =
        r->GetStatus() != eSensorDataNoData && IsFresh(*r, now) ? DistanceText(units, ReadingValue(*r)) : na;
  }
  // Each side's sonic tracer, the newer family taking the row when both report.
  for (auto [first, second] : {std::pair{76, 78}, std::pair{77, 79}}) {
    const CSensorData* r = Record(diagnostics, first, &keep);
    // The second kind is tried only when the first is absent; a first one that is stale keeps the
    // row and shows "N/A".
    if (!r) r = Record(diagnostics, second, &keep);
    if (!r) continue;
    const int control = r->GetKind() == 76 || r->GetKind() == 78 ? D::eLeftSonicValue : D::eRightSonicValue;
    texts[control] =
        r->GetStatus() == eSensorDataValid && IsFresh(*r, now) ? DistanceText(units, ReadingValue(*r)) : na;
  }
  return texts;
}

CCANSensorDiagnosticsDialog::CCANSensorDiagnosticsDialog(CWnd* parent)
    : CStandaloneDialog(kDialogId), m_limiter(&GetCurrentTickCount) {
  m_pParentWnd = parent;
}

// Covers a dialog destroyed without passing through OnBeforeDestroy, so the limiter can't go on
// delivering to a dead object.
CCANSensorDiagnosticsDialog::~CCANSensorDiagnosticsDialog() { m_limiter.Stop(); }

CCANSensorDiagnosticsDialog::SRows CCANSensorDiagnosticsDialog::ReadRows() {
  SRows rows;
  const int machineType = ReadMachineType();
  const bool excavator = IsExcavatorFamilyType(machineType);
  const CDeviceSet used = GetUsedDevices();
  rows.m_bLeftMast = IsLeftMastUW755();
  // Changes only the label of the left mast row in ShowRows; it doesn't make the row visible.
  rows.m_bCentreMast = GetMastSideSensorKind(0) == 3;
  rows.m_bRightMast = IsRightMastUW755();
  // On a dozer with a blade pitch sensor this row is left out.
  rows.m_bBladeOnGround =
      HasBladeOnGroundSensor() && Is3DSystem() && !(IsDozerFamilyType(machineType) && HasBladePitchSensor());
  rows.m_bRotation = HasBladeRotationSensor() || (!excavator && QueryControlsState(0) != 0 &&
                                                  ReadByte(ESection::eControls, regid::Controls::ValveModule) == 8);
  rows.m_bPitch = HasBladePitchSensor() || IsDeviceOk(31);
  rows.m_bSlope = HasBladeCrossSlopeSensor() || IsDeviceOk(30);
  rows.m_bMainfall = excavator || HasMainFallSensor();
  rows.m_bLeftSonic = used.Contains(27);
  rows.m_bRightSonic = used.Contains(28);
  return rows;
}

void CCANSensorDiagnosticsDialog::OnAfterInit() {
  CStandaloneDialog::OnAfterInit();
  CDistanceUnitsDescriptor distance;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &distance);
  m_units.m_nCrossfallUnits = ReadDisplayUnitsKey("Display.Units.Crossfall", 1);
  m_units.m_nGradeUnits = ReadDisplayUnitsKey("Display.Units.Grade", 0);
  m_units.m_bCrossSectionDirection = GetCrossSectionDirection();
  m_units.m_dDistanceScale = distance.m_dFactor;
  m_units.m_nDistanceDecimals = distance.m_nDecimals;

  const int icons[4] = {eBladeOnGroundUnit, ePitchUnit, eSlopeUnit, eMainfallUnit};
  // The icons must be attached before the SetText calls below, because SetText looks for them by
  // their windows.
  for (int i = 0; i < 4; ++i)
    if (!m_icons[i].m_hWnd) m_icons[i].SubclassDlgItem(icons[i], this);
  for (int unit : {eLeftMastUnit, eRightMastUnit, eLeftSonicUnit, eRightSonicUnit}) SetText(unit, distance.m_strLabel);
  SetText(ePitchUnit, GetSlopeUnitSymbol(m_units.m_nGradeUnits));
  SetText(eMainfallUnit, GetSlopeUnitSymbol(m_units.m_nGradeUnits));
  SetText(eSlopeUnit, GetSlopeUnitSymbol(m_units.m_nCrossfallUnits));
  SetText(eRotationLabel, LoadResourceString(GetBrandStringId(1557)) + ":");
  SetText(eSlopeLabel, LoadResourceString(GetBrandStringId(1569)) + ":");
  // With a blade-on-ground sensor and no pitch sensor, the pitch row is labelled for the former.
  SetText(ePitchLabel, HasBladePitchSensor() || !HasBladeOnGroundSensor()
                           ? LoadResourceString(GetBrandStringId(1559)) + ":"
                           : std::string("Blade On Ground:"));
  ShowRows(ReadRows());
  // Last, so that no record is handled before the units and rows are in place.
  m_limiter.Start(this);
}

void CCANSensorDiagnosticsDialog::OnBeforeDestroy() {
  // Stopped before unsubscribing, so that nothing new is queued behind the clean-up.
  m_limiter.Stop();
  // Drops what the limiter had already queued here.
  UnsubscribeFromMessage<CCANSensorDiagnostics>(this);
  CStandaloneDialog::OnBeforeDestroy();
}

void CCANSensorDiagnosticsDialog::ShowRows(const SRows& rows) {
  if (rows.m_bCentreMast) SetText(eLeftMastLabel, LoadResourceString(3171));
  // Each row's controls are shown or hidden together; 0 fills the places of rows with only three.
  const struct {
    bool shown;
    int controls[4];
  } table[] = {
      {rows.m_bLeftMast, {eLeftMastLabel, eLeftMastValue, eLeftMastUnit, 0}},
      {rows.m_bRightMast, {eRightMastLabel, eRightMastValue, eRightMastUnit, 0}},
      {rows.m_bBladeOnGround, {eBladeOnGroundLabel, eBladeOnGroundValue, eBladeOnGroundUnit, 0}},
      {rows.m_bRotation, {eRotationLabel, eRotationAngleLabel, eRotationValue, eRotationUnit}},
      {rows.m_bPitch, {ePitchLabel, ePitchValue, ePitchUnit, 0}},
      {rows.m_bSlope, {eSlopeLabel, eSlopeValue, eSlopeUnit, 0}},
      {rows.m_bMainfall, {eMainfallLabel, eMainfallValue, eMainfallUnit, 0}},
      {rows.m_bLeftSonic, {eLeftSonicLabel, eLeftSonicValue, eLeftSonicUnit, 0}},
      {rows.m_bRightSonic, {eRightSonicLabel, eRightSonicValue, eRightSonicUnit, 0}},
  };
  for (const auto& row : table) {
    for (int control : row.controls) {
      if (control == 0) continue;
      // A control this dialog's template doesn't have is passed over.
      if (HWND window = ::GetDlgItem(m_hWnd, control)) ::ShowWindow(window, row.shown ? SW_SHOW : SW_HIDE);
    }
  }
}

void CCANSensorDiagnosticsDialog::SetText(int control, const std::string& text) {
  // The four unit icons get their text through their own SetWindowText; other controls are set
  // through the dialog.
  for (CIconStatic& icon : m_icons) {
    if (icon.m_hWnd && icon.GetDlgCtrlID() == control) {
      icon.SetWindowText(text.c_str());
      return;
    }
  }
  ::SetDlgItemText(m_hWnd, control, text.c_str());
}

void CCANSensorDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  // Drops an empty message and one that arrives while there is no window.
  if (!diagnostics || !m_hWnd) return;
  // Readings are aged against the tick at the time of handling, so time spent waiting in the
  // limiter counts too.
  for (const auto& [control, text] : ComputeBladeSensorTexts(*diagnostics, GetCurrentTickCount(), m_units))
    SetText(control, text);
}

}  // namespace diagnostics
