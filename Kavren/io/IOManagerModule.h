#pragma once
// The paving I/O manager as the shell's module table creates it: the command line's port options
// in, the settings and the control box serial read here, the machine objects from the registered
// builder (SetPavingMachineObjects, MachineObjects.h).

#include <memory>
#include <string>

#include "SharedLib/threads/ThreadedModule.h"

namespace kavren {

struct CIOManagerCommandLine {
  std::string serverHost;   // "-server" host, empty when not given
  int serverPort = 0;       // its port (0 when the option gives none)
  bool canOverUSB = false;  // "-canusb"
  bool jxo = false;         // "-jxo"
  // The program version without the build number, and its minor version.
  std::string programVersion = "1.10";
  unsigned char minorVersion = 10;
};

// On the UI thread while the modules are made, after the settings are loaded.
std::shared_ptr<CThreadedModule> CreatePavingIOManagerModule(HANDLE startEvent,
                                                             const CIOManagerCommandLine& commandLine);

}  // namespace kavren
