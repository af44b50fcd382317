#pragma once
// How the configured machine's cab switches are wired: the wiring the device sets give the I/O
// switches handler, and so what the increment switch steps.

struct CIOSwitchesWiring;

CIOSwitchesWiring GetMachineSwitchWiring();
// The increment switch steps the horizontal offset instead of the vertical one.
bool IsHorizontalOffsetIncrementMachine();
