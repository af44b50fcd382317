#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "Kelvor/sync/FTPTrace.h"
#include "Kelvor/sync/SyncTree.h"
#include "Kelvor/sync/testing/OfficeSession.h"
#include "SharedLib/testing/TraceCapture.h"

namespace FTP {
namespace {

// Relative path and SHA-256 of every file below a host folder, read by Python (os.walk and
// hashlib), leaving out the state file and the archive.
std::map<std::string, std::string> TreeHashes(const std::string& folder) {
  const std::string command =
      "/usr/bin/python3 -c \"import hashlib,os,sys\n"
      "r=sys.argv[1]\n"
      "for d,ds,fs in os.walk(r):\n"
      "  ds[:]=[x for x in ds if x!='.WQXSync-Archive']\n"
      "  for f in fs:\n"
      "    if f.startswith('FTPSync.xml'): continue\n"
      "    p=os.path.join(d,f)\n"
      "    print(os.path.relpath(p,r)+'|'+hashlib.sha256(open(p,'rb').read()).hexdigest())\" '" +
      folder + "'";
  std::map<std::string, std::string> hashes;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return hashes;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t bar = text.rfind('|');
    if (bar != std::string::npos) hashes[text.substr(0, bar)] = text.substr(bar + 1);
  }
  pclose(pipe);
  return hashes;
}

class SyncPassTest : public testing::COfficeSessionTest {
 protected:
  void SetUp() override {
    COfficeSessionTest::SetUp();
    MakeFolder("Sync");
    SetLocalRoot("\\Sync\\");
    std::filesystem::create_directories(Office());
    SetTraceThreshold(SyncTraceCategory(), 0);
  }
  void TearDown() override {
    SetTraceThreshold(SyncTraceCategory(), 1);
    COfficeSessionTest::TearDown();
  }

  struct CRun {
    EError m_eResult;
    int m_nActions;
    std::shared_ptr<SyncFolder> m_Root;
  };

  // One synchronisation run as the sync thread makes it.
  CRun Run() {
    auto root = SyncFolder::CreateRoot();
    root->m_fnProgress = m_fnProgress;
    const std::string path = RemoteBasePath(m_Args);
    LoadState(*root, path);
    if (!m_Event.m_Control.IsOpen() && Open() != eSuccess) return {eConnectFailed, 0, root};
    root->ScanLocal(m_Event);
    EError result = root->ScanRemote(m_Event, m_Event.m_Control);
    if (result != eSuccess) return {result, 0, root};
    root->CalculateAction();
    int actions = 0;
    root->NumberActions(&actions);
    SaveState(*root, path);
    result = root->Synchronise(m_Event, m_Event.m_Control);
    SaveState(*root, path);
    return {result, actions, root};
  }

  std::string Local(const std::string& relative) const { return Host("Sync/" + relative); }

