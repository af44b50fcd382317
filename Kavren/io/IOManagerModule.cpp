/*
 * Turns the command line, the stored settings and the control box serial into the options of a new
 * I/O manager.
 */
#include "Kavren/io/IOManagerModule.h"

#include "Kavren/io/IOManager.h"
#include "SharedLib/log/ProgramLog.h"

namespace kavren {

std::shared_ptr<CThreadedModule> CreatePavingIOManagerModule(HANDLE startEvent,
                                                             const CIOManagerCommandLine& commandLine) {
  CIOManagerOptions options;
  options.serverHost = commandLine.serverHost;
  options.serverPort = commandLine.serverPort;
  options.canOverUSB = commandLine.canOverUSB;
  options.jxo = commandLine.jxo;
  options.programVersion = commandLine.programVersion;
  options.minorVersion = commandLine.minorVersion;
  options.controlBoxSerial = GetControlBoxSerial().m_strSerial;
  // Touches none of the fields copied above, so the command line's values stand.
  ReadIOManagerSettings(options);
  // No port factory, machine objects or settings store are passed, so the constructor falls back
  // to its defaults for all three.
  return std::make_shared<CIOManager>(startEvent, std::move(options));
}

}  // namespace kavren
