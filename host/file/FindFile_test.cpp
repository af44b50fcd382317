#include "host/file/FindFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/file/testing/TempRoot.h"

namespace {

using FindFileTest = host::testing::CTempRootTest;

TEST(Wildcard, MatchesAsWindowsDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.txt", "a.txt", true},
      {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt1", false},  // no short names: the extension is the whole extension
      {"*.txt", "a.tx", false},
      {"*.txt", ".txt", true},
      {"*.*", "noext", true},
      {"*.*", "a.b.c", true},
      {"*", "anything.at.all", true},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"?.txt", ".txt", false},
      {"?", "\xC3\xA9", true},  // one character, two bytes
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"title ???.txt", "Title 004.TXT", true},
      {"title ???.txt", "title 04.txt", false},
      {"Log_*_*.txt", "LOG_5234SM_20100315083000.txt", true},
      {"Log_5234SM_*.old", "Log_5234SM_20100315083000.txt", false},
      {"*a*b", "xaybzb", true},
      {"*a*b", "xaybz", false},
      {"a.*", "a", true},
      {"a.*", "ab", false},
      {"*.", "README", true},
      {"*.", "a.b", false},
      {"exact.dxf", "EXACT.DXF", true},
      {"exact.dxf", "exact.dxf2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(host::MatchWildcard(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

std::vector<std::string> List(const char* spec, std::vector<DWORD>* attributes = nullptr) {
  std::vector<std::string> names;
  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile(spec, &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(data.cFileName);
    if (attributes) attributes->push_back(data.dwFileAttributes);
  } while (FindNextFile(h, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  return names;
}

TEST_F(FindFileTest, ListsSortedWithoutDotEntries) {
  for (const char* name : {"b.txt", "a.txt", "A.txt", "C.txt", "d.txt1", ".hidden.txt", "noext"}) WriteHost(std::string("Folder/") + name, name);
  MakeFolder("Folder/sub");
  using Names = std::vector<std::string>;
  EXPECT_EQ(List(R"(\Folder\*.txt)"), (Names{".hidden.txt", "A.txt", "a.txt", "b.txt", "C.txt"}));
  EXPECT_EQ(List(R"(\FOLDER\*.TXT)"), (Names{".hidden.txt", "A.txt", "a.txt", "b.txt", "C.txt"}));
  std::vector<DWORD> attributes;
  EXPECT_EQ(List("c:/folder/*.*", &attributes),
            (Names{".hidden.txt", "A.txt", "a.txt", "b.txt", "C.txt", "d.txt1", "noext", "sub"}));
  EXPECT_EQ(attributes.front(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(attributes[1], FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(attributes.back(), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(List(R"(\Folder\B.TXT)"), (Names{"b.txt"}));
  EXPECT_EQ(List(R"(\fold*)"), (Names{"Folder"}));
}

TEST_F(FindFileTest, EntryDetails) {
  WriteHost("D/file.bin", std::string(1234, 'x'));
  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile(R"(\D\*)", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "file.bin");
  EXPECT_EQ(data.nFileSizeLow, 1234u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_STREQ(data.cAlternateFileName, "");
  EXPECT_GT(FileTimeToUInt64(data.ftLastWriteTime), 116444736000000000ull);
  FindClose(h);
}

TEST_F(FindFileTest, Errors) {
  MakeFolder("Empty");
  WIN32_FIND_DATA data;
  EXPECT_EQ(FindFirstFile(R"(\Empty\*.*)", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFile(R"(\Missing\*.*)", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  WriteHost("Empty/one.txt");
  HANDLE h = FindFirstFile(R"(\Empty\*.txt)", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindNextFile(h, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindNextFile(h, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // A file handle is no find handle, and FindClose leaves it open.
  HANDLE file = CreateFile(R"(\Empty\one.txt)", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindNextFile(file, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindClose(file));
  EXPECT_TRUE(CloseHandle(file));
}

}  // namespace
