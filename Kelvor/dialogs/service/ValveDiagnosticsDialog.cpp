/*
 * Lets the operator drive the hydraulic valves by hand, one at a time, for as long as a softkey is
 * held. A message posted after creation starts Initialise, which asks the safety question, labels
 * the keys, starts the timer and finally sets m_bReady. A key press turns the slider's position
 * into a drive command, kept in m_entry and published. Release, another key, lost focus, automatic
 * control and closing all end it through StopDrive, which uses m_entry to address the same valve.
 * The exit handlers go through Halt, which may run more than once.
 */
#include "Kelvor/dialogs/service/ValveDiagnosticsDialog.h"

#include <algorithm>
#include <cstdio>

#include "Kelvor/dialogs/valves/HeldValveDrive.h"
#include "Kelvor/dialogs/valves/ValveCalibrationWizard.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineCodes.h"

namespace service {

namespace {

// Posted by the dialog to itself and handled in WindowProc.
constexpr UINT kInitialise = WM_APP + 67;
// The controls state of a towed scraper with one receiver that has its tilt valve.
constexpr unsigned kTowedScraperTiltState = 5;

// Types offered one Raise and Lower pair plus a tilt pair, instead of separate pairs for left and
// right.
bool IsSingleLiftType(int type) { return type == eDozer || type == eRubberTyreDozer || type == eKWOBLTTT; }

// Takes integers only, so a format may use at most three integer fields; messages with a text
// argument call the trace function directly.
void Log(const char* format, int a, int b = 0, int c = 0) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, format, a, b, c);
}

}  // namespace

// Maps the slider's 0 to 100 onto a drive of 0 to 250, rounding down: 50 gives 125 and 33 gives 82
// (165 / 2). Multiplying before dividing keeps the half steps. Positions outside the range are
// clamped.
int ValveDiagnosticsLevel(int position) {
  return std::clamp(static_cast<int>(std::clamp(position, 0, 100) * 5 / 2), 0, 250);
}

// Chooses the six captions from the machine type. An empty caption means the key is not offered,
// and the three set flags tell which status windows go with the pairs.
SValveDiagnosticsKeys ReadValveDiagnosticsKeys() {
  SValveDiagnosticsKeys keys;
  const int type = ReadMachineType();
  const bool singleReceiverScraper = type == eTowedScraper && IsSingleGNSS();
  if (IsSingleLiftType(type) || singleReceiverScraper) {
    keys.m_captions[0] = "Raise";
    keys.m_captions[1] = "Lower";
    keys.m_bLeftSet = true;
    // A towed scraper gets the tilt pair in this one controls state; the single-lift types get it
    // regardless.
    if (IsSingleLiftType(type) || QueryControlsState(0) == kTowedScraperTiltState) {
      keys.m_captions[2] = "Tilt Down\nto Left";
      keys.m_captions[3] = "Tilt Down\nto Right";
      keys.m_bRightSet = true;
    }
    keys.m_instruction = "Manually raise the blade to a safe height before testing the valve connections.";
  } else if (type != eExcavator && type != eBackhoeLoader) {
    keys.m_captions[0] = "Raise\nLeft";
    keys.m_captions[1] = "Lower\nLeft";
    keys.m_captions[2] = "Raise\nRight";
    keys.m_captions[3] = "Lower\nRight";
    keys.m_bLeftSet = keys.m_bRightSet = true;
    // The sideways pair needs both active automatic control and a 3D guidance method.
    if (IsAutoControlActive() && CVerticalGuidanceSettings().Is3DGuidanceMethod()) {
      keys.m_captions[4] = "Move\nLeft";
      keys.m_captions[5] = "Move\nRight";
      keys.m_bAuxSet = true;
    }
    keys.m_instruction = type == eMillerPlaner
                             ? "Manually raise the drum to a safe height before testing the valve connections."
                             : "Manually raise the blade to a safe height before testing the valve connections.";
  }
  // For excavators and backhoe loaders nothing has been filled in, so all six keys stay without
  // function.
  return keys;
}

CValveDiagnosticsDialog::CValveDiagnosticsDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {
  namespace C = regid::Controls;
  m_dwTimeoutMs = ReadULong(ESection::eControls, C::ValveDriveTestTimeout);
  // Valve numbers are read for the programmable module alone; with another module the members keep
  // their initial values. The auxiliary valve has its own module setting and is decided
  // separately.
  if (ReadByte(ESection::eControls, C::ValveModule) == kProgrammableValveModule) {
    m_nLeftValve = ReadByte(ESection::eControls, C::LeftProgrammableValveNumber);
    m_nRightValve = ReadByte(ESection::eControls, C::RightProgrammableValveNumber);
  }
  if (ReadByte(ESection::eControls, C::AuxValveModule) == kProgrammableValveModule)
    m_nAuxValve = ReadByte(ESection::eControls, C::AuxProgrammableValveNumber);
}

