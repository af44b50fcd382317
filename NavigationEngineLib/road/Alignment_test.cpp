/*
 * Checks the road model through its alignment_ functions, then the wrapper that logs the model's
 * failures. The model tests share a fixture that makes a fresh road for each test, adds elements
 * to it and reads the outcome straight from the road's lists and templates. A refusal shows up as
 * a return of 0, as a code and text in the error record and, for some failures, as a code passed
 * to the callback, which collects in a global vector. The helper tests need no road, while the
 * wrapper tests look at the captured trace or at the wrapper's own road.
 */
#include "NavigationEngineLib/road/Alignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "NavigationEngineLib/road/RoadingEngineWrapper.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

// The callback gets a code and no context argument, so a global is the way for the codes to reach
// a test. It keeps growing, so a test that checks several failures in turn clears it in between.
std::vector<uint16_t> g_callbackCodes;
void RecordCallback(uint16_t code) { g_callbackCodes.push_back(code); }

// Fills slots from index 0 upwards and leaves the rest at the record's defaults. The list must fit
// the record's slot array.
ALIGNMENT_RECORD Rec(std::initializer_list<double> slots) {
  ALIGNMENT_RECORD record;
  int i = 0;
  for (double slot : slots) record.r[i++] = slot;
  return record;
}

// Slot 2 holds a pair of integers rather than a double, so the direction goes in through
// alignment_SetSlotInts. Direction 0 is a left-hand arc.
ALIGNMENT_RECORD ArcRadiusLength(double radius, double length, int direction) {
  ALIGNMENT_RECORD record = Rec({radius, length});
  alignment_SetSlotInts(record, 2, direction, 0);
  return record;
}

class AlignmentModel : public ::testing::Test {
 protected:
  // The codes are cleared before the road is made, so a test sees just what its own calls
  // reported.
  void SetUp() override {
    g_callbackCodes.clear();
    ASSERT_EQ(1, alignment_CreateRoad("road.rdx", RecordCallback, &m_pRoad));
  }
  void TearDown() override {
    alignment_DestroyRoad(m_pRoad);
    g_callbackCodes.clear();
  }
  int Add(int32_t type, const ALIGNMENT_RECORD& record) {
    return alignment_AddElement(m_pRoad, type, &record, &m_error);
  }

  ALIGNMENT_ROAD* m_pRoad = nullptr;
  ALIGNMENT_ERROR m_error;
};

// A name of 300 characters is kept as its first 199, and a null callback is accepted. Unset
// stations hold kNoValue, not 0, because 0 is a station a road can really start at.
TEST_F(AlignmentModel, CreateCutsTheNameAndLeavesStationsUnset) {
  ALIGNMENT_ROAD* road = nullptr;
  ASSERT_EQ(1, alignment_CreateRoad(std::string(300, 'n').c_str(), nullptr, &road));
  EXPECT_EQ(199u, road->name.size());
  EXPECT_EQ(kNoValue, road->horizontalStart);
  EXPECT_EQ(kNoValue, road->verticalEnd);
  alignment_DestroyRoad(road);
}

