#pragma once
// Registers the engine's own keys with the program's key store, once per process.

namespace GNC {

void RegisterEngineSettingsKeys();

}  // namespace GNC
