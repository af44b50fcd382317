/*
 * Runs the valve calibration wizard as a chain of modal pages, each opened on the stack of the one
 * before it. StartValveCalibration opens the type page or goes straight to the valve page, whose
 * RunValve sees to the sensor mounting, gets the limits and then opens the run page. Which sensor
 * to use, and how it must be mounted, is computed from the sensor state by ComputeSensorPlans and
 * computed again after a mounting page. The run page publishes one calibration request, follows
 * its answers in ProcessMessage and closes through Finish or OnCancel. Throughout, a page result
 * of 3 makes the caller return at once, without further pages or mode changes of its own.
 */
#include "Kelvor/dialogs/valves/ValveCalibrationWizard.h"

#include <cstdio>
#include <mutex>

#include "Kelvor/dialogs/calibration/AngleSensorMessages.h"
#include "Kelvor/dialogs/valves/ValveCalibrationLimitsDialog.h"
#include "Kelvor/dialogs/valves/ValveCalibrationSideshiftDialog.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/EmphasisFont.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "devices/firmware/RequestHandler.h"
#include "gnc/valvecal/CANCalibrateValveRequest.h"
#include "settings/schema/MachineCodes.h"

namespace valves {

namespace {

constexpr int kTowedScraper = 27;
constexpr int kStartValveCalibration = 70;
constexpr int kEndValveCalibration = 71;
constexpr int kSetupMode = 66;
constexpr int kTwoLiftMounting = 69;
constexpr int kCalibrationsChanged = 96;
constexpr int kMountingChange = 48;
constexpr int kTurnedRequest = 9;
constexpr int kNormalRequest = 10;
constexpr DWORD kSensorRequestTimeoutMs = 10000;
constexpr LONG kCancelUpdate = 0;
// Shared by the valve page and the run page. Each posts it to its own window, so one number serves
// both.
constexpr UINT kInitialise = WM_APP + 70;
constexpr const char* kWhatToDoOk = "Press OK to continue.";
constexpr const char* kWhatToDoOkOrEsc = "Press OK to continue, or press Esc to cancel.";

void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a fixed buffer, so text beyond 511 characters is cut off. The result is passed on
// through "%s" because a finished message can itself hold a percent sign, as in "Failed at 45%",
// which must not be read as a format again.
void Log(int level, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteCategoryTrace(GetDefaultTraceCategory(), level, "%s", text);
}

// The hooks are fetched anew on each call and any of them may be unset, so the helpers below test
// a hook before calling it. An unset hook counts as device not ok, or as no valves at all.
CWizardServices Services() { return GetWizardServices(); }

bool DeviceOk(int device) {
  const CWizardServices services = Services();
  return services.m_isDeviceOk && services.m_isDeviceOk(device);
}
// The result is a mask of valve bits. The pages use selector 0 for the valves on offer and
// selector 3 for the check of the Auto switch.
unsigned ControlsState(int selector) {
  const CWizardServices services = Services();
  return services.m_controlsState ? services.m_controlsState(selector) : 0;
}
void AttachStatusWindows(int which, CWnd* page) {
  const CWizardServices services = Services();
  if (services.m_attachStatusWindows) services.m_attachStatusWindows(which, page);
}
void SetValveCalibrationStatus(int side) {
  const CWizardServices services = Services();
  if (services.m_setValveCalibrationStatus) services.m_setValveCalibrationStatus(side);
}
constexpr int kClearStatus = -1;

// Present means that the device answers now; configured means that the machine setup has a sensor
// for that role. The two can differ, and ComputeSensorPlans works from the difference.
CSensorFacts ReadSensorFacts() {
  const CWizardServices services = Services();
  CSensorFacts facts;
  facts.m_bSlopePresent = DeviceOk(kSlopeSensor);
  facts.m_bPitchPresent = DeviceOk(kPitchSensor);
  facts.m_bCrossSlopeConfigured = services.m_hasCrossSlopeSensor && services.m_hasCrossSlopeSensor();
  facts.m_bPitchConfigured = services.m_hasPitchSensor && services.m_hasPitchSensor();
  return facts;
}

// Tells the sensor whether it sits rotated on the blade. A turned request must later be followed
// by a normal one, which the valve page sends from OnCancel for the sensor in m_nChosenSensor.
void PublishSensorRequest(int device, bool turned) {
  PublishRequest(new CRequest(turned ? kTurnedRequest : kNormalRequest, device, kSensorRequestTimeoutMs));
}

void SetCaption(CWnd& page, const std::string& caption) { ::SetWindowText(page.m_hWnd, caption.c_str()); }

// Clears the caption so that the key shows just its picture. A missing key array or button is
// passed over.
void SetNextKey(CSoftkeyButtonArray* keys, int index, UINT bitmap) {
  if (!keys) return;
  if (std::shared_ptr<CQM_SoftkeyButton> next = keys->GetButton(index)) {
    next->SetCaption(std::string(), 0);
    next->SetBitmapId(bitmap);
  }
}

}  // namespace

// Each plan holds the device, whether it is used turned, the mounting page to show before
// calibrating and the one to show afterwards; 0 means no page. The page numbers are the modes of
// GetMountTexts, so both functions must change together. A role that gets no plan stays empty, and
// callers treat that as a sensor error.
CSensorPlans ComputeSensorPlans(const CSensorFacts& f) {
  CSensorPlans plans;
  const bool slope = f.m_bCrossSlopeConfigured, pitch = f.m_bPitchConfigured;
  // With both sensors present neither is turned and nothing needs to be put back. A page is shown
  // beforehand just for a role that is not configured: 6 for slope, 5 for pitch.
  if (f.m_bSlopePresent && f.m_bPitchPresent) {
    plans.m_slope = CSensorPlan{kSlopeSensor, false, slope ? 0 : 6, 0};
    plans.m_pitch = CSensorPlan{kPitchSensor, false, pitch ? 0 : 5, 0};
  } else if (f.m_bSlopePresent) {
    plans.m_slope = CSensorPlan{kSlopeSensor, false, slope ? 0 : 6, 0};
    // The lone slope sensor has to stand in for pitch. If it is configured for slope, page 3 has
    // it rotated to pitch and page 1 has it rotated back to slope afterwards. If not, page 5 has
    // it mounted for pitch and there is no earlier position to return to.
    plans.m_pitch = CSensorPlan{kSlopeSensor, true, slope ? 3 : 5, slope ? 1 : 0};
  } else if (f.m_bPitchPresent) {
    // The mirror case: a configured pitch sensor goes through page 4 to measure slope and through
    // page 2 to return to pitch.
    plans.m_slope = CSensorPlan{kPitchSensor, true, pitch ? 4 : 6, pitch ? 2 : 0};
    plans.m_pitch = CSensorPlan{kPitchSensor, false, pitch ? 0 : 5, 0};
  } else if (!slope && !pitch) {
    plans.m_slope = CSensorPlan{kPitchSensor, true, 6, 0};
    plans.m_pitch = CSensorPlan{kSlopeSensor, false, 5, 0};
  }
  return plans;
}

// The bounds are inclusive: 5 is still opening, 6 to 79 is testing, 80 alone is calculating, 81 to
// 99 is tuning, and 100 or more is finished.
const char* GetStageText(unsigned percent) {
  if (percent == 0) return "Initializing.";
  if (percent <= 5) return "Opening valve.";
  if (percent <= 79) return "Testing valve.";
  if (percent == 80) return "Calculating calibration.";
  if (percent <= 99) return "Tuning.";
  return "Finished!";
}

// Modes 1 and 2 return the sensor to normal operation after a calibration; 3 to 6 prepare for one.
// Modes 1, 4 and 6 are about slope, 2, 3 and 5 about pitch, and the mounting page's OnOK picks its
// error message by the same split. Any other mode gives empty texts.
CMountTexts GetMountTexts(int mode) {
  const std::string normal = "Mount KV755 for normal operation";
  const std::string calibration = "Mount KV755 for valve calibration";
  const std::string unbolt = "Unbolt the KV755 sensor on the blade and remount it to enable measurement of blade ";
  switch (mode) {
    case 1: return {normal, unbolt + "slope (rotated 90 degrees as shown).", 426};
    case 2: return {normal, unbolt + "pitch again (rotated 90 degrees back to its original position as shown).", 427};
    case 3: return {calibration, unbolt + "pitch (rotated 90 degrees as shown).", 427};
    case 4: return {calibration, unbolt + "slope (rotated 90 degrees as shown).", 426};
    case 5: return {calibration, "Mount the KV755 sensor on the blade to enable measurement of blade pitch.", 483};
    case 6: return {calibration, "Mount the KV755 sensor on the blade to enable measurement of blade slope.", 484};
    default: return {};
  }
}

CWizardMachine ReadWizardMachine() {
  CWizardMachine machine;
  const int type = ReadMachineType();
  machine.m_bDozerKind = IsDozerFamily();
  // Two lift valves are assumed for every machine outside the dozer family, except a towed scraper
  // with a single GNSS mast. That scraper is handled like a dozer, with Lift and Tilt instead of
  // Left and Right.
  machine.m_bTwoLift = !machine.m_bDozerKind && !(type == kTowedScraper && GetMastSensorType() == eSingleGNSS);
  machine.m_bGrader = type == eGrader;
  machine.m_bMilling = type == eMillerPlaner;
  return machine;
}

// One valve code has two names: kLiftOrLeftValve is "Left" on a two-lift machine and "Lift" on the
// others.
std::string GetValveName(const CWizardMachine& machine, int valveCode) {
  if (machine.m_bTwoLift) return valveCode == kLiftOrLeftValve ? "Left" : "Right";
  return valveCode == kLiftOrLeftValve ? "Lift" : "Tilt";
}

void AttachWizardStatusWindows(int which, CWnd* page) { AttachStatusWindows(which, page); }

// Blocks until the wizard is closed. The type page appears just for graders and milling machines
// whose mask holds the sideshift bit; otherwise there is nothing to choose between and the valve
// page opens directly.
void StartValveCalibration(CWnd* parent) {
  const CWizardMachine machine = ReadWizardMachine();
  if ((machine.m_bGrader || machine.m_bMilling) && (ControlsState(0) & kSideshiftValve)) {
    CValveCalibrationSelectTypeDialog page(parent);
    page.DoModal();
  } else {
    CValveCalibrationSelectValveDialog page(parent);
    page.DoModal();
  }
}

// ---- Select type ------------------------------------------------------------------------------

CValveCalibrationSelectTypeDialog::CValveCalibrationSelectTypeDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {}

void CValveCalibrationSelectTypeDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CValveCalibrationSelectTypeDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  const bool milling = ReadWizardMachine().m_bMilling;
  // The valve code travels as item data, so OnOK need not depend on the order of the rows.
  m_list.SetItemData(m_list.AddString("Lift valves"), kLiftValves);
  if (milling)
    m_list.SetItemData(m_list.AddString("Horizontal valve"), kHorizontalValve);
  else
    m_list.SetItemData(m_list.AddString("Sideshift valve"), kSideshiftValve);
  m_list.SetCurSel(0);
  m_list.SetFocus();
}