// A spiral record carries no hand and no entry or exit mark; both appear once its neighbours are
// known. Here the order is straight, spiral, left arc, spiral, so index 2 becomes the entry spiral
// and index 4 the exit spiral, both left-hand like the arc.
TEST_F(AlignmentModel, SpiralsTakeTheirOrientationFromTheirNeighbours) {
  ASSERT_EQ(1, Add(eAlignmentHorizontalStart, Rec({0, 100, 1000, 2000})));
  ASSERT_EQ(1, Add(eAlignmentStraight, Rec({50, 0})));
  ASSERT_EQ(1, Add(eAlignmentSpiral, Rec({40, 200})));
  ASSERT_EQ(1, Add(eAlignmentArcRadiusLength, ArcRadiusLength(200, 30, 0)));
  // This spiral is given a second radius of 0, yet its view must report kNoValue, the same as the
  // entry spiral that was given none.
  ASSERT_EQ(1, Add(eAlignmentSpiral, Rec({40, 200, 0})));
  const auto& horizontal = m_pRoad->lists[0];
  ASSERT_EQ(5u, horizontal.size());
  ALIGNMENT_VIEW view;
  ALIGNMENT_RECORD entry = horizontal[2].record;
  ASSERT_EQ(1, alignment_GetElementFields(eAlignmentSpiral, &entry, &view));
  EXPECT_EQ(eViewEntrySpiral, view.kind);
  EXPECT_TRUE(view.leftHand);
  EXPECT_EQ(kNoValue, view.secondRadius);
  ALIGNMENT_RECORD exit = horizontal[4].record;
  ASSERT_EQ(1, alignment_GetElementFields(eAlignmentSpiral, &exit, &view));
  EXPECT_EQ(eViewExitSpiral, view.kind);
  EXPECT_TRUE(view.leftHand);
  EXPECT_EQ(kNoValue, view.secondRadius);
  EXPECT_EQ(100, m_pRoad->horizontalStart);
}

TEST_F(AlignmentModel, ArcOrSpiralBeforeTheHorizontalStartIsRefused) {
  for (int32_t type : {eAlignmentArcRadiusLength, eAlignmentSpiral}) {
    // The error is reset on each pass, so the second type cannot pass on the code and text left by
    // the first.
    m_error = ALIGNMENT_ERROR{};
    EXPECT_EQ(0, Add(type, ArcRadiusLength(100, 10, 1))) << type;
    EXPECT_EQ(16, m_error.code);
    EXPECT_STRNE("", m_error.text);
  }
  EXPECT_TRUE(m_pRoad->lists[0].empty());
}

TEST_F(AlignmentModel, RefusalsLeaveEarlierElements) {
  struct Case {
    int32_t type;
    int32_t code;
    std::vector<uint16_t> callbacks;
  };
  // Each row is added to a road holding one template header and nothing else.
  const Case cases[] = {
      {19, 16, {0x302}},                  // unknown element type
      {eAlignmentTemplateHeader, 3, {}},  // header after a header without elements
  };
  ASSERT_EQ(1, Add(eAlignmentTemplateHeader, Rec({})));
  for (const Case& c : cases) {
    g_callbackCodes.clear();
    m_error = ALIGNMENT_ERROR{};
    EXPECT_EQ(0, Add(c.type, Rec({}))) << c.type;
    EXPECT_EQ(c.code, m_error.code) << c.type;
    EXPECT_EQ(c.callbacks, g_callbackCodes) << c.type;
  }
  EXPECT_EQ(1u, m_pRoad->templates.size());
  ALIGNMENT_ERROR error;
  ALIGNMENT_RECORD record;
  // With no road there is no stored callback to call, so the error record alone carries the
  // reason.
  EXPECT_EQ(0, alignment_AddElement(nullptr, 2, &record, &error));
  EXPECT_EQ(16, error.code);
  EXPECT_STREQ("Null road pointer", error.text);
}

// Both refusals give code 2, but only the element by offsets reports a callback; a side slope
// without a header is refused silently.
TEST_F(AlignmentModel, TemplateElementsWithoutAHeader) {
  EXPECT_EQ(0, Add(eAlignmentTemplateByOffsets, Rec({2, -0.04})));
  EXPECT_EQ(2, m_error.code);
  EXPECT_EQ(std::vector<uint16_t>{0x204}, g_callbackCodes);
  g_callbackCodes.clear();
  m_error = ALIGNMENT_ERROR{};
  EXPECT_EQ(0, Add(eAlignmentSideSlope, Rec({0.5, 0.3})));
  EXPECT_EQ(2, m_error.code);
  EXPECT_TRUE(g_callbackCodes.empty());
}

