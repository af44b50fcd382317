#pragma once
// What the paving set-up dialogs share: their texts from the string table, and the bus notices
// they publish (configuration changes and simple UI events). UI thread.

#include <string>

#include "host/win/WinTypes.h"

namespace store {
class CAppSettings;
}

namespace setup {

// The store the paving keys are declared in.
store::CAppSettings& PavingStore();

// The string-table text of the identifier; empty when there is none.
std::string Text(UINT id);
// The text with its first "%1" replaced.
std::string TextWith(UINT id, const std::string& argument);

void PublishConfigurationChange(int code, unsigned int parameter);
void PublishSimpleUIEvent(int event, unsigned int parameter);

}  // namespace setup
