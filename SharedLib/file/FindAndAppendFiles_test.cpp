#include "SharedLib/file/FindAndAppendFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "SharedLib/file/SafeFile.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Tick.h"

class FileUtilitiesTest : public host::testing::CTempRootTest {};

namespace {

class CRecorder : public CQM_FindAndAppendFiles {
 public:
  DWORD OnFileFound(const std::string& name, DWORD size) override {
    m_files.push_back(name + ":" + std::to_string(size));
    return name == m_stopAt ? 7 : 0;
  }
  DWORD OnFolderFound(const std::string& name) override {
    m_folders.push_back(name);
    return 0;
  }
  std::vector<std::string> m_files, m_folders;
  std::string m_stopAt;
};

}  // namespace

TEST_F(FileUtilitiesTest, FindFilesReportsFilesAndFoldersAndFiltersByAPlainExtension) {
  WriteHost("d/a.txt", "12");
  WriteHost("d/b.txt1", "1");
  WriteHost("d/c.TXT", "");
  WriteHost("d/sub/inner.txt", "x");
  CRecorder all;
  EXPECT_EQ(all.FindFiles("\\d", "*.*", false), 0u);
  EXPECT_EQ(all.m_files, (std::vector<std::string>{"a.txt:2", "b.txt1:1", "c.TXT:0"}));
  EXPECT_EQ(all.m_folders, (std::vector<std::string>{"sub"}));

  CRecorder txt;
  txt.FindFiles("\\d\\", "*.txt", true);
  EXPECT_EQ(txt.m_files, (std::vector<std::string>{"\\d\\a.txt:2", "\\d\\c.TXT:0"}));

  CRecorder stopping;
  stopping.m_stopAt = "b.txt1";
  EXPECT_EQ(stopping.FindFiles("\\d", "*.*", false), 7u);
  EXPECT_EQ(stopping.m_files.size(), 2u);

  CRecorder missing;
  EXPECT_EQ(missing.FindFiles("\\nowhere", "*.*", true), 0u);

  CQM_CountFilesAndTotalSize counter;
  counter.FindFiles("\\d", "*.*", true);
  EXPECT_EQ(counter.m_dwFileCount, 4u);
  EXPECT_EQ(counter.m_dwTotalSize, 4u);
  EXPECT_EQ(GetFileSizeByName("\\d\\a.*"), 2u);
  EXPECT_EQ(GetFileSizeByName("\\d\\none.*"), 0u);

  std::vector<std::string> names = {"stale"};
  std::vector<DWORD> sizes = {99};
  FindAndAppendFiles("\\d", names, "*.txt", &sizes, true);
  EXPECT_EQ(names, (std::vector<std::string>{"\\d\\a.txt", "\\d\\c.TXT"}));
  EXPECT_EQ(sizes, (std::vector<DWORD>{99, 2, 0}));
  FindAndAppendFiles("\\nowhere", names, "*.*", nullptr, false);
  EXPECT_TRUE(names.empty());

  EXPECT_TRUE(DeleteMatchingFiles("\\d", "*.txt"));
  EXPECT_FALSE(Exists("d/a.txt"));
  EXPECT_TRUE(Exists("d/b.txt1"));
  EXPECT_TRUE(Exists("d/sub/inner.txt"));
}

TEST_F(FileUtilitiesTest, FileNameListsHoldOnlyFilesOfThePlainExtension) {
  WriteHost("p/a.profile", "1");
  WriteHost("p/b.profile.bak", "1");
  WriteHost("p/c.profiles", "1");
  WriteHost("p/d.profile/inner.profile", "1");  // a folder named like a match
  std::vector<std::string> names = {"stale"};
  FindAndAppendFiles("\\p", "*.profile", names);
  EXPECT_EQ(names, (std::vector<std::string>{"a.profile"}));
}