// Five records follow the header but four elements result, because the side slope sets fields of
// the definition instead of joining the list.
TEST_F(AlignmentModel, TemplateDefinitionsCollectTheirElements) {
  ALIGNMENT_RECORD header;
  header.name = "T1";
  ASSERT_EQ(1, Add(eAlignmentTemplateHeader, header));
  // A superelevated vertical element gives no reference slope; the next superelevated one does.
  ALIGNMENT_RECORD wall = Rec({-kHalfPi, 0, -0.1});
  alignment_SetSlotInts(wall, 3, 1, 0);
  ASSERT_EQ(1, Add(eAlignmentTemplateByGrade, wall));
  ALIGNMENT_RECORD offsets = Rec({2, -0.04});
  alignment_SetSlotInts(offsets, 2, 1, 1);  // superelevated and widened
  ASSERT_EQ(1, Add(eAlignmentTemplateByOffsets, offsets));
  ALIGNMENT_RECORD grade = Rec({-0.02, 3});
  alignment_SetSlotInts(grade, 3, 1, 0);
  ASSERT_EQ(1, Add(eAlignmentTemplateByGrade, grade));
  ASSERT_EQ(1, Add(eAlignmentTemplateByGrade, Rec({kHalfPi, 1, 0.5})));  // vertical
  ASSERT_EQ(1, Add(eAlignmentSideSlope, Rec({0.5, 0.3, 0, 1.5})));
  const TEMPLATE_DEFINITION& definition = m_pRoad->templates.at(0);
  ASSERT_EQ(4u, definition.elements.size());
  // Two across and 0.04 down gives atan2(-0.04, 2), about -0.0199973. That differs from the later
  // grade of -0.02, so the next check proves that the first usable slope stays the reference.
  EXPECT_DOUBLE_EQ(std::atan2(-0.04, 2), definition.elements[1].slope);
  EXPECT_DOUBLE_EQ(std::atan2(-0.04, 2), definition.referenceSlope);
  // A grade element stores its rise, worked out from slope and width: 3 * tan(-0.02) is about
  // -0.060008. A vertical element has no usable tangent, so its rise is taken from slot 2 and its
  // width grows by 1e-7.
  EXPECT_DOUBLE_EQ(3 * std::tan(-0.02), definition.elements[2].vertical);
  EXPECT_DOUBLE_EQ(1.0000001, definition.elements[3].horizontal);
  EXPECT_DOUBLE_EQ(0.5, definition.elements[3].vertical);
  EXPECT_DOUBLE_EQ(5.0000001, definition.superelevatedWidth);  // the wall's 0 + 1e-7, then 2 and 3
  EXPECT_EQ(1, definition.widenedCount);
  EXPECT_TRUE(definition.sideSlopeDefined);
  EXPECT_DOUBLE_EQ(1.5, definition.ditchWidth);
}

// A dropped application still returns 1, so a caller cannot tell from the result that nothing was
// stored.
TEST_F(AlignmentModel, ApplicationWithFlagTwoIsDropped) {
  ALIGNMENT_RECORD application = Rec({100});
  alignment_SetSlotInts(application, 1, 2, 0);
  application.name = "T1";
  EXPECT_EQ(1, Add(eAlignmentLeftTemplate, application));
  EXPECT_TRUE(m_pRoad->lists[2].empty());
}

