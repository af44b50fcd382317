#pragma once
// The total station's information, scratchpad and data.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CTamsoInfo;
class CTamsoScratchpadMessage;
class CQXJData;
