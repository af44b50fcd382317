#include "Kelvor/dialogs/valves/ValveCalibrationSideshiftDialog.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "Kelvor/dialogs/valves/ValveWizardServices.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/registry/Registry.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace valves {

namespace {

constexpr UINT kInitialise = WM_APP + 71;
constexpr int kProgrammableValveModule = 6;
constexpr DWORD kSavingMinimumMs = 1000;

int Loaded(const CRegEntryID& id) { return std::clamp<int>(ReadByte(ESection::eControls, id), 1, 100); }

}  // namespace

int SideshiftDrive(int value) { return std::min(250, static_cast<int>(std::lround(value * 2.5))); }

CValveCalibrationData MakeSideshiftRecord(int leftValue, int rightValue) {
  const auto first = [](int value) { return static_cast<BYTE>(std::clamp(SideshiftDrive(value), 1, 249)); };
  CValveCalibrationData record;
  record.Clear();
  record.SetCount(2);
  // Direction 1 is the left side, as a test drives it; direction 2 the right.
  record.SetCommand(0, 1, first(leftValue));
  record.SetSpeed(0, 1, 25);
  record.SetCommand(0, 2, first(rightValue));
  record.SetSpeed(0, 2, 25);
  for (int direction : {1, 2}) {
    record.SetCommand(1, direction, 250);
    record.SetSpeed(1, direction, 100);
  }
  record.UpdateMaxima();
  return record;
}

CValveCalibrationSideshiftDialog::CValveCalibrationSideshiftDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {
  namespace C = regid::Controls;
  m_bMilling = ReadMachineType() == eMillerPlaner;
  m_nLeft = m_nLoadedLeft = Loaded(C::MinimumDriveForSideshiftLeft_05Nov2007);
  m_nRight = m_nLoadedRight = Loaded(C::MinimumDriveForSideshiftRight_05Nov2007);
  m_nValue = m_nLeft;
  if (ReadByte(ESection::eControls, C::AuxValveModule) == kProgrammableValveModule)
    m_nValve = ReadByte(ESection::eControls, C::AuxProgrammableValveNumber);
}

CValveCalibrationSideshiftDialog::~CValveCalibrationSideshiftDialog() { Halt(); }

void CValveCalibrationSideshiftDialog::Halt() {
  m_pTimer.reset();
  m_drive.Stop();
}

void CValveCalibrationSideshiftDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kSlider, m_slider);
}

void CValveCalibrationSideshiftDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  const char* caption = m_bMilling ? "Horizontal Valve Calibration" : "Sideshift Valve Calibration";
  ::SetWindowText(m_hWnd, caption);
  if (CWnd* sheet = GetSheet(); sheet && sheet->m_hWnd) ::SetWindowText(sheet->m_hWnd, caption);
  ::PostMessage(m_hWnd, kInitialise, 0, 0);
}

void CValveCalibrationSideshiftDialog::Initialise() {
  if (ShowValveModuleErrorIfMissing()) return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
  const int answer = ShowValveSafetyWarning(m_bMilling);
  if (answer == 3) return;
  if (answer != IDOK) return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    const std::pair<int, const char*> captions[] = {{kLeftKey, "Left"}, {kRightKey, "Right"}, {kTestKey, "Test"}};
    for (const auto& [index, text] : captions)
      if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(index)) button->SetCaption(text, 0);
  }
  m_slider.SetRange(1, 100, TRUE);
  ::SetDlgItemText(m_hWnd, 345, "Slow");
  ::SetDlgItemText(m_hWnd, 346, "Fast");
  ShowTexts();
  ShowValue();
  m_bReady = true;
  m_pTimer = StartWindowTimer(m_hWnd, kTimerMs, true);
}

void CValveCalibrationSideshiftDialog::ShowValue() {
  if (m_slider.m_hWnd) m_slider.SetPos(m_nValue);
  ::SetDlgItemText(m_hWnd, kValue, std::to_string(m_nValue).c_str());
}