void CValveCalibrationSelectTypeDialog::OnOK() {
  const int row = m_list.GetCurSel();
  // GetCurSel gives a negative value when no row is selected.
  if (row < 0) return;
  // The page stays open after the chosen calibration; Esc closes it.
  if (m_list.GetItemData(row) == kLiftValves) {
    CValveCalibrationSelectValveDialog page(this);
    page.DoModal();
    return;
  }
  // Reached for the horizontal valve as well as the sideshift valve, since both use the same page.
  CValveCalibrationSideshiftDialog page(this);
  page.DoModal();
}

// ---- Select valve -----------------------------------------------------------------------------

CValveCalibrationSelectValveDialog::CValveCalibrationSelectValveDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_machine(ReadWizardMachine()) {
  const CWizardServices services = Services();
  // The value returned here is kept so that Leave can hand it back to the same switch.
  if (services.m_switchBeepPattern) m_bBeepWasOn = services.m_switchBeepPattern(kMuteBeepPattern, false);
}

CValveCalibrationSelectValveDialog::~CValveCalibrationSelectValveDialog() { Leave(); }

// Called from both OnBeforeDestroy and the destructor. The flag makes sure that the beep pattern
// is put back and setup mode is published just once, whichever comes first.
void CValveCalibrationSelectValveDialog::Leave() {
  if (m_bLeft) return;
  m_bLeft = true;
  const CWizardServices services = Services();
  if (services.m_switchBeepPattern) services.m_switchBeepPattern(kMuteBeepPattern, m_bBeepWasOn);
  PublishSimpleUIEvent(kSetupMode, 0);
}