  ProgressReport m_fnProgress;
};

TEST_F(SyncPassTest, FirstRunBringsBothTreesInStepAndTheSecondDoesNothing) {
  WriteFile(Office("Designs/road/a.dxf"), Pattern(10000));
  WriteFile(Office("Designs/b.dxf"), Pattern(5));
  WriteFile(Office("site.cfg"), "office settings");
  WriteHost("Sync/report.txt", "machine report");
  WriteHost("Sync/Reports/r.csv", Pattern(4096 * 2));
  WriteHost("Sync/shot.zps", "snapshot");
  WriteHost("Sync/_Disk/private.txt", "never sent");

  const CRun first = Run();
  EXPECT_EQ(eSuccess, first.m_eResult);
  EXPECT_GT(first.m_nActions, 0);

  auto local = TreeHashes(Local(""));
  local.erase("_Disk/private.txt");
  auto office = TreeHashes(Office());
  EXPECT_EQ(office.count("shot.zps"), 1u);
  office.erase("shot.zps");  // archived on the machine once it is at the office
  EXPECT_EQ(local, office);
  EXPECT_EQ(5u, local.size());
  EXPECT_TRUE(Exists("Sync/.WQXSync-Archive/shot.zps"));
  EXPECT_FALSE(Exists("Sync/shot.zps"));
  EXPECT_FALSE(std::filesystem::exists(Office("_Disk")));
  EXPECT_FALSE(Exists("Sync/.Designs.locked"));
  EXPECT_FALSE(Exists("Sync/Designs.bak"));

  const CRun second = Run();
  EXPECT_EQ(eSuccess, second.m_eResult);
  EXPECT_EQ(0, second.m_nActions);
}

TEST_F(SyncPassTest, ChangesAndDeletionsTravelOnLaterRuns) {
  WriteFile(Office("Designs/a.dxf"), "v1");
  WriteFile(Office("Designs/old.dxf"), "old");
  WriteHost("Sync/report.txt", "r1");
  WriteHost("Sync/gone.txt", "g");
  ASSERT_EQ(eSuccess, Run().m_eResult);
  ASSERT_EQ("v1", ReadHost("Sync/Designs/a.dxf"));

  // The office file must look newer by at least a second.
  WriteFile(Office("Designs/a.dxf"), "v2 longer");
  std::filesystem::last_write_time(Office("Designs/a.dxf"),
                                   std::filesystem::last_write_time(Office("Designs/a.dxf")) + std::chrono::hours(1));
  std::filesystem::remove(Office("Designs/old.dxf"));
  std::filesystem::remove(Local("gone.txt"));
  WriteHost("Sync/report.txt", "r2 longer");
  std::filesystem::last_write_time(Local("report.txt"),
                                   std::filesystem::last_write_time(Local("report.txt")) + std::chrono::hours(1));
  const CRun run = Run();
  EXPECT_EQ(eSuccess, run.m_eResult);
  EXPECT_EQ(4, run.m_nActions);
  EXPECT_EQ("v2 longer", ReadHost("Sync/Designs/a.dxf"));
  EXPECT_FALSE(Exists("Sync/Designs/old.dxf"));
  EXPECT_FALSE(std::filesystem::exists(Office("gone.txt")));
  EXPECT_EQ("r2 longer", ReadFile(Office("report.txt")));
  EXPECT_EQ(TreeHashes(Local("")), TreeHashes(Office()));
}

TEST_F(SyncPassTest, TransfersResumeAfterALostConnection) {
  const std::string down = Pattern(300000);
  const std::string up = Pattern(250000);
  WriteFile(Office("Designs/big.dxf"), down);
  // Each transfer loses the session part-way through once.
  m_Server.SetFaults(R"({"cut_after": 100000, "cuts": 1})");
  CTraceCapture capture;
  EXPECT_EQ(eSuccess, Run().m_eResult);
  EXPECT_EQ(down, ReadHost("Sync/Designs/big.dxf"));
  WriteHost("Sync/big.txt", up);
  m_Server.SetFaults(R"({"cut_after": 100000, "cuts": 1})");
  EXPECT_EQ(eSuccess, Run().m_eResult);
  EXPECT_EQ(up, ReadFile(Office("big.txt")));
  EXPECT_TRUE(capture.Contains("Timeout on downloading Designs/big.dxf - retrying"));
  EXPECT_TRUE(capture.Contains("Timeout on uploading big.txt - retrying"));
  // Both resumed from what had arrived, not from the start.
  EXPECT_EQ(2u, capture.Count("WQX Command: String 'REST "));
  EXPECT_EQ(0u, capture.Count("WQX Command: String 'REST 0'"));
  EXPECT_FALSE(std::filesystem::exists(Office("big.txt.part")));
}

TEST_F(SyncPassTest, ADownloadResumesInTheNextRunOnlyForTheSameOfficeVersion) {
  const std::string content = Pattern(200000);
  WriteFile(Office("Designs/small.dxf"), "s");
  ASSERT_EQ(eSuccess, Run().m_eResult);
  WriteFile(Office("Designs/big.dxf"), content);
  m_Server.SetFaults(R"({"cut_after": 50000, "cuts": 1})");
  // The reconnection fails: the run ends with the download unfinished.
  m_Event.m_Control.m_fnReconnect = [] { return eConnectFailed; };
  EXPECT_EQ(eConnectFailed, Run().m_eResult);
  // What arrived waits in the part copy; the machine has no file of that name yet.
  EXPECT_TRUE(Exists("Sync/Designs/.big.dxf.part"));
  EXPECT_FALSE(Exists("Sync/Designs/big.dxf"));
  EXPECT_FALSE(Exists("Sync/Designs/.big.dxf.locked"));
  EXPECT_NE(std::string::npos, ReadHost("Sync/FTPSync.xml").find("partial_download=\"true\""));

  m_Event.m_Control.m_fnReconnect = [this] { return OpenControl(m_Event, m_Event.m_Control, m_Args, nullptr); };
  CTraceCapture capture;
  EXPECT_EQ(eSuccess, Run().m_eResult);
  EXPECT_EQ(content, ReadHost("Sync/Designs/big.dxf"));
  EXPECT_FALSE(Exists("Sync/Designs/.big.dxf.locked"));
  EXPECT_FALSE(Exists("Sync/Designs/.big.dxf.part"));
  EXPECT_TRUE(capture.Contains("WQX Command: String 'REST "));

  // The same again, but the office file changes between the runs: no resume from the old copy.
  WriteFile(Office("Designs/c.dxf"), content);
  m_Server.SetFaults(R"({"cut_after": 50000, "cuts": 1})");
  m_Event.m_Control.m_fnReconnect = [] { return eConnectFailed; };
  EXPECT_EQ(eConnectFailed, Run().m_eResult);
  const std::string changed = Pattern(210000).substr(5000);
  WriteFile(Office("Designs/c.dxf"), changed);
  std::filesystem::last_write_time(Office("Designs/c.dxf"),
                                   std::filesystem::last_write_time(Office("Designs/c.dxf")) + std::chrono::hours(1));
  m_Event.m_Control.m_fnReconnect = [this] { return OpenControl(m_Event, m_Event.m_Control, m_Args, nullptr); };
  capture.Clear();
  EXPECT_EQ(eSuccess, Run().m_eResult);
  EXPECT_EQ(changed, ReadHost("Sync/Designs/c.dxf"));
  EXPECT_FALSE(capture.Contains("WQX Command: String 'REST "));
}

// A download cut short leaves the machine's file as it was: the next run neither takes the bytes
// that arrived for the machine's own version nor loses the last whole one.
TEST_F(SyncPassTest, AnInterruptedDownloadNeverBecomesTheMachinesFile) {
  enum EStop { eConnectionClosed, eStallCancelled };
  const struct {
    const char* file;    // relative path, on both sides
    const char* backup;  // where the last whole version is kept during the change
    const char* lock;    // the lock name
    EStop stop;
    bool older;  // the machine holds an older whole version
  } cases[] = {
      {"short.txt", "short.txt.bak", ".short.txt.locked", eConnectionClosed, false},
      {"short.txt", "short.txt.bak", ".short.txt.locked", eConnectionClosed, true},
      {"short.txt", "short.txt.bak", ".short.txt.locked", eStallCancelled, true},
      {"Designs/notes.txt", "Designs.bak/notes.txt", "Designs/.notes.txt.locked", eConnectionClosed, false},
      {"Designs/notes.txt", "Designs.bak/notes.txt", "Designs/.notes.txt.locked", eConnectionClosed, true},
      {"Designs/notes.txt", "Designs.bak/notes.txt", "Designs/.notes.txt.locked", eStallCancelled, false},
      {"Designs/plan.dxf", "Designs.bak/plan.dxf", "Designs/.plan.dxf.locked", eConnectionClosed, true},
      {"Designs/plan.dxf", "Designs.bak/plan.dxf", "Designs/.plan.dxf.locked", eStallCancelled, true},
  };
  const std::string whole = Pattern(100000);
  const std::string older = "the older whole version";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.stop == eConnectionClosed ? " closed" : " cancelled") +
                 (c.older ? " over an older version" : " on a first sync"));
    std::filesystem::remove_all(Local(""));
    std::filesystem::remove_all(Office());
    MakeFolder("Sync");
    // An earlier run, of another file (and of the older version).
    WriteFile(Office("site.cfg"), "office settings");
    if (c.older) WriteFile(Office(c.file), older);
    ASSERT_EQ(eSuccess, Run().m_eResult);
    if (c.older) {
      ASSERT_EQ(older, ReadHost(std::string("Sync/") + c.file));
    }
    WriteFile(Office(c.file), whole);
    std::filesystem::last_write_time(Office(c.file),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));

    // The office sends 40,000 of the 100,000 bytes it lists.
    if (c.stop == eConnectionClosed) {
      m_Server.SetFaults(R"({"cut_after": 40000, "cuts": 1})");
      m_Event.m_Control.m_fnReconnect = [] { return eConnectFailed; };
    } else {
      // No byte comes after the 40,000th, and the manager's watchdog cancels the run.
      m_fnProgress = [this](int code, const std::string&, int, uint32_t done, uint32_t) {
        if (code == 12 && done >= 40000) m_Event.Cancel();
      };
    }
    EXPECT_NE(eSuccess, Run().m_eResult);
    m_Server.SetFaults("{}");
    m_fnProgress = nullptr;
    m_Event.CloseSockets();
    m_Event.Reset();
    m_Event.m_Control.m_fnReconnect = [this] { return OpenControl(m_Event, m_Event.m_Control, m_Args, nullptr); };
    // The machine's file is as it was: its whole older version (set aside under the lock name
    // while it changes) or none, and the last whole version's backup is still there.
    const std::string plain = std::string("Sync/") + c.file;
    const std::string locked = std::string("Sync/") + c.lock;
    if (c.older) {
      EXPECT_EQ(older, Exists(plain) ? ReadHost(plain) : ReadHost(locked));
      EXPECT_EQ(older, ReadHost(std::string("Sync/") + c.backup));
    } else {
      EXPECT_FALSE(Exists(plain));
      EXPECT_FALSE(Exists(locked));
    }

    CTraceCapture capture;
    EXPECT_EQ(eSuccess, Run().m_eResult);
    EXPECT_EQ(whole, ReadHost(plain));
    EXPECT_TRUE(capture.Contains("WQX Command: String 'RETR "));
    EXPECT_FALSE(Exists(locked));
    EXPECT_FALSE(Exists(std::string("Sync/") + c.backup));
    EXPECT_EQ(whole, ReadFile(Office(c.file)));
    // And the state agrees: a further run has nothing to do.
    EXPECT_EQ(0, Run().m_nActions);
    EXPECT_EQ(whole, ReadHost(plain));
  }
}