void CValveCalibrationSideshiftDialog::ShowTexts() {
  ::SetDlgItemText(m_hWnd, kGroup, m_bRight ? "Right" : "Left");
  const int units = GetDistanceUnits();
  std::string target;
  if (ReadMachineType() == eGrader) {
    if (units == 0 || units == 2) target = "Find the value that causes the blade to move 1/10th ft per second.";
    if (units == 1) target = "Find the value that causes the blade to move 25mm per second.";
  } else if (units >= 0 && units <= 2) {
    target = "Find the value that provides horizontal movement at the rate you require.";
  }
  ::SetDlgItemText(m_hWnd, kTarget, target.c_str());
  const std::string instruction =
      std::string("For both directions, use the arrow keys to select a value to drive the ") +
      (m_bMilling ? "horizontal" : "sideshift") + " valve. Press and hold 'Test' to test this value.";
  ::SetDlgItemText(m_hWnd, kInstruction, instruction.c_str());
}

void CValveCalibrationSideshiftDialog::ReadSlider() {
  if (!m_slider.m_hWnd || !m_bReady) return;
  m_nValue = std::clamp(m_slider.GetPos(), 1, 100);
  (m_bRight ? m_nRight : m_nLeft) = m_nValue;
}

bool CValveCalibrationSideshiftDialog::HasFocus() const {
  // The page's sheet is the active window only while nothing (a box, another window) is in front.
  const CWnd* sheet = GetSheet();
  return sheet && sheet->m_hWnd && ::GetActiveWindow() == sheet->m_hWnd;
}

void CValveCalibrationSideshiftDialog::SoftkeyPressed(int index) {
  if (!m_bReady) return;
  ReadSlider();
  if (index == kLeftKey || index == kRightKey) {
    m_drive.Stop();
    m_bRight = index == kRightKey;
    m_nValue = m_bRight ? m_nRight : m_nLeft;
  } else if (index == kTestKey && HasFocus()) {
    // Each test stores the record of the two values first, so that the blade controls reload the
    // calibration being tried; it stays stored whatever way the page is left. The tried value is
    // fixed while the key is held.
    StoreRecord();
    m_drive.Start(CValveDriveEntry{m_nValve, m_bRight ? 2 : 1, SideshiftDrive(m_nValue), 0});
  }
  ShowValue();
  ShowTexts();
}

void CValveCalibrationSideshiftDialog::SoftkeyReleased(int index) {
  if (index == kTestKey) m_drive.Stop();
}

LRESULT CValveCalibrationSideshiftDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kInitialise) {
    Initialise();
    return 0;
  }
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    ReadSlider();
    ::SetDlgItemText(m_hWnd, kValue, std::to_string(m_nValue).c_str());
    // A page that lost the focus (a box or window in front) eats the key's release.
    if (!HasFocus()) m_drive.Stop();
    m_drive.Renew();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CValveCalibrationSideshiftDialog::StoreRecord() {
  bool stored = false;
  if (CRegistry* registry = GetRegistry())
    stored = registry->SetValveCalibration(kSideshiftSlot, MakeSideshiftRecord(m_nLeft, m_nRight),
                                           static_cast<LONG>(std::time(nullptr)));
  if (!stored)
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError,
                       "Sideshift valve calibration: the record was not stored");
  else
    PublishSimpleUIEvent(kCalibrationsChanged, 0);
}

void CValveCalibrationSideshiftDialog::OnOK() {
  if (!m_bReady) return;
  m_drive.Stop();
  ReadSlider();
  CActionMessageWindow saving(this);
  saving.Show("Saving...", std::string());
  StoreRecord();
  namespace C = regid::Controls;
  WriteByte(ESection::eControls, C::MinimumDriveForSideshiftLeft_05Nov2007, static_cast<BYTE>(m_nLeft));
  WriteByte(ESection::eControls, C::MinimumDriveForSideshiftRight_05Nov2007, static_cast<BYTE>(m_nRight));
  saving.Hide(kSavingMinimumMs);
  Halt();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CValveCalibrationSideshiftDialog::OnCancel() {
  m_drive.Stop();
  if (m_bReady) ReadSlider();
  if (m_bReady && (m_nLeft != m_nLoadedLeft || m_nRight != m_nLoadedRight)) {
    const int answer = ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                             "Press OK to close without saving changes, or press Esc to cancel.");
    if (answer != IDOK) return;
  }
  Halt();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

void CValveCalibrationSideshiftDialog::OnBeforeDestroy() {
  Halt();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

void CValveCalibrationSideshiftDialog::OnShutdown() {
  Halt();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnShutdown();
  if (CQM_SoftkeyPropertySheet* sheet = GetSheet(); sheet && sheet->m_hWnd) sheet->EndDialog(kClosedByFramework);
}

}  // namespace valves
