// The key tree's contract as its callers rely on it: entry look-up by identifier, open and close
// with and without keep-open mode, resets by name, optional doubles, stored forms, and the
// store-key mirror's first sync and loading.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/ArbitraryEntriesRegKey.h"
#include "settings/KeyID.h"
#include "settings/KeyText.h"
#include "settings/RegKey.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

// Asks for the size first and for the data in a second call. A missing key and a missing value
// both give an empty vector, but type is left untouched only when the key is missing.
std::vector<BYTE> StoredBytes(const std::string& path, const char* name, DWORD* type = nullptr) {
  HKEY key = nullptr;
  std::vector<BYTE> bytes;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return bytes;
  DWORD size = 0, valueType = 0;
  if (RegQueryValueEx(key, name, nullptr, &valueType, nullptr, &size) == ERROR_SUCCESS) {
    bytes.resize(size);
    RegQueryValueEx(key, name, nullptr, &valueType, bytes.data(), &size);
  }
  if (type) *type = valueType;
  RegCloseKey(key);
  return bytes;
}

// Creates the whole key path when needed, so a test can plant values where the tree has created
// nothing. An ASSERT here ends only this helper, not the calling test.
void Store(const std::string& path, const char* name, DWORD type, const std::vector<BYTE>& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Copies the object's memory as it stands, which suits only trivially copyable types such as the
// doubles passed here.
template <class T>
std::vector<BYTE> BytesOf(const T& v) {
  std::vector<BYTE> b(sizeof(T));
  std::memcpy(b.data(), &v, sizeof(T));
  return b;
}

class RegKeyWordsCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    m_machine = m_root.CreateSubKey("Machine");
    m_controls = m_machine->CreateSubKey("Controls");
  }
  // A test may have switched keep-open mode on. Closing through the root ends that mode and
  // releases the handles while the tree still exists.
  void TearDown() override { CloseAllRegistryKeys(&m_root); }
  // Common\AppSettings, its registry key created.
  CArbitraryEntriesRegKey* MakeMirror() {
    CArbitraryEntriesRegKey* mirror = m_root.CreateSubKey("Common")->AddArbitraryEntriesSubKey("AppSettings");
    // Open never creates a registry key, so the mirror's key has to be made here before a test
    // syncs or loads through it.
    m_root.CreateAndValidate(false);
    return mirror;
  }
  static store::CKeyID<int> DeclareNumber(store::CAppSettings& keys) {
    store::CKeyID<int> number;
    number.Initialise(keys, "Display.Number", store::MakeIntegerKeyAttributes(1, 0, 9));
    return number;
  }

  CTemporaryHive m_hive;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CKelvorRegKey* m_machine = nullptr;
  CKelvorRegKey* m_controls = nullptr;
};

TEST_F(RegKeyWordsCheck, EntryIsFoundByIndexAndNamePointerOnly) {
  static const char kFirst[] = "First";
  CRegEntryID first(kFirst), second("Second");
  m_controls->AddEntry<double>(first, 1.5);
  m_controls->AddEntry<double>(second, 2.5);
  EXPECT_EQ(m_controls->FindEntry(first)->GetName(), kFirst);

  // Same text, another pointer: not the entry (shown already); index equal to the entry count.
  std::string sameText = "First";
  CRegEntryID copy(sameText.c_str());
  // Index and bound flag now match the real identifier, so the address of the text is the only
  // thing left that can make the look-up fail.
  copy.m_wIndex = first.m_wIndex;
  copy.m_wBound = 1;
  EXPECT_EQ(m_controls->FindEntry(copy), nullptr);

  // Index equal to the entry count.
  CRegEntryID beyond(kFirst);
  // The two entries have the indices 0 and 1, so 2 is the first one past the end. The name pointer
  // is the right one, which leaves the range check to refuse it.
  beyond.m_wIndex = 2;
  beyond.m_wBound = 1;
  EXPECT_EQ(m_controls->FindEntry(beyond), nullptr);

  CTraceCapture capture;
  EXPECT_EQ(m_controls->GetEntry(copy), nullptr);
  // The same miss is asked for twice because GetEntry has to log every time, not just the first.
  EXPECT_EQ(m_controls->GetEntry(copy), nullptr);
  EXPECT_EQ(capture.Count("Registry Error: Could not find entry \"First\""), 2u);
}

