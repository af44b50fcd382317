#pragma once
// The receiver status decoder: turns one status report of a GNSS receiver into program log lines,
// asks for the operator's attention when the base station's corrections went wrong, and answers
// the conditions it handled, which the receiver handler then asks the receiver to clear.
//
// The operator's message box lives in the program's shell, above this library: the shell
// registers the sink that shows it. Without a sink the warning is logged only.

#include <cstdint>
#include <functional>
#include <string>

#include "devices/handlers/GPSReceiverStatus.h"
#include "host/win/WinTypes.h"

// Writes the report's lines under the receiver's name ("Master" or "Slave") and returns the
// handled status bits (0 for an empty report). A base-position change warns the operator unless
// suppressBaseWarning is set or the control box forwards the receivers' GGA over the machine
// radio; an unrecognised base antenna always warns. Any thread.
uint16_t DecodeReceiverStatus(const CGPSReceiverStatus& status, const char* receiver, bool suppressBaseWarning);

// The name of a receiver's crash code, as the reboot line gives it.
const char* ReceiverCrashText(uint32_t crashCode);

// Shows a message box with a title and text (string resources) and a ready what-to-do text.
using ReceiverStatusWarningSink = std::function<void(UINT titleId, UINT textId, const std::string& whatToDo)>;
// Null withdraws the sink.
void SetReceiverStatusWarningSink(ReceiverStatusWarningSink sink);
