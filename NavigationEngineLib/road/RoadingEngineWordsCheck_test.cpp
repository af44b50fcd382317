// The road's reports in words: the callback's reason by the low byte and its level by the high
// byte, and the error record's text, which is cleared once reported.
#include <gtest/gtest.h>

#include <string>

#include "NavigationEngineLib/road/RoadingEngineWrapper.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

// The line without its date, time and line end: "<level word> <text>".
std::string LevelAndText(std::string line) {
  for (int field = 0; field < 2; ++field) line.erase(0, line.find(' ') + 1);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

TEST(RoadingEngineWordsCheck, CallbackTakesTheReasonFromTheLowByteAndTheLevelFromTheHighByte) {
  const struct {
    uint16_t code;
    const char* line;  // level word and text; null: nothing logged
  } cases[] = {
      {0x0001, "- Roading Engine: Insufficient memory"},
      {0x0102, "- Roading Engine: Invalid case"},
      {0x0203, "WARNING - Roading Engine: Invalid function parameters"},
      {0x0304, "ERROR - Roading Engine: Linked list error"},
      {0x0405, "ERROR - Roading Engine: Invalid element type"},
      {0x0506, "ERROR - Roading Engine: Coordinates outside world extents"},
      {0x04FF, "ERROR - Roading Engine: "},  // 1279 is not beyond the limit: severity 4 is an error
      {0x0107, "- Roading Engine: Failed to calculate SPIRAL deltas"},
      {0x0208, "WARNING - Roading Engine: Unknown error"},
      {0x0209, "WARNING - Roading Engine: "},  // an unknown reason logs the prefix alone
      {0x0300, nullptr},
  };
  for (const auto& c : cases) {
    CTraceCapture trace;
    RoadingEngineCallback(c.code);
    const std::vector<std::string> lines = trace.Matching("Roading Engine");
    if (c.line == nullptr) {
      EXPECT_TRUE(lines.empty()) << c.code;
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.code;
    EXPECT_EQ(LevelAndText(lines[0]), c.line) << c.code;
  }
}

TEST(RoadingEngineWordsCheck, ReportedErrorsAreLoggedOnceAndCleared) {
  CRoadingEngineWrapper wrapper;
  ASSERT_TRUE(wrapper.CreateRoad("empty.rdx"));
  CTraceCapture trace;
  EXPECT_FALSE(wrapper.Validate()) << "a road without horizontal elements";
  const std::vector<std::string> lines = trace.Matching("Roading Engine");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(LevelAndText(lines[0]), "ERROR - Roading Engine: No horizontal elements");
  EXPECT_EQ(wrapper.GetError().code, 0);
  EXPECT_EQ(std::string(wrapper.GetError().text), "");
  EXPECT_FALSE(wrapper.ReportError()) << "nothing left to report";
}

}  // namespace