// Last resort for a dialog destroyed without passing one of the exit handlers.
CValveDiagnosticsDialog::~CValveDiagnosticsDialog() { Halt(); }

// Can be called repeatedly: StopDrive returns when nothing is driven, and the flag lets the status
// windows be detached once. The timer goes first so that no tick follows.
void CValveDiagnosticsDialog::Halt() {
  m_pTimer.reset();
  StopDrive("dialog closed");
  if (m_bStatusWindowsAttached) {
    m_bStatusWindowsAttached = false;
    valves::AttachWizardStatusWindows(3, nullptr);
  }
}

void CValveDiagnosticsDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kSlider, m_slider);
}

void CValveDiagnosticsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  // The safety question goes up once the dialog is on the screen.
  ::PostMessage(m_hWnd, kInitialise, 0, 0);
}

void CValveDiagnosticsDialog::Initialise() {
  const int answer = ShowMessageBoxStrings(
      "Safety Warning", "WARNING: Proceeding will enable direct control of the hydraulic valves using the softkeys.",
      "Press OK to continue, or press Esc to cancel.");
  // The base class is called directly because nothing needs halting yet: no timer runs and no
  // valve is driven.
  if (answer == IDCANCEL) return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
  // Leaves m_bReady false, so the softkeys drive nothing.
  if (answer == 3) return;

  char seconds[32];
  // The timeout is in milliseconds and shown in seconds with one decimal: 2500 becomes "2.5".
  std::snprintf(seconds, sizeof seconds, "%0.1f", static_cast<double>(m_dwTimeoutMs) / 1000.0);
  char text[512] = {};
  ::GetDlgItemText(m_hWnd, kTimeoutText, text, sizeof text);
  std::string instruction = text;
  // Replaces the first "%1"; a text without the marker is put back as it was.
  if (const size_t at = instruction.find("%1"); at != std::string::npos) instruction.replace(at, 2, seconds);
  ::SetDlgItemText(m_hWnd, kTimeoutText, instruction.c_str());

  const SValveDiagnosticsKeys keys = ReadValveDiagnosticsKeys();
  if (CSoftkeyButtonArray* buttons = GetSoftkeyButtons())
    for (int i = 0; i < 6; ++i)
      if (std::shared_ptr<CQM_SoftkeyButton> button = buttons->GetButton(i)) button->SetCaption(keys.m_captions[i], 0);
  // SoftkeyPressed checks this table, so a key without a caption stays dead even if its button can
  // be pressed.
  for (int i = 0; i < 6; ++i) m_abOffered[i] = !keys.m_captions[i].empty();
  m_bAuxKeys = keys.m_bAuxSet;
  if (!keys.m_instruction.empty()) ::SetDlgItemText(m_hWnd, kInstruction, keys.m_instruction.c_str());

  // The range comes before the position, so that 100 is valid when it is set. The test thus starts
  // at full drive, 250, until the operator lowers the slider.
  m_slider.SetRange(0, 100, TRUE);
  m_slider.SetPos(100);
  // The same timer refreshes the slider's number and watches for reasons to stop a running drive.
  m_pTimer = StartWindowTimer(m_hWnd, kTimerMs, true);
  ShowSliderValue();

  namespace C = regid::Controls;
  const int type = ReadMachineType();
  const int module = ReadByte(ESection::eControls, C::ValveModule);
  const bool autoManualSwitch =
      (module == 4 || module == 8) && IsControlAllowedByConfiguration() && type != eExcavator && type != eBackhoeLoader;
  // The switch reminder and the status windows belong together: where the condition fails, the
  // reminder is hidden and no windows are attached.
  if (autoManualSwitch) {
    ::SetDlgItemText(m_hWnd, kSwitchReminder, "Ensure that the Auto / Manual switch is in the Auto position.");
    CWnd* sheet = GetSheet();
    if (keys.m_bLeftSet) valves::AttachWizardStatusWindows(0, sheet);
    if (keys.m_bRightSet) valves::AttachWizardStatusWindows(1, sheet);
    if (keys.m_bAuxSet) valves::AttachWizardStatusWindows(2, sheet);
    // Remembers whether there is anything for Halt to detach.
    m_bStatusWindowsAttached = keys.m_bLeftSet || keys.m_bRightSet || keys.m_bAuxSet;
  } else if (HWND reminder = ::GetDlgItem(m_hWnd, kSwitchReminder)) {
    ::ShowWindow(reminder, SW_HIDE);
  }
  // Set last, so a key pressed during the question or the set-up drives nothing.
  m_bReady = true;
}

void CValveDiagnosticsDialog::ShowSliderValue() {
  // The slider has no window until data exchange has attached it.
  if (!m_slider.m_hWnd) return;
  ::SetDlgItemText(m_hWnd, kSliderValue, std::to_string(m_slider.GetPos()).c_str());
}

