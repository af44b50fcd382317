#include <gtest/gtest.h>

#include <string>

#include "Kelvor/app/ReportTemplate.h"
#include "SharedLib/platform/Folders.h"
#include "host/file/testing/TempRoot.h"

namespace {

class ReportTemplateEncoding : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\JXData");
  }
  void TearDown() override {
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  std::string m_savedRoot;
};

}  // namespace

// A template is UTF-8: a byte that starts no valid sequence reads as U+FFFD (EF BF BD), valid
// multi-byte characters are kept as they are.
TEST_F(ReportTemplateEncoding, InvalidBytesBecomeTheReplacementCharacter) {
  WriteHost("JXData/_Storage Card/Compactor.rpt",
            "a\xFF"
            "b \xC3\xA9t\xC3\xA9\r\n");
  EXPECT_EQ(FindReportTemplate("Compactor", "", ""),
            "a\xEF\xBF\xBD"
            "b \xC3\xA9t\xC3\xA9\n");
}
