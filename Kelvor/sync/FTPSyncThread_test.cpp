#include "Kelvor/sync/FTPSyncThread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/sync/FTPSyncMessages.h"
#include "Kelvor/sync/FTPTrace.h"
#include "Kelvor/sync/testing/OfficeSession.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/kernel/Event.h"

namespace FTP {
namespace {

class FTPSyncRunTest : public testing::COfficeSessionTest {
 protected:
  void SetUp() override {
    COfficeSessionTest::SetUp();
    MakeFolder("Sync");
    std::filesystem::create_directories(Office());
    SetTraceThreshold(SyncTraceCategory(), 0);
    m_hUnloaded = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_Settings.m_Args = m_Args;
    m_Settings.m_strLocalRoot = "\\Sync\\";
  }
  void TearDown() override {
    CloseHandle(m_hUnloaded);
    SetTraceThreshold(SyncTraceCategory(), 1);
    COfficeSessionTest::TearDown();
  }

  CSyncRunServices Services() {
    CSyncRunServices services;
    services.m_fnReadSettings = m_fnReadSettings ? m_fnReadSettings : [this] { return m_Settings; };
    services.m_fnIsLinkUp = [] { return true; };
    services.m_fnRollLog = [] {};
    services.m_fnLoadedDesignFile = [this] { return m_strDesign; };
    services.m_fnRequestDesignUnload = [this] {
      ++m_nUnloadRequests;
      m_bDesignLoaded = false;
      // What the manager does on the design-unloaded notification.
      if (m_bAnswerUnload) {
        SetEvent(m_hUnloaded);
      } else if (m_pClock) {
        m_pClock->Advance(CFTPSyncThread::kDesignUnloadTimeoutMs + 1);
      }
    };
    services.m_fnSetLastDesign = [this](const std::string& file) {
      m_strLastDesign = file;
      m_bDesignLoaded = !file.empty();
    };
    services.m_fnTerrainMode = [this] { return m_nTerrainMode; };
    services.m_fnSetTerrainMode = [this](BYTE mode) {
      m_nTerrainMode = mode;
      ++m_nTerrainChanges;
    };
    return services;
  }

  int Run() {
    std::atomic<DWORD> activity{0};
    CFTPSyncThread run(m_Event, &activity, m_hUnloaded, Services());
    const int result = run.Run();
    m_dwActivity = activity.load();
    return result;
  }

  // The office revises a file: new content and a later modification time.
  void ReviseAtOffice(const std::string& relative, const std::string& content) {
    WriteFile(Office(relative), content);
    std::filesystem::last_write_time(Office(relative),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::minutes(2));
  }

