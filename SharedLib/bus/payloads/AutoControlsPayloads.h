#pragma once
// The automatic controls: the auto/manual switch, the interlock and their events.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.
// The enumerations are declared with int as their underlying type, so their definitions must say
// so too ("enum EName : int { ... };").

class CAutoManualSwitchState;
class CSwitchToInActiveAutoState;
enum EInterlockState : int;
enum EAutoControlsEvent : int;
class CSetInterlockStateTagClass;
class CDowngradeAutoToInactiveAutoTagClass;
class CToggleAutoManualSwitchStateTagClass;