void CValveCalibrationSelectValveDialog::OnBeforeDestroy() {
  Leave();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

void CValveCalibrationSelectValveDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

CSensorPlans CValveCalibrationSelectValveDialog::Plans() const { return ComputeSensorPlans(ReadSensorFacts()); }

void CValveCalibrationSelectValveDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  ::SetDlgItemText(m_hWnd, kInstruction, "Select the valve to be calibrated and press OK to begin.");
  // The checks and the first mounting page run once the page is up.
  ::PostMessage(m_hWnd, kInitialise, 0, 0);
}

LRESULT CValveCalibrationSelectValveDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kInitialise) {
    Initialise();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

// Goes to the base class directly. The page's own OnCancel would send the sensor request and
// restore the mounting first, which is not wanted when a check has failed.
void CValveCalibrationSelectValveDialog::CloseWithCancel() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

// Fills the list and m_valves side by side: row n of the list must stand for m_valves[n], as OnOK
// looks the valve up by row. On two-lift machines the sensor is also mounted here, once for both
// valves; on the others RunValve does it for each valve.
void CValveCalibrationSelectValveDialog::Initialise() {
  const unsigned controlled = ControlsState(0);
  if (m_machine.m_bTwoLift && (controlled & kSideshiftValve))
    if (CWnd* oil = GetDlgItem(kOilText)) oil->ShowWindow(SW_HIDE);  // the type page showed it
  if (ShowValveModuleErrorIfMissing()) return CloseWithCancel();
  if (!m_machine.m_bTwoLift) {
    m_list.AddString("Lift");
    m_valves = {kLiftOrLeftValve};
    // Tilt is offered when the mask holds exactly lift and tilt. With any other mask the list has
    // the single row Lift, and the instruction below is shortened to match.
    if (controlled == (kLiftOrLeftValve | kTiltOrRightValve)) {
      m_list.AddString("Tilt");
      m_valves.push_back(kTiltOrRightValve);
    }
  } else {
    m_list.AddString("Left");
    m_list.AddString("Right");
    m_valves = {kLiftOrLeftValve, kTiltOrRightValve};
    // Both valves of a two-lift machine are calibrated against blade slope, so the pitch plan is
    // not used here.
    if (const std::optional<CSensorPlan> slope = Plans().m_slope) {
      m_nBefore = slope->m_nBefore;
      m_nAfter = slope->m_nAfter;
    }
    if (m_nBefore != 0) {
      PublishSimpleUIEvent(kTwoLiftMounting, 0);
      CValveCalibrationMountKV83Dialog mount(m_nBefore, this);
      const INT_PTR result = mount.DoModal();
      if (result == 3) return;
      if (result != IDOK) {
        ClearModes();
        return OnCancel();
      }
      // The remounting is announced before the plans are read again below. RestoreMounting later
      // publishes 0 for the same event.
      PublishConfigurationChange(kMountingChange, static_cast<unsigned>(m_nBefore));
    }
    // Computed again because the mounting may have changed which sensor answers. m_nBefore and
    // m_nAfter keep the values of the first plan, which knew the original position.
    const std::optional<CSensorPlan> slope = Plans().m_slope;
    if (!slope) {
      calibration::ShowSlopeSensorConnectionError(false);
      return CloseWithCancel();
    }
    m_nChosenSensor = slope->m_nDevice;
  }
  if (m_valves.size() == 1) ::SetDlgItemText(m_hWnd, kInstruction, "Press OK to begin.");
  m_list.SetCurSel(0);
  m_list.SetFocus();
}

void CValveCalibrationSelectValveDialog::OnOK() {
  const int row = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  // m_valves is empty until the posted Initialise has filled it, so an early OK does nothing.
  // m_bInOK blocks a second OK while the nested pages pump messages, and OnCancel tests it too.
  if (m_bInOK || row < 0 || static_cast<size_t>(row) >= m_valves.size()) return;
  const int valve = m_valves[static_cast<size_t>(row)];
  m_bInOK = true;
  PublishSimpleUIEvent(kStartValveCalibration, static_cast<unsigned>(valve));
  RunValve(valve);
  // Every way out of the OK action puts the controls back in setup mode.
  PublishSimpleUIEvent(kEndValveCalibration, 0);
  // RunValve may already have ended the page. The object still exists, as it lives on the stack of
  // the function that called DoModal.
  m_bInOK = false;
}

// Takes one valve through mounting, sensor request, warning, limits and run page. The caller
// brackets it with the start and end events, so an early return here still ends calibration mode.
void CValveCalibrationSelectValveDialog::RunValve(int valve) {
  const bool tilt = valve == kTiltOrRightValve;
  std::optional<CSensorPlan> plan;
  if (m_machine.m_bTwoLift) {
    plan = Plans().m_slope;
  } else {
    const CSensorPlans plans = Plans();
    // Tilt is measured as blade slope and lift as blade pitch.
    plan = tilt ? plans.m_slope : plans.m_pitch;
    if (plan) {
      m_nBefore = plan->m_nBefore;
      m_nAfter = plan->m_nAfter;
    }
    if (m_nBefore != 0) {
      CValveCalibrationMountKV83Dialog mount(m_nBefore, this);
      const INT_PTR result = mount.DoModal();
      if (result == 3) return;
      if (result != IDOK) return ClearModes();
      PublishConfigurationChange(kMountingChange, static_cast<unsigned>(m_nBefore));
    }
    // The second reading supplies the device and its orientation. The page for putting the sensor
    // back still comes from the first plan.
    const CSensorPlans after = Plans();
    plan = tilt ? after.m_slope : after.m_pitch;
    if (!plan) {
      const CWizardServices services = Services();
      const int device = tilt ? kSlopeSensor : kPitchSensor;
      // If the software is not accepted, or there is no hook to ask, the firmware error is shown;
      // otherwise the sensor counts as not connected.
      const bool firmware = !(services.m_isSoftwareAcceptable && services.m_isSoftwareAcceptable(device));
      if (tilt)
        firmware ? calibration::ShowSlopeSensorFirmwareError(false)
                 : calibration::ShowSlopeSensorConnectionError(false);
      else
        firmware ? calibration::ShowPitchSensorFirmwareError(false)
                 : calibration::ShowPitchSensorConnectionError(false);
      return CloseWithCancel();
    }
  }
  if (!plan) {
    calibration::ShowSlopeSensorConnectionError(false);
    return CloseWithCancel();
  }
  // Remembered so that OnCancel can switch this sensor back to its normal orientation.
  m_nChosenSensor = plan->m_nDevice;
  PublishSensorRequest(plan->m_nDevice, plan->m_bTurned);
  if (m_machine.m_bMilling) {
    CValveCalibrationTippingWarningDialog warning(this);
    if (warning.DoModal() != IDOK) return;
  }
  // Both start as kNoValue, and the run page takes a pivot that is still kNoValue to mean that
  // there is no pivot distance.
  double range = kNoValue, pivot = kNoValue;
  const CWizardServices services = Services();
  int limits = 0;
  if (services.m_runLimits) {
    limits = services.m_runLimits(valve, plan->m_nDevice, this, &range, &pivot);
  } else {
    CValveCalibrationDefineLimitsDialog page(valve, plan->m_nDevice, this);
    limits = static_cast<int>(page.DoModal());
    range = page.GetRange();
    pivot = page.GetPivotDistance();
  }
  if (limits == 3) return;
  if (limits == IDOK) {
    CValveCalibrationDialog run(m_machine, valve, plan->m_nDevice, range, pivot, this);
    if (run.DoModal() == 3) return;
  }
  // Also reached when the limits page was cancelled, so the sensor is put back then too. Two-lift
  // machines keep their mounting for the next valve and restore it when the valve page is
  // cancelled.
  if (!m_machine.m_bTwoLift) RestoreMounting();
}

// The result of the page is not looked at: the normal mounting is announced and the modes are
// cleared however it was closed.
void CValveCalibrationSelectValveDialog::RestoreMounting() {
  if (m_nAfter != 0) {
    CValveCalibrationMountKV83Dialog mount(m_nAfter, this);
    mount.DoModal();
    PublishConfigurationChange(kMountingChange, 0);
  }
  ClearModes();
}

void CValveCalibrationSelectValveDialog::OnCancel() {
  // While a valve is being run, its nested pages own the flow, so a cancel of this page is
  // ignored.
  if (m_bInOK) return;
  if (m_nChosenSensor != kNoSensor) PublishSensorRequest(m_nChosenSensor, false);
  RestoreMounting();
  CloseWithCancel();
}

// ---- Mount ------------------------------------------------------------------------------------

CValveCalibrationMountKV83Dialog::CValveCalibrationMountKV83Dialog(int mode, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_nMode(mode) {}

void CValveCalibrationMountKV83Dialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kPicture, m_picture);
}

