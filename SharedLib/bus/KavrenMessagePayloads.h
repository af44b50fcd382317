#pragma once
// The paving program's own payload types, declared so that the paving list's handler slots can
// exist; each is defined in the paving library that publishes it (Kavren/messages and the
// subsystems). Only the paving list includes this file, so a new paving payload rebuilds only
// the paving builds.

#include "SharedLib/bus/MessagePayloads.h"

class C3DSolution;
class CDimensionsStatus;
class CSwitchedTarget;
class CSensorDiagnosticsData;
class COrientationFilterData;
class CCalibrationMeasureupSolution;
class CPaver2DControlSystemOffsets;
class CVirtualElevationController;
class CNavigationParameters;
class CDesignPlaneApproximation;
class CGraphicalEntityStoreMessage;
class CPlanViewMapIntegerSpace;
class CLoadDesignMessage;
class CNavigationEngineMessage;
class CQYXNotificationEvent;
class CStartPosition;
class CGuidanceLineViewPoints;
class CDirectValveDrive;
class CRestartPositioning;
class CGuidanceLineViewPosition;
