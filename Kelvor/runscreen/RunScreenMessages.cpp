#include "Kelvor/runscreen/RunScreenMessages.h"

#include <memory>
#include <new>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"

namespace {

template <class T>
void PublishPooled(T payload) {
  CMessage<T>* message = nullptr;
  try {
    message = new CMessage<T>(std::shared_ptr<const T>(MakePooled<T>(std::move(payload))));
  } catch (const std::bad_alloc&) {
    return;  // the pool gave no block: the publication is dropped
  }
  message->Publish();
}

}  // namespace

void PublishTimeOfOperatorActivity(DWORD tick) { PublishPooled(CTimeOfOperatorActivityMessage{tick}); }

void PublishToggleAutoManualSwitchState(BYTE selector, DWORD timeMs) {
  PublishPooled(CToggleAutoManualSwitchStateMessage{{selector, timeMs}});
}

void NotifyDeviceConfigurationChange(EDeviceConfigurationChangeEvent event, unsigned int value) {
  PublishPooled(CDeviceConfigurationChangeMessage{event, value});
}
