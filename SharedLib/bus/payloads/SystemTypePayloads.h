#pragma once
// The machine's system type and its dynamic lift offsets.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CSetSystemType;
class CDynamicLiftOffsets;
