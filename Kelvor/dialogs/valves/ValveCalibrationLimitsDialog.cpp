/*
 * Joins the limits state machine to its wizard page. ReadLimitsSetup turns settings into the
 * machine's kind and thresholds; after that, sensor readings, blade tips, keys and timer ticks go
 * into m_limits, which answers through the page callbacks that set texts, open boxes, publish
 * drives and end the page. The controls and the timer must exist before Start, because those
 * callbacks write to them. Closing sets m_bClosing and drops the timer, so late bus messages are
 * ignored.
 */
#include "Kelvor/dialogs/valves/ValveCalibrationLimitsDialog.h"

#include <cmath>

#include "Kelvor/dialogs/calibration/AngleSensorMessages.h"
#include "Kelvor/dialogs/valves/HeldValveDrive.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace valves {

namespace {

// Settings hold angles in degrees while the state machine works in radians, so each angle read
// below is multiplied by this.
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr int kMillerPlaner = 36;
constexpr int kProgrammableValveModule = 6;
constexpr int kSaveWorkingSetEvent = 74;
// Softkeys 0 to 3 drive valves. kNextKey is 5, outside this range, so it can never start a drive.
constexpr int kDriveKeys = 4;

double ReadControls(const CRegEntryID& id) { return ReadDouble(ESection::eControls, id); }

// A distance in the current unit with the unit's label.
std::string FormatDistance(double metres) {
  CDialogDistanceValueScalerFormatter formatter;
  formatter.UpdateFromDistanceUnits();
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  // 1e308 marks a scale that is not set; the number is then printed unscaled. With a scale of
  // 1000, 1.5 m prints as 1500.000.
  const double value = formatter.m_dScale == 1e308 ? metres : metres * formatter.m_dScale;
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return std::string(text) + " " + units.m_strLabel;
}

}  // namespace

// Without a machine the type is 0 and the kind flags stay false, so the general lift minimum
// applies. Values whose setting is absent keep the defaults of CLimitsSetup.
CLimitsSetup ReadLimitsSetup(int valveCode) {
  namespace C = regid::Controls;
  CLimitsSetup setup;
  setup.m_nValveCode = valveCode;
  const std::shared_ptr<const CMachine> machine = GetMachine();
  const int type = machine ? machine->m_nMachineType : 0;
  setup.m_bDozerKind = machine && machine->m_bIsDozerFamily;
  setup.m_bScraperKind = type >= 26 && type <= 28;
  setup.m_bMilling = type == kMillerPlaner || (machine && machine->m_bIsMillerPlaner);
  // The valve layout the rest of the program reads (the registry's machine facts): excavators and
  // backhoe loaders have no lift pair.
  const CRegistry* registry = GetRegistry();
  setup.m_bTwoLift = registry && GetRegistryMachineFacts().HasTwoLiftValves(*registry);
  setup.m_bMetric = GetDistanceUnits() == 1;
  setup.m_bDeveloperDrive = IsDeveloperMenuEnabled();
  // The setting is a standard deviation in degrees but is compared as a variance in square
  // radians, so it is converted first and squared after: 0.1 degrees is 0.001745 rad, giving about
  // 3.05e-6.
  setup.m_dSettleVariance = std::pow(ReadControls(C::ValveCalKV83DataStdDevInDegrees_05Nov2007) * kRadiansPerDegree, 2);
  setup.m_d3DStdDev = ReadControls(C::ValveCal3DDataStdDevInMetres_05Nov2007);
  const CRegEntryID& lift = setup.m_bScraperKind    ? C::LiftValveCalMinimumRangeInDegreesScraper_05Nov2007
                            : type == kMillerPlaner ? C::LiftValveCalMinimumRangeInDegreesMiller_05Nov2007
                                                    : C::LiftValveCalMinimumRangeInDegrees_05Nov2007;
  setup.m_dMinLiftRange = ReadControls(lift) * kRadiansPerDegree;
  // Other machines, and registries without this entry, keep the setup's default tilt minimum.
  if ((setup.m_bDozerKind || setup.m_bScraperKind) &&
      HasSettingsEntry(ESection::eControls, C::TiltValveCalMinimumRangeInDegrees_05Nov2007))
    setup.m_dMinTiltRange = ReadControls(C::TiltValveCalMinimumRangeInDegrees_05Nov2007) * kRadiansPerDegree;
  // The permitted pivot distances are the warning limits of the pivot entry itself. If the key,
  // the entry or its limits are missing, the defaults stay.
  if (CKelvorRegKey* key = GetSectionKey(ESection::eControls))
    if (CRegEntry<double>* pivot = key->GetDoubleEntry(C::ValvePivotDistance); pivot && pivot->HasLimits()) {
      setup.m_dPivotMin = pivot->GetWarnLow();
      setup.m_dPivotMax = pivot->GetWarnHigh();
    }
  // Formatted only after the limits are final, so the error box names the same limits that the
  // check uses.
  setup.m_strPivotMinText = FormatDistance(setup.m_dPivotMin);
  setup.m_strPivotMaxText = FormatDistance(setup.m_dPivotMax);
  setup.m_dCurrentPivotDistance = ReadControls(C::ValvePivotDistance);
  // Only this module has configurable valve numbers; with another one the setup's default drive
  // valves stay.
  if (ReadByte(ESection::eControls, C::ValveModule) == kProgrammableValveModule) {
    setup.m_nFirstDriveValve = ReadByte(ESection::eControls, C::LeftProgrammableValveNumber);
    setup.m_nSecondDriveValve = ReadByte(ESection::eControls, C::RightProgrammableValveNumber);
  }
  return setup;
}

