/*
 * Checks the sync tree from the decision for one node to the state kept between two runs. The
 * decision tables set what exists now, what existed at the last run and the times, call
 * CalculateAction and compare the one action it picks. Other tests count and number such actions
 * and check options, names and times. The state tests close the circle: what SaveState writes as
 * the present state comes back from LoadState as the before-state, and a fresh scan is then
 * compared with it. Those on SyncStateTest use a temporary root on disk; the others work in
 * memory.
 */
#include "Kelvor/sync/SyncTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <tinyxml2.h>

#include <filesystem>

#include "SharedLib/xml/BackedUpXmlDocument.h"
#include "host/file/testing/TempRoot.h"

namespace FTP {
namespace {

// One second apart, the smallest step the text form of a time can show. In the tables kBefore
// means unchanged and kLater changed.
const CSyncTime kBefore = CSyncTime::FromFields(2026, 3, 4, 10, 20, 30);
const CSyncTime kLater = CSyncTime::FromFields(2026, 3, 4, 10, 20, 31);

// The state of one file, one letter a condition, "." where it does not hold: L exists on the
// machine, R at the office, l existed on the machine and r at the office at the last run, c
// changed on the machine and o at the office since, u and d an unfinished upload and download.
struct FileCase {
  const char* what;
  const char* name;
  bool inFolder;      // below the top-level folder "Designs" rather than in the root
  // Eight places, read by position: Has looks for anything but a dot, so the letters serve the
  // reader. "LRlr.o.." sets places 0 to 3 and 5, a file known to both sides that changed at the
  // office.
  const char* state;  // "LRlrcoud"
  int action;
  bool Has(int i) const { return state[i] != '.'; }
};

class SyncFileDecisionTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(SyncFileDecisionTest, DecidesOneAction) {
  const FileCase& c = GetParam();
  auto root = SyncFolder::CreateRoot();
  SyncFolder* parent = root.get();
  if (c.inFolder) parent = root->AddFolder("Designs").get();
  auto file = parent->AddFile(c.name);
  file->m_bLocalNow = c.Has(0);
  file->m_bRemoteNow = c.Has(1);
  file->m_bLocalBefore = c.Has(2);
  file->m_bRemoteBefore = c.Has(3);
  file->m_LocalTimeBefore = kBefore;
  file->m_RemoteTimeBefore = kBefore;
  // A difference from the old time is what marks a change, so c and o turn into a time one second
  // later.
  file->m_LocalTime = c.Has(4) ? kLater : kBefore;
  file->m_RemoteTime = c.Has(5) ? kLater : kBefore;
  // With "LRlrc.u." the upload is still decided, but the file changed since, so its pending mark
  // must be gone afterwards; "LRlr..u." keeps the mark.
  file->m_bPartialUpload = c.Has(6);
  file->m_bPartialDownload = c.Has(7);
  file->CalculateAction();
  EXPECT_EQ(c.action, file->m_nAction) << c.what << ": " << FileActionWord(file->m_nAction);
  // An unfinished transfer stays pending only while it is still decided and its side unchanged.
  EXPECT_EQ(c.Has(6) && c.action == eFileUpload && !c.Has(4), file->m_bPartialUpload) << c.what;
  EXPECT_EQ(c.Has(7) && c.action == eFileDownload && !c.Has(5), file->m_bPartialDownload) << c.what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SyncFileDecisionTest, ::testing::Values(
    //       what                                              name        folder  LRlrcoud    action
    FileCase{"new on the machine",                             "notes.txt", false, "L.......", eFileUpload},
    FileCase{"new at the office",                              "notes.txt", false, ".R......", eFileDownload},
    FileCase{"new on both sides",                              "notes.txt", false, "LR......", eFileConflict},
    FileCase{"unchanged",                                      "notes.txt", false, "LRlr....", eFileNone},
    FileCase{"changed at the office",                          "notes.txt", false, "LRlr.o..", eFileDownload},
    FileCase{"changed on the machine",                         "notes.txt", false, "LRlrc...", eFileUpload},
    FileCase{"changed on both sides",                          "notes.txt", false, "LRlrco..", eFileConflict},
    FileCase{"deleted on the machine",                         "notes.txt", false, ".Rlr....", eFileDeleteRemote},
    // The office's newer copy is not deleted for a deletion on the machine, nor the reverse.
    FileCase{"deleted on the machine, changed at the office",  "notes.txt", false, ".Rlr.o..", eFileConflict},
    FileCase{"deleted at the office",                          "notes.txt", false, "L.lr....", eFileDeleteLocal},
    FileCase{"deleted at the office, changed on the machine",  "notes.txt", false, "L.lrc...", eFileConflict},
    FileCase{"deleted on both sides",                          "notes.txt", false, "..lr....", eFileNone},
    FileCase{"unfinished upload",                              "notes.txt", false, "LRlr..u.", eFileUpload},
    FileCase{"unfinished download",                            "notes.txt", false, "LRlr...d", eFileDownload},
    FileCase{"unfinished upload of a file changed since",      "notes.txt", false, "LRlrc.u.", eFileUpload},
    // Office-owned files never travel up; machine files below a folder only as text or csv.
    FileCase{"office file changed on the machine",             "site.cfg",  false, "LRlrc...", eFileNone},
    FileCase{"office file changed at the office",              "site.cfg",  false, "LRlr.o..", eFileDownload},
    FileCase{"design below a folder, new on the machine",      "a.dxf",     true,  "L.......", eFileNone},
    FileCase{"report below a folder, new on the machine",      "a.csv",     true,  "L.......", eFileUpload},
    FileCase{"archived type at the top, new on the machine",   "shot.zps",  false, "L.......", eFileUpload},
    FileCase{"archived type at the office",                    "shot.zps",  false, ".R......", eFileNone},
    FileCase{"log files stay",                                 "LOG_1.txt", false, "L.......", eFileNone}));
// clang-format on

TEST(SyncFileDecisionTest, ALockCopyStandsForTheFile) {
  auto root = SyncFolder::CreateRoot();
  auto file = root->AddFolder("Designs")->AddFile("a.txt");
  // m_bLocalNow stays unset: the machine has the lock copy and no plain one.
  file->m_bLockedNow = true;
  file->m_LockedTime = kBefore;
  file->m_bLocalBefore = file->m_bRemoteBefore = file->m_bRemoteNow = true;
  file->m_LocalTimeBefore = file->m_RemoteTimeBefore = file->m_RemoteTime = kBefore;
  // Left under its lock name by an earlier pass: the plain copy is missing, so the office's copy
  // comes down again; never a deletion on the machine that would delete the office's copy.
  file->CalculateAction();
  EXPECT_TRUE(file->m_bLocked);
  EXPECT_EQ(eFileDownload, file->m_nAction);
  // The lock copy now differs from the recorded local time, which counts as a change on the
  // machine while its plain copy is missing, so neither side may win. The same node is decided
  // twice, so the first result must not stick.
  file->m_LockedTime = kLater;
  file->CalculateAction();
  EXPECT_EQ(eFileConflict, file->m_nAction);
  EXPECT_EQ(".a.txt.locked", file->LockName());
  EXPECT_EQ("Designs\\.a.txt.locked", file->m_pParent->RelativePath() + file->LockName());
}

TEST(SyncFileOptionsTest, ArchivedTopLevelTypesAreNeitherLockedNorBackedUp) {
  auto root = SyncFolder::CreateRoot();
  for (const char* name : {"a.zps", "b.zsnap", "c.gif"}) {
    auto file = root->AddFile(name);
    EXPECT_TRUE(file->m_bOptArchive) << name;
    EXPECT_FALSE(file->m_bOptLock) << name;
    EXPECT_FALSE(file->m_bOptBackup) << name;
  }
  auto plain = root->AddFile("a.txt");
  EXPECT_TRUE(plain->m_bOptLock);
  EXPECT_TRUE(plain->m_bOptBackup);
  auto pass = root->AddFolder(".pass-data");
  EXPECT_FALSE(pass->m_bOptLock);
  EXPECT_FALSE(pass->m_bOptScanRemote);
  EXPECT_TRUE(pass->m_bOptArchive);
  EXPECT_FALSE(pass->AddFile("x.pass")->m_bOptPartName);
  auto below = root->AddFolder("Designs")->AddFile("d.txt");
  EXPECT_TRUE(below->m_bOptLock);
  EXPECT_FALSE(below->m_bOptBackup);
}

struct FolderCase {
  const char* what;
  bool L, R, Lb, Rb;
  bool localFileBelow;  // a file below that is new on the machine (a remote change)
  int action;
};

class SyncFolderDecisionTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(SyncFolderDecisionTest, DecidesOneAction) {
  const FolderCase& c = GetParam();
  auto root = SyncFolder::CreateRoot();
  auto folder = root->AddFolder("Reports");
  folder->m_bLocalNow = c.L;
  folder->m_bRemoteNow = c.R;
  folder->m_bLocalBefore = c.Lb;
  folder->m_bRemoteBefore = c.Rb;
  // A .csv is a type that may go up from below a folder. A design there is decided as eFileNone
  // and would give the folder no pending change to protect.
  if (c.localFileBelow) folder->AddFile("new.csv")->m_bLocalNow = true;
  // The folder's own action depends on what is decided below it: the same four flags give
  // eFolderRemoveLocal without the new file and eFolderConflict with it.
  folder->CalculateAction();
  EXPECT_EQ(c.action, folder->m_nAction) << c.what << ": " << FolderActionWord(folder->m_nAction);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SyncFolderDecisionTest, ::testing::Values(
    //         what                                   L      R      Lb     Rb     below  action
    FolderCase{"new at the office",                   false, true,  false, false, false, eFolderCreateLocal},
    FolderCase{"new on the machine",                  true,  false, false, false, false, eFolderCreateRemote},
    FolderCase{"on both sides",                       true,  true,  true,  true,  false, eFolderNone},
    FolderCase{"removed at the office",               true,  false, true,  true,  false, eFolderRemoveLocal},
    // The machine's new file below is not deleted with the folder.
    FolderCase{"removed at the office, changes below", true, false, true,  true,  true,  eFolderConflict},
    FolderCase{"removed on the machine",              false, true,  true,  true,  false, eFolderRemoveRemote},
    FolderCase{"removed on both sides",               false, false, true,  true,  false, eFolderNone}));
// clang-format on

TEST(SyncTreeTest, CountsAndNumbersInPassOrder) {
  auto root = SyncFolder::CreateRoot();
  // Added in reverse so that sorted order and order of adding give different numbers.
  auto b = root->AddFolder("b");
  auto a = root->AddFolder("A");
  b->m_nAction = eFolderCreateLocal;
  auto f1 = a->AddFile("z.txt");
  f1->m_nAction = eFileUpload;
  f1->m_nLocalSize = 10;
  auto f2 = a->AddFile("y.txt");
  f2->m_nAction = eFileConflict;
  auto f3 = root->AddFile("r.txt");
  f3->m_nAction = eFileDownload;
  f3->m_nRemoteSize = 5;
  // A locked upload sends its lock copy: that copy's size counts.
  auto f4 = root->AddFile("s.txt");
  f4->m_nAction = eFileUpload;
  f4->m_bLocked = true;
  f4->m_nLocalSize = 1;
  f4->m_nLockedSize = 7;
  uint32_t bytes = 0;
  int local = 0, remote = 0, conflicts = 0;
  root->CountActions(&bytes, &local, &remote, &conflicts, false);
  // 10 for the upload z.txt, 5 for the download r.txt and 7 for the lock copy of s.txt; the
  // conflict adds no bytes. Changes are counted by the side they alter, so creating b and
  // downloading r.txt are the two local ones.
  EXPECT_EQ(22u, bytes);
  EXPECT_EQ(2, local);
  EXPECT_EQ(2, remote);
  EXPECT_EQ(1, conflicts);
  int counter = 0;
  // Folders are walked before the files beside them: z.txt in A gets 1, b gets 2, then r.txt 3 and
  // s.txt 4. The counter ends at 4, as the conflict y.txt takes no number and stays at 0.
  root->NumberActions(&counter);
  EXPECT_EQ(4, counter);
  EXPECT_EQ(1, f1->m_nIndex);  // "A" comes before "b" ignoring case
  EXPECT_EQ(0, f2->m_nIndex);
  EXPECT_EQ(2, b->m_nIndex);
  EXPECT_EQ(3, f3->m_nIndex);
  EXPECT_EQ(4, f4->m_nIndex);
}

TEST(SyncNamesTest, FiltersAndUnsafeNames) {
  EXPECT_FALSE(IsSyncable("FTPSync.xml", ""));
  EXPECT_FALSE(IsSyncable("x.part", ""));
  EXPECT_FALSE(IsSyncable(".a.swp", ""));
  EXPECT_FALSE(IsSyncable("a.txt", "_Disk\\"));
  EXPECT_TRUE(IsSyncable("log_1.txt", ""));  // only "LOG_" exactly
  EXPECT_FALSE(IsDownloadable("x.pass", ".Pass-Data\\"));
  EXPECT_TRUE(IsUploadable("x.pass", ".Pass-Data\\"));
  EXPECT_EQ("a.txt", FileBaseName(".a.txt.locked"));
  EXPECT_EQ("a.txt", FileBaseName("a.txt.bak"));
  // Taking the wrapping off would leave no name at all, so the name comes back whole.
  EXPECT_EQ(".locked", FileBaseName(".locked"));
  EXPECT_EQ(".bak", FileBaseName(".bak"));
  // Names that could leave their folder or mean something other than a plain entry: empty, dots
  // alone, either separator, a drive colon, control characters.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "\x01", "a\nb", "/etc"})
    EXPECT_FALSE(IsSafeEntryName(bad)) << bad;
  // Dots are refused as the whole name; as the start of a longer one they are ordinary characters.
  EXPECT_TRUE(IsSafeEntryName("..x"));
  EXPECT_TRUE(IsSafeEntryName("Crew A (2).txt"));
}

TEST(SyncTimeTest, TextFormRoundTripsAtWholeSeconds) {
  // The times cover morning, the last second of a year, midnight, just past noon and a day in
  // 1899, so that a left-out time, the change of AM and PM and old dates all go through the text
  // and back.
  for (const CSyncTime& time :
       {kBefore, CSyncTime::FromFields(2026, 12, 31, 23, 59, 59), CSyncTime::FromFields(2026, 1, 1, 0, 0, 0),
        CSyncTime::FromFields(2026, 1, 1, 12, 0, 5), CSyncTime::FromFields(1899, 12, 29, 6, 0, 0)}) {
    EXPECT_EQ(time, CSyncTime::FromText(time.ToText())) << time.ToText();
  }
  EXPECT_EQ("3/4/2026 10:20:30 AM", kBefore.ToText());
  // Midnight is written without a time, so FromText has to read a bare date as 00:00:00.
  EXPECT_EQ("1/1/2026", CSyncTime::FromFields(2026, 1, 1, 0, 0, 0).ToText());
  EXPECT_EQ(kBefore, CSyncTime::FromText("2026-03-04 10:20:30"));
  EXPECT_FALSE(CSyncTime::FromText("").IsValid());
  // Month 13 and day 40 make the time invalid; they are not carried over into a later date.
  EXPECT_FALSE(CSyncTime::FromText("13/40/2026").IsValid());
  EXPECT_TRUE(IsEarlier(CSyncTime::FromFields(1899, 12, 29, 6, 0, 0), CSyncTime::FromFields(1899, 12, 29, 18, 0, 0)));
  EXPECT_FALSE(IsEarlier(CSyncTime(), kLater));
}

class SyncStateTest : public host::testing::CTempRootTest {
 protected:
  // Runs before each test. The base class comes first, because the folder is made below the
  // temporary root it sets up; the local root is then pointed at that folder.
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("Sync");
    SetLocalRoot("\\Sync\\");
  }
  const std::string kPath = "/WQX/org/fs/M1/Site Machine Data";
};

TEST_F(SyncStateTest, RoundTripsTheBeforeState) {
  auto root = SyncFolder::CreateRoot();
  // m_bSynchronised decides which state is written: the present one when set, the before-state
  // otherwise.
  root->m_bSynchronised = root->m_bLocalNow = root->m_bRemoteNow = true;
  auto designs = root->AddFolder("Designs");
  designs->m_bSynchronised = designs->m_bLocalNow = designs->m_bRemoteNow = true;
  auto file = designs->AddFile("a.txt");
  file->m_bLocalNow = file->m_bRemoteNow = true;
  file->m_LocalTime = kBefore;
  file->m_RemoteTime = kLater;
  file->m_nAction = eFileUpload;  // not done: written as a partial upload
  auto gone = designs->AddFile("gone.txt");
  auto failed = root->AddFolder("Failed");  // not synchronised: its before-state is written
  // Before and now disagree on purpose: the machine alone had it, both have it now. Reading back
  // local true and remote false proves that the before-state was written.
  failed->m_bLocalBefore = true;
  failed->m_bLocalNow = failed->m_bRemoteNow = true;
  root->AddFolder("Nowhere");
  ASSERT_TRUE(SaveState(*root, kPath));

  const std::string text = ReadHost("Sync/FTPSync.xml");
  EXPECT_NE(std::string::npos, text.find("path=\"" + kPath + "\""));
  EXPECT_EQ(std::string::npos, text.find("gone.txt"));
  EXPECT_EQ(std::string::npos, text.find("Nowhere"));

  auto loaded = SyncFolder::CreateRoot();
  ASSERT_TRUE(LoadState(*loaded, "/wqx/ORG/fs/M1/site machine data"));
  SyncFolder* d = loaded->FindFolder("designs");
  ASSERT_NE(nullptr, d);
  EXPECT_TRUE(d->m_bLocalBefore && d->m_bRemoteBefore);
  SyncFile* f = d->FindFile("A.TXT");
  ASSERT_NE(nullptr, f);
  EXPECT_TRUE(f->m_bLocalBefore && f->m_bRemoteBefore);
  EXPECT_EQ(kBefore, f->m_LocalTimeBefore);
  EXPECT_EQ(kLater, f->m_RemoteTimeBefore);
  // The upload was decided and m_bDone not set, so the next run has to start it again.
  EXPECT_TRUE(f->m_bPartialUpload);
  EXPECT_FALSE(f->m_bPartialDownload);
  SyncFolder* fl = loaded->FindFolder("Failed");
  ASSERT_NE(nullptr, fl);
  EXPECT_TRUE(fl->m_bLocalBefore);
  EXPECT_FALSE(fl->m_bRemoteBefore);

  // The repeated upload: the same time, still pending.
  f->m_bLocalNow = f->m_bRemoteNow = true;
  f->m_LocalTime = kBefore;
  f->m_RemoteTime = kLater;
  // The times equal the recorded ones, which would give eFileNone; the pending upload read from
  // the file is what brings the action back.
  f->CalculateAction();
  EXPECT_EQ(eFileUpload, f->m_nAction);

  // Another remote base path: nothing is read.
  auto other = SyncFolder::CreateRoot();
  // M2 instead of M1. State recorded against another base would make files look deleted there, so
  // the call returns false and leaves the tree empty.
  EXPECT_FALSE(LoadState(*other, "/WQX/org/fs/M2/Site Machine Data"));
  EXPECT_TRUE(other->m_Folders.empty());
}

TEST_F(SyncStateTest, ReadsOnlyExactTrueAndRefusesEscapingNames) {
  // The folder called "..", the file that climbs out and the folder without a name are skipped one
  // by one; the load goes on and a.txt behind them is kept.
  WriteHost("Sync/FTPSync.xml",
            "<?xml version=\"1.0\"?><folder path=\"/p\" local_exists=\"true\" remote_exists=\"True\">"
            "<folder name=\"..\" local_exists=\"true\" remote_exists=\"true\"/>"
            "<file name=\"..\\..\\x\" local_exists=\"true\"/>"
            "<folder local_exists=\"true\"/>"
            "<file name=\"a.txt\" local_exists=\"true\" remote_exists=\"TRUE\" local_modify_time=\"\" "
            "remote_modify_time=\"junk\"/></folder>");
  auto root = SyncFolder::CreateRoot();
  ASSERT_TRUE(LoadState(*root, "/p"));
  EXPECT_TRUE(root->m_bLocalBefore);
  // "True" with a capital does not count as true.
  EXPECT_FALSE(root->m_bRemoteBefore);
  EXPECT_TRUE(root->m_Folders.empty());
  ASSERT_EQ(1u, root->m_Files.size());
  SyncFile* file = root->FindFile("a.txt");
  ASSERT_NE(nullptr, file);
  EXPECT_FALSE(file->m_bLocalBefore);  // its time did not parse
  EXPECT_FALSE(file->m_bRemoteBefore);
}

TEST_F(SyncStateTest, AFileTimeWithNanosecondsIsNotAChange) {
  WriteHost("Sync/report.txt", "r");
  // A last-write time with a fraction of a second, as Linux file systems keep them.
  const timespec times[2] = {{1767225600, 987654321}, {1767225600, 987654321}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, Host("Sync/report.txt").c_str(), times, 0));
  Event event;
  auto first = SyncFolder::CreateRoot();
  first->ScanLocal(event);
  SyncFile* file = first->FindFile("report.txt");
  ASSERT_NE(nullptr, file);
  file->m_bRemoteNow = true;
  file->m_RemoteTime = kBefore;
  // Marks the file as finished, so that no partial transfer is written that would force an action
  // in the second run.
  file->m_bDone = true;
  first->m_bSynchronised = true;
  ASSERT_TRUE(SaveState(*first, "/p"));

