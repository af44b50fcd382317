#pragma once
// The paving positioning core's results: 3D solutions, dimensions, switched targets, sensor
// diagnostics, orientation filter, measure-up solutions, navigation parameters and restarts.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class C3DSolution;
class CDimensionsStatus;
class CSwitchedTarget;
class CSensorDiagnosticsData;
class COrientationFilterData;
class CCalibrationMeasureupSolution;
class CNavigationParameters;
class CRestartPositioning;