// Downloads of an earlier build left their bytes under the lock name: such a copy, of a file the
// machine did not have, is taken up as the download's bytes, never as the machine's file.
TEST_F(SyncPassTest, APartialLeftUnderTheLockNameIsResumedNotTakenForTheMachinesFile) {
  WriteFile(Office("site.cfg"), "office settings");
  ASSERT_EQ(eSuccess, Run().m_eResult);
  const std::string whole = Pattern(100000);
  WriteFile(Office("short.txt"), whole);
  m_Server.SetFaults(R"({"cut_after": 40000, "cuts": 1})");
  m_Event.m_Control.m_fnReconnect = [] { return eConnectFailed; };
  EXPECT_EQ(eConnectFailed, Run().m_eResult);
  m_Event.m_Control.m_fnReconnect = [this] { return OpenControl(m_Event, m_Event.m_Control, m_Args, nullptr); };
  // As that build left it: the bytes under the lock name, the state without the part copy's mark.
  std::filesystem::rename(Local(".short.txt.part"), Local(".short.txt.locked"));
  std::string state = ReadHost("Sync/FTPSync.xml");
  const std::string mark = " partial_in_part_copy=\"true\"";
  ASSERT_NE(state.find(mark), std::string::npos);
  state.erase(state.find(mark), mark.size());
  WriteHost("Sync/FTPSync.xml", state);
  CTraceCapture capture;
  EXPECT_EQ(eSuccess, Run().m_eResult);
  EXPECT_EQ(whole, ReadHost("Sync/short.txt"));
  EXPECT_EQ(whole, ReadFile(Office("short.txt")));
  EXPECT_TRUE(capture.Contains("WQX Command: String 'REST "));
  EXPECT_FALSE(Exists("Sync/.short.txt.locked"));
  EXPECT_FALSE(Exists("Sync/.short.txt.part"));
}

