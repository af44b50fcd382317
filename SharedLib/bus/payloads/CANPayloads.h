#pragma once
// CAN frames, their buffering and debug copies, J1939 diagnostics and CAN sensor diagnostics.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.
// The enumerations are declared with int as their underlying type, so their definitions must say
// so too ("enum EName : int { ... };").

struct CCANFrame;
class CDebugCANFrame_Internal;
class CJ1939DiagnosticMessage;
class CCANSensorDiagnostics;
class CCANFrameBuffer;
enum ECANBufferingEvent : int;
