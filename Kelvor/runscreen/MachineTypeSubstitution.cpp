/*
 * Replaces a base text or status identifier with the one that suits the kind of machine. A machine
 * type is turned into a column, and the column picks the identifier from the row of the base. Two
 * tables use the same rows: the application-wide one asks for the current machine at every lookup,
 * and the configuration one answers for a type the caller names. RegisterMachineTypeSubstitutions
 * fills and sorts both, so it has to run before lookups can give substituted identifiers.
 */
#include "Kelvor/runscreen/MachineTypeSubstitution.h"

#include <algorithm>
#include <iterator>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/TextIdTable.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/tables/MappedIdTable.h"
#include "settings/schema/MachineCodes.h"

namespace {

// Base identifier, then the dozer, grader, excavator, default, supervisor's truck, compactor
// and miller identifiers. The first three are position-status codes, the rest string resources.
const CMachineKindRow kRows[] = {
    {69, {69, 26, 34, 34, 34, 34, 34}},
    {65, {65, 31, 35, 35, 35, 106, 106}},
    {70, {70, 71, 72, 72, 72, 72, 72}},
    {1925, {1925, 1925, 1925, 1925, 1925, 1925, 1925}},
    {1635, {1635, 1635, 1635, 1635, 1635, 1635, 1635}},
    {1583, {1583, 1583, 1583, 1583, 1583, 1583, 1583}},
    {1943, {1943, 1943, 1943, 1943, 1943, 1943, 1943}},
    {1222, {1222, 2413, 2414, 2414, 2414, 3279, 3279}},
    {3002, {3002, 3002, 3002, 3002, 3002, 3002, 3002}},
    {2447, {2447, 2447, 2447, 2447, 2447, 2447, 2447}},
    {1229, {1229, 1229, 1229, 1229, 1229, 1229, 1229}},
    {1228, {1228, 1228, 1228, 1228, 1228, 1228, 1228}},
    {2062, {2062, 2062, 2062, 2062, 2062, 2062, 2062}},
    {1937, {1937, 1937, 1937, 1937, 1937, 1937, 1937}},
    {1936, {1936, 2419, 2420, 2420, 2420, 3276, 3287}},
    {1459, {1459, 2427, 2428, 2428, 2428, 2428, 4462}},
    {1185, {1185, 2441, 1213, 2442, 2442, 3341, 3341}},
    {2308, {2308, 2443, 2309, 2444, 1259, 3309, 3309}},
    {2574, {2574, 2575, 2576, 3041, 3041, 3041, 151}},
    {2997, {2997, 2997, 2997, 2997, 2997, 2997, 2997}},
    {1391, {1391, 1391, 1391, 1391, 1391, 1391, 1391}},
    {1653, {1653, 1653, 1653, 1653, 1653, 1653, 1653}},
    {2076, {2076, 2076, 2076, 2076, 2076, 2076, 2076}},
    {2077, {2077, 2077, 2077, 2077, 2077, 2077, 2077}},
    {1557, {1557, 1558, 1557, 1557, 1557, 1557, 1558}},
    {1559, {1559, 1560, 1559, 1559, 1559, 1559, 1560}},
    {1569, {1569, 1570, 1569, 1569, 1569, 4024, 4024}},
    {2791, {2791, 2791, 2791, 2791, 2791, 2791, 2791}},
    {3050, {3050, 3050, 3050, 3050, 3050, 3050, 3050}},
    {3048, {3048, 3048, 3048, 3048, 3048, 3048, 3048}},
    {4260, {4260, 4260, 4260, 4260, 4260, 4260, 4260}},
    {2263, {2263, 2263, 2263, 2263, 2263, 2263, 2263}},
    {20592, {2260, 1709, 1710, 3007, 1711, 3007, 20592}},
    {2262, {2262, 2262, 2262, 2262, 2262, 2262, 2262}},
    {2902, {2902, 2902, 2902, 2902, 2902, 2902, 2902}},
    {2903, {2903, 2903, 2903, 2903, 2903, 2903, 2903}},
    {2911, {2911, 2911, 2911, 2911, 2911, 2911, 2911}},
    {1766, {1766, 1766, 1766, 1766, 1766, 1766, 1766}},
    {1769, {1769, 1769, 1769, 1769, 1769, 1769, 1769}},
    {1786, {1786, 1786, 1786, 1786, 1786, 1786, 1786}},
    {1777, {1777, 1777, 1777, 1777, 1777, 1777, 1777}},
    {1825, {1825, 1825, 1825, 1825, 1825, 1825, 1825}},
    {1810, {1810, 1810, 1810, 1810, 1810, 1810, 1810}},
    {2004, {1865, 2004, 2004, 2004, 2004, 2004, 2004}},
    {1852, {1852, 1852, 1852, 1852, 1852, 1852, 1852}},
    {2657, {2657, 2657, 2657, 2657, 2657, 2657, 2657}},
    {2658, {2658, 2658, 2658, 2658, 2658, 2658, 2658}},
    {2659, {2659, 2659, 2659, 2659, 2659, 2659, 2659}},
    {2660, {2660, 2660, 2660, 2660, 2660, 2660, 2660}},
    {2661, {2661, 2661, 2661, 2661, 2661, 2661, 2661}},
    {2662, {2662, 2662, 2662, 2662, 2662, 2662, 2662}},
    {3143, {3143, 3143, 3143, 3143, 3143, 3143, 3143}},
    {2663, {2663, 2663, 2663, 2663, 2663, 2663, 2663}},
    {3146, {3146, 3146, 3146, 3146, 3146, 3146, 3146}},
    {2665, {2665, 2665, 2665, 2665, 2665, 2665, 2665}},
    {3140, {3140, 3140, 3140, 3140, 3140, 3140, 3140}},
    {1964, {1964, 1964, 1964, 1964, 1964, 1964, 1964}},
    {1966, {1966, 1966, 1966, 1966, 1966, 1966, 1966}},
    {256, {256, 256, 256, 256, 256, 256, 256}},
    {1968, {1968, 1968, 1968, 1968, 1968, 1968, 1968}},
    {1979, {1979, 1979, 1979, 1979, 1979, 1979, 1979}},
    {1991, {1991, 1991, 1991, 1991, 1991, 1991, 1991}},
    {2174, {2174, 2174, 2174, 2174, 2174, 2174, 2174}},
    {2011, {2011, 2011, 2011, 2011, 2011, 2011, 2011}},
    {4101, {4101, 4101, 4101, 4101, 4101, 4101, 4101}},
    {2013, {2013, 2013, 2013, 2013, 2013, 2013, 2013}},
    {2567, {2567, 2567, 2567, 2567, 2567, 2567, 2567}},
    {2564, {2564, 2564, 2564, 2564, 2564, 2564, 2564}},
    {2862, {2862, 2862, 2862, 2862, 2862, 2862, 2862}},
    {2858, {2858, 2858, 2858, 2858, 2858, 2858, 2858}},
    {1993, {1993, 1993, 1993, 1993, 1993, 1993, 1993}},
    {2952, {2952, 2952, 2952, 2952, 2952, 2952, 2952}},
    {1973, {1973, 1973, 1973, 1973, 1973, 1973, 1973}},
    {1971, {1971, 1971, 1971, 1971, 1971, 1971, 1971}},
    {2282, {2282, 2282, 2282, 2282, 2282, 2282, 2282}},
    {2280, {2280, 2280, 2280, 2280, 2280, 2280, 2280}},
    {2878, {2878, 2878, 2878, 2878, 2878, 2878, 2878}},
    {2877, {2877, 2877, 2877, 2877, 2877, 2877, 2877}},
    {1827, {1827, 1827, 1827, 1827, 1827, 1827, 1827}},
    {1826, {1826, 1826, 1826, 1826, 1826, 1826, 1826}},
    {2393, {2393, 2393, 2393, 2393, 2393, 2393, 2393}},
    {2394, {2394, 2394, 2394, 2394, 2394, 2394, 2394}},
    {1839, {1839, 1839, 1839, 1839, 1839, 1839, 1839}},
    {1840, {1840, 1840, 1840, 1840, 1840, 1840, 1840}},
    {1841, {1841, 1841, 1841, 1841, 1841, 1841, 1841}},
    {1842, {1842, 1842, 1842, 1842, 1842, 1842, 1842}},
    {1847, {1847, 1847, 1847, 1847, 1847, 1847, 1847}},
    {1848, {1848, 1848, 1848, 1848, 1848, 1848, 1848}},
    {1851, {1851, 1851, 1851, 1851, 1851, 1851, 1851}},
    {2156, {2156, 2157, 0, 2162, 2162, 2162, 2162}},
    {3012, {3012, 3012, 0, 3012, 3012, 3012, 3012}},
    {2831, {2831, 2831, 0, 2831, 2831, 2831, 2831}},
    {2967, {2967, 2967, 2967, 2967, 2967, 2967, 2967}},
    {2971, {2971, 2971, 2971, 2971, 2971, 2971, 2971}},
    {3066, {3066, 3066, 3066, 3066, 3066, 3066, 3066}},
    {1219, {1219, 1219, 1219, 1219, 1219, 1219, 1219}},
    {1183, {1183, 1183, 1183, 1183, 1183, 1183, 1183}},
    {3154, {3154, 3154, 3154, 3154, 3154, 3154, 3154}},
    {3184, {3184, 3184, 3184, 3184, 3184, 3184, 3184}},
    {3187, {3187, 3187, 3187, 3187, 3187, 3187, 3187}},
    {3196, {3196, 3196, 3196, 3196, 3196, 3196, 3196}},
    {3238, {3238, 3238, 0, 3238, 3238, 3238, 3238}},
    {3262, {3262, 3262, 3262, 3262, 3262, 3262, 3262}},
    {3266, {3266, 3266, 3266, 3266, 3266, 3266, 3266}},
    {2992, {2992, 2992, 2992, 2992, 2992, 2992, 2992}},
    {2984, {2984, 2984, 2984, 2984, 2984, 2984, 2984}},
    {1169, {1169, 1169, 1169, 1169, 1169, 1169, 1169}},
    {1233, {1233, 1233, 1233, 1233, 1233, 1233, 1233}},
    {2985, {2985, 2985, 2985, 2985, 2985, 2985, 2985}},
    {3159, {3159, 3159, 3159, 3159, 3159, 3159, 3159}},
    {1667, {1667, 1667, 1667, 1667, 1667, 1667, 1667}},
    {2505, {2505, 2505, 2505, 2505, 2505, 2505, 2505}},
    {3090, {3090, 3090, 3090, 3090, 3090, 3090, 3090}},
    {3092, {3092, 3092, 3092, 3092, 3092, 3092, 3092}},
    {3004, {3004, 3004, 3004, 3004, 3004, 3004, 3004}},
    {2666, {3618, 2666, 2666, 2666, 2666, 2666, 2666}},
    {2783, {3619, 2783, 2783, 2783, 2783, 2783, 2783}},
    {4022, {4022, 4022, 4022, 4022, 4022, 4022, 4022}},
    {2886, {2886, 2886, 2886, 2886, 2886, 4032, 4032}},
    {2888, {2888, 2888, 2888, 2888, 2888, 4034, 4034}},
    {2887, {2887, 2887, 2887, 2887, 2887, 4033, 4033}},
    {3427, {3427, 3427, 3427, 3427, 3427, 3427, 3427}},
    {1469, {1469, 1469, 1469, 1469, 1469, 1469, 1469}},
    {1505, {1505, 1505, 1505, 1505, 1505, 1505, 1505}},
    {2805, {2805, 2805, 2805, 2805, 2805, 2805, 2805}},
    {2009, {2009, 2009, 2009, 2009, 2009, 2009, 5163}},
    {3513, {3513, 3513, 3513, 3513, 3513, 3513, 3513}},
    {3515, {3515, 3515, 3515, 3515, 3515, 3515, 3515}},
    {5221, {5221, 5221, 5221, 5221, 5221, 5221, 5221}},
    {5224, {5224, 5224, 5224, 5224, 5224, 5224, 5224}},
    {2405, {2405, 2405, 2405, 2405, 2405, 2405, 2405}},
    {2890, {2890, 2890, 2890, 2890, 2890, 5268, 5268}},
};

// Rows of the configuration table: the same contents as the application-wide rows of these bases.
const uint32_t kConfigurationBases[] = {1557, 1559, 1569, 2886, 2888, 2887, 2890};

// Types eDozer to eAsphaltCompactor; -1 marks the towed scraper, whose column depends on the exception.
const int kColumnByType[17] = {
    eColumnDozer,
    eColumnGrader,
    eColumnExcavator,
    eColumnDefault,
    -1,
    eColumnDefault,
    eColumnDozer,
    eColumnDefault,
    eColumnDefault,
    eColumnCompactor,
    eColumnSupervisorsTruck,
    eColumnDefault,
    eColumnDefault,
    eColumnMiller,
    eColumnExcavator,
    eColumnDozer,
    eColumnCompactor,
};

// The default of the configuration table: an identifier without an entry there maps to itself.
uint32_t SameId(uint32_t id) { return id; }

// The application-wide table is the program's text-id table; the configuration table is UI-thread
// only.
struct CSubstitutionTables {
  CMappedIdTable m_configuration;
  // The argument of the lookup in progress. LookupForMachineType writes it and the selectors read
  // it, so two lookups at the same time would disturb each other.
  int m_nConfigurationMachineType = 0;
};

// One instance for the whole run of the program, which lets the registered selectors keep a
// reference to it.
CSubstitutionTables& Tables() {
  static CSubstitutionTables tables;
  return tables;
}

// Gives null for a base without a row. The configuration selectors dereference the result
// unchecked, so every entry of kConfigurationBases needs a row in kRows.
const CMachineKindRow* FindRow(uint32_t base) {
  for (const CMachineKindRow& row : kRows)
    if (row.m_nBase == base) return &row;
  return nullptr;
}

// The machine the program runs on, read at every lookup.
uint32_t SelectForCurrentMachine(const CMachineKindRow& row) {
  // The live machine object comes first; until there is one, the type and the scraper exception
  // are read separately.
  if (const std::shared_ptr<const CMachine> machine = GetMachine())
    return SelectForMachineType(row, machine->m_nMachineType, machine->m_bIsTowedScraperFourValves);
  return SelectForMachineType(row, ReadMachineType(), IsTowedScraperFourValves());
}

}  // namespace

