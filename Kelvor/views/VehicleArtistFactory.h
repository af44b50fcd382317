#pragma once
// Makes the plan-view machine symbol of the configured machine class, and reads the machine's
// configuration and the view settings the symbols use. The plan view and the floating
// machine-icon page call it (through the run screen's hook, RegisterPlanViewVehicleArtistFactory)
// when they start and after every machine reconfiguration.

#include <memory>

#include "Kelvor/views/CrossSectionVehicleArtist.h"
#include "Kelvor/views/PlanViewVehicleArtist.h"

// The configuration as the settings and the machine hold it now; the config re-reads itself on
// ReloadDimensions and ReadBladeFocus.
CVehicleArtistConfig ReadVehicleArtistConfig();
// Either of the machine's two angle-blade flags, which select the angle-blade symbols: a dozer's
// variable blade angle, or a blade rotation sensor.
bool ReadAngleBladeFlag(int machineClass);

// What the section views' machine artists read: the blade height, the vertical exaggeration
// ("VOEFactor"), "ShowOtherAntenna" and whether the guided point is marked.
CCrossSectionVehicleConfig ReadCrossSectionVehicleConfig(bool excavatorKind);

// The artist for the config's machine class; a class without a symbol of its own gets the generic
// vehicle.
std::unique_ptr<CPlanViewVehicleArtist> CreatePlanViewVehicleArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                                    const CVehicleArtistConfig& config);

// Registers CreatePlanViewVehicleArtist (with the configuration read at each call) as the run
// screen's machine-symbol factory.
void RegisterPlanViewVehicleArtistFactory();
