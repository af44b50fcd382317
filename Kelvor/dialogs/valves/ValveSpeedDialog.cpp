/*
 * Turns slider positions into stored valve gains and back, lists the valves a machine offers, and
 * runs the page that tunes one of them. The select page stores a kind code with its rows and
 * passes the chosen one to the speed page, which looks the kind up in a fixed table for its
 * caption, picture, key slot and valve code. While the speed page is open, a timer tick reads the
 * slider, writes changed slots to the settings store and refreshes the display. Three arrays of
 * slider values (opening, current, written) drive this: the tick compares current with written,
 * and Cancel compares current with opening. The closing paths all go through LeaveTestMode, which
 * does its work once.
 */
#include "Kelvor/dialogs/valves/ValveSpeedDialog.h"

#include <algorithm>
#include <cmath>

#include "Kelvor/dialogs/valves/ValveCalibrationWizard.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "devices/framework/AutoManualSwitchState.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"

namespace valves {

namespace {

constexpr int kNoSource = 0;

void Log(int level, const char* text) { WriteCategoryTrace(GetDefaultTraceCategory(), level, "%s", text); }

struct SKind {
  int kind;
  const char* caption;
  int picture;
  UINT bitmap;
  int key;
  int valve;
};
// The key column is a slot from 0 to 2 in the array from GetValveSpeedKeys, and the valve column
// is the code published with the enter event. Lift and Left share slot 0 and valve 4, Tilt and
// Right share slot 1 and valve 1, Sideshift and Slope share slot 2 and valve 2, so the machine
// type decides which stored gain a slot means.
constexpr SKind kKinds[] = {
    {eSpeedLift, "Lift Valve Speed", 390, 229, 0, 4},           {eSpeedTilt, "Tilt Valve Speed", 389, 228, 1, 1},
    {eSpeedLeft, "Left Valve Speed", 398, 252, 0, 4},           {eSpeedRight, "Right Valve Speed", 397, 251, 1, 1},
    {eSpeedSideshift, "Sideshift Valve Speed", 407, 253, 2, 2}, {eSpeedSlope, "Slope (2D)", 389, 228, 2, 2},
};
// An unknown kind falls back to the first row, the lift valve, so callers can use the returned
// reference without a check.
const SKind& Kind(int kind) {
  for (const SKind& k : kKinds)
    if (k.kind == kind) return k;
  return kKinds[0];
}

// A towed scraper counts as a dozer type here when its mast sensor is a single GNSS; with another
// mast sensor it gets the left and right keys.
bool DozerTypes() {
  const int type = ReadMachineType();
  return IsDozerFamilyType(type) || (type == eTowedScraper && GetMastSensorType() == eSingleGNSS);
}

// A missing key reads as 0.0, which GainToSlider shows as position 0.
double ReadGain(const std::string& name) {
  store::CKeyID<double> key;
  return key.Find(store::GetAppSettings(), name) ? key.GetValue() : 0.0;
}

int ReadFocus() { return ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus); }

}  // namespace

double SliderToGain(int value) {
  // Zero is a special case: without it the formula would give 0.5 cubed, 0.125, and the slider
  // could never stop the valve gain at 0. Position 1 already gives 0.51 cubed, 0.132651.
  if (value <= 0) return 0.0;
  const double base = value / 100.0 + 0.5;
  return base * base * base;
}

int GainToSlider(double gain) {
  // Written as a negated comparison so that NaN also ends up at 0, along with zero and negative
  // gains.
  if (!(gain > 0)) return 0;
  const long value = std::lround((std::cbrt(gain) - 0.5) * 100.0);
  // Gains outside the slider's span stick at its ends: 10.0 has a cube root of about 2.154, which
  // gives 165 and is cut to 100, while a gain of 0.125 or less gives 0.
  return static_cast<int>(std::clamp<long>(value, 0, 100));
}

std::array<std::string, 3> GetValveSpeedKeys(bool method3D, bool dozerTypes) {
  if (method3D && dozerTypes)
    return {"Machine.Controls.LiftValveSpeed_3D", "Machine.Controls.TiltValveSpeed_3D",
            "Machine.Controls.AuxValveSpeed_3D"};
  if (method3D)
    return {"Machine.Controls.LeftValveSpeed_3D", "Machine.Controls.RightValveSpeed_3D",
            "Machine.Controls.AuxValveSpeed_3D"};
  // In 2D on dozer types the second and third slots name the same key. A change in one slot leaves
  // the other slot's number as it was, which does no harm in WriteChanged because a slot is
  // compared with its own last written value.
  if (dozerTypes)
    return {"Machine.GNC.GlobalMasterGainLift", "Machine.GNC.GlobalMasterGainTilt", "Machine.GNC.GlobalMasterGainTilt"};
  return {"Machine.GNC.GlobalMasterGainLeft", "Machine.GNC.GlobalMasterGainRight", "Machine.GNC.GlobalMasterGainTilt"};
}