CValveCalibrationDefineLimitsDialog::CValveCalibrationDefineLimitsDialog(int valveCode, int sensorId, CWnd* parent)
    : CValveCalibrationDefineLimitsDialog(ReadLimitsSetup(valveCode), sensorId, parent) {}

// m_limits is built before m_elevation, m_pMeasuring and m_pTimer, so its constructor may keep the
// page reference but must not call back through it.
CValveCalibrationDefineLimitsDialog::CValveCalibrationDefineLimitsDialog(const CLimitsSetup& setup, int sensorId,
                                                                         CWnd* parent)
    : CSubscribingDialog(kDialogId, parent), m_nSensorId(sensorId), m_limits(setup, *this) {}

CValveCalibrationDefineLimitsDialog::~CValveCalibrationDefineLimitsDialog() {
  m_bClosing = true;
  // Stopped here rather than left to the member's own destructor, which runs after m_pMeasuring
  // and m_elevation are gone, because ending a held drive calls back into this page.
  m_limits.Stop();
  m_pTimer.reset();
}

void CValveCalibrationDefineLimitsDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_pMeasuring = std::make_unique<CActionMessageWindow>(this);
  // Attached only if the template has the control. ShowElevationRow and ReadElevation test
  // m_elevation.m_hWnd for the same reason.
  if (::GetDlgItem(m_hWnd, kElevation)) m_elevation.Attach(kElevation, this, kSignedDecimal);
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  ::SetDlgItemText(m_hWnd, kElevationUnit, units.m_strLabel.c_str());
  ::SetDlgItemText(m_hWnd, kElevationLabel, "Blade elevation:");
  ::SetDlgItemText(m_hWnd, kAngleUnit, "\xC2\xB0");
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    // The array holds four captions, so kDriveKeys must not grow without it. Keys that drive
    // nothing get an empty caption.
    const std::array<std::string, 4> captions = GetDriveCaptions(m_limits.GetSetup());
    for (int index = 0; index < kDriveKeys; ++index)
      if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(index)) button->SetCaption(captions[index], 0);
    if (std::shared_ptr<CQM_SoftkeyButton> next = keys->GetButton(kNextKey)) {
      next->SetCaption(std::string(), 0);
      next->SetBitmapId(kNextBitmap);
    }
  }
  m_pTimer = StartWindowTimer(m_hWnd, kTimerMs, true);
  m_limits.Start(GetCurrentTickCount());
}

// The destructor repeats these steps later; by then no drive is held and the timer is already
// gone, so the second pass changes nothing.
void CValveCalibrationDefineLimitsDialog::OnBeforeDestroy() {
  m_bClosing = true;
  m_limits.Stop();
  m_pTimer.reset();
  CSubscribingDialog::OnBeforeDestroy();
}

void CValveCalibrationDefineLimitsDialog::OnShutdown() {
  m_bClosing = true;
  m_limits.Stop();
  m_pTimer.reset();
  CSubscribingDialog::OnShutdown();
}

// Enter and Esc do not close the page by themselves. The state machine decides, and closes it
// through EndPage.
void CValveCalibrationDefineLimitsDialog::OnOK() { m_limits.OnOK(GetCurrentTickCount()); }
void CValveCalibrationDefineLimitsDialog::OnCancel() { m_limits.OnEsc(GetCurrentTickCount()); }

bool CValveCalibrationDefineLimitsDialog::HasFocus() const {
  // The page's sheet is the active window only while nothing (a box, another window) is in front.
  const CWnd* sheet = GetSheet();
  return sheet && sheet->m_hWnd && ::GetActiveWindow() == sheet->m_hWnd;
}

void CValveCalibrationDefineLimitsDialog::SoftkeyPressed(int index) {
  // Focus is required only to start a drive. The release below is passed on without that test, so
  // a stop is never held back.
  if (index < kDriveKeys && HasFocus()) m_limits.OnDriveKeyDown(index, GetCurrentTickCount());
}

void CValveCalibrationDefineLimitsDialog::SoftkeyReleased(int index) {
  if (index < kDriveKeys) m_limits.OnDriveKeyUp();
  if (index == kNextKey) OnOK();
}

LRESULT CValveCalibrationDefineLimitsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    // A page that lost the focus (a box or window in front) eats the key's release.
    if (m_limits.IsDriving() && !HasFocus()) m_limits.StopDrive();
    // Comes after the focus check, because a tick renews a held drive and would otherwise extend
    // it once more behind a box.
    m_limits.OnTick(GetCurrentTickCount());
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