// Move 3 goes to the last element, 2 to the next and 1 to the previous one. A refused move leaves
// the position alone, which is why the final read still finds the element at index 0.
TEST_F(AlignmentModel, CursorMovesStayInsideTheList) {
  ASSERT_EQ(1, Add(eAlignmentHorizontalStart, Rec({0, 0, 0, 0})));
  ASSERT_EQ(1, Add(eAlignmentStraight, Rec({10, 0})));
  ALIGNMENT_CURSOR* cursor = nullptr;
  ASSERT_EQ(1, alignment_CreateCursor(&cursor));
  EXPECT_EQ(0, alignment_MoveCursor(m_pRoad, cursor, 0, 2));  // no position yet
  EXPECT_EQ(1, alignment_MoveCursor(m_pRoad, cursor, 0, 3));
  EXPECT_EQ(0, alignment_MoveCursor(m_pRoad, cursor, 0, 2));
  EXPECT_EQ(1, cursor->position[0]);
  EXPECT_EQ(1, alignment_MoveCursor(m_pRoad, cursor, 0, 1));
  EXPECT_EQ(0, alignment_MoveCursor(m_pRoad, cursor, 0, 1));
  EXPECT_EQ(0, alignment_MoveCursor(m_pRoad, cursor, 5, 0));
  EXPECT_EQ(0, alignment_MoveCursor(m_pRoad, cursor, 1, 0));  // empty list
  int32_t type = -1;
  ALIGNMENT_RECORD record;
  EXPECT_EQ(1, alignment_GetCursorElement(m_pRoad, cursor, 0, &type, &record));
  EXPECT_EQ(eAlignmentHorizontalStart, type);
  EXPECT_EQ(0, alignment_GetCursorElement(m_pRoad, nullptr, 0, &type, &record));
  // Several calls above were refused, but just one of them reports a code; running off either end
  // of a list is no error.
  EXPECT_EQ(std::vector<uint16_t>{0x303}, g_callbackCodes);
  alignment_FreeCursor(cursor);
}

// The first argument of alignment_Azimuth is the east part and the second the north part, so (1,
// 0) gives a quarter turn. A zero vector has no direction and gives kNoValue.
TEST(AlignmentHelpers, NoValueAwareArithmetic) {
  EXPECT_EQ(kNoValue, alignment_Azimuth(0, 0));
  EXPECT_DOUBLE_EQ(kHalfPi, alignment_Azimuth(1, 0));
  EXPECT_DOUBLE_EQ(kPi, alignment_Azimuth(0, -1));
  EXPECT_DOUBLE_EQ(-kPi / 4, alignment_Azimuth(-1, 1));
  EXPECT_DOUBLE_EQ(3 * kPi / 2, alignment_NormaliseAngle(alignment_Azimuth(-1, 0)));
  EXPECT_DOUBLE_EQ(3 * kPi / 4, alignment_Azimuth(1, -1));
  EXPECT_DOUBLE_EQ(-3 * kPi / 4, alignment_Azimuth(-1, -1));
  EXPECT_NEAR(std::atan2(2, 1), alignment_Azimuth(2, 1), 1e-15);  // east more than north
  EXPECT_NEAR(std::atan2(1, 3), alignment_Azimuth(1, 3), 1e-15);
  EXPECT_DOUBLE_EQ(0, alignment_NormaliseAngle(2 * kPi));
  EXPECT_EQ(kNoValue, alignment_NormaliseAngle(kNoValue));
  // A slope of 2.0 lies beyond a quarter turn (about 1.5708) and has no rise. At exactly a quarter
  // turn the distance itself is the rise, so 4 gives 4.
  EXPECT_EQ(kNoValue, alignment_RiseForSlope(2.0, 1));
  EXPECT_DOUBLE_EQ(4, alignment_RiseForSlope(kHalfPi, 4));
  // The arguments are two points and the position wanted. Points at the same position with
  // different values (2 and 3) have no answer, equal values give that value, and the last case is
  // 2 + (1 / 2) * (3 - 2) = 2.5.
  EXPECT_EQ(kNoValue, alignment_Interpolate(1, 2, 1, 3, 5));
  EXPECT_EQ(2, alignment_Interpolate(1, 2, 1, 2, 5));
  EXPECT_DOUBLE_EQ(2.5, alignment_Interpolate(0, 2, 2, 3, 1));
}

