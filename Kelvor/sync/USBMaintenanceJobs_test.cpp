/*
 * Runs backup, restore, erase, reset and archive trim through the fixture and compares the result
 * codes with the files left on the host's disk. Requests name paths as the program does
 * ("\Box\..."), while the checks use the host's form ("Box/...") for the same places. The drive is
 * a folder inside the control box, so a backup or an erase also has to leave the drive's own
 * contents alone. The fixture's switches for free space, archive limit and replies bring about the
 * failures.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Kelvor/sync/USBDataSyncThread.h"
#include "Kelvor/sync/testing/USBSyncFixture.h"

namespace USBDataSync {
namespace {

// Made from the fixture's machine name "Dozer 1" and its time stamp. The stamp does not move
// between two runs, which is what lets a test ask for a second backup in the same second.
constexpr char kBackup[] = "Box/_Storage Card/Site Machine Data/Backup_Dozer 1_20260301_101500";
constexpr char kBackupPart[] = "Box/_Storage Card/Site Machine Data/.Backup_Dozer 1_20260301_101500.part";

class USBMaintenanceTest : public testing::CUSBSyncTest {
 protected:
  std::string Log() const { return ReadHost("Box/_Storage Card/USBSync.log"); }
};

TEST_F(USBMaintenanceTest, ABackupCopiesAllButTheUnderscoreFoldersAndRefusesASecondOneInTheSameSecond) {
  WriteHost("Box/Site1/Site1.yvq", "design");
  WriteHost("Box/LOG_1.txt", "log");
  WriteHost("Box/_Disk/disk.txt", "disk");
  EXPECT_EQ(Run(eBackupControlBox), eTransferComplete);
  const std::string backup = kBackup;
  EXPECT_EQ(ReadHost(backup + "/Site1/Site1.yvq"), "design");
  EXPECT_EQ(ReadHost(backup + "/LOG_1.txt"), "log");
  EXPECT_EQ(ReadHost(backup + "/Backup_Dozer 1_20260301_101500.dsp"), "display");
  EXPECT_EQ(ReadHost(backup + "/Backup_Dozer 1_20260301_101500.mch"), "machine");
  // The drive lies under "_Storage Card", so this folder in the backup would mean that the backup
  // had copied itself.
  EXPECT_FALSE(Exists(backup + "/_Disk"));
  EXPECT_FALSE(Exists(backup + "/_Storage Card"));
  EXPECT_FALSE(Exists(kBackupPart));
  EXPECT_NE(Log().find("Backed up control box contents to \"\\Box\\_Storage Card\\Site Machine Data\\Backup_Dozer "
                       "1_20260301_101500\""),
            std::string::npos);
  EXPECT_EQ(Run(eBackupControlBox), eBackupAlreadyExists);
}

TEST_F(USBMaintenanceTest, AResetWithoutRoomOnTheDriveErasesNothing) {
  WriteHost("Box/Site1/Site1.yvq", "design");
  m_bSpace = false;
  // The reset hands on the backup's own result, which shows that it stopped there and did not
  // reach the erase.
  EXPECT_EQ(Run(eResetFromUSB), eNoSpaceOnUSB);
  EXPECT_TRUE(Exists("Box/Site1/Site1.yvq"));
  // The refused backup leaves its temporary folder for the next clean-up.
  EXPECT_TRUE(Exists(kBackupPart));
  EXPECT_EQ(Run(eRemovePartialTransfers), eTransferComplete);
  EXPECT_FALSE(Exists(kBackupPart));
}

TEST_F(USBMaintenanceTest, AResetBacksUpErasesAndRefills) {
  WriteHost("Box/Old/Old.yvq", "old");
  // Placed in "All", one of the drive's folders that the refill reads. The old design must end up
  // in the backup and this one in the box.
  WriteHost("Box/_Storage Card/Site Machine Data/All/New/New.yvq", "new");
  EXPECT_EQ(Run(eResetFromUSB), eTransferComplete);
  EXPECT_EQ(ReadHost(std::string(kBackup) + "/Old/Old.yvq"), "old");
  EXPECT_FALSE(Exists("Box/Old"));
  EXPECT_EQ(ReadHost("Box/New/New.yvq"), "new");
  EXPECT_NE(Log().find("Reset control box contents from USB storage device."), std::string::npos);
}

TEST_F(USBMaintenanceTest, RestoreNeedsAnEmptyControlBoxAndReportsFailures) {
  const std::string folder = "\\Box\\_Storage Card\\Site Machine Data\\Backup_Dozer 1_1";
  WriteHost("Box/_Storage Card/Site Machine Data/Backup_Dozer 1_1/Site1/Site1.yvq", "design");
  WriteHost("Box/LOG_20260101.txt", "log");
  WriteHost("Box/Extra/Extra.yvq", "extra");
  // "Extra" alone causes the refusal: the log and the underscore folders do not count as contents.
  EXPECT_EQ(Run(eRestoreControlBox, folder), eControlBoxNotEmpty);
  EXPECT_EQ(Run(eEraseControlBox), eTransferComplete);
  EXPECT_FALSE(Exists("Box/Extra"));
  EXPECT_TRUE(Exists("Box/_Disk"));
  EXPECT_TRUE(Exists("Box/_Storage Card/Site Machine Data"));
  // Puts a program log back after the erase, so the restore that succeeds below does so with one
  // present.
  WriteHost("Box/LOG_20260101.txt", "log");
  m_bSpace = false;
  EXPECT_EQ(Run(eRestoreControlBox, folder), eNoSpaceOnControlBox);
  m_bSpace = true;
  EXPECT_EQ(Run(eRestoreControlBox, folder), eTransferComplete);
  EXPECT_EQ(ReadHost("Box/Site1/Site1.yvq"), "design");
  EXPECT_NE(Log().find("Restored control box contents from \"" + folder + "\""), std::string::npos);
  EXPECT_NE(Log().find("Erased control box contents"), std::string::npos);
  // Only a folder on the drive is restored from.
  std::filesystem::remove_all(Host("Box/Site1"));
  std::filesystem::remove(Host("Box/LOG_20260101.txt"));
  // The box was emptied first because the check for contents comes before the check of the folder
  // and would have answered eControlBoxNotEmpty. Here the "\.." in the path is what gets it
  // refused.
  EXPECT_EQ(Run(eRestoreControlBox, "\\Box\\_Storage Card\\..\\..\\Elsewhere"), eTransferFailed);
}

// Links on the drive pointing at a folder elsewhere: every job that reads or writes the drive's
// folders refuses them, writes nothing outside the drive, and reports the failure.
TEST_F(USBMaintenanceTest, TheJobsRefuseLinksOnTheDrive) {
  struct SLinkCase {
    const char* m_szLink;  // below the drive's "Site Machine Data"; empty: that folder itself
    EUSBMessageType m_eJob;
    const char* m_szText;
  };
  const std::string backupFolder = "\\Box\\_Storage Card\\Site Machine Data\\Backup_Dozer 1_1";
  const SLinkCase cases[] = {
      {"", eBackupControlBox, ""},     {"", eResetFromUSB, ""},
      {"All", eUpdateFromUSB, ""},     {"All", eResetFromUSB, ""},
      {"Dozer 1", eUpdateFromUSB, ""}, {"Backup_Dozer 1_1", eRestoreControlBox, backupFolder.c_str()},
  };
  // Each case starts from a new box and a new outside folder, so what one job did cannot hide or
  // cause a failure in the next.
  for (const SLinkCase& c : cases) {
    SCOPED_TRACE(std::string(c.m_szLink) + " job " + std::to_string(c.m_eJob));
    std::filesystem::remove_all(Host("Box"));
    std::filesystem::remove_all(Host("Elsewhere"));
    MakeFolder("Box/_Disk");
    MakeFolder("Box/_Storage Card");
    // A restore needs an empty box to get as far as the link check, so it gets no design.
    if (c.m_eJob != eRestoreControlBox) WriteHost("Box/Site1/Site1.yvq", "box design");
    WriteHost("Elsewhere/Outside/Outside.yvq", "outside");
    const std::string link = std::string("Box/_Storage Card/Site Machine Data") + (*c.m_szLink ? "/" : "") + c.m_szLink;
    // Only the parent is made, as the link itself must take the last name. With an empty m_szLink
    // that parent is the drive folder and "Site Machine Data" becomes the link.
    std::filesystem::create_directories(std::filesystem::path(Host(link)).parent_path());
    std::filesystem::create_directory_symlink(Host("Elsewhere"), Host(link));

    EXPECT_EQ(Run(c.m_eJob, c.m_szText), eTransferFailed);
    // One file was put there at the start, so a count of 2 or more would show that a job had
    // written through the link.
    int outside = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(Host("Elsewhere")))
      outside += item.is_regular_file() ? 1 : 0;
    EXPECT_EQ(outside, 1);  // only its own file
    // The other direction: a transfer that read through the link would have brought this folder
    // into the box.
    EXPECT_FALSE(Exists("Box/Outside"));
    if (c.m_eJob != eRestoreControlBox) {
      // Matters most for the reset, which must refuse before its erase and not after it.
      EXPECT_EQ(ReadHost("Box/Site1/Site1.yvq"), "box design");
    }
  }
}

TEST_F(USBMaintenanceTest, ARestoreWhoseCopyFailsReportsTheFailure) {
  const std::string folder = "\\Box\\_Storage Card\\Site Machine Data\\Backup_Dozer 1_1";
  WriteHost("Box/_Storage Card/Site Machine Data/Backup_Dozer 1_1/Site1/Site1.yvq", "design");
  // Removes the source file on the progress line about copying, after the scan has listed it. The
  // copy then fails on a file the inventory still holds, which the restore must report.
  m_fnOnReply = [&](const CUSBMessage& reply) {
    if (reply.m_eType == eProgress && reply.m_strText.find("Copying") != std::string::npos) {
      std::filesystem::remove(Host("Box/_Storage Card/Site Machine Data/Backup_Dozer 1_1/Site1/Site1.yvq"));
    }
  };
  EXPECT_EQ(Run(eRestoreControlBox, folder), eTransferFailed);
}

TEST_F(USBMaintenanceTest, TheArchiveTrimKeepsTheNewestFilesUpToTheLimit) {
  struct CCase {
    int32_t m_nLimit;
    std::vector<bool> m_vecKept;  // newest, middle, oldest
  };
  // Three files of 10 bytes add up to 10, 20 and 30, newest first, and the one that reaches the
  // limit is kept. So 1 keeps one file, 15 keeps two and 25 all three; 0 keeps none and -1 trims
  // nothing.
  for (const CCase& c : {CCase{1, {true, false, false}}, CCase{0, {false, false, false}}, CCase{-1, {true, true, true}},
                         CCase{25, {true, true, true}}, CCase{15, {true, true, false}}}) {
    SCOPED_TRACE(c.m_nLimit);
    std::filesystem::remove_all(Host("Box/.USBData-Archive"));
    // An old folder holding a new file keeps it: files are trimmed, not folders.
    WriteHost("Box/.USBData-Archive/Old/newest.zxq", std::string(10, 'a'));
    WriteHost("Box/.USBData-Archive/middle.zxq", std::string(10, 'b'));
    WriteHost("Box/.USBData-Archive/Deep/Er/oldest.zxq", std::string(10, 'c'));
    SetTime("Box/.USBData-Archive/Old/newest.zxq", 1700000300);
    SetTime("Box/.USBData-Archive/middle.zxq", 1700000200);
    SetTime("Box/.USBData-Archive/Deep/Er/oldest.zxq", 1700000100);
    // Makes the folder older than every file, to show that its own time plays no part. It is set
    // after the writing because creating a file in a folder renews the folder's time.
    SetTime("Box/.USBData-Archive/Old", 1000000000);
    m_nArchiveLimit = c.m_nLimit;
    EXPECT_EQ(Run(eTrimArchive), eTransferComplete);
    EXPECT_EQ(Exists("Box/.USBData-Archive/Old/newest.zxq"), c.m_vecKept[0]);
    EXPECT_EQ(Exists("Box/.USBData-Archive/middle.zxq"), c.m_vecKept[1]);
    EXPECT_EQ(Exists("Box/.USBData-Archive/Deep/Er/oldest.zxq"), c.m_vecKept[2]);
    // Emptied folders go.
    EXPECT_EQ(Exists("Box/.USBData-Archive/Deep"), c.m_vecKept[2]);
  }
}

}  // namespace
}  // namespace USBDataSync