void CValveCalibrationDefineLimitsDialog::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (!diagnostics || m_bClosing) return;
  const DWORD now = GetCurrentTickCount();
  // One tick count serves both as the time for judging freshness and as the arrival time. An
  // unusable reading is handed on as none.
  m_limits.OnReading(ReadLimitsAngle(*diagnostics, m_nSensorId, now), now);
}

void CValveCalibrationDefineLimitsDialog::ProcessMessage(std::shared_ptr<const CMachinePosition> position) {
  if (!position || m_bClosing) return;
  m_limits.OnBladeTip(ReadLimitsBladeTip(*position, GetCurrentTickCount()));
}

bool CValveCalibrationDefineLimitsDialog::IsMeasuringShown() const { return m_pMeasuring && m_pMeasuring->IsShown(); }

void CValveCalibrationDefineLimitsDialog::SetTexts(const std::string& caption, const std::string& label,
                                                   const std::string& instruction) {
  ::SetWindowText(m_hWnd, caption.c_str());
  // The page sits in a sheet with its own title bar, so both windows get the caption.
  if (CWnd* sheet = GetSheet(); sheet && sheet->m_hWnd) ::SetWindowText(sheet->m_hWnd, caption.c_str());
  ::SetDlgItemText(m_hWnd, kAngleLabel, label.c_str());
  ::SetDlgItemText(m_hWnd, kInstruction, instruction.c_str());
}

void CValveCalibrationDefineLimitsDialog::ShowElevationRow(bool show) {
  for (int control : {kElevationLabel, kElevation, kElevationUnit})
    if (CWnd* item = GetDlgItem(control)) item->ShowWindow(show ? SW_SHOW : SW_HIDE);
  // Each showing starts again from 0, so the elevation typed for one extent does not carry over to
  // the next.
  if (!show || !m_elevation.m_hWnd) return;
  ::SetWindowText(m_elevation.m_hWnd, "0");
  m_elevation.SetFocus();
}

void CValveCalibrationDefineLimitsDialog::ShowAngle(const std::string& text) {
  ::SetDlgItemText(m_hWnd, kAngle, text.c_str());
}

void CValveCalibrationDefineLimitsDialog::ShowMeasuring(bool show) {
  if (!m_pMeasuring) return;
  if (show)
    // Filled, so that the message reads over the page.
    m_pMeasuring->Show("Measuring", std::string(), RGB(255, 255, 255));
  else
    m_pMeasuring->Hide(kMeasuringMinimumMs);
}

void CValveCalibrationDefineLimitsDialog::PublishSaveEvent(int which) {
  PublishSimpleUIEvent(kSaveWorkingSetEvent, static_cast<unsigned>(which));
}

// The box is modal, yet timer ticks still arrive while it is open, so a drive must have ended
// before this call. The answer is 1 for Enter and 2 for Esc.
int CValveCalibrationDefineLimitsDialog::ShowBox(const calibration::MessageTexts& texts) {
  return ShowMessageBoxStrings(texts.m_strTitle, texts.m_strText, texts.m_strWhatToDo);
}

void CValveCalibrationDefineLimitsDialog::ShowSensorError(bool slope) {
  // A sensor whose software lies outside its required range gets the firmware form.
  const bool firmware = !IsDeviceSoftwareAcceptable(m_nSensorId);
  if (slope)
    firmware ? calibration::ShowSlopeSensorFirmwareError(false) : calibration::ShowSlopeSensorConnectionError(false);
  else
    firmware ? calibration::ShowPitchSensorFirmwareError(false) : calibration::ShowPitchSensorConnectionError(false);
}

std::optional<double> CValveCalibrationDefineLimitsDialog::ReadElevation() {
  if (!m_elevation.m_hWnd) return std::nullopt;
  CDialogDistanceValueScalerFormatter formatter;
  formatter.UpdateFromDistanceUnits();
  const double metres = GetDoubleFromWindow(&m_elevation, &formatter.m_dScale, nullptr);
  // None keeps the operator on the page; 1e308 is the mark for text that gives no value.
  if (metres == 1e308 || !std::isfinite(metres)) return std::nullopt;
  return metres;
}

void CValveCalibrationDefineLimitsDialog::PublishDrive(const CValveDriveEntry& entry, DWORD validityMs) {
  PublishValveDrive(entry, validityMs);
}

void CValveCalibrationDefineLimitsDialog::StorePivotDistance(double metres) {
  // This is the entry that ReadLimitsSetup reads as the current distance, so the next page opened
  // starts from the new value.
  WriteDouble(ESection::eControls, regid::Controls::ValvePivotDistance, metres);
}

void CValveCalibrationDefineLimitsDialog::EndPage(int result) {
  m_bClosing = true;
  m_pTimer.reset();
  // The base versions are named explicitly, since this class's own OnOK and OnCancel would lead
  // back into the state machine.
  if (result == 1)
    CSubscribingDialog::OnOK();
  else
    CSubscribingDialog::OnCancel();
}

}  // namespace valves