// An unknown type gets the default column. The towed scraper is the one type without a fixed
// column: it reads as a dozer, or as default when the exception applies.
int GetMachineKindColumn(int machineType, bool towedScraperException) {
  if (!IsKnownMachineType(machineType)) return eColumnDefault;
  // The index counts from eDozer, so the check above must let through only types that have one of
  // the 17 entries. A new machine type needs an entry here as well.
  const int column = kColumnByType[machineType - eDozer];
  if (column >= 0) return column;
  return towedScraperException ? eColumnDefault : eColumnDozer;
}

// For the row of base 1222 a dozer gets 1222, a grader 2413, an excavator 2414 and a compactor
// 3279. A row may also hold 0 for a kind, as 2156 does for the excavator, and the 0 is returned as
// it stands.
uint32_t SelectForMachineType(const CMachineKindRow& row, int machineType, bool towedScraperException) {
  return row.m_anIds[GetMachineKindColumn(machineType, towedScraperException)];
}

// Adds to the application-wide table only. RegisterMachineTypeSubstitutions sorts that table after
// its last registration, so an entry added later comes after the sort.
void RegisterSubstitution(uint32_t base, std::function<uint32_t()> selector) {
  RegisterTextId(base, std::move(selector));
}

uint32_t GetBrandStringId(uint32_t base) { return MapTextId(base); }

