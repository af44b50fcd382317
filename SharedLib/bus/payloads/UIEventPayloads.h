#pragma once
// The operator interface's simple events and the time of the operator's last action.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.
// The enumerations are declared with int as their underlying type, so their definitions must say
// so too ("enum EName : int { ... };").

enum ESimpleUIEvent : int;
class CTimeOfOperatorActivityTagClass;
