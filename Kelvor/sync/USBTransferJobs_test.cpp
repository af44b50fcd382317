#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "Kelvor/sync/USBDataSyncThread.h"
#include "Kelvor/sync/testing/USBSyncFixture.h"

namespace USBDataSync {
namespace {

constexpr char kMachine[] = "Box/_Storage Card/Site Machine Data/Dozer 1";
constexpr char kAll[] = "Box/_Storage Card/Site Machine Data/All";

class USBTransferTest : public testing::CUSBSyncTest {
 protected:
  std::string Log() const { return ReadHost("Box/_Storage Card/USBSync.log"); }
  std::string M(const std::string& path) const { return std::string(kMachine) + "/" + path; }
  std::string A(const std::string& path) const { return std::string(kAll) + "/" + path; }
  // Names in a host folder that begin with the prefix.
  int CountStartingWith(const std::string& folder, const std::string& prefix) const {
    int count = 0;
    for (const auto& item : std::filesystem::directory_iterator(Host(folder)))
      if (item.path().filename().string().rfind(prefix, 0) == 0) ++count;
    return count;
  }
};

CSyncEntry Entry(const std::string& relative, bool folder, uint32_t flags = eFlagOnControlBox) {
  CSyncEntry entry;
  entry.m_strRelativePath = relative;
  entry.m_strName = relative.substr(relative.rfind('\\') == std::string::npos ? 0 : relative.rfind('\\') + 1);
  entry.m_bFolder = folder;
  entry.m_dwFlags = flags;
  return entry;
}

// What may go to the drive, what may come from it and what is production data.
TEST_F(USBTransferTest, TheThreeFilters) {
  WriteHost("Box/Site2/b.yvq", "design");
  WriteHost("Box/Site2/b.cfg", "config");
  WriteHost("Box/Site3/c.cfg", "config");
  const struct {
    const char* path;
    bool folder;
    bool toUSB, fromUSB, production;
  } cases[] = {
      {"Site1\\a.YVQ", false, true, true, false},
      {"x.zps", false, true, false, true},
      {"log_1.TXT", false, true, false, true},
      {"LOG_1.old", false, true, false, true},
      {"Points1.csv", false, true, false, true},
      {"Codes.txt", false, true, true, false},
      {"RemoteBase.txt", false, true, true, false},
      {"notes.txt", false, false, true, false},
      {"Site2\\b.cfg", false, true, true, false},
      {"Site3\\c.cfg", false, false, true, false},  // no design beside it
      {"a.exe", false, false, false, false},
      {"a.BAK", false, false, false, false},
      {"ftpsync.xml", false, false, false, false},
      {"shot.gif", false, true, false, true},
      {"Site1", true, true, true, false},
      {"_Disk\\x", true, false, false, false},
      {".Site1.part", true, false, false, false},
      {".Pass-Data", true, true, false, false},
      {".pass-data\\day1", true, true, false, true},
      {".USBData-Archive\\a", true, false, false, false},
  };
  for (const auto& c : cases) {
    const CSyncEntry entry = Entry(c.path, c.folder);
    EXPECT_EQ(IsTransferableToUSB(entry, "\\Box"), c.toUSB) << c.path;
    EXPECT_EQ(IsTransferableFromUSB(entry), c.fromUSB) << c.path;
    EXPECT_EQ(IsProductionData(entry), c.production) << c.path;
  }
}

TEST_F(USBTransferTest, CopyToTheDriveTakesTheMachinesFilesAndArchivesProductionData) {
  WriteHost("Box/Designs/Site1/Site1.yvq", "design");
  WriteHost("Box/Designs/Site1/Site1.cfg", "config");
  WriteHost("Box/Loose/Loose.cfg", "no design here");
  WriteHost("Box/Designs/Site1/Points.csv", "points");
  WriteHost("Box/.Pass-Data/Job1/p.zxq", "pass");
  WriteHost("Box/program.exe", "never");
  WriteHost("Box/_Disk/Disk.yvq", "never");
  WriteHost("Box/.USBData-Archive/old.zxq", "never");
  EXPECT_EQ(Run(eCopyToUSB), eTransferComplete);
  EXPECT_EQ(m_nLogRolls, 1);
  EXPECT_EQ(ReadHost(M("Designs/Site1/Site1.yvq")), "design");
  EXPECT_EQ(ReadHost(M("Designs/Site1/Site1.cfg")), "config");
  EXPECT_EQ(ReadHost(M("Designs/Site1/Points.csv")), "points");
  EXPECT_EQ(ReadHost(M(".Pass-Data/Job1/p.zxq")), "pass");
  for (const char* never : {"Loose/Loose.cfg", "program.exe", "_Disk", ".USBData-Archive"})
    EXPECT_FALSE(Exists(M(never)));
  EXPECT_TRUE(Exists(kAll));
  // Production data leaves the live folders for the archive.
  EXPECT_FALSE(Exists("Box/.Pass-Data/Job1/p.zxq"));
  EXPECT_EQ(ReadHost("Box/.USBData-Archive/.Pass-Data/Job1/p.zxq"), "pass");
  EXPECT_EQ(ReadHost("Box/.USBData-Archive/Designs/Site1/Points.csv"), "points");
  EXPECT_TRUE(Exists("Box/Designs/Site1/Site1.yvq"));
  EXPECT_NE(Log().find("Copied control box contents to USB storage device.  Transfer included the following files & "
                       "folders:\r\n"),
            std::string::npos);
  EXPECT_NE(Log().find("    Site1\r\n"), std::string::npos);

  // A second run with one file changed backs the drive's copy up and replaces it.
  WriteHost("Box/Designs/Site1/Site1.cfg", "config 2");
  EXPECT_EQ(Run(eCopyToUSB), eTransferComplete);
  EXPECT_EQ(ReadHost(M("Designs/Site1/Site1.cfg")), "config 2");
  EXPECT_EQ(CountStartingWith(M("Designs/Site1"), "Site1_"), 1);
  EXPECT_NE(Log().find("Site1.cfg, existing item backed up to \"Site1_"), std::string::npos);
}

TEST_F(USBTransferTest, ProductionDataWhoseCopyFailedStaysLive) {
  WriteHost("Box/.Pass-Data/Job1/a_good.zxq", "good");
  WriteHost("Box/.Pass-Data/Job1/bad.zxq", "bad");
  // The drive's folder turns into a file just before bad.zxq is copied: its copy fails.
  m_fnOnReply = [&](const CUSBMessage& reply) {
    if (reply.m_eType == eProgress && reply.m_strText.find("Copying:\n") != std::string::npos &&
        reply.m_strText.find("bad.zxq") != std::string::npos) {
      std::filesystem::remove_all(Host(M(".Pass-Data/Job1")));
      WriteHost(M(".Pass-Data/Job1"), "in the way");
    }
  };
  EXPECT_EQ(Run(eCopyToUSB), eTransferFailed);
  EXPECT_EQ(ReadHost("Box/.Pass-Data/Job1/bad.zxq"), "bad");
  EXPECT_FALSE(Exists("Box/.USBData-Archive/.Pass-Data/Job1/bad.zxq"));
  EXPECT_FALSE(Exists("Box/.Pass-Data/Job1/a_good.zxq"));
  EXPECT_EQ(ReadHost("Box/.USBData-Archive/.Pass-Data/Job1/a_good.zxq"), "good");
}

// Links on the drive named like the box's folders, pointing away from the drive: the copy
// follows none of them, and production data whose copy did not reach the drive stays live.
TEST_F(USBTransferTest, CopyToTheDriveFollowsNoLinkOnTheDrive) {
  struct SLinkCase {
    const char* m_szLink;    // made on the drive, pointing at "Elsewhere"
    const char* m_szCopied;  // a box file whose copy still reaches the drive
  };
  const SLinkCase cases[] = {
      {".Pass-Data", "Designs/Site1/Site1.yvq"},       // a folder of the machine's data
      {".Pass-Data/Job1", "Designs/Site1/Site1.yvq"},  // a folder below one
      {"", nullptr},                                   // the machine folder itself
  };
  for (const SLinkCase& c : cases) {
    SCOPED_TRACE(c.m_szLink);
    std::filesystem::remove_all(Host("Box"));
    std::filesystem::remove_all(Host("Elsewhere"));
    MakeFolder("Box/_Storage Card/Site Machine Data");
    MakeFolder("Elsewhere/Job1");
    WriteHost("Box/Designs/Site1/Site1.yvq", "design");
    WriteHost("Box/.Pass-Data/Job1/p.zxq", "pass");
    const std::string link = *c.m_szLink ? M(c.m_szLink) : std::string(kMachine);
    std::filesystem::create_directories(std::filesystem::path(Host(link)).parent_path());
    const std::string target = *c.m_szLink ? "Elsewhere" : "Elsewhere/Job1";
    std::filesystem::create_directory_symlink(Host(target), Host(link));

    EXPECT_EQ(Run(eCopyToUSB), eTransferFailed);
    int outside = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(Host("Elsewhere")))
      outside += item.is_regular_file() ? 1 : 0;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(ReadHost("Box/.Pass-Data/Job1/p.zxq"), "pass");
    EXPECT_FALSE(Exists("Box/.USBData-Archive/.Pass-Data/Job1/p.zxq"));
    if (c.m_szCopied) {
      EXPECT_EQ(ReadHost(M(c.m_szCopied)), "design");
    }
  }
}

TEST_F(USBTransferTest, CopyToTheDriveRefusesWithoutANameOrSpace) {
  WriteHost("Box/Site1/Site1.yvq", "design");
  m_strMachineName.clear();
  EXPECT_EQ(Run(eCopyToUSB), eMachineNameNotSet);
  EXPECT_FALSE(Exists("Box/_Storage Card/USBSync.log"));
  m_strMachineName = "Dozer 1";
  m_bSpace = false;
  EXPECT_EQ(Run(eCopyToUSB), eNoSpaceOnUSB);
  EXPECT_FALSE(Exists(kMachine));
  ASSERT_FALSE(m_vecSpaceAsked.empty());
  EXPECT_EQ(m_vecSpaceAsked.back().second, 6u);
}

TEST_F(USBTransferTest, UpdateTakesTheMachineFolderOverAllAndNeverBringsBackups) {
  WriteHost(M("Both/Both.yvq"), "machine");
  WriteHost(A("Both/Both.yvq"), "all");
  WriteHost(A("OnlyAll/OnlyAll.yvq"), "all");
  WriteHost(A("Site_20100302_1430.yvq"), "backup");
  WriteHost(A("tool.exe"), "never");
  WriteHost(A("LOG_1.txt"), "never");
  WriteHost(A(".Profile/p.profile"), "profile");
  EXPECT_EQ(Run(eUpdateFromUSB), eTransferComplete);
  EXPECT_EQ(ReadHost("Box/Both/Both.yvq"), "machine");
  EXPECT_EQ(ReadHost("Box/OnlyAll/OnlyAll.yvq"), "all");
  EXPECT_EQ(ReadHost("Box/.Profile/p.profile"), "profile");
  for (const char* never : {"Box/Site_20100302_1430.yvq", "Box/tool.exe", "Box/LOG_1.txt", "Box/.Both.part"})
    EXPECT_FALSE(Exists(never)) << never;
  EXPECT_NE(Log().find("Updated control box from USB storage device.  Transfer included the following files & "
                       "folders:\r\n"),
            std::string::npos);
}

TEST_F(USBTransferTest, AnUnchangedFolderIsLeftAloneAndAChangedOneIsRebuiltWhole) {
  WriteHost(A("Site1/Site1.yvq"), "d");
  WriteHost(A("Site1/Site1.cfg"), "c");
  ASSERT_EQ(Run(eUpdateFromUSB), eTransferComplete);
  m_vecReplies.clear();
  const size_t logSize = Log().size();
  ASSERT_EQ(Run(eUpdateFromUSB), eTransferComplete);
  for (const CUSBMessage& reply : m_vecReplies) {
    if (reply.m_eType == eProgress) {
      EXPECT_EQ(reply.m_strText.find("Copying"), std::string::npos) << reply.m_strText;
    }
  }
  EXPECT_EQ(Log().find("Site1", logSize), std::string::npos);

  // A changed file on the drive and an extra file on the box: the box's folder moves to its
  // backup name (keeping the extra file) and is rebuilt from the drive.
  WriteHost(A("Site1/Site1.cfg"), "c2");
  WriteHost("Box/Site1/extra.txt", "extra");
  ASSERT_EQ(Run(eUpdateFromUSB), eTransferComplete);
  EXPECT_EQ(ReadHost("Box/Site1/Site1.cfg"), "c2");
  EXPECT_FALSE(Exists("Box/Site1/extra.txt"));
  EXPECT_EQ(CountStartingWith("Box", "Site1_"), 1);
  for (const auto& item : std::filesystem::directory_iterator(Host("Box")))
    if (item.path().filename().string().rfind("Site1_", 0) == 0) {
      EXPECT_EQ(ReadHost("Box/" + item.path().filename().string() + "/extra.txt"), "extra");
    }
  const std::string log = Log();
  EXPECT_NE(log.find("  Site1, existing item backed up to \"Site1_"), std::string::npos);
  EXPECT_EQ(log.find("Site1.cfg", logSize), std::string::npos);
}

// Design folders one and two levels down: a second update with nothing changed leaves every
// tree alone, and a change deep in one rebuilds its top folder with the whole source tree.
TEST_F(USBTransferTest, NestedDesignFoldersAreLeftAloneOrRebuiltWithTheirWholeTree) {
  const char* const files[] = {"Designs/North/North.yvq", "Designs/North/North.cfg", "Designs/South/South.yvq",
                               "Site1/Surfaces/s.yvq"};
  for (const char* file : files) WriteHost(A(file), file);
  ASSERT_EQ(Run(eUpdateFromUSB), eTransferComplete);
  for (const char* file : files) EXPECT_EQ(ReadHost("Box/" + std::string(file)), file);
  // What never comes from the drive, deep in a box folder, changes nothing.
  WriteHost("Box/Designs/North/LOG_1.txt", "the box's own");
  const size_t logSize = Log().size();
  ASSERT_EQ(Run(eUpdateFromUSB), eTransferComplete);
  for (const char* file : files) EXPECT_EQ(ReadHost("Box/" + std::string(file)), file);
  EXPECT_EQ(CountStartingWith("Box", "Designs_"), 0);
  EXPECT_EQ(CountStartingWith("Box", "Site1_"), 0);
  EXPECT_EQ(Log().find("backed up", logSize), std::string::npos) << Log().substr(logSize);

  // One file changed two levels down, and a new one beside it: the top folder is rebuilt whole
  // and its old tree kept under the backup name.
  WriteHost(A("Designs/North/North.cfg"), "changed");
  WriteHost(A("Designs/South/New.yvq"), "new");
  ASSERT_EQ(Run(eUpdateFromUSB), eTransferComplete);
  for (const std::string file : files)
    EXPECT_EQ(ReadHost("Box/" + file), file == "Designs/North/North.cfg" ? "changed" : file);
  EXPECT_EQ(ReadHost("Box/Designs/South/New.yvq"), "new");
  ASSERT_EQ(CountStartingWith("Box", "Designs_"), 1);
  for (const auto& item : std::filesystem::directory_iterator(Host("Box")))
    if (item.path().filename().string().rfind("Designs_", 0) == 0) {
      EXPECT_EQ(ReadHost("Box/" + item.path().filename().string() + "/North/North.cfg"), "Designs/North/North.cfg");
    }
  EXPECT_EQ(CountStartingWith("Box", "Site1_"), 0);
}

TEST_F(USBTransferTest, TheTreeFromTheDriveMatchesItByContent) {
  WriteHost(A("Designs/North/North.yvq"), std::string(100000, 'n'));
  WriteHost(A("Designs/North/North.cfg"), "north");
  WriteHost(A("Designs/South/South.yvq"), "south \xC3\xA9");
  WriteHost(A("Codes.txt"), "codes");
  ASSERT_EQ(Run(eUpdateFromUSB), eTransferComplete);
  const std::string script = std::string(QUENRIX_TESTDATA_DIR) + "/usbsync/compare_trees.py";
  const std::string command = "python3 '" + script + "' '" + Host(kAll) + "' '" + Host("Box") +
                              "' --skip _Disk --skip '_Storage Card' > /dev/null";
  EXPECT_EQ(0, std::system(command.c_str()));
}

// The drive pulled (its folder removed) at one point after another during a transfer from it:
// the control box never holds a half-written file under a final name, and a design folder that
// was being replaced is still whole.
TEST_F(USBTransferTest, ThePulledDriveLeavesNothingHalfWritten) {
  for (int point = 1; point <= 10; ++point) {
    SCOPED_TRACE(point);
    std::filesystem::remove_all(Host("Box"));
    MakeFolder("Box/_Disk");
    WriteHost("Box/Site1/Site1.yvq", "old design");
    WriteHost("Box/Site1/Site1.cfg", "old config");
    for (int i = 0; i < 4; ++i) WriteHost(A("Site1/f" + std::to_string(i) + ".cfg"), std::string(5000, 'a' + i));
    WriteHost(A("Site1/Site1.yvq"), "new design");
    for (int i = 0; i < 4; ++i) WriteHost(A("New" + std::to_string(i) + "/n.yvq"), std::string(3000, 'n'));
    int copies = 0;
    m_fnOnReply = [&](const CUSBMessage& reply) {
      if (reply.m_eType == eProgress && reply.m_strText.find("Copying") != std::string::npos && ++copies == point)
        std::filesystem::remove_all(Host("Box/_Storage Card"));
    };
    const EUSBMessageType result = Run(eUpdateFromUSB);
    m_fnOnReply = nullptr;
    EXPECT_TRUE(result == eTransferFailed || result == eTransferComplete);
    // Site1 is the new folder whole, or the old one whole under its own name or its backup name.
    std::string oldFolder = "Box/Site1";
    if (!Exists("Box/Site1"))
      for (const auto& item : std::filesystem::directory_iterator(Host("Box")))
        if (item.path().filename().string().rfind("Site1_", 0) == 0)
          oldFolder = "Box/" + item.path().filename().string();
    const bool old = ReadHost(oldFolder + "/Site1.yvq") == "old design";
    if (old) {
      EXPECT_EQ(ReadHost(oldFolder + "/Site1.cfg"), "old config");
    } else {
      EXPECT_EQ(ReadHost("Box/Site1/Site1.yvq"), "new design");
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ReadHost("Box/Site1/f" + std::to_string(i) + ".cfg"), std::string(5000, 'a' + i));
    }
    for (int i = 0; i < 4; ++i) {
      const std::string file = "Box/New" + std::to_string(i) + "/n.yvq";
      if (Exists(file)) {
        EXPECT_EQ(ReadHost(file), std::string(3000, 'n'));
      }
    }
    for (const auto& item : std::filesystem::recursive_directory_iterator(Host("Box"))) {
      const std::string name = item.path().filename().string();
      EXPECT_FALSE(name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) << item.path();
      EXPECT_EQ(name.find("._tmp_"), std::string::npos) << item.path();
    }
  }
}