TEST_F(SyncPassTest, ConflictsAreCleanedUpButNotTransferred) {
  WriteFile(Office("notes.txt"), "office");
  WriteHost("Sync/notes.txt", "machine");
  WriteFile(Office("notes.txt.part"), "stale part");
  WriteHost("Sync/notes.txt.bak", "stale backup");
  const CRun run = Run();
  EXPECT_EQ(eSuccess, run.m_eResult);
  EXPECT_EQ(eFileConflict, run.m_Root->FindFile("notes.txt")->m_nAction);
  EXPECT_EQ("office", ReadFile(Office("notes.txt")));
  EXPECT_EQ("machine", ReadHost("Sync/notes.txt"));
  EXPECT_FALSE(std::filesystem::exists(Office("notes.txt.part")));
  EXPECT_FALSE(Exists("Sync/notes.txt.bak"));
}

// Below ".Pass-Data" files have no part names: an upload goes to its own name and needs no rename.
TEST_F(SyncPassTest, PassDataUploadsNeedNoRename) {
  WriteHost("Sync/.Pass-Data/day1.pass", "pass data");
  m_Server.SetFaults("{\"refuse_rnto\": true}");
  EXPECT_EQ(eSuccess, Run().m_eResult);
  EXPECT_EQ("pass data", ReadFile(Office(".Pass-Data/day1.pass")));
}

