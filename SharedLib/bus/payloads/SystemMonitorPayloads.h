#pragma once
// The system monitor's CPU load and the system snapshot's results (ShellLib).
//
// Declared only, so that the message catalogue's handler slots and the receivers that name them
// exist; each payload is defined in the header of the subsystem that publishes it.

class CCpuLoad;
namespace SystemSnap {
class CScreenSnapResult;
}
class CSystemSnapCompressionCompleteMessage;
