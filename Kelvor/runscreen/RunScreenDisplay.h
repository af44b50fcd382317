#pragma once
// What the run screen's composition (the application's information windows and views) asks of
// the display manager, and the graphical views it places on the screens.

class CWnd;

enum class ERunScreenView : int {
  ePlanView,
  eCrossSectionView,  // stand-alone
  eProfileView,       // stand-alone
  eSplitCrossSectionView,
  eSplitProfileView,
  eLevelView,
};

// What the composition asks of the display manager.
class CRunScreenDisplay {
 public:
  virtual ~CRunScreenDisplay() = default;
  virtual void AddInformationWindow(int screen, int window) = 0;
  virtual void AddView(int screen, ERunScreenView view) = 0;
  // Disabling the current screen moves the display manager on to the next enabled one.
  virtual void EnableScreen(int screen, bool enabled) = 0;
  virtual void LayOutScreens() = 0;
  virtual void ReselectCurrentScreen() = 0;
  virtual void SelectScreen(int screen) = 0;
  // Lets the status windows follow a dialog (null: the run screen again): 0 left, 1 right,
  // 2 middle, 3 all three.
  virtual void AttachStatusWindows(int /*which*/, CWnd* /*dialog*/) {}
  // A valve calibration runs on a side (0 left, 1 right, 3 both) until it is cleared: the status
  // windows are laid out for it.
  virtual void SetValveCalibrationStatus(int /*side*/) {}
  virtual void ClearValveCalibrationStatus() {}
};
