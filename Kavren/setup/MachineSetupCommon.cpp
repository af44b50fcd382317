/*
 * Casts plain numbers to the bus enums and publishes each as a new message, and opens message
 * boxes with a fixed title and closing line.
 */
#include "Kavren/setup/MachineSetupCommon.h"

#include <memory>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/MessageBox.h"

namespace kavren::setup {

// The cast is unchecked, so the caller must pass a number of the enum, as the wizard does with 6.
void PublishConfigurationChange(unsigned code, unsigned parameter) {
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  (new CMessage<CChange>(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(code), parameter})))
      ->Publish();
}

void PublishUIEvent(unsigned event, unsigned parameter) {
  using CEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  (new CMessage<CEvent>(std::make_shared<const CEvent>(CEvent{static_cast<ESimpleUIEvent>(event), parameter})))
      ->Publish();
}

int ShowSetupMessage(UINT textId) { return ::ShowMessageBox(kBlankTitle, textId, kPressOkToContinue); }

}  // namespace kavren::setup