  CSyncRunSettings m_Settings;
  std::function<CSyncRunSettings()> m_fnReadSettings;
  HANDLE m_hUnloaded = nullptr;
  std::string m_strDesign;
  std::string m_strLastDesign = "unchanged";
  bool m_bAnswerUnload = true;
  bool m_bDesignLoaded = true;
  int m_nUnloadRequests = 0;
  BYTE m_nTerrainMode = 0;
  int m_nTerrainChanges = 0;
  DWORD m_dwActivity = 0;
  CDrivenTickClock* m_pClock = nullptr;
};

TEST_F(FTPSyncRunTest, RemoteBasePaths) {
  const struct {
    const char* workGroup;
    const char* path;
  } cases[] = {{"", "/WQX/org/fs/M1/Site Machine Data"}, {"crew", "/WQX/org/fs/crew/M1/Site Machine Data"}};
  for (const auto& c : cases) {
    COpenControlArgs args = m_Args;
    args.m_strWorkGroup = c.workGroup;
    EXPECT_EQ(RemoteBasePath(args), c.path);
  }
}

TEST_F(FTPSyncRunTest, TheSettingsReadGivesTheArchiveLimitAndTheWorkGroupFolder) {
  CMachineTestRegistry registry(0);
  namespace MA = regid::MachineApplication;
  // The limit is a signed setting of 15 MiB by default; a written value is read as it stands.
  EXPECT_EQ(ReadSyncRunSettings().m_lMaxArchiveBytes, 15728640);
  GetSectionKey(ESection::eMachineApplication)->SetLong(MA::WQXSyncMaxArchiveData, 1000, eLogNever);
  EXPECT_EQ(ReadSyncRunSettings().m_lMaxArchiveBytes, 1000);
  // Only the setting's first "/" goes; the remote base path then takes the folder as it is.
  const struct {
    const char* setting;
    const char* path;
  } cases[] = {{"/", "/WQX/org/fs/M1/Site Machine Data"},
               {"", "/WQX/org/fs/M1/Site Machine Data"},
               {"/crew", "/WQX/org/fs/crew/M1/Site Machine Data"},
               {"crew", "/WQX/org/fs/crew/M1/Site Machine Data"},
               {"//crew", "/WQX/org/fs//crew/M1/Site Machine Data"}};
  for (const auto& c : cases) {
    WriteString(ESection::eMachineApplication, MA::WQXSyncWorkGroupFolder, c.setting, eLogNever);
    COpenControlArgs args = ReadSyncRunSettings().m_Args;
    args.m_strOrganisation = "org";
    args.m_strFilespace = "fs";
    args.m_strMachineName = "M1";
    EXPECT_EQ(RemoteBasePath(args), c.path) << c.setting;
  }
}

TEST_F(FTPSyncRunTest, ARunWithTheDefaultArchiveLimitKeepsTheArchivedFiles) {
  CMachineTestRegistry registry(0);
  // The run's own settings read, pointed at the test server.
  m_fnReadSettings = [this] {
    CSyncRunSettings settings = ReadSyncRunSettings();
    settings.m_Args = m_Args;
    settings.m_strLocalRoot = "\\Sync\\";
    return settings;
  };
  WriteHost("Sync/.WQXSync-Archive/Site1/old.dxf", std::string(4096, 'a'));
  WriteHost("Sync/.WQXSync-Archive/notes.txt", "archived notes");
  WriteHost("Sync/report.txt", "machine report");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ReadFile(Office("report.txt")), "machine report");
  EXPECT_EQ(ReadHost("Sync/.WQXSync-Archive/Site1/old.dxf"), std::string(4096, 'a'));
  EXPECT_EQ(ReadHost("Sync/.WQXSync-Archive/notes.txt"), "archived notes");
}

TEST_F(FTPSyncRunTest, ARunBringsBothSidesInStepAndReportsSuccess) {
  CPublishedMessages<CFTPSyncProgress> reports;
  WriteFile(Office("site.cfg"), "office settings");
  WriteHost("Sync/report.txt", "machine report");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ReadHost("Sync/site.cfg"), "office settings");
  EXPECT_EQ(ReadFile(Office("report.txt")), "machine report");
  EXPECT_TRUE(Exists("Sync/FTPSync.xml"));
  EXPECT_NE(m_dwActivity, 0u);
  ASSERT_NE(reports.WaitFor(1), nullptr);
  const auto all = reports.All();
  EXPECT_TRUE(
      std::any_of(all.begin(), all.end(), [](const auto& r) { return r->m_bTotals && r->m_nActionCount == 2; }));
  // The design was not touched: no design is loaded.
  EXPECT_EQ(m_nUnloadRequests, 0);
  ASSERT_NE(reports.WaitFor(all.size()), nullptr);
  EXPECT_EQ(reports.Last()->m_nError, 1);
}

TEST_F(FTPSyncRunTest, AStateFileOfAnotherPathIsIgnored) {
  WriteFile(Office("notes.txt"), "office");
  WriteHost("Sync/notes.txt", "office");
  // A state of another office folder that says the file was deleted at the office since.
  WriteHost("Sync/FTPSync.xml",
            "<?xml version=\"1.0\"?><folder path=\"/WQX/other/fs/M1/Site Machine Data\" local_exists=\"1\" "
            "remote_exists=\"1\"><file name=\"gone.txt\" local_exists=\"1\" remote_exists=\"1\" "
            "local_modify_time=\"1/1/2020 1:00:00 AM\" remote_modify_time=\"1/1/2020 1:00:00 AM\"/></folder>");
  WriteHost("Sync/gone.txt", "kept");
  EXPECT_EQ(Run(), 1);
  // Seen for the first time, the machine's file goes to the office instead of being deleted.
  EXPECT_EQ(ReadHost("Sync/gone.txt"), "kept");
  EXPECT_EQ(ReadFile(Office("gone.txt")), "kept");
  EXPECT_NE(ReadHost("Sync/FTPSync.xml").find("/WQX/org/fs/M1/Site Machine Data"), std::string::npos);
}

