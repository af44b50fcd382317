#pragma once
// What the paving set-up dialogs share: the bus notices they publish and their message boxes.

#include "host/win/WinTypes.h"

namespace kavren::setup {

// The blank title and "Press OK to continue." of the set-up message boxes.
constexpr UINT kBlankTitle = 20102;
constexpr UINT kPressOkToContinue = 20509;

// A configuration change on the bus (a CSimpleMessage<EConfigurationChange, unsigned int>).
void PublishConfigurationChange(unsigned code, unsigned parameter);
// A simple UI event on the bus.
void PublishUIEvent(unsigned event, unsigned parameter);
// Title 20102, the text, "Press OK to continue."; the box's answer.
int ShowSetupMessage(UINT textId);

}  // namespace kavren::setup
