#include "settings/schema/RootSections.h"

#include "SharedLib/numeric/Numeric.h"
#include "settings/KeyID.h"
#include "settings/RegistryVersion.h"

namespace regid {
namespace Machine {
CRegEntryID MachineType("MachineType");
}
namespace Common {
CRegEntryID Product("Product");
CRegEntryID Manufacturer("Manufacturer");
CRegEntryID Version("Version");
}  // namespace Common
namespace Power {
CRegEntryID ControlBoxAutostart("ControlBoxAutostart");
}
}  // namespace regid

namespace {

SchemaNumber MachineTypeDefault(CSectionBuildContext& context) {
  return GetDefaultMachineType(context.ControlBoxType());
}

const SchemaRow kMachineRows[] = {
    {&regid::Machine::MachineType, ERegType::Byte, Rule(MachineTypeDefault), Limits(23, 39, 23, 39)},
};

const SchemaRow kPowerRows[] = {
    {&regid::Power::ControlBoxAutostart, ERegType::Bool, 0},
};

}  // namespace

BYTE GetDefaultMachineType(LONG controlBoxType) { return controlBoxType == 2 ? 25 : 23; }

void DeclareMachineTypeEntry(CKelvorRegKey* key, CSectionBuildContext& context) {
  DeclareRows(key, context, kMachineRows);
}

void DeclareCommonProductEntries(CKelvorRegKey* key, const std::string& product, const std::string& manufacturer) {
  key->AddEntry<std::string>(regid::Common::Product, product);
  key->AddEntry<std::string>(regid::Common::Manufacturer, manufacturer);
  key->AddEntry<DWORD>(regid::Common::Version, CurrentRegistryVersion, 1, 4294967295u, 1, 4294967295u);
}

void DeclarePowerSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kPowerRows); }

void DeclareGradeControlMethodStoreKey() {
  store::CKeyID<int> key;
  key.Initialise(store::GetAppSettings(), "Machine.GradeControlMethod",
                 store::MakeKeyAttributes(0, kNoValue, kNoValue, kNoValue, kNoValue));
}