void CValveCalibrationMountKV83Dialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  const CMountTexts texts = GetMountTexts(m_nMode);
  ::SetDlgItemText(m_hWnd, kHeading, texts.m_strHeading.c_str());
  SetEmphasisFont(m_hWnd, kHeading);
  ::SetDlgItemText(m_hWnd, kInstruction, texts.m_strInstruction.c_str());
  if (texts.m_nPicture) m_picture.SetBitmap(texts.m_nPicture);
}

// Closes as soon as either sensor answers, whatever the mode, because the caller works out
// afterwards which one to use. Otherwise the error for the wanted direction is shown and the page
// stays open for another try.
void CValveCalibrationMountKV83Dialog::OnOK() {
  if (DeviceOk(kSlopeSensor) || DeviceOk(kPitchSensor)) return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
  if (m_nMode == 2 || m_nMode == 3 || m_nMode == 5)
    calibration::ShowPitchSensorConnectionError(false);
  else
    calibration::ShowSlopeSensorConnectionError(false);
}

// ---- Tipping warning --------------------------------------------------------------------------

CValveCalibrationTippingWarningDialog::CValveCalibrationTippingWarningDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {}

void CValveCalibrationTippingWarningDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  SetNextKey(GetSoftkeyButtons(), kNextKey, kNextBitmap);
}

