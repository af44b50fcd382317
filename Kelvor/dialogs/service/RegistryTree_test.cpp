// The registry tree and dump over a small hand-made key tree: what is left out, the value, range
// and info texts per type, the in-range test, copies written back, and the dump against a
// reference written by hand.

#include "Kelvor/dialogs/service/RegistryTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceText.h"
#include "settings/RegKey.h"
#include "settings/testing/SettingsTestSupport.h"

namespace service {
namespace {

class RegistryTreeTest : public ::testing::Test {
 protected:
  // Describes one entry per type the texts are tested for, and beside them the special cases: an
  // empty text, a secret name, two names and one type the tree leaves out, a key without entries
  // and an anonymous key. For the numbers, the first argument is the default and the last pair the
  // limits shown in the info text, as 0 and 100 for the byte.
  RegistryTreeTest() {
    m_pCommon = m_root.CreateSubKey("Common");
    m_pCommon->AddEntry<bool>(m_flag, true);
    m_pCommon->AddEntry<BYTE>(m_byte, 20, 10, 50, 0, 100);
    m_pCommon->AddEntry<LONG>(m_long, -5, -10, 10, -20, 20);
    m_pCommon->AddEntry<DWORD>(m_unsigned, 4294967295u, 0, 4294967295u, 0, 4294967295u);
    m_pCommon->AddEntry<double>(m_double, 1.5, 1e308, 2.0, -100, 100);
    m_pCommon->AddEntry<std::string>(m_text, std::string("abc"));
    m_pCommon->AddEntry<std::string>(m_empty, std::string());
    m_pCommon->AddEntry<std::string>(m_password, std::string("hunter2"));
    m_pCommon->AddEntry<C3DCoord>(m_coord, C3DCoord{1, 2.5, -3});
    m_pCommon->AddEntry<LONG>(m_version, 3);
    m_pCommon->AddEntry<LONG>(m_lowAcc, 4);
    m_pCommon->AddEntry<ULONGLONG>(m_uint64, 0);
    m_pCommon->CreateSubKey("Empty");
    m_pOperation = m_root.CreateSubKey("Operation");
    m_pOperation->CreateSubKey("ValveCal")->CreateAnonymousSubKey()->AddEntry<LONG>(m_gain, 7);
    m_root.CreateAndValidate(false);
  }
  // Looks in "Common" alone, the first branch. A missing name is recorded as a failure, and the
  // first entry is returned because a reference has to refer to something. The result lives inside
  // the tree passed in, so it must not be used after that tree is gone.
  const CRegistryEntry& Entry(const CRegistryBranch& tree, const std::string& name) {
    for (const auto& entry : tree.GetBranches()[0]->GetEntries())
      if (entry->GetName() == "Common\\" + name) return *entry;
    ADD_FAILURE() << name;
    return *tree.GetBranches()[0]->GetEntries()[0];
  }