TEST_F(FileUtilitiesTest, NumberedFileNamesCountOnFromTheHighestAndNeverReuseOne) {
  MakeFolder("snaps");
  EXPECT_EQ(MakeNumberedFileName("\\snaps\\shot.bmp", "Q_", false), "\\snaps\\Q_shot.bmp");
  EXPECT_EQ(MakeNumberedFileName("\\snaps\\shot.bmp", "", true), "\\snaps\\shot 000.bmp");
  WriteHost("snaps/shot 004.bmp");
  WriteHost("snaps/shot 010.bmp");
  WriteHost("snaps/shot 099.txt");
  WriteHost("snaps/shot abc.bmp");
  EXPECT_EQ(MakeNumberedFileName("\\snaps\\shot.bmp", "", true), "\\snaps\\shot 011.bmp");
  WriteHost("snaps/shot 999.bmp");
  EXPECT_EQ(MakeNumberedFileName("\\snaps\\shot.bmp", "", true), "\\snaps\\shot 1000.bmp");
  WriteHost("snaps/shot 1000.bmp");
  EXPECT_EQ(MakeNumberedFileName("\\snaps\\shot.bmp", "", true), "\\snaps\\shot 1001.bmp");
}

TEST_F(FileUtilitiesTest, NamesTimesAndFolderPaths) {
  EXPECT_EQ(ReplaceInvalidFileNameChars("a:b*c?d<e>f\"g/h\\i|j.k", '_'), "a_b_c_d_e_f_g_h_i_j.k");
  EXPECT_EQ(ReplaceInvalidFileNameChars("plain name.txt", '_'), "plain name.txt");

  CTraceCapture trace;
  constexpr ULONGLONG kEpoch = 116444736000000000ull;  // 1970-01-01 in 100-ns ticks since 1601
  struct Case {
    ULONGLONG ticks;
    bool ok;
    DWORD seconds;
  } cases[] = {{kEpoch, true, 0},
               {kEpoch - 10000000ull, false, 0},
               {kEpoch + 10000000ull * 86400, true, 86400},
               {kEpoch + 10000000ull * 0xFFFFFFFFull, true, 0xFFFFFFFFu},
               {kEpoch + 10000000ull * 0x100000000ull, false, 0}};
  for (const Case& c : cases) {
    const FILETIME time{static_cast<DWORD>(c.ticks), static_cast<DWORD>(c.ticks >> 32)};
    DWORD seconds = 12345;
    EXPECT_EQ(FileTimeToUnixTime(time, &seconds), c.ok) << c.ticks;
    EXPECT_EQ(seconds, c.seconds) << c.ticks;
  }
  EXPECT_EQ(trace.Matching("FileTimeToUnixTime overflow!").size(), 2u);
  SYSTEMTIME st{};
  st.wYear = 1970;
  st.wMonth = 1;
  st.wDay = 2;
  DWORD seconds = 0;
  EXPECT_TRUE(SystemTimeToUnixTime(st, &seconds));
  EXPECT_EQ(seconds, 86400u);

  EXPECT_TRUE(CreateFolderPath("\\one\\two\\three"));
  EXPECT_TRUE(std::filesystem::is_directory(Host("one/two/three")));
  EXPECT_TRUE(CreateFolderPath("\\one\\two\\three"));
  WriteHost("file");
  EXPECT_FALSE(CreateFolderPath("\\file\\below"));
}

TEST_F(FileUtilitiesTest, FileAppendNeedsBothFilesAndCopiesEveryBlock) {
  const std::string big(1024 * 3, 'b');  // whole blocks only: the last read returns nothing
  WriteHost("dest", "head");
  WriteHost("src", big);
  EXPECT_TRUE(FileAppend("\\src", "\\dest"));
  EXPECT_EQ(ReadHost("dest"), "head" + big);
  EXPECT_EQ(ReadHost("src"), big);
  CTraceCapture trace;
  EXPECT_FALSE(FileAppend("\\missing", "\\dest"));
  EXPECT_FALSE(FileAppend("\\src", "\\missing"));
  EXPECT_TRUE(trace.Matching("FileAppend").empty());
}

