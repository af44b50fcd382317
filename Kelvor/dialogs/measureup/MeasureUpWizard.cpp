/*
 * Drives the measure-up pages from OK presses. OnOK runs the page's checks, then either measures
 * through the subclass's RunMeasurement or goes straight to NextEntry, which a successful
 * measurement also reaches. Entries keep their raw points until NextEntry runs past the last page,
 * where the results are checked and handed to the targets together. The page index, the rotation
 * tracker and the progress pointer are shared by these steps; the index equals the number of
 * entries once the last page is done, and GetCurrentEntry then answers null.
 */
#include "Kelvor/dialogs/measureup/MeasureUpWizard.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/Progress.h"
#include "SharedLib/units/Utilities.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/kernel/Tick.h"
#include "settings/KeyID.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/DisplayUnits.h"

namespace measureup {

namespace {

constexpr int kOpenEvent = 78;
constexpr int kMeasureUpStored = 1;
constexpr const char* kPressOk = "Press OK to continue.";

void Log(const char* format, int value) { WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, format, value); }

}  // namespace

C3DMeasureUpEntry::C3DMeasureUpEntry(std::string caption, std::string heading, std::string text, unsigned flags,
                                     Target target, std::string targetName)
    : m_strCaption(std::move(caption)),
      m_strHeading(std::move(heading)),
      m_strText(std::move(text)),
      m_uFlags(flags),
      m_target(std::move(target)),
      m_strTargetName(std::move(targetName)) {}

// A start of 0 marks the clock as not running, so the next StartOrReadClock begins afresh. The
// pole height is kept.
void C3DMeasureUpEntry::Reset() {
  m_dwClockStart = m_dwLastReading = 0;
  m_measured = GetInvalidCoord();
}

DWORD C3DMeasureUpEntry::StartOrReadClock() {
  const DWORD now = GetCurrentTickCount();
  if (m_dwClockStart == 0) {
    m_dwClockStart = m_dwLastReading = now;
    return 0;
  }
  m_dwLastReading = now;
  // Unsigned subtraction keeps the elapsed time right when the tick counter wraps between the two
  // readings.
  return now - m_dwClockStart;
}

// Moves the start forward by the time since the last reading, so the gap is not counted. Started
// at 1000 and read at 1500, the clock shows 500; a pause at 1800 moves the start to 1300, and a
// reading at 2000 gives 700, the 500 plus the 200 since the pause. Repeated calls during a long
// gap hold the elapsed time still.
void C3DMeasureUpEntry::PauseClock() {
  if (m_dwClockStart == 0 || m_dwLastReading == 0) return;
  const DWORD now = GetCurrentTickCount();
  m_dwClockStart += now - m_dwLastReading;
  m_dwLastReading = now;
}

// The reduction is applied to a copy on every call and m_measured stays raw, so logging and
// storing the same point cannot subtract it twice. A z of 10 with a reduction of 2.065 gives
// 7.935.
C3DCoord C3DMeasureUpEntry::GetResult() const {
  C3DCoord result = m_measured;
  const double reduction = GetHeightReduction();
  if (AsksPoleHeight() && !IsCoordInvalid(result) && reduction != 1e308) result.z -= reduction;
  return result;
}

void C3DMeasureUpEntry::StoreResult(store::CChangeSet* changes) const {
  if (m_target) m_target(GetResult(), changes);
}

void C3DMeasureUpEntry::LogMeasuredVector() const {
  if (!m_target) return;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Hex Machine Vector Measure-up: %s measured at %s",
                     m_strTargetName.c_str(), store::FormatCoordText(GetResult()).c_str());
}

void ReadBodyAngles(const CCANSensorDiagnostics* diagnostics, int bodySensor, double* pitch, double* roll) {
  *pitch = *roll = 1e308;
  if (!diagnostics) return;
  // Shifts by pi, takes the remainder and shifts back: 3 pi / 2 becomes 5 pi / 2, then pi / 2,
  // then -pi / 2. std::fmod keeps the sign of its first argument, hence the extra turn for a
  // negative remainder. Exactly pi comes out as -pi.
  auto wrap = [](double angle) {
    if (angle == 1e308 || !std::isfinite(angle)) return 1e308;
    double wrapped = std::fmod(angle + kPi, kTwoPi);
    if (wrapped < 0) wrapped += kTwoPi;
    return wrapped - kPi;
  };
  auto pitchRoll = [&](int device) {
    // The cast gives null for a missing record and for one of another type, so both leave the
    // angles at 1e308.
    if (const auto* record = dynamic_cast<const CPitchRollSensorData*>(diagnostics->Get(device).get())) {
      *pitch = wrap(record->m_dPitch);
      *roll = wrap(record->m_dRoll);
    }
  };
  auto value = [&](int device) {
    const auto* record = dynamic_cast<const CTypicalSensorData*>(diagnostics->Get(device).get());
    return record ? wrap(record->m_dValue) : 1e308;
  };
  switch (bodySensor) {
    case 0: pitchRoll(44); break;
    case 1: *pitch = value(26); break;
    case 2:
      *pitch = value(26);
      *roll = value(32);
      break;
    case 3: pitchRoll(92); break;
    default: break;
  }
}