// A folder is backed up only for local changes below it; the backup goes once the folder is done.
TEST_F(SyncPassTest, OnlyLocalChangesBackAFolderUp) {
  WriteHost("Sync/Site1/notes.txt", "machine");
  {
    CTraceCapture capture;
    EXPECT_EQ(eSuccess, Run().m_eResult);
    EXPECT_EQ(0u, capture.Count("Backing up"));
    EXPECT_EQ(0u, capture.Count("Locking"));
  }
  WriteFile(Office("Site1/plan.txt"), "office");
  CTraceCapture capture;
  EXPECT_EQ(eSuccess, Run().m_eResult);
  EXPECT_EQ("office", ReadHost("Sync/Site1/plan.txt"));
  EXPECT_TRUE(capture.Contains("Backing up '\\Sync\\Site1' to '\\Sync\\Site1.bak'"));
  EXPECT_TRUE(capture.Contains("Removing backup folder '\\Sync\\Site1.bak'"));
  EXPECT_FALSE(Exists("Sync/Site1.bak"));
  EXPECT_FALSE(Exists("Sync/.Site1.locked"));
}

TEST_F(SyncPassTest, AnArchiveMoveOntoAnExistingNameFails) {
  WriteHost("Sync/shot.zps", "new");
  WriteHost("Sync/.WQXSync-Archive/shot.zps", "archived before");
  CTraceCapture capture;
  EXPECT_EQ(eSkipped, Run().m_eResult);
  EXPECT_EQ("new", ReadHost("Sync/shot.zps"));
  EXPECT_EQ("archived before", ReadHost("Sync/.WQXSync-Archive/shot.zps"));
  EXPECT_EQ("new", ReadFile(Office("shot.zps")));
  EXPECT_TRUE(capture.Contains("Error on archiving shot.zps - skipping"));
}

