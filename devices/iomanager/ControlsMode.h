#pragma once
// The controls modes that the controls-mode UI events set.

enum EControlsMode : int {
  eControlsModeNormal = 0,
  eControlsModeSetUp = 1,
  eControlsModeValveSpeedTest = 2,
  eControlsModeValveCalibration = 3,
  eControlsModeBenchingAutoAllowed = 4,
  eControlsModeBenchingAutoNotAllowed = 5,
};

// Both benching modes, whether or not they allow automatic control.
constexpr bool IsBenchingMode(int controlsMode) {
  return controlsMode == eControlsModeBenchingAutoAllowed || controlsMode == eControlsModeBenchingAutoNotAllowed;
}
