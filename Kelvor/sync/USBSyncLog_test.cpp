#include "Kelvor/sync/USBSyncLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "Kelvor/sync/USBSyncTrace.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace USBDataSync {
namespace {

class USBSyncLogTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("Drive");
  }
  CUSBSyncLog m_log{"\\Drive"};
};

TEST_F(USBSyncLogTest, EntriesAreStampedAndContinuationLinesLineUpUnderTheText) {
  m_log.Write("first");
  m_log.Write("Deleted:\r\n  Site1\r\n  Site\xC3\xA9t\xC3\xA9");
  const std::string log = ReadHost("Drive/USBSync.log");
  const std::string stamp = R"(\d\d(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d\d:\d\d:\d\d\.\d\d\d )";
  const std::string indent(19, ' ');
  EXPECT_TRUE(std::regex_match(log, std::regex(stamp + "first\r\n" + stamp + "Deleted:\r\n" + indent + "  Site1\r\n" +
                                               indent + "  Site\xC3\xA9t\xC3\xA9\r\n")))
      << log;
  // A text that ends in a line break leaves an empty line, as the writers know.
  EXPECT_EQ(FormatUSBSyncLogText("a\r\n"), "a\r\n\r\n");
  EXPECT_EQ(TrimLineBreaks("a\r\nb\r\n\n"), "a\r\nb");
}

TEST_F(USBSyncLogTest, AMissingDriveFolderIsLoggedAndNothingIsWritten) {
  SetTraceThreshold(USBSyncTraceCategory(), 0);
  CTraceCapture capture;
  CUSBSyncLog("\\NoDrive").Write("lost");
  SetTraceThreshold(USBSyncTraceCategory(), 1);
  EXPECT_TRUE(capture.Contains("FATAL - <USB Sync.> couldn't open USB log file \"\\NoDrive\\USBSync.log\" Error: "));
  EXPECT_FALSE(Exists("NoDrive"));
}

// A link named like the log on the drive, pointing at a file elsewhere: neither the entry nor the
// trim goes through it, and the refusal is logged.
TEST_F(USBSyncLogTest, ALinkInThePlaceOfTheLogIsNotWrittenThrough) {
  WriteHost("Elsewhere.txt", std::string(CUSBSyncLog::kTrimSize + 100, 'e'));
  std::filesystem::create_symlink(Host("Elsewhere.txt"), Host("Drive/USBSync.log"));
  SetTraceThreshold(USBSyncTraceCategory(), 0);
  CTraceCapture capture;
  m_log.Write("entry");
  m_log.Trim();
  SetTraceThreshold(USBSyncTraceCategory(), 1);
  EXPECT_TRUE(ReadHost("Elsewhere.txt") == std::string(CUSBSyncLog::kTrimSize + 100, 'e'));
  EXPECT_EQ(ReadHost("Drive/USBSync.log").size(), CUSBSyncLog::kTrimSize + 100);  // the link's target, as it was
  EXPECT_TRUE(capture.Contains("couldn't open USB log file"));
}

TEST_F(USBSyncLogTest, TrimKeepsTheLastBytesFromALineStart) {
  struct CCase {
    size_t m_nSize;
    bool m_bTrimmed;
  };
  for (const CCase& c : {CCase{100000, false}, CCase{100001, true}}) {
    // "x" lines of 10 bytes: the cut at byte 1 (of 100001) falls into the first line.
    std::string content;
    while (content.size() < c.m_nSize) content += "xxxxxxxx\r\n";
    content.resize(c.m_nSize);
    content[0] = 'F';
    WriteHost("Drive/USBSync.log", content);
    m_log.Trim();
    const std::string after = ReadHost("Drive/USBSync.log");
    if (!c.m_bTrimmed) {
      EXPECT_EQ(after, content);
      continue;
    }
    const size_t firstBreak = content.find('\n', 1);
    EXPECT_EQ(after, content.substr(firstBreak + 1));
    EXPECT_LE(after.size(), CUSBSyncLog::kTrimSize);
    EXPECT_FALSE(Exists("Drive/USBSync.log.temp"));
  }
}

// The cut reads on from the last kTrimSize bytes to the first line feed in them, also when those
// bytes already start a line: that line goes too.
TEST_F(USBSyncLogTest, TrimDropsTheLineTheCutFallsOnEvenAtALineStart) {
  for (size_t breakAt : {size_t{1}, size_t{2}}) {
    std::string content(CUSBSyncLog::kTrimSize + 2, 'x');
    content[breakAt] = '\n';
    content[20] = '\n';
    content[40] = '\n';
    WriteHost("Drive/USBSync.log", content);
    m_log.Trim();
    // Reading starts at byte 2: a line feed at byte 2 ends the skip at once, one at byte 1 is not
    // seen and the skip runs to byte 20.
    EXPECT_EQ(ReadHost("Drive/USBSync.log"), content.substr(breakAt == 2 ? 3 : 21)) << breakAt;
  }
}

}  // namespace
}  // namespace USBDataSync
