/*
 * Checks the soft-key picture table, a sample of the flashing message rows and the valid sensor
 * combinations against numbers written out in the tests. The fixture puts its own context in place
 * of the live one, so a lookup runs the registered selector, which reads the member that Resolve
 * has just filled. The message and combination tests use neither the picture table nor a context,
 * so they need no fixture.
 */
#include "Kelvor/runscreen/SoftkeyPictures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class SoftkeyPictureTableWordsCheck : public testing::Test {
 protected:
  void SetUp() override {
    ResetSoftkeyPicturesForTest();
    // The lambda holds the fixture's address and returns a copy of m_context at each lookup, so
    // one registration serves all the cases.
    SetPictureContextSource([this] { return m_context; });
    RegisterSoftkeyPictures();
  }
  void TearDown() override {
    // The source has to go before the fixture does, because its lambda points into this object. A
    // null source brings the live context back.
    SetPictureContextSource(nullptr);
    ResetSoftkeyPicturesForTest();
  }
  uint32_t Resolve(uint32_t id, int box, int machine, int method = 0, int left = 0, int right = 0) {
    // All five values are replaced, so the sensors of one case can't carry over into the next.
    m_context = SPictureContext{box, machine, method, left, right};
    return ResolveSoftkeyPicture(id);
  }
  SPictureContext m_context;
};

TEST_F(SoftkeyPictureTableWordsCheck, SelectorsByControlBoxMachineKindAndSensors) {
  struct Case {
    uint32_t id;
    int box, machine, method, left, right;
    uint32_t expected;
  };
  // For 5523 the two sources pick the cell: left 4 and right 3 are row 3 and column 2, which on
  // type 2 gives 5653. The machine kind plays no part in that entry.
  const Case cases[] = {
      // by control box, type 3 or other: the first identifier on types 1 and 2
      {485, 1, 23, 0, 0, 0, 485},
      {485, 2, 23, 0, 0, 0, 485},
      {485, 3, 23, 0, 0, 0, 5666},
      {305, 3, 25, 0, 0, 0, 5670},
      // by machine kind
      {146, 2, 24, 0, 0, 0, 146},
      {146, 3, 38, 0, 0, 0, 120},
      {146, 2, 37, 0, 0, 0, 147},
      {146, 3, 39, 0, 0, 0, 5577},
      {154, 3, 32, 0, 0, 0, 129},
      {150, 3, 25, 0, 0, 0, 123},
      {146, 2, 36, 0, 0, 0, 0},
      {146, 1, 23, 0, 0, 0, 0},
      // excavator only
      {153, 3, 23, 0, 0, 0, 0},
      {153, 3, 37, 0, 0, 0, 124},
      {104, 2, 25, 0, 0, 0, 104},
      // by control box
      {6066, 2, 23, 0, 0, 0, 5797},
      {6066, 3, 23, 0, 0, 0, 5796},
      {5673, 3, 23, 0, 0, 0, 5672},
      {5638, 3, 23, 0, 0, 0, 5645},
      {4117, 2, 23, 0, 0, 0, 5569},
      {170, 1, 23, 0, 0, 0, 0},
      // sensor combinations
      {5523, 3, 24, 9, 3, 3, 5546},
      {5523, 2, 24, 10, 3, 3, 5547},
      {5523, 2, 24, 9, 4, 3, 5653},
      {5523, 3, 24, 11, 0, 4, 5536},
      {5523, 2, 24, 8, 1, 4, 5543},
      {5523, 2, 24, 8, 3, 1, 5537},
      {5523, 3, 24, 7, 1, 1, 0},
      {5523, 3, 24, 0, 2, 2, 0},
      {5523, 1, 24, 9, 3, 3, 0},
      // not in the table
      {4118, 2, 23, 0, 0, 0, 4118},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " box " << c.box << " machine " << c.machine << " method " << c.method
                                    << " " << c.left << "/" << c.right);
    EXPECT_EQ(Resolve(c.id, c.box, c.machine, c.method, c.left, c.right), c.expected);
  }
}

TEST(FlashingMessageTableWordsCheck, RowsWithTheirStringsAndExtraIdentifiers) {
  ASSERT_EQ(GetFlashingMessageCount(), 140u);
  struct Row {
    uint32_t id;
    const char* key;
    uint32_t stringId, extra;
  };
  // The sample takes in the first and the last row, two rows that share a key but not a string (71
  // and 72), and the three rows with an extra identifier (94 to 96).
  const Row rows[] = {
      {1, "High Accuracy", 0, 0},
      {12, "Check ZWJ Radio", 4272, 0},
      {18, "Level ZWJ and Check ZWJ Setup", 39, 0},
      {25, "Low Accuracy (Move)", 20135, 0},
      {48, "Low Acc. (Not Zeroed)", 2314, 0},
      {58, "Bench ZWJ", 20590, 0},
      {71, "Check Blade On Ground Sensor", 2376, 0},
      {72, "Check Blade On Ground Sensor", 2381, 0},
      {84, "Check Valve Module", 20584, 0},
      {94, "Check Gear", 3190, 1052},
      {95, "Check Park Brake", 3191, 1053},
      {96, "Check Hydraulics System", 3192, 1051},
      {119, "Center Laser Interference Error", 4027, 0},
      {134, "Bench Elevation", 225, 0},
      {137, "Unsupported Vicinage RTK Config", 5501, 0},
      {139, "Calibrate cab rotation sensor", 235, 0},
      {140, "Sensor Error Detected", 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    const CFlashingMessageRecord* rec = FindFlashingMessage(r.id);
    // Ends the test on a missing record, since the lines below dereference it.
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->m_nReserved, 0u);
    EXPECT_STREQ(rec->m_pszKey, r.key);
    EXPECT_EQ(rec->m_nId, r.id);
    EXPECT_EQ(rec->m_nStringId, r.stringId);
    EXPECT_EQ(rec->m_nExtraId, r.extra);
    EXPECT_EQ(FlashingStringIdToString(r.id), r.key);
  }
}

TEST(SensorComboWordsCheck, ValidCombinationsPerMethod) {
  struct Case {
    int left, right, method;
    bool valid;
  };
  // The method counts as much as the sources: 4/4 is valid for method 9 but not for method 10.
  const Case cases[] = {
      {0, 1, 7, true},  {1, 0, 7, true},  {1, 1, 7, false},  {0, 0, 7, false},  {3, 1, 8, true},  {1, 4, 8, true},
      {3, 3, 8, false}, {3, 4, 9, true},  {4, 4, 9, true},   {1, 3, 9, false},  {3, 3, 10, true}, {4, 4, 10, false},
      {4, 0, 11, true}, {0, 3, 11, true}, {3, 3, 11, false}, {0, 1, 12, false}, {3, 3, 6, false}, {2, 2, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "/" << c.right << " method " << c.method);
    EXPECT_EQ(IsSensorComboValid(c.left, c.right, c.method), c.valid);
  }
}

}  // namespace
