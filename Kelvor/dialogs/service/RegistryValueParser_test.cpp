// The editor's reading of typed values: C notation, values outside the entry's type refused
// rather than cut, the 1e-9 rule for doubles and coordinates, and the entry's range.

#include "Kelvor/dialogs/service/RegistryValueParser.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/RegKey.h"
#include "settings/testing/SettingsTestSupport.h"

namespace service {
namespace {

// Holds one entry of each type the parser handles, under a key in a temporary hive. The hive is
// declared before the root key and the tree after it, so the tree, which was given the key's
// address, is destroyed first and the hive outlives the key.
class RegistryValueParserTest : public ::testing::Test {
 protected:
  RegistryValueParserTest() {
    CKelvorRegKey* key = m_root.CreateSubKey("Common");
    // The defaults serve as the current copies, so the rows that expect no change type them back:
    // "0" for the flag, "20" for the byte, "abc" for the text.
    key->AddEntry<bool>(m_flag, false);
    key->AddEntry<BYTE>(m_byte, 20, 0, 250, 0, 250);
    key->AddEntry<LONG>(m_long, 0, -100, 100, -1000, 1000);
    key->AddEntry<DWORD>(m_unsigned, 7, 0, 4294967295u, 0, 4294967295u);
    key->AddEntry<WORD>(m_short, 5, 0, 1000, 0, 1000);
    key->AddEntry<double>(m_double, 1.5, -10, 10, -100, 100);
    key->AddEntry<std::string>(m_text, std::string("abc"));
    key->AddEntry<C3DCoord>(m_coord, C3DCoord{1, 2, 3});
    m_root.CreateAndValidate(false);
    // Built last, once the key has all its entries.
    m_pTree = std::make_unique<CRegistryBranch>(&m_root, std::string(), true);
  }
  // Looks in the first branch, where names carry their key's path, as in "Common\Byte". An unknown
  // name throws, so a misspelt row fails the test instead of using a bad reference.
  const CRegistryEntry& Entry(const std::string& name) {
    for (const auto& entry : m_pTree->GetBranches()[0]->GetEntries())
      if (entry->GetName() == "Common\\" + name) return *entry;
    throw std::runtime_error(name);
  }

  CTemporaryHive m_hive;
  CTraceCapture m_trace;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CRegEntryID m_flag{"Flag"}, m_byte{"Byte"}, m_long{"Long"}, m_unsigned{"Unsigned"}, m_short{"Short"},
      m_double{"Double"}, m_text{"Text"}, m_coord{"Coord"};
  std::unique_ptr<CRegistryBranch> m_pTree;
};

TEST_F(RegistryValueParserTest, EditsByType) {
  using R = EEditResult;
  using C = CRegistryEntry::CCopy;
  // The stored value counts for rows that expect eStore; the others leave it default and it is not
  // compared.
  struct Row {
    const char* entry;
    std::string x, value, z;
    R result;
    C stored;
  };
  // Several rows sit just past a limit: 4294967296 is one above the largest DWORD, 1001 one above
  // the LONG entry's upper bound of 1000, and 70000 is above the WORD maximum of 65535. "-1" is
  // stored for the DWORD but refused for the WORD.
  const Row rows[] = {
      {"Flag", "", "0x10", "", R::eStore, C{true}},
      {"Flag", "", "0", "", R::eNoChange, C{}},
      {"Flag", "", "yes", "", R::eRefused, C{}},
      {"Byte", "", "44", "", R::eStore, C{BYTE{44}}},
      {"Byte", "", "300", "", R::eRefused, C{}},  // never cut to 44
      {"Byte", "", "251", "", R::eRefused, C{}},  // the entry's range
      {"Byte", "", "20", "", R::eNoChange, C{}},
      {"Long", "", "0x10", "", R::eStore, C{LONG{16}}},
      {"Long", "", "-010", "", R::eStore, C{LONG{-8}}},
      {"Long", "", "-0x10", "", R::eStore, C{LONG{-16}}},
      {"Long", "", "1001", "", R::eRefused, C{}},
      {"Long", "", "12abc", "", R::eRefused, C{}},
      {"Long", "", "", "", R::eRefused, C{}},
      {"Unsigned", "", "-1", "", R::eStore, C{DWORD{4294967295u}}},
      {"Unsigned", "", "4294967296", "", R::eRefused, C{}},
      {"Unsigned", "", "017", "", R::eStore, C{DWORD{15}}},
      {"Short", "", "70000", "", R::eRefused, C{}},
      {"Short", "", "-1", "", R::eRefused, C{}},
      {"Short", "", "999", "", R::eStore, C{WORD{999}}},
      {"Double", "", "1.5000000001", "", R::eNoChange, C{}},
      {"Double", "", "1.500001", "", R::eStore, C{1.500001}},
      {"Double", "", "100.5", "", R::eRefused, C{}},
      {"Double", "", "nan", "", R::eRefused, C{}},
      {"Text", "", "abc", "", R::eNoChange, C{}},
      {"Text", "", "", "", R::eStore, C{std::string()}},
      {"Coord", "1", "2.0000000001", "3", R::eNoChange, C{}},
      {"Coord", "1", "2", "3.5", R::eStore, C{C3DCoord{1, 2, 3.5}}},
      {"Coord", "1", "x", "3", R::eRefused, C{}},
  };
  for (const Row& row : rows) {
    // The rows share the same expectations, so a failure needs the entry and text to tell which
    // row it was.
    SCOPED_TRACE(std::string(row.entry) + " " + row.value);
    // The value goes in the middle, where the parser looks for a single value and for a
    // coordinate's y.
    const std::string texts[3] = {row.x, row.value, row.z};
    // Fresh for each row, so a candidate left by an earlier row cannot satisfy the comparison.
    CRegistryEntry::CCopy candidate;
    EXPECT_EQ(ParseRegistryEdit(Entry(row.entry), texts, &candidate), row.result);
    if (row.result == R::eStore) {
      // Compares the held type along with the number: a BYTE 44 would not equal a LONG 44.
      EXPECT_TRUE(candidate == row.stored);
    }
  }
}

}  // namespace
}  // namespace service
