#pragma once
// What the program knows about each vertical guidance method (codes: VerticalGuidanceSettings.h):
// its name and description texts, whether the machine offers it at all, whether it can run with
// a pair of guidance sources on the machine's devices, and which picture of the method selection
// shows it. Machine facts come from CVerticalGuidanceMachine.
//
// The text table is process-wide, built on first use from the machine in force then;
// RebuildVerticalGuidanceMethodTable builds it afresh after a machine change.

#include <string>

#include "settings/DeviceSet.h"

class CVerticalGuidanceMachine;

// Builds the table once (no action when built).
void BuildVerticalGuidanceMethodTable();
void RebuildVerticalGuidanceMethodTable();

// The name and description texts of a method; empty for a method the table does not hold. The
// descriptions of methods 1 and 2 carry the default inset in the display distance units.
std::string GetVerticalGuidanceMethodName(int method);
std::string GetVerticalGuidanceMethodDescription(int method);
// The text ids of a method's entry (0 when the table does not hold it).
unsigned int GetVerticalGuidanceMethodNameId(int method);
unsigned int GetVerticalGuidanceMethodDescriptionId(int method);

// The operator option that gates a method (0 for a code outside 0 to 19).
int GetVerticalGuidanceMethodOption(int method);

// Whether a method may be chosen at all with the device set (the machine's required devices for
// IsVerticalGuidanceMethodOffered).
bool IsMethodOffered(const CVerticalGuidanceMachine& machine, int method, const CDeviceSet& devices);
bool IsVerticalGuidanceMethodOffered(int method);
// Whether a method can run with the sources on the device set (the present devices for
// IsVerticalGuidanceMethodAvailable); false whenever the method is not offered.
bool IsMethodAvailableForDevices(const CVerticalGuidanceMachine& machine, int method, int left, int right,
                                 const CDeviceSet& devices);
bool IsVerticalGuidanceMethodAvailable(int method, int left, int right);

// The picture of the method with these sources; 0 is no picture.
int GetMethodPictureIndex(int method, int left, int right);
