#pragma once
// The device handlers of receivers on a byte stream (a serial line or a server's connection),
// which live in the program's libraries: the program registers a factory, and the grade program's
// inner manager appends what it builds to its handlers at every start. Null (the default) builds
// none.

#include <functional>
#include <memory>
#include <vector>

#include "devices/framework/DeviceHandlerBase.h"

using CSerialHandlerFactory = std::function<std::vector<std::unique_ptr<CDeviceHandlerBase>>(int machineType)>;
// Returns the previous factory. Any thread. For tests: the program adds its factories with
// AddSerialHandlerFactory.
CSerialHandlerFactory SetSerialHandlerFactory(CSerialHandlerFactory factory);
CSerialHandlerFactory GetSerialHandlerFactory();
// Registers a factory beside the one already registered: the inner manager gets the handlers of
// both, the earlier one's first. Returns the previous factory.
CSerialHandlerFactory AddSerialHandlerFactory(CSerialHandlerFactory factory);
