#pragma once
// Machine\Dimensions: the measured geometry of the machine (body, ripper and blade positions,
// the masts and their mounting, and per blade bolt-hole position the mast tops and antennas).
// Which entries exist depends on the stored machine type, so the section is declared anew at
// every rebuild of the sections. Lengths are metres.

#include "settings/RegKey.h"
#include "settings/schema/DimensionsEntryIDs.h"
#include "settings/schema/SchemaRow.h"

// Declares the entries of Machine\Dimensions that apply to the stored machine type, in order:
// the nine entries of every machine, then the excavator measure-up entries (machine types 25 and
// 37), the list of machine type 38, the bolt-hole list (24 and 36) or the single-position list
// (every other type, and values outside 23 to 39), each of the last two with its tail.
void DeclareDimensionsSection(CKelvorRegKey* key, CSectionBuildContext& context);
