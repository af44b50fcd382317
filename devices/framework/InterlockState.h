#pragma once
// The machine safety interlock's states: what the machine allows of automatic blade control. The
// switch box's decoder and the controls state manager publish them
// (CTypeTaggedMessage<CSetInterlockStateTagClass, EInterlockState>, CSimpleMessage<EInterlockState,
// unsigned int>); the controls state manager decides by them.

enum EInterlockState : int {
  eInterlockAutoAllowed = 0,
  eInterlockActivityAllowsAuto = 1,  // auto only while the operator has been active in the last minute
  eInterlockSuspendAuto = 2,         // the machine has suspended automatics
  eInterlockServiceMode = 3,
  eInterlockAssumedServiceMode = 4,  // taken to be in service mode
  eInterlockAutoNotAllowed = 5,      // the most restrictive: also what an unknown value is taken as
};
