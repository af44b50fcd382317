#pragma once
// The operating system the program runs on, as a person reads it.

#include <string>

namespace host {

// The kernel's name and release ("Linux 6.1.0-18-amd64"); "Linux" when they cannot be read.
std::string GetOperatingSystemName();

}  // namespace host
