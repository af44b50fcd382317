#include "SharedLib/file/SafeFile.h"

#include <gtest/gtest.h>

#include "host/file/File.h"
#include "host/file/testing/TempRoot.h"

class SafeFileTest : public host::testing::CTempRootTest {};

TEST_F(SafeFileTest, AWriteReachesTheTargetNameOnlyWhenClosed) {
  WriteHost("settings.xml", "old");
  {
    CSafeFile file(4096);
    ASSERT_TRUE(file.OpenSafely("\\settings.xml", CFileCE::modeCreate | CFileCE::modeWrite));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.GetHandle(), "new content", 11, &written, nullptr));
    EXPECT_FALSE(Exists("settings.xml"));  // out of service while the write runs
    EXPECT_EQ(ReadHost("settings.xml._part_"), "new content");
  }  // closed by the destructor
  EXPECT_EQ(ReadHost("settings.xml"), "new content");
  EXPECT_FALSE(Exists("settings.xml._part_"));

  CSafeFile copied(4096);
  ASSERT_TRUE(copied.OpenSafely("\\settings.xml", CFileCE::modeCreate | CFileCE::modeWrite, CFileLock::kCopyTarget));
  EXPECT_EQ(ReadHost("settings.xml"), "new content");  // the old content stays until the commit
  EXPECT_TRUE(copied.Close());
}

TEST_F(SafeFileTest, ReadingOpensTheTargetAndReadWriteIsRefused) {
  WriteHost("design.dxf", "data");
  CSafeFile reader(4096);
  ASSERT_TRUE(reader.OpenSafely("\\design.dxf", CFileCE::modeRead));
  EXPECT_FALSE(Exists("design.dxf._part_"));
  EXPECT_TRUE(reader.Close());
  CSafeFile both(4096);
  EXPECT_FALSE(both.OpenSafely("\\design.dxf", CFileCE::modeReadWrite));
  EXPECT_EQ(ReadHost("design.dxf"), "data");

  // An open that fails after the target was moved aside puts the target back on close.
  MakeFolder("design.dxf._part_");
  CSafeFile blocked(4096);
  EXPECT_FALSE(blocked.OpenSafely("\\design.dxf", CFileCE::modeCreate | CFileCE::modeWrite));
  blocked.Close();
  EXPECT_EQ(ReadHost("design.dxf"), "data");
}
