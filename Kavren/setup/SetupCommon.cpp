/*
 * Looks up dialog texts and the settings store for the set-up dialogs, and wraps a code and a
 * parameter in a pooled payload to publish it on the bus.
 */
#include "Kavren/setup/SetupCommon.h"

#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/platform/ResourceString.h"

namespace setup {

// Falls back to the application's general store while the machine type key has no store of its
// own.
store::CAppSettings& PavingStore() {
  store::CAppSettings* keys = kavren::GetPavingKeys().MachineType.GetStore();
  return keys ? *keys : store::GetAppSettings();
}

std::string Text(UINT id) { return LoadResourceStringOrEmpty(id); }

std::string TextWith(UINT id, const std::string& argument) {
  std::string text = Text(id);
  // A text without "%1" is returned unchanged, and a "%1" inside the argument is not replaced
  // again.
  if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

void PublishConfigurationChange(int code, unsigned int parameter) {
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  (new CMessage<CChange>(MakePooled<CChange>(CChange{static_cast<EConfigurationChange>(code), parameter})))->Publish();
}

void PublishSimpleUIEvent(int event, unsigned int parameter) {
  using CEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  (new CMessage<CEvent>(MakePooled<CEvent>(CEvent{static_cast<ESimpleUIEvent>(event), parameter})))->Publish();
}

}  // namespace setup
