// Reference surface offset files written on the office side, with CRLF line ends: the names keep
// no line end, an offset is the number its line starts with, and offsets of exactly 300 m either
// way are accepted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

class ReferenceSurfaceFileWordsCheck : public host::testing::CTempRootTest {};

struct Entry {
  std::string name;
  double offset;
};

TEST_F(ReferenceSurfaceFileWordsCheck, CRLFFilesGiveCleanNamesAndTheLimitsAreInside) {
  const std::string header = "quenrix refsurface FILE\r\nv1.00\r\n";
  const struct {
    const char* name;
    std::string text;
    std::vector<Entry> entries;  // after the design surface
    bool invalid;
    const char* error;  // null: no error line
  } cases[] = {
      {"two entries, CRLF lines",
       header + "2\r\nSub grade\r\n -0.15\r\nSub\tbase\r\n\t-0.3\r\n",
       {{"Sub grade", -0.15}, {"Sub base", -0.3}},
       false,
       nullptr},
      {"an offset followed by its unit", header + "1\r\nSub\r\n-0.25 m\r\n", {{"Sub", -0.25}}, false, nullptr},
      {"limits are inside",
       header + "2\r\nTop\r\n300\r\nBottom\r\n-300\r\n",
       {{"Top", 300}, {"Bottom", -300}},
       false,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFolder("Data/Road");
    WriteHost("Data/Road/surfaces.OFS", c.text);
    CTraceCapture trace;
    const CReferenceSurfaceList list = CReferenceSurfaceList::ReadOffsetFile("\\Data", "Road");
    EXPECT_EQ(list.IsInvalidFile(), c.invalid);
    ASSERT_EQ(list.GetEntryCount(), c.entries.size() + 1);
    EXPECT_EQ(list.GetEntry(0).m_nType, 0);
    EXPECT_EQ(list.GetEntry(0).m_dOffset, 0);
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const CReferenceSurfaceEntry& e = list.GetEntry(i + 1);
      EXPECT_EQ(e.m_strName, c.entries[i].name);
      EXPECT_DOUBLE_EQ(e.m_dOffset, c.entries[i].offset);
      EXPECT_EQ(e.m_nType, 2);
      EXPECT_EQ(e.m_nSurface, 0);
    }
    const std::vector<std::string> errors = trace.Matching("Reference surface file");
    if (c.error == nullptr) {
      EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(std::string("ERROR - ") + c.error), std::string::npos) << errors[0];
    }
  }
}

}  // namespace
