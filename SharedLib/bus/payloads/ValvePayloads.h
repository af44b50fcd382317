#pragma once
// Valve drives, the deadband status and the valve calibration and speed test.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.
// The enumerations are declared with int as their underlying type, so their definitions must say
// so too ("enum EName : int { ... };").

class CValveDriveContainer;
enum EDeadbandStatusChange : int;
class CToggleValveCalAutoManualSwitchStateTagClass;
class CValveCalibrationFileToLoadTagClass;
class CValveSpeedTestModeHorizontalCorrectionTagClass;
