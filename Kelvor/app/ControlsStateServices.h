#pragma once
// The grade program's controls state manager and automatic valve calibration: registers the
// factories the inner managers and the blade machines' position calculators make them with, and
// the program's answers they ask for (machine facts, guidance sources, beeps, message boxes,
// the CAN debug switch).

void RegisterControlsStateAndValveCalibration();
