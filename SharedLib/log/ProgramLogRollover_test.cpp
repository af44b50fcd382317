// The program log's rollover at the size limit and on request, driven on the test's thread
// through FlushQueuedLogEntries with the writer's own thread never started.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SharedLib/bus/Message.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/trace/HalTrace.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

class ProgramLogRollover : public ::testing::Test {
 protected:
  void SetUp() override {
    m_strSavedRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_root.Path());
    fs::create_directories(LogDir());
  }

  void TearDown() override { host::SetSystemRoot(m_strSavedRoot); }

  std::string LogDir() const { return m_root.Path() + "/Log"; }

  std::vector<std::string> Names(const std::string& ending) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(LogDir())) {
      const std::string name = entry.path().filename().string();
      if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string OnlyLog(const std::string& ending = ".txt") const {
    const auto names = Names(ending);
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? std::string() : Read(LogDir() + "/" + names.front());
  }

  static void Settings(LONG limit, bool force = false, const std::string& serial = std::string()) {
    auto payload = std::make_shared<CProgramLogSettingsMessage>();
    payload->m_lSizeLimit = limit;
    payload->m_bForceArchive = force;
    payload->m_strSerialNumber = serial;
    (new CMessage<CProgramLogSettingsMessage>(std::shared_ptr<const CProgramLogSettingsMessage>(payload)))->Publish();
  }

  static void Info(int n) { WriteCategoryTrace(GetHalTraceCategory(), eTraceInfo, "info line %d", n); }

  host::testing::CTemporaryFolder m_root;
  std::string m_strSavedRoot;
};

// A file of exactly the limit stays; one byte more rolls it over, deleting only this serial's
// earlier archive, and the next file starts with the header and the note.
TEST_F(ProgramLogRollover, RolloverOnlyAboveTheLimitReplacingTheSerialsArchive) {
  std::ofstream(LogDir() + "/Log_5234SM_20000101000000.old") << "older archive";
  std::ofstream(LogDir() + "/Log_7777JX_20000101000000.old") << "other serial";
  CProgramLogWriter writer("\\Log", "Log", "5234SM");
  PublishProgramLogHeader("HEADER");
  Info(1);
  ASSERT_TRUE(writer.FlushQueuedLogEntries());
  const std::string first = Names(".txt").at(0);
  const LONG size = static_cast<LONG>(fs::file_size(LogDir() + "/" + first));

  Settings(size);
  ASSERT_TRUE(writer.FlushQueuedLogEntries());
  EXPECT_EQ(Names(".old").size(), 2u);
  EXPECT_EQ(Names(".txt"), std::vector<std::string>{first});

  Settings(size - 1);
  ASSERT_TRUE(writer.FlushQueuedLogEntries());
  const std::string archive = first.substr(0, first.size() - 3) + "old";
  EXPECT_EQ(Names(".old"), (std::vector<std::string>{archive, "Log_7777JX_20000101000000.old"}));

  Info(2);
  ASSERT_TRUE(writer.FlushQueuedLogEntries());
  const std::string text = OnlyLog();
  const std::string note = "File size limit (" + std::to_string(size - 1) + ") reached, renamed \"\\Log\\" + first +
                           "\" to \"\\Log\\" + archive + "\"\r\n";
  EXPECT_EQ(text.rfind("HEADER\r\n" + note, 0), 0u) << text;
  EXPECT_NE(text.find("info line 2\r\n"), std::string::npos);
}

TEST_F(ProgramLogRollover, ForcedArchiveKeepsEarlierArchivesAndNeedsALimit) {
  std::ofstream(LogDir() + "/Log_5234SM_20000101000000.old") << "older archive";
  CProgramLogWriter writer("\\Log", "Log", "5234SM");
  Info(1);
  ASSERT_TRUE(writer.FlushQueuedLogEntries());
  Settings(-1, true);  // limit still 0: nothing is archived
  ASSERT_TRUE(writer.FlushQueuedLogEntries());
  EXPECT_EQ(Names(".old").size(), 1u);

  const std::string first = Names(".txt").at(0);
  Settings(1000000, true);
  ASSERT_TRUE(writer.FlushQueuedLogEntries());
  const std::string archive = first.substr(0, first.size() - 3) + "old";
  EXPECT_EQ(Names(".old"), (std::vector<std::string>{archive, "Log_5234SM_20000101000000.old"}));
  Info(2);
  ASSERT_TRUE(writer.FlushQueuedLogEntries());
  EXPECT_NE(OnlyLog().find("Log archiving has been forced, renamed \"\\Log\\" + first + "\" to \"\\Log\\" + archive +
                           "\"\r\n"),
            std::string::npos);
}

}  // namespace
