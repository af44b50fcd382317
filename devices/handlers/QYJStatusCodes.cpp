/*
 * Maps a numeric status code to a trace line and a reaction through two constant tables, both
 * searched by one shared template. Instrument codes 0 and 1 are settled before the table search,
 * because their meaning depends on the caller's flag. No state is kept between calls, so a
 * repeated code is logged again and gives the same reaction.
 */
#include "devices/handlers/QYJStatusCodes.h"

#include "SharedLib/trace/Trace.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

struct StatusRow {
  int code;
  const char* text;  // null: no line
  EQYJStatusReaction reaction;
};

// The instrument's codes; 0 and 1 are told apart by the front command below.
constexpr StatusRow kInstrumentStatus[] = {
    {2, "VQZ status: Instrument in wrong face", EQYJStatusReaction::eNone},
    {8, "VQZ status: Battery low", EQYJStatusReaction::eBatteryLow},
    {12, "VQZ status: No ref obj measurement", EQYJStatusReaction::eNone},
    {23, "VQZ status: Communication timeout", EQYJStatusReaction::eNone},
    {24, "VQZ status: Wrong mode", EQYJStatusReaction::eNone},
    {158, "VQZ status: Target not found", EQYJStatusReaction::eTargetNotFound},
    {159, "VQZ status: Target locked on", EQYJStatusReaction::eTargetLockedOn},
    {161, "VQZ status: Target lost", EQYJStatusReaction::eTargetLost},
    {167, "VQZ status: Tracker collimation error", EQYJStatusReaction::eNone},
    {168, "VQZ status: Distance too short for collimation measurement", EQYJStatusReaction::eNone},
    {219, "VQZ status: Horizontal preset angle too large", EQYJStatusReaction::eNone},
    {233, "VQZ status:Compensator calibration not possible", EQYJStatusReaction::eCompensatorOutOfRange},
    {240, nullptr, EQYJStatusReaction::eNone},
    {244, "VQZ status: Device missing or not active", EQYJStatusReaction::eNone},
    {245, "VQZ status: Ongoing process, new process cannot be started", EQYJStatusReaction::eNone},
    {247, "VQZ status: Process timeout", EQYJStatusReaction::eNone},
    {248, "VQZ status: Not locked on target", EQYJStatusReaction::eNone},
};

// Code 0 has a row only to keep it silent; without one it would be logged as "Radio status: 0".
// Code 10 is logged but asks for no reaction, unlike the instrument's own low-battery code 8.
constexpr StatusRow kRadioStatus[] = {
    {0, nullptr, EQYJStatusReaction::eNone},
    {1, "Radio status: Ready", EQYJStatusReaction::eNone},
    {3, "Radio status: No carrier", EQYJStatusReaction::eRadioOff},
    {7, "Radio status: Channel busy, no connection", EQYJStatusReaction::eRadioOff},
    {10, "Radio status: Battery low", EQYJStatusReaction::eNone},
    {14, "Radio status: Invalid channel number", EQYJStatusReaction::eRadioOff},
};

// N is deduced from the array, so a row added to either table is searched with no count to update.
// The first row with the code wins, so codes must be unique within a table.
template <size_t N>
EQYJStatusReaction Report(const StatusRow (&rows)[N], int code, const char* unknownFormat) {
  for (const StatusRow& row : rows) {
    if (row.code != code) continue;
    if (row.text) WriteTraceIfEnabled(kInfo, "%s", row.text);
    return row.reaction;
  }
  // Reached only by a code without a row. The caller's text serves as the format here, so it must
  // hold exactly one %d: instrument code 3 gives "VQZ status: 3".
  WriteTraceIfEnabled(kInfo, unknownFormat, code);
  return EQYJStatusReaction::eNone;
}

}  // namespace

EQYJStatusReaction ReportInstrumentStatus(int code, bool compensatorCommand) {
  if (code == 0) {
    WriteTraceIfEnabled(kInfo, "VQZ status: Compensator off");
    // The flag changes only the reaction for code 0; for code 1 it changes the log line as well.
    return compensatorCommand ? EQYJStatusReaction::eCompensatorOff : EQYJStatusReaction::eNone;
  }
  if (code == 1) {
    if (compensatorCommand) {
      WriteTraceIfEnabled(kInfo, "VQZ status: Compensator on");
      return EQYJStatusReaction::eCompensatorOn;
    }
    WriteTraceIfEnabled(kInfo, "VQZ status: Compensator out of range");
    return EQYJStatusReaction::eCompensatorOutOfRange;
  }
  return Report(kInstrumentStatus, code, "VQZ status: %d");
}

EQYJStatusReaction ReportRadioStatus(int code) { return Report(kRadioStatus, code, "Radio status: %d"); }
