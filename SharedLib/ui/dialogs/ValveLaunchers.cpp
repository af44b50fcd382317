/*
 * Resets the master gains from a soft key and starts valve calibration through hooks the program
 * registers. RunValveCalibration works on one snapshot of the hooks: it reads the position status,
 * refuses if that is absent, old or reports missing measurements, and then picks the dialog by
 * control mode. The soft key object tracks whether its key is shown and swaps it for a blank one.
 */
#include "SharedLib/ui/dialogs/ValveLaunchers.h"

#include <memory>
#include <mutex>
#include <utility>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/ActionMessageWindowProgressHandler.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/entries/FunctorSoftkey.h"
#include "SharedLib/ui/entries/SettingsChangeSet.h"

namespace {

std::mutex& HooksLock() {
  static std::mutex lock;
  return lock;
}

CValveCalibrationHooks& Hooks() {
  static CValveCalibrationHooks hooks;
  return hooks;
}

// Copies under the lock so that the hooks run with it released; a modal dialog would otherwise
// hold it until closed, and a hook that installs hooks would deadlock.
CValveCalibrationHooks CurrentHooks() {
  std::lock_guard<std::mutex> hold(HooksLock());
  return Hooks();
}

}  // namespace

void RestoreGainDefaults(CWnd* dialog) {
  UI::CActionMessageWindowProgressHandler progress("Resetting ...", "");
  progress.Start(dialog);
  {
    std::unique_ptr<UI::CSettingsChangeSet> changeSet = UI::CreateSettingsChangeSet();
    for (const char* key : kGlobalMasterGainKeys)
      if (!changeSet->SetToDefault(key))
        WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Restore defaults: no store key %s", key);
  }  // the four defaults commit here, as one revision
  // Comes after the change set's scope, so the progress window also covers the commit.
  progress.Stop();
}

void CRestoreDefaultsSoftkey::Show(bool show) {
  if (show == m_bShown) return;
  m_bShown = show;
  if (show) {
    // The soft key's function captures the dialog, not this object, so the dialog is what must
    // still exist when the key is pressed.
    UI::CStandaloneDialog* dialog = &m_dialog;
    m_dialog.SetSoftkey(0, UI::MakeFunctorSoftkey(
                               "Restore\nDefaults", [dialog] { RestoreGainDefaults(dialog); }, 0));
  } else {
    m_dialog.SetBlankSoftkey(0);
  }
}

CValveCalibrationHooks SetValveCalibrationHooks(CValveCalibrationHooks hooks) {
  std::lock_guard<std::mutex> hold(HooksLock());
  return std::exchange(Hooks(), std::move(hooks));
}

void RunValveCalibration() {
  const CValveCalibrationHooks hooks = CurrentHooks();
  std::optional<CPositionStatusReading> status;
  if (hooks.m_latestPositionStatus) status = hooks.m_latestPositionStatus();
  // Ticks wrap: the age is taken modulo 2^32.
  const bool fresh = status && GetCurrentTickCount() - status->m_dwArrivalTick < kPositionStatusMaxAgeMs;
  if (!fresh) {
    // No current position: the sensors are silent, not the measurements missing.
    ShowMessageBoxStrings("Valve Calibration", kNoCurrentPositionText, "Press OK to continue.");
    return;
  }
  // Tested after the age, so an old report of missing measurements gives the "no current position"
  // refusal instead.
  if (status->m_nSlot0SensorStatus == kMeasurementsMissing) {
    ShowMessageBoxStrings(
        "Valve Calibration",
        "Machine measurement information is missing. Please enter all machine measurements before proceeding.",
        "Press OK to continue.");
    return;
  }
  const bool automatic = hooks.m_isAutoControlActive && hooks.m_isAutoControlActive();
  // Refers into the local copy of the hooks, which lives until this function returns. Without an
  // automatic control hook the valve selection is chosen.
  const std::function<void()>& run = automatic ? hooks.m_runSelectTypeDialog : hooks.m_runSelectValveDialog;
  // Calling an empty std::function would throw, so an unregistered dialog is logged instead.
  if (run)
    run();
  else
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Valve calibration: no %s dialog registered - skipped",
                       automatic ? "calibration type" : "valve selection");
}
