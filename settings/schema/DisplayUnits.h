#pragma once
// The display-unit store keys ("Display.Units.*"), the resolutions and default lengths that
// follow from a unit, and what a committed change of units does to the settings that are kept
// in display steps: the slope memory increment of Common\Navigation, the target
// cross-slope adjustments, and the configuration-change message that tells modules to re-read.
//
// Distance unit codes: 0 US survey feet, 1 metres, 2 international feet (3 to 5 exist as
// descriptors only). Lengths are metres, angles radians.

#include "settings/AppSettings.h"
#include "settings/RegKey.h"

// The display distance units: "Display.Units.Distance" as of the latest revision; metres (1)
// while the key is not declared.
int GetDistanceUnits();

// The smallest displayed distance step of a unit in metres: 0.05 US survey feet for 0, 0.01 for
// 1, 0.01524 (0.05 international feet) for 2, 1e308 for any other code.
double GetDistanceResolution(int distanceUnits);
// The smallest displayed slope step (a ratio) of a slope unit: 0.01 for 0, 0.001 for 1 and 2,
// tan(0.1 degree) for 3, tan(1 degree) for 6, 1e308 for any other code.
double GetSlopeResolution(int slopeUnits);

// The distance (metres) rounded to the decimals the distance units show, half away from zero
// (the current units without the argument). Metres (1), centimetres (3), unknown units and the
// no-value marker 1e308 pass unchanged.
double RoundToDisplayPrecision(double metres);
double RoundToDisplayPrecision(double metres, int distanceUnits);

// Default lightbar scale lengths in metres: 0.05 (short) or 0.3 for metres and every code that
// is not a foot, 0.2 or 1.0 feet of the unit's foot for codes 0 and 2.
double GetDefaultScaleLength(int distanceUnits, bool shortScale);
// Default grade-tolerance step in metres: 0.1, or 0.4 feet of the unit's foot for codes 0 and 2.
double GetDefaultScaleStep(int distanceUnits);

// Declares Distance, Speed, Grade, Crossfall, Station, UTCOffset and Temperature below
// "Display.Units." on the store, with the ranges the loaded language allows (metric-only
// languages fix the distance unit to metres), and replaces the units key list by every key under
// "Display.Units.".
void DeclareUnitsStoreKeys(store::CAppSettings& store = store::GetAppSettings());

// The Common\Navigation key object whose slope increment follows the display units (the depth
// increment keeps its length: its users round it to what the units show); null (the
// default) leaves the increments alone. Set by the registry object when it creates the section.
// Returns once no commit is using the key it replaces.
void SetUnitsNavigationKey(CKelvorRegKey* navigation);
// Its owner calls this before the key goes: when it is the key in use, the increments are left
// alone from then on. Returns once no commit is using it.
void ForgetUnitsNavigationKey(CKelvorRegKey* navigation);

// The store's post-commit reaction to revision r: resets the slope memory increment when the
// grade unit changed, moves
// each target cross-slope adjustment that sat on one display step of the old crossfall unit to
// one step of the new unit, and publishes configuration change 15 (parameter 1 when the distance
// unit changed, else 0) when any units key changed.
void OnUnitsCommitted(LONG revision);

// Registers OnUnitsCommitted as the store's post-commit callback of the settings layer (tag
// ".\Registry"); the store keeps one registration per tag, so repeated calls register once.
void RegisterUnitsCommitCallback(store::CAppSettings& store = store::GetAppSettings());
