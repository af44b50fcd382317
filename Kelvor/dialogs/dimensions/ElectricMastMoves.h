#pragma once
// Whether the machine's electric masts can be driven, asked by the run screen's mast dialogs and
// by the masts' measure-up wizard before they offer the mast keys.

namespace sensors {

// The state of a mast whose sensor sends no data.
constexpr int kMastNoSensorData = 4;

// Whether an electric mast can be driven: a side that is usable (its handler is fine and
// connected), has sensor data (state not 4) and carries an electric mast (mast type 1).
bool CanMoveElectricMasts(bool leftUsable, bool rightUsable, int leftState, int rightState);

}  // namespace sensors
