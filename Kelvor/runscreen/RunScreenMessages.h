#pragma once
// Publish wrappers of the run screen that other subsystems call too. Each takes its message from
// the message pool and publishes it asynchronously to every subscriber; when the pool gives no
// block nothing is published and nothing is reported.

#include <utility>

#include "SharedLib/bus/MessagePayloads.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "host/win/WinTypes.h"

using CTimeOfOperatorActivityMessage = CTypeTaggedMessage<CTimeOfOperatorActivityTagClass, DWORD>;
using CToggleAutoManualSwitchStateMessage =
    CTypeTaggedMessage<CToggleAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>;
using CDeviceConfigurationChangeMessage = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;

// The tick of the operator's last key press or touch.
void PublishTimeOfOperatorActivity(DWORD tick);
// Toggles the automatic/manual state of the selector (2: sideshift) after `timeMs`.
void PublishToggleAutoManualSwitchState(BYTE selector, DWORD timeMs);
void NotifyDeviceConfigurationChange(EDeviceConfigurationChangeEvent event, unsigned int value);