TEST_F(RegKeyWordsCheck, SecondOpenOnOneThreadFailsAndKeepsTheFirst) {
  m_root.CreateAndValidate(false);
  ASSERT_TRUE(m_controls->Open(true));
  HKEY first = m_controls->GetHandle();
  // The refused call leaves the first handle in place, so a single Close is enough to balance both
  // calls.
  EXPECT_FALSE(m_controls->Open(false));
  EXPECT_EQ(m_controls->GetHandle(), first);
  m_controls->Close();
  EXPECT_FALSE(m_controls->IsOpen());
  // The lock is free again: another thread can open the key.
  bool opened = false;
  // The join comes before opened is read, so a plain bool is enough to carry the result between
  // the threads.
  std::thread([&] {
    opened = m_controls->Open(true);
    m_controls->Close();
  }).join();
  EXPECT_TRUE(opened);
}

TEST_F(RegKeyWordsCheck, OpenNeverCreatesTheRegistryKey) {
  // CreateAndValidate was not called, so the path does not exist. The direct look at the registry
  // below shows that the failed Open did not create it.
  EXPECT_FALSE(m_controls->Open(true));
  EXPECT_FALSE(m_controls->IsOpen());
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyEx(HKEY_CURRENT_USER, m_controls->GetRegistryPath().c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST_F(RegKeyWordsCheck, KeepOpenModeReusesOrReopensHandles) {
  m_root.CreateAndValidate(false);
  // From here on Close keeps the handle, and a later Open decides by the access asked for whether
  // that handle can be used again.
  KeepRegistryKeysOpen();
  ASSERT_TRUE(m_controls->Open(false));
  const BYTE one = 1;
  EXPECT_EQ(RegSetValueEx(m_controls->GetHandle(), "W", 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
  m_controls->Close();
  EXPECT_TRUE(m_controls->IsOpen());

  // Read access after write access: a new handle that cannot write.
  ASSERT_TRUE(m_controls->Open(true));
  HKEY readHandle = m_controls->GetHandle();
  // The write that succeeded before is repeated with the same arguments, so its failure can only
  // come from the handle's read access.
  EXPECT_NE(RegSetValueEx(readHandle, "W", 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
  ASSERT_TRUE(m_controls->Open(true));
  EXPECT_EQ(m_controls->GetHandle(), readHandle);

  // This both closes the handles and ends the mode, so the next Open and Close behave as usual
  // again.
  CloseAllRegistryKeys(&m_root);
  EXPECT_FALSE(AreRegistryKeysKeptOpen());
  EXPECT_FALSE(m_controls->IsOpen());
}

TEST_F(RegKeyWordsCheck, ResetByNameIgnoresCaseAndSkipsAnonymousChildren) {
  // Two identifiers with the same text are needed because an identifier holds the binding to one
  // entry, and the two entries belong to different keys.
  CRegEntryID gain("Gain"), anonGain("Gain");
  m_controls->AddEntry<double>(gain, 3.0);
  auto* anon = static_cast<CAnonymousRegKey*>(m_controls->CreateAnonymousSubKey());
  anon->AddEntry<double>(anonGain, 7.0);
  m_root.CreateAndValidate(false);
  m_controls->SetDouble(gain, 9.0, eLogNever);
  // This creates the registry key of Module1, without which the later SetDouble would have nothing
  // to write into. The three numbers differ on purpose: 5.0 is planted, 7.0 is the default and 9.0
  // is written, so the final 9.0 shows that neither reset touched it.
  Store(m_controls->GetRegistryPath() + "\\Module1", "Gain", REG_BINARY, BytesOf(5.0));
  anon->SetName("Module1");
  anon->SetDouble(anonGain, 9.0, eLogNever);

  m_root.ResetEntryToDefault("Kelvor", "KELVOR\\machine\\CONTROLS\\gain");
  EXPECT_EQ(m_controls->GetDouble(gain), 3.0);
  // The path names the bound child exactly and is still passed over, as it is by the reset of the
  // whole tree that follows.
  m_root.ResetEntryToDefault("Kelvor", "Kelvor\\Machine\\Controls\\Module1\\Gain");
  m_root.ResetToDefaults();
  EXPECT_EQ(StoredBytes(m_controls->GetRegistryPath() + "\\Module1", "Gain"), BytesOf(9.0));
  anon->Release();
}

TEST_F(RegKeyWordsCheck, OptionalDoubleIsValidWhenAbsentOrOnItsLimits) {
  CRegEntryID id("Offset");
  // The numbers are the default 1, the warning range 2 to 8 and the limits 0 to 10. 1e308 stands
  // for an absent value and passes both checks. The default lies outside the warning range but
  // within the limits, which is allowed.
  auto* entry = m_controls->AddNullableDouble(id, 1.0, 2.0, 8.0, 0.0, 10.0);
  EXPECT_EQ(entry->GetKey(), m_controls);
  EXPECT_EQ(id.m_wIndex, 0);
  EXPECT_EQ(id.m_wBound, 1);
  EXPECT_FALSE(entry->IsOutsideWarningRange(1e308));
  EXPECT_TRUE(entry->IsOutsideWarningRange(9.0));
  EXPECT_TRUE(entry->IsOutsideWarningRange(1.0));
  const std::string path = m_controls->GetRegistryPath();
  struct Case {
    double stored;
    int result;
    double after;
  };
  // Validate returns 0 when it keeps the value and 2 when it puts the default in its place. Both
  // limits are inclusive: 0.0 and 10.0 stay, while 10.5 and -0.5 become 1.0.
  for (const Case& c :
       {Case{1e308, 0, 1e308}, Case{0.0, 0, 0.0}, Case{10.0, 0, 10.0}, Case{10.5, 2, 1.0}, Case{-0.5, 2, 1.0}}) {
    // The value is changed behind the entry's back, so the right answer from GetDouble also shows
    // that Validate refreshes the cached value.
    Store(path, "Offset", REG_BINARY, BytesOf(c.stored));
    EXPECT_EQ(entry->Validate(false), c.result) << c.stored;
    EXPECT_EQ(m_controls->GetDouble(id), c.after) << c.stored;
  }
}

TEST_F(RegKeyWordsCheck, ValuesKeepTheirStoredForm) {
  CRegEntryID text("Text"), stamped("Stamped"), coords("Coords"), kv("KV");
  m_controls->AddEntry<std::string>(text, "");
  m_controls->AddEntry<CRegistryTimestampedBlob>(stamped, CRegistryTimestampedBlob());
  m_controls->AddEntry<std::deque<C3DCoord>>(coords, std::deque<C3DCoord>());
  m_controls->AddEntry<CKV655CalibrationObservations>(kv, CKV655CalibrationObservations());
  m_root.CreateAndValidate(false);
  const std::string path = m_controls->GetRegistryPath();

  m_controls->SetString(text, "Ab", eLogNever);
  DWORD type = 0;
  // Text is stored as two-byte characters with a closing zero, so two letters take six bytes.
  EXPECT_EQ(StoredBytes(path, "Text", &type), (std::vector<BYTE>{'A', 0, 'b', 0, 0, 0}));
  EXPECT_EQ(type, REG_SZ);

  CRegistryTimestampedBlob blob;
  const BYTE data[] = {0xAA, 0xBB};
  blob.SetData(2, data);
  blob.SetTimestamp(-2);
  m_controls->SetTimestampedBlob(stamped, blob, eLogNever);
  // The timestamp comes first as four little-endian bytes, -2 being FE FF FF FF. The data follows
  // with no length of its own, so its size is that of the value less four.
  EXPECT_EQ(StoredBytes(path, "Stamped"), (std::vector<BYTE>{0xFE, 0xFF, 0xFF, 0xFF, 0xAA, 0xBB}));

  m_controls->SetCoordDeque(coords, {C3DCoord{1, 2, 3}, C3DCoord{4, 5, 6}}, eLogNever);
  // Two points of three eight-byte doubles make 48 bytes, with no count stored in front.
  EXPECT_EQ(StoredBytes(path, "Coords").size(), 48u);

  // Fewer than 16 bytes hold no observation.
  Store(path, "KV", REG_BINARY, std::vector<BYTE>(15, 1));
  // The entry already holds an empty value from CreateAndValidate. Without this call the getter
  // could answer from that, and the 15 bytes would never be decoded.
  m_controls->FindEntry(kv)->MarkNotLoaded();
  EXPECT_TRUE(m_controls->GetKV655CalibrationObservations(kv).m_observations.empty());
}

// Builds the stored form of a REG_SZ text by giving every character a zero high byte and adding a
// two-byte zero, so n characters take 2n + 2 bytes. That is right for plain ASCII text.
std::vector<BYTE> Wide(const std::string& text) {
  std::vector<BYTE> bytes;
  for (char c : text) {
    bytes.push_back(static_cast<BYTE>(c));
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

std::vector<std::string> ValueNamesOf(const std::string& path) {
  HKEY key = nullptr;
  std::vector<std::string> names;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumValue overwrites size with the length of the name it found, so it must be set back to
    // the full buffer on every pass. The returned length leaves out the closing zero and can be
    // used as it is for the string.
    DWORD size = sizeof(name);
    if (RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  RegCloseKey(key);
  return names;
}

// A first Sync of a new mirror object learns the names the registry key already holds and
// deletes the chains of keys the store no longer has; an orphan continuation value is left.
TEST_F(RegKeyWordsCheck, FirstSyncDeletesValuesLeftByAnEarlierRun) {
  CArbitraryEntriesRegKey* mirror = MakeMirror();
  const std::string path = mirror->GetRegistryPath();
  store::CAppSettings keys;
  const store::CKeyID<int> number = DeclareNumber(keys);
  // A plus sign marks the next part of a long text, so the three Display.Old values form one
  // chain. The store does not know that key and the whole chain goes. Display.Lone+ has no first
  // part, so it belongs to no chain.
  for (const char* name : {"Display.Old", "Display.Old+", "Display.Old++", "Display.Lone+"})
    Store(path, name, REG_SZ, Wide("x"));

  mirror->Sync(keys, keys.GetRevision(), "Display.*");
  EXPECT_EQ(ValueNamesOf(path), (std::vector<std::string>{"Display.Lone+", "Display.Number"}));
  EXPECT_EQ(mirror->GetLastWrittenRevision(), keys.GetRevision());
}

// A value that fills the read buffer exactly makes the reader look for a continuation; when
// there is none, the text read so far is the key's text.
TEST_F(RegKeyWordsCheck, LoadStopsAtAMissingContinuation) {
  CArbitraryEntriesRegKey* mirror = MakeMirror();
  const std::string path = mirror->GetRegistryPath();
  store::CAppSettings source;
  const store::CKeyID<int> number = DeclareNumber(source);
  number.SetValue(7, nullptr);
  const std::string text = store::FormatKeyText(number, store::LATEST_REVISION);
  // Keeps the subtraction below from wrapping round, since size_t has no negative values.
  ASSERT_LT(text.size(), 1000u);
  // The text padded to 1000 characters in one 2002-byte value.
  std::string padded = text + std::string(1000 - text.size(), ' ');
  Store(path, "Display.Number", REG_SZ, Wide(padded));

  store::CAppSettings loaded;
  {
    store::CChangeSet changes;
    mirror->Load(loaded, &changes);
  }
  store::CKeyID<int> back;
  ASSERT_TRUE(back.Find(loaded, "Display.Number"));
  EXPECT_EQ(back.GetValue(), 7);
}

}  // namespace
