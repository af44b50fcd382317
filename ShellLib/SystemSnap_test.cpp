#include "ShellLib/SystemSnap.h"

#include <gtest/gtest.h>

#include "ShellLib/testing/SystemSnapTest.h"

namespace {

using SystemSnapshot = CSystemSnapTest;

TEST_F(SystemSnapshot, CompressionFailuresAreLoggedAndStillRemoveTheStagingFolder) {
  CSystemSnapCompletionListener completion;
  WriteHost("Card/taken.zsnap", "earlier snapshot");
  struct Case {
    const char* name;
    bool room;
    const char* line;
  } cases[] = {
      {"snap.zsnap", false, "ERROR - *FAILED* Not enough data card space to save system snap."},
      {"", true, "ERROR - *FAILED* Empty system snap filename."},
      {"taken.zsnap", true, "ERROR - *FAILED* System snap taken.zsnap already exists."},
  };
  for (const Case& c : cases) {
    WriteHost("SystemSnap/Diagnostics.txt", "x");
    m_trace.Clear();
    SystemSnap::CCompressSystemSnap job(
        c.name, "\\Card", [&](const std::string&, ULONGLONG bytes) { return c.room && bytes == 0x80000; });
    EXPECT_FALSE(job.Compress()) << c.line;
    EXPECT_TRUE(m_trace.Contains(c.line)) << c.line;
    EXPECT_FALSE(Exists("SystemSnap")) << c.line;
  }
  EXPECT_EQ(ReadHost("Card/taken.zsnap"), "earlier snapshot");
  EXPECT_FALSE(Exists("Card/snap.zsnap"));
  EXPECT_EQ(completion.GetQueueLength(), 3u);
}

TEST_F(SystemSnapshot, FailedArchiveIsNotLeftUnderTheSnapshotName) {
  WriteHost("SystemSnap/Diagnostics.txt", "x");
  SystemSnap::CCompressSystemSnap job("snap.zsnap", "\\NoSuchFolder",
                                      [](const std::string&, ULONGLONG) { return true; });
  EXPECT_FALSE(job.Compress());
  EXPECT_TRUE(m_trace.Contains("ERROR - *FAILED* to compress \\SystemSnap to snap.zsnap"));
  EXPECT_FALSE(m_trace.Contains("Compressed \\SystemSnap"));
  EXPECT_FALSE(Exists("SystemSnap"));
}

}  // namespace
