#pragma once
// The machine object's answers to what the registry object asks of the machine (the valve
// layout that names the valve calibration values, and through it the valve calibration's
// angular tilt speeds and inverted left-lift slope). The program registers them for its whole
// run; they follow the machine object as it is rebuilt for a new configuration.

#include "settings/registry/RegistryHooks.h"

// The mast and lightbar answers read the settings, as the default ones do; the valve layout
// comes from the current machine object (neither layout while there is none).
class CMachineRegistryFacts : public CRegistryMachineFacts {
 public:
  // A lift and a tilt valve: the dozer-kind machines and a towed scraper on a single GNSS
  // receiver.
  bool HasLiftAndTiltValves(const CRegistry& registry) const override;
  // A left and a right lift valve: every other machine but the excavators and backhoe loaders.
  bool HasTwoLiftValves(const CRegistry& registry) const override;
};

// Registers the machine object's facts with the registry object, and puts the defaults back.
void RegisterMachineRegistryFacts();
void UnregisterMachineRegistryFacts();
