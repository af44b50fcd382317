#pragma once
// CGNCDeviceManager: what the machine-control inner manager knows of its device assembly, which
// belongs to the blade control library above this one. The assembly turns the configured device
// list into handlers and appends them to the manager's handler list, which owns them; the
// assembly only refers to them, so the manager deletes every handler before it deletes the
// assembly that the handlers' data outputs point into.
//
// The blade control library registers the factory at start-up; without one the manager builds
// no control-system devices and logs that. I/O manager thread only.

#include <functional>
#include <memory>
#include <vector>

class CDeviceHandlerBase;
class CIOManagerGNC;
class CJ1939_ControlBoxHandlerStack;

class CGNCDeviceManager {
 public:
  virtual ~CGNCDeviceManager() = default;
  // Resets the wiring of every data sink, before a blade control manager wires them again.
  virtual void UnwireAllSinks() = 0;
  // After the sinks are wired again: the keyboard switches report their inputs once more.
  virtual void RefreshSwitchInputs() = 0;
};

using CGNCDeviceHandlerList = std::vector<std::unique_ptr<CDeviceHandlerBase>>;
using CGNCDeviceManagerFactory = std::function<std::unique_ptr<CGNCDeviceManager>(
    CJ1939_ControlBoxHandlerStack& stack, CIOManagerGNC& manager, CGNCDeviceHandlerList& handlers)>;

// Returns the previous factory; an empty one unregisters.
CGNCDeviceManagerFactory SetGNCDeviceManagerFactory(CGNCDeviceManagerFactory factory);
CGNCDeviceManagerFactory GetGNCDeviceManagerFactory();
