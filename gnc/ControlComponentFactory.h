#pragma once
// How a blade machine definition asks for the controller and the actuator interface of its
// pipeline: the controllers and the actuator interfaces live in their own files, and these two
// functions choose and build them from what the definition derived. Either returns none where no
// component fits; the definition then builds a pipeline that commands nothing.

#include <memory>
#include <string>
#include <vector>

#include "gnc/MachineDescription.h"
#include "gnc/SubSystemBase.h"

namespace GNC {

struct CControllerRequest {
  bool m_bGrader = false;
  const CBladeLayout* m_pLayout = nullptr;       // the definition's sorted lists and codes
  double m_dBladeWidth = 0.0;                    // metres
  double m_dCylinderSpacing = 0.0;               // metres between the first two lift valves
  double m_dAFrameDistance = 0.0;                // metres; graders only
  std::vector<std::string> m_vecMasterGainKeys;  // one per controller channel
};

std::unique_ptr<CControllerBase> CreateController2D(CEngine& engine, const CControllerRequest& request);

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