CValveSpeedFacts ReadValveSpeedFacts() {
  CValveSpeedFacts facts;
  const CWizardMachine machine = ReadWizardMachine();
  facts.m_bDozerTypes = DozerTypes();
  facts.m_bTwoLift = machine.m_bTwoLift;
  facts.m_bMilling = machine.m_bMilling;
  facts.m_b3DSystem = Is3DSystem();
  facts.m_bSideshiftAuto = (QueryControlsState(0) & kSideshiftValve) != 0;
  facts.m_bCrossSlopeSensor = IsUsingBladeCrossSlopeSensor();
  return facts;
}

// Dozer types take precedence over two-lift machines, and a machine that is neither gets an empty
// list. Side-shift appears in 3D and slope in 2D, so the two never show together.
std::vector<std::pair<std::string, int>> GetValveSpeedRows(const CValveSpeedFacts& f) {
  const std::string system = f.m_b3DSystem ? " (3D)" : " (2D)";
  std::vector<std::pair<std::string, int>> rows;
  if (f.m_bDozerTypes) {
    rows = {{"Lift" + system, eSpeedLift}, {"Tilt" + system, eSpeedTilt}};
  } else if (f.m_bTwoLift) {
    rows = {{"Left" + system, eSpeedLeft}, {"Right" + system, eSpeedRight}};
    if (f.m_bSideshiftAuto && f.m_b3DSystem)
      rows.push_back({f.m_bMilling ? "Horizontal" : "Sideshift", eSpeedSideshift});
    if (f.m_bCrossSlopeSensor && !f.m_b3DSystem) rows.push_back({"Slope (2D)", eSpeedSlope});
  }
  return rows;
}

// ---- Select valve -----------------------------------------------------------------------------

CValveSpeedSelectValveDialog::CValveSpeedSelectValveDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {}

void CValveSpeedSelectValveDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CValveSpeedSelectValveDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_rows = GetValveSpeedRows(ReadValveSpeedFacts());
  // The kind is attached to the index AddString returns, so OnOK finds the right valve from the
  // selected row without relying on the order of m_rows.
  for (const auto& [label, kind] : m_rows)
    m_list.SetItemData(m_list.AddString(label.c_str()), static_cast<DWORD>(kind));
  // With no rows there is no selection, GetCurSel then gives a negative index, and OnOK returns
  // without opening a page.
  if (!m_rows.empty()) m_list.SetCurSel(0);
  m_list.SetFocus();
}

void CValveSpeedSelectValveDialog::OnOK() {
  const int row = m_list.GetCurSel();
  if (row < 0) return;
  // The list stays open afterwards.
  CValveSpeedDialog dialog(static_cast<int>(m_list.GetItemData(row)), this);
  dialog.DoModal();
}

// ---- Valve speed ------------------------------------------------------------------------------

CValveSpeedDialog::CValveSpeedDialog(int kind, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_nKind(kind) {}

CValveSpeedDialog::~CValveSpeedDialog() { LeaveTestMode(); }

int CValveSpeedDialog::KeyIndex() const { return Kind(m_nKind).key; }

void CValveSpeedDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kSlider, m_slider);
}

void CValveSpeedDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  const CVerticalGuidanceSettings settings;
  // The method is taken once, at opening, and fixes the keys for the life of the page; the timer
  // tick asks for the method afresh when it decides on the 2D warning.
  m_b3D = settings.Is3DGuidanceMethod();
  m_bMilling = ReadMachineType() == eMillerPlaner;
  m_keys = GetValveSpeedKeys(m_b3D, DozerTypes());
  // All three arrays start equal, so opening the page writes nothing. A stored gain of 2.0 shows
  // as 76, and stays exactly 2.0 until the slider is moved.
  for (size_t i = 0; i < m_keys.size(); ++i)
    m_aOpening[i] = m_aCurrent[i] = m_aWritten[i] = GainToSlider(ReadGain(m_keys[i]));
  const SKind& kind = Kind(m_nKind);
  const std::string caption =
      m_nKind == eSpeedSideshift && m_bMilling ? std::string("Horizontal Valve Speed") : std::string(kind.caption);
  ::SetWindowText(m_hWnd, caption.c_str());
  if (CWnd* sheet = GetSheet(); sheet && sheet->m_hWnd) ::SetWindowText(sheet->m_hWnd, caption.c_str());
  for (int picture : {389, 390, 397, 398, 407})
    if (CWnd* item = GetDlgItem(picture)) item->ShowWindow(picture == kind.picture ? SW_SHOW : SW_HIDE);
  ::SetDlgItemText(m_hWnd, kInstruction,
                   m_b3D ? "Adjust the valve speed for the 3D system using the arrow keys. Press OK to accept."
                         : "Adjust the valve speed for the 2D system using the arrow keys. Press OK to accept.");
  m_slider.SetRange(0, 100, TRUE);
  ShowValue();
  // Outside 3D, or on a machine without blade control, m_nValve stays 0: the enter event then
  // carries 0 and the source swap below cannot happen.
  if (m_b3D && IsBladeControlMachine()) {
    AttachWizardStatusWindows(3, GetSheet());
    m_bAttached = true;
    m_nValve = kind.valve;
  }
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    if (m_nKind == eSpeedSideshift && (QueryControlsState(0) & kSideshiftValve))
      if (std::shared_ptr<CQM_SoftkeyButton> autos = keys->GetButton(kAutosKey))
        autos->SetCaption(m_bMilling ? "Horiz.\nAutos" : "Sideshift\nAutos", 0);
    if (std::shared_ptr<CQM_SoftkeyButton> reset = keys->GetButton(kDefaultKey))
      reset->SetCaption("Default\nSet 50", 0);
  }
  // Must be read before CycleBladeFocus below, since LeaveTestMode compares against it to decide
  // whether the focus has to be cycled back.
  m_nOpeningFocus = ReadFocus();
  const int left = settings.GetLeftSensorType(), right = settings.GetRightSensorType();
  // Valve 1 depends on the right source and valve 4 on the left. When that side has none, the two
  // sources trade places: testing valve 4 with left 0 and right 3 gives left 3 and right 0. Both
  // values are read beforehand so that the second write doesn't pick up the first.
  if ((m_nValve == 1 && right == kNoSource) || (m_nValve == 4 && left == kNoSource)) {
    CycleBladeFocus();
    store::CChangeSet changeSet;  // both sources in one revision
    settings.SetLeftSensorType(right, &changeSet);
    settings.SetRightSensorType(left, &changeSet);
    m_bSourcesSwapped = true;
  }
  // Published after the swap, so the test mode starts with the sources already in place.
  PublishSimpleUIEvent(kEnterTestMode, static_cast<unsigned>(m_nValve));
  m_bTestMode = m_bTestPublished = true;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceDebug, "Entered valve speed test mode, testing valve: %d",
                     m_nValve);
  m_pTimer = StartWindowTimer(m_hWnd, kTimerMs, true);
}

void CValveSpeedDialog::ShowValue() {
  const int value = m_aCurrent[static_cast<size_t>(KeyIndex())];
  if (m_slider.m_hWnd) m_slider.SetPos(value);
  ::SetDlgItemText(m_hWnd, kValue, std::to_string(value).c_str());
}

// Leaves the current value alone while the slider has no window, so that the closing paths can
// call it without losing a value.
void CValveSpeedDialog::ReadSlider() {
  if (m_slider.m_hWnd) m_aCurrent[static_cast<size_t>(KeyIndex())] = std::clamp(m_slider.GetPos(), 0, 100);
}

void CValveSpeedDialog::WriteValue(int index, int value) {
  store::CKeyID<double> key;
  // Returning before m_aWritten is updated leaves the slot marked as changed, so WriteChanged
  // tries again on the next tick.
  if (!key.Find(store::GetAppSettings(), m_keys[static_cast<size_t>(index)])) return;
  key.SetValue(SliderToGain(value), nullptr);
  m_aWritten[static_cast<size_t>(index)] = value;
}

void CValveSpeedDialog::WriteChanged() {
  // Only what the operator changed since the last write, so that each key is written once a step.
  for (int i = 0; i < 3; ++i)
    if (m_aCurrent[static_cast<size_t>(i)] != m_aWritten[static_cast<size_t>(i)])
      WriteValue(i, m_aCurrent[static_cast<size_t>(i)]);
}