// The body sensor code is read once here and stays fixed for the life of the wizard.
C3DMeasureUpWizard::C3DMeasureUpWizard(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_nBodySensor(GetExcavatorBodySensor()) {}

bool C3DMeasureUpWizard::CheckFirstPage() {
  ReadBodyAngles(KeepLatestMessage::GetLatest<CCANSensorDiagnostics>::Get(1000).get(), m_nBodySensor, &m_dBodyPitch,
                 &m_dBodyRoll);
  return true;
}

C3DMeasureUpWizard::~C3DMeasureUpWizard() {
  m_pActionMessage.reset();
  LeaveOpenEvent();
}

// Several ways out call this, and one closing can pass through more than one of them. The flag is
// cleared before publishing, so each opening event is answered by a single closing one.
void C3DMeasureUpWizard::LeaveOpenEvent() {
  if (!m_bOpenEventPublished) return;
  m_bOpenEventPublished = false;
  PublishSimpleUIEvent(kOpenEvent, 0);
}

C3DMeasureUpEntry* C3DMeasureUpWizard::GetCurrentEntry() const {
  return m_nCurrent < m_entries.size() ? m_entries[m_nCurrent].get() : nullptr;
}

void C3DMeasureUpWizard::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  PublishSimpleUIEvent(kOpenEvent, 1);
  m_bOpenEventPublished = true;
  m_pTimer = StartWindowTimer(m_hWnd, kTimerMs, true);
  // The edit is attached only if the dialog has that control; later code tests m_poleHeight.m_hWnd
  // to learn whether it does.
  if (::GetDlgItem(m_hWnd, kPoleHeightEdit)) m_poleHeight.Attach(kPoleHeightEdit, this, kUnsignedDecimal);
  if (HFONT font = GetFontSlot(kHeadingFontSlot))
    ::SendDlgItemMessage(m_hWnd, kHeadingControl, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
  if (C3DMeasureUpEntry* entry = GetCurrentEntry()) {
    ShowEntry(*entry);
    entry->OnEnter();
  }
  SetUpSoftkeys();
}

void C3DMeasureUpWizard::OnBeforeDestroy() {
  // The timer goes before the base class tears the window down, so no ticks are started for a
  // window on its way out.
  m_pTimer.reset();
  LeaveOpenEvent();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

LRESULT C3DMeasureUpWizard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    OnTimerTick();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void C3DMeasureUpWizard::ShowEntry(const C3DMeasureUpEntry& entry) {
  // The page passes its text on to the sheet's title.
  ::SetWindowText(m_hWnd, entry.GetCaption().c_str());
  ::SetDlgItemText(m_hWnd, kHeadingControl, entry.GetHeading().c_str());
  ::SetDlgItemText(m_hWnd, kInstructionControl, entry.GetText().c_str());
  // Hides every optional control first, so nothing from the previous page remains, then shows
  // those this page uses.
  for (int control : {kLabelControl, kPoleHeightEdit, kUnitControl, kRotationControl})
    if (CWnd* item = GetDlgItem(control)) item->ShowWindow(SW_HIDE);
  // Pole height and rotation share the label and unit controls, so an entry with both flags shows
  // the pole height; OnOK still checks both.
  if (entry.AsksPoleHeight()) {
    ShowPoleHeight();
  } else if (entry.ShowsRotation()) {
    ::SetDlgItemText(m_hWnd, kLabelControl, "Rotation:");
    ::SetDlgItemText(m_hWnd, kUnitControl, "\xC2\xB0");
    for (int control : {kLabelControl, kUnitControl, kRotationControl})
      if (CWnd* item = GetDlgItem(control)) item->ShowWindow(SW_SHOW);
  }
}

void C3DMeasureUpWizard::ShowPoleHeight() {
  ::SetDlgItemText(m_hWnd, kLabelControl, "Pole height with pole adaptor:");
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  ::SetDlgItemText(m_hWnd, kUnitControl, units.m_strLabel.c_str());
  store::CKeyID<double> key;
  if (!key.Find(store::GetAppSettings(), kPoleHeightKey)) return;
  if (key.GetValue() == 1e308) {
    // A mast that carries the target stands the pole a little higher.
    const int mast = GetMastSensorType();
    // The default goes into the setting and not just into the edit, because ReadPoleHeight takes
    // the height from the key when the operator leaves the text unchanged.
    key.SetValue(mast == 1 || mast == 2 || mast == 3 ? 2.073 : 2.065, nullptr);
  }
  CDialogDistanceValueScalerFormatter formatter;
  formatter.UpdateFromDistanceUnits();
  if (m_poleHeight.m_hWnd) {
    // Shown within the key's limits, so that the value on the page is always one OK accepts.
    const store::CKeyAttributes limits = key.GetAttributes();
    double value = key.GetValue();
    // A limit of kNoValue means there is none on that side. With limits of 1 and 5, say, a stored
    // 7 is shown as 5.
    if (limits.min != kNoValue) value = std::fmax(value, limits.min);
    if (limits.max != kNoValue) value = std::fmin(value, limits.max);
    const double scale = formatter.m_dScale;
    SetDoubleToWindow(&m_poleHeight, value, formatter, &scale, true);
  }
  for (int control : {kLabelControl, kUnitControl, kPoleHeightEdit})
    if (CWnd* item = GetDlgItem(control)) item->ShowWindow(SW_SHOW);
  if (m_poleHeight.m_hWnd) m_poleHeight.SetFocus();
}

bool C3DMeasureUpWizard::ReadPoleHeight() {
  store::CKeyID<double> key;
  if (!m_poleHeight.m_hWnd || !key.Find(store::GetAppSettings(), kPoleHeightKey)) return false;
  CDialogDistanceValueScalerFormatter formatter;
  formatter.UpdateFromDistanceUnits();
  // Outside the key's limits the page stays; outside its usual range the operator confirms.
  if (!ValidateEditAgainstKeyID(&m_poleHeight, kPoleHeightErrorText, key, formatter, false, false)) return false;
  double value = 1e308;
  // An unchanged text leaves the setting alone, so converting the displayed number back cannot
  // alter the stored value. The entry then takes its height from the key in either case.
  if (IsEditChangedForKeyID(&m_poleHeight, key, formatter, &value)) key.SetValue(value, nullptr);
  if (C3DMeasureUpEntry* entry = GetCurrentEntry()) entry->SetPoleHeight(key.GetValue());
  return true;
}

void C3DMeasureUpWizard::OnOK() {
  C3DMeasureUpEntry* entry = GetCurrentEntry();
  // A measurement runs modally inside OnOK, so a further OK can arrive while it is active and must
  // not start a second one. A null entry means the last page is already done.
  if (!entry || m_bMeasuring || m_pProgress) return;
  // The pole height must be read before the measurement starts, because GetResult subtracts it
  // from the point.
  if (entry->AsksPoleHeight() && !ReadPoleHeight()) return;
  if (m_nCurrent == 0 && !CheckFirstPage()) return;
  // With the default tolerance of 10 the body must have turned at least 170 degrees. An unknown
  // rotation also fails here, which is why the message names both causes.
  if (entry->ShowsRotation() && !m_tracker.HasRotatedEnough(GetRotationTolerance())) {
    ShowMessageBoxStrings(" ",
                          "Either the machine body has not turned by 180\xC2\xB0, or the orientation of the machine "
                          "body could not be determined.",
                          kPressOk);
    return;
  }
  // Measurement pages return here and do not reach CanProceed; MeasureCurrentEntry moves them on
  // when it succeeds.
  if (entry->IsMeasurement()) {
    MeasureCurrentEntry();
    return;
  }
  std::string why;
  if (!entry->CanProceed(&why)) {
    ShowMessageBoxStrings(" ", why, kPressOk);
    return;
  }
  NextEntry();
}

void C3DMeasureUpWizard::OnCancel() {
  // The first page closes without a question. On later pages anything but IDOK keeps the wizard
  // open, with the entry not yet told to leave.
  if (m_nCurrent > 0 &&
      ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                            "Press OK to close without saving changes, or press Esc to cancel.") != IDOK)
    return;
  if (C3DMeasureUpEntry* entry = GetCurrentEntry()) entry->OnLeave();
  LeaveOpenEvent();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

void C3DMeasureUpWizard::NextEntry() {
  if (C3DMeasureUpEntry* entry = GetCurrentEntry()) entry->OnLeave();
  ++m_nCurrent;
  Log("Hex Measureup: Entering dialog %d", static_cast<int>(m_nCurrent));
  if (m_nCurrent >= m_entries.size()) {
    if (!AreResultsStorable()) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Hex Measureup: Results not valid, nothing stored");
      ShowMessageBoxStrings("Error", "The measure-up results are not valid. Nothing was stored.", kPressOk);
      LeaveOpenEvent();
      // Calls the base class's OnCancel directly, since the wizard's own would ask whether to
      // abandon the changes and call OnLeave on an entry again.
      CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
      return;
    }
    {
      // The block ends the change set's life before the dialog closes and the configuration change
      // is announced. Without it the announcement would go out while the set still exists.
      store::CChangeSet changes;
      StoreResults(&changes);
    }
    LeaveOpenEvent();
    CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
    PublishConfigurationChange(kMeasureUpStored, 0);
  } else {
    // The page is shown before OnEnter runs, the same order as in OnAfterInit and Restart, so
    // OnEnter finds its texts and controls in place.
    ShowEntry(*m_entries[m_nCurrent]);
    m_entries[m_nCurrent]->OnEnter();
  }
  Log("Hex Measureup: Exiting dialog %d", static_cast<int>(m_nCurrent));
}

void C3DMeasureUpWizard::MeasureCurrentEntry() {
  // Kept in a local because NextEntry advances m_nCurrent, while the log lines must name the page
  // that was measured.
  const int index = static_cast<int>(m_nCurrent);
  Log("Hex Measureup: Entering measurement %d", index);
  // Blocks OnOK for the whole of RunMeasurement, including the time before the progress dialog
  // exists and after it has closed.
  m_bMeasuring = true;
  const int result = RunMeasurement();
  m_bMeasuring = false;
  if (result == 1) {
    Log("Hex Measureup: Exiting measurement %d - Success", index);
    NextEntry();
  } else {
    Log("Hex Measureup: Exiting measurement %d - Failure", index);
    // The entry is looked up again because the current page may have changed if RunMeasurement
    // called Restart. Resetting it makes the next attempt start with a fresh clock and no point.
    if (C3DMeasureUpEntry* entry = GetCurrentEntry()) entry->Reset();
  }
}

void C3DMeasureUpWizard::StoreResults(store::CChangeSet* changes) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Hex Measureup: Storing results");
  for (const auto& entry : m_entries) entry->StoreResult(changes);
}

