#pragma once
// "Diagnostics - Valves": the operator drives each hydraulic valve by hand, one soft key per valve
// and direction, to check that every valve moves its function the right way. The drive level
// comes from the slider (level = position x 2.5). A drive runs only while its key is held: the
// release, a second key, Esc, OK, a box or window in front, the dialog's close or destruction and
// the program's shutdown each send the valve's stop at once, and a lost release still ends at the
// valve module's drive time-out (ValveDriveTestTimeout). While automatic control is engaged the
// keys send nothing, and engaging it during a drive stops the drive. UI thread only.

#include <array>
#include <memory>
#include <string>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/ModifiedSliderCtrl.h"
#include "devices/framework/ValveDriveContainer.h"

namespace service {

// What the keys of a machine are: the captions of keys 1 to 6 (empty: no key), the instruction,
// and which status window sets go with them (left, right, aux).
struct SValveDiagnosticsKeys {
  std::array<std::string, 6> m_captions;
  std::string m_instruction;
  bool m_bLeftSet = false;
  bool m_bRightSet = false;
  bool m_bAuxSet = false;
};
// The keys of the current machine configuration.
SValveDiagnosticsKeys ReadValveDiagnosticsKeys();

// The drive level of a slider position: 2.5 times it, truncated, as a byte.
int ValveDiagnosticsLevel(int position);

class CValveDiagnosticsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 67;
  static constexpr int kInstruction = 634;
  static constexpr int kTimeoutText = 20545;
  static constexpr int kSlider = 955;
  static constexpr int kSliderValue = 956;
  static constexpr int kSwitchReminder = 5401;
  static constexpr DWORD kTimerMs = 100;
  static constexpr int kProgrammableValveModule = 6;

  explicit CValveDiagnosticsDialog(CWnd* parent);
  ~CValveDiagnosticsDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnShutdown() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyPressed(int index) override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  bool IsReady() const { return m_bReady; }
  bool IsDriving() const { return m_entry.m_nValve != 0; }
  const CValveDriveEntry& GetDriveEntry() const { return m_entry; }
  DWORD GetDriveTimeout() const { return m_dwTimeoutMs; }
  bool HasAuxKeys() const { return m_bAuxKeys; }
  CModifiedSliderCtrl& GetSlider() { return m_slider; }

 private:
  void Initialise();
  void ShowSliderValue();
  // Sends the stop of the drive in progress; nothing when none runs.
  void StopDrive(const char* why);
  bool HasFocus() const;
  void Halt();

  CModifiedSliderCtrl m_slider;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  bool m_bAuxKeys = false;
  CValveDriveEntry m_entry{0, 1, 0, 0};
  int m_nLeftValve = 1;
  int m_nRightValve = 2;
  int m_nAuxValve = 3;
  bool m_bStatusWindowsAttached = false;
  DWORD m_dwTimeoutMs = 1000;
  bool m_bReady = false;
  std::array<bool, 6> m_abOffered{};
};

// Runs the dialog modally (the diagnostics main dialog's "Valves").
void RunValveDiagnostics(CWnd* parent);

}  // namespace service
