#pragma once
// Groups of store keys declared with the registry sections: the circle-fit tuning of excavators,
// the dimensions of the KWOBL dozer blade system and the YF735 sensor calibration. Each group is
// declared again at every rebuild of the sections; a key that exists keeps its value unless it
// still holds its old default. Lengths are metres, angles radians.

#include "settings/AppSettings.h"
#include "settings/schema/SchemaRow.h"

void DeclareCircleFitStoreKeys(store::CAppSettings& store = store::GetAppSettings());
void DeclareKWOBLDimensionStoreKeys(store::CAppSettings& store = store::GetAppSettings());
// Only on an excavator (stored machine type 25); other machine types get no "Machine.YF735." key.
void DeclareYF735StoreKeys(CSectionBuildContext& context, store::CAppSettings& store = store::GetAppSettings());
