// Road string names: the side prefix before the first "|" sets the template mode, the string
// classified last deciding between side strings and centre strings, and every name is shown
// without its prefix.
#include <gtest/gtest.h>

#include <string>

#include "NavigationEngineLib/engines/RoadNavigationEngine.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/testing/SDR33Writer.h"
#include "host/file/testing/TempRoot.h"

namespace {

using W = CSDR33Writer;

// A level road north from (5000, 5000) with one 3.5 m element each side under the given names.
std::string Road(const std::string& leftName, const std::string& rightName) {
  W file;
  file.Header()
      .RoadHeader("R1")
      .Start(0, 0, 5000, 5000)
      .Straight(0, 300)
      .VerticalStart(0, 100)
      .VerticalPoint(300, 100)
      .TemplateHeader("LEFT")
      .ElementByGrade(W::Grade(-2), 3.5, 0, '0', '0', leftName)
      .TemplateHeader("RIGHT")
      .ElementByGrade(W::Grade(-2), 3.5, 0, '0', '0', rightName)
      .Apply(0, "LEFT", "RIGHT");
  return file.Text();
}

class RoadStringsWordsCheck : public host::testing::CTempRootTest {
 protected:
  bool Load(CRoadNavigationEngine& engine, const std::string& text) {
    WriteHost("road.rdx", text);
    if (engine.LoadDesign("\\road.rdx") != 0) return false;
    for (int calls = 1; calls < 10000; ++calls) {
      if (!engine.ContinueLoading()) return false;
      if (engine.m_bLoaded) return true;
    }
    return false;
  }
};

TEST_F(RoadStringsWordsCheck, TheStringClassifiedLastDecidesTheTemplateMode) {
  const struct {
    const char* left;
    const char* right;
    int mode;
    const char* leftShown;
    const char* rightShown;
  } cases[] = {
      {"C|crown", "R|edge", 1, "crown", "edge"},
      {"R|edge", "RC|kerb", 2, "edge", "kerb"},
      {"X|ditch", "lc|kerb", 0, "ditch", "kerb"},  // unknown and lower-case prefixes classify nothing
      {"LC", "kerb|top|of", 0, "LC", "top|of"},     // no "|", or only the first one counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " " + c.right);
    CRoadNavigationEngine engine("Master Alignment", 0.01, 5);
    ASSERT_TRUE(Load(engine, Road(c.left, c.right)));
    EXPECT_EQ(engine.GetRoadTemplateMode(), c.mode);
    const auto handle = engine.CreateLocationHandle();
    CSectionDesignEntities section;
    engine.BuildCrossSection(section, {5001, 5100, 0}, handle.get(), 20);
    ASSERT_EQ(section.m_Polylines.size(), 1u);
    const CSectionPolyline& cut = section.m_Polylines[0];
    ASSERT_EQ(cut.m_vecPoints.size(), 3u);
    EXPECT_EQ(cut.m_vecPoints[0].m_strLabel, c.leftShown);
    EXPECT_EQ(cut.m_vecPoints[2].m_strLabel, c.rightShown);
  }
}

}  // namespace
