/*
 * Checks the key tree against the bytes it leaves in a temporary hive: creation, validation, typed
 * access, logging, resets, clean-up, the store-key mirror and use from several threads. Values go
 * in through the typed setters or are planted raw, and come out through the getters or as raw
 * bytes. Entries cache what they read or wrote, so several tests build a second tree to see what
 * is really stored. CreateAndValidate has to run before setters can store anything, because
 * opening a key does not create it. Trace output is captured per fixture and cleared where a test
 * counts lines.
 */
#include "settings/RegKey.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/TraceText.h"
#include "host/registry/testing/RawValue.h"
#include "settings/ArbitraryEntriesRegKey.h"
#include "settings/KeyID.h"
#include "settings/KeyText.h"
#include "settings/RegistryHelpers.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

// Spelled out by hand, not taken from GetRegistryPath, so that a wrong path built by the tree
// shows up as missing values.
const std::string kCommon = "Software\\Quenrix\\Kelvor\\Common";

// The stored bytes: none when the key is missing (the type then left alone), 0xEE alone when the
// value is missing.
std::vector<BYTE> GetRaw(const std::string& path, const std::string& name, DWORD* type = nullptr) {
  host::testing::CRawValue value = host::testing::ReadRawValue(path, name);
  if (!value.m_bKeyFound) return {};
  if (type) *type = value.m_dwType;
  // A value that really holds the single byte 0xEE would look the same, so tests must not store
  // that one.
  if (!value.m_bValueFound) return {0xEE};  // marks "no such value"
  // A member of a local object is not moved by a plain return, so without std::move the bytes
  // would be copied.
  return std::move(value.m_data);
}

// Creates missing keys on the way, which lets tests plant values under keys the tree has never
// declared.
void SetRaw(const std::string& path, const std::string& name, std::vector<BYTE> data, DWORD type = REG_BINARY) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

// A missing key gives an empty list, the same as a key without values.
std::vector<std::string> ValueNames(const std::string& path) {
  HKEY key = nullptr;
  std::vector<std::string> names;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  ListRegistryValueNames(key, &names);
  RegCloseKey(key);
  return names;
}

// A small tree: Kelvor\Common with a few entries, and Kelvor\Operation\ValveCal with a
// per-module template.
class RegistryTree : public ::testing::Test {
 protected:
  RegistryTree() {
    m_pCommon = m_root.CreateSubKey("Common");
    m_pCommon->AddEntry<bool>(m_flag, true);
    // The numbers are the default, the warning range and then the hard limits: default 2, warning
    // 1 to 3, limits 1 to 4. In a warning range of doubles 1e308 means no bound on that side, and
    // for the nullable entries 1e308 or 255 as the value means absent.
    m_pCommon->AddEntry<BYTE>(m_byte, 2, 1, 3, 1, 4);
    m_pCommon->AddEntry<LONG>(m_long, -5, -10, 10, -20, 20);
    m_pCommon->AddEntry<double>(m_double, 1.5, 1e308, 2.0, -100, 100);
    m_pCommon->AddEntry<std::string>(m_text, std::string("abc"));
    m_pCommon->AddEntry<C3DCoord>(m_coord, C3DCoord{1, 2, 3});
    m_pCommon->AddEntry<std::deque<C3DCoord>>(m_deque, std::deque<C3DCoord>{});
    m_pCommon->AddEntry<ULONGLONG>(m_uint64, 0);
    m_pCommon->AddEntry<CRegistryTimestampedBlob>(m_stamped, CRegistryTimestampedBlob{});
    m_pCommon->AddNullableDouble(m_optional, 1e308, 1e308, 1e308, 0, 10);
    m_pCommon->AddNullableValue(m_optionalByte, 255, 2, 8, 1, 10);
    m_pOperation = m_root.CreateSubKey("Operation");
    m_pValveCal = m_pOperation->CreateSubKey("ValveCal");
    // This key has no name and so no registry path of its own. Tests give it a module's name for a
    // while and take it away again.
    m_pModule = m_pValveCal->CreateAnonymousSubKey();
    m_pModule->AddEntry<LONG>(m_gain, 7);
  }

  CTemporaryHive m_hive;
  CTraceCapture m_trace;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CKelvorRegKey* m_pCommon;
  CKelvorRegKey* m_pOperation;
  CKelvorRegKey* m_pValveCal;
  CKelvorRegKey* m_pModule;
  // The initialisers of these members run before the constructor's body, so the identifiers are
  // ready when AddEntry binds them.
  CRegEntryID m_flag{"Flag"}, m_byte{"Byte"}, m_long{"Long"}, m_double{"Double"}, m_text{"Text"}, m_coord{"Coord"},
      m_deque{"Deque"}, m_uint64{"UInt64"}, m_stamped{"Stamped"}, m_optional{"Optional"},
      m_optionalByte{"OptionalByte"}, m_gain{"Gain"};
};

}  // namespace