TEST(RoadingEngineWrapper, LogsItsFailures) {
  CTraceCapture capture;
  CRoadingEngineWrapper wrapper;
  EXPECT_FALSE(wrapper.AddElement(eAlignmentStraight, ALIGNMENT_RECORD{}));
  EXPECT_TRUE(capture.Contains("Roading Engine: Can't add element when road doesn't exist"));
  EXPECT_FALSE(wrapper.CreateRoad(nullptr));
  EXPECT_TRUE(capture.Contains("Roading Engine: Can't create road - Null file name"));
  ASSERT_TRUE(wrapper.CreateRoad("a.rdx"));
  EXPECT_FALSE(wrapper.CreateRoad("a.rdx"));
  EXPECT_TRUE(capture.Contains("Roading Engine: Can't create road - road already exists"));
  EXPECT_FALSE(wrapper.AddElement(eAlignmentTemplateByGrade, ALIGNMENT_RECORD{}));
  EXPECT_TRUE(capture.Contains("Roading Engine: Template element without header"));
  EXPECT_TRUE(capture.Contains("Roading Engine: Linked list error"));  // callback 0x204
  // The wrapper's error is back at 0 after the failed add, so the next failure starts from a clear
  // record.
  EXPECT_EQ(0, wrapper.GetError().code);
  EXPECT_FALSE(wrapper.AddElement(eAlignmentSpiral, ALIGNMENT_RECORD{}));
  EXPECT_TRUE(capture.Contains("Roading Engine: Spiral added before the horizontal start"));
  wrapper.DestroyRoad();
  EXPECT_EQ(nullptr, wrapper.GetRoad());
}

// A letter and bar in front of a name select a code and are removed from it: "L|edge" becomes code
// 1 with name "edge". The third name is used up entirely and leaves an empty one, and a name
// without a mark gets code 0.
TEST(RoadingEngineWrapper, AssignsElementCodesFromNames) {
  CRoadingEngineWrapper wrapper;
  ASSERT_TRUE(wrapper.CreateRoad("a.rdx"));
  ALIGNMENT_RECORD header;
  header.name = "T";
  ASSERT_TRUE(wrapper.AddElement(eAlignmentTemplateHeader, header));
  for (const char* name : {"L|edge", "C|crown", "$TE_SPDFMAE$", "plain"}) {
    ALIGNMENT_RECORD element;
    element.r[0] = 1;
    element.name = name;
    ASSERT_TRUE(wrapper.AddElement(eAlignmentTemplateByOffsets, element));
  }
  ASSERT_TRUE(wrapper.AssignElementCodes());
  const auto& elements = wrapper.GetRoad()->templates[0].elements;
  EXPECT_EQ(1, elements[0].code);
  EXPECT_EQ("edge", elements[0].name);
  EXPECT_EQ(4, elements[1].code);
  EXPECT_EQ(6, elements[2].code);
  EXPECT_EQ("", elements[2].name);
  EXPECT_EQ(0, elements[3].code);
  EXPECT_EQ(2, wrapper.GetRoad()->codeNamingMode);
}

TEST(RoadingEngineWrapper, CallbackLevels) {
  CTraceCapture capture;
  RoadingEngineCallback(0x000);  // reason 0 logs nothing
  RoadingEngineCallback(0x107);
  RoadingEngineCallback(0x201);
  RoadingEngineCallback(0x305);
  RoadingEngineCallback(0x509);  // a reason without a text: the prefix alone, at error level
  const auto lines = capture.Lines();
  ASSERT_EQ(4u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("Failed to calculate SPIRAL deltas"));
  EXPECT_NE(std::string::npos, lines[1].find("WARNING"));
  EXPECT_NE(std::string::npos, lines[2].find("ERROR"));
  EXPECT_NE(std::string::npos, lines[3].find("ERROR"));
  // Line ends are stripped first, because the check below compares the very end of the text.
  std::string last = lines[3];
  while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
  const std::string prefix = "Roading Engine: ";
  ASSERT_GE(last.size(), prefix.size());
  EXPECT_EQ(prefix, last.substr(last.size() - prefix.size())) << "the prefix alone";
}

}  // namespace
