// The process-wide state that the settings library owns, for the check that every test program
// carries (host/testing/ProcessStateCheck.h): the values of the settings store's keys. The store
// lives as long as the process and a key keeps its value from one test to the next; a program
// that a later test starts declares its keys over what the last test left (a simulated
// single-mast dozer's over-cut protection reached the dozer of the next test that way). Tests
// write store keys as a matter of course, so the check puts every key back as the test ends: the
// values it had as the test started, and the default for a key that the test declared.

#include <optional>

#include "host/testing/ProcessStateCheck.h"
#include "settings/testing/StoreValues.h"

namespace {

std::optional<CStoreValuesForTest> g_values;

void SaveStoreValues() { g_values.emplace(); }
void RestoreStoreValues() { g_values.reset(); }

[[maybe_unused]] const bool g_added = host::testing::AddProcessStateRestorer(&SaveStoreValues, &RestoreStoreValues);

}  // namespace