void CValveCalibrationTippingWarningDialog::SoftkeyReleased(int index) {
  // The other keys do nothing here, as they are not passed on to the base class.
  if (index == kNextKey) CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

// ---- Run page ---------------------------------------------------------------------------------

CValveCalibrationDialog::CValveCalibrationDialog(const CWizardMachine& machine, int valveCode, int sensor, double range,
                                                 double pivot, CWnd* parent)
    : CSubscribingDialog(kDialogId, parent),
      m_machine(machine),
      m_nValve(valveCode),
      m_nSensor(sensor),
      m_dRange(range),
      m_dPivot(pivot),
      m_strCaption(GetValveName(machine, valveCode) + " Valve Calibration") {}

// Repeats the clean-up of OnBeforeDestroy. That is harmless, since CancelRequest returns when
// there is no request and the two flags are cleared once their state has been undone.
CValveCalibrationDialog::~CValveCalibrationDialog() {
  CancelRequest();
  m_pTimer.reset();
  if (m_bAttached) AttachStatusWindows(3, nullptr);
  if (m_bStatusSet) SetValveCalibrationStatus(kClearStatus);
}

void CValveCalibrationDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  ::PostMessage(m_hWnd, kInitialise, 0, 0);
}

void CValveCalibrationDialog::OnBeforeDestroy() {
  CancelRequest();
  m_pTimer.reset();
  if (m_bAttached) AttachStatusWindows(3, nullptr);
  m_bAttached = false;
  if (m_bStatusSet) SetValveCalibrationStatus(kClearStatus);
  m_bStatusSet = false;
  CSubscribingDialog::OnBeforeDestroy();
}

