/*
 * Checks how an offset file in a design folder becomes a reference surface list, and that each
 * refusal falls back to the design surface alone. Each fixture test writes files below a temporary
 * root, calls ReadOffsetFile through Read, and then looks at both the list and the captured trace
 * lines. The invalid-file flag and the trace are checked separately because a file can be refused
 * with either one missing. The last test needs no files and covers index lookups on lists built
 * directly.
 */
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

// The valid first two lines, shared by the cases that must fail later than the header check.
constexpr const char* kHeader = "QUENRIX REFSURFACE FILE\r\nV1.00\r\n";

class ReferenceSurfaceOffsetFile : public host::testing::CTempRootTest {
 protected:
  // The base set-up runs first because the folder is created below the root it prepares. Without
  // Site1 the tests would have no design folder to read.
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("Data/Site1");
  }
  CReferenceSurfaceList Read() { return CReferenceSurfaceList::ReadOffsetFile("\\Data", "Site1"); }
  void WriteOfs(const std::string& content, const std::string& name = "Surfaces.OFS") {
    WriteHost("Data/Site1/" + name, content);
  }

  CTraceCapture m_trace;
};

// Holds the whole fallback contract: one entry, its name, offset 0 and type, plus the flag the
// caller expects. The count is asserted first, so a list of the wrong length ends the helper at
// once.
void ExpectDefaultOnly(const CReferenceSurfaceList& list, bool invalid) {
  ASSERT_EQ(1, list.GetEntryCount());
  EXPECT_EQ("Design Surface", list.GetEntry(0).m_strName);
  EXPECT_EQ(0, list.GetEntry(0).m_dOffset);
  EXPECT_EQ(eDesignReferenceSurface, list.GetEntry(0).m_nType);
  EXPECT_EQ(invalid, list.IsInvalidFile());
}

// A missing file is a normal state, so it neither sets the flag nor leaves a trace line.
TEST_F(ReferenceSurfaceOffsetFile, NoFileGivesTheDesignSurface) {
  ExpectDefaultOnly(Read(), false);
  EXPECT_TRUE(m_trace.Matching("Reference surface file").empty());
}

TEST_F(ReferenceSurfaceOffsetFile, EntriesFollowTheDesignSurface) {
  // One file covers several tolerances: header in lower case, bare line feeds, a space before
  // -0.35, a tab inside a name, and 300, which is exactly the largest offset allowed. The count of
  // 3 excludes the design surface, so the list ends up with 4 entries.
  WriteOfs("quenrix refsurface file\nv1.00\n3\nSubgrade\n -0.35\nTop\tsoil\n0.1\ntop soil\n300\n");
  const CReferenceSurfaceList list = Read();
  EXPECT_FALSE(list.IsInvalidFile());
  ASSERT_EQ(4, list.GetEntryCount());
  EXPECT_EQ("Design Surface", list.GetEntry(0).m_strName);
  EXPECT_EQ("Subgrade", list.GetEntry(1).m_strName);
  EXPECT_EQ(-0.35, list.GetEntry(1).m_dOffset);
  EXPECT_EQ(eOffsetReferenceSurface, list.GetEntry(1).m_nType);
  // White space in a name becomes spaces; names differing only in case are different entries.
  EXPECT_EQ("Top soil", list.GetEntry(2).m_strName);
  EXPECT_EQ("top soil", list.GetEntry(3).m_strName);
  EXPECT_EQ(300, list.GetEntry(3).m_dOffset);
}

struct RefusedCase {
  const char* name;
  std::string content;
  const char* logLine;  // null: the file is refused without a line of its own
  bool invalid = true;
};