TEST_F(SyncPassTest, RefusedRenamesAndDeletesKeepTheOfficeCopy) {
  WriteHost("Sync/notes.txt", "v1");
  ASSERT_EQ(eSuccess, Run().m_eResult);
  WriteHost("Sync/notes.txt", "v2");
  std::filesystem::last_write_time(Local("notes.txt"),
                                   std::filesystem::last_write_time(Local("notes.txt")) + std::chrono::hours(1));

  // A refused rename leaves the office's copy as it was and reports the file.
  m_Server.SetFaults(R"({"refuse_rnto": 1})");
  EXPECT_EQ(eSkipped, Run().m_eResult);
  EXPECT_EQ("v1", ReadFile(Office("notes.txt")));

  // A server that will not rename over a file: the old copy is deleted, then renamed onto.
  m_Server.SetFaults(R"({"refuse_rnto_existing": 1})");
  EXPECT_EQ(eSuccess, Run().m_eResult);
  EXPECT_EQ("v2", ReadFile(Office("notes.txt")));
  EXPECT_FALSE(std::filesystem::exists(Office("notes.txt.part")));

  // A refused delete is reported, not taken for done.
  std::filesystem::remove(Local("notes.txt"));
  m_Server.SetFaults(R"({"refuse_dele": 1})");
  CTraceCapture capture;
  EXPECT_EQ(eSkipped, Run().m_eResult);
  EXPECT_TRUE(std::filesystem::exists(Office("notes.txt")));
  EXPECT_TRUE(capture.Contains("Error on deleting remote file notes.txt - skipping"));
  m_Server.SetFaults("{}");
  EXPECT_EQ(eSuccess, Run().m_eResult);
  EXPECT_FALSE(std::filesystem::exists(Office("notes.txt")));
}

TEST_F(SyncPassTest, RemovesAnOfficeFolderWithRmd) {
  WriteHost("Sync/Reports/r.csv", "r");
  ASSERT_EQ(eSuccess, Run().m_eResult);
  ASSERT_TRUE(std::filesystem::exists(Office("Reports/r.csv")));
  std::filesystem::remove_all(Local("Reports"));
  // The file goes first in the next run (a deletion below the folder), then the empty folder.
  CTraceCapture capture;
  Run();
  Run();
  EXPECT_FALSE(std::filesystem::exists(Office("Reports")));
  EXPECT_TRUE(capture.Contains("WQX Command: String 'RMD Reports'"));
}

TEST_F(SyncPassTest, CancelDuringAnUploadStopsThePass) {
  WriteHost("Sync/a.txt", Pattern(400000));
  WriteHost("Sync/b.txt", "b");
  auto root = SyncFolder::CreateRoot();
  root->m_fnProgress = [this](int code, const std::string&, int, uint32_t done, uint32_t) {
    if (code == 13 && done > 100000) m_Event.Cancel();
  };
  ASSERT_EQ(eSuccess, Open());
  root->ScanLocal(m_Event);
  ASSERT_EQ(eSuccess, root->ScanRemote(m_Event, m_Event.m_Control));
  root->CalculateAction();
  int actions = 0;
  root->NumberActions(&actions);
  ASSERT_EQ(2, actions);
  // a.txt fails with the cancel set (2) and the pass stops at the next node (3).
  EXPECT_EQ(eCancelled, root->Synchronise(m_Event, m_Event.m_Control));
  EXPECT_FALSE(root->FindFile("a.txt")->m_bDone);
  EXPECT_FALSE(root->FindFile("b.txt")->m_bDone);
  EXPECT_FALSE(std::filesystem::exists(Office("a.txt")));
  EXPECT_FALSE(std::filesystem::exists(Office("b.txt")));
}

TEST_F(SyncPassTest, AHostileListingCannotNameAPathOutsideTheRoot) {
  m_Server.SetFaults(
      R"({"listing": "type=file;size=3; ../escape.txt\r\ntype=dir; ..\r\ntype=dir; /etc\r\n)"
      R"(type=file;size=3; C:boot.ini\r\ntype=file;size=3; a\\b.txt\r\ntype=file;size=3; bell\u0007.txt\r\n)"
      R"(type=file;size=3; fine.txt\r\n"})");
  ASSERT_EQ(eSuccess, Open());
  auto root = SyncFolder::CreateRoot();
  root->ScanLocal(m_Event);
  ASSERT_EQ(eSuccess, root->ScanRemote(m_Event, m_Event.m_Control));
  EXPECT_TRUE(root->m_Folders.empty());
  ASSERT_EQ(1u, root->m_Files.size());
  EXPECT_EQ("fine.txt", root->m_Files.begin()->first);
}