void CValveCalibrationDialog::OnShutdown() {
  CancelRequest();
  m_pTimer.reset();
  CSubscribingDialog::OnShutdown();
}

// The single way to close the page. m_bEnded lets the first result win and makes ProcessMessage
// and OnCancel ignore whatever arrives later. Any result other than IDOK closes the page as
// cancelled.
void CValveCalibrationDialog::EndPage(int result) {
  if (m_bEnded) return;
  m_bEnded = true;
  m_pTimer.reset();
  if (result == IDOK)
    CSubscribingDialog::OnOK();
  else
    CSubscribingDialog::OnCancel();
}

// Cancels without waiting: once the pointer is dropped, ProcessMessage no longer accepts an
// answer. OnCancel keeps the pointer instead, because it needs the module's answer.
void CValveCalibrationDialog::CancelRequest() {
  if (!m_pRequest) return;
  PublishRequestUpdate(kCancelUpdate, m_pRequest);
  m_pRequest.reset();
}

LRESULT CValveCalibrationDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kInitialise) {
    Initialise();
    return 0;
  }
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    // A module that never answers the cancel: the request's time-out has passed by now.
    if (m_bCancelling && GetCurrentTickCount() - m_dwCancelStart >= kCancelWaitMs) {
      Log(eTraceWarning, "Valve Calibration - no answer to the cancel; given up");
      Finish(2);
    }
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

