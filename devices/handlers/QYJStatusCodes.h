#pragma once
// The status codes of the tracking total station and of its radio, with their log texts and what
// the handler does about them. ReportInstrumentStatus and ReportRadioStatus write the code's log
// line (a code without a row as "VQZ status: %d" or "Radio status: %d") and return the reaction;
// the handler carries it out.

enum class EQYJStatusReaction {
  eNone,
  eCompensatorOff,         // level status 1 (only while "PV,20=4" is the front command)
  eCompensatorOn,          // level status 2, last instrument status cleared ("PV,20=4" at the front)
  eCompensatorOutOfRange,  // shut the link down unless already levelled (3) below state 47
  eBatteryLow,             // state 52, battery level 0
  eTargetNotFound,
  eTargetLockedOn,
  eTargetLost,
  eRadioOff,  // the radio link goes to state 44
};

// compensatorCommand: "PV,20=4" is the front command, which gives codes 0 and 1 their meaning.
EQYJStatusReaction ReportInstrumentStatus(int code, bool compensatorCommand);
EQYJStatusReaction ReportRadioStatus(int code);

// Whether the instrument remembers the code as its last status (every code but 0 and 240).
inline bool IsRememberedInstrumentStatus(int code) { return code != 0 && code != 240; }
