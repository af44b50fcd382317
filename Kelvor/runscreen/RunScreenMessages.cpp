/*
 * Turns plain function calls into messages on the bus. Payloads that callers already share go
 * through PublishShared, and values built here go through PublishPooled. In both, a failed
 * allocation drops the message without telling the caller, so a return does not prove that
 * anything was sent.
 */
#include "Kelvor/runscreen/RunScreenMessages.h"

#include <memory>
#include <new>

#include "Kelvor/machine/SystemType.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/Beeper.h"
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"

namespace {

// Wraps the caller's object without copying it, so subscribers see that same object.
template <class T>
void PublishShared(std::shared_ptr<const T> payload) {
  if (!payload) {
    return;  // the caller's pool gave no block
  }
  CMessage<T>* message = nullptr;
  try {
    message = new CMessage<T>(std::move(payload));
  } catch (const std::bad_alloc&) {
    return;  // the pool gave no block: the publication is dropped
  }
  // Outside the try block, so only a failure to make the message is swallowed, not an exception
  // from Publish.
  message->Publish();
}

// Takes the payload by value and moves it on. Here the try block spans the whole PublishNew call.
template <class T>
void PublishPooled(T payload) {
  try {
    PublishNew<T>(std::move(payload));
  } catch (const std::bad_alloc&) {
    return;  // the pool gave no block: the publication is dropped
  }
}

}  // namespace

void PublishTimeOfOperatorActivity(DWORD tick) { PublishPooled(CTimeOfOperatorActivityMessage{tick}); }

void PublishToggleAutoManualSwitchState(BYTE selector, DWORD timeMs) {
  PublishPooled(CToggleAutoManualSwitchStateMessage{{selector, timeMs}});
}

void NotifyDeviceConfigurationChange(EDeviceConfigurationChangeEvent event, unsigned int value) {
  PublishPooled(CDeviceConfigurationChangeMessage{event, value});
}

void PublishSetSystemType(std::shared_ptr<const CSetSystemType> request) { PublishShared(std::move(request)); }

// For a payload the caller has already made; NotifyDeviceConfigurationChange builds the same
// message type from its values.
void PublishDeviceConfigurationChange(std::shared_ptr<const CDeviceConfigurationChangeMessage> payload) {
  PublishShared(std::move(payload));
}

void PublishConfigurationChangeMessage(std::shared_ptr<const CConfigurationChangeMessage> payload) {
  PublishShared(std::move(payload));
}

// The by-value counterpart of PublishConfigurationChangeMessage, for callers that hold no payload.
void PublishConfigurationChange(EConfigurationChange event, unsigned int value) {
  PublishPooled(CConfigurationChangeMessage{event, value});
}

void PublishBeeperStop() { PublishBeepStop(); }

void PublishRegisterTimeoutMessage(std::shared_ptr<const CRegisterTimeoutMessage> registration) {
  try {
    PublishRegisterTimeout(std::move(registration));
  } catch (const std::bad_alloc&) {
    return;  // the pool gave no block: the publication is dropped
  }
}

void PublishGuidableLine(std::shared_ptr<const CGuidableLine> line) { PublishShared(std::move(line)); }

void PublishPlanViewDesignEntities(std::shared_ptr<const CPlanViewDesignEntities> entities) {
  PublishShared(std::move(entities));
}
