#pragma once
// The program's answers to the 2D excavator profile dialogs: the active profile and bucket focus
// settings and the settings backup. The profile model comes with the guidance engine's 2D
// excavator profiles; until then no profile loads and none can be made.

class CRegistry;

// registry: read at each call (it is the application's for the whole run).
void RegisterProfileDialogServices(CRegistry* (*registry)());