TEST_F(FTPSyncRunTest, AFailedLoginKeepsTheStateFileAndReportsIt) {
  WriteHost("Sync/FTPSync.xml", "<?xml version=\"1.0\"?><folder path=\"previous\"/>");
  const struct { const char* password; } cases[] = {{""}, {"wrong"}};
  for (const auto& c : cases) {
    m_Settings.m_Args.m_strPassword = c.password;
    EXPECT_EQ(Run(), eLoginFailed) << c.password;
    EXPECT_EQ(ReadHost("Sync/FTPSync.xml"), "<?xml version=\"1.0\"?><folder path=\"previous\"/>");
  }
}

TEST_F(FTPSyncRunTest, AFailedConnectKeepsTheStateFile) {
  WriteHost("Sync/FTPSync.xml", "<?xml version=\"1.0\"?><folder path=\"previous\"/>");
  m_Settings.m_Args.m_nPort = 1;
  EXPECT_EQ(Run(), eConnectFailed);
  EXPECT_EQ(ReadHost("Sync/FTPSync.xml"), "<?xml version=\"1.0\"?><folder path=\"previous\"/>");
}

TEST_F(FTPSyncRunTest, TheArchiveIsTrimmedToItsLimit) {
  constexpr size_t kMiB = 1 << 20;
  // Six 4 MiB files, one a minute older than the next, and a newest one larger than a small limit.
  for (int i = 0; i < 5; ++i) {
    const std::string name = "Sync/.WQXSync-Archive/Old/f" + std::to_string(i) + ".txt";
    WriteHost(name, std::string(4 * kMiB, 'x'));
    std::filesystem::last_write_time(Host(name),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10 - i));
  }
  TrimSyncArchive("\\Sync\\.WQXSync-Archive", 15728640);
  EXPECT_FALSE(Exists("Sync/.WQXSync-Archive/Old/f0.txt"));
  EXPECT_FALSE(Exists("Sync/.WQXSync-Archive/Old/f1.txt"));
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(Exists("Sync/.WQXSync-Archive/Old/f" + std::to_string(i) + ".txt")) << i;
  // A negative limit keeps everything; a limit below the newest file removes all and the folders.
  TrimSyncArchive("\\Sync\\.WQXSync-Archive", -1);
  EXPECT_TRUE(Exists("Sync/.WQXSync-Archive/Old/f2.txt"));
  TrimSyncArchive("\\Sync\\.WQXSync-Archive", static_cast<LONG>(kMiB));
  EXPECT_FALSE(Exists("Sync/.WQXSync-Archive"));
}

// Once the newest files pass the limit, every older file goes, even one small enough to fit.
TEST_F(FTPSyncRunTest, TheArchiveTrimKeepsOnlyTheNewestRun) {
  const struct {
    const char* name;
    size_t size;
    bool kept;
  } files[] = {{"a.txt", 4, true}, {"b.txt", 3, true}, {"c.txt", 5, false}, {"d.txt", 1, false}};  // newest first
  int age = 0;
  for (const auto& f : files) {
    const std::string name = std::string("Sync/.WQXSync-Archive/") + f.name;
    WriteHost(name, std::string(f.size, 'x'));
    std::filesystem::last_write_time(Host(name),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(++age));
  }
  TrimSyncArchive("\\Sync\\.WQXSync-Archive", 8);
  for (const auto& f : files) EXPECT_EQ(Exists(std::string("Sync/.WQXSync-Archive/") + f.name), f.kept) << f.name;
}

TEST_F(FTPSyncRunTest, AnUnchangedDesignFolderIsNotUnloaded) {
  WriteHost("Sync/Site1/plan.dxf", "design");
  WriteFile(Office("Site1/plan.dxf"), "design");
  m_strDesign = "\\Sync\\Site1\\plan.dxf";
  EXPECT_EQ(Run(), 1);
  m_nUnloadRequests = 0;
  m_strLastDesign = "unchanged";
  m_nTerrainMode = 3;
  // Only an office report changes: the design folder has nothing to write on the machine.
  WriteHost("Sync/report.txt", "machine report");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ReadFile(Office("report.txt")), "machine report");
  EXPECT_EQ(m_nUnloadRequests, 0);
  EXPECT_EQ(m_nTerrainChanges, 0);
  EXPECT_EQ(m_strLastDesign, "unchanged");
}