void C3DMeasureUpWizard::Restart() {
  m_bStop = false;
  // OnLeave goes to the page being left, so it must come before the index returns to 0. The
  // tracker is cleared as well, so the next swing is measured from a new start heading.
  if (C3DMeasureUpEntry* entry = GetCurrentEntry()) entry->OnLeave();
  for (const auto& entry : m_entries) entry->Reset();
  m_nCurrent = 0;
  m_tracker.Reset();
  if (C3DMeasureUpEntry* entry = GetCurrentEntry()) {
    ShowEntry(*entry);
    entry->OnEnter();
  }
}

int C3DMeasureUpWizard::RunProgress(const std::string& line, const std::string& status) {
  const C3DMeasureUpEntry* entry = GetCurrentEntry();
  if (!entry || m_pProgress) return 2;
  const std::string heading = entry->GetMeasuringText() + "\n" + line;
  // The dialog lives on this stack frame, so m_pProgress is valid only while DoModal runs and is
  // cleared before the frame ends. The action message was created with the dialog as its parent
  // and is destroyed ahead of it.
  CProgress progress(this, entry->GetCaption().c_str(), "Measuring", heading.c_str(), status.c_str(), false);
  m_pProgress = &progress;
  const INT_PTR result = progress.DoModal();
  m_pProgress = nullptr;
  m_pActionMessage.reset();
  return result == IDOK ? 1 : 2;
}

// Called from within the modal loop, for example on a reading that completes the measurement. The
// pointer is left for RunProgress to clear once DoModal returns; IDOK there becomes 1, other
// results 2.
void C3DMeasureUpWizard::EndProgress(bool complete) {
  if (!m_pProgress) return;
  m_pProgress->SetFinished();
  if (complete)
    m_pProgress->OnOK();
  else
    m_pProgress->OnCancel();
}

void C3DMeasureUpWizard::ShowActionMessage(const std::string& text) {
  if (text.empty()) {
    // The window is hidden but kept, so the next text reuses it; RunProgress destroys it when the
    // progress dialog ends.
    if (m_pActionMessage) m_pActionMessage->Hide(kActionMessageMinimumMs);
    return;
  }
  if (!m_pProgress) return;
  // The log line is written on creation only, so texts that change with each reading do not fill
  // the log.
  if (!m_pActionMessage) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Hex Measureup: Showing action message: %s",
                       text.c_str());
    m_pActionMessage = std::make_unique<CActionMessageWindow>(m_pProgress);
  }
  m_pActionMessage->Show(text, std::string(), 0xC0C0C0);
}

}  // namespace measureup
