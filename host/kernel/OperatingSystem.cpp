#include "host/kernel/OperatingSystem.h"

#include <sys/utsname.h>

namespace host {

std::string GetOperatingSystemName() {
  utsname name{};
  if (uname(&name) != 0 || !name.sysname[0]) return "Linux";
  return name.release[0] ? std::string(name.sysname) + " " + name.release : std::string(name.sysname);
}

}  // namespace host
