#pragma once
// The toolkit's request for a time-out registration (SharedLib/toolkit).
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CRegisterTimeoutMessage;
