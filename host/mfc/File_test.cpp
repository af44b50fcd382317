#include "host/mfc/File.h"

#include <gtest/gtest.h>

#include "host/file/testing/TempRoot.h"
#include "host/mfc/Event.h"

namespace {

using CFileTest = host::testing::CTempRootTest;

TEST_F(CFileTest, WritesReadsSeeksAndReportsFailuresAsValues) {
  CFile file;
  ASSERT_TRUE(file.Open("\\report.txt", CFile::modeCreate | CFile::modeReadWrite));
  EXPECT_EQ(file.GetFileName(), "report.txt");
  ASSERT_TRUE(file.Write("grade 1.25\n", 11));
  EXPECT_EQ(file.GetLength(), 11u);
  file.SeekToBegin();
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, 5), 5u);
  EXPECT_STREQ(buffer, "grade");
  EXPECT_EQ(file.Seek(-2, CFile::end), 9u);
  EXPECT_TRUE(file.SetLength(4));
  EXPECT_EQ(file.GetLength(), 4u);
  EXPECT_EQ(file.GetPosition(), 4u);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Read(buffer, 1), 0u);

  // Opening a file that is not there fails with the cause, and modeNoTruncate keeps content.
  CFileException error;
  EXPECT_FALSE(file.Open("\\missing.txt", CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(error.m_lOsError, ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(file.Open("\\report.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead));
  EXPECT_EQ(file.GetLength(), 4u);
}

TEST(CEventClass, AutoResetEventsWakeOnceManualOnesStaySet) {
  CEvent automatic;
  EXPECT_FALSE(automatic.Lock(0));
  automatic.SetEvent();
  EXPECT_TRUE(automatic.Lock(0));
  EXPECT_FALSE(automatic.Lock(0));
  CEvent manual(TRUE, TRUE);
  EXPECT_TRUE(manual.Lock(0));
  EXPECT_TRUE(manual.Lock(0));
  manual.ResetEvent();
  EXPECT_FALSE(manual.Lock(0));
}

}  // namespace
