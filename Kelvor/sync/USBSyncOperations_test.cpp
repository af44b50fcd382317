/*
 * Runs copying, deletion, archiving and backup on real files below a test root and checks what is
 * left on disk. A test writes its files, scans a root into an inventory, sets by hand the flags
 * that a transfer job would set, and then calls one operation. The inventory is a snapshot, so
 * some tests change the files after the scan to make a copy fail. Operations take backslash paths
 * such as "\\Dst", while the helpers that read and write files take "Dst/...".
 */
#include "Kelvor/sync/USBSyncOperations.h"

#include <gtest/gtest.h>

#include "Kelvor/sync/testing/USBSyncFixture.h"
#include "SharedLib/testing/PublishedMessages.h"

namespace USBDataSync {
namespace {

class USBSyncOperationsTest : public testing::CUSBSyncTest {
 protected:
  // The flags given here end up on the entries found, so a later call with the same mask selects
  // them: the tests scan with 1 and copy with mask 1.
  CSyncInventory Scan(const std::string& root, uint32_t flags) {
    CSyncInventory inventory;
    ScanFolder(m_job, root, {}, inventory, false, flags);
    return inventory;
  }
  // The bits are added, not assigned. Overwriting them would lose the scan's own bit, and mask 1
  // would then select nothing.
  void Mark(CSyncInventory& inventory, uint32_t flags) {
    for (auto& [path, entry] : inventory) entry.m_dwFlags |= flags;
  }
  CUSBJob m_job{Request(eCopyToUSB)};
};

TEST_F(USBSyncOperationsTest, AFileReplacedThroughItsPartFileKeepsTheOldOneWhenTheCopyFails) {
  WriteHost("Src/Site1.cfg", "new");
  WriteHost("Dst/Site1.cfg", "old");
  CSyncInventory inventory = Scan("\\Src", 1);
  Mark(inventory, eFlagReplaceViaTemporary);
  int done = 0;
  EXPECT_EQ(0, CopyEntries(m_job, done, 1, "\\Src", "\\Dst", inventory, 1));
  EXPECT_EQ(ReadHost("Dst/Site1.cfg"), "new");
  EXPECT_FALSE(Exists("Dst/Site1.cfg.part"));
  EXPECT_EQ(done, 1);

  // The source goes missing: the copy fails and the old file stays as it was.
  WriteHost("Dst/Site1.cfg", "old");
  // The entry stays in the inventory although its file is gone, so the copy is still tried and
  // fails.
  std::filesystem::remove(Host("Src/Site1.cfg"));
  EXPECT_EQ(1, CopyEntries(m_job, done, 2, "\\Src", "\\Dst", inventory, 1));
  EXPECT_EQ(ReadHost("Dst/Site1.cfg"), "old");
  // The failure must also be readable on the entry, not only in the returned number: CopyToUSB
  // uses this flag to keep production data whose copy failed out of the archive.
  EXPECT_TRUE(inventory.find("Site1.cfg")->second.Has(eFlagCopyFailed));
}

TEST_F(USBSyncOperationsTest, AFolderIsBuiltUnderItsTemporaryNameAndPutInPlaceWhole) {
  WriteHost("Src/Site1/a.yvq", "a");
  WriteHost("Src/Site1/b.cfg", "b");
  WriteHost("Src/Site1/c.cfg", "c");
  // "Site10" begins with the text "Site1" but does not lie below it, so a plain prefix comparison
  // would put d.cfg into the wrong temporary folder.
  WriteHost("Src/Site10/d.cfg", "d");
  CSyncInventory inventory = Scan("\\Src", 1);
  inventory.find("Site1")->second.m_dwFlags |= eFlagReplaceViaTemporary;
  inventory.find("Site10")->second.m_dwFlags |= eFlagReplaceViaTemporary;

  // One file fails: no Site1 appears and its temporary is gone; Site10 (closing Site1 first)
  // is built.
  std::filesystem::remove(Host("Src/Site1/b.cfg"));
  int done = 0;
  // The total of 6 is two folders and four files.
  EXPECT_EQ(1, CopyEntries(m_job, done, 6, "\\Src", "\\Dst", inventory, 1));
  EXPECT_FALSE(Exists("Dst/Site1"));
  EXPECT_FALSE(Exists("Dst/.Site1.part"));
  EXPECT_EQ(ReadHost("Dst/Site10/d.cfg"), "d");
  EXPECT_FALSE(Exists("Dst/.Site10.part"));

  // An existing Site1 rebuilt without failures: the old one and its extra file go.
  WriteHost("Src/Site1/b.cfg", "b");
  // old.cfg exists only in the target, so its disappearance shows that the folder was replaced and
  // not merged.
  WriteHost("Dst/Site1/old.cfg", "old");
  // The first run left its failure flag on the entries, and the inventory is used again for the
  // second run.
  for (auto& [path, entry] : inventory) entry.m_dwFlags &= ~static_cast<uint32_t>(eFlagCopyFailed);
  EXPECT_EQ(0, CopyEntries(m_job, done, 12, "\\Src", "\\Dst", inventory, 1));
  EXPECT_EQ(ReadHost("Dst/Site1/b.cfg"), "b");
  EXPECT_FALSE(Exists("Dst/Site1/old.cfg"));
  EXPECT_FALSE(Exists("Dst/.Site1.part"));
}

// Each entry's progress counts the entries done before it: the folder made, then the file copied
// from its source.
TEST_F(USBSyncOperationsTest, ProgressCountsTheEntriesDoneBefore) {
  WriteHost("Src/Site1/a.cfg", "a");
  CSyncInventory inventory = Scan("\\Src", 1);
  CPublishedMessages<CUSBMessage> published;
  // Starts at 3 as if an earlier call against the same total had already handled three entries.
  int done = 3;
  EXPECT_EQ(0, CopyEntries(m_job, done, 10, "\\Src", "\\Dst", inventory, 1));
  std::vector<std::pair<std::string, int>> progress;
  published.WaitFor(2);
  for (const CUSBMessage& reply : published.Messages())
    if (reply.m_eType == eProgress) progress.emplace_back(reply.m_strText, reply.m_nValue);
  // The value is a percentage of the entries done before: 3 of 10 gives 30, then 4 of 10 gives 40.
  // The folder's text names the target and the file's text names the source.
  EXPECT_EQ(progress, (std::vector<std::pair<std::string, int>>{{"(3 of 10) Creating:\n\\Dst\\Site1", 30},
                                                                {"(4 of 10) Copying:\n\\Src\\Site1\\a.cfg", 40}}));
  EXPECT_EQ(done, 5);
}

// A source folder that became a link after the scan: the copy takes nothing from where it points.
TEST_F(USBSyncOperationsTest, ACopyTakesNothingThroughASourceLink) {
  WriteHost("Src/Site1/a.cfg", "a");
  WriteHost("Elsewhere/a.cfg", "not on the drive");
  CSyncInventory inventory = Scan("\\Src", 1);
  std::filesystem::remove_all(Host("Src/Site1"));
  std::filesystem::create_directory_symlink(Host("Elsewhere"), Host("Src/Site1"));
  int done = 0;
  // Both the folder entry and the file below it count as failures, hence 2.
  EXPECT_EQ(2, CopyEntries(m_job, done, 2, "\\Src", "\\Dst", inventory, 1));
  EXPECT_FALSE(Exists("Dst/Site1/a.cfg"));
  EXPECT_TRUE(inventory.find("Site1\\a.cfg")->second.Has(eFlagCopyFailed));
}

TEST_F(USBSyncOperationsTest, ACancelThrowsTheOpenFolderAwayAndKeepsTheOldOne) {
  WriteHost("Src/Site1/a.yvq", "a");
  WriteHost("Src/Site1/b.cfg", "b");
  WriteHost("Dst/Site1/old.cfg", "old");
  CSyncInventory inventory = Scan("\\Src", 1);
  inventory.find("Site1")->second.m_dwFlags |= eFlagReplaceViaTemporary;
  const std::shared_ptr<const CUSBMessage> request = Request(eCopyToUSB);
  CUSBJob job(request);
  // The cancel is set while the progress of a.yvq is being reported, so the job stops with the
  // temporary folder open and b.cfg not yet copied.
  job.m_fnObserver = [&](const CUSBMessage& reply) {
    if (reply.m_strText.find("a.yvq") != std::string::npos) request->m_bCancel = true;
  };
  int done = 0;
  CopyEntries(job, done, 3, "\\Src", "\\Dst", inventory, 1);
  EXPECT_EQ(ReadHost("Dst/Site1/old.cfg"), "old");
  EXPECT_FALSE(Exists("Dst/.Site1.part"));
}

TEST_F(USBSyncOperationsTest, DeletingEverythingSparesTheUnderscoreFolders) {
  WriteHost("Box/_Disk/keep.txt", "k");
  WriteHost("Box/_Storage Card/Site Machine Data/x.cfg", "k");
  WriteHost("Box/Site1/a.yvq", "a");
  WriteHost("Box/top.cfg", "t");
  // Scanned with no flags and deleted with mask 0, which selects every entry; only the underscore
  // rule can spare one.
  CSyncInventory inventory = Scan(kBox, 0);
  int done = 0;
  DeleteEntries(m_job, done, static_cast<int>(inventory.size()), kBox, inventory, 0);
  EXPECT_TRUE(Exists("Box/_Disk/keep.txt"));
  EXPECT_TRUE(Exists("Box/_Storage Card/Site Machine Data/x.cfg"));
  EXPECT_FALSE(Exists("Box/Site1"));
  EXPECT_FALSE(Exists("Box/top.cfg"));
}

TEST_F(USBSyncOperationsTest, ArchivingKeepsADifferentArchivedCopyAndDropsAnIdenticalSource) {
  WriteHost("Box/.Pass-Data/Job/Same.zxq", "same");
  WriteHost("Box/.Pass-Data/Job/New.zxq", "longer now");
  WriteHost("Box/.Pass-Data/Job/Fresh.zxq", "fresh");
  WriteHost("Box/.Pass-Data/Job/notes.txt", "not production data");
  WriteHost("Arch/.Pass-Data/Job/Same.zxq", "same");
  WriteHost("Arch/.Pass-Data/Job/New.zxq", "old");
  // Same.zxq has equal content and equal time on both sides and so counts as identical. New.zxq
  // differs in content, and its archived copy gets a time of its own.
  SetTime("Box/.Pass-Data/Job/Same.zxq", 1700000000);
  SetTime("Arch/.Pass-Data/Job/Same.zxq", 1700000000);
  SetTime("Arch/.Pass-Data/Job/New.zxq", 1600000000);
  CSyncInventory inventory = Scan(kBox, eFlagOnControlBox);
  // notes.txt is left without the flag although its folder has it, so the folder cannot become
  // empty and must stay.
  for (auto& [path, entry] : inventory)
    if (path.rfind(".Pass-Data\\Job", 0) == 0 && entry.m_strName != "notes.txt") entry.m_dwFlags |= eFlagProductionData;
  MoveEntriesToArchive(m_job, kBox, "\\Arch", inventory, eFlagOnControlBox);
  EXPECT_FALSE(Exists("Box/.Pass-Data/Job/Same.zxq"));
  EXPECT_EQ(ReadHost("Arch/.Pass-Data/Job/Same.zxq"), "same");
  EXPECT_EQ(ReadHost("Arch/.Pass-Data/Job/New.zxq"), "longer now");
  EXPECT_EQ(ReadHost("Arch/.Pass-Data/Job/Fresh.zxq"), "fresh");
  bool backupKept = false;
  // The backup name carries the old file's time: 1600000000 falls in September 2020, hence the
  // prefix "New_2020". The rest of the name is not fixed here, so the folder is searched.
  for (const auto& item : std::filesystem::directory_iterator(Host("Arch/.Pass-Data/Job")))
    backupKept = backupKept || (item.path().filename().string().rfind("New_2020", 0) == 0 &&
                                ReadHost("Arch/.Pass-Data/Job/" + item.path().filename().string()) == "old");
  EXPECT_TRUE(backupKept);
  // The file that is not production data keeps its folder.
  EXPECT_EQ(ReadHost("Box/.Pass-Data/Job/notes.txt"), "not production data");
}

TEST_F(USBSyncOperationsTest, ExistingItemsMoveToTheirBackupNames) {
  WriteHost("Dst/Site1/Site1.yvq", "old");
  WriteHost("Dst/f.cfg", "old");
  CSyncInventory inventory = Scan("\\Dst", 1);
  inventory.find("Site1")->second.m_dwFlags |= eFlagBackUpExisting;
  inventory.find("f.cfg")->second.m_dwFlags |= eFlagBackUpExisting;
  // Both names are worked out while the items are still in place, because the call moves them away
  // from these paths.
  const std::string folderBackup = MakeBackupName("\\Dst\\Site1");
  const std::string fileBackup = MakeBackupName("\\Dst\\f.cfg");
  BackUpExistingEntries(m_job, "\\Dst", inventory, 1);
  EXPECT_FALSE(Exists("Dst/Site1"));
  EXPECT_EQ(ReadHost(HostOf(folderBackup) + "/Site1.yvq"), "old");
  EXPECT_EQ(ReadHost(HostOf(fileBackup)), "old");
}

}  // namespace
}  // namespace USBDataSync
