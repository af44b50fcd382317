#pragma once
// How a blade machine definition asks for the actuator interface of its pipeline: the actuator
// interfaces live in their own files, and this function chooses and builds one from what the
// definition derived. It returns none where no interface fits; the definition then builds a
// pipeline that commands nothing.

#include <memory>
#include <vector>

#include "gnc/MachineDescription.h"
#include "gnc/SubSystemBase.h"

namespace GNC {

enum EActuatorInterfaceKind {
  eActIntGeneric = 0,
  eActIntLiftTiltLiftLift = 1,  // lift and slope on a grader's two lift valves
  eActIntLiftOnlyLiftLift = 2,  // elevation on one grader side
  eActIntTiltOnlyLiftLift = 3,  // slope only on a grader's two lift valves
};

struct CActuatorInterfaceRequest {
  int m_nKind = eActIntGeneric;
  int m_nChannels = 2;              // channels of a generic interface
  double m_dCylinderSpacing = 0.0;  // metres
  // The valves in channel order; each channel loads its valve's calibration.
  std::vector<const CActuatorRecord*> m_vecChannelActuators;
};

std::unique_ptr<CActuatorInterfaceBase> CreateActuatorInterface2D(CEngine& engine,
                                                                  const CActuatorInterfaceRequest& request);

}  // namespace GNC
