#include "Kelvor/app/KelvorDesignMemoryReaders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "NavigationEngineLib/testing/LineworkBytes.h"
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

TEST_F(KelvorDesignMemoryReadersTest, LineworkContainersAreReadEntryByEntryAndDesignKindsComeFromNames) {
  lwk::CVertex a, b;
  b.m_point = {5000, 0};
  lwk::CStream tile;
  tile.Line(a, b).Line(b, a).End();
  lwk::CStream cut;
  cut.Line(a, b);  // no end record
  const auto header = lwk::ContainerHeader(3, 0, 0, 40, 1);
  WriteHost("Card/d/lines.jxl",
            lwk::CContainer(header).Page("0X0.LWK", tile.Get()).Page("3D-ALL.LWK", tile.Get()).Flat());
  WriteHost("Card/d/cut.jxl", lwk::CContainer(header).Page("0X0.LWK", cut.Get()).Flat());
  CKelvorDesignMemoryReaders readers;
  EXPECT_NE(readers.ReadLinework("\\Card\\d\\lines.jxl"), nullptr);
  EXPECT_EQ(readers.ReadLinework("\\Card\\d\\cut.jxl"), nullptr);
  EXPECT_EQ(readers.ReadLinework("\\Card\\d\\none.jxl"), nullptr);
  const std::string answer = EstimateDesignMemoryText("\\Card\\d\\lines.jxl", 1, &readers);
  EXPECT_EQ(answer.find("Required: -1"), std::string::npos) << answer;

  const struct {
    const char* name;
    int kind;
  } kinds[] = {{"a.rdx", 1}, {"SDR00001", 1}, {"a.dtx", 2}, {"a.vqy", 5}, {"a.jxd", 6}, {"a.jxl", 8}, {"a.dxf", -1}};
  for (const auto& k : kinds) EXPECT_EQ(readers.ResolveDesignKind("\\Card\\d", k.name), k.kind) << k.name;
}

TEST_F(KelvorDesignMemoryReadersTest, DesignModelsLoadIntoTheEngineOfTheirKind) {
  WriteHost("Card/p/pad.YVQ", "Quenrix Surface Design\r\nV01.00\r\nPad\r\nCONSTANT ELEVATION\r\n12\r\n");
  CKelvorDesignMemoryReaders readers;
  EXPECT_NE(readers.LoadDesignModel(4, "\\Card\\p\\pad.YVQ"), nullptr);
  EXPECT_EQ(readers.LoadDesignModel(4, "\\Card\\p\\none.YVQ"), nullptr) << "no file";
  EXPECT_EQ(readers.LoadDesignModel(7, "\\Card\\p\\pad.YVQ"), nullptr) << "a kind the estimate does not know";
  const std::string answer = EstimateDesignMemoryText("\\Card\\p\\pad.YVQ", 1, &readers);
  EXPECT_EQ(answer.find("Required: -1"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Required: "), std::string::npos) << answer;
}

TEST_F(KelvorDesignMemoryReadersTest, AvoidanceFilesAreReadIntoZones) {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/avoidance/zones.avoid.dxf", std::ios::binary);
  WriteHost("Card/zones.avoid.dxf", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  lwk::CVertex a, b, c;
  b.m_point = {50000, 0};
  c.m_point = {50000, 50000};
  lwk::CStream zones;
  zones.Polygon({a, b, c, a}).End();
  WriteHost("Card/zones.avoid.jxl",
            lwk::CContainer(lwk::ContainerHeader(6, 0, 0, 40)).Page("AVOIDANCE.LWK", zones.Get()).Flat());
  CKelvorDesignMemoryReaders readers;
  EXPECT_NE(readers.ReadAvoidanceDrawing("\\Card\\zones.avoid.dxf", 1), nullptr);
  EXPECT_NE(readers.ReadAvoidanceLinework("\\Card\\zones.avoid.jxl"), nullptr);
  EXPECT_EQ(readers.ReadAvoidanceLinework("\\Card\\zones.avoid.dxf"), nullptr);
  const std::string answer = EstimateDesignMemoryText("\\Card\\zones.avoid.jxl", 1, &readers);
  EXPECT_EQ(answer.find("Required: -1"), std::string::npos) << answer;
}

}  // namespace
