#pragma once
// The rule book between machine types, system types and devices: whether a system type is
// possible with the devices found (present set) and those the machine is configured with
// (machine set), which devices a configuration uses, and small questions about one device set.
// Everything here works on sets the caller owns.

#include "settings/DeviceSet.h"

// Whether the machine type's rules support the system type.
bool IsSystemTypeSupported(int machineType, int systemType, const CDeviceSet& present, const CDeviceSet& machine);
// The devices the configuration uses; empty for system type 46.
CDeviceSet BuildUsedDevices(int machineType, int systemType, const CDeviceSet& present, const CDeviceSet& machine);
// Adds the further 2D sensors of the present set that the used set lacks (sonic tracers of
// either model, laser receivers on a configured 2D mast with that mast's entries).
void AddPresentAlternativeSensors(const CDeviceSet& present, const CDeviceSet& machine, CDeviceSet& used);
// Union by device code: a code held m times in a and n times in b is held max(m, n) times, the
// first min(m, n) from a and the rest from the set holding more.
CDeviceSet UniteDeviceSets(const CDeviceSet& a, const CDeviceSet& b);

bool HasExcavatorArmSensors(const CDeviceSet& set);
bool HasBladeZWJTarget(const CDeviceSet& set);
bool HasAnyZWJTarget(const CDeviceSet& set);
bool HasBladeGPS(const CDeviceSet& set);
bool HasAnyGPS(const CDeviceSet& set);
bool HasTwoOrMoreGPS(const CDeviceSet& set);
bool HasLeftLaser(const CDeviceSet& set);
bool HasCentreLaser(const CDeviceSet& set);
bool HasRightLaser(const CDeviceSet& set);
bool HasLeftLaserReceiver(const CDeviceSet& set);
bool HasRightLaserReceiver(const CDeviceSet& set);
bool HasCentreLaserReceiver(const CDeviceSet& set);
bool HasLeftSonic(const CDeviceSet& set);
bool HasRightSonic(const CDeviceSet& set);
bool HasAnySonic(const CDeviceSet& set);
bool HasCode31(const CDeviceSet& set);
bool HasLeft2DMast(const CDeviceSet& set);
bool HasCentre2DMast(const CDeviceSet& set);
bool HasRight2DMast(const CDeviceSet& set);
bool HasLeft3DMast(const CDeviceSet& set);
bool HasCentre3DMast(const CDeviceSet& set);
bool HasRight3DMast(const CDeviceSet& set);
bool HasLeftOrCentreElectricMast(const CDeviceSet& set);
bool HasRightElectricMast(const CDeviceSet& set);
bool HasLeftOrCentreMastLaser(const CDeviceSet& set);
bool HasRightMastLaser(const CDeviceSet& set);
bool IsQYJOnly3D(const CDeviceSet& set);
bool HasSingle3DSensor(const CDeviceSet& set);
bool HasK7W3Interface(const CDeviceSet& set);
