#pragma once
// The simulated paver's measure-up: a paver with both masts upright at measure-up, the left mast
// selected and a 3 m span between the tow arms. A simulated start on a root whose paver was never
// measured up takes these values so that positions come out at once; every dimension already set
// (the operator's own measure-up) is kept.

namespace kavren::simulation {

// Fills each paver dimension that holds no value; true when any was filled (one commit).
bool ApplySimulatedPaverDimensions();

}  // namespace kavren::simulation
