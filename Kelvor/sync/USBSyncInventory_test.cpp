/*
 * Checks the path order, the scans that fill an inventory, the two ways of comparing files, and
 * the backup names. The scan tests write small trees with WriteHost, scan one or two roots into a
 * single CSyncInventory with a flag for each root, and read the merged entries back. The scans
 * report through the job's observer, which one test uses to collect the replies and another to
 * cancel halfway. The last test changes the time zone and the design file finder, both shared by
 * the whole process, and has to set them again before it ends.
 */
#include "Kelvor/sync/USBSyncInventory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "Kelvor/sync/testing/USBSyncFixture.h"
#include "NavigationEngineLib/linework/DesignFiles.h"

namespace USBDataSync {
namespace {

using testing::CUSBSyncTest;

// The paths come out in the inventory's own order, so the lists compared with this result check
// the sorting as well as the content.
std::vector<std::string> Paths(CSyncInventory& inventory) {
  std::vector<std::string> paths;
  for (auto& [path, entry] : inventory) paths.push_back(path);
  return paths;
}

TEST(USBSyncPathOrder, FoldersComeBeforeTheirContentsAndCaseIsFolded) {
  EXPECT_TRUE(ComparePaths("Site1", "Site1\\a.yvq"));
  // In plain byte order the backslash (0x5C) comes after '0' (0x30) and Site10 would split Site1
  // from its contents. Ranking the separator lowest keeps a folder and everything below it in one
  // unbroken run.
  EXPECT_TRUE(ComparePaths("Site1\\a.yvq", "Site10"));
  EXPECT_TRUE(ComparePaths("Site10", "Site1_old"));
  // Neither name comes before the other, which makes them the same key in the map.
  EXPECT_FALSE(ComparePaths("Design", "design"));
  EXPECT_FALSE(ComparePaths("design", "Design"));
  // The separator sorts below every character, also where the paths first differ only in case:
  // "A\x" stays right after its folder "A", before "a ".
  EXPECT_TRUE(ComparePaths("a\\b", "a b"));
  EXPECT_TRUE(ComparePaths("A\\x", "a "));
  EXPECT_FALSE(ComparePaths("a ", "A\\x"));
  // The order must be a strict weak order for the map: these three are consistent.
  const std::vector<std::string> names = {"a1_", "A\\", "A11", "a", "A1", "b\\c", "B"};
  // Runs through all 343 triples of the seven names and tests transitivity wherever a comes before
  // b and b before c.
  for (const std::string& a : names)
    for (const std::string& b : names)
      for (const std::string& c : names)
        if (ComparePaths(a, b) && ComparePaths(b, c)) {
          EXPECT_TRUE(ComparePaths(a, c)) << a << " " << b << " " << c;
        }
  std::vector<std::string> sorted = {"Site1_old", "Site10", "Site1\\a.yvq", "Site1"};
  std::sort(sorted.begin(), sorted.end(), ComparePaths);
  EXPECT_EQ(sorted, (std::vector<std::string>{"Site1", "Site1\\a.yvq", "Site10", "Site1_old"}));
}

TEST(USBSyncNames, BackupNamesAreRecognised) {
  EXPECT_TRUE(IsBackupName("\\Box\\Site_20100302_1430.cfg"));
  EXPECT_TRUE(IsBackupName("Site_20100302_1430"));
  // The stamp is an underscore, eight digits, an underscore and four digits, and here it stands
  // before the first dot, with ".2.cfg" after it.
  EXPECT_TRUE(IsBackupName("Site_20100302_1430.2.cfg"));
  EXPECT_FALSE(IsBackupName("Site_2010032_1430.cfg"));
  EXPECT_FALSE(IsBackupName(".Site_20100302_1430"));
  EXPECT_FALSE(IsBackupName("Site_20100302-1430"));
  // Nothing has to stand in front of the stamp.
  EXPECT_TRUE(IsBackupName("_20100302_1430"));
  EXPECT_FALSE(IsBackupName("Site_2010a302_1430"));
  // Empty and dot names, both kinds of separator, a colon and control characters are refused,
  // while the UTF-8 bytes and spaces below are accepted.
  for (const char* bad : {"", ".", "..", "a\\b", "a/b", "c:", "a\nb", "a\x7f"})
    EXPECT_FALSE(IsSafeEntryName(bad)) << bad;
  EXPECT_TRUE(IsSafeEntryName("Site \xC3\xA9 1.yvq"));
}

class USBSyncInventoryTest : public CUSBSyncTest {
 protected:
  // The observer holds a pointer to the fixture and not to the local job, so returning the job by
  // value is fine as long as it does not outlive the test.
  CUSBJob Job() {
    CUSBJob job(Request(eCopyToUSB));
    job.m_fnObserver = [this](const CUSBMessage& reply) { m_vecReplies.push_back(reply); };
    return job;
  }
};

TEST_F(USBSyncInventoryTest, ScansOfTwoRootsShareOneEntryPerPath) {
  WriteHost("Box/Designs/Site1/Site1.yvq", "box");
  WriteHost("Box/Designs/Site1/Box.cfg", "box");
  WriteHost("Drive/designs/SITE1/site1.yvq", "drive");
  CSyncInventory inventory;
  const CUSBJob job = Job();
  // Both scans fill the same inventory, and names that differ only in case meet in one entry. The
  // spelling of the first scan stays: "Designs\Site1\Site1.yvq", not "designs\SITE1\site1.yvq".
  ScanFolder(job, "\\Box", {}, inventory, false, eFlagOnControlBox);
  ScanFolder(job, "\\Drive", {}, inventory, false, eFlagOnUSBMachineFolder);
  EXPECT_EQ(Paths(inventory), (std::vector<std::string>{"_Disk", "_Storage Card", "Designs", "Designs\\Site1",
                                                        "Designs\\Site1\\Box.cfg", "Designs\\Site1\\Site1.yvq"}));
  const CSyncEntry& design = inventory.find("designs\\site1\\SITE1.YVQ")->second;
  // Each scan adds its flag to the entry: 4 from the box and 1 from the drive make 5.
  EXPECT_EQ(design.m_dwFlags, 5u);
  EXPECT_EQ(design.m_nSize, 5u);  // the last scan's copy
  EXPECT_EQ(inventory.find("Designs\\Site1\\Box.cfg")->second.m_dwFlags, 4u);
  auto file = inventory.find("Designs\\Site1\\Box.cfg");
  EXPECT_EQ(inventory.FindParentEntry(file)->first, "Designs\\Site1");
  EXPECT_TRUE(inventory.IsDirectChild(inventory.find("Designs"), inventory.find("Designs\\Site1")));
  EXPECT_EQ(inventory.FirstEntryBelow(inventory.find("Designs"))->first, "Designs\\Site1");
  // Erasing a folder also erases the entries below it and returns the entry that follows. Designs
  // is the last tree in the order, so that is the end.
  EXPECT_EQ(inventory.EraseEntryTree(inventory.find("Designs")), inventory.end());
  EXPECT_EQ(Paths(inventory), (std::vector<std::string>{"_Disk", "_Storage Card"}));
  // The scan says where it is, once a folder.
  EXPECT_NE(std::find_if(m_vecReplies.begin(), m_vecReplies.end(),
                         [](const CUSBMessage& m) { return m.m_strText == "Scanning:\n\\Box\\Designs\\Site1\\"; }),
            m_vecReplies.end());
}

TEST_F(USBSyncInventoryTest, LinksSpecialFilesAndUnsafeNamesOnTheDriveAreSkipped) {
  WriteHost("Outside/secret.yvq", "secret");
  WriteHost("Drive/Site/a.yvq", "a");
  ASSERT_EQ(0, symlink(Host("Outside").c_str(), Host("Drive/Linked").c_str()));
  ASSERT_EQ(0, symlink(Host("Outside/secret.yvq").c_str(), Host("Drive/Site/b.yvq").c_str()));
  // Opening a FIFO for reading blocks until a writer appears, so a scan or copy that opened this
  // one could hang.
  ASSERT_EQ(0, mkfifo(Host("Drive/Site/pipe.yvq").c_str(), 0600));
  // The host allows a backslash in a file name, but in a Windows path it would read as a folder
  // "back" holding "slash.yvq".
  WriteHost("Drive/Site/back\\slash.yvq", "x");
  WriteHost("Drive/Site/bell\a.yvq", "x");
  CSyncInventory inventory;
  ScanFolder(Job(), "\\Drive", {}, inventory, false, 1);
  EXPECT_EQ(Paths(inventory), (std::vector<std::string>{"Site", "Site\\a.yvq"}));
  // The links are still on the drive at this point. Deleting the tree must remove the links
  // themselves and leave their targets alone.
  DeleteFolderTree("\\Drive");
  EXPECT_TRUE(Exists("Outside/secret.yvq"));
}

TEST_F(USBSyncInventoryTest, ACancelledScanKeepsWhatItFound) {
  // Five folders with one file each would give ten entries in a full scan.
  for (int i = 0; i < 5; ++i) WriteHost("Drive/F" + std::to_string(i) + "/a.yvq");
  const std::shared_ptr<const CUSBMessage> request = Request(eCopyToUSB);
  CUSBJob job(request);
  int scans = 0;
  job.m_fnObserver = [&](const CUSBMessage&) {
    // The cancel flag can be set through a pointer to a const request, which is how a job is
    // stopped while it runs. The test keeps its own pointer to the request for this.
    if (++scans == 3) request->m_bCancel = true;
  };
  CSyncInventory inventory;
  ScanFolder(job, "\\Drive", {}, inventory, false, 1);
  EXPECT_GT(inventory.size(), 0u);
  EXPECT_LT(inventory.size(), 10u);
}

TEST_F(USBSyncInventoryTest, FilesDifferByNameSizeOrTimeBeyondTwoSeconds) {
  WriteHost("A/f.cfg", "1234");
  WriteHost("B/f.cfg", "1234");
  WriteHost("B/g.cfg", "1234");
  WriteHost("C/f.cfg", "12345");
  SetTime("A/f.cfg", 1700000000);
  SetTime("C/f.cfg", 1700000000);
  struct CCase {
    long long m_nTime;
    bool m_bDiffer;
  };
  // The file in A has the time 1700000000: two seconds either way still count as equal, three do
  // not. FAT stores write times in steps of two seconds, so a copy can come back slightly off.
  for (const CCase& c :
       {CCase{1700000000, false}, CCase{1700000002, false}, CCase{1699999998, false}, CCase{1700000003, true}}) {
    SetTime("B/f.cfg", c.m_nTime);
    EXPECT_EQ(FilesDiffer("\\A\\f.cfg", "\\B\\f.cfg"), c.m_bDiffer) << c.m_nTime;
  }
  // Size and time now match those of A/f.cfg, which leaves the name as the only difference.
  SetTime("B/g.cfg", 1700000000);
  EXPECT_TRUE(FilesDiffer("\\A\\f.cfg", "\\B\\g.cfg"));
  // Here name and time agree and the sizes are 4 and 5 bytes. A missing file and a pair of folders
  // also count as different.
  EXPECT_TRUE(FilesDiffer("\\A\\f.cfg", "\\C\\f.cfg"));
  EXPECT_TRUE(FilesDiffer("\\A\\f.cfg", "\\A\\missing.cfg"));
  EXPECT_TRUE(FilesDiffer("\\A", "\\B"));
}

// The jobs compare the two sides from what the scans found; the answers are those of the test on
// the files themselves, and the second scan does not overwrite the first side's item.
TEST_F(USBSyncInventoryTest, ScannedSidesDifferAsTheFilesDo) {
  WriteHost("A/f.cfg", "1234");
  WriteHost("A/Site/x.yvq", "1");
  WriteHost("A/g.cfg", "1");
  WriteHost("B/G.cfg", "1");
  WriteHost("B/Site", "not a folder");
  WriteHost("B/only.cfg", "1");
  SetTime("A/f.cfg", 1700000000);
  struct CCase {
    long long m_nTime;
    const char* m_pContents;
    bool m_bDiffer;
  };
  for (const CCase& c : {CCase{1700000002, "1234", false}, CCase{1699999998, "1234", false},
                         CCase{1700000003, "1234", true}, CCase{1700000000, "12345", true}}) {
    WriteHost("B/f.cfg", c.m_pContents);
    // Writing the file renews its time, so the time has to be set after the contents.
    SetTime("B/f.cfg", c.m_nTime);
    CUSBJob job(Request(eCopyToUSB));
    // A new inventory for each case keeps flags and sizes of the previous round out of the
    // comparison.
    CSyncInventory inventory;
    ScanFolder(job, "\\A", {}, inventory, false, eFlagOnControlBox);
    ScanFolder(job, "\\B", {}, inventory, false, eFlagOnUSBMachineFolder);
    const auto f = inventory.find("f.cfg");
    ASSERT_NE(f, inventory.end());
    EXPECT_EQ(ScannedFilesDiffer(f->second, eFlagOnControlBox, eFlagOnUSBMachineFolder), c.m_bDiffer)
        << c.m_nTime << " " << c.m_pContents;
    EXPECT_EQ(ScannedFilesDiffer(f->second, eFlagOnControlBox, eFlagOnUSBMachineFolder),
              FilesDiffer("\\A\\f.cfg", "\\B\\f.cfg"));
    // A folder on one side and a file on the other, and an item on one side only, differ.
    EXPECT_TRUE(ScannedFilesDiffer(inventory.find("Site")->second, eFlagOnControlBox, eFlagOnUSBMachineFolder));
    EXPECT_TRUE(ScannedFilesDiffer(inventory.find("only.cfg")->second, eFlagOnControlBox, eFlagOnUSBMachineFolder));
    // No scan here used eFlagOnUSBAllFolder, so that side has no item.
    EXPECT_TRUE(ScannedFilesDiffer(f->second, eFlagOnControlBox, eFlagOnUSBAllFolder));
    // One entry for names that differ only in case, whose sides still differ by name.
    EXPECT_TRUE(ScannedFilesDiffer(inventory.find("g.cfg")->second, eFlagOnControlBox, eFlagOnUSBMachineFolder));
  }
}

TEST_F(USBSyncInventoryTest, BackupNamesCarryTheItemsOwnTime) {
  const char* savedZone = getenv("TZ");
  // Copied because setenv may invalidate the pointer that getenv returned. The pointer itself is
  // used later only to tell an unset variable from an empty one.
  const std::string saved = savedZone ? savedZone : "";
  // The stamps are expected in local time, so the zone is fixed to make 1267540200 read as 14:30
  // on any machine.
  setenv("TZ", "UTC", 1);
  tzset();
  WriteHost("A/Site.2.cfg");
  WriteHost("A/Plain");
  WriteHost("A/Site1/Site1.yvq");
  SetTime("A/Site.2.cfg", 1267540200);  // 2 March 2010 14:30 UTC
  SetTime("A/Plain", 1267540200);
  SetTime("A/Site1/Site1.yvq", 1267540200);
  // Set last, since writing into the folder changes its time. The folder says March 2011 and its
  // design file March 2010, and the expected name shows that the design file's time counts.
  SetTime("A/Site1", 1300000000);
  SetDesignFileFinder([](const std::string&) { return std::string("Site1.yvq"); });
  // The stamp goes in before the first dot, which is where IsBackupName looks for it. A trailing
  // separator, as two lines below, stays at the end.
  EXPECT_EQ(MakeBackupName("\\A\\Site.2.cfg"), "\\A\\Site_20100302_1430.2.cfg");
  EXPECT_EQ(MakeBackupName("\\A\\Plain"), "\\A\\Plain_20100302_1430");
  EXPECT_EQ(MakeBackupName("\\A\\Site1"), "\\A\\Site1_20100302_1430");
  EXPECT_EQ(MakeBackupName("\\A\\Site1\\"), "\\A\\Site1_20100302_1430\\");
  // An item that does not exist has no time to use and gives an empty name, which callers must
  // check before moving anything.
  EXPECT_EQ(MakeBackupName("\\A\\none"), "");
  // The finder set above answers "Site1.yvq" for every folder, so it must not stay in place for
  // later tests in this process.
  SetDesignFileFinder([](const std::string& folder) { return FindDesignFile(folder, true, false, 0, 0); });
  if (savedZone)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace USBDataSync
