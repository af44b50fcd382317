#include "SharedLib/file/SafeFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "SharedLib/file/FileSystemTidier.h"
#include "SharedLib/file/SafeAppendFile.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/file/testing/PowerCut.h"
#include "host/file/testing/TempRoot.h"

namespace {

// Logs of some size, so that a stranded copy shows.
const std::string kFirstLog = std::string(200000, 'f') + "\n";
const std::string kSecondLog = "second\n";

std::vector<std::string> Entries(const std::string& hostFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(hostFolder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

class SafeFileTest : public host::testing::CTempRootTest {
 protected:
  // After the tidier: no data of the source lost, the append done once reported, and nothing left
  // but the two logs.
  void ExpectAppendResolved(const std::string& folder, bool reported, const std::string& where) const {
    const std::string main = ReadHost(folder + "/main.log");
    const std::string joined = kFirstLog + kSecondLog;
    if (Exists(folder + "/part.log")) {
      EXPECT_EQ(ReadHost(folder + "/part.log"), kSecondLog) << where;
      EXPECT_TRUE(main == kFirstLog || main == joined) << where << ": " << main.size() << " bytes";
    } else {
      EXPECT_EQ(main.size(), joined.size()) << where << ": the source's data is lost";
      EXPECT_TRUE(main == joined) << where;
    }
    EXPECT_TRUE(!reported || main == joined) << where << ": the append was reported done";
    for (const std::string& name : Entries(Host(folder)))
      EXPECT_TRUE(name == "main.log" || name == "part.log") << where << ": " << name << " left";
  }

  static bool WriteThrough(const char* path, const std::string& content, unsigned lockFlags = 0) {
    CSafeFile file(4096);
    if (!file.OpenSafely(path, CFileCE::modeCreate | CFileCE::modeWrite, lockFlags)) return false;
    // In two halves, so that a crash can fall between them.
    const UINT half = static_cast<UINT>(content.size() / 2);
    file.Write(content.data(), half);
    ReachSafeFileStep("write");
    file.Write(content.data() + half, static_cast<UINT>(content.size() - half));
    ReachSafeFileStep("write");
    return file.Close();
  }
};

TEST_F(SafeFileTest, AWriteReachesTheTargetNameOnlyWhenClosedAndTheOldContentStaysUntilThen) {
  WriteHost("settings.xml", "old");
  for (unsigned flags : {0u, CFileLock::kCopyTarget, CFileLock::kReserveTarget}) {
    CSafeFile file(4096);
    ASSERT_TRUE(file.OpenSafely("\\settings.xml", CFileCE::modeCreate | CFileCE::modeWrite, flags));
    ASSERT_TRUE(file.Write("new content", 11));
    EXPECT_EQ(ReadHost("settings.xml"), "old") << flags;
    EXPECT_EQ(ReadHost("settings.xml._part_"), "new content");
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadHost("settings.xml"), "new content");
    EXPECT_FALSE(Exists("settings.xml._part_"));
    WriteHost("settings.xml", "old");
  }
  // Reserving a free name holds it with an empty placeholder while the write runs.
  CSafeFile fresh(4096);
  ASSERT_TRUE(fresh.OpenSafely("\\fresh.txt", CFileCE::modeCreate | CFileCE::modeWrite, CFileLock::kReserveTarget));
  EXPECT_TRUE(Exists("fresh.txt"));
  EXPECT_EQ(ReadHost("fresh.txt"), "");
  fresh.Write("x", 1);
  EXPECT_TRUE(fresh.Close());
  EXPECT_EQ(ReadHost("fresh.txt"), "x");
}

TEST_F(SafeFileTest, ReadingOpensTheTargetAndFailedOpensOrWritesLeaveTheTargetAsItWas) {
  WriteHost("design.dxf", "data");
  CSafeFile reader(4096);
  ASSERT_TRUE(reader.OpenSafely("\\design.dxf", CFileCE::modeRead));
  EXPECT_FALSE(Exists("design.dxf._part_"));
  EXPECT_TRUE(reader.Close());
  CSafeFile both(4096);
  EXPECT_FALSE(both.OpenSafely("\\design.dxf", CFileCE::modeReadWrite));
  EXPECT_EQ(ReadHost("design.dxf"), "data");

  MakeFolder("design.dxf._part_");
  CSafeFile blocked(4096);
  EXPECT_FALSE(blocked.OpenSafely("\\design.dxf", CFileCE::modeCreate | CFileCE::modeWrite));
  blocked.Close();
  EXPECT_EQ(ReadHost("design.dxf"), "data");
  std::filesystem::remove(Host("design.dxf._part_"));

  // A write that failed is not committed.
  CSafeFile failing(4096);
  ASSERT_TRUE(failing.OpenSafely("\\design.dxf", CFileCE::modeCreate | CFileCE::modeWrite));
  failing.Write("partial", 7);
  failing.MarkWriteFailed();
  EXPECT_FALSE(failing.Close());
  EXPECT_EQ(ReadHost("design.dxf"), "data");
  EXPECT_FALSE(Exists("design.dxf._part_"));
}

TEST_F(SafeFileTest, TheTidierDiscardsWorkingFilesAndRestoresBackupsThroughTheTree) {
  WriteHost("_Disk/a.txt._part_", "partial");
  ASSERT_TRUE(CSafeFileHandler("\\_Disk\\a.txt", false).ReserveTarget());
  WriteHost("_Disk/g.txt._part_", "partial");
  WriteHost("_Disk/g.txt", "");  // written empty and committed, not a placeholder
  WriteHost("_Disk/b.txt._part_", "partial");
  WriteHost("_Disk/b.txt", "kept");
  WriteHost("_Disk/c.log._backup_", "before");
  WriteHost("_Disk/c.log", "before+half");
  WriteHost("_Disk/x/y/z/d.bin._part_", "deep");
  WriteHost("_Disk/x/e.log._backup_", "restored");
  WriteHost("_Disk/f.txt._PART_", "left");
  CQM_FileSystemTidier tidier("\\_Disk");
  EXPECT_FALSE(Exists("_Disk/a.txt"));
  EXPECT_FALSE(Exists("_Disk/a.txt._part_"));
  EXPECT_TRUE(Exists("_Disk/g.txt"));
  EXPECT_FALSE(Exists("_Disk/g.txt._part_"));
  EXPECT_EQ(ReadHost("_Disk/b.txt"), "kept");
  EXPECT_FALSE(Exists("_Disk/b.txt._part_"));
  EXPECT_EQ(ReadHost("_Disk/c.log"), "before");
  EXPECT_FALSE(Exists("_Disk/c.log._backup_"));
  EXPECT_FALSE(Exists("_Disk/x/y/z/d.bin._part_"));
  EXPECT_EQ(ReadHost("_Disk/x/e.log"), "restored");
  EXPECT_TRUE(Exists("_Disk/f.txt._PART_"));  // the suffix test keeps the case
}

TEST_F(SafeFileTest, SafeAppendJoinsTheFilesAndAMissingSourceChangesNothing) {
  WriteHost("log/main.log", "one\n");
  WriteHost("log/new.log", "two\n");
  EXPECT_TRUE(SafeAppendFile("\\log\\new.log", "\\log\\main.log"));
  EXPECT_EQ(ReadHost("log/main.log"), "one\ntwo\n");
  EXPECT_FALSE(Exists("log/new.log"));
  EXPECT_FALSE(Exists("log/main.log._backup_"));
  EXPECT_FALSE(SafeAppendFile("\\log\\new.log", "\\log\\main.log"));
  EXPECT_EQ(ReadHost("log/main.log"), "one\ntwo\n");
  EXPECT_FALSE(Exists("log/main.log._backup_"));
  EXPECT_FALSE(Exists("log/new.log"));
}

namespace {

int g_killAtStep = -1;
int g_stepsSeen = 0;
void KillAtStep(const char*) {
  if (g_stepsSeen++ == g_killAtStep) raise(SIGKILL);
}

// Kills the process at its n-th change to the disk, as the host's file calls report them.
class CKillAtChange final : public host::IFileChangeObserver {
 public:
  explicit CKillAtChange(int change) : m_nChange(change) {}
  void OnFileCreated(const std::string&) override { Count(); }
  void OnUnnamedFileCreated(int) override { Count(); }
  void OnFileSynced(int) override { Count(); }
  void OnLinked(const std::string&) override { Count(); }
  void OnRenamed(const std::string&, const std::string&) override { Count(); }
  void OnUnlinked(const std::string&) override { Count(); }
  void OnFolderCreated(const std::string&) override { Count(); }
  void OnFolderRemoved(const std::string&) override { Count(); }
  void OnFolderSynced(const std::string&) override { Count(); }

 private:
  void Count() {
    if (m_nSeen++ == m_nChange) raise(SIGKILL);
  }
  const int m_nChange;
  int m_nSeen = 0;
};

// Runs `work` in a child process after `arm` has set up its killing; true when it was killed
// (false once the work ran through before reaching the point it was to be killed at).
template <class Arm, class Work>
bool KilledInChild(Arm arm, Work work) {
  const pid_t child = fork();
  if (child == 0) {
    arm();
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Killed at the n-th step of a safe write or append.
template <class Work>
bool KilledAt(int step, Work work) {
  return KilledInChild(
      [step] {
        g_killAtStep = step;
        g_stepsSeen = 0;
        SetSafeFileStepHook(&KillAtStep);
      },
      work);
}

// Killed at the n-th change to the disk.
template <class Work>
bool KilledAtChange(int change, Work work) {
  return KilledInChild(
      [change] {
        static CKillAtChange killer(change);
        host::SetFileChangeObserver(&killer);
      },
      work);
}


}  // namespace

TEST_F(SafeFileTest, AKillAtAnyStepOfASafeWriteLeavesTheOldOrTheNewContentAfterTheTidier) {
  const std::string fresh(5000, 'n');
  // The old content: a file, a file written empty, none.
  const std::optional<std::string> olds[] = {std::string("old content"), std::string(), std::nullopt};
  for (unsigned flags : {0u, CFileLock::kCopyTarget, CFileLock::kReserveTarget}) {
    for (const std::optional<std::string>& old : olds) {
      int step = 0;
      for (;; ++step) {
        std::filesystem::remove(Host("_Disk/data.bin"));
        if (old) WriteHost("_Disk/data.bin", *old);
        const bool killed = KilledAt(step, [&] { WriteThrough("\\_Disk\\data.bin", fresh, flags); });
        // A kill between the reserve and the working file's making leaves only the placeholder,
        // which the tidier does not look for.
        const bool placeholderAlone = !Exists("_Disk/data.bin._part_") && IsPlaceholder("\\_Disk\\data.bin");
        CQM_FileSystemTidier tidier("\\_Disk");
        const std::string where = "flags " + std::to_string(flags) + " old '" + old.value_or("(none)") + "' step " +
                                  std::to_string(step);
        if (Exists("_Disk/data.bin")) {
          const std::string now = ReadHost("_Disk/data.bin");
          EXPECT_TRUE(now == old || now == fresh || placeholderAlone) << where << ": " << now;
        } else {
          EXPECT_FALSE(old) << where << ": the committed file is gone";
        }
        EXPECT_FALSE(Exists("_Disk/data.bin._part_")) << where;
        if (!killed) break;
      }
      EXPECT_GE(step, 4) << flags;
    }
  }
}

TEST_F(SafeFileTest, AKillAtAnyStepOfASafeAppendLosesNoData) {
  int step = 0;
  for (;; ++step) {
    WriteHost("_Disk/main.log", "first\n");
    WriteHost("_Disk/part.log", "second\n");
    const bool killed = KilledAt(step, [] { SafeAppendFile("\\_Disk\\part.log", "\\_Disk\\main.log"); });
    CQM_FileSystemTidier tidier("\\_Disk");
    const std::string main = ReadHost("_Disk/main.log");
    const bool sourceLeft = Exists("_Disk/part.log");
    if (sourceLeft) {
      EXPECT_EQ(ReadHost("_Disk/part.log"), "second\n") << step;
      EXPECT_TRUE(main == "first\n" || main == "first\nsecond\n") << step << ": " << main;
    } else {
      EXPECT_EQ(main, "first\nsecond\n") << step;
    }
    EXPECT_FALSE(Exists("_Disk/main.log._backup_"));
    if (!killed) break;
  }
  EXPECT_GE(step, 4);
}

TEST_F(SafeFileTest, AKillAtAnyChangeToTheDiskDuringASafeAppendLeavesNothingTheTidierDoesNotResolve) {
  for (bool named : {false, true}) {
    host::ForceNamedTemporaryFiles(named);
    int change = 0;
    for (;; ++change) {
      std::filesystem::remove_all(Host("_Disk"));
      WriteHost("_Disk/main.log", kFirstLog);
      WriteHost("_Disk/part.log", kSecondLog);
      const bool killed = KilledAtChange(change, [] { SafeAppendFile("\\_Disk\\part.log", "\\_Disk\\main.log"); });
      CQM_FileSystemTidier tidier("\\_Disk");
      ExpectAppendResolved("_Disk", !killed,
                           std::string(named ? "named" : "unnamed") + " change " + std::to_string(change));
      if (!killed) break;
    }
    EXPECT_GE(change, 6);
  }
  host::ForceNamedTemporaryFiles(false);
}

TEST_F(SafeFileTest, APowerCutAtAnyMomentOfASafeAppendLosesNoData) {
  for (bool named : {false, true}) {
    host::ForceNamedTemporaryFiles(named);
    std::filesystem::remove_all(Host("_Disk"));
    WriteHost("_Disk/main.log", kFirstLog);
    WriteHost("_Disk/part.log", kSecondLog);
    host::testing::CPowerCutRecorder recorder(m_root);
    ASSERT_TRUE(SafeAppendFile("\\_Disk\\part.log", "\\_Disk\\main.log"));
    recorder.Mark();
    recorder.ForEachImage(Host("image"), [&](int marks) {
      host::SetSystemRoot(Host("image"));
      CQM_FileSystemTidier tidier("\\_Disk");
      host::SetSystemRoot(m_root);
      ExpectAppendResolved("image/_Disk", marks > 0, named ? "named" : "unnamed");
    });
    EXPECT_GE(recorder.ImageCount(), 4u);
  }
  host::ForceNamedTemporaryFiles(false);
}

TEST_F(SafeFileTest, TheSweepDeletesOnlyStrandedTemporariesThroughTheTree) {
  const std::string stranded = ".status.txt.0123456789abcdef._tmp_";
  WriteHost("Kelvor/" + stranded, std::string(100000, 's'));
  WriteHost("Kelvor/Logs/deep/" + stranded, "deep");
  WriteHost("Kelvor/.live.txt.fedcba9876543210._tmp_", "being written");
  WriteHost("Kelvor/.status.txt.0123._tmp_", "too few digits: not ours");
  WriteHost("Kelvor/a.txt._part_", "the tidier's, not the sweep's");
  WriteHost("Kelvor/status.txt", "kept");
  // A writer that still lives holds its temporary locked.
  const int live = open(Host("Kelvor/.live.txt.fedcba9876543210._tmp_").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);

  CQM_StrandedTemporarySweep sweep("\\Kelvor");
  close(live);

  EXPECT_EQ(Entries(Host("Kelvor")),
            (std::vector<std::string>{".live.txt.fedcba9876543210._tmp_", ".status.txt.0123._tmp_", "Logs", "a.txt._part_",
                                      "status.txt"}));
  EXPECT_TRUE(Entries(Host("Kelvor/Logs/deep")).empty());
}