  auto second = SyncFolder::CreateRoot();
  ASSERT_TRUE(LoadState(*second, "/p"));
  second->ScanLocal(event);
  file = second->FindFile("report.txt");
  file->m_bRemoteNow = true;
  file->m_RemoteTime = kBefore;
  second->CalculateAction();
  // The stored text has whole seconds. If the scan kept the .987654321, the time on disk would
  // differ from the recorded one and the untouched file would go up again.
  EXPECT_EQ(eFileNone, file->m_nAction);
}

TEST_F(SyncStateTest, LocalScanUsesLockCopiesAndSkipsPartFiles) {
  // Designs is on disk twice, locked and plain; the scan has to join both into one node.
  WriteHost("Sync/.Designs.locked/a.txt", "1");
  WriteHost("Sync/Designs/.Nested.locked/b.txt", "2");
  WriteHost("Sync/x.txt.part", "3");
  WriteHost("Sync/y.txt.bak", "4");
  WriteHost("Sync/_Disk/z.txt", "5");
  Event event;
  auto root = SyncFolder::CreateRoot();
  root->ScanLocal(event);
  SyncFolder* designs = root->FindFolder("Designs");
  ASSERT_NE(nullptr, designs);
  EXPECT_TRUE(designs->m_bLocalNow);
  EXPECT_TRUE(designs->m_bLockedNow);
  EXPECT_EQ(nullptr, root->FindFile("x.txt"));
  ASSERT_NE(nullptr, root->FindFile("y.txt"));
  EXPECT_TRUE(root->FindFile("y.txt")->m_bBackupNow);
  EXPECT_EQ(nullptr, root->FindFolder("_Disk"));
  // Below the top level a lock-style folder name is a folder of its own.
  ASSERT_EQ(1u, designs->m_Folders.size());
  EXPECT_EQ(".Nested.locked", designs->m_Folders.begin()->second->m_strName);
}

