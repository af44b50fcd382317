/*
 * Declares the keys under std::call_once, so concurrent first callers wait until the declaration
 * has finished.
 */
#include "gnc/EngineSettingsKeys.h"

#include <mutex>

#include "settings/AppSettings.h"
#include "settings/schema/GNCEngineKeys.h"

namespace GNC {

void RegisterEngineSettingsKeys() {
  static std::once_flag once;
  std::call_once(once, [] { DeclareGNCEngineKeys(store::GetAppSettings()); });
}

}  // namespace GNC
