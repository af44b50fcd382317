#pragma once
// Groups of store keys declared with the registry sections: the circle-fit tuning of excavators,
// the dimensions of the KWOBL dozer blade system, the YF735 sensor calibration, the vertical
// guidance offsets that the lift sensor handlers use and the laser receiver handler's own keys. Each group is
// declared again at every rebuild of the sections; a key that exists keeps its value unless it
// still holds its old default. Lengths are metres, angles radians.

#include "settings/AppSettings.h"
#include "settings/schema/SchemaRow.h"

void DeclareCircleFitStoreKeys(store::CAppSettings& store = store::GetAppSettings());
void DeclareKWOBLDimensionStoreKeys(store::CAppSettings& store = store::GetAppSettings());
// "Operation.VGSettings.General.": the laser and sonic reference and lift vertical offsets, the
// sonic bench setpoints and the sonic model last seen, of each side.
void DeclareVerticalGuidanceStoreKeys(store::CAppSettings& store = store::GetAppSettings());
// "Machine.VJ7x5.Left." and "Machine.VJ7x5.Right.": the saved bench, the error count interval and
// the good and bad strike thresholds.
void DeclareLaserReceiverStoreKeys(store::CAppSettings& store = store::GetAppSettings());
// "Machine.GNSSReceiver.": the raw CAN frame that restarts a GNSS receiver's initialisation after
// an ambiguity mismatch (extended identifier and its one data byte). A constant of the receiver's
// command set that only the installation can give: both default to -1, none, so nothing is sent.
void DeclareGNSSReceiverStoreKeys(store::CAppSettings& store = store::GetAppSettings());
// "Machine.ZWJ.DeviceHandler.": the robotic total station's automatic search after a lost target
// (bool, on by default), which the station's dialog reads and writes.
void DeclareTotalStationStoreKeys(store::CAppSettings& store = store::GetAppSettings());
// Only on an excavator (stored machine type 25); other machine types get no "Machine.YF735." key.
void DeclareYF735StoreKeys(CSectionBuildContext& context, store::CAppSettings& store = store::GetAppSettings());