// A folder that did not synchronise is written with its before-state; what exists nowhere is left
// out, and a file whose upload did not finish is marked partial.
TEST(SyncStateWriting, LeavesOutWhatExistsNowhereAndKeepsUnsynchronisedState) {
  const auto root = SyncFolder::CreateRoot();
  root->m_bSynchronised = true;
  root->m_bLocalNow = true;
  const auto empty = root->AddFolder("Empty");  // not synchronised, nothing before: not written
  // A new file below a folder that is left out goes unrecorded with it.
  empty->AddFile("inside.txt")->m_bLocalNow = true;
  const auto old = root->AddFolder("Old");  // not synchronised: its before-state is written
  old->m_bRemoteBefore = true;
  old->m_bLocalNow = true;
  const auto up = root->AddFile("up.bin");
  up->m_bLocalNow = true;
  up->m_nAction = eFileUpload;
  up->m_LocalTime = CSyncTime::FromFields(2024, 3, 4, 5, 6, 7);
  root->AddFile("gone.bin");
  tinyxml2::XMLDocument document;
  // The element belongs to the document, which frees it; Serialise fills it in and needs no file
  // on disk.
  tinyxml2::XMLElement* element = document.NewElement("folder");
  document.InsertEndChild(element);
  element->SetAttribute("path", "/p");
  ASSERT_TRUE(root->Serialise(element));
  const tinyxml2::XMLElement* folder = element->FirstChildElement("folder");
  ASSERT_NE(folder, nullptr);
  EXPECT_STREQ(folder->Attribute("name"), "Old");
  // False although m_bLocalNow is set: the values come from the before-state.
  EXPECT_STREQ(folder->Attribute("local_exists"), "false");
  EXPECT_STREQ(folder->Attribute("remote_exists"), "true");
  EXPECT_EQ(folder->NextSiblingElement("folder"), nullptr);
  const tinyxml2::XMLElement* file = element->FirstChildElement("file");
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->Attribute("name"), "up.bin");
  EXPECT_STREQ(file->Attribute("local_exists"), "true");
  EXPECT_STREQ(file->Attribute("remote_exists"), "false");
  EXPECT_STREQ(file->Attribute("partial_upload"), "true");
  EXPECT_STREQ(file->Attribute("partial_download"), "false");
  // No remote copy, so the time is written as an empty string rather than left out.
  EXPECT_STREQ(file->Attribute("remote_modify_time"), "");
  EXPECT_NE(std::string(file->Attribute("local_modify_time")), "");
  EXPECT_EQ(file->NextSiblingElement("file"), nullptr);

  const auto bare = SyncFolder::CreateRoot();  // nothing anywhere: nothing to record
  tinyxml2::XMLElement* nothing = document.NewElement("folder");
  EXPECT_FALSE(bare->Serialise(nothing));
  // A refusal leaves the element untouched, so a caller can drop it.
  EXPECT_EQ(nothing->FirstAttribute(), nullptr);
}

}  // namespace
}  // namespace FTP
