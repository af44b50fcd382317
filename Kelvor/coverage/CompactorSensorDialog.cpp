/*
 * Turns the latest CAN sensor diagnostics into display strings and keeps a dialog showing them up
 * to date. ReadCompactorData does the conversion without touching a window; CShowCompactorData
 * looks up the control handles in Initialise and writes the strings to them in Refresh. The dialog
 * owns the timing: its first Refresh comes after initialisation, and each one starts the timer
 * whose message leads to the next.
 */
#include "Kelvor/coverage/CompactorSensorDialog.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/coverage/KZQProofingSummary.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/HarnikSensorData.h"
#include "devices/sensors/OB587SensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/kernel/Tick.h"
#include "settings/access/SettingsAccessors.h"

namespace {

constexpr UINT kDrumSlopeText = 4024;
constexpr UINT kOB587Name = 4120;
constexpr UINT kCANopenName = 4121;
constexpr UINT kOB587Names[4] = {4123, 4124, 4125, 4126};
constexpr UINT kCANopenNames[4] = {4127, 4128, 4125, 4126};
constexpr UINT kNotAvailable = 20005;
constexpr int kDrumSlopeSensor = 30;  // the blade cross slope sensor's component

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

// Builds the complete set of strings from one diagnostics message. The CANopen meter is tested
// first, so it wins when data of both meters is present. The slope is read independently of the
// meter.
SCompactorReadings ReadCompactorData(const CCANSensorDiagnostics& diagnostics, DWORD tick, int slopeUnits) {
  SCompactorReadings readings;
  const std::string na = LoadResourceString(kNotAvailable);
  const auto canopen =
      std::dynamic_pointer_cast<const CHarnikSensorData>(diagnostics.Get(CHarnikSensorData::kDefaultKind));
  const auto ob587 = std::dynamic_pointer_cast<const COB587SensorData>(diagnostics.Get(COB587SensorData::kDefaultKind));
  if (canopen) {
    readings.m_strMeter = LoadResourceString(kCANopenName);
    for (int i = 0; i < 4; ++i) {
      readings.m_astrNames[i] = LoadResourceString(kCANopenNames[i]);
      const bool valid = (canopen->m_bFlags & (1u << i)) != 0;
      // The raw word is signed, in tenths for the first three values and hundredths for the
      // fourth: 0xFFF6 is -10 and shows as -1.0, while 250 in the fourth shows as 2.50.
      const double value = static_cast<int16_t>(canopen->m_awMeasurement[i]) / (i == 3 ? 100.0 : 10.0);
      readings.m_astrValues[i] = valid ? Fixed(value, i == 3 ? 2 : 1) : na;
    }
  } else if (ob587) {
    readings.m_strMeter = LoadResourceString(kOB587Name);
    for (int i = 0; i < 4; ++i) {
      readings.m_astrNames[i] = i == 0 ? LoadTerminologyString(kOB587Names[i]) : LoadResourceString(kOB587Names[i]);
      const WORD raw = ob587->m_awMeasurement[i];
      // This meter has no flag bits: the two highest raw values, 0xFFFE and 0xFFFF, mean no value.
      // The rest are unsigned, so 123 shows as 12.3, or as 1.23 in the fourth place.
      readings.m_astrValues[i] = raw >= 0xFFFE ? na : Fixed(raw / (i == 3 ? 100.0 : 10.0), i == 3 ? 2 : 1);
    }
  } else {
    // The names stay empty here, which makes Refresh leave the name labels as they are.
    readings.m_strMeter = na;
    for (std::string& value : readings.m_astrValues) value = na;
  }
  readings.m_strSlope = na;
  const auto slope = std::dynamic_pointer_cast<const CTypicalSensorData>(diagnostics.Get(kDrumSlopeSensor));
  // A reading 1000 ticks old or more counts as absent, as does one that is not finite.
  if (slope && slope->m_dValue != CTypicalSensorData::kNoValue && std::isfinite(slope->m_dValue) &&
      tick - slope->GetTimeStamp() < 1000) {
    // The sensor value is an angle in radians; its tangent is the slope ratio, so 0.1 gives about
    // 0.1003.
    const double value = std::tan(slope->m_dValue);
    const Formatters::Slope formatter(static_cast<ESlopeUnits>(slopeUnits));
    readings.m_bSlope = true;
    readings.m_strSlope = formatter.Format(std::abs(value));
    // The text carries only the magnitude, so the direction shows in the icon alone, with its sign
    // turned when GetCrossSectionDirection is false.
    const double shown = GetCrossSectionDirection() ? value : -value;
    readings.m_strSlopeIcon = GetSlopeUnitSymbol(slopeUnits) + GetSlopeGlyphForText(shown, readings.m_strSlope);
  }
  return readings;
}

void CShowCompactorData::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  m_hDialog = dialog->m_hWnd;
  using D = CCompactorSensorDiagnosticDialog;
  for (int i = 0; i < 4; ++i) {
    m_ahNames[i] = ::GetDlgItem(m_hDialog, D::kNames[i]);
    m_ahValues[i] = ::GetDlgItem(m_hDialog, D::kValues[i]);
  }
  m_hMeter = ::GetDlgItem(m_hDialog, D::kMeterName);
  m_hSlopeLabel = ::GetDlgItem(m_hDialog, D::kSlopeLabel);
  m_hSlope = ::GetDlgItem(m_hDialog, D::kSlopeValue);
  // An icon control that already has its window must not be subclassed a second time.
  if (!m_slopeIcon.m_hWnd) m_slopeIcon.SubclassDlgItem(D::kSlopeIcon, dialog);
  ::SetWindowText(m_hSlopeLabel, (LoadResourceString(kDrumSlopeText) + ":").c_str());
  const int show = IsUsingBladeCrossSlopeSensor() ? SW_SHOW : SW_HIDE;
  for (HWND window : {m_hSlopeLabel, m_hSlope, m_slopeIcon.m_hWnd}) ::ShowWindow(window, show);
}