void RegisterSettingSubstitutions() {
  // A 3D-Lite machine guides to targets, not designs; the setting is read at every lookup.
  const struct {
    // The identifier that is looked up and also the answer for a machine that is not 3D-Lite: 1316
    // stays 1316 there and becomes 5639 on 3D-Lite. Two bases, 3177 and 3179, share the text 5640.
    uint32_t m_nBase;
    uint32_t m_n3DLite;
  } kLiteTexts[] = {{1316, 5639}, {1182, 5642}, {3177, 5640}, {3179, 5640}, {3178, 5641}};
  // Both numbers are captured by value because kLiteTexts is a local array that is gone when the
  // selectors run.
  for (const auto& text : kLiteTexts)
    RegisterSubstitution(text.m_nBase,
                         [base = text.m_nBase, lite = text.m_n3DLite] { return Is3DLite() ? lite : base; });
  // The radio choice without a text of its own.
  RegisterSubstitution(1366, [] { return 5632u; });
}

void RegisterMachineTypeSubstitutions() {
  CSubstitutionTables& tables = Tables();
  // Capturing the row by reference is sound here because it refers to an element of the static
  // kRows array and not to a loop copy.
  for (const CMachineKindRow& row : kRows)
    RegisterSubstitution(row.m_nBase, [&row] { return SelectForCurrentMachine(row); });
  RegisterSettingSubstitutions();
  // Follows the setting substitutions so that their entries are sorted in as well.
  SortTextIds();
  CMappedIdTable& configuration = tables.m_configuration;
  // Emptied first, so that a repeated registration does not leave duplicate entries.
  configuration.m_entries.clear();
  configuration.m_defaultFunction = SameId;
  for (uint32_t base : kConfigurationBases) {
    const CMachineKindRow* row = FindRow(base);
    // The scraper exception is passed as false. In these seven rows the dozer and default columns
    // hold the same identifier, so the flag would not change the answer. The machine type is read
    // through the reference when the selector runs, not when it is registered.
    configuration.m_entries.push_back(
        {base, [row, &tables] { return SelectForMachineType(*row, tables.m_nConfigurationMachineType, false); }});
  }
  // The bases are pushed in list order, which is not ascending (2888 comes before 2887), so the
  // sort has to follow the last one.
  SortMappedIds(&configuration);
}