bool CValveDiagnosticsDialog::HasFocus() const {
  // The sheet is the active window only while nothing (a box, another window) is in front of it.
  const CWnd* sheet = GetSheet();
  return sheet && sheet->m_hWnd && ::GetActiveWindow() == sheet->m_hWnd;
}

void CValveDiagnosticsDialog::StopDrive(const char* why) {
  if (!IsDriving()) return;
  // The copy keeps the valve and direction of the running command and changes its drive to zero,
  // so the stop reaches the valve that was started.
  CValveDriveEntry stop = m_entry;
  stop.m_nDrive = 0;
  // Cleared before publishing, so that a call arriving during the publish finds nothing left to
  // stop.
  m_entry = CValveDriveEntry{0, 1, 0, 0};
  valves::PublishValveDrive(stop, 0);
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Valve diagnostics: valve %d stopped (%s)",
                     int(stop.m_nValve), why);
}

void CValveDiagnosticsDialog::SoftkeyPressed(int index) {
  // A second key stops the first valve before anything else.
  StopDrive("another key");
  // Comes after the stop, so even a key that is not offered ends the running drive. The index is
  // checked before it is used in the table.
  if (!m_bReady || index < 0 || index > 5 || !m_abOffered[static_cast<size_t>(index)]) return;
  // While automatic control is engaged the key is logged but no command goes out.
  if (IsControlsEngaged()) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                       "Valve diagnostics: automatic control engaged, key %d sends nothing", index + 1);
    return;
  }
  // Without a slider window the level is zero, not full drive. The level is taken once at the
  // press; moving the slider later does not change a running command.
  const int level = ValveDiagnosticsLevel(m_slider.m_hWnd ? m_slider.GetPos() : 0);
  int valve = 0, direction = 1;
  switch (index) {
    case 0: valve = m_nLeftValve, direction = 1; break;
    case 1: valve = m_nLeftValve, direction = 2; break;
    case 2: valve = m_nRightValve, direction = 1; break;
    case 3: valve = m_nRightValve, direction = 2; break;
    // The sideways pair runs the other way round from the lift pairs: its first key uses direction
    // 2 and its second direction 1.
    case 4: valve = m_bAuxKeys ? m_nAuxValve : 0, direction = 2; break;
    case 5: valve = m_bAuxKeys ? m_nAuxValve : 0, direction = 1; break;
    default: break;
  }
  // Zero means there is no valve to drive, as for the auxiliary keys when that pair is not
  // offered.
  if (valve == 0) return;
  const CValveCommand command = MakeValveCommand(valve, direction, static_cast<BYTE>(level));
  // Filled from the finished command rather than from the inputs, so a later stop carries the same
  // valve and direction that were sent.
  m_entry = CValveDriveEntry{command.m_bValve, command.m_bDirection, command.m_bValue, 0};
  Log("Valve diagnostics: valve %d direction %d drive %d", m_entry.m_nValve, m_entry.m_nDirection, m_entry.m_nDrive);
  // The timeout travels with the command; it is the same figure the operator reads in the
  // instruction text.
  valves::PublishValveDrive(m_entry, m_dwTimeoutMs);
}

// The index does not matter: with two keys held, releasing the first also stops the valve of the
// second.
void CValveDiagnosticsDialog::SoftkeyReleased(int /*index*/) { StopDrive("key released"); }

LRESULT CValveDiagnosticsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kInitialise) {
    Initialise();
    return 0;
  }
  // Ticks of other timers fall through to the base class.
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    ShowSliderValue();
    // A box or window in front eats the key's release; automatic control takes the valves.
    if (IsDriving() && !HasFocus()) StopDrive("dialog lost the focus");
    // Asks again whether a valve is driven, because the focus check may just have stopped it.
    if (IsDriving() && IsControlsEngaged()) StopDrive("automatic control engaged");
    return 0;
  }
  // Stops the valve before the base class decides what the close request leads to; the message is
  // still passed on.
  if (message == WM_CLOSE) StopDrive("window closed");
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CValveDiagnosticsDialog::OnOK() {
  // Comes before the base class so that the valve is stopped and the status windows are detached
  // while the dialog still exists. The other exit handlers keep the same order.
  Halt();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CValveDiagnosticsDialog::OnCancel() {
  Halt();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

void CValveDiagnosticsDialog::OnBeforeDestroy() {
  // Covers a window destroyed without OK or Cancel; after either of those Halt finds nothing left
  // to do.
  Halt();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

void CValveDiagnosticsDialog::OnShutdown() {
  Halt();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnShutdown();
}

// Returns once the dialog has closed; its destructor then runs Halt a final time.
void RunValveDiagnostics(CWnd* parent) {
  CValveDiagnosticsDialog dialog(parent);
  dialog.DoModal();
}

}  // namespace service
