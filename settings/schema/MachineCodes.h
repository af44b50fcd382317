#pragma once
// The codes the settings store for the machine configuration and that the whole program tests:
// machine types and their families, system types, mast sensor types, mast types, mast mounting
// locations and valve makes, with their names. Code compares these codes through the enumerators
// and predicates here, never as bare numbers.

#include <string>

// Machine types (the stored MachineType byte).
enum EMachineType : int {
  eDozer = 23,
  eGrader = 24,
  eExcavator = 25,
  eScraper = 26,
  eTowedScraper = 27,
  eCarryAllScraper = 28,
  eRubberTyreDozer = 29,
  eWheelLoader = 30,
  eWheelTractor = 31,
  eSoilCompactor = 32,
  eForemansTruck = 33,
  eGeneric = 34,
  eNoMachineType = 35,
  eMillerPlaner = 36,
  eBackhoeLoader = 37,
  eKWOBLTTT = 38,
  eAsphaltCompactor = 39,
};

// "Dozer" ... "AsphaltCompactor"; "Unknown machine sub class" for 35 and every other value.
const char* GetMachineTypeName(int machineType);

bool IsDozerFamilyType(int machineType);      // eDozer, eRubberTyreDozer, eKWOBLTTT
bool IsGraderFamilyType(int machineType);     // eGrader, eMillerPlaner
bool IsExcavatorFamilyType(int machineType);  // eExcavator, eBackhoeLoader
bool IsScraperFamilyType(int machineType);    // eScraper, eTowedScraper, eCarryAllScraper
bool IsCompactorFamilyType(int machineType);  // eSoilCompactor, eAsphaltCompactor
// The machine types with automatic blade control: the dozer and grader families and eTowedScraper.
bool IsBladeControlMachineType(int machineType);
// The dozers and graders that the machine facts and the sonic tracer connections are offered to:
// eDozer, eGrader, eRubberTyreDozer and eKWOBLTTT. The set is given as it stands in the machine
// facts and leaves out the milling machine (eMillerPlaner), though the grader family has it.
bool IsDozerOrGraderType(int machineType);
// The two dozers without the KWOBLTTT: eDozer and eRubberTyreDozer.
bool IsDozerOrRubberTyreDozerType(int machineType);
// The machines without a blade edge to measure: the scraper and compactor families and
// eMillerPlaner.
bool IsScraperCompactorOrPlanerType(int machineType);
// The wheeled machines and the compactors: eRubberTyreDozer to eSoilCompactor, eAsphaltCompactor.
bool IsWheeledOrCompactorType(int machineType);
// eDozer to eAsphaltCompactor, eNoMachineType included.
bool IsKnownMachineType(int machineType);

// System types (the stored SystemType byte); 46 is "no system type".
constexpr int kNoSystemType = 46;
// 0 to 10 and 27 to 31.
bool Is3DSystemType(int systemType);
// 11 to 17, 22 to 25 and 32 to 44.
bool Is2DSystemType(int systemType);
bool IsRightSingleGNSSType(int systemType);  // 2 or 30
bool IsLaserAugmentedSystemType(int systemType);  // 27 to 31
// The 3D names, "2D" for the 2D types, "Mode Unknown" for everything else.
const char* GetSystemTypeName(int systemType);

// Mast sensor types (MastSensorType): 0 none, 1 two GNSS antennas, 2 one GNSS antenna, 3 a
// total-station target, 4 one 2D mast side, 5 two 2D mast sides.
enum EMastSensorType : int { eNoMastSensor = 0, eDualGNSS = 1, eSingleGNSS = 2, eTotalStation = 3, eSingle2D = 4, eDual2D = 5 };
bool Is3DMastSensorType(int mastSensorType);    // eDualGNSS, eSingleGNSS, eTotalStation
bool IsGNSSMastSensorType(int mastSensorType);  // eDualGNSS, eSingleGNSS
bool Is2DMastSensorType(int mastSensorType);    // eSingle2D, eDual2D

// Mast types: 0 none, 1 electric UW755, 2 fixed, 3 QJ655 (with a laser receiver), 4 manual.
const char* GetMastTypeDisplayName(int mastType);
// "MT_UW755", "MT_FixedMast", "MT_QJ655", "MT_ManualMast", else "MT_NotFitted".
const char* GetMastTypeName(int mastType);
// Mounting locations 0 to 7: "MM_None" ... "MM_DualCentreRight"; "MM_None" outside.
const char* GetMountingLocationText(int location);

// The make of a valve ("Not fitted", "Talvek" ...; "Unknown" otherwise) and the tractor valve
// interfaces used instead when the valve module kind is 7.
const char* GetValveTypeName(int valveType);
const char* GetValveInterfaceName(int valveInterface);
