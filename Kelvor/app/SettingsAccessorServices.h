#pragma once
// The machine facts and the newest named-alignment names that the settings accessors read (the
// mast mounting and mast directions, the machine dimensions, the information-screen labels):
// the program's machine object and latest-message store answer them.

#include "settings/access/SettingsAccessors.h"

class CMachine;

// The accessors' facts as the machine object gives them; all clear without one.
CAccessorMachineFacts MakeAccessorMachineFacts(const CMachine* machine);

void RegisterSettingsAccessorServices();
void UnregisterSettingsAccessorServices();