LRESULT CValveSpeedDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    if (m_bTestMode && !CVerticalGuidanceSettings().Is3DGuidanceMethod()) {
      Log(eTraceDebug, "Valve speed : not 3D VG method for controls for lift valve");
      PublishSimpleUIEvent(kExitTestMode, 0);
      Log(eTraceDebug, "Exited valve speed test mode.");
      // Cleared before the box opens, because the box runs its own message loop and further ticks
      // would otherwise raise the warning again.
      m_bTestMode = false;
      ShowMessageBoxStrings("Valve Speed",
                            "WARNING: The valve cannot be tested with a 2D vertical guidance method. You can change "
                            "the valve speeds but will not be able to test the changes.",
                            "Press OK to continue.");
    }
    ReadSlider();
    WriteChanged();
    ShowValue();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CValveSpeedDialog::SoftkeyReleased(int index) {
  if (index == kAutosKey && m_nKind == eSpeedSideshift && (QueryControlsState(0) & kSideshiftValve)) {
    const DWORD now = GetCurrentTickCount();
    PublishTimeOfOperatorActivity(now);
    PublishToggleAutoManualSwitchState(kSideshiftSelector, now);
    // Tracks whether the presses so far add up to a switch: after two presses the flag is false
    // again and leaving sends no manual state.
    m_bAutosSwitched = !m_bAutosSwitched;
  } else if (index == kDefaultKey) {
    m_aCurrent[static_cast<size_t>(KeyIndex())] = 50;
  }
  // Moves the slider to the new value as well as the number. Without this the next tick would read
  // the old slider position and overwrite the 50 set by the default key.
  ShowValue();
}

// Runs from OnOK, OnCancel, OnBeforeDestroy, OnShutdown and the destructor, often several times
// for one page; m_bLeft is set first so that later calls return at once. The timer goes next, so
// no tick can write during the rest.
void CValveSpeedDialog::LeaveTestMode() {
  if (m_bLeft) return;
  m_bLeft = true;
  m_pTimer.reset();
  if (m_bTestPublished) {
    // Every way out ends the test mode, also after the 2D warning ended it once.
    PublishSimpleUIEvent(kExitTestMode, 0);
    Log(eTraceDebug, "Exited valve speed test mode.");
  }
  m_bTestMode = false;
  if (m_bAttached) AttachWizardStatusWindows(3, nullptr);
  m_bAttached = false;
  if (m_bSourcesSwapped) {
    // Back as they were, both in one revision.
    const CVerticalGuidanceSettings settings;
    // Swaps what is stored now, not values remembered from opening: left 3 and right 0 become left
    // 0 and right 3.
    const int left = settings.GetLeftSensorType(), right = settings.GetRightSensorType();
    store::CChangeSet changeSet;
    settings.SetLeftSensorType(right, &changeSet);
    settings.SetRightSensorType(left, &changeSet);
    m_bSourcesSwapped = false;
  }
  if (ReadFocus() != m_nOpeningFocus) CycleBladeFocus();
  if (m_bAutosSwitched) {
    // Manual, said outright: a toggle would turn automatics on when they were already off.
    auto state = std::make_shared<CAutoManualSwitchState>();
    state->m_bSide = kSideshiftSelector;
    state->m_bAuto = 0;
    state->m_dwTick = GetCurrentTickCount();
    (new CMessage<CAutoManualSwitchState>(std::shared_ptr<const CAutoManualSwitchState>(std::move(state))))->Publish();
    m_bAutosSwitched = false;
  }
}

void CValveSpeedDialog::OnOK() {
  // Catches a slider move made since the last tick, which can be up to 100 ms old.
  ReadSlider();
  WriteChanged();
  LeaveTestMode();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CValveSpeedDialog::OnCancel() {
  ReadSlider();
  if (m_aCurrent != m_aOpening) {
    const int answer = ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                             "Press OK to close without saving changes, or press Esc to cancel.");
    // Declining the question leaves the page open with the test mode and timer still running.
    if (answer != IDOK) return;
    // Changes have been going to the store while the page was open, so abandoning them means
    // writing the opening values back to all three slots.
    for (int i = 0; i < 3; ++i) {
      m_aCurrent[static_cast<size_t>(i)] = m_aOpening[static_cast<size_t>(i)];
      WriteValue(i, m_aOpening[static_cast<size_t>(i)]);
    }
  }
  LeaveTestMode();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

void CValveSpeedDialog::OnBeforeDestroy() {
  // Done before the base class handles the destruction, while the page's window and sheet are
  // still there.
  LeaveTestMode();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

void CValveSpeedDialog::OnShutdown() {
  LeaveTestMode();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnShutdown();
}

}  // namespace valves
