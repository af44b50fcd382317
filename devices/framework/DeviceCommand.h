#pragma once
// The commands every device handler and J1939 stack on the I/O manager thread listens to: mute
// and unmute (CSimpleMessage<EDeviceCommandEvent, unsigned int>; the parameter is not read) and the
// manual restart of every device.

enum EDeviceCommandEvent : int {
  eDeviceCommandMute = 0,    // every J1939 stack stops its own transmissions
  eDeviceCommandUnMute = 1,  // they resume
};

// Asks every device handler to restart its device; no fields.
class CManualRestart {};
