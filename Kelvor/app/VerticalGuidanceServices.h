#pragma once
// The grade program's answers to the vertical guidance settings: the machine facts from the
// machine configuration, the operator options (every option on while no options list is
// loaded), the newest position and reference surfaces from the latest-message store and the
// design folder from the settings; and the program's own uses of the settings: the guidance
// hooks of NeighbourServices.h, the key declaration at settings initialisation and after each
// machine or system change, and the method check that follows validation.

// Registers the machine facts, the newest values and the two guidance hooks; null-safe to call
// again. UnregisterVerticalGuidanceServices puts the defaults back.
void RegisterVerticalGuidanceServices();
void UnregisterVerticalGuidanceServices();

// After validation of a configuration: the method table is built afresh for the machine in
// force, over-cut protection goes off on a cab-mounted mast (mounting location 4), and a method
// the machine can no longer run is reset to the machine's default. Returns the method in force
// afterwards.
int CheckVerticalGuidanceMethod();

class CRunScreenDisplay;
struct SensorImageSet;

// The main window's pictures of the method combinations, for the vertical guidance method
// dialog, from the application's display manager; null without one (no main window).
const SensorImageSet* GetMainWindowMethodImageSet(const CRunScreenDisplay* displayManager);