// Runs the checks and the safety warning, prepares the texts and asks for Auto before Start
// publishes the request. Leaving at any of these steps means that no calibration was requested.
void CValveCalibrationDialog::Initialise() {
  if (ShowValveModuleErrorIfMissing()) return EndPage(IDCANCEL);
  const int answer = ShowValveSafetyWarning(m_machine.m_bMilling);
  if (answer == 3) return;
  if (answer != IDOK) return EndPage(IDCANCEL);
  ::SendDlgItemMessage(m_hWnd, kProgress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  ::SendDlgItemMessage(m_hWnd, kProgress, PBM_SETPOS, 0, 0);
  SetCaption(*this, m_strCaption);
  if (CWnd* sheet = GetSheet(); sheet && sheet->m_hWnd) SetCaption(*sheet, m_strCaption);
  std::string name = GetValveName(m_machine, m_nValve);
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ::SetDlgItemText(m_hWnd, kStatus, ("Calibrating " + name + " valve. Please wait ...").c_str());
  ::SetDlgItemText(m_hWnd, kHint, "Switch to Manual to cancel.");
  SetEmphasisFont(m_hWnd, kHint);
  ShowPercent(0);
  // Left gives side 0 and Right gives 1; Lift and Tilt both give 3.
  int side = 3;
  if (m_machine.m_bTwoLift && !m_machine.m_bDozerKind) side = m_nValve == kLiftOrLeftValve ? 0 : 1;
  if (m_machine.m_bDozerKind || m_machine.m_bTwoLift) {
    // Noted in its own flag, apart from m_bAttached, because a machine that is neither a dozer nor
    // two-lift attaches the windows but sets no status.
    SetValveCalibrationStatus(side);
    m_bStatusSet = true;
  }
  CWnd* sheet = GetSheet();
  AttachStatusWindows(side, sheet);
  m_bAttached = true;
  for (;;) {
    const int confirm = ShowMessageBoxStrings(
        "Confirm " + m_strCaption, "Ensure that the Auto / Manual switch is in the Auto position.", kWhatToDoOkOrEsc);
    if (confirm == 3) return;
    // Esc ends the page as done, so that the valve page still restores the sensor mounting.
    if (confirm != IDOK) return EndPage(IDOK);
    const unsigned inAuto = ControlsState(3);
    // Asks again until the switch is in Auto. A two-lift machine needs the bit of the valve being
    // calibrated: with just Left in Auto, calibrating Right gives 0 and the box returns. Elsewhere
    // any bit will do.
    if (m_machine.m_bTwoLift ? (inAuto & static_cast<unsigned>(m_nValve)) != 0 : inAuto != 0) break;
  }
  Start();
}

void CValveCalibrationDialog::Start() {
  AttachStatusWindows(3, GetSheet());
  const std::string name = GetValveName(m_machine, m_nValve);
  if (m_dPivot != kNoValue)
    Log(eTraceInfo, "Valve Calibration - Initiating calibration (%s valve): Range: %.15lg, Pivot distance: %.15lg",
        name.c_str(), m_dRange, m_dPivot);
  else
    Log(eTraceInfo, "Valve Calibration - Initiating calibration (%s valve): Range: %.15lg", name.c_str(), m_dRange);
  // Stored before it is published, so that even an immediate answer finds the id to match. The
  // same object is later used to cancel.
  m_pRequest =
      std::make_shared<const CCANCalibrateValveRequest>(static_cast<BYTE>(m_nValve), m_nSensor, m_dRange, m_dPivot);
  PublishSharedRequest(m_pRequest);
}

// The bar is held at 100 but the text is not: 120 would show "120 %" with a full bar and
// "Finished!".
void CValveCalibrationDialog::ShowPercent(unsigned percent) {
  char text[16];
  std::snprintf(text, sizeof text, "%u %%", percent);
  ::SetDlgItemText(m_hWnd, kPercent, text);
  ::SendDlgItemMessage(m_hWnd, kProgress, PBM_SETPOS, percent > 100 ? 100 : percent, 0);
  ::SetDlgItemText(m_hWnd, kStage, GetStageText(percent));
}

void CValveCalibrationDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Drops answers to other requests, and also late ones, since m_pRequest is empty once the
  // request was answered or cancelled for good.
  if (!response || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId() || m_bEnded) return;
  const auto* progress = dynamic_cast<const CCANProgressResponse*>(response.get());
  // Progress is sorted out before the range check, which accepts just the final results. While
  // cancelling it is ignored, so that it does not overwrite "Canceling ...".
  if (response->m_lStatus == kProgressResult) {
    if (m_bCancelling) return;
    if (progress) {
      m_nPercent = progress->m_dwProgress;
      ShowPercent(m_nPercent);
    }
    return;
  }
  // Finish uses the status as an index into four texts, so anything outside 0 to 3 must stop here.
  // The request stays open and a later answer can still end it.
  if (response->m_lStatus < 0 || response->m_lStatus > 3) {
    Log(eTraceError, "CValveCalibrationDialog::OnCANResponseMessage - unknown error");
    return;
  }
  Finish(response->m_lStatus);
}

