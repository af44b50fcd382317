#pragma once
// The simulated start ("-3dtraining"): the paving program runs on the simulated paver over the
// sample site. The shell makes the I/O manager here instead of on the CAN adapters (with the
// simulated paver's stepping module beside it) and, once every module runs, places the sample
// site on a data root that holds no design and loads its road.
//
// The simulated paver stands at station 20 of the road with its left mast 3.5 m left of the
// centreline, its screed on the surface, and creeps along the road at the generator's first speed
// step (about 0.14 m/s), so that positions and a heading come at once. It runs on its design
// (CSimulatedPaver::SetOnDesign): as it goes its screed stays on the design the program guides
// to, whatever design is loaded, so that the guidance figures show what the operator changes.

#include <memory>
#include <string>

#include "Kavren/io/IOManagerModule.h"
#include "Kavren/simulation/SimulatedPaver.h"

class CModuleLists;

namespace kavren {
class CPavingMachineObjects;
}

namespace kavren::simulation {

// The road's centreline at station 0 (world metres) and its azimuth, as the sample-site script
// writes them; the level on the first grade and the crossfall.
inline constexpr double kRoadStartEast = 500020.0;
inline constexpr double kRoadStartNorth = 5400020.0;
inline constexpr double kRoadAzimuthDegrees = 60.0;
double SampleRoadLevelOnFirstGrade(double station, double offset);

// Fills the paver's missing dimensions, makes the I/O manager on the simulated paver and adds the
// paver's stepping module to the modules; the I/O manager is returned for the shell to add.
std::shared_ptr<CThreadedModule> CreateSimulatedPaverModules(HANDLE startEvent,
                                                             const CIOManagerCommandLine& commandLine,
                                                             std::shared_ptr<CPavingMachineObjects> others,
                                                             CModuleLists& modules);

// The simulated paver of the running modules; null before they are made.
std::shared_ptr<CSimulatedPaver> GetSimulatedPaver();

// Where the target stands when the left mast is at the station and offset (metres, negative left
// of the centreline) with its screed end on the road's first grade.
C3DCoord SampleRoadTarget(double station, double mastOffset);

// Puts the paver at its start on the road and sets it creeping along.
void PlaceOnSampleRoad(CSimulatedPaver& paver);
// The same on its design (CSimulatedPaver::SetOnDesign), as the simulated start runs it.
void RunOnSampleRoad(CSimulatedPaver& paver);
// Stands the paver still at the station and mast offset, heading along the road (the pictures of
// a test do not then depend on how long it crept).
void StandOnSampleRoad(CSimulatedPaver& paver, double station, double mastOffset);

// Places the sample site below the root when it holds no design and asks the design loader to
// load the road; true when it asked.
bool StartOnSampleSite(const std::string& root);

}  // namespace kavren::simulation
