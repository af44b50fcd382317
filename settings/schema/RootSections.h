#pragma once
// The entries of the tree's own keys: Machine\MachineType, the product texts and settings version
// below Common, Machine\Power, and the store key of the grade control method.

#include <string>

#include "settings/RegKey.h"
#include "settings/schema/SchemaRow.h"

namespace regid {
namespace Machine {
extern CRegEntryID MachineType;
}
namespace Common {
extern CRegEntryID Product;
extern CRegEntryID Manufacturer;
extern CRegEntryID Version;
}
namespace Power {
extern CRegEntryID ControlBoxAutostart;
}
}  // namespace regid

// "No machine type given" to the rebuild of the sections.
constexpr BYTE kNoMachineTypeGiven = 40;

// Machine\MachineType: 23 (Dozer) to 39; default 25 (Excavator) on control box type 2, else 23.
BYTE GetDefaultMachineType(LONG controlBoxType);
void DeclareMachineTypeEntry(CKelvorRegKey* key, CSectionBuildContext& context);
// Product and Manufacturer default to the texts the application gave the registry object.
void DeclareCommonProductEntries(CKelvorRegKey* key, const std::string& product, const std::string& manufacturer);
void DeclarePowerSection(CKelvorRegKey* key, CSectionBuildContext& context);
// "Machine.GradeControlMethod" on the program's key store.
void DeclareGradeControlMethodStoreKey();
