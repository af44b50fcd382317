/*
 * Exercises registry calls against an SQLite-backed hive and checks their result codes, the bytes
 * left in buffers and what remains on disk. The fixture points the process-wide hive path at a new
 * temporary folder, and the first call that needs the hive opens it. Small helpers turn key
 * handles into byte vectors and name lists that the tests compare. The later tests go below the
 * calls: they reopen the hive after a transaction, kill a writer process started from this same
 * binary, and replay simulated power cuts recorded through a wrapped SQLite file layer. The hive
 * path and the durability setting are shared by the whole process, so a test that changes them
 * must put them back.
 */
#include "host/registry/Registry.h"

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/file/testing/PowerCut.h"
#include "host/testing/TemporaryFolder.h"
#include "host/text/Utf.h"

// POSIX leaves the declaration of this variable to the program. The kill test copies it to build
// the child's environment.
extern char** environ;

namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<BYTE>;

LONG SetBinary(HKEY key, const char* name, const Bytes& data) {
  return RegSetValueEx(key, name, 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
}

// The whole value, read with a size query first.
Bytes Query(HKEY key, const char* name, DWORD* type = nullptr) {
  DWORD size = 0;
  // A failure comes back as the two bytes DE AD instead of a test failure, so callers can compare
  // against it. Tests must not store these two bytes as real data, since the two cases would look
  // the same.
  if (RegQueryValueEx(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return {0xDE, 0xAD};
  Bytes data(size);
  if (RegQueryValueEx(key, name, nullptr, type, data.data(), &size) != ERROR_SUCCESS) return {0xDE, 0xAD};
  data.resize(size);
  return data;
}

// Asks for index 0, 1, 2 and so on until a call fails. Any error ends the loop, not just the end
// of the list, so a handle without the enumerate right gives an empty list as well.
std::vector<std::string> SubKeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // The call overwrites size with the length of the name, so it has to be set back to the full
    // buffer before each round.
    DWORD size = sizeof name;
    LONG rc = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    // On success size is the length without the terminator, which makes it the right count for the
    // string.
    names.emplace_back(name, size);
  }
  return names;
}

// Works like SubKeyNames, but in the order in which the values were created. A value name that
// does not fit into 256 characters with its terminator would end the list early.
std::vector<std::string> ValueNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    LONG rc = RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

// Gives each test an empty hive of its own and puts the previous hive path back afterwards. Create
// and Open report a failure with EXPECT, because ASSERT needs a function that returns void; the
// test then goes on with a null key.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_strFolder = host::testing::MakeTemporaryFolder("registry_test");
    ASSERT_FALSE(m_strFolder.empty());
    // A folder that does not exist yet: opening the hive creates it.
    m_strHive = m_strFolder + "/Registry/hive.db";
    // Read before the path is replaced, since TearDown needs the old one.
    m_strPreviousHive = host::GetRegistryHivePath();
    host::SetRegistryHivePath(m_strHive);
  }
  void TearDown() override {
    // Must come before the folder is removed, so that no open database is left working on deleted
    // files.
    host::SetRegistryHivePath(m_strPreviousHive);  // closes this test's hive
    std::error_code ignored;
    std::filesystem::remove_all(m_strFolder, ignored);
  }

  // Creates (or opens) a key below HKEY_CURRENT_USER; closed at the end of the test.
  HKEY Create(const char* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    // Stays null when the call fails before setting it, so later calls in the test answer with an
    // error rather than use an undefined handle.
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                             disposition),
              ERROR_SUCCESS)
        << path;
    return key;
  }
  HKEY Open(const char* path, REGSAM access) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, access, &key), ERROR_SUCCESS) << path;
    return key;
  }

  std::string m_strFolder;
  std::string m_strHive;
  std::string m_strPreviousHive;
};

