#pragma once
// Training mode plays the machine's devices on the training-mode CAN port. A device whose handler
// reads no protocol of its own in this build (the blade's angle sensors KV755 and WQ755, the
// compaction devices OB587 and OZ538, the excavator's arm and body sensors KV655, KV635 and KV83)
// can be played by nothing on that bus: its handler would stay "not
// responding" for good, the device response monitor would report the required system devices as
// not responding, and the simulated machine would never guide. Such a handler is no longer
// required (its expectation becomes 1, available), with one log line naming it
// ("Training mode: <name> is not simulated - not required"); it stays in the device list, so
// its role and its data sink are kept. Training mode has no machine on its bus (the port is the
// training frame queue), so nothing that such a device would have guarded can move.
//
// The tracking total station (QYJ155) is released the same way ("Training
// mode: <name> is started by the training machine - not required"): the training bus plays it,
// but the training machine starts the instrument itself, and its start-up (a logon that a 900 MHz
// radio holds back for 5 s) outlasts the monitor's grace period after the devices are built.
//
// Runs on the I/O manager thread, as part of the inner manager's device set-up.

#include <string>
#include <vector>

class CInnerManager;

namespace training {

// The names of the handlers released, in list order.
std::vector<std::string> ReleaseUnsimulatedDevices(CInnerManager& manager);

}  // namespace training
