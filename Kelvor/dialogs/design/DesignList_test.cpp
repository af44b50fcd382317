// The design list over a card of design folders: which folders become rows, with which kind,
// label and hand-over kind; the numbers new designs are named from; and the folder names that
// are refused.

#include "Kelvor/dialogs/design/DesignList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NavigationEngineLib/linework/DesignFiles.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace design {

// A data card of design folders below "\Card", one of each kind and a few that are no design.
class DesignCardTest : public host::testing::CTempRootTest {
 protected:
  // The root folder is shared by the whole process, so the old one is saved before it is replaced
  // and put back in TearDown, while the base class still has its own set-up in place.
  void SetUp() override {
    CTempRootTest::SetUp();
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\Card");
    MakeFolder("Card");
  }
  void TearDown() override {
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  // Writes a small text file whose first three lines are fixed. The keyword on the fourth line is
  // what sets one plane design apart from another.
  void Plane(const std::string& relative, const std::string& keyword) {
    WriteHost("Card/" + relative, "Quenrix Surface Design\r\nV02.00\r\nPad\r\n" + keyword + "\r\n");
  }
  // Writes a container holding a single alignment name, "A", enough for the folder to count as one
  // with a design file.
  void Lines(const std::string& relative) {
    std::vector<lwk::CAlignmentName> names{{1, 0, "A", 0xFFFF, 0, 0}};
    WriteHost("Card/" + relative, lwk::CContainer(lwk::ContainerHeader(4, 0, 0, 40, 0x01, names)).Flat());
  }
  // Eleven of these thirteen folders become rows. They are written out of order and with mixed
  // case in names and extensions, so that sorting and matching are tested too.
  void MakeCard() {
    WriteHost("Card/Alpha Road/alpha.RDX", "road");
    WriteHost("Card/beta/SDR12345", "road");  // an 8-character title starting "SDR"
    WriteHost("Card/Grid/grid.DTX", "grid");
    Plane("SLOPE 07/s.YVQ", "DUAL SLOPE 1");
    Plane("LEVEL 03/l.yvq", "CONSTANT ELEVATION");
    WriteHost("Card/Mound/mound.VQY", "tin");
    WriteHost("Card/Paged/paged.JXD", "paged");
    Plane("MAP 12/m.YVQ", "EMPTY DESIGN");
    Lines("Lines/lines.JXL");
    // The folder exists but holds no design file, so Build passes over it.
    WriteHost("Card/Only cfg/receiver.cfg", "cfg");
    WriteHost("Card/.hidden/alpha.RDX", "road");
    Plane("SLOPE08/s.YVQ", "DUAL SLOPE 2");  // no blank: no number is read
    // The digits end at the "x", so 9 is read, which beats the 3 of "LEVEL 03".
    Plane("LEVEL 9x/l.YVQ", "CONSTANT ELEVATION");
  }

  std::string m_savedRoot;
};

TEST_F(DesignCardTest, EveryDesignFolderIsARowWithTheKindOfItsFile) {
  MakeCard();
  CDesignList list;
  list.Build(GetRootFolder(), {"LEVEL", "SLOPE", "MAP"}, "[None]");
  struct Row {
    const char* folder;
    int kind;
    UINT label;
    int detailsKind;
  };
  // The order is part of the expectation: "beta" stands between "Alpha Road" and "Grid" because
  // case is ignored, and "SLOPE 07" comes before "SLOPE08" because a blank sorts before a digit.
  const Row expected[] = {
      {"Alpha Road", eListKindRoad, 1278, eDesignKindRoad},
      {"beta", eListKindRoad, 1278, eDesignKindRoad},
      {"Grid", eListKindGrid, 1280, eDesignKindGrid},
      {"LEVEL 03", eListKindLevel, 1281, eDesignKindConstantElevation},
      {"LEVEL 9x", eListKindLevel, 1281, eDesignKindConstantElevation},
      {"Lines", eListKind3DLines, 20056, eDesignKind3DLines},
      {"MAP 12", eListKindMap, 20057, eDesignKindEmpty},
      {"Mound", eListKindTIN, 1508, eDesignKindTIN},
      {"Paged", eListKindJXD, 2145, eDesignKindPagedTIN},
      {"SLOPE 07", eListKindSlope, 1279, eDesignKindDualSlope},
      {"SLOPE08", eListKindSlope, 1279, eDesignKindDualSlope},
  };
  const std::vector<SDesignRow>& rows = list.GetRows();
  // An assertion that ends the test, since the loop below indexes the rows and would run past a
  // shorter list. The extra one is the "[None]" row.
  ASSERT_EQ(rows.size(), std::size(expected) + 1) << "no row for the folder with only a .cfg or the hidden one";
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].folder);
    EXPECT_EQ(rows[i].m_strFolder, expected[i].folder);
    EXPECT_EQ(rows[i].m_nKind, expected[i].kind);
    EXPECT_EQ(GetListDesignKindLabel(rows[i].m_nKind), expected[i].label);
    EXPECT_EQ(GetDesignFileDetailsKind(rows[i].m_nKind), expected[i].detailsKind);
    EXPECT_FALSE(rows[i].m_bNone);
  }
  EXPECT_TRUE(rows.back().m_bNone);
  EXPECT_EQ(rows.back().m_strFolder, "[None]");
  EXPECT_EQ(GetListDesignKindLabel(eListKindNone), 0u);
  // 7 is the gap in the kinds between JXD (6) and Map (8).
  EXPECT_EQ(GetListDesignKindLabel(7), 1281u) << "a kind outside the table reads Level";

  EXPECT_EQ(list.FindRow("mound"), 7) << "names compare ignoring case";
  // The closing row is found by its text like a folder, here at index 11 of 12 rows.
  EXPECT_EQ(list.FindRow("[None]"), static_cast<int>(rows.size()) - 1);
  EXPECT_EQ(list.FindRow("Only cfg"), -1);
}