// The size argument goes in as the room in the buffer and comes out as the size of the data, also
// when the data does not fit. A short buffer stays untouched: with room for 3 of the 4 bytes,
// nothing is copied and 4 is reported.
TEST_F(RegistryTest, QueryValueHonoursTheCallersBufferSize) {
  HKEY key = Create("Software\\Test");
  ASSERT_EQ(SetBinary(key, "Four", {1, 2, 3, 4}), ERROR_SUCCESS);

  struct Case {
    // The size passed in. The real buffer has 8 bytes in every case, so a write past the stated
    // size shows up as a changed 0xEE instead of damaging memory.
    DWORD bufferSize;
    LONG result;
    DWORD reportedSize;
    Bytes buffer;  // the buffer afterwards, which starts as 8 bytes of 0xEE
  };
  const Case cases[] = {
      {0, ERROR_MORE_DATA, 4, Bytes(8, 0xEE)},
      {3, ERROR_MORE_DATA, 4, Bytes(8, 0xEE)},
      {4, ERROR_SUCCESS, 4, {1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}},
      {8, ERROR_SUCCESS, 4, {1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    Bytes buffer(8, 0xEE);
    DWORD size = c.bufferSize;
    DWORD type = REG_NONE;
    EXPECT_EQ(RegQueryValueEx(key, "Four", nullptr, &type, buffer.data(), &size), c.result) << c.bufferSize;
    EXPECT_EQ(size, c.reportedSize) << c.bufferSize;
    EXPECT_EQ(buffer, c.buffer) << c.bufferSize;
    // The type is filled in even when the answer is ERROR_MORE_DATA.
    EXPECT_EQ(type, REG_BINARY) << c.bufferSize;
  }

  // Size only, type only.
  DWORD size = 0, type = REG_NONE;
  // With a null data pointer the call is a pure size query and succeeds, where a real buffer of
  // size 0 gives ERROR_MORE_DATA.
  EXPECT_EQ(RegQueryValueEx(key, "Four", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegQueryValueEx(key, "Four", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);

  size = 4;
  EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

// The type is only a label: the store neither adds a missing terminator to text, nor checks the
// length of a number, nor refuses a type it does not know.
TEST_F(RegistryTest, DataIsStoredExactlyAsGiven) {
  HKEY key = Create("Software\\Test");
  Bytes large(100000);
  // The cast keeps the low byte, so the pattern wraps: index 36 gives 252 and index 37 gives 259,
  // stored as 3. Lost or shifted blocks in the 100000 bytes would therefore break the comparison.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<BYTE>(i * 7);
  const Bytes unterminatedText = {'A', 0, 'B', 0};
  const Bytes dword = {0x78, 0x56, 0x34, 0x12};

  // A null data pointer is accepted together with size 0. With a size above 0 it is an invalid
  // parameter, as BadHandlesAndParametersGiveTheirCodes checks.
  ASSERT_EQ(RegSetValueEx(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  ASSERT_EQ(SetBinary(key, "Large", large), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "Text", 0, REG_SZ, unterminatedText.data(), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "Number", 0, REG_DWORD, dword.data(), 4), ERROR_SUCCESS);
  // Three bytes under a type number with no predefined name must come back with both the length
  // and the number unchanged.
  ASSERT_EQ(RegSetValueEx(key, "Odd", 0, 0x1234, dword.data(), 3), ERROR_SUCCESS);

  DWORD type = 0;
  EXPECT_EQ(Query(key, "Empty", &type), Bytes());
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(Query(key, "Large"), large);
  EXPECT_EQ(Query(key, "Text", &type), unterminatedText);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(Query(key, "Number", &type), dword);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(Query(key, "Odd", &type), Bytes(dword.begin(), dword.begin() + 3));
  EXPECT_EQ(type, 0x1234u);

  // Replacing a value replaces its type too.
  ASSERT_EQ(SetBinary(key, "Number", {9}), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "Number", &type), Bytes{9});
  EXPECT_EQ(type, REG_BINARY);
  RegCloseKey(key);
}

// Sets the value through a null name, then reads and deletes it through an empty one, which shows
// that both reach the same entry.
TEST_F(RegistryTest, DefaultValueIsNamedByNullOrEmptyText) {
  HKEY key = Create("Software\\Test");
  ASSERT_EQ(SetBinary(key, nullptr, {5}), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, ""), Bytes{5});
  ASSERT_EQ(RegDeleteValue(key, ""), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

// The first spelling is the one that is kept: writing "SPEED" over "Speed" changes the data to 2,
// but the listing still shows a single "Speed". Keys follow the same rule at each level of a path.
TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirFirstCase) {
  HKEY key = Create("Software\\MyApp\\Section");
  ASSERT_EQ(SetBinary(key, "Speed", {1}), ERROR_SUCCESS);
  ASSERT_EQ(SetBinary(key, "SPEED", {2}), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "speed"), Bytes{2});
  EXPECT_THAT(ValueNames(key), ElementsAre("Speed"));

  DWORD disposition = 0;
  // All three levels differ in case from the first call, so a case-sensitive match at any level
  // would create a new key and report that in the disposition.
  HKEY same = Create("SOFTWARE\\myapp\\SECTION", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(Query(same, "Speed"), Bytes{2});

  HKEY app = Open("software\\MYAPP", KEY_READ);
  EXPECT_THAT(SubKeyNames(app), ElementsAre("Section"));
  RegCloseKey(app);
  RegCloseKey(same);
  RegCloseKey(key);
}

// The names are chosen so that plain byte order would fail: it would put "Delta" before "alpha2",
// because capitals come before small letters in ASCII.
TEST_F(RegistryTest, SubKeysEnumerateByNameIgnoringCase) {
  HKEY key = Create("Software\\Test");
  for (const char* name : {"beta", "Alpha", "gamma", "Delta", "alpha2"}) {
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyEx(key, name, 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
  }
  EXPECT_THAT(SubKeyNames(key), ElementsAre("Alpha", "alpha2", "beta", "Delta", "gamma"));

  char name[16];
  DWORD size = sizeof name;
  // Five sub-keys have the indexes 0 to 4, so index 5 is the first one past the end.
  EXPECT_EQ(RegEnumKeyEx(key, 5, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

// The order is traced through each change: z, a, M, b at first; writing "Z" replaces z in its
// place; deleting a leaves z, M, b; writing "A" then adds it at the end.
TEST_F(RegistryTest, ValuesEnumerateInCreationOrder) {
  HKEY key = Create("Software\\Test");
  for (const char* name : {"z", "a", "M", "b"}) ASSERT_EQ(SetBinary(key, name, {1}), ERROR_SUCCESS);
  ASSERT_EQ(SetBinary(key, "Z", {1, 2}), ERROR_SUCCESS);  // replacing keeps the place
  ASSERT_EQ(RegDeleteValue(key, "a"), ERROR_SUCCESS);
  ASSERT_EQ(SetBinary(key, "A", {3}), ERROR_SUCCESS);  // created anew: goes last
  EXPECT_THAT(ValueNames(key), ElementsAre("z", "M", "b", "A"));

  char name[8];
  DWORD nameSize = sizeof name, type = 0, dataSize = 4;
  Bytes data(4, 0xEE);
  // Entry 0 still has its first name "z" but holds the two bytes written under "Z". Only those two
  // are copied, and the rest of the buffer keeps its 0xEE.
  ASSERT_EQ(RegEnumValue(key, 0, name, &nameSize, nullptr, &type, data.data(), &dataSize), ERROR_SUCCESS);
  EXPECT_STREQ(name, "z");
  EXPECT_EQ(nameSize, 1u);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(dataSize, 2u);
  EXPECT_EQ(data, (Bytes{1, 2, 0xEE, 0xEE}));
  // The call before left the name length 1 here, which would now be taken as the size of the
  // buffer.
  nameSize = sizeof name;
  EXPECT_EQ(RegEnumValue(key, 4, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

// An enumeration call fills either everything or nothing: if the name or the data is one short,
// neither buffer is changed.
TEST_F(RegistryTest, EnumerationReportsShortBuffers) {
  HKEY key = Create("Software\\Test");
  HKEY sub = Create("Software\\Test\\Child");
  RegCloseKey(sub);
  ASSERT_EQ(SetBinary(key, "Value", {1, 2, 3}), ERROR_SUCCESS);

  // Name buffer sizes count the terminator: "Child" and "Value" need 6 chars.
  struct Case {
    // Room for the name in characters, terminator included. On success the call reports the length
    // without it, so 6 goes in and 5 comes out.
    DWORD nameBuffer;
    DWORD dataBuffer;
    LONG result;
  };
  const Case cases[] = {
      {5, 3, ERROR_MORE_DATA},  // name one short
      {6, 2, ERROR_MORE_DATA},  // data one short
      {6, 3, ERROR_SUCCESS},
      {64, 64, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    char name[64];
    memset(name, '#', sizeof name);
    DWORD nameSize = c.nameBuffer;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              c.nameBuffer >= 6 ? ERROR_SUCCESS : ERROR_MORE_DATA)
        << c.nameBuffer;
    // Enumerating keys involves no data buffer, so only the name size decides the result here. The
    // case with 6 and 2 succeeds for the key and fails for the value.
    if (c.nameBuffer >= 6) {
      EXPECT_STREQ(name, "Child");
      EXPECT_EQ(nameSize, 5u);
    } else {
      EXPECT_EQ(name[0], '#');
    }

    memset(name, '#', sizeof name);
    nameSize = c.nameBuffer;
    Bytes data(64, 0xEE);
    DWORD dataSize = c.dataBuffer;
    EXPECT_EQ(RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, data.data(), &dataSize), c.result)
        << c.nameBuffer << "/" << c.dataBuffer;
    if (c.result == ERROR_SUCCESS) {
      EXPECT_STREQ(name, "Value");
      EXPECT_EQ(dataSize, 3u);
    } else {
      EXPECT_EQ(name[0], '#');
      EXPECT_EQ(data[0], 0xEE);
      // The needed data size is checked only where the data itself was too short, which is the
      // case with room for 2 of 3 bytes. When the name is what did not fit, the test leaves the
      // reported data size open.
      if (c.dataBuffer < 3) {
        EXPECT_EQ(dataSize, 3u);
      }
    }
  }
  RegCloseKey(key);
}

// Only direct children count. "Longest" has 7 characters and "Grandchild" has 10, so a count that
// went deeper would give 3 sub-keys and a longest name of 10.
TEST_F(RegistryTest, QueryInfoKeyCountsAndLongestLengths) {
  HKEY key = Create("Software\\Test");
  RegCloseKey(Create("Software\\Test\\Short"));
  RegCloseKey(Create("Software\\Test\\Longest\\Grandchild"));
  ASSERT_EQ(SetBinary(key, "A", Bytes(10)), ERROR_SUCCESS);
  ASSERT_EQ(SetBinary(key, "LongerName", Bytes(3)), ERROR_SUCCESS);

  // Starting from 99, which is no expected result, shows that each output is really written.
  DWORD subKeys = 99, maxSubKey = 99, values = 99, maxValueName = 99, maxValue = 99;
  FILETIME written{};
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                            &maxValue, nullptr, &written),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 2u);
  EXPECT_EQ(maxSubKey, 7u);
  EXPECT_EQ(values, 2u);
  // "LongerName" has 10 characters, so the lengths leave out the terminator. A caller that
  // allocates a name buffer from them has to add one.
  EXPECT_EQ(maxValueName, 10u);
  EXPECT_EQ(maxValue, 10u);
  EXPECT_NE(FileTimeToUInt64(written), 0u);
  RegCloseKey(key);
}

// The disposition speaks of the last level of the path only: "One\\Two\\Other" is reported as
// created although "One\\Two\\" was already there.
TEST_F(RegistryTest, CreateMakesEveryMissingLevelAndReportsIt) {
  DWORD disposition = 0;
  HKEY deep = Create("One\\Two\\Three", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ASSERT_EQ(SetBinary(deep, "V", {7}), ERROR_SUCCESS);
  RegCloseKey(Create("One\\Two\\Three", KEY_ALL_ACCESS, &disposition));
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(Create("One\\Two\\Other", KEY_ALL_ACCESS, &disposition));
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));

  // Doubled and trailing separators name the same key.
  for (const char* path : {"One\\Two\\Three\\", "One\\\\Two\\Three", "One\\Two\\\\Three\\\\"}) {
    HKEY key = Open(path, KEY_READ);
    EXPECT_EQ(Query(key, "V"), Bytes{7}) << path;
    RegCloseKey(key);
  }
  // An empty sub-key opens the handle's own key again.
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyEx(deep, "", 0, KEY_READ, &again), ERROR_SUCCESS);
  EXPECT_EQ(Query(again, "V"), Bytes{7});
  RegCloseKey(again);
  ASSERT_EQ(RegCreateKeyEx(deep, "", 0, nullptr, 0, KEY_READ, nullptr, &again, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(again);
  RegCloseKey(deep);

  // Starts as a non-null value to show that a failed open sets the output to null, so a caller is
  // not left with a stale handle.
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "One\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // A leading separator is an error in both calls, unlike the doubled and trailing ones above,
  // which are ignored.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "\\One", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "\\One", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);
  // A single name may have 255 characters at most; 256 are refused and, below, 255 are accepted.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, std::string(256, 'k').c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                           &key, nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(Create(std::string(255, 'k').c_str()));
}

// The same path under two roots names two separate keys, so the value set for the user is not
// found under the machine root.
TEST_F(RegistryTest, PredefinedRootsAreSeparate) {
  HKEY user = Create("Software\\Shared");
  HKEY machine = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine,
                           nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetBinary(user, "V", {1}), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(machine, "V", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  // Code that closes whatever handle it was given may therefore pass a predefined root. The handle
  // opened below that root goes on working.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);  // does nothing
  EXPECT_EQ(RegQueryValueEx(user, "V", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(machine);
  RegCloseKey(user);
}

// A tree has to be deleted from the leaves upwards: "Branch" is refused while "Leaf" exists and
// goes through once it is gone.
TEST_F(RegistryTest, DeleteKeyRefusesKeysWithSubKeys) {
  HKEY leaf = Create("Software\\Tree\\Branch\\Leaf");
  ASSERT_EQ(SetBinary(leaf, "V", {1}), ERROR_SUCCESS);
  RegCloseKey(leaf);
  HKEY tree = Open("Software\\Tree", KEY_WRITE);

  EXPECT_EQ(RegDeleteKey(tree, "Branch"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(tree, "Branch\\Leaf"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(tree, "Branch\\Leaf"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(tree, "BRANCH"), ERROR_SUCCESS);
  // The KEY_WRITE handle in tree has no right to enumerate, so the listing needs a handle of its
  // own.
  HKEY reader = Open("Software\\Tree", KEY_READ);
  EXPECT_THAT(SubKeyNames(reader), ElementsAre());
  RegCloseKey(reader);
  // The empty name stands for the handle's own key, and for a predefined root that key may not be
  // deleted.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);

  // A key made again under the old path starts empty: the old values went with the key.
  leaf = Create("Software\\Tree\\Branch\\Leaf");
  EXPECT_EQ(RegQueryValueEx(leaf, "V", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  // "" deletes the handle's own key.
  EXPECT_EQ(RegDeleteKey(leaf, ""), ERROR_SUCCESS);
  reader = Open("Software\\Tree\\Branch", KEY_READ);
  EXPECT_THAT(SubKeyNames(reader), ElementsAre());
  RegCloseKey(reader);
  RegCloseKey(leaf);
  RegCloseKey(tree);
}

// A handle is bound to the key it was opened on, not to its path. After the delete both old
// handles answer ERROR_KEY_DELETED, even though a new key with the same path exists by then.
TEST_F(RegistryTest, HandlesToADeletedKeyAnswerKeyDeleted) {
  HKEY first = Create("Software\\Doomed");
  ASSERT_EQ(SetBinary(first, "V", {1}), ERROR_SUCCESS);
  HKEY second = Open("Software\\Doomed", KEY_ALL_ACCESS);
  HKEY parent = Open("Software", KEY_WRITE);
  ASSERT_EQ(RegDeleteKey(parent, "Doomed"), ERROR_SUCCESS);

  // Recreating the path makes a new key; the old handles still name the deleted one.
  HKEY fresh = Create("Software\\Doomed");

  char name[16];
  DWORD size = sizeof name;
  HKEY sub = nullptr;
  for (HKEY stale : {first, second}) {
    // The size is in and out, so each round starts again with the full buffer.
    size = sizeof name;
    EXPECT_EQ(RegQueryValueEx(stale, "V", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(SetBinary(stale, "V", {2}), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteValue(stale, "V"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyEx(stale, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumValue(stale, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryInfoKey(stale, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegOpenKeyEx(stale, "", 0, KEY_READ, &sub), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyEx(stale, "Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKey(stale, ""), ERROR_KEY_DELETED);
    EXPECT_EQ(RegFlushKey(stale), ERROR_KEY_DELETED);
    // Closing is the one call in this loop that still succeeds. A deleted key's handle is thus
    // still a valid handle and has to be closed like the others.
    EXPECT_EQ(RegCloseKey(stale), ERROR_SUCCESS);
  }
  // Neither the value written before the delete nor the attempts through the old handles reach the
  // new key.
  EXPECT_EQ(RegQueryValueEx(fresh, "V", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SetBinary(fresh, "V", {3}), ERROR_SUCCESS);
  RegCloseKey(fresh);
  RegCloseKey(parent);
}

// Runs seven operations through handles opened with different rights and compares the results with
// a table. Setting and deleting a value need the set right, listing values and key info need the
// query right, and listing or creating sub-keys each need a right of their own.
TEST_F(RegistryTest, AccessRightsOfTheHandleAreChecked) {
  RegCloseKey(Create("Software\\Rights\\Child"));
  HKEY setup = Open("Software\\Rights", KEY_ALL_ACCESS);
  ASSERT_EQ(SetBinary(setup, "V", {1}), ERROR_SUCCESS);
  RegCloseKey(setup);

  // The enumerators index both operationNames and the results of each case, so a new operation has
  // to go to the same position in all three.
  enum EOperation { kQuery, kSet, kDeleteValue, kEnumKeys, kEnumValues, kCreateSub, kInfo };
  const char* const operationNames[] = {"query", "set", "delete value", "enum keys", "enum values", "create", "info"};
  const LONG ok = ERROR_SUCCESS, denied = ERROR_ACCESS_DENIED;
  struct Case {
    REGSAM access;
    LONG results[7];  // in EOperation order
  };
  const Case cases[] = {
      {KEY_READ, {ok, denied, denied, ok, ok, denied, ok}},
      {KEY_WRITE, {denied, ok, ok, denied, denied, ok, denied}},
      {KEY_QUERY_VALUE, {ok, denied, denied, denied, ok, denied, ok}},
      {KEY_SET_VALUE, {denied, ok, ok, denied, denied, denied, denied}},
      {KEY_ENUMERATE_SUB_KEYS, {denied, denied, denied, ok, denied, denied, denied}},
      {KEY_CREATE_SUB_KEY, {denied, denied, denied, denied, denied, ok, denied}},
      {0, {denied, denied, denied, denied, denied, denied, denied}},
      {KEY_ALL_ACCESS, {ok, ok, ok, ok, ok, ok, ok}},
  };
  for (const Case& c : cases) {
    // Opening succeeds even when no rights are asked for; such a handle is then refused in each of
    // the seven operations.
    HKEY key = Open("Software\\Rights", c.access);
    for (int op = kQuery; op <= kInfo; ++op) {
      char name[16];
      DWORD size = sizeof name;
      HKEY sub = nullptr;
      // No table entry expects this code, so an operation without a case in the switch below would
      // fail the comparison.
      LONG rc = ERROR_GEN_FAILURE;
      switch (op) {
        case kQuery: rc = RegQueryValueEx(key, "V", nullptr, nullptr, nullptr, nullptr); break;
        case kSet: rc = SetBinary(key, "V", {1}); break;
        case kDeleteValue:
          rc = RegDeleteValue(key, "V");
          // Puts the value back, because the operations and handles that follow expect "V" to
          // exist.
          if (rc == ERROR_SUCCESS) SetBinary(key, "V", {1});
          break;
        case kEnumKeys: rc = RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr); break;
        case kEnumValues: rc = RegEnumValue(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr); break;
        case kCreateSub:
          // "Child" exists already, so this only opens it, yet the create right is still required:
          // the KEY_READ handle is denied.
          rc = RegCreateKeyEx(key, "Child", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr);
          // When the call was denied, sub is still null and closing it merely returns an error,
          // which is ignored.
          RegCloseKey(sub);
          break;
        case kInfo:
          rc = RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
          break;
      }
      EXPECT_EQ(rc, c.results[op]) << "access 0x" << std::hex << c.access << ", " << operationNames[op];
    }
    // Opening a sub-key needs no right on the parent; the new handle has the rights it asked for.
    HKEY child = nullptr;
    EXPECT_EQ(RegOpenKeyEx(key, "Child", 0, KEY_READ, &child), ERROR_SUCCESS);
    // The child was opened with KEY_READ and refuses the write even when its parent handle has
    // KEY_ALL_ACCESS: rights belong to the handle and are not inherited.
    EXPECT_EQ(SetBinary(child, "V", {1}), ERROR_ACCESS_DENIED);
    RegCloseKey(child);
    RegCloseKey(key);
  }
}

// The first half passes handles that are not open keys to each call, the second half passes wrong
// arguments with a good handle. A bad handle is found before the other arguments matter.
TEST_F(RegistryTest, BadHandlesAndParametersGiveTheirCodes) {
  HKEY closed = Create("Software\\Test");
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  HKEY kernelLike = reinterpret_cast<HKEY>(static_cast<uintptr_t>((1u << 24) | 1u));

  // No key is opened between the close above and this loop, so the closed handle cannot have come
  // to name a new key.
  for (HKEY bad : {closed, kernelLike, static_cast<HKEY>(nullptr), reinterpret_cast<HKEY>(0x1234)}) {
    char name[16];
    DWORD size = sizeof name;
    HKEY out = nullptr;
    EXPECT_EQ(RegOpenKeyEx(bad, "", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyEx(bad, "X", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueEx(bad, "V", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetBinary(bad, "V", {1}), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValue(bad, "V"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKey(bad, "X"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumKeyEx(bad, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumValue(bad, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryInfoKey(bad, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegFlushKey(bad), ERROR_INVALID_HANDLE);
    // A second close of the same handle is reported as an error, not ignored.
    EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
    std::string text = "unchanged";
    EXPECT_EQ(host::RegQueryStringValue(bad, "V", &text), ERROR_INVALID_HANDLE);
    // On failure the string helper leaves the caller's text as it was.
    EXPECT_EQ(text, "unchanged");
  }
  // The error code is also left for GetLastError, in addition to being returned.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  HKEY key = Create("Software\\Test");
  BYTE data[4];
  char name[16];
  DWORD reserved = 0;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_READ, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  HKEY out = nullptr;
  // A null sub-key is refused when creating or deleting a key, while an empty string is valid and
  // means the handle's own key.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, nullptr, 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr),
            ERROR_INVALID_PARAMETER);
  // The option REG_OPTION_NON_VOLATILE is 0 and is the one the other tests use; the option value 1
  // is refused.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Volatile", 0, nullptr, 1, KEY_READ, nullptr, &out, nullptr),
            ERROR_INVALID_PARAMETER);
  // A data buffer without a size pointer is refused, as the call could not know how much it may
  // write.
  EXPECT_EQ(RegQueryValueEx(key, "V", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
  // The reserved argument must be a null pointer. A pointer to a zero is refused too.
  EXPECT_EQ(RegQueryValueEx(key, "V", &reserved, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueEx(key, "V", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteKey(key, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumKeyEx(key, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumValue(key, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(host::RegQueryStringValue(key, "V", nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteValue(key, "Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// The helpers take and give UTF-8, while the hive holds little-endian UTF-16 with a terminator.
TEST_F(RegistryTest, StringHelpersStoreUtf16WithItsTerminator) {
  HKEY key = Create("Software\\Test");
  // The literal is split before the "e" because a hex escape takes in as many hex digits as
  // follow, and "e" is one.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE6\xB5\x8B \xF0\x9F\x98\x80";  // "Grüße 测 😀"
  const std::u16string units = u"Gr\u00FC\u00DFe \u6D4B \U0001F600";
  ASSERT_EQ(host::RegSetStringValue(key, "Text", text), ERROR_SUCCESS);

  DWORD type = 0;
  Bytes stored = Query(key, "Text", &type);
  EXPECT_EQ(type, REG_SZ);
  // The text has 10 UTF-16 units, since the last character takes two, so with the terminator 11
  // units or 22 bytes are stored.
  EXPECT_EQ(stored.size(), (units.size() + 1) * 2);
  EXPECT_EQ(stored, host::Utf16ToLeBytes(units, true));
  std::string back;
  ASSERT_EQ(host::RegQueryStringValue(key, "TEXT", &back), ERROR_SUCCESS);
  EXPECT_EQ(back, text);

  ASSERT_EQ(host::RegSetStringValue(key, "Empty", ""), ERROR_SUCCESS);
  // Empty text is stored as its terminator alone, so it differs from a value without data.
  EXPECT_EQ(Query(key, "Empty"), (Bytes{0, 0}));
  back = "x";
  ASSERT_EQ(host::RegQueryStringValue(key, "Empty", &back), ERROR_SUCCESS);
  EXPECT_EQ(back, "");

  // A stored text ends at its first zero character; an unterminated one at its end.
  const Bytes twoTexts = {'a', 0, 0, 0, 'b', 0};
  ASSERT_EQ(RegSetValueEx(key, "Two", 0, REG_SZ, twoTexts.data(), 6), ERROR_SUCCESS);
  ASSERT_EQ(host::RegQueryStringValue(key, "Two", &back), ERROR_SUCCESS);
  EXPECT_EQ(back, "a");
  // Passes only the last two bytes, a "b" without a terminator. The expandable text type is read
  // like plain text.
  ASSERT_EQ(RegSetValueEx(key, "Open", 0, REG_EXPAND_SZ, twoTexts.data() + 4, 2), ERROR_SUCCESS);
  ASSERT_EQ(host::RegQueryStringValue(key, "Open", &back), ERROR_SUCCESS);
  EXPECT_EQ(back, "b");

  back = "unchanged";
  ASSERT_EQ(SetBinary(key, "Binary", {'a', 0}), ERROR_SUCCESS);
  // The bytes would make a valid "a" in UTF-16, but the helper goes by the stored type and refuses
  // binary data.
  EXPECT_EQ(host::RegQueryStringValue(key, "Binary", &back), ERROR_INVALID_DATA);
  EXPECT_EQ(host::RegQueryStringValue(key, "Missing", &back), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(back, "unchanged");

  HKEY readOnly = Open("Software\\Test", KEY_READ);
  EXPECT_EQ(host::RegSetStringValue(readOnly, "Text", "no"), ERROR_ACCESS_DENIED);
  RegCloseKey(readOnly);
  RegCloseKey(key);
}

// A handle belongs to the hive that was open when it was made. Switching away ends it for good, so
// after switching back the key has to be opened again, while its data is still there.
TEST_F(RegistryTest, SwitchingTheHiveInvalidatesHandlesAndKeepsTheData) {
  HKEY key = Create("Software\\Test");
  ASSERT_EQ(SetBinary(key, "V", {1}), ERROR_SUCCESS);

  host::SetRegistryHivePath(m_strFolder + "/other.db");
  EXPECT_EQ(RegQueryValueEx(key, "V", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  HKEY other = nullptr;
  // The second hive starts empty, so nothing has been carried over from the first one.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);

  host::SetRegistryHivePath(m_strHive);
  key = Open("Software\\Test", KEY_READ);
  EXPECT_EQ(Query(key, "V"), Bytes{1});
  RegCloseKey(key);

  // A file that is no hive gives an error on every call, and nothing crashes.
  const std::string garbage = m_strFolder + "/garbage.db";
  FILE* file = fopen(garbage.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fputs("this is not a database, just some text long enough to have a header............", file);
  fclose(file);
  host::SetRegistryHivePath(garbage);
  // Only the fact of a failure is checked, not which code it is.
  EXPECT_NE(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &other), ERROR_SUCCESS);
  // Flushing through a predefined root also needs the hive, so it fails in the same way.
  EXPECT_NE(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

// The writes of a transaction are seen by its thread at once and kept together at the commit,
// or dropped together; a call that fails inside takes back only its own part.
TEST_F(RegistryTest, ATransactionKeepsItsWritesTogetherOrNone) {
  HKEY key = Create("Software\\T");
  // The rollback round has to come first. It leaves the key empty for the commit round, whereas a
  // committed "A" would still be found after a rollback.
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    ASSERT_EQ(host::BeginRegistryTransaction(), ERROR_SUCCESS);
    EXPECT_EQ(host::BeginRegistryTransaction(), ERROR_INVALID_FUNCTION) << "not nested";
    ASSERT_EQ(SetBinary(key, "A", {1}), ERROR_SUCCESS);
    HKEY child = Create("Software\\T\\Child");
    ASSERT_EQ(SetBinary(child, "B", {2}), ERROR_SUCCESS);
    // Reads the value back before the transaction has ended, through the thread that wrote it.
    EXPECT_EQ(Query(key, "A"), Bytes{1});
    HKEY readOnly = Open("Software\\T", KEY_READ);
    // This write fails inside the transaction. The commit afterwards still keeps "A" and "Child",
    // so a failed call does not undo the others.
    EXPECT_EQ(SetBinary(readOnly, "C", {3}), ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
    EXPECT_EQ(host::EndRegistryTransaction(commit), ERROR_SUCCESS);
    EXPECT_EQ(host::EndRegistryTransaction(commit), ERROR_INVALID_FUNCTION);
    // What a process opening the hive afresh finds.
    RegCloseKey(child);
    // Closing the hive ends the handles as well, so key is opened again from disk. What is listed
    // below therefore cannot come from state held in memory.
    host::CloseRegistryHive();
    // The read right is for the listings here, and the set right for the write of "A" in the next
    // round.
    key = Open("Software\\T", KEY_READ | KEY_SET_VALUE);
    EXPECT_EQ(ValueNames(key), commit ? std::vector<std::string>{"A"} : std::vector<std::string>{});
    EXPECT_EQ(SubKeyNames(key), commit ? std::vector<std::string>{"Child"} : std::vector<std::string>{});
  }
  RegCloseKey(key);
}

// Another thread's call waits until the transaction ends: it never sees, nor joins, a write that
// may still be rolled back.
TEST_F(RegistryTest, OtherThreadsWaitForATransaction) {
  HKEY key = Create("Software\\T");
  ASSERT_EQ(host::BeginRegistryTransaction(), ERROR_SUCCESS);
  ASSERT_EQ(SetBinary(key, "A", {1}), ERROR_SUCCESS);
  // Set after both calls of the other thread, so it stays false as long as either of them is
  // waiting.
  std::atomic<bool> done{false};
  // Written by the other thread and read only after join, which is why it needs no lock.
  Bytes seen;
  std::thread other([&] {
    seen = Query(key, "A");
    SetBinary(key, "B", {2});
    done = true;
  });
  // The other thread is held for as long as the transaction lasts (it cannot finish first).
  EXPECT_FALSE(done.load());
  EXPECT_EQ(host::EndRegistryTransaction(false), ERROR_SUCCESS);
  other.join();
  // The bytes DE AD are Query's mark for a failed read: the other thread ran after the rollback
  // and found no "A".
  EXPECT_EQ(seen, (Bytes{0xDE, 0xAD})) << "the rolled-back value was seen";
  // "B" was written once the transaction was over, so the rollback does not take it along.
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"B"});
  RegCloseKey(key);
}

// Four threads write to keys of their own and to one shared handle at the same time. Each write
// must succeed and be readable at once by the thread that made it.
TEST_F(RegistryTest, ThreadsShareTheHive) {
  constexpr int kThreads = 4;
  constexpr int kWrites = 25;
  HKEY shared = Create("Software\\Shared");
  std::vector<std::thread> threads;
  // One counter per thread, so that no two threads write to the same element and no lock is
  // needed. The counters are read after the joins.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string path = "Software\\Shared\\T" + std::to_string(t);
      HKEY own = nullptr;
      if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &own, nullptr))
        ++failures[t];
      for (int i = 0; i < kWrites; ++i) {
        const std::string name = "v" + std::to_string(i);
        const Bytes data = {static_cast<BYTE>(t), static_cast<BYTE>(i)};
        if (SetBinary(own, name.c_str(), data) != ERROR_SUCCESS) ++failures[t];
        // Each thread replaces one value of its own in the shared key 25 times, so the key ends
        // with 4 values rather than 100.
        if (SetBinary(shared, ("t" + std::to_string(t)).c_str(), data) != ERROR_SUCCESS) ++failures[t];
        if (Query(own, name.c_str()) != data) ++failures[t];
        // The thread's own key lies below the shared one and was made before the loop, so this
        // list has at least one entry whatever the other threads do.
        if (SubKeyNames(shared).empty()) ++failures[t];
      }
      RegCloseKey(own);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_THAT(failures, ::testing::Each(0));
  EXPECT_THAT(SubKeyNames(shared), ElementsAre("T0", "T1", "T2", "T3"));
  EXPECT_EQ(ValueNames(shared).size(), static_cast<size_t>(kThreads));
  RegCloseKey(shared);
}

// The kill test's writer runs in a child process started from this same binary: these
// variables name the hive and the pipe on which it reports each value it has written.
constexpr const char* kWriterHiveVariable = "QUENRIX_REGISTRY_WRITER_HIVE";
constexpr const char* kWriterPipeVariable = "QUENRIX_REGISTRY_WRITER_FD";
// Must be at least 4, because StreamValue copies a 32-bit index into the start of the data.
constexpr DWORD kValueBytes = 64;

// Makes the data of a value from its index alone, so the test can work out what the killed child
// must have written. For index 50, byte 4 is 50 * 31 + 4 = 1554, stored as 18.
Bytes StreamValue(uint32_t index) {
  Bytes data(kValueBytes);
  for (DWORD i = 0; i < kValueBytes; ++i) data[i] = static_cast<BYTE>(index * 31 + i);
  // The pattern alone repeats every 256 indexes; the index in the first four bytes tells such
  // values apart.
  memcpy(data.data(), &index, sizeof index);
  return data;
}

// Writes values in a stream until it is killed, reporting each index only after its write has
// returned. It leaves through _exit with a different code for each failing step, so no test code
// or exit handlers run in the child.
[[noreturn]] void RunWriter(const char* hive, int fd) {
  host::SetRegistryHivePath(hive);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Stream", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
    _exit(2);
  // The count is far above the 300 reports the parent waits for, so that the child is still
  // writing when the signal arrives.
  for (uint32_t i = 0; i < 1000000; ++i) {
    const std::string name = "v" + std::to_string(i);
    if (SetBinary(key, name.c_str(), StreamValue(i)) != ERROR_SUCCESS) _exit(3);
    // Mixes in the creation of two key levels, so that the kill may also fall into that kind of
    // write. It comes before the report, which makes the sub-key count a lower bound the parent
    // can check.
    if (i % 16 == 0) {
      HKEY sub = nullptr;
      const std::string path = "k" + std::to_string(i) + "\\deeper";
      if (RegCreateKeyEx(key, path.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr)) _exit(4);
      RegCloseKey(sub);
    }
    // The parent treats an index on the pipe as a promise that the value is stored, so this must
    // stay after SetBinary. Four bytes go into a pipe in one piece, so the kill cannot leave half
    // an index.
    if (write(fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(5);
  }
  _exit(0);
}

// Runs before main: in the writer child, take over the process.
const bool g_writerChild = [] {
  const char* hive = getenv(kWriterHiveVariable);
  const char* fd = getenv(kWriterPipeVariable);
  if (hive && fd) RunWriter(hive, atoi(fd));
  return false;
}();

// Reads one reported index; false at the end of the stream or after a minute of silence.
bool ReadIndex(int fd, uint32_t* index) {
  size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(index);
  // A read may give fewer bytes than asked for, so the parts are collected until the index is
  // complete.
  while (got < sizeof *index) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) return false;
    ssize_t n = read(fd, bytes + got, sizeof *index - got);
    // Zero means that the last write end of the pipe has been closed; this is how the reading ends
    // after the kill.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Kills a writing process at an arbitrary moment and checks that each value it reported is in the
// hive, that the database is intact and that it can still be written.
TEST_F(RegistryTest, KilledWriterLosesNoCommittedValue) {
  int fds[2];
  // Both ends close on exec, so that no other program started meanwhile keeps the pipe open. The
  // child lifts this for the write end only.
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  environment.push_back(std::string(kWriterHiveVariable) + "=" + m_strHive);
  environment.push_back(std::string(kWriterPipeVariable) + "=" + std::to_string(fds[1]));
  // The pointers lead into the strings of environment, so they are taken only once that vector is
  // complete: adding an entry could move the strings. All of this is done before the fork, so the
  // child only has to call fcntl and execve.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char argv0[] = "registry_writer";
  char* argv[] = {argv0, nullptr};

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    fcntl(fds[1], F_SETFD, 0);
    // Starts this same binary again. There g_writerChild finds the two variables and becomes the
    // writer before any test runs.
    execve("/proc/self/exe", argv, envp.data());
    // Reached only when execve fails; without it, the child would carry on as a second copy of the
    // test.
    _exit(127);
  }
  // The parent must give up its copy of the write end. Otherwise the read loop after the kill
  // would see no end of the stream and would wait for the timeout.
  close(fds[1]);

  std::vector<uint32_t> reported;
  uint32_t index;
  while (reported.size() < 300 && ReadIndex(fds[0], &index)) {
    reported.push_back(index);
    // Another process reads the hive while the writer is busy.
    if (reported.size() == 100) {
      HKEY reader = Open("Software\\Stream", KEY_READ);
      EXPECT_EQ(Query(reader, "v50"), StreamValue(50));
      RegCloseKey(reader);
    }
  }
  ASSERT_EQ(reported.size(), 300u) << "the writer stopped early";
  kill(pid, SIGKILL);
  // Indexes written to the pipe before the kill were committed too.
  while (ReadIndex(fds[0], &index)) reported.push_back(index);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  // Drops this process's own connection, so that the checks below open the files as the killed
  // writer left them.
  host::CloseRegistryHive();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(m_strHive.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::string integrity;
  sqlite3_exec(
      db, "PRAGMA integrity_check",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) += values[0] ? values[0] : "";
        return 0;
      },
      &integrity, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(integrity, "ok");

  HKEY key = Open("Software\\Stream", KEY_READ);
  for (uint32_t i : reported) ASSERT_EQ(Query(key, ("v" + std::to_string(i)).c_str()), StreamValue(i)) << i;
  DWORD values = 0, subKeys = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  // At least, not exactly: the writer may have stored one more value and been killed before it
  // could report it.
  EXPECT_GE(values, reported.size());
  // One sub-key goes with each index divisible by 16. For 300 reports these are 0 to 288, which
  // makes 19, and 300 / 16 rounds down to 18.
  EXPECT_GE(subKeys, reported.size() / 16);
  RegCloseKey(key);
  // The hive still takes writes.
  HKEY after = Create("Software\\Stream");
  EXPECT_EQ(SetBinary(after, "after", {1}), ERROR_SUCCESS);
  RegCloseKey(after);
}

// Passes SQLite's file calls on to the default VFS and tells the power-cut recorder what they do
// to the disk: files made, synced and deleted, and folders synced. The default VFS syncs a folder
// through the descriptor its "openDirectory" system call gives, so that call is hooked to learn
// which folder; the sync itself is done when the VFS call that made it returns.
class CRecordingVfs {
 public:
  // Becomes the default VFS, so it must exist before the hive is opened; a database opened earlier
  // would not be recorded. The state is static, which allows one instance at a time.
  explicit CRecordingVfs(host::testing::CPowerCutRecorder* recorder) {
    s_recorder = recorder;
    s_real = sqlite3_vfs_find(nullptr);
    // The original call is fetched before the hook replaces it, as the hook passes its work on to
    // it.
    s_openDirectory = reinterpret_cast<OpenDirectory>(s_real->xGetSystemCall(s_real, "openDirectory"));
    EXPECT_NE(s_openDirectory, nullptr);
    s_real->xSetSystemCall(s_real, "openDirectory", reinterpret_cast<sqlite3_syscall_ptr>(&OpenDirectoryHook));
    // Starts as a copy of the default VFS, so that everything but opening and deleting goes there
    // directly.
    m_vfs = *s_real;
    m_vfs.zName = "recording";
    // SQLite allocates this many bytes for each file, which gives room for our part and for the
    // default VFS's part behind it.
    m_vfs.szOsFile = static_cast<int>(sizeof(SFile)) + s_real->szOsFile;
    m_vfs.xOpen = &Open;
    m_vfs.xDelete = &Delete;
    sqlite3_vfs_register(&m_vfs, 1);
  }
  // The hive has to be closed before this runs, since open files would go on calling methods that
  // use the recorder.
  ~CRecordingVfs() {
    sqlite3_vfs_unregister(&m_vfs);
    // A null pointer makes SQLite go back to its built-in function for this name.
    s_real->xSetSystemCall(s_real, "openDirectory", nullptr);
    s_recorder = nullptr;
  }

 private:
  using OpenDirectory = int (*)(const char*, int*);

  // SQLite's file: ours, then the default VFS's right behind it.
  struct SFile {
    // Has to be the first member: SQLite knows the file as a pointer to it, and the methods cast
    // that pointer back to SFile.
    sqlite3_file base;
    // Not a copy. SQLite keeps the name it passes to xOpen valid until the file is closed.
    const char* path;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<SFile*>(file)->Real(); }

  // Only notes the folder, because at this point it has been opened but not yet synced. For
  // "/a/b.db" it notes "/a", and for a file directly below the root it notes "/".
  static int OpenDirectoryHook(const char* file, int* fd) {
    const int rc = s_openDirectory(file, fd);
    if (rc == SQLITE_OK) {
      const std::string path = file;
      const size_t slash = path.find_last_of('/');
      s_syncedFolders.push_back(slash == 0 ? std::string("/") : path.substr(0, slash));
    }
    return rc;
  }

  // Called at the end of each wrapped call that may sync a folder, and empties the list so that a
  // sync is reported once.
  static void ReportFolderSyncs() {
    for (const std::string& folder : s_syncedFolders) s_recorder->OnFolderSynced(folder);
    s_syncedFolders.clear();
  }

  static int Open(sqlite3_vfs*, const char* path, sqlite3_file* file, int flags, int* outFlags) {
    SFile* ours = reinterpret_cast<SFile*>(file);
    // Has to be asked before the real open, which may create the file. The path is null for
    // SQLite's unnamed temporary files, and these are not recorded.
    const bool existed = path && access(path, F_OK) == 0;
    const int rc = s_real->xOpen(s_real, path, ours->Real(), flags, outFlags);
    ours->path = path;
    // SQLite calls xClose after a failed open too if the methods are set. They therefore stay null
    // unless the default VFS has set its own.
    ours->base.pMethods = nullptr;
    if (const sqlite3_io_methods* real = ours->Real()->pMethods) {
      // SQLite uses the version to decide which methods it may call, so ours must not claim more
      // than the real file offers.
      Methods().iVersion = real->iVersion;
      ours->base.pMethods = &Methods();
    }
    if (rc == SQLITE_OK && path && !existed) s_recorder->OnFileCreated(path);
    ReportFolderSyncs();
    return rc;
  }

  static int Delete(sqlite3_vfs*, const char* path, int syncFolder) {
    const int rc = s_real->xDelete(s_real, path, syncFolder);
    // Reported before the folder sync, in the order on the disk: it is the sync that makes the
    // removal last.
    if (rc == SQLITE_OK) s_recorder->OnUnlinked(path);
    ReportFolderSyncs();
    return rc;
  }

  // One table shared by all the files and built on first use. Each entry finds the real file
  // behind ours and passes the call on; xSync is the one that also reports.
  static sqlite3_io_methods& Methods() {
    static sqlite3_io_methods methods = [] {
      sqlite3_io_methods m{};
      m.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
      m.xRead = [](sqlite3_file* f, void* data, int size, sqlite3_int64 offset) {
        return Real(f)->pMethods->xRead(Real(f), data, size, offset);
      };
      m.xWrite = [](sqlite3_file* f, const void* data, int size, sqlite3_int64 offset) {
        return Real(f)->pMethods->xWrite(Real(f), data, size, offset);
      };
      m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); };
      m.xSync = [](sqlite3_file* f, int flags) {
        const int rc = Real(f)->pMethods->xSync(Real(f), flags);
        // Only a sync that succeeded counts. The file is reported ahead of its folder, since the
        // default VFS syncs them in that order.
        if (rc == SQLITE_OK) s_recorder->OnFileSyncedAt(reinterpret_cast<SFile*>(f)->path);
        ReportFolderSyncs();
        return rc;
      };
      m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); };
      m.xLock = [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); };
      m.xUnlock = [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); };
      m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
      };
      m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return Real(f)->pMethods->xFileControl(Real(f), op, arg);
      };
      m.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
      m.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
      m.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
      };
      m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
      };
      m.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
      m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); };
      m.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int size, void** out) {
        return Real(f)->pMethods->xFetch(Real(f), offset, size, out);
      };
      m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
      };
      return m;
    }();
    return methods;
  }

  // The state is static because SQLite calls plain functions, which have no object to reach it
  // through.
  static inline host::testing::CPowerCutRecorder* s_recorder = nullptr;
  static inline sqlite3_vfs* s_real = nullptr;
  static inline OpenDirectory s_openDirectory = nullptr;
  // Kept per thread, so a folder noted during a call is reported by that same call and not by one
  // running on another thread.
  static inline thread_local std::vector<std::string> s_syncedFolders;
  sqlite3_vfs m_vfs{};
};

// Starts with no hive at all and records how its files come into being. It then opens the hive
// from each possible disk state after a power cut and looks for the values that had been written
// by then.
TEST_F(RegistryTest, APowerCutOnAFirstStartLosesNoCommittedValue) {
  constexpr int kValues = 3;
  // The test programs run with commits that skip the disk flush; the product's are durable.
  host::SetRegistryDurableCommits(true);
  {
    host::testing::CPowerCutRecorder recorder(m_strFolder);
    {
      // Exists before the first registry call, so that the making of the database file is recorded
      // as well.
      CRecordingVfs vfs(&recorder);
      HKEY key = Create("Software\\Cut");
      for (int i = 0; i < kValues; ++i) {
        ASSERT_EQ(SetBinary(key, ("v" + std::to_string(i)).c_str(), {static_cast<BYTE>(i)}), ERROR_SUCCESS);
        // Set after the write has returned: from this point on, the value has to survive a cut.
        recorder.Mark();
      }
      RegCloseKey(key);
      // Closed while the recording VFS is still in place, because the open files belong to it.
      host::CloseRegistryHive();
    }
    const std::string image = m_strFolder + "/image";
    // The recorder hands over the number of marks that had been set at the time of the cut. The
    // recording VFS is gone by now, so opening the images adds nothing to the record.
    recorder.ForEachImage(image, [&](int marks) {
      host::SetRegistryHivePath(image + "/Registry/hive.db");
      HKEY key = nullptr;
      const LONG rc = RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Cut", 0, KEY_READ, &key);
      // With no mark yet, nothing had been promised, and the key may be there or not. With 2
      // marks, "v0" and "v1" must be there, while "v2" is not looked at.
      if (marks > 0) {
        EXPECT_EQ(rc, ERROR_SUCCESS) << "after " << marks << " values";
        for (int i = 0; rc == ERROR_SUCCESS && i < marks; ++i)
          EXPECT_EQ(Query(key, ("v" + std::to_string(i)).c_str()), Bytes{static_cast<BYTE>(i)}) << marks;
      }
      if (rc == ERROR_SUCCESS) RegCloseKey(key);
      // Ends the work on this image's files before the next image is handled.
      host::CloseRegistryHive();
    });
    // Guards against a recording that caught next to nothing, with which the checks above would
    // pass without having tested much.
    EXPECT_GT(recorder.ImageCount(), static_cast<size_t>(kValues));
  }
  host::SetRegistryDurableCommits(false);
  host::SetRegistryHivePath(m_strHive);
}

}  // namespace
