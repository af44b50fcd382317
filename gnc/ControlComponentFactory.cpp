#include "gnc/ControlComponentFactory.h"

namespace GNC {

// The 2D actuator interfaces are not built yet: no pipeline drives a valve.
std::unique_ptr<CActuatorInterfaceBase> CreateActuatorInterface2D(CEngine&, const CActuatorInterfaceRequest&) {
  return nullptr;
}

}  // namespace GNC
