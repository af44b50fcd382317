#pragma once
// Message-box requests and flashing messages.
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CMessageBoxDetails;
class CQM_FlashingMessageData;