// Looks only in the configuration table: for a grader, 1557 gives 1558, while 1222 comes back
// unchanged because it has no entry there, although its row in kRows has a grader text.
uint32_t LookupForMachineType(uint32_t base, int machineType) {
  CSubstitutionTables& tables = Tables();
  // As long as the table is not marked sorted, the base identifier is returned unchanged.
  if (!tables.m_configuration.m_bSorted) return base;
  // Has to be set before the resolve call, because the selector that runs inside it reads the type
  // from here.
  tables.m_nConfigurationMachineType = machineType;
  return ResolveMappedId(tables.m_configuration, base);
}

std::string LoadBrandedString(uint32_t base) {
  const uint32_t id = GetBrandStringId(base);
  // An identifier of 0 means that this kind of machine has no such text. The rows 2156, 3012, 2831
  // and 3238 hold it in the excavator column, and the result is an empty string without a resource
  // lookup.
  if (id == 0) return std::string();
  return LoadResourceString(id);
}

// Hands out the static array itself, so the pointer stays valid and the caller frees nothing. The
// count is written without a check and must not be null.
const CMachineKindRow* GetMachineKindRows(size_t* count) {
  *count = std::size(kRows);
  return kRows;
}

void ResetSubstitutionsForTest() {
  ResetTextIdsForTest();
  // Only the table is replaced. The stored machine type keeps its last value, which the next
  // lookup overwrites before a selector reads it.
  Tables().m_configuration = CMappedIdTable();
}