TEST_F(FTPSyncRunTest, AChangedDesignIsUnloadedReplacedAndReloaded) {
  WriteHost("Sync/Site1/plan.dxf", "design");
  WriteFile(Office("Site1/plan.dxf"), "design");
  m_strDesign = "\\Sync\\Site1\\plan.dxf";
  EXPECT_EQ(Run(), 1);
  m_nUnloadRequests = 0;
  ReviseAtOffice("Site1/plan.dxf", "design, revised at the office");
  m_nTerrainMode = 3;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(m_nUnloadRequests, 1);
  EXPECT_EQ(ReadHost("Sync/Site1/plan.dxf"), "design, revised at the office");
  EXPECT_EQ(m_strLastDesign, m_strDesign);
  EXPECT_TRUE(m_bDesignLoaded);
  EXPECT_EQ(m_nTerrainMode, 3);
  EXPECT_EQ(m_nTerrainChanges, 2);
}

TEST_F(FTPSyncRunTest, WithoutTheUnloadAnswerTheDesignFolderWaitsForTheNextRun) {
  CDrivenTickClock clock;
  m_pClock = &clock;
  WriteHost("Sync/Site1/plan.dxf", "design");
  WriteFile(Office("Site1/plan.dxf"), "design");
  m_strDesign = "\\Sync\\Site1\\plan.dxf";
  EXPECT_EQ(Run(), 1);
  m_strLastDesign = "unchanged";
  ReviseAtOffice("Site1/plan.dxf", "design, revised at the office");
  WriteHost("Sync/report.txt", "machine report");
  m_bAnswerUnload = false;
  EXPECT_EQ(Run(), eSkipped);
  EXPECT_EQ(ReadHost("Sync/Site1/plan.dxf"), "design");
  EXPECT_EQ(ReadFile(Office("report.txt")), "machine report");
  EXPECT_EQ(m_strLastDesign, "unchanged");
  // The next run, answered, still brings the office's revision.
  m_bAnswerUnload = true;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ReadHost("Sync/Site1/plan.dxf"), "design, revised at the office");
}

TEST_F(FTPSyncRunTest, APasswordIsNeverLogged) {
  CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
  EXPECT_EQ(Run(), 1);
  EXPECT_FALSE(trace.Lines().empty());
  for (const std::string& line : trace.Lines())
    EXPECT_EQ(line.find(testing::kOfficePassword), std::string::npos) << line;
}

TEST(XorScrambleTest, ScramblingTwiceGivesTheBytesBack) {
  std::vector<BYTE> data(40);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>('a' + i % 26);
  const std::vector<BYTE> plain = data;
  XorScramble(data);
  EXPECT_NE(data, plain);
  XorScramble(data);
  EXPECT_EQ(data, plain);
}

// Byte i goes with key byte i modulo the key's length; the result is where in the key the next
// byte would go. A null or empty buffer or key changes nothing.
TEST(XorScrambleTest, WithAGivenKey) {
  const BYTE key[3] = {0x01, 0x02, 0x04};
  BYTE data[5] = {0x10, 0x10, 0x10, 0x10, 0x10};
  EXPECT_EQ(XorScramble(data, 5, key, 3), 2u);
  EXPECT_EQ(std::vector<BYTE>(data, data + 5), (std::vector<BYTE>{0x11, 0x12, 0x14, 0x11, 0x12}));
  EXPECT_EQ(XorScramble(nullptr, 5, key, 3), 0u);
  EXPECT_EQ(XorScramble(data, 0, key, 3), 0u);
  EXPECT_EQ(XorScramble(data, 5, nullptr, 3), 0u);
  EXPECT_EQ(XorScramble(data, 5, key, 0), 0u);
  EXPECT_EQ(data[0], 0x11);
}

TEST(XorScrambleTest, TheKeyIsTheInstallationsSettingAndADamagedOneFallsBackToTheDefault) {
  CMachineTestRegistry registry(0);
  namespace MA = regid::MachineApplication;
  const std::vector<BYTE> byDefault = PasswordScrambleKey();
  ASSERT_EQ(byDefault.size(), 16u);

  WriteString(ESection::eMachineApplication, MA::PasswordScrambleKey, "hex:0102", eLogNever);
  std::vector<BYTE> data = {0x10, 0x20, 0x30};
  XorScramble(data);
  EXPECT_EQ(data, (std::vector<BYTE>{0x11, 0x22, 0x31}));

  for (const char* damaged : {"", "0102", "hex:"}) {
    WriteString(ESection::eMachineApplication, MA::PasswordScrambleKey, damaged, eLogNever);
    EXPECT_EQ(PasswordScrambleKey(), byDefault) << '"' << damaged << '"';
  }
}

}  // namespace
}  // namespace FTP