TEST_F(FileUtilitiesTest, FileAppendWritesTheShortLastBlockAndTheListLeavesOutUnlistableNames) {
  const std::string odd(1500, 'o');
  WriteHost("dest", "head");
  WriteHost("src", odd);
  EXPECT_TRUE(FileAppend("\\src", "\\dest"));
  EXPECT_EQ(ReadHost("dest"), "head" + odd);

  WriteHost("listed/good.txt", "1");
  WriteHost("listed/bad:name", "1");
  WriteHost("listed/why?", "1");
  {
    CSafeFile list(4096);
    ASSERT_TRUE(list.OpenSafely("\\list.txt", CFileCE::modeCreate | CFileCE::modeWrite));
    ASSERT_TRUE(WriteFileListEntries("\\listed\\", list));
    ASSERT_TRUE(list.Close());
  }
  const std::string text = ReadHost("list.txt");
  EXPECT_EQ(text.find("bad:name"), std::string::npos) << text;
  EXPECT_EQ(text.find("why?"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("\\listed\\good.txt|", 0), 0u) << text;  // one backslash between folder and name
}

TEST_F(FileUtilitiesTest, FileListsDescribeTheTreeAndSummariseDotFolders) {
  WriteHost("office/a.txt", "12345");
  WriteHost("office/sub/b.bin", "xy");
  WriteHost("office/.cache/1", "0123456789");
  WriteHost("office/.cache/2", "0123456789");
  WriteHost("office/.cache/deep/3", "0123456789");
  MakeFolder("office/..odd");
  WriteHost("office/list.txt", "the previous list");
  {
    CSafeFile list(4096);
    ASSERT_TRUE(list.OpenSafely("\\office\\list.txt", CFileCE::modeCreate | CFileCE::modeWrite));
    ASSERT_TRUE(WriteFileListEntries("\\office", list));
    ASSERT_TRUE(list.Close());
  }
  const std::string text = ReadHost("office/list.txt");
  std::vector<std::string> lines;
  for (size_t at = 0, next; (next = text.find("\r\n", at)) != std::string::npos; at = next + 2)
    lines.push_back(text.substr(at, next - at));
  ASSERT_EQ(lines.size(), 4u) << text;
  auto fields = [](const std::string& line) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) parts.push_back(line.substr(at, bar - at));
    parts.push_back(line.substr(at));
    return parts;
  };
  const auto dot = fields(lines[0]);
  EXPECT_EQ(dot[0], "\\office\\.cache");
  EXPECT_EQ(dot[2], "<DIR>");
  EXPECT_EQ(dot[3] + "|" + dot[4], "3|30");
  const auto file = fields(lines[1]);
  EXPECT_EQ(file[0], "\\office\\a.txt");
  EXPECT_GT(std::stoll(file[1]), 1600000000);
  EXPECT_EQ(file[2], "");
  EXPECT_EQ(file[3], "5");
  EXPECT_EQ(fields(lines[2])[0], "\\office\\sub");
  EXPECT_EQ(fields(lines[2])[3], "");
  EXPECT_EQ(fields(lines[3])[0], "\\office\\sub\\b.bin");

  std::vector<std::string> names;
  int newest = 7;
  MakeFolder("office/Alpha");
  ListSubfolders("\\office", names, &newest);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "sub"}));
  EXPECT_GE(newest, 0);
  ListSubfolders("\\nowhere", names, &newest);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(newest, -1);
}

// Only the text follows the zone: the seconds of a UTC time stay UTC seconds in every zone, the
// one time base of stored and reported times.
TEST(FileTimes, LocalFileTimeTextFollowsTheTimeZone) {
  const char* saved = getenv("TZ");
  std::string savedZone = saved ? saved : "";
  SYSTEMTIME utc{2026, 12, 0, 31, 23, 30, 0, 0};
  FILETIME fileTime;
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &fileTime));
  struct Case {
    const char* zone;
    const char* text;
  } cases[] = {{"UTC0", "20261231_2330"}, {"CET-1", "20270101_0030"}, {"EST5", "20261231_1830"}};
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    EXPECT_EQ(FormatLocalFileTime(fileTime), c.text) << c.zone;
    DWORD seconds = 0;
    EXPECT_TRUE(SystemTimeToUnixTime(utc, &seconds));
    EXPECT_EQ(seconds, 1798759800u) << c.zone;
  }
  if (saved) setenv("TZ", savedZone.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}
