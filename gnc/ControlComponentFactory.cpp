/*
 * Builds the actuator interface a request names, bound to the engine, and loads each valve's
 * calibration by position, so entry 0 of the list feeds channel 0.
 */
#include "gnc/ControlComponentFactory.h"

#include "gnc/ActuatorInterface.h"

namespace GNC {

// The entries of m_vecChannelActuators must not be null, as each is dereferenced here.
std::unique_ptr<CActuatorInterfaceBase> CreateActuatorInterface2D(CEngine& engine,
                                                                  const CActuatorInterfaceRequest& request) {
  // Held as CActInt_Generic so that one loop can load every kind; an unknown kind returns before
  // any calibration is read.
  std::unique_ptr<CActInt_Generic> interface;
  switch (request.m_nKind) {
    case eActIntGeneric: interface = std::make_unique<CActInt_Generic>(&engine, request.m_nChannels); break;
    case eActIntLiftTiltLiftLift:
      interface = std::make_unique<CActInt_LiftTilt_LiftLift>(&engine, request.m_dCylinderSpacing);
      break;
    case eActIntLiftOnlyLiftLift:
      interface = std::make_unique<CActInt_LiftOnly_LiftLift>(&engine, request.m_dCylinderSpacing);
      break;
    case eActIntTiltOnlyLiftLift:
      interface = std::make_unique<CActInt_TiltOnly_LiftLift>(&engine, request.m_dCylinderSpacing);
      break;
    default: return nullptr;
  }
  // A channel beyond the interface's count is ignored by LoadCalibration.
  for (size_t channel = 0; channel < request.m_vecChannelActuators.size(); ++channel)
    interface->LoadCalibration(request.m_vecChannelActuators[channel]->m_vecCalibration, static_cast<int>(channel));
  return interface;
}

}  // namespace GNC