TEST_F(RegistryTree, ValidationCreatesMissingValuesWithDefaults) {
  // The result tells what had to be done: 0 for nothing, 1 when values were created and 2 when an
  // out-of-range value was replaced.
  EXPECT_EQ(m_root.CreateAndValidate(true), 1);
  EXPECT_EQ(GetRaw(kCommon, "Flag"), (std::vector<BYTE>{1}));
  // -5 as four little-endian bytes is FB FF FF FF.
  EXPECT_EQ(GetRaw(kCommon, "Long"), (std::vector<BYTE>{0xFB, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(GetRaw(kCommon, "Double").size(), 8u);
  EXPECT_EQ(GetRaw(kCommon, "Coord").size(), 24u);
  DWORD type = 0;
  EXPECT_EQ(GetRaw(kCommon, "Text", &type), (std::vector<BYTE>{'a', 0, 'b', 0, 'c', 0, 0, 0}));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_TRUE(m_trace.Contains("- Creating (with default value) registry entry 'Flag' of key 'Common'"));
  // The unbound template created nothing.
  EXPECT_FALSE(RegistryKeyExists("Software\\Quenrix\\Kelvor\\Operation\\ValveCal\\Gain"));
  EXPECT_EQ(m_root.CreateAndValidate(true), 0);

  // A stored value out of range, or too long for its type, is replaced.
  SetRaw(kCommon, "Byte", {9});
  EXPECT_EQ(m_root.CreateAndValidate(false), 2);
  EXPECT_EQ(GetRaw(kCommon, "Byte"), (std::vector<BYTE>{2}));
  // Either byte alone would be in range, but two bytes do not fit a one-byte type. The value
  // counts as missing, not as out of range, and the result is 1 instead of 2.
  SetRaw(kCommon, "Byte", {1, 1});
  EXPECT_EQ(m_root.CreateAndValidate(false), 1);
  EXPECT_EQ(GetRaw(kCommon, "Byte"), (std::vector<BYTE>{2}));

  // A value removed after the entry cached its default is written again, not reported done.
  HKEY key = nullptr;
  RegOpenKeyEx(HKEY_CURRENT_USER, kCommon.c_str(), 0, KEY_WRITE, &key);
  RegDeleteValue(key, "Flag");
  RegCloseKey(key);
  // The entry still has true in its cache. Validate must go by the registry, or it would return 0
  // and leave the value missing.
  EXPECT_EQ(m_pCommon->FindEntry(m_flag)->Validate(false), 1);
  EXPECT_EQ(GetRaw(kCommon, "Flag"), (std::vector<BYTE>{1}));
}

TEST_F(RegistryTree, TypedAccessStoredFormsAndLogModes) {
  m_root.CreateAndValidate(false);
  m_trace.Clear();
  m_pCommon->SetByte(m_byte, 9, eLogAlways);  // outside 1..4: the default is stored and logged
  // The default 2 replaces the rejected 9, and the log line names the 2 that was stored, not the
  // value passed in.
  EXPECT_EQ(m_pCommon->GetByte(m_byte), 2);
  EXPECT_TRUE(m_trace.Contains("Registry: Common\\Byte set to 2"));

  m_trace.Clear();
  m_pCommon->SetLong(m_long, 3, eLogIfChanged);
  // The first call changes -5 to 3 and is logged, while this one finds 3 already there and stays
  // silent. The eLogAlways call below logs the same value again, which makes two lines.
  m_pCommon->SetLong(m_long, 3, eLogIfChanged);
  EXPECT_EQ(m_trace.Count("Registry: Common\\Long set to 3"), 1u);
  m_pCommon->SetLong(m_long, 3, eLogAlways);
  EXPECT_EQ(m_trace.Count("Registry: Common\\Long set to 3"), 2u);
  EXPECT_EQ(GetRaw(kCommon, "Long"), (std::vector<BYTE>{3, 0, 0, 0}));

  m_pCommon->SetString(m_text, "", eLogAlways);
  // For texts and blobs the log says only that the value changed and leaves out the content.
  EXPECT_TRUE(m_trace.Contains("Registry: Common\\Text changed"));
  // An empty text still takes two bytes, its closing zero.
  EXPECT_EQ(GetRaw(kCommon, "Text").size(), 2u);

  m_pCommon->SetUInt64(m_uint64, 1ull << 63, eLogAlways);
  // The log prints the number as signed, so the top bit alone shows as the lowest 64-bit value.
  EXPECT_TRUE(m_trace.Contains("Registry: Common\\UInt64 set to -9223372036854775808"));

  m_pCommon->SetCoordDeque(m_deque, {{1, 1, 1}, {2, 2, 2}}, eLogNever);
  const std::vector<BYTE> stored = GetRaw(kCommon, "Deque");
  ASSERT_EQ(stored.size(), 48u);
  double first = 0;
  std::memcpy(&first, stored.data(), 8);
  // Points are stored last to first: the list ends with 2,2,2 and the stored bytes begin with it.
  // Reading turns the order round again, as the second tree below shows.
  EXPECT_EQ(first, 2.0);

  m_pCommon->SetTimestampedBlob(m_stamped, CRegistryTimestampedBlob{}, eLogAlways);
  EXPECT_TRUE(m_trace.Contains("Registry: Common\\Stamped changed"));

  // A fresh tree reads what was stored.
  CKelvorRegKey root("Kelvor", nullptr);
  CKelvorRegKey* common = root.CreateSubKey("Common");
  // The second tree needs identifiers of its own because AddEntry writes the index into them.
  // Deque is entry 0 here but entry 6 in m_pCommon, so binding m_deque again would break later use
  // of the first tree.
  CRegEntryID deque("Deque"), text("Text"), lng("Long");
  common->AddEntry<std::deque<C3DCoord>>(deque, std::deque<C3DCoord>{});
  common->AddEntry<std::string>(text, std::string("x"));
  common->AddEntry<LONG>(lng, 0);
  EXPECT_EQ(common->GetCoordDeque(deque), (std::deque<C3DCoord>{{1, 1, 1}, {2, 2, 2}}));
  EXPECT_EQ(common->GetString(text), "");
  EXPECT_EQ(common->GetLong(lng), 3);

  // Texts longer than any fixed buffer read back whole.
  const std::string longText(3000, 'q');
  m_pCommon->SetString(m_text, longText, eLogNever);
  CKelvorRegKey again("Kelvor", nullptr);
  CRegEntryID text2("Text");
  // The default is empty, so the 3000 characters can only have come from the registry.
  again.CreateSubKey("Common")->AddEntry<std::string>(text2, std::string());
  EXPECT_EQ(again.FindSubKey("Common")->GetString(text2), longText);
}

// A bulk write inside a batch is one log entry that keeps every change line, so that a burst of
// hundreds of values reaches the log queue as one entry; without a batch each line is an entry.
TEST_F(RegistryTree, ABatchWritesItsChangeLinesAsOneLogEntry) {
  ASSERT_EQ(m_root.CreateAndValidate(true), 1);
  m_trace.Clear();
  {
    CRegistryChangeLogBatch batch;
    for (LONG value = 0; value < 300; ++value) {
      // An inner batch ends on every pass without writing anything. Only the end of the outermost
      // one sends the lines to the log.
      CRegistryChangeLogBatch nested;
      m_pCommon->SetLong(m_long, value % 10, eLogAlways);
    }
    // The reset writes Long once more with its default -5. That gives the 301st line next to the
    // 300 from the loop.
    m_pCommon->ResetToDefaults();
    EXPECT_TRUE(m_trace.Lines().empty()) << "written when the batch ends";
  }
  const std::vector<std::string> entries = m_trace.Lines();
  ASSERT_EQ(entries.size(), 1u);
  size_t lines = 0;
  // The search goes on one character past the last match, so every line inside the single entry is
  // counted.
  for (size_t at = entries[0].find("Registry: Common\\Long set to "); at != std::string::npos;
       at = entries[0].find("Registry: Common\\Long set to ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 301u) << "every write, the reset's too";
  EXPECT_NE(entries[0].find("Registry: Common\\Long set to 9"), std::string::npos);
  m_trace.Clear();
  m_pCommon->SetLong(m_long, 4, eLogAlways);
  m_pCommon->SetLong(m_long, 5, eLogAlways);
  EXPECT_EQ(m_trace.Lines().size(), 2u);
}

TEST_F(RegistryTree, RangesOfNullableAndWarningEntries) {
  auto* d = m_pCommon->GetTypedEntry<double>(m_double);
  ASSERT_NE(d, nullptr);
  // The value lies far below the hard limit -100, but this question concerns only the warning
  // range, which has no lower bound here.
  EXPECT_FALSE(d->IsOutsideWarningRange(-1e10));  // warning low 1e308: no bound
  EXPECT_TRUE(d->IsOutsideWarningRange(3.0));
  auto* optional = m_pCommon->GetTypedEntry<double>(m_optional);
  // 1e308 is far above the limit 10 and still in range because it means absent. An ordinary value
  // is held to the limit, which is itself allowed.
  EXPECT_TRUE(optional->IsInRange(1e308));
  EXPECT_TRUE(optional->IsInRange(10));
  EXPECT_FALSE(optional->IsInRange(10.5));
  auto* optionalByte = m_pCommon->GetTypedEntry<BYTE>(m_optionalByte);
  // 255 plays the same part for a byte: it passes both checks, while 11 exceeds the limit 10.
  EXPECT_TRUE(optionalByte->IsInRange(255));
  EXPECT_FALSE(optionalByte->IsOutsideWarningRange(255));
  EXPECT_FALSE(optionalByte->IsInRange(11));
}

TEST_F(RegistryTree, MissingEntriesAndNames) {
  // A local array cannot have the same address as the literal the fixture used, so only the
  // characters are equal.
  char copy[] = "Flag";
  CRegEntryID other(copy);  // an equal text, but not the declared identifier's
  other.m_wIndex = m_flag.m_wIndex;
  EXPECT_EQ(m_pCommon->FindEntry(other), nullptr);
  // A getter without an entry still returns something: 1e308 for a double and false for a bool.
  EXPECT_EQ(m_pCommon->GetDouble(other), 1e308);
  EXPECT_FALSE(m_pCommon->GetBool(other));
  // Three look-ups missed but only two lines appear, because FindEntry is silent and the typed
  // getters log.
  EXPECT_EQ(m_trace.Count("Registry Error: Could not find entry \"Flag\""), 2u);
  CRegEntryID unbound("Nothing");
  EXPECT_EQ(m_pCommon->FindEntry(unbound), nullptr);

  EXPECT_EQ(m_pValveCal->GetFullName(false), "Operation\\ValveCal");
  // The root's name is left out of the names of the keys below it, but the root itself still
  // answers with its own.
  EXPECT_EQ(m_root.GetFullName(false), "Kelvor");
  EXPECT_EQ(m_pCommon->GetFullName(false), "Common");
  EXPECT_EQ(m_pValveCal->GetRegistryPath(), "Software\\Quenrix\\Kelvor\\Operation\\ValveCal");
  EXPECT_EQ(m_pOperation->FindSubKey("ValveCal"), m_pValveCal);
  // Sub-keys are found by exact letter case here, unlike the paths given to ResetEntryToDefault.
  EXPECT_EQ(m_pOperation->FindSubKey("valvecal"), nullptr);
}

TEST_F(RegistryTree, OpeningInAndOutOfKeepOpenMode) {
  m_root.CreateAndValidate(false);
  EXPECT_TRUE(m_pCommon->Open(true));
  // Asking for the same access again is refused too. Outside keep-open mode a key is opened once
  // and closed before the next Open.
  EXPECT_FALSE(m_pCommon->Open(true));  // already open on this thread
  EXPECT_TRUE(m_pCommon->IsOpen());
  m_pCommon->Close();
  EXPECT_FALSE(m_pCommon->IsOpen());

  KeepRegistryKeysOpen();
  EXPECT_TRUE(m_pCommon->Open(false));
  HKEY writeHandle = m_pCommon->GetHandle();
  // In keep-open mode a second Open succeeds, and with the same access it gives back the same
  // handle.
  EXPECT_TRUE(m_pCommon->Open(false));
  EXPECT_EQ(m_pCommon->GetHandle(), writeHandle);
  EXPECT_TRUE(m_pCommon->Open(true));  // reopened for reading
  m_pCommon->Close();
  EXPECT_TRUE(m_pCommon->IsOpen());
  EXPECT_TRUE(m_pCommon->GetBool(m_flag));
  CloseAllRegistryKeys(&m_root);
  EXPECT_FALSE(AreRegistryKeysKeptOpen());
  EXPECT_FALSE(m_pCommon->IsOpen());

  // This key was never created in the hive, and Open does not make up for that.
  EXPECT_FALSE(CKelvorRegKey("Missing", nullptr).Open(true));
}

TEST_F(RegistryTree, ResetsAndDeletion) {
  m_root.CreateAndValidate(false);
  m_pCommon->SetLong(m_long, 9, eLogNever);
  m_pModule->SetName("M1");
  // The result is 1 because M1 is new and its Gain has to be created. This also gives SetLong
  // below a registry key to write to.
  EXPECT_EQ(m_pModule->CreateAndValidate(false), 1);
  m_pModule->SetLong(m_gain, 1, eLogNever);
  // The template is nameless again before the resets, so M1 keeps its 1 and does not fall back to
  // the default 7.
  m_pModule->Release();
  m_root.ResetEntryToDefault("Kelvor", "kelvor\\COMMON\\long");
  EXPECT_EQ(m_pCommon->GetLong(m_long), -5);
  m_pCommon->SetLong(m_long, 9, eLogNever);
  m_root.ResetToDefaults();
  EXPECT_EQ(m_pCommon->GetLong(m_long), -5);
  EXPECT_EQ(GetRaw("Software\\Quenrix\\Kelvor\\Operation\\ValveCal\\M1", "Gain"), (std::vector<BYTE>{1, 0, 0, 0}));

  m_pCommon->DeleteEntries();
  // m_flag still carries its old index 0, so the look-up has to check it against a list that is
  // now empty.
  EXPECT_EQ(m_pCommon->FindEntry(m_flag), nullptr);
}

TEST_F(RegistryTree, ValidationRemovesWhatNoSchemaClaims) {
  m_root.CreateAndValidate(false);
  const std::string valveCal = "Software\\Quenrix\\Kelvor\\Operation\\ValveCal";
  SetRaw(kCommon, "Stray", {1});
  // Registry names ignore letter case, so this writes to the existing Flag value. Validation must
  // compare names the same way, or it would delete a declared entry.
  SetRaw(kCommon, "FLAG", {1});  // a declared entry in another letter case
  // Neither Unused nor Deep is declared. The branch is removed as a whole, so the deeper key has
  // to go before its parent can.
  SetRaw(kCommon + "\\Unused\\Deep", "V", {1});
  SetRaw("Software\\Quenrix\\Kelvor\\common", "X", {1});  // the same key as Common
  // M1 is checked against the unnamed template: Gain is declared there and stays, Junk is not and
  // goes.
  SetRaw(valveCal + "\\M1", "Gain", {1, 0, 0, 0});
  SetRaw(valveCal + "\\M1", "Junk", {1});
  SetRaw(valveCal + "\\M2", "KeyMarkedForDeletion", {1});
  // The mark counts only as a single byte 1. Here the same number is stored in four bytes, so M3
  // stays while M2 is deleted.
  SetRaw(valveCal + "\\M3", "KeyMarkedForDeletion", {1, 0, 0, 0});

  EXPECT_TRUE(m_root.Validate());
  EXPECT_EQ(GetRaw(kCommon, "Stray"), (std::vector<BYTE>{0xEE}));
  EXPECT_EQ(GetRaw(kCommon, "Flag"), (std::vector<BYTE>{1}));
  EXPECT_FALSE(RegistryKeyExists(kCommon + "\\Unused"));
  EXPECT_TRUE(RegistryKeyExists(valveCal + "\\M1"));
  EXPECT_EQ(GetRaw(valveCal + "\\M1", "Junk"), (std::vector<BYTE>{0xEE}));
  EXPECT_EQ(GetRaw(valveCal + "\\M1", "Gain"), (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_FALSE(RegistryKeyExists(valveCal + "\\M2"));
  EXPECT_TRUE(RegistryKeyExists(valveCal + "\\M3"));
  EXPECT_TRUE(m_trace.Contains("Registry Validation - Deleted unused entry \"" + kCommon + "\\Stray\""));
  EXPECT_TRUE(m_trace.Contains("Registry Validation - Deleted unused key \"" + kCommon + "\\Unused\""));
  EXPECT_TRUE(m_trace.Contains("Registry Validation - Deleted marked key \"" + valveCal + "\\M2\""));
  // Validation went through the modules and must leave the template nameless, ready for the next
  // user.
  EXPECT_FALSE(m_pModule->IsNamed());
}

TEST_F(RegistryTree, StoreKeysMirroredAsTextValues) {
  CKelvorRegKey* appSettings = m_pCommon->CreateArbitraryEntriesSubKey("AppSettings");
  m_root.CreateAndValidate(false);
  const std::string path = kCommon + "\\AppSettings";
  store::CAppSettings keys;
  store::CKeyID<std::string> text;
  text.Initialise(keys, "Display.Text", store::MakeTextKeyAttributes(""));
  store::CKeyID<int> number;
  number.Initialise(keys, "Display.Number", store::MakeIntegerKeyAttributes(1, 0, 9));
  store::CKeyID<int> machine;
  machine.Initialise(keys, "Machine.Other", store::MakeIntegerKeyAttributes(1, 0, 9));

  auto* mirror = static_cast<CArbitraryEntriesRegKey*>(appSettings);
  // Key texts of 999, 1000, 1999 and 2000 characters, and the bytes of each value written.
  text.SetValue("", nullptr);
  // This is the length of everything around the value in the key's text. Taking it off the wanted
  // length gives a value whose whole text has exactly that many characters.
  const size_t overhead = store::FormatKeyText(text, store::LATEST_REVISION).size();
  // One value holds up to 1000 characters, and a full one is followed by another part even if that
  // is empty. 1999 characters give 1000 and 999, or 2002 and 2000 bytes with the closing zeros;
  // 1000 characters give 2002 bytes and an empty part of 2. The case of 999 follows longer ones,
  // so old parts have to be deleted.
  const struct {
    size_t length;
    std::vector<size_t> parts;
  } kCases[] = {{1999, {2002, 2000}}, {999, {2000}}, {1000, {2002, 2}}, {2000, {2002, 2002, 2}}, {999, {2000}}};
  for (const auto& c : kCases) {
    text.SetValue(std::string(c.length - overhead, '\xE9'), nullptr);
    // The pattern limits the mirror to matching keys, so Machine.Other does not turn up in the
    // list of value names further down.
    mirror->Sync(keys, keys.GetRevision(), "Display.*");
    std::string name = "Display.Text";
    for (size_t bytes : c.parts) {
      EXPECT_EQ(GetRaw(path, name).size(), bytes) << c.length << " " << name;
      name += "+";
    }
    // The loop has moved name one part past the last expected one, where nothing may be left.
    EXPECT_EQ(GetRaw(path, name), (std::vector<BYTE>{0xEE})) << c.length;  // longer chains removed
  }
  // A byte above 0x7F is stored as the character of the same value, not sign-extended.
  const std::vector<BYTE> last = GetRaw(path, "Display.Text");
  // The last case wrote 2000 bytes, so at is 1994 and the checks read bytes 1992 and 1993. Those
  // are the low and high byte of one character; sign extension would make the high byte 0xFF.
  const size_t at = last.size() - 6;  // ...\xE9' then the zero
  EXPECT_EQ(last[at - 2], 0xE9);
  EXPECT_EQ(last[at - 1], 0x00);

  // Nothing changed: nothing is written; a retired key's values are deleted.
  const LONG before = mirror->GetLastWrittenRevision();
  mirror->Sync(keys, before, "Display.*");
  text.SetValue(std::string(2500, 'z'), nullptr);
  mirror->Sync(keys, keys.GetRevision(), "Display.*");
  // The text is longer than 2000 characters and takes at least three parts, so the second is a
  // full one of 1000 characters.
  EXPECT_EQ(GetRaw(path, "Display.Text+").size(), 2002u);
  // The new name no longer matches the pattern, which to the mirror is the same as a key that has
  // gone: all parts of the old name are deleted. The number changed in the same round is still
  // written.
  text.SetName("Deleted.Display.Text");
  number.SetValue(4, nullptr);
  mirror->Sync(keys, keys.GetRevision(), "Display.*");
  EXPECT_EQ(ValueNames(path), (std::vector<std::string>{"Display.Number"}));

  // Loading into a fresh store reads split values whole and never takes "X+" for a key.
  text.SetName("Display.Text");
  text.SetValue(std::string(2500, 'y'), nullptr);
  mirror->Sync(keys, keys.GetRevision(), "Display.*");
  store::CAppSettings fresh;
  {
    store::CChangeSet changes;
    mirror->Load(fresh, &changes);
  }
  store::CKeyID<std::string> loaded;
  ASSERT_TRUE(loaded.Find(fresh, "Display.Text"));
  EXPECT_EQ(loaded.GetValue(), std::string(2500, 'y'));
  store::CKeyID<int> loadedNumber;
  ASSERT_TRUE(loadedNumber.Find(fresh, "Display.Number"));
  EXPECT_EQ(loadedNumber.GetValue(), 4);
  // A part loaded as a key would appear here under its own name with the plus sign.
  EXPECT_EQ(fresh.FindKeys("*+").size(), 0u);

  // The lone letter x is not a valid key text. The bad value is reported by name in the trace, and
  // the call also works without a change set.
  SetRaw(path, "Display.Bad", {'x', 0, 0, 0}, REG_SZ);
  store::CAppSettings third;
  mirror->Load(third, nullptr);
  EXPECT_TRUE(m_trace.Contains("AppSettings - Error in parsing data for key Display.Bad"));

  // A secret's value never reaches the dump.
  SetRaw(path, "Display.SyncPassword", {'h', 0, 'u', 0, 'n', 0, 't', 0, 0, 0}, REG_SZ);
  TraceText dump(GetDefaultTraceCategory(), eTraceInfo);
  mirror->DumpToTrace(dump);
  EXPECT_NE(dump.m_buffer.m_text.find("--App Settings"), std::string::npos);
  EXPECT_NE(dump.m_buffer.m_text.find("Display.Number =  min='0'"), std::string::npos);
  EXPECT_NE(dump.m_buffer.m_text.find("Display.SyncPassword = ***"), std::string::npos);
  EXPECT_EQ(dump.m_buffer.m_text.find("hunt"), std::string::npos);
  // The checks above read the dump's buffer, so it may be released only after them.
  ReleaseTraceText(dump);
  EXPECT_TRUE(appSettings->Validate());
}

TEST_F(RegistryTree, AFailedWriteIsReportedAndRetried) {
  // The section key does not exist yet: the write fails, is logged, and the value is kept.
  m_pCommon->SetLong(m_long, 4, eLogNever);
  EXPECT_TRUE(m_trace.Contains("ERROR - Failed to write registry value 'Software\\Quenrix\\Kelvor\\Common\\Long'"));
  EXPECT_EQ(m_pCommon->GetLong(m_long), 4);
  HKEY key = nullptr;
  // The key is made directly because CreateAndValidate would store values itself and hide whether
  // the second SetLong wrote anything.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kCommon.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The same value again: written now, although the cache already held it.
  m_pCommon->SetLong(m_long, 4, eLogNever);
  EXPECT_EQ(GetRaw(kCommon, "Long"), (std::vector<BYTE>{4, 0, 0, 0}));
}

TEST_F(RegistryTree, CompositeStoredForms) {
  CRegEntryID extentId("Extent"), recordsId("Records"), kvId("KV655");
  m_pCommon->AddEntry<CYawExtent>(extentId, CYawExtent{});
  m_pCommon->AddEntry<std::vector<CReceiverConfigurationRecord>>(recordsId, {});
  m_pCommon->AddEntry<CKV655CalibrationObservations>(kvId, CKV655CalibrationObservations{});
  m_root.CreateAndValidate(false);

  const std::vector<BYTE> extent = GetRaw(kCommon, "Extent");
  ASSERT_EQ(extent.size(), 72u);
  // The checks fix single offsets of the default extent: a flag at byte 40, a double 1.0 at 48 and
  // another flag at 56. Moving a field would make values already stored read wrongly.
  EXPECT_EQ(extent[40], 1);
  double scale = 0;
  std::memcpy(&scale, extent.data() + 48, 8);
  EXPECT_EQ(scale, 1.0);
  EXPECT_EQ(extent[56], 1);

  CReceiverConfigurationRecord record;
  record.m_bType = 5;
  record.m_bLength = 2;
  record.m_abData[0] = 0xAA;
  record.m_abData[1] = 0xBB;
  m_pCommon->SetReceiverConfigurationRecords(recordsId, {record, record}, eLogNever);
  // A record always takes 257 bytes: type, length and room for 255 data bytes, although only two
  // are in use here. Two records make 514.
  EXPECT_EQ(GetRaw(kCommon, "Records").size(), 514u);
  // A record of 255 data bytes: type, length, then the data, its last byte the last stored one;
  // it reads back whole, and its last data byte counts for equality.
  std::vector<BYTE> data(255);
  // The data runs from 1 to 255 without a zero, so a byte that is cut off or cleared cannot go
  // unnoticed. Setting the last one to 0 below is therefore a real change.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i + 1);
  const CReceiverConfigurationRecord full(9, data);
  m_pCommon->SetReceiverConfigurationRecords(recordsId, {full}, eLogNever);
  const std::vector<BYTE> stored = GetRaw(kCommon, "Records");
  ASSERT_EQ(stored.size(), 257u);
  EXPECT_EQ(stored[0], 9);
  EXPECT_EQ(stored[1], 255);
  EXPECT_EQ(std::vector<BYTE>(stored.begin() + 2, stored.end()), data);
  EXPECT_EQ(m_pCommon->GetReceiverConfigurationRecords(recordsId), std::vector<CReceiverConfigurationRecord>{full});
  CReceiverConfigurationRecord changed = full;
  changed.m_abData[254] = 0;
  EXPECT_FALSE(changed == full);
  // Puts the two short records back, because the second tree at the end expects to read them.
  m_pCommon->SetReceiverConfigurationRecords(recordsId, {record, record}, eLogNever);

  // Fewer than 16 bytes hold no observation; the remainder of a longer value is ignored.
  SetRaw(kCommon, "KV655", std::vector<BYTE>(40, 0));
  CKelvorRegKey root("Kelvor", nullptr);
  CKelvorRegKey* common = root.CreateSubKey("Common");
  CRegEntryID kv("KV655"), records("Records");
  common->AddEntry<CKV655CalibrationObservations>(kv, CKV655CalibrationObservations{});
  common->AddEntry<std::vector<CReceiverConfigurationRecord>>(records, {});
  EXPECT_EQ(common->GetKV655CalibrationObservations(kv).m_observations.size(), 2u);
  EXPECT_EQ(common->GetReceiverConfigurationRecords(records), (std::vector<CReceiverConfigurationRecord>{record, record}));
}

TEST_F(RegistryTree, EntriesAreSharedBetweenThreads) {
  m_root.CreateAndValidate(false);
  std::vector<std::thread> threads;
  std::atomic<bool> bad{false};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // The result runs from 0 to 19 and stays within the limits, so no write falls back to the
        // default and a number outside -20 to 20 could only be a damaged read.
        m_pCommon->SetLong(m_long, (t * 3 + i) % 20, eLogNever);
        const LONG read = m_pCommon->GetLong(m_long);
        if (read < -20 || read > 20) bad = true;
        // Reads another entry of the same key, so the threads compete for the key as well as for
        // one entry.
        m_pCommon->GetString(m_text);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(bad);
  EXPECT_FALSE(m_pCommon->IsOpen());
  // The registry holds what the cache holds.
  LONG stored = 0;
  // Which thread writes last is not fixed, so the stored value is compared with the cached one and
  // not with a number. They agree only if a write updates both without another thread coming in
  // between.
  ASSERT_TRUE(ReadRegistryBinary4(kCommon, "Long", &stored));
  EXPECT_EQ(stored, m_pCommon->GetLong(m_long));
}

TEST_F(RegistryTree, DeviceSetsNeedTheirRecordSize) {
  CRegEntryID devicesId("Devices");
  m_pCommon->AddEntry<CDeviceSet>(devicesId, CDeviceSet{});
  m_root.CreateAndValidate(false);
  // The value begins with the size of one record, 40, as four little-endian bytes. An empty set
  // consists of nothing else.
  EXPECT_EQ(GetRaw(kCommon, "Devices"), (std::vector<BYTE>{40, 0, 0, 0}));
  CDeviceEntry a, b;
  a.m_nDeviceCode = 1;
  b.m_nDeviceCode = 2;
  m_pCommon->SetDeviceSet(devicesId, {a, b}, eLogNever);
  // Four bytes for the record size and twice 40 for the devices make 84.
  EXPECT_EQ(GetRaw(kCommon, "Devices").size(), 84u);

  SetRaw(kCommon, "Devices", {41, 0, 0, 0});
  CKelvorRegKey root("Kelvor", nullptr);
  CRegEntryID devices("Devices");
  root.CreateSubKey("Common")->AddEntry<CDeviceSet>(devices, CDeviceSet{});
  // A record size of 41 makes the stored value unusable, so it is treated like a missing one: the
  // result is 1 and the empty default is written.
  EXPECT_EQ(root.CreateAndValidate(false), 1);
  EXPECT_EQ(GetRaw(kCommon, "Devices"), (std::vector<BYTE>{40, 0, 0, 0}));
}

TEST_F(RegistryTree, StoredBytesComeBackUndecoded) {
  m_root.CreateAndValidate(false);
  // Filled beforehand, so finding it empty shows that the failed call cleared it.
  std::vector<BYTE> bytes{1};
  EXPECT_FALSE(m_pCommon->GetStoredBytes(CRegEntryID("NoSuchEntry"), &bytes));
  EXPECT_TRUE(bytes.empty());

  // A trailing partial point that the list decoder drops is kept here.
  std::vector<BYTE> stored(24 + 5, 0x11);
  SetRaw(kCommon, "Deque", stored);
  ASSERT_TRUE(m_pCommon->GetStoredBytes(m_deque, &bytes));
  EXPECT_EQ(bytes, stored);

  SetRaw(kCommon, "Deque", {});
  // A value that exists without any bytes still gives true. The result, not the empty vector,
  // tells it apart from the unknown entry above.
  ASSERT_TRUE(m_pCommon->GetStoredBytes(m_deque, &bytes));
  EXPECT_TRUE(bytes.empty());
}