  // Declared ahead of the keys, so the temporary hive exists before m_root is built and is removed
  // only after m_root has gone.
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CKelvorRegKey* m_pCommon;
  CKelvorRegKey* m_pOperation;
  CRegEntryID m_flag{"Flag"}, m_byte{"Byte"}, m_long{"Long"}, m_unsigned{"Unsigned"}, m_double{"Double"},
      m_text{"Text"}, m_empty{"EmptyText"}, m_password{"SyncPassword"}, m_coord{"Coord"}, m_version{"Version"},
      m_lowAcc{"LowAccPositionIndex"}, m_uint64{"UInt64"}, m_gain{"Gain"};
};

// Of the twelve entries added to "Common", nine remain: "Version" and "LowAccPositionIndex" go by
// name, "UInt64" by type. The empty text stays, unlike in the dump, since an empty value can still
// be edited.
TEST_F(RegistryTreeTest, TreeLeavesOutNamesAndTypesTheEditorCannotShow) {
  const CRegistryBranch tree(&m_root, std::string(), true);
  EXPECT_EQ(tree.GetPath(), "");
  // The branches keep the order in which the keys were created, so index 0 is "Common" and 1 is
  // "Operation"; the other tests rely on this too.
  ASSERT_EQ(tree.GetBranches().size(), 2u);
  const CRegistryBranch& common = *tree.GetBranches()[0];
  EXPECT_EQ(common.GetPath(), "Common\\");
  std::vector<std::string> names;
  for (const auto& entry : common.GetEntries()) names.push_back(entry->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Common\\Flag", "Common\\Byte", "Common\\Long", "Common\\Unsigned",
                                             "Common\\Double", "Common\\Text", "Common\\EmptyText",
                                             "Common\\SyncPassword", "Common\\Coord"}));
  // An empty key is still a branch; the editor hides it.
  ASSERT_EQ(common.GetBranches().size(), 1u);
  EXPECT_EQ(common.GetBranches()[0]->GetPath(), "Common\\Empty\\");
  EXPECT_FALSE(common.GetBranches()[0]->HasContent());
  // The anonymous valve-module key stands for no sub-key while unbound.
  EXPECT_TRUE(tree.GetBranches()[1]->GetBranches()[0]->GetBranches().empty());
}

TEST_F(RegistryTreeTest, TextsByType) {
  const CRegistryBranch tree(&m_root, std::string(), true);
  struct Row {
    const char* name;
    const char* value;
    const char* info;
    unsigned classes;
  };
  // "Unsigned" holds 4294967295, which reads -1 as a value but in full as a maximum. "Text" and
  // "Coord" have no range text, so their info is the type alone.
  const Row rows[] = {
      {"Flag", "1", "Minimum: 0, Maximum: 1, Type: Bool", 8},
      {"Byte", "20", "Minimum: 0, Maximum: 100, Type: Unsigned Byte", 8},
      {"Long", "-5", "Minimum: -20, Maximum: 20, Type: Integer", 40},
      {"Unsigned", "-1", "Minimum: 0, Maximum: 4294967295, Type: Unsigned Integer", 8},
      {"Double", "1.5", "Minimum: -100, Maximum: 100, Type: Double", 104},
      {"Text", "abc", "Type: String", 511},
      {"Coord", "1\t2.5\t-3", "Type: 3D Coord", 104},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CRegistryEntry& entry = Entry(tree, row.name);
    EXPECT_EQ(entry.GetValueText(), row.value);
    EXPECT_EQ(entry.GetInfoText(), row.info);
    EXPECT_EQ(entry.GetCharacterClasses(), row.classes);
  }
}

// A whole number or a double without a negative minimum takes no sign; an unsigned short's
// maximum is unsigned, and a text has no range.
TEST(RegistryTreeClassesTest, TheEditableCharactersFollowTheMinimum) {
  // Stands before the root key for the same reason as in the fixture: the hive must outlive the
  // keys.
  CTemporaryHive hive;
  CKelvorRegKey root{"Kelvor", nullptr};
  CKelvorRegKey* key = root.CreateSubKey("Key");
  CRegEntryID count{"Count"}, length{"Length"}, word{"Word"};
  key->AddEntry<LONG>(count, 3, 0, 10, 0, 10);
  key->AddEntry<double>(length, 0.5, 0, 2, 0, 2);
  key->AddEntry<WORD>(word, 7, 1, 60000, 1, 60000);
  root.CreateAndValidate(false);
  const CRegistryBranch tree(&root, std::string(), true);
  const auto& entries = tree.GetBranches()[0]->GetEntries();
  ASSERT_EQ(entries.size(), 3u);
  // The minimum is 0 here, against -20 for the fixture's "Long", which gets 40.
  EXPECT_EQ(entries[0]->GetCharacterClasses(), 8u);
  EXPECT_EQ(entries[0]->GetInfoText(), "Minimum: 0, Maximum: 10, Type: Integer");
  EXPECT_EQ(entries[1]->GetCharacterClasses(), 72u);
  EXPECT_EQ(entries[1]->GetValueText(), "0.5");
  // 60000 doesn't fit a signed 16-bit number, where it would read -5536, so the text shows that
  // the maximum is taken as unsigned.
  EXPECT_EQ(entries[2]->GetInfoText(), "Minimum: 1, Maximum: 60000, Type: Unsigned Short");
  EXPECT_EQ(entries[2]->GetCharacterClasses(), 8u);
}

