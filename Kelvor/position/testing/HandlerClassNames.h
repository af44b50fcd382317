#pragma once
// The class names of a device-handler list's handlers, in list order, for the device-set tests.

#include <string>
#include <typeinfo>
#include <vector>

#include "Kelvor/position/StandardDeviceSet.h"
#include "SharedLib/bus/MessageInterface.h"

inline std::vector<std::string> HandlerClassNames(const CDeviceHandlerList& list) {
  std::vector<std::string> names;
  for (const auto& handler : list) {
    const CDeviceHandlerBase& object = *handler;
    names.push_back(GetClassNameOfType(typeid(object)));
  }
  return names;
}