void CShowCompactorData::Refresh() {
  const auto diagnostics =
      KeepLatestMessage::GetLatest<CCANSensorDiagnostics>::Get(CCompactorSensorDiagnosticDialog::kFreshMs);
  // With no message to show, the controls keep their last texts.
  if (!diagnostics || !m_hDialog) return;
  const SCompactorReadings readings =
      ReadCompactorData(*diagnostics, GetCurrentTickCount(), ReadDisplayUnitsKey("Display.Units.Crossfall", 0));
  ::SetWindowText(m_hMeter, readings.m_strMeter.c_str());
  for (int i = 0; i < 4; ++i) {
    if (!readings.m_astrNames[i].empty()) ::SetWindowText(m_ahNames[i], readings.m_astrNames[i].c_str());
    ::SetWindowText(m_ahValues[i], readings.m_astrValues[i].c_str());
  }
  ::SetWindowText(m_hSlope, readings.m_strSlope.c_str());
  // Without a slope the icon keeps its previous text, while the value beside it changes to the
  // not-available text.
  if (readings.m_bSlope) m_slopeIcon.SetWindowText(readings.m_strSlopeIcon.c_str());
}

CCompactorSensorDiagnosticDialog::CCompactorSensorDiagnosticDialog() : CStandaloneDialog(kDialogId) {
  auto data = std::make_unique<CShowCompactorData>();
  // The raw pointer has to be taken before the move empties data; the entry list then holds the
  // object.
  m_pData = data.get();
  AddEntry(std::move(data));
}

void CCompactorSensorDiagnosticDialog::OnAfterInit() {
  CStandaloneDialog::OnAfterInit();
  Refresh();
}

void CCompactorSensorDiagnosticDialog::OnBeforeDestroy() {
  m_pTimer.reset();
  CStandaloneDialog::OnBeforeDestroy();
}

void CCompactorSensorDiagnosticDialog::Refresh() {
  m_pData->Refresh();
  // Assigning the new timer replaces the previous one, and without a window the chain ends.
  if (m_hWnd) m_pTimer = StartWindowTimer(m_hWnd, kRefreshMs, false);
}

LRESULT CCompactorSensorDiagnosticDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    Refresh();
    return 0;
  }
  return CStandaloneDialog::WindowProc(message, wParam, lParam);
}
