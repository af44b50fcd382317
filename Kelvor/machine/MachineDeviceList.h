#pragma once
// The devices a machine carries because of its configuration (masts, blade and body sensors,
// arm sensors, compaction meters, machine interfaces, valve modules), and the smaller device
// sets the guidance, diagnostics and controls code asks for.

#include <vector>

#include "settings/DeviceSet.h"

// Clears the set and fills it from the settings.
void BuildMachineDeviceList(CDeviceSet& set);
void AddDeviceEntry(CDeviceSet& set, int uniqueIdKind, int deviceCode, int modelCode, int identity);
// Clears the set and fills it with the positioning devices of a system type.
void BuildSystemTypeDevices(CDeviceSet& set, int machineType, int systemType);
// The present positioning sensors (codes 16 to 28, 32, 33, 34) that have an identity.
void GetPresentPositionSensors(CDeviceSet& set);
void GetUsedDeviceSet(CDeviceSet& set);
// The devices the blade control managers watch.
void BuildControlsDeviceSet(CDeviceSet& set);
// Receiver positions of the receiver diagnostics page, by the current mounting location.
std::vector<int> GetReceiverPositions();
