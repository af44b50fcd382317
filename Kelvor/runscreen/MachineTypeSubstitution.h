#pragma once
// Texts that exist in one variant per machine kind. Code names only the dozer variant (the base
// identifier); the substitution table gives the identifier for the machine the program runs on
// (GetBrandStringId) or, while a machine is being configured, for the machine type the wizard
// names (LookupForMachineType). An identifier without a row comes back unchanged; 0 means the
// machine kind has no such text.
//
// Registration runs once at start-up on the UI thread; the table is sorted at the end of it, so
// that lookups from view threads only read. A registration after that re-sorts under the table's
// lock.

#include <cstdint>
#include <functional>
#include <string>

// The columns of a machine-kind row.
enum EMachineKindColumn : int {
  eColumnDozer = 0,
  eColumnGrader = 1,
  eColumnExcavator = 2,
  eColumnDefault = 3,
  eColumnSupervisorsTruck = 4,
  eColumnCompactor = 5,
  eColumnMiller = 6,
};

struct CMachineKindRow {
  uint32_t m_nBase;
  uint32_t m_anIds[7];  // by EMachineKindColumn
};

// towedScraperException: a towed scraper (27) with mast sensor type 2 and four controlled
// valves, which takes the default column instead of the dozer one.
int GetMachineKindColumn(int machineType, bool towedScraperException);
uint32_t SelectForMachineType(const CMachineKindRow& row, int machineType, bool towedScraperException);

// The application-wide substitution table (machine-kind rows and brand rows).
void RegisterSubstitution(uint32_t base, std::function<uint32_t()> selector);
// The identifier to use for the machine and brand the program runs on.
uint32_t GetBrandStringId(uint32_t base);
// The machine-kind rows, the rows that follow settings (RegisterSettingSubstitutions) and the
// configuration table; once, before any lookup.
void RegisterMachineTypeSubstitutions();
// The five texts that follow "Is3DLite" (1316, 1182, 3177, 3179, 3178) and the radio choice 1366.
void RegisterSettingSubstitutions();
// The configuration table's identifier for the machine type (the wizard's lookup).
uint32_t LookupForMachineType(uint32_t base, int machineType);
// The text of the substituted identifier; empty when the machine kind has none (identifier 0),
// so that nothing is loaded and no missing-string line is written.
std::string LoadBrandedString(uint32_t base);

// The 132 rows, in registration order; for tests and the resource check.
const CMachineKindRow* GetMachineKindRows(size_t* count);
// Forgets every registration (tests).
void ResetSubstitutionsForTest();