// Called with a status of 0 to 3 from ProcessMessage, or with 2 when the wait for a cancel runs
// out. The request, the flags and the timer are reset before a message box opens, because the box
// pumps messages and a timer tick could otherwise lead back here.
void CValveCalibrationDialog::Finish(LONG result) {
  m_pRequest.reset();  // answered: nothing to cancel any more
  if (result == 0) ShowPercent(100);
  switch (result) {
    case 0: Log(eTraceInfo, "Valve calibration - Successful"); break;
    case 1: Log(eTraceInfo, "Valve calibration - Failed at %u%%", m_nPercent); break;
    case 2: Log(eTraceInfo, "Valve calibration - Cancelled at %u%%", m_nPercent); break;
    default: Log(eTraceInfo, "Valve calibration - Timed out at %u%%", m_nPercent); break;
  }
  // Copied before the reset below. Once the operator has asked to cancel, any result takes the
  // cancelled path, and no change of calibrations is published.
  const bool cancelled = m_bCancelling;
  m_bCancelling = false;
  m_nPercent = 0;
  m_pTimer.reset();
  if (cancelled) {
    // The module has stopped: the controls leave calibration mode before the wizard says so.
    PublishSimpleUIEvent(kSetupMode, 0);
    const int answer = ShowMessageBoxStrings(m_strCaption, "Valve calibration canceled.", kWhatToDoOk);
    if (answer != 3) EndPage(answer == IDOK ? IDOK : IDCANCEL);
    return;
  }
  static const char* const kTexts[] = {"Valve calibration successful", "Valve calibration failed.",
                                       "Valve calibration canceled.", "Valve calibration timed out."};
  if (result == 0) PublishSimpleUIEvent(kCalibrationsChanged, 0);
  const int answer = ShowMessageBoxStrings(m_strCaption, kTexts[result], kWhatToDoOk);
  if (answer == 3) return;
  EndPage(result == 0 ? IDOK : answer);
}

// Has three cases. A second cancel, or one after the end, is ignored; with no request open the
// page just reports and closes; with one open it asks the module to stop and leaves the closing to
// Finish.
void CValveCalibrationDialog::OnCancel() {
  if (m_bCancelling || m_bEnded) return;
  if (!m_pRequest) {
    const int answer = ShowMessageBoxStrings(m_strCaption, "Valve calibration canceled.", kWhatToDoOk);
    if (answer != 3) EndPage(answer == IDOK ? IDOK : IDCANCEL);
    return;
  }
  // The module may still move the blade: stop it and wait for its answer (or the time-out)
  // before the page says it is cancelled.
  PublishRequestUpdate(kCancelUpdate, m_pRequest);
  Log(eTraceInfo, "Valve Calibration - canceling calibration.");
  m_bCancelling = true;
  m_dwCancelStart = GetCurrentTickCount();
  ::SetDlgItemText(m_hWnd, kStage, "Canceling ...");
  // Drives the check in WindowProc, which calls Finish with 2 once kCancelWaitMs has passed
  // without an answer.
  m_pTimer = StartWindowTimer(m_hWnd, kTimerMs, true);
}

}  // namespace valves
