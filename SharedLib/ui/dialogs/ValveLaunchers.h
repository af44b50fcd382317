#pragma once
// The valve work of the configuration menu's choice dialog "Valve Calibration / Valve Tune": the
// "Restore\nDefaults" soft key shown while "Valve Tune" is selected, the reset of the four global
// master gains it runs, and the start of a valve calibration. Valve calibration moves the valves,
// so it starts only on a machine position status that is present and fresh, and whose
// measurements are complete. UI thread only.

#include <functional>
#include <optional>

#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "host/win/WinTypes.h"

// The store keys that "Restore\nDefaults" sets back to their defaults (1; range 0 to 10).
inline constexpr const char* kGlobalMasterGainKeys[] = {
    "Machine.GNC.GlobalMasterGainLift",
    "Machine.GNC.GlobalMasterGainTilt",
    "Machine.GNC.GlobalMasterGainLeft",
    "Machine.GNC.GlobalMasterGainRight",
};

// Sets the four global master gains to their defaults in one change set, with "Resetting ..."
// over the dialog while it runs.
void RestoreGainDefaults(CWnd* dialog);

// The first soft key of the choice dialog: "Restore\nDefaults" while shown, blank otherwise.
class CRestoreDefaultsSoftkey {
 public:
  explicit CRestoreDefaultsSoftkey(UI::CStandaloneDialog& dialog) : m_dialog(dialog) {}
  // Called when the list selection changes (true while "Valve Tune" is selected) and after the
  // dialog's initialisation (false); nothing happens when the key already shows so.
  void Show(bool show);
  bool IsShown() const { return m_bShown; }

 private:
  UI::CStandaloneDialog& m_dialog;
  bool m_bShown = false;
};

// The newest machine position status as valve calibration reads it.
struct CPositionStatusReading {
  int m_nSlot0SensorStatus = 0;  // 10: machine measurements are missing
  DWORD m_dwArrivalTick = 0;     // program tick when it arrived
};

// What only the program knows; each absent hook answers "absent", false or does nothing.
struct CValveCalibrationHooks {
  std::function<std::optional<CPositionStatusReading>()> m_latestPositionStatus;
  std::function<bool()> m_isAutoControlActive;
  // Run modally and destroyed when they end.
  std::function<void()> m_runSelectTypeDialog;
  std::function<void()> m_runSelectValveDialog;
};

// Installs the hooks (start-up; tests put the previous ones back); returns those it replaces.
CValveCalibrationHooks SetValveCalibrationHooks(CValveCalibrationHooks hooks);

// A status older than this counts as absent: valve calibration never starts on a stale one.
inline constexpr DWORD kPositionStatusMaxAgeMs = 1000;
// Sensor status of slot 0 that means machine measurements are missing.
inline constexpr int kMeasurementsMissing = 10;

// The refusal when no status has arrived within that age.
inline constexpr const char* kNoCurrentPositionText =
    "No current machine position has been received. Check the sensor connections before proceeding.";

// Shows a refusal and returns when the status is absent or stale ("no current position") or says
// the measurements are missing ("measurements missing");
// otherwise runs the calibration type dialog (automatic control active) or the valve selection
// dialog.
void RunValveCalibration();
