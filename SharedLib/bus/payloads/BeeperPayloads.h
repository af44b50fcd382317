#pragma once
// The beeper's requests and its grade and laser-catcher events.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.
// The enumerations are declared with int as their underlying type, so their definitions must say
// so too ("enum EName : int { ... };").

class CBeeperMessage;
enum EBeeperGradeEvent : int;
enum EBeeperLaserCatcherEvent : int;
