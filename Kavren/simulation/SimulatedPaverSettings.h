#pragma once
// The simulated paver's measure-up: a paver with both masts upright at measure-up, the left mast
// selected and a 3 m span between the tow arms. A simulated start on a root whose paver was never
// measured up takes these values so that positions come out at once; every dimension already set
// (the operator's own measure-up) is kept.

namespace kavren::simulation {

// Fills each paver dimension that holds no value; true when any was filled (one commit).
bool ApplySimulatedPaverDimensions();

// The run screen's information lines of a simulated run on a root where the operator has chosen
// none (every line of every screen empty): the screed ends' raise/lower figures on the plan and
// cross-section views, with the off-line distance and the cross slope, and the whole set with
// station and offset on text view 1, so that the paver's deviations show as it drives. True when
// they were set (one commit); lines the operator chose are kept.
bool ApplySimulatedPaverInfoLines();

}  // namespace kavren::simulation