TEST_F(RegistryTreeTest, InRangeTestDefaultsAndWriteBack) {
  CRegistryBranch tree(&m_root, std::string(), true);
  // Entry returns a const reference, but the tree itself isn't const here, so changing the entry
  // through the cast is well defined.
  auto& byte = const_cast<CRegistryEntry&>(Entry(tree, "Byte"));
  // 100 is the upper limit itself: the limits belong to the range, and 101 is the first value
  // outside.
  EXPECT_TRUE(byte.IsInRange(BYTE{100}));
  EXPECT_FALSE(byte.IsInRange(BYTE{101}));
  // A candidate of another type than the entry's never passes.
  EXPECT_FALSE(byte.IsInRange(LONG{5}));
  EXPECT_TRUE(Entry(tree, "Flag").IsInRange(true));
  EXPECT_TRUE(Entry(tree, "Text").IsInRange(std::string("anything")));
  byte.SetCopy(BYTE{44});
  EXPECT_EQ(m_pCommon->GetByte(m_byte), 20);  // the copy only
  byte.WriteBack();
  EXPECT_EQ(m_pCommon->GetByte(m_byte), 44);
  // The copy is back at the default 20 while the key still holds the 44 written before, as nothing
  // is written back after this.
  byte.CopyDefault();
  EXPECT_EQ(byte.GetValueText(), "20");
  auto& coord = const_cast<CRegistryEntry&>(Entry(tree, "Coord"));
  // A coordinate is set and written as a whole, like a single value.
  coord.SetCopy(C3DCoord{4, 5, 6});
  coord.WriteBack();
  EXPECT_EQ(m_pCommon->GetValueOf<C3DCoord>(m_coord).y, 5);
}

// A file that can't be opened gives an empty text, so a missing reference shows up as a failed
// comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Builds the dump from the same heading and walk as LogAllRegistryValues, but over the fixture's
// root key and without the valve modules and application settings, which need a registry object.
TEST_F(RegistryTreeTest, DumpMatchesTheReferenceWrittenByHand) {
  TraceText text(GetDefaultTraceCategory(), eTraceInfo);
  AppendTraceText(text, "%s", "Registry: *** All registry values follow ***");
  AppendRegistryKeyValues(&m_root, std::string(), text);
  FlushTraceText(text);
  // The whole dump must arrive as a single log entry, however many values it has.
  ASSERT_EQ(m_trace.Lines().size(), 1u);
  std::string dump = m_trace.Lines()[0];
  // One value a line, without the line headers.
  std::string lines;
  // Cuts the entry at each "\r\n", drops the leading spaces of each line and ends it with "\n", so
  // "a\r\n  b" becomes "a\nb\n". The last line has no "\r\n" after it; it is taken up to the end,
  // and setting `at` to the size ends the loop.
  for (size_t at = 0; at < dump.size();) {
    const size_t end = dump.find("\r\n", at);
    std::string line = dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t start = line.find_first_not_of(' ');
    lines += (start == std::string::npos ? std::string() : line.substr(start)) + "\n";
    at = end == std::string::npos ? dump.size() : end + 2;
  }
  const std::string reference = ReadFile(std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/service/registry_dump.txt");
  // What the log puts before the heading isn't part of the reference, so the comparison starts at
  // the heading.
  const size_t first = lines.find("Registry:");
  ASSERT_NE(first, std::string::npos) << lines;
  EXPECT_EQ(lines.substr(first), reference);
  // Searches the raw entry, including the part before the heading that the comparison skips, for
  // the value stored under "SyncPassword".
  EXPECT_EQ(dump.find("hunter2"), std::string::npos);
}

}  // namespace
}  // namespace service
