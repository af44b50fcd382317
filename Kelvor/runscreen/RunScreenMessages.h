#pragma once
// Publish wrappers of the run screen that other subsystems call too. Each takes its message from
// the message pool and publishes it asynchronously to every subscriber; when the pool gives no
// block nothing is published and nothing is reported.

#include <memory>
#include <utility>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/AutoControlsPayloads.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/SystemTypePayloads.h"
#include "SharedLib/bus/payloads/TimeoutPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "host/win/WinTypes.h"

class CGuidableLine;
class CPlanViewDesignEntities;
class CRegisterTimeoutMessage;

using CTimeOfOperatorActivityMessage = CTypeTaggedMessage<CTimeOfOperatorActivityTagClass, DWORD>;
using CToggleAutoManualSwitchStateMessage =
    CTypeTaggedMessage<CToggleAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>;
using CDeviceConfigurationChangeMessage = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

// The tick of the operator's last key press or touch.
void PublishTimeOfOperatorActivity(DWORD tick);
// Toggles the automatic/manual state of the selector (2: sideshift) after `timeMs`.
void PublishToggleAutoManualSwitchState(BYTE selector, DWORD timeMs);
void NotifyDeviceConfigurationChange(EDeviceConfigurationChangeEvent event, unsigned int value);
// Asks for another system type (vertical guidance method and the sensors of both sides).
void PublishSetSystemType(std::shared_ptr<const CSetSystemType> request);
// Publishes a payload the caller prepared.
void PublishDeviceConfigurationChange(std::shared_ptr<const CDeviceConfigurationChangeMessage> payload);
// The message keeps the shared payload until its last receiver lets go.
void PublishConfigurationChangeMessage(std::shared_ptr<const CConfigurationChangeMessage> payload);
// Fills a payload from the pool with the event and its value and publishes it.
void PublishConfigurationChange(EConfigurationChange event, unsigned int value);
// An empty pattern, not locked, with the stop flag set: the beeper falls silent.
void PublishBeeperStop();
// Hands the registration to the timeout thread.
void PublishRegisterTimeoutMessage(std::shared_ptr<const CRegisterTimeoutMessage> registration);
// The message shares the line with the publisher. An empty line of a kind (CGuidableLine(kind):
// no elements) withdraws the line of that kind.
void PublishGuidableLine(std::shared_ptr<const CGuidableLine> line);
// The plan view's design entities, shared with the publisher.
void PublishPlanViewDesignEntities(std::shared_ptr<const CPlanViewDesignEntities> entities);