// A real FAT drive: its 2 s time stamps and its case folding. Needs root, mkfs.vfat and the
// kernel's vfat support for a loop mount; skips, saying which is missing, otherwise.
TEST_F(USBTransferTest, AFATDriveKeepsTwoSecondTimesAndFoldsCase) {
  const std::string image = Host("drive.img");
  const std::string mountPoint = Host("Box/_Storage Card");
  if (geteuid() != 0) GTEST_SKIP() << "the FAT image test needs root for its loop mount";
  if (std::system(("truncate -s 40M '" + image + "' && mkfs.vfat -F 32 '" + image + "' > /dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "the FAT image test needs mkfs.vfat (dosfstools)";
  if (std::system(("mount -o loop '" + image + "' '" + mountPoint + "' > /dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "this machine cannot mount a FAT image through a loop device (no vfat support in the kernel "
                    "or no loop devices)";
  struct CUnmount {
    std::string m_strPoint;
    ~CUnmount() { (void)std::system(("umount '" + m_strPoint + "' > /dev/null 2>&1").c_str()); }
  } unmount{mountPoint};
  WriteHost("Box/Site1/Site1.yvq", "design");
  WriteHost("Box/Site1/Site1.cfg", "config");
  SetTime("Box/Site1/Site1.yvq", 1700000001);  // odd: FAT keeps it as an even second
  ASSERT_EQ(Run(eCopyToUSB), eTransferComplete);
  EXPECT_EQ(ReadHost(M("Site1/Site1.yvq")), "design");
  m_vecReplies.clear();
  // Nothing differs for either direction, though the drive's times are rounded.
  ASSERT_EQ(Run(eCopyToUSB), eTransferComplete);
  ASSERT_EQ(Run(eUpdateFromUSB), eTransferComplete);
  for (const CUSBMessage& reply : m_vecReplies) {
    if (reply.m_eType == eProgress) {
      EXPECT_EQ(reply.m_strText.find("Copying"), std::string::npos) << reply.m_strText;
    }
  }
  // The drive folds case: a folder spelt otherwise on the box is the same folder.
  std::filesystem::rename(Host(M("Site1")), Host(M("SITE1")));
  ASSERT_EQ(Run(eUpdateFromUSB), eTransferComplete);
  EXPECT_TRUE(Exists("Box/Site1/Site1.yvq"));
  EXPECT_FALSE(Exists("Box/SITE1"));
}

}  // namespace
}  // namespace USBDataSync
