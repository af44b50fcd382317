#include "Kelvor/app/KelvorDesignMemoryReaders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host/file/testing/TempRoot.h"

namespace {

class KelvorDesignMemoryReadersTest : public host::testing::CTempRootTest {};

TEST_F(KelvorDesignMemoryReadersTest, ADrawingIsReadIntoAnEntityStoreAndMeasured) {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/dxf/site-plan.dxf", std::ios::binary);
  WriteHost("Card/site.dxf", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  WriteHost("Card/broken.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n0\nENDSEC\n0\nEOF\n");
  CKelvorDesignMemoryReaders readers;

  const std::string answer = EstimateDesignMemoryText("\\Card\\site.dxf", 1, &readers);
  int required = 0;
  ASSERT_EQ(1, std::sscanf(answer.c_str(), "Required: %d\n", &required)) << answer;
  // Twenty entities of a hundred bytes and more, and the store's tree (more when the label is the
  // first text laid out in the process), far less than a megabyte.
  EXPECT_GT(required, 20 * 100) << answer;
  EXPECT_LT(required, 1 << 20) << answer;
  EXPECT_NE(answer.find("Available: 19840032\n"), std::string::npos);

  EXPECT_EQ(nullptr, readers.ReadDrawing("\\Card\\broken.dxf", 1));
  EXPECT_EQ(EstimateDesignMemoryText("\\Card\\broken.dxf", 1, &readers), "Required: -1\nAvailable: 19840032\n");
  EXPECT_EQ(EstimateDesignMemoryText("\\Card\\Missing.dxf", 1, &readers), "-1\n");
}

}  // namespace
