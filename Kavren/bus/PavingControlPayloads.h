#pragma once
// Paving control: the 2D control system's offsets, the virtual elevation controller, direct valve
// drives and the QYX notification events.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CPaver2DControlSystemOffsets;
class CVirtualElevationController;
class CDirectValveDrive;
class CQYXNotificationEvent;
