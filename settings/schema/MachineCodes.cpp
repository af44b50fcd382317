#include "settings/schema/MachineCodes.h"

namespace {
struct CCodeName {
  int m_nCode;
  const char* m_pszName;
};

const char* NameOf(const CCodeName* table, size_t count, int code, const char* other) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].m_nCode == code) return table[i].m_pszName;
  return other;
}

const CCodeName kMachineTypeNames[] = {
    {eDozer, "Dozer"},
    {eGrader, "Grader"},
    {eExcavator, "Excavator"},
    {eScraper, "Scraper"},
    {eTowedScraper, "TowedScraper"},
    {eCarryAllScraper, "CarryAllScraper"},
    {eRubberTyreDozer, "RubberTyreDozer"},
    {eWheelLoader, "WheelLoader"},
    {eWheelTractor, "WheelTractor"},
    {eSoilCompactor, "SoilCompactor"},
    {eForemansTruck, "ForemansTruck"},
    {eGeneric, "Generic"},
    {eMillerPlaner, "MillerPlaner"},
    {eBackhoeLoader, "BackhoeLoader"},
    {eKWOBLTTT, "KWOBL TTT"},
    {eAsphaltCompactor, "AsphaltCompactor"},
};

const CCodeName kSystemTypeNames[] = {
    {0, "3D Dual GPS"},
    {1, "3D Single GPS Left"},
    {2, "3D Single GPS Right"},
    {3, "3D Single GPS Center"},
    {4, "3D Single GPS Cab"},
    {5, "3D ZWJ Left"},
    {6, "3D ZWJ Right"},
    {7, "3D ZWJ Center"},
    {8, "3D QYJ Left"},
    {9, "3D QYJ Right"},
    {10, "3D QYJ Center"},
    {27, "3D Dual GPS - Left Laser Augmented"},
    {28, "3D Dual GPS - Right Laser Augmented"},
    {29, "3D Single GPS - Left Laser Augmented"},
    {30, "3D Single GPS - Right Laser Augmented"},
    {31, "3D Single GPS - Center Laser Augmented"},
};

const CCodeName kMastTypeNames[] = {
    {0, "No mast"},
    {1, "UW755"},
    {2, "Fixed mast"},
    {3, "QJ655"},
    {4, "Manual mast"},
};

const CCodeName kMastTypeRecordNames[] = {
    {0, "MT_NotFitted"},
    {1, "MT_UW755"},
    {2, "MT_FixedMast"},
    {3, "MT_QJ655"},
    {4, "MT_ManualMast"},
};

const CCodeName kMountingLocationNames[] = {
    {0, "MM_None"},
    {1, "MM_SingleLeft"},
    {2, "MM_SingleRight"},
    {3, "MM_SingleCentre"},
    {4, "MM_SingleCab"},
    {5, "MM_DualLeftRight"},
    {6, "MM_DualLeftCentre"},
    {7, "MM_DualCentreRight"},
};

const CCodeName kValveTypeNames[] = {
    {0, "Not fitted"}, {4, "Talvek"},           {5, "Mirendal"},    {6, "Ostrel"},
    {10, "Quelmar"},   {11, "Pilot Series II"}, {100, "Custom PT"},
};

const CCodeName kValveInterfaceNames[] = {
    {0, "Stennard"},        {1, "Helmark"},        {2, "Helmark With Auto Lower"},
    {3, "Generic Tractor"}, {4, "Wand Emulation"}, {5, "Not fitted"},
};

template <size_t N>
const char* Lookup(const CCodeName (&table)[N], int code, const char* other) {
  return NameOf(table, N, code, other);
}
}  // namespace

const char* GetMachineTypeName(int machineType) {
  return Lookup(kMachineTypeNames, machineType, "Unknown machine sub class");
}

bool IsDozerFamilyType(int t) { return t == eDozer || t == eRubberTyreDozer || t == eKWOBLTTT; }
bool IsGraderFamilyType(int t) { return t == eGrader || t == eMillerPlaner; }
bool IsExcavatorFamilyType(int t) { return t == eExcavator || t == eBackhoeLoader; }
bool IsScraperFamilyType(int t) { return t == eScraper || t == eTowedScraper || t == eCarryAllScraper; }
bool IsCompactorFamilyType(int t) { return t == eSoilCompactor || t == eAsphaltCompactor; }
bool IsBladeControlMachineType(int t) { return IsDozerFamilyType(t) || IsGraderFamilyType(t) || t == eTowedScraper; }
bool IsDozerOrGraderType(int t) { return t == eDozer || t == eGrader || t == eRubberTyreDozer || t == eKWOBLTTT; }
bool IsDozerOrRubberTyreDozerType(int t) { return t == eDozer || t == eRubberTyreDozer; }
bool IsScraperCompactorOrPlanerType(int t) {
  return IsScraperFamilyType(t) || IsCompactorFamilyType(t) || t == eMillerPlaner;
}
bool IsWheeledOrCompactorType(int t) {
  return (t >= eRubberTyreDozer && t <= eSoilCompactor) || t == eAsphaltCompactor;
}
bool IsKnownMachineType(int t) { return t >= eDozer && t <= eAsphaltCompactor; }

bool Is3DMastSensorType(int t) { return t == eDualGNSS || t == eSingleGNSS || t == eTotalStation; }
bool IsGNSSMastSensorType(int t) { return t == eDualGNSS || t == eSingleGNSS; }
bool Is2DMastSensorType(int t) { return t == eSingle2D || t == eDual2D; }

bool Is3DSystemType(int s) { return (s >= 0 && s <= 10) || (s >= 27 && s <= 31); }
bool Is2DSystemType(int s) { return (s >= 11 && s <= 17) || (s >= 22 && s <= 25) || (s >= 32 && s <= 44); }
bool IsRightSingleGNSSType(int s) { return s == 2 || s == 30; }
bool IsLaserAugmentedSystemType(int s) { return s >= 27 && s <= 31; }

const char* GetSystemTypeName(int systemType) {
  if (Is2DSystemType(systemType)) return "2D";
  return Lookup(kSystemTypeNames, systemType, "Mode Unknown");
}

const char* GetMastTypeDisplayName(int mastType) { return Lookup(kMastTypeNames, mastType, "Unknown mast type"); }
const char* GetMastTypeName(int mastType) { return Lookup(kMastTypeRecordNames, mastType, "MT_NotFitted"); }
const char* GetMountingLocationText(int location) { return Lookup(kMountingLocationNames, location, "MM_None"); }
const char* GetValveTypeName(int valveType) { return Lookup(kValveTypeNames, valveType, "Unknown"); }
const char* GetValveInterfaceName(int valveInterface) {
  return Lookup(kValveInterfaceNames, valveInterface, "Unknown");
}
