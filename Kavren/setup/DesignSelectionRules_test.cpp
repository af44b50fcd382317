/*
 * Checks, with no dialog opened, the rules behind choosing a design and a guidance line. The first
 * test runs two tables through free functions: path to design kind, then kind and machine to
 * listed or not. The alignment test builds rows from made-up names and checks their order, their
 * relative numbers and the preselected one, which also depends on paving keys that the fixture
 * declares on its own store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/DesignSelectionDialogs.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

TEST(DesignSelectionRulesTest, DesignKindsByExtensionAndWhichMachineListsThem) {
  struct CKind {
    const char* m_pszPath;
    int m_nKind;
  };
  // The last path ends in JXL but has no dot, so it counts as having no extension and gives 0,
  // like the unknown .txt.
  const CKind kinds[] = {{"\\D\\a.RDX", 1}, {"\\D\\a.sdr", 1}, {"\\D\\a.DTX", 2}, {"\\D\\a.VQY", 5},
                         {"\\D\\a.JXD", 6}, {"\\D\\a.jxl", 9}, {"\\D\\a.txt", 0}, {"\\D\\JXL", 0}};
  for (const CKind& c : kinds) EXPECT_EQ(DesignKindOfFile(c.m_pszPath), c.m_nKind) << c.m_pszPath;
  struct CListed {
    int m_nKind, m_nMachine;
    bool m_bListed;
  };
  // Machine 0 lists kind 9 but not 6, machine 1 the reverse, and machine 2 neither.
  const CListed listed[] = {{9, 0, true},  {6, 0, false}, {6, 1, true}, {9, 1, false},
                            {1, 0, false}, {6, 2, false}, {9, 2, false}};
  for (const CListed& c : listed)
    EXPECT_EQ(IsDesignKindListed(c.m_nKind, c.m_nMachine), c.m_bListed) << c.m_nKind << " " << c.m_nMachine;
}

class AlignmentRowsTest : public ::testing::Test {
 protected:
  AlignmentRowsTest() { DeclareKeys(m_store); }
  // Runs before m_store is destroyed, so the keys are released while their store still exists.
  ~AlignmentRowsTest() override { ReleasePavingKeys(m_store); }
  static CNamedAlignmentNameList Names(const std::vector<std::pair<uint16_t, bool>>& entries) {
    CNamedAlignmentNameList list;
    for (const auto& [id, main] : entries) {
      CNamedAlignmentNameList::CEntry e;
      e.m_nIdentifier = id;
      e.m_bFirstFlag = main;
      e.m_strName = "A" + std::to_string(id);
      list.m_vecEntries.push_back(e);
    }
    return list;
  }
  store::CAppSettings m_store;
};

TEST_F(AlignmentRowsTest, RowsRelativeNumbersAndThePreselectedRow) {
  using SelectGuidanceLineByNameDialog::BuildAlignmentRows;
  using SelectGuidanceLineByNameDialog::CAlignmentRow;
  // The main alignment is the first one flagged.
  const auto rows = BuildAlignmentRows(Names({{5, false}, {7, true}, {9, true}}), true);
  // Three alignments between two text rows. Fatal on failure, because the checks below index up to
  // row 4.
  ASSERT_EQ(rows.m_rows.size(), 5u);
  EXPECT_EQ(rows.m_rows[0].m_eType, CAlignmentRow::eTextRow);
  EXPECT_EQ(rows.m_rows[4].m_eType, CAlignmentRow::eTextRow);
  EXPECT_EQ(rows.m_rows[1].m_eType, CAlignmentRow::eAlignmentRow);
  EXPECT_EQ(rows.m_rows[1].m_strText, "A5");
  // The identifier less the main alignment's: 5 - 7 = -2. If the last flagged one, 9, counted as
  // main, this would be -4.
  EXPECT_EQ(rows.m_rows[1].m_nRelative, -2);
  EXPECT_EQ(rows.m_rows[2].m_nRelative, 0);
  EXPECT_EQ(rows.m_rows[3].m_nRelative, 2);
  // None flagged: numbers relative to 0.
  EXPECT_EQ(BuildAlignmentRows(Names({{5, false}}), true).m_rows[1].m_nRelative, 5);
  EXPECT_EQ(SelectGuidanceLineByNameDialog::FormatRelativeNumber(0), "0");
  EXPECT_EQ(SelectGuidanceLineByNameDialog::FormatRelativeNumber(3), "+3");
  EXPECT_EQ(SelectGuidanceLineByNameDialog::FormatRelativeNumber(-2), "-2");

  struct CCase {
    int m_nMachine, m_nMethod, m_nStored;
    bool m_bIgnore;
    int m_nRow;
  };
  // m_nStored is an alignment identifier, not a row: 9 is the third name, and the text row above
  // the names puts it at row 3.
  const CCase cases[] = {
      {1, 0, 0, false, 4},   // paver, nothing chosen: [None]
      {0, 0, 0, false, 0},   // kerb machine, nothing chosen: [Plan Line]
      {0, 1, 9, false, 3},   // by name: that alignment's row
      {0, 1, 8, false, -1},  // by name, the alignment has gone: no row
      {1, 2, 0, false, 0},   // by plan-view point: [Plan Line]
      {1, 1, 9, true, 4},    // the stored choice ignored: as nothing chosen
      {0, 2, 0, true, 0},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m_nMachine << " " << c.m_nMethod << " " << c.m_bIgnore);
    // Each case sets all three keys, so none depends on what the case before it left behind.
    GetPavingKeys().MachineType.SetValue(static_cast<EMachineType>(c.m_nMachine), nullptr);
    GetPavingKeys().SelectLineMethod.SetValue(static_cast<ESelectLineMethod>(c.m_nMethod), nullptr);
    GetPavingKeys().SelectedNamedAlignment.SetValue(c.m_nStored, nullptr);
    EXPECT_EQ(BuildAlignmentRows(Names({{5, false}, {7, true}, {9, false}}), c.m_bIgnore).m_nPreselected, c.m_nRow);
  }
}

}  // namespace
}  // namespace kavren