// The cases follow the order of the file: header, count, then names and offsets. A count that is
// absent or not a number leaves the invalid flag clear, whereas 0 and 51 set it, 50 being the most
// allowed. The offsets of 300.0001 either way lie just past the limit, and "nan" must be reported
// as out of range, not as unreadable. The duplicate comes second, so the list must also drop the
// entry already accepted before it.
TEST_F(ReferenceSurfaceOffsetFile, ARefusedFileLeavesTheDesignSurface) {
  const std::string header = kHeader;
  const RefusedCase cases[] = {
      {"wrong title", "REFSURFACE\r\nV1.00\r\n1\r\nA\r\n0\r\n", "Reference surface file: File is invalid"},
      {"wrong version", "QUENRIX REFSURFACE FILE\r\nV2.00\r\n1\r\nA\r\n0\r\n",
       "Reference surface file: File is invalid"},
      {"no version", "QUENRIX REFSURFACE FILE\r\n", "Reference surface file: File is invalid"},
      {"count 0", header + "0\r\n", "Reference surface file: Too many (or zero) entries specified"},
      {"count 51", header + "51\r\n", "Reference surface file: Too many (or zero) entries specified"},
      {"count not a number", header + "many\r\nA\r\n0\r\n", nullptr, false},
      {"no count", header, nullptr, false},
      {"entry missing", header + "2\r\nA\r\n0\r\nB\r\n", "Reference surface file: File is invalid"},
      {"offset unreadable", header + "1\r\nA\r\nlow\r\n",
       "Reference surface file: Offset for entry \"A\" could not be read"},
      {"offset above 300", header + "1\r\nA\r\n300.0001\r\n",
       "Reference surface file: Offset for entry \"A\" is out of range"},
      {"offset below -300", header + "1\r\nA\r\n-300.0001\r\n",
       "Reference surface file: Offset for entry \"A\" is out of range"},
      {"offset not a number", header + "1\r\nA\r\nnan\r\n",
       "Reference surface file: Offset for entry \"A\" is out of range"},
      {"duplicate name", header + "2\r\nA\r\n1\r\nA\r\n2\r\n",
       "Reference surface file: Offset for entry \"A\" is a duplicate"},
      {"name of a tab only", header + "1\r\n\t\r\n1\r\n", nullptr},
      {"line too long", header + "1\r\n" + std::string(5000, 'x') + "\r\n1\r\n",
       "Reference surface file: File is invalid"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteOfs(c.content);
    // All cases share one capture, so lines left from the previous case would spoil the count
    // below.
    m_trace.Clear();
    ExpectDefaultOnly(Read(), c.invalid);
    const auto lines = m_trace.Matching("Reference surface file");
    if (c.logLine == nullptr) {
      EXPECT_TRUE(lines.empty());
    } else {
      // Exactly one line is expected, and the assertion also guards the access to lines[0].
      ASSERT_EQ(1u, lines.size());
      EXPECT_NE(std::string::npos, lines[0].find(c.logLine)) << lines[0];
    }
  }
}

// Both files are valid, so only the choice between them is tested. The lower-case extension of
// a.ofs shows that the match ignores case.
TEST_F(ReferenceSurfaceOffsetFile, OnlyTheFirstFileIsRead) {
  WriteOfs(std::string(kHeader) + "1\r\nFirst\r\n0.5\r\n", "a.ofs");
  WriteOfs(std::string(kHeader) + "1\r\nSecond\r\n0.5\r\n", "b.OFS");
  const CReferenceSurfaceList list = Read();
  ASSERT_EQ(2, list.GetEntryCount());
  EXPECT_EQ("First", list.GetEntry(1).m_strName);
}

// The file outside is valid, so finding it would add an entry. The three folders try a parent
// step, a rooted path and a drive path; each must leave one "is not below" line, and the flag
// stays clear because no file was refused.
TEST_F(ReferenceSurfaceOffsetFile, ADesignFolderOutsideTheDataFolderIsNotSearched) {
  WriteHost("Other/x.OFS", std::string(kHeader) + "1\r\nOutside\r\n0.5\r\n");
  for (const char* folder : {"..\\Other", "\\Other", "C:\\Other"}) {
    SCOPED_TRACE(folder);
    ExpectDefaultOnly(CReferenceSurfaceList::ReadOffsetFile("\\Data", folder), false);
  }
  EXPECT_EQ(3u, m_trace.Count("is not below"));
}

// The default list has one entry, so index 1 is the first one outside it. An empty vector must
// still give one entry, which keeps GetEntry(0) valid.
TEST(ReferenceSurfaceList, IndexesOutsideTheListFindNothing) {
  const CReferenceSurfaceList list;
  EXPECT_NE(nullptr, list.FindEntry(0));
  EXPECT_EQ(nullptr, list.FindEntry(1));
  EXPECT_EQ(nullptr, list.FindEntry(-1));
  EXPECT_EQ(nullptr, list.FindEntry(255));
  EXPECT_EQ(1, CReferenceSurfaceList(std::vector<CReferenceSurfaceEntry>{}).GetEntryCount());
}

}  // namespace