TEST_F(DesignCardTest, TheNumberedKindsRaiseTheLargestNumbersAndANewMapProposesTheNext) {
  MakeCard();
  // The capture has to exist before Build runs, as the trace lines are written while the folders
  // are read.
  CTraceCapture trace;
  CDesignList list;
  list.Build(GetRootFolder(), {"LEVEL", "SLOPE", "MAP"}, "[None]");
  const SLargestDesignNumbers& numbers = list.GetLargestNumbers();
  EXPECT_EQ(numbers.m_nLevel, 9) << "\"LEVEL 9x\" reads 9";
  EXPECT_EQ(numbers.m_nSlope, 7) << "\"SLOPE08\" has no blank and reads nothing";
  EXPECT_EQ(numbers.m_nMap, 12);
  EXPECT_EQ(ProposeDesignName("MAP", numbers.m_nMap), "MAP 13");
  // The name is logged once its prefix has matched, so this line also shows that "MAP 12" got as
  // far as the number.
  EXPECT_TRUE(
      trace.Contains("SPR 14501: CSelectDesignFileDialog::GetLargestDesignNumber() about to call _stscanf() "
                     "with <DirectoryName> = \"MAP 12\""));

  // The numbers only grow while the list lives: a smaller number later leaves them.
  int counter = 12;
  // This one is read as 5 and loses to 12. The next is dropped at the prefix, before its 40 is
  // read.
  UpdateLargestDesignNumber("MAP 05", "MAP", &counter);
  UpdateLargestDesignNumber("map 40", "MAP", &counter);  // the prefix compares with case
  EXPECT_EQ(counter, 12);
}

// "road.sdr" is no 8-character title, so it is a road by its extension alone. The plane file must
// really exist, because its type is read from its contents.
TEST_F(DesignCardTest, ExtensionsCompareWithoutCaseAndAnUnknownPlaneTypeIsALevel) {
  WriteHost("Card/Lower Road/road.sdr", "road");
  Plane("Odd/o.YVQ", "SOMETHING ELSE");
  EXPECT_EQ(GetListDesignKind("\\Card\\Lower Road", "road.sdr"), eListKindRoad);
  EXPECT_EQ(GetListDesignKind("\\Card\\Odd", "o.YVQ"), eListKindLevel);
  // The kinds that are not numbered, apart from None. Slope, Level and Map are covered by the test
  // above.
  for (int kind : {eListKindRoad, eListKindGrid, eListKindTIN, eListKindJXD, eListKind3DLines})
    EXPECT_FALSE(CountsTowardsDesignNumbers(kind)) << kind;
}

// The cases take in turn the width limit, repeated blanks, a first word longer than the prefix, a
// missing second word, a letter after the digit and a prefix that is not at the start.
TEST(DesignNames, TheNumberIsAtMostTwoDigitsAfterTheFirstWord) {
  const struct {
    const char* name;
    int expected;
  } cases[] = {
      {"SLOPE 123", 12}, {"SLOPE  5", 5}, {"SLOPEX 05", 5}, {"SLOPE", 0}, {"SLOPE 4b", 4}, {"XSLOPE 08", 0},
  };
  for (const auto& each : cases) {
    // A fresh zero for each case, so an expected 0 means that nothing was read.
    int counter = 0;
    UpdateLargestDesignNumber(each.name, "SLOPE", &counter);
    EXPECT_EQ(counter, each.expected) << "\"" << each.name << "\"";
  }
}

// The last case goes from 99 to 100 and shows that the third digit is kept.
TEST(DesignNames, ProposalsCarryTwoDigitsAtLeast) {
  EXPECT_EQ(ProposeDesignName("LEVEL", 0), "LEVEL 01");
  EXPECT_EQ(ProposeDesignName("SLOPE", 6), "SLOPE 07");
  EXPECT_EQ(ProposeDesignName("MAP", 99), "MAP 100");
}

// A single dot inside a name is allowed, as in "Site A.v2", but two in a row are refused even
// where they are no path step, as in "a..b". The remaining refusals come from separators, a drive
// colon, the control characters 0x07 and 0x09, and 0x7F.
TEST(DesignNames, FolderNamesThatCouldLeaveTheRootAreRefused) {
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {
      {"LEVEL 01", true},   {"Site A.v2", true},  {"", false},        {".", false},      {"..", false},
      {"a..b", false},      {"..\\Other", false}, {"a\\b", false},    {"a/b", false},    {"C:x", false},
      {"tab\there", false}, {"bell\x07", false},  {"del\x7f", false}, {"\\Card", false}, {"\\\\server\\x", false},
  };
  for (const auto& each : cases)
    EXPECT_EQ(IsAcceptableDesignFolderName("\\Card", each.name), each.accepted) << "\"" << each.name << "\"";
}

}  // namespace design
