#pragma once
// The radio's and the data link's information.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CRadioInfo;
class CIvraInfo;
