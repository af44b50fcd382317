// The trace filter: names compared exactly, the default category by an empty name.

#include <gtest/gtest.h>

#include "Kelvor/dialogs/units/DebugLogging.h"
#include "SharedLib/trace/TraceCategory.h"

namespace units {
namespace {

int LowestLogged(TraceCategory* category) {
  for (int level = 0; level < kTraceLevelCount; ++level)
    if (category->IsEnabled(level)) return level;
  return kTraceLevelCount;
}

TEST(DebugLoggingWords, TheFilterNamesCategoriesExactly) {
  TraceCategory* upper = RegisterTraceCategory("DLW Upper", 1);
  TraceCategory* other = RegisterTraceCategory("DLW Other", 1);
  ApplyTraceFilter(true, "dlw upper;;");
  // A name in another case is another category; the empty name is the default category.
  EXPECT_EQ(LowestLogged(upper), 4);
  EXPECT_EQ(LowestLogged(other), 4);
  EXPECT_EQ(LowestLogged(GetDefaultTraceCategory()), 0);
  EXPECT_EQ(LowestLogged(RegisterTraceCategory("dlw upper", 1)), 0);
  ApplyTraceFilter(false, "DLW Upper;");
  EXPECT_EQ(LowestLogged(upper), 0);
  EXPECT_EQ(LowestLogged(other), 1);
  EXPECT_EQ(LowestLogged(GetDefaultTraceCategory()), 1);
  SetTraceCategoryLevels("*", 1);
}

}  // namespace
}  // namespace units
