#pragma once
// The small set-up dialogs of automatic control: "Auto Sensitivity" (the valve sensitivity
// slider), "Valve Tune" (the Smith-predictor gain slider, tried live in the controls' tune mode),
// "Blade Focus" (which end of the blade is guided to), "Blade Roll" (blade roll allowed in
// automatics), "ZWJ Accuracy" (the centre-of-rotation monitor's accuracy mode) and "Cross
// Coupling". Each stores its setting only when the operator confirms a changed value and then
// announces it; Esc after a change asks before it throws the change away. UI thread only.

#include <memory>
#include <string>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/ModifiedSliderCtrl.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"

namespace tuning {

// The two slider dialogs read their slider this often.
inline constexpr DWORD kSliderTimerMs = 100;

class CValveSensitivityDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1118;
  static constexpr int kSlider = 964;
  static constexpr int kValue = 963;
  static constexpr int kDefaultKey = 5;
  static constexpr int kSensitivityChanged = 95;

  explicit CValveSensitivityDialog(CWnd* parent);
  ~CValveSensitivityDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CModifiedSliderCtrl& GetSlider() { return m_slider; }
  int GetValue() const { return m_nValue; }

 private:
  void ReadSlider();
  void ShowValue();

  int m_nOpening = 50;
  int m_nValue = 50;
  int m_nDefault = 50;
  bool m_bReady = false;
  CModifiedSliderCtrl m_slider;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

// While it is open the controls run in their tune mode (simple UI event 67 with 4), which every
// way out ends (event 66, and the tune mode's inhibit bit 4 cleared), destruction and shutdown
// too. The gain is taken from the slider only once the operator moves it, so that a stored gain
// the slider cannot show (above 1, or between its steps) survives OK untouched.
class CSmithTestDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1127;
  static constexpr int kValue = 997;
  static constexpr int kSlider = 1128;
  static constexpr int kTuneMode = 67;
  static constexpr unsigned kTuneModeParameter = 4;
  static constexpr int kSetupMode = 66;
  static constexpr unsigned kTuneInhibit = 4;

  explicit CSmithTestDialog(CWnd* parent);
  ~CSmithTestDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnShutdown() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CModifiedSliderCtrl& GetSlider() { return m_slider; }
  double GetGain() const { return m_dGain; }
  bool IsInTuneMode() const { return m_bTuneMode; }

 private:
  void ReadSlider();
  void ShowGain();
  void LeaveTuneMode();

  double m_dOpeningRaise = 0.5;
  double m_dOpeningLower = 0.5;
  double m_dGain = 0.5;
  int m_nShownPosition = 50;
  bool m_bMoved = false;
  bool m_bTuneMode = false;
  CModifiedSliderCtrl m_slider;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

// F1 chooses the left end (0) and F6 the right end (1); the chosen end is drawn on a machine
// outline. OK stores the chosen end itself (not a step of the stored focus).
class CBladeFocusDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1055;
  static constexpr int kText = 994;
  static constexpr int kLeftKey = 0;
  static constexpr int kRightKey = 5;
  static constexpr int kFocusChanged = 0;

  explicit CBladeFocusDialog(CWnd* parent);

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  void OnPaint() override;

  int GetSelected() const { return m_nSelected; }
  int GetOpening() const { return m_nOpening; }

 private:
  void ShowSelection();

  int m_nOpening = 0;
  int m_nSelected = 0;
};

class CBladeRollDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 4410;
  static constexpr int kList = 3492;
  static constexpr int kBladeRollChanged = 12;
  CBladeRollDialog();
};

class CZWJAccuracyDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 4364;
  static constexpr int kList = 3494;
  static constexpr int kAccuracyChanged = 41;
  CZWJAccuracyDialog();
};

namespace CrossCouplingDialog {

inline constexpr UINT kDialogId = 5248;
inline constexpr int kList = 598;
inline constexpr const char* kDecouplingKey = "Machine.GNC.GlobalMasterGainDecoupling";

// After a changed choice was stored: the decoupling gain follows it (1.0 on, 0.0 off).
class CConfigurationChange : public UI::CSomethingChanged {
 public:
  void Changed() override;
};

// The stand-alone entry dialog with the "On" / "Off" list.
std::unique_ptr<UI::CStandaloneDialog> MakeDialog();

}  // namespace CrossCouplingDialog

// Runs the dialog of the set-up menu's name ("CValveSensitivityDialog", "CSmithTestDialog",
// "CBladeFocusDialog", "CBladeRollDialog", "CZWJAccuracyDialog", "CrossCouplingDialog"); false
// for any other name.
bool RunControlsSetupDialog(const std::string& name, CWnd* parent, INT_PTR* result);

}  // namespace tuning
