/*
 * Drives the name-based file calls and the safe whole-file writes on a scratch root: a test acts
 * through Windows names, then looks at the result through host paths, so the calls under test do
 * not vouch for themselves. The last error is the state shared between a call and its check, and
 * is read before another file call can replace it. Crash behaviour is tested in two ways: child
 * processes that die by SIGKILL during a write, and a recorder that replays the folder images a
 * power cut could leave. The safe-write tests run once with the default temporaries and once with
 * named ones.
 */
#include "host/file/FileSystem.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/file/FindFile.h"
#include "host/file/testing/PowerCut.h"
#include "host/file/testing/TempRoot.h"

namespace {

using FileSystemTest = host::testing::CTempRootTest;

// Sorted because directory_iterator gives no fixed order. The sort is by bytes, so upper case
// comes before lower case and a leading dot before letters. Dot files are listed too, so a
// comparison with the whole list also proves that no temporary was left behind.
std::vector<std::string> Entries(const std::string& hostFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(hostFolder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

DWORD Error() { return GetLastError(); }

TEST_F(FileSystemTest, MoveRefusesAnExistingTarget) {
  WriteHost("D/a.txt", "a");
  WriteHost("D/b.txt", "b");
  EXPECT_FALSE(MoveFile(R"(\D\a.txt)", R"(\D\b.txt)"));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(MoveFile(R"(\D\a.txt)", R"(\d\B.TXT)"));  // the same target in another spelling
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Both files are read back, so a refused move that had already touched the source or the target
  // would show.
  EXPECT_EQ(ReadHost("D/a.txt"), "a");
  EXPECT_EQ(ReadHost("D/b.txt"), "b");

  EXPECT_TRUE(MoveFile(R"(\D\a.txt)", R"(\D\c.txt)"));
  EXPECT_FALSE(Exists("D/a.txt"));
  EXPECT_EQ(ReadHost("D/c.txt"), "a");

  // The source went to c.txt just above, so the file is missing while its folder exists:
  // ERROR_FILE_NOT_FOUND. The next move has a valid source and no target folder, which gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(MoveFile(R"(\D\a.txt)", R"(\D\x.txt)"));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFile(R"(\D\c.txt)", R"(\Nowhere\x.txt)"));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(ReadHost("D/c.txt"), "a");

  // Folders move too.
  EXPECT_TRUE(MoveFile(R"(\D)", R"(\E)"));
  EXPECT_EQ(ReadHost("E/b.txt"), "b");
}

TEST_F(FileSystemTest, MoveExReplaces) {
  WriteHost("a.txt", "new");
  WriteHost("b.txt", "old");
  // The target is spelled in another case but must hit the existing b.txt. A name lookup that
  // missed it would leave two files, which the folder listing below would show.
  EXPECT_TRUE(MoveFileEx(R"(\a.txt)", R"(\B.TXT)", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_FALSE(Exists("a.txt"));
  EXPECT_EQ(ReadHost("b.txt"), "new");
  EXPECT_EQ(Entries(m_root), std::vector<std::string>{"b.txt"});

  MakeFolder("Dir");
  EXPECT_FALSE(MoveFileEx(R"(\b.txt)", R"(\Dir)", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  WriteHost("ro.txt", "keep");
  ASSERT_TRUE(SetFileAttributes(R"(\ro.txt)", FILE_ATTRIBUTE_READONLY));
  // A rename on the host asks for write permission on the folder, not on the file it replaces, so
  // this refusal has to come from a check of the target's read-only state.
  EXPECT_FALSE(MoveFileEx(R"(\b.txt)", R"(\ro.txt)", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadHost("ro.txt"), "keep");
  // The header defines the flags 0x1, 0x2 and 0x8. A flag outside them must fail the call, not be
  // ignored.
  EXPECT_FALSE(MoveFileEx(R"(\b.txt)", R"(\c.txt)", 4));  // delay until reboot: not here
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FileSystemTest, MoveChangesOnlyTheCase) {
  WriteHost("Log/Log_5234SM_1.txt", "log");
  // Only the last name takes the new case: \LOG is matched to the existing folder Log, which keeps
  // its spelling, while the file becomes LOG_5234SM_1.txt.
  EXPECT_TRUE(MoveFile(R"(\Log\Log_5234SM_1.txt)", R"(\LOG\LOG_5234SM_1.txt)"));
  EXPECT_EQ(Entries(Host("Log")), std::vector<std::string>{"LOG_5234SM_1.txt"});
  // A move onto exactly the same name succeeds and must not count as an existing target, nor lose
  // the file.
  EXPECT_TRUE(MoveFile(R"(\Log\LOG_5234SM_1.txt)", R"(\Log\LOG_5234SM_1.txt)"));
  EXPECT_EQ(ReadHost("Log/LOG_5234SM_1.txt"), "log");
}

TEST_F(FileSystemTest, CopyFile) {
  WriteHost("src.txt", "source");
  // utimensat takes the access time first and the last-write time second. Both are years in the
  // past, so a copy that merely got the current time fails the check.
  struct timespec times[2] = {{1000000000, 0}, {1268641800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Host("src.txt").c_str(), times, 0), 0);
  EXPECT_TRUE(CopyFile(R"(\SRC.txt)", R"(\copy.txt)", TRUE));
  EXPECT_EQ(ReadHost("copy.txt"), "source");
  struct stat st;
  ASSERT_EQ(stat(Host("copy.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1268641800);

  WriteHost("other.txt", "other");
  // A copy reports an existing target as ERROR_FILE_EXISTS, where MoveFile reports
  // ERROR_ALREADY_EXISTS. Callers that tell the cases apart depend on the difference.
  EXPECT_FALSE(CopyFile(R"(\src.txt)", R"(\other.txt)", TRUE));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ReadHost("other.txt"), "other");
  EXPECT_TRUE(CopyFile(R"(\src.txt)", R"(\other.txt)", FALSE));
  EXPECT_EQ(ReadHost("other.txt"), "source");

  // Both spellings name one file. The copy is refused even though replacing is allowed, and the
  // contents must survive; the error code is left open here.
  EXPECT_FALSE(CopyFile(R"(\src.txt)", R"(\SRC.TXT)", FALSE));
  EXPECT_EQ(ReadHost("src.txt"), "source");
  EXPECT_FALSE(CopyFile(R"(\missing.txt)", R"(\x.txt)", FALSE));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(CopyFile(R"(\src.txt)", R"(\Nowhere\x.txt)", FALSE));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // The read-only attribute goes with the copy.
  ASSERT_TRUE(SetFileAttributes(R"(\src.txt)", FILE_ATTRIBUTE_READONLY));
  // ro.txt does not exist yet, so its read-only state can only come from the source. It then
  // serves as the protected target of the next copy.
  EXPECT_TRUE(CopyFile(R"(\src.txt)", R"(\ro.txt)", TRUE));
  EXPECT_EQ(GetFileAttributes(R"(\ro.txt)"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(CopyFile(R"(\other.txt)", R"(\ro.txt)", FALSE));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Several copies failed above, and the exact list shows that none of them left a partial target
  // or a temporary.
  EXPECT_EQ((Entries(m_root)), (std::vector<std::string>{"copy.txt", "other.txt", "ro.txt", "src.txt"}));
}

TEST_F(FileSystemTest, DeleteFile) {
  WriteHost("a.txt");
  MakeFolder("Dir");
  EXPECT_FALSE(DeleteFile(R"(\missing.txt)"));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A missing folder is told apart from a missing file in an existing folder, although the host
  // reports ENOENT for both.
  EXPECT_FALSE(DeleteFile(R"(\Missing\a.txt)"));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(DeleteFile(R"(\Dir)"));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(SetFileAttributes(R"(\a.txt)", FILE_ATTRIBUTE_READONLY));
  // On the host a file's own permissions do not stop its removal, so the call has to look at the
  // read-only state itself.
  EXPECT_FALSE(DeleteFile(R"(\A.TXT)"));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // FILE_ATTRIBUTE_NORMAL lacks the read-only bit, so write permission comes back and the same
  // delete now works.
  ASSERT_TRUE(SetFileAttributes(R"(\a.txt)", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFile(R"(\A.TXT)"));
  EXPECT_FALSE(Exists("a.txt"));
}

TEST_F(FileSystemTest, Folders) {
  EXPECT_TRUE(CreateDirectory(R"(\JXData)", nullptr));
  // The name differs from JXData only in case. On a host with case-sensitive names a plain mkdir
  // would make a second folder here.
  EXPECT_FALSE(CreateDirectory(R"(\jxdata)", nullptr));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Only the last folder of a path is made; a missing parent is an error and is not created on the
  // way.
  EXPECT_FALSE(CreateDirectory(R"(\Missing\Sub)", nullptr));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(CreateDirectory(R"(\jxdata\Designs)", nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(Host("JXData/Designs")));
  WriteHost("JXData/Designs/a.dxf");

  EXPECT_FALSE(RemoveDirectory(R"(\JXData)"));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(RemoveDirectory(R"(\JXData\Designs\a.dxf)"));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_FALSE(RemoveDirectory(R"(\Other)"));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Folders must be emptied from the inside out: first the file, then Designs, then JXData, since
  // a folder with entries is refused.
  ASSERT_TRUE(DeleteFile(R"(\JXData\Designs\a.dxf)"));
  EXPECT_TRUE(RemoveDirectory(R"(\JXDATA\DESIGNS)"));
  EXPECT_TRUE(RemoveDirectory(R"(\JXDATA)"));
  EXPECT_TRUE(Entries(m_root).empty());
}

TEST_F(FileSystemTest, Attributes) {
  WriteHost("Dir/file.txt", "12345");
  WriteHost("Dir/.hidden");
  struct Case {
    const char* name;
    DWORD attributes;
    DWORD error;
  } cases[] = {
      {R"(\)", FILE_ATTRIBUTE_DIRECTORY, ERROR_SUCCESS},
      {R"(\dir)", FILE_ATTRIBUTE_DIRECTORY, ERROR_SUCCESS},
      {R"(\Dir\FILE.TXT)", FILE_ATTRIBUTE_ARCHIVE, ERROR_SUCCESS},
      {R"(\Dir\.hidden)", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, ERROR_SUCCESS},
      {R"(\Dir\none.txt)", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {R"(\None\none.txt)", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Cleared before each call so that a row expecting ERROR_SUCCESS does not see an error left by
    // an earlier call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributes(c.name), c.attributes) << c.name;
    EXPECT_EQ(Error(), c.error) << c.name;
  }

  EXPECT_TRUE(SetFileAttributes(R"(\Dir\file.txt)", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributes(R"(\Dir\file.txt)"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  struct stat st;
  ASSERT_EQ(stat(Host("Dir/file.txt").c_str(), &st), 0);
  // 0222 covers the write bits of owner, group and others; read-only means that all three are off.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_TRUE(SetFileAttributes(R"(\Dir\file.txt)", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributes(R"(\Dir\file.txt)"), FILE_ATTRIBUTE_ARCHIVE);
  // A folder keeps its permissions.
  EXPECT_TRUE(SetFileAttributes(R"(\Dir)", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributes(R"(\Dir)"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(SetFileAttributes(R"(\Dir\none)", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // The file holds "12345", hence the size of 5. The read-only state was cleared above, so only
  // the archive attribute is left.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesEx(R"(\Dir\file.txt)", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_FALSE(GetFileAttributesEx(R"(\Dir\none)", GetFileExInfoStandard, &data));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileSystemTest, DiskFreeSpace) {
  ULONGLONG available = 0, total = 0, free = 0;
  ASSERT_TRUE(GetDiskFreeSpaceEx(R"(\)", &available, &total, &free));
  EXPECT_GT(total, 0u);
  // What the caller may use can be less than what is free, because a file system can hold back
  // blocks for the superuser. The order available <= free <= total holds whatever the disk's
  // state.
  EXPECT_LE(available, free);
  EXPECT_LE(free, total);
  // Outputs the caller does not want may be null, in any position.
  EXPECT_TRUE(GetDiskFreeSpaceEx(R"(\)", nullptr, &total, nullptr));
  EXPECT_FALSE(GetDiskFreeSpaceEx(R"(\Missing)", &available, &total, &free));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Runs each of its tests for both kinds of temporary; the parameter true forces named files in the
// target's folder.
class SafeWriteTest : public host::testing::CTempRootTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    host::ForceNamedTemporaryFiles(GetParam());
  }
  void TearDown() override {
    // The switch is not part of the fixture object. Without this reset, tests that run later in
    // the process would inherit named temporaries.
    host::ForceNamedTemporaryFiles(false);
    CTempRootTest::TearDown();
  }
};

TEST_P(SafeWriteTest, ReplacesAndKeepsPermissions) {
  MakeFolder("Persist");
  const std::string text = "<Settings/>";
  ASSERT_TRUE(host::WriteFileSafely(R"(\persist\Settings.xml)", text.data(), text.size()));
  EXPECT_EQ(ReadHost("Persist/Settings.xml"), text);
  // The write replaces the file with a new one, so its mode has to be carried over. 0640 is set by
  // hand so that a file made with default permissions is likely to differ.
  ASSERT_EQ(chmod(Host("Persist/Settings.xml").c_str(), 0640), 0);
  // The other spelling replaces Settings.xml and leaves its name as it was, as the listing at the
  // end confirms.
  ASSERT_TRUE(host::WriteFileSafely(R"(\Persist\SETTINGS.XML)", "x", 1));
  EXPECT_EQ(ReadHost("Persist/Settings.xml"), "x");
  struct stat st;
  ASSERT_EQ(stat(Host("Persist/Settings.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Null data is allowed when the size is 0 and gives an empty file.
  ASSERT_TRUE(host::WriteFileSafely(R"(\Persist\empty)", nullptr, 0));
  EXPECT_EQ(ReadHost("Persist/empty"), "");
  EXPECT_EQ(Entries(Host("Persist")), (std::vector<std::string>{"Settings.xml", "empty"}));
}

TEST_P(SafeWriteTest, FailuresLeaveTheTargetAndNoTemporary) {
  MakeFolder("Persist/Folder");
  WriteHost("Persist/Folder/inside", "keep");
  WriteHost("Persist/ro.xml", "old");
  ASSERT_TRUE(SetFileAttributes(R"(\Persist\ro.xml)", FILE_ATTRIBUTE_READONLY));
  // A folder in the way makes the final rename fail, after the data were written.
  EXPECT_FALSE(host::WriteFileSafely(R"(\Persist\Folder)", "new", 3));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(host::WriteFileSafely(R"(\Persist\ro.xml)", "new", 3));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadHost("Persist/ro.xml"), "old");
  // The safe write does not make missing folders; the root listing below would show a folder made
  // on the way.
  EXPECT_FALSE(host::WriteFileSafely(R"(\Missing\a.xml)", "new", 3));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(Entries(Host("Persist")), (std::vector<std::string>{"Folder", "ro.xml"}));
  EXPECT_EQ(Entries(m_root), (std::vector<std::string>{"Persist"}));

  // A write that fails midway (the file size limit of a child process) changes nothing.
  WriteHost("Persist/big.bin", "old");
  // The size limit goes to a child process because it applies to a whole process, and a lowered
  // hard limit cannot be raised again without privilege.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGXFSZ would by default kill the child at the limit. Ignored, it lets the write return an
    // error, which is the path under test.
    signal(SIGXFSZ, SIG_IGN);
    // The data are 100000 bytes, so the write gets 4096 at most onto the disk and then fails
    // partway.
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string data(100000, 'n');
    bool ok = host::WriteFileSafely(R"(\Persist\big.bin)", data.data(), data.size());
    // The exit status is 0 when the write failed as wanted. _exit leaves out the exit handlers and
    // buffered output that the child inherited from the test process.
    _exit(ok ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the oversized write must fail";
  EXPECT_EQ(ReadHost("Persist/big.bin"), "old");
  EXPECT_EQ(Entries(Host("Persist")), (std::vector<std::string>{"Folder", "big.bin", "ro.xml"}));
}

TEST_P(SafeWriteTest, KilledWriterLeavesOldOrNewNeverTorn) {
  MakeFolder("Persist");
  // Two contents of different sizes and bytes: a torn file shows a wrong size or mixed bytes.
  const std::string first(3 << 20, 'A');
  // 3 MiB of one byte against 5 MiB of another. The size makes each write take long enough for a
  // kill to land inside it.
  const std::string second(5 << 20, 'B');
  ASSERT_TRUE(host::WriteFileSafely(R"(\Persist\state.bin)", first.data(), first.size()));
  // The fixed seed repeats the same delays in every run; where in a write each delay ends still
  // varies.
  std::mt19937 random(12345);
  int sawFirst = 0, sawSecond = 0;
  for (int round = 0; round < 8; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child loops until it is killed and so never runs on into the parent's code. Starting
      // at the round number alternates the first content: round 0 begins with `second`, round 1
      // with `first`.
      for (int i = round;; ++i) {
        const std::string& data = (i % 2) ? first : second;
        host::WriteFileSafely(R"(\Persist\state.bin)", data.data(), data.size());
      }
    }
    // Real time: the kill lands at a random point of the writes.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 80)(random)));
    kill(child, SIGKILL);
    int status = 0;
    // The file is read only after the child has been reaped, so no write can still be changing it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string content = ReadHost("Persist/state.bin");
    // Both contents are valid in any round, because the file may still hold what an earlier round
    // wrote.
    const bool isFirst = content == first, isSecond = content == second;
    ASSERT_TRUE(isFirst || isSecond) << "round " << round << ": torn file of " << content.size() << " bytes";
    sawFirst += isFirst;
    sawSecond += isSecond;
  }
  // Whatever a kill left behind, the next write still succeeds.
  ASSERT_TRUE(host::WriteFileSafely(R"(\Persist\state.bin)", "done", 4));
  EXPECT_EQ(ReadHost("Persist/state.bin"), "done");
  // How often each content was found depends on timing, so the counts are recorded for the reader
  // and not asserted.
  RecordProperty("rounds_old", sawFirst);
  RecordProperty("rounds_new", sawSecond);
}

// Calls `onNamed` when a safe write's temporary has a name and all its data: when it is linked
// (unnamed temporaries) or synced (named ones).
class CTemporaryWatch final : public host::IFileChangeObserver {
 public:
  explicit CTemporaryWatch(std::function<void(const std::string& path)> onNamed) : m_onNamed(std::move(onNamed)) {}
  // A named temporary is still empty when it is created, so its path is only noted here; the
  // callback waits for the sync.
  void OnFileCreated(const std::string& path) override {
    if (IsTemporary(path)) m_strNamed = path;
  }
  void OnUnnamedFileCreated(int) override {}
  // The event carries a descriptor and no name, hence the noted path. It stays empty for unnamed
  // temporaries, which are reported at their link. It is not cleared after the call, so a further
  // sync would call again: use one watch for one write.
  void OnFileSynced(int) override {
    if (!m_strNamed.empty()) m_onNamed(m_strNamed);
  }
  void OnLinked(const std::string& path) override {
    if (IsTemporary(path)) m_onNamed(path);
  }
  void OnRenamed(const std::string&, const std::string&) override {}
  void OnUnlinked(const std::string&) override {}
  void OnFolderCreated(const std::string&) override {}
  void OnFolderRemoved(const std::string&) override {}
  void OnFolderSynced(const std::string&) override {}

 private:
  static bool IsTemporary(const std::string& path) {
    // For a path without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole
    // path is taken as the name.
    return host::IsTemporaryFileName(path.substr(path.find_last_of('/') + 1));
  }
  std::function<void(const std::string&)> m_onNamed;
  std::string m_strNamed;
};

TEST_P(SafeWriteTest, ATemporaryIsDeletedOnlyOnceItsWriterIsGone) {
  MakeFolder("Persist");
  WriteHost("Persist/state.xml", "old");
  int refused = 0;
  CTemporaryWatch live([&](const std::string& path) {
    // The observer gets a host path, but the call wants a Windows name, so only the file name is
    // taken over.
    EXPECT_FALSE(host::DeleteStrandedTemporaryFile(R"(\Persist\)" + path.substr(path.find_last_of('/') + 1)));
    EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ++refused;
  });
  host::SetFileChangeObserver(&live);
  EXPECT_TRUE(host::WriteFileSafely(R"(\Persist\state.xml)", "new", 3));
  // The observer is held by pointer to a local object. It is removed here so that the later calls,
  // and the child forked below, do not reach it.
  host::SetFileChangeObserver(nullptr);
  // Exactly one callback per write: at the link for an unnamed temporary, at the sync for a named
  // one. Zero would mean that the deletion was never tried.
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(Entries(Host("Persist")), std::vector<std::string>{"state.xml"});

  // A writer killed then strands a hidden copy as large as the file it was writing.
  const std::string big(1 << 20, 'b');
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child kills itself when the temporary has its name and all its data but has not yet
    // replaced the target.
    CTemporaryWatch killer([](const std::string&) { raise(SIGKILL); });
    host::SetFileChangeObserver(&killer);
    host::WriteFileSafely(R"(\Persist\state.xml)", big.data(), big.size());
    // Reached only if the callback never ran; the check for death by SIGKILL then fails.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  std::vector<std::string> entries = Entries(Host("Persist"));
  ASSERT_EQ(entries.size(), 2u);
  // The temporary's leading dot sorts before the "s" of state.xml, so it is the first entry.
  const std::string stranded = entries[0];
  EXPECT_TRUE(host::IsTemporaryFileName(stranded)) << stranded;
  EXPECT_EQ(std::filesystem::file_size(Host("Persist/" + stranded)), big.size());
  EXPECT_FALSE(host::DeleteStrandedTemporaryFile(R"(\Persist\state.xml)"));
  EXPECT_EQ(Error(), static_cast<DWORD>(ERROR_INVALID_NAME));
  // The same call was refused while the writer lived. The writer's death alone ends its hold;
  // nobody cleaned up for it.
  EXPECT_TRUE(host::DeleteStrandedTemporaryFile(R"(\Persist\)" + stranded));
  EXPECT_EQ(Entries(Host("Persist")), std::vector<std::string>{"state.xml"});
  EXPECT_EQ(ReadHost("Persist/state.xml"), "new");
  // The names of other files are not a temporary's.
  for (const char* name : {"state.xml", ".state.xml.tmp", ".state.xml.0123456789abcdef.tmp", "..0123456789abcdef._tmp_",
                           ".a.0123456789ABCDEF._tmp_", "a.0123456789abcdef._tmp_"})
    EXPECT_FALSE(host::IsTemporaryFileName(name)) << name;
  // Reads as ".", the target name "a", ".", 16 hex digits and "._tmp_". Among the names refused
  // above, one has an empty target name, one has upper-case digits and one lacks the leading dot.
  EXPECT_TRUE(host::IsTemporaryFileName(".a.0123456789abcdef._tmp_"));
}

TEST_P(SafeWriteTest, APowerCutLeavesTheOldOrTheNewContentAndTheNewOnceWritten) {
  MakeFolder("Persist");
  WriteHost("Persist/state.xml", "old");
  // Created after the old file is in place, so that "old" belongs to the starting state and not to
  // the recorded changes.
  host::testing::CPowerCutRecorder recorder(m_root);
  ASSERT_TRUE(host::WriteFileSafely(R"(\Persist\state.xml)", "new", 3));
  recorder.Mark();
  recorder.ForEachImage(Host("image"), [&](int marks) {
    std::ifstream in(Host("image/Persist/state.xml"), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // `marks` counts the Mark calls made before the cut. From 1 on the write had returned, so the
    // old content is no longer acceptable.
    if (marks) {
      EXPECT_EQ(content, "new");
    } else {
      EXPECT_TRUE(content == "old" || content == "new") << content;
    }
  });
  // Guards against an empty pass: without images the checks in the callback would not run at all.
  EXPECT_GE(recorder.ImageCount(), 2u);
}

TEST_F(FileSystemTest, APowerCutKeepsOnlyWhatWasSynced) {
  MakeFolder("Persist");
  WriteHost("Persist/moved", "m");
  host::testing::CPowerCutRecorder recorder(m_root);
  HANDLE file = CreateFile(R"(\Persist\made)", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "data", 4, &written, nullptr));
  recorder.Mark();  // 1: written, not synced
  ASSERT_TRUE(FlushFileBuffers(file));
  CloseHandle(file);
  recorder.Mark();  // 2: synced, its name not
  // Without MOVEFILE_WRITE_THROUGH the call makes no promise that the new name is on the disk,
  // which is what mark 3 needs.
  ASSERT_TRUE(MoveFileEx(R"(\Persist\moved)", R"(\Persist\renamed)", 0));
  recorder.Mark();  // 3: renamed, the folder not synced
  ASSERT_TRUE(host::WriteFileSafely(R"(\Persist\other)", "o", 1));
  recorder.Mark();  // 4: the safe write syncs the folder
  std::set<std::string> seen;
  recorder.ForEachImage(Host("image"), [&](int marks) {
    // Each image becomes a line such as "3: made renamed made=data": the marks passed, the sorted
    // names, then the contents of `made` if it is there. The set folds equal images into one.
    std::string image = std::to_string(marks) + ":";
    for (const std::string& name : Entries(Host("image/Persist"))) image += " " + name;
    if (Exists("image/Persist/made")) image += " made=" + ReadHost("image/Persist/made");
    seen.insert(image);
  });
  const std::string all = ::testing::PrintToString(seen);
  // Data not synced is not kept, data synced is.
  EXPECT_TRUE(seen.count("1: made moved made=")) << all;
  for (const std::string& image : seen) {
    // The first character is the mark count, a single digit here. From 2 on the data were flushed,
    // so wherever the name `made` survived, its data must have survived too.
    if (image[0] >= '2' && image.find("made=") != std::string::npos) {
      EXPECT_NE(image.find("made=data"), std::string::npos) << image;
    }
  }
  // Name changes whose folder was not synced may be lost, and may land in any order.
  EXPECT_TRUE(seen.count("3: moved")) << all;
  // Here the rename landed without the earlier creation of `made`; the line above has neither
  // change, the line below both.
  EXPECT_TRUE(seen.count("3: renamed")) << all;
  EXPECT_TRUE(seen.count("3: made renamed made=data")) << all;
  EXPECT_TRUE(seen.count("4: made other renamed made=data")) << all;
  // After the folder sync nothing is left pending, so a cut at mark 4 has just one possible
  // outcome.
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const std::string& image) { return image[0] == '4'; }), 1);
}

TEST_F(FileSystemTest, AFolderMadeIsOnTheDiskOnceTheCallReturns) {
  // Two ways to the same two levels: one call per folder, or a single call that fills in both and
  // accepts a trailing slash.
  const std::function<bool()> makers[] = {
      [] { return CreateDirectory(R"(\Made)", nullptr) && CreateDirectory(R"(\Made\Below)", nullptr); },
      [this] { return host::CreateHostFolderPath(Host("Made/Below/")); },
  };
  for (const auto& make : makers) {
    // Cleared before the recorder starts, so that the second maker really has to create the
    // folders and the removal is not part of the recording.
    std::filesystem::remove_all(Host("Made"));
    host::testing::CPowerCutRecorder recorder(m_root);
    ASSERT_TRUE(make());
    // The safe write syncs only the folder that holds the file. The file can be found after a cut
    // only if the makers had already synced Made into the root and Below into Made.
    ASSERT_TRUE(host::WriteFileSafely(R"(\Made\Below\file)", "x", 1));
    recorder.Mark();
    recorder.ForEachImage(Host("image"), [&](int marks) {
      EXPECT_TRUE(!marks || ReadHost("image/Made/Below/file") == "x");
    });
  }
  EXPECT_TRUE(host::CreateHostFolderPath(Host("Made")));
  WriteHost("file");
  // A plain file in the middle of the path cannot become a folder; the reason comes back in errno,
  // not as a Windows last error.
  EXPECT_FALSE(host::CreateHostFolderPath(Host("file/below")));
  EXPECT_EQ(errno, ENOTDIR);
}

// The generator turns the parameter into a readable suffix, so a failure shows which kind of
// temporary was in use.
INSTANTIATE_TEST_SUITE_P(Temporaries, SafeWriteTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Named" : "Unnamed"; });

}  // namespace