// A listed size of 4 GiB or more is not read as its low 32 bits: such a file is left alone (no
// download of the five bytes that 2^32 + 5 would wrap to), the largest 32-bit size is taken.
TEST_F(SyncPassTest, FilesOfFourGibibytesOrMoreAreLeftAlone) {
  m_Server.SetFaults(
      R"({"listing": "type=file;size=4294967301; huge.dxf\r\ntype=file;size=4294967295; largest.dxf\r\n"})");
  ASSERT_EQ(eSuccess, Open());
  auto root = SyncFolder::CreateRoot();
  root->ScanLocal(m_Event);
  ASSERT_EQ(eSuccess, root->ScanRemote(m_Event, m_Event.m_Control));
  ASSERT_EQ(1u, root->m_Files.size());
  EXPECT_EQ("largest.dxf", root->m_Files.begin()->first);
  EXPECT_EQ(4294967295u, root->m_Files.begin()->second->m_nRemoteSize);
}

// A name longer than any local file system takes is ignored; one of the longest length is taken.
TEST_F(SyncPassTest, NamesLongerThanAFileSystemTakesAreIgnored) {
  const std::string longest(kMaxEntryNameBytes, 'n');
  m_Server.SetFaults(R"({"listing": "type=file;size=1; )" + longest + R"(\r\ntype=file;size=1; )" + longest +
                     R"(x\r\n"})");
  ASSERT_EQ(eSuccess, Open());
  auto root = SyncFolder::CreateRoot();
  root->ScanLocal(m_Event);
  ASSERT_EQ(eSuccess, root->ScanRemote(m_Event, m_Event.m_Control));
  ASSERT_EQ(1u, root->m_Files.size());
  EXPECT_EQ(longest, root->m_Files.begin()->first);
}

// A server whose every folder lists a folder again (as a link to a parent would): the scan ends
// at its bound with an error of its own, by depth, by the number of entries or by the bytes of
// the names, and what it took into the tree stays within the last. The tree the server gives
// ends by itself after 300 levels, so an unbounded scan comes back as a success.
TEST_F(SyncPassTest, AnEndlessRemoteTreeEndsTheScanAtItsBound) {
  std::string wide, longNames;
  for (int i = 0; i < 1999; ++i) wide += "type=file;size=1; f" + std::to_string(i) + "\\r\\n";
  for (int i = 0; i < 999; ++i)
    longNames += "type=file;size=1; " + std::to_string(i) + std::string(240, 'w') + "\\r\\n";
  const struct {
    const char* m_szBound;
    std::string m_strListing;  // one level, as JSON text
  } cases[] = {
      {"deeper than", "type=dir; d\\r\\n"},
      // 2,000 entries a level.
      {"more than 100000", wide + "type=dir; d\\r\\n"},
      // 1,000 names of some 243 bytes a level: the names' bound before the others.
      {"names of more than", longNames + "type=dir; d\\r\\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_szBound);
    m_Server.SetFaults(R"({"listing": ")" + c.m_strListing + R"("})");
    ASSERT_EQ(eSuccess, Open());
    CTraceCapture capture;
    auto root = SyncFolder::CreateRoot();
    int listings = 0;
    root->m_fnProgress = [&](int code, const std::string&, int, uint32_t, uint32_t) {
      if (code == 6 && ++listings == 300) m_Server.SetFaults(R"({"listing": ""})");
    };
    root->ScanLocal(m_Event);
    EXPECT_EQ(eRemoteTreeTooLarge, root->ScanRemote(m_Event, m_Event.m_Control));
    EXPECT_TRUE(capture.Contains(c.m_szBound));
    EXPECT_LT(listings, 300);
    size_t kept = 0;
    for (SyncFolder* folder = root.get(); folder;) {
      for (const auto& [name, file] : folder->m_Files) kept += name.size();
      folder = folder->m_Folders.empty() ? nullptr : folder->m_Folders.begin()->second.get();
    }
    EXPECT_LE(kept, kMaxRemoteScanNameBytes);
    m_Event.CloseSockets();
  }
}

}  // namespace
}  // namespace FTP
