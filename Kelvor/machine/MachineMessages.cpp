/*
 * Turns plain integer event codes into typed bus messages: each public function chooses the
 * enumeration, and one shared template builds the payload and publishes it.
 */
#include "Kelvor/machine/MachineMessages.h"

#include "SharedLib/bus/Message.h"

namespace {
// E makes each payload its own message type, so equal numbers under different enumerations stay
// apart.
template <class E>
void PublishSimple(int event, unsigned int parameter) {
  using Payload = CSimpleMessage<E, unsigned int>;
  PublishNew<Payload>(Payload{static_cast<E>(event), parameter});
}
}  // namespace

void PublishConfigurationChange(int change, unsigned int parameter) { PublishSimple<EConfigurationChange>(change, parameter); }
void PublishSimpleUIEvent(int event, unsigned int parameter) { PublishSimple<ESimpleUIEvent>(event, parameter); }
void PublishRASManagerEvent(int event, unsigned int parameter) { PublishSimple<ERASManagerEvent>(event, parameter); }
void PostBeeperLaserCatcherEvent(int event, unsigned int parameter) {
  PublishSimple<EBeeperLaserCatcherEvent>(event, parameter);
}
