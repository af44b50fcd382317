/*
 * Tests picture lookup, the small picture choices, sensor combinations and flashing messages,
 * including their way into the message window and the trace. The fixture feeds lookups from its
 * m_context member, while one test leaves the live context in place and goes through the stored
 * guidance settings. Context source, picture table, control box type and resource module are
 * shared by the whole process, so the tests that change them put them back.
 */
#include "Kelvor/runscreen/SoftkeyPictures.h"

#include <gtest/gtest.h>

#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "SharedLib/ui/testing/StringResources.h"

namespace {

class SoftkeyPicturesTest : public ::testing::Test {
 protected:
  SoftkeyPicturesTest() {
    SetPictureContextSource([this] { return m_context; });
    RegisterSoftkeyPictures();
  }
  // Takes out the source, whose lambda points at this fixture, then empties the table. The control
  // box type goes back to 1 because some tests here change the global one.
  ~SoftkeyPicturesTest() override {
    SetPictureContextSource(nullptr);
    ResetSoftkeyPicturesForTest();
    SetControlBoxType(1);
  }
  SPictureContext m_context;
};

// Each line names the context first and the identifier and expected picture last. Identifier 150
// shows the two steps: machine 37 selects the excavator pair {151, 123}, and control box type 3
// takes 123 from it.
TEST_F(SoftkeyPicturesTest, PicturesFollowTheControlBoxAndTheMachineKind) {
  struct Case {
    int box, machine, method, left, right;
    uint32_t id, expected;
  } cases[] = {
      {2, 23, 0, 0, 0, 100, 0},                                   // excavator-only picture on a dozer: none
      {2, 25, 0, 0, 0, 100, 100},                                 // on an excavator
      {3, 25, 0, 0, 0, 100, 109},    {1, 25, 0, 0, 0, 100, 0},    // text keys
      {2, 23, 0, 0, 0, 4118, 4118},                               // not in the table: itself
      {2, 23, 0, 0, 0, 150, 150},                                 // by machine kind: blade machines
      {3, 37, 0, 0, 0, 150, 123},                                 // backhoe loader
      {3, 39, 0, 0, 0, 146, 5577},                                // asphalt compactor
      {2, 36, 0, 0, 0, 146, 0},                                   // a mill has no kind pair
      {3, 23, 0, 0, 0, 145, 130},    {1, 23, 0, 0, 0, 485, 485},  // type 3 or other
      {3, 23, 0, 0, 0, 485, 5666},   {2, 23, 0, 0, 0, 6066, 5797},
      {2, 24, 9, 3, 3, 5523, 5545},                              // laser both sides, method 9
      {3, 24, 10, 3, 3, 5523, 5548},                             // laser both sides, other methods
      {2, 24, 8, 1, 4, 5523, 5543},  {2, 24, 8, 1, 1, 5523, 0},  // cross slope both sides: none
      {2, 24, 8, 2, 1, 5523, 0},                                 // a 3D source has no combination
  };
  for (const Case& c : cases) {
    // The table was registered once in the constructor, so the differing results also show that
    // selectors read the context at lookup.
    m_context = SPictureContext{c.box, c.machine, c.method, c.left, c.right};
    EXPECT_EQ(ResolveSoftkeyPicture(c.id), c.expected) << c.id << " box " << c.box << " machine " << c.machine;
  }
}

// The program's own context: the sensors key's picture follows the stored guidance method and
// sources (it showed the picture of no method and no sources whatever the operator chose).
TEST(SoftkeyPicturesLiveTest, TheSensorComboPictureFollowsTheStoredGuidance) {
  DeclareVerticalGuidanceSettingsKeys();
  SetControlBoxType(2);
  RegisterSoftkeyPictures();
  struct Case {
    int method, left, right;
    uint32_t expected;
  } cases[] = {{9, 3, 3, 5545}, {8, 1, 4, 5543}, {8, 1, 1, 0}};
  for (const Case& c : cases) {
    const CVerticalGuidanceSettings guidance;
    // The three settings are gathered in one change set and reach the store together with Commit.
    // The lookup then builds its own settings object, so the expected picture can only come from
    // the stored values.
    store::CChangeSet set;
    guidance.SetVerticalGuidanceMethod(c.method, &set);
    guidance.SetLeftSensorType(c.left, &set);
    guidance.SetRightSensorType(c.right, &set);
    set.Commit();
    EXPECT_EQ(ResolveSoftkeyPicture(5523), c.expected) << c.method << " " << c.left << " " << c.right;
  }
  ResetSoftkeyPicturesForTest();
  SetControlBoxType(1);
}

TEST_F(SoftkeyPicturesTest, SmallPictureChoices) {
  // These functions ask the control box directly, so setting m_context would have no effect on
  // them.
  SetControlBoxType(2);
  // Zero belongs to the non-negative picture, and the next line shows the other side of that
  // limit.
  EXPECT_EQ(GetCrossSlopePictureId(0, true), 5571u);
  EXPECT_EQ(GetCrossSlopePictureId(-0.1, true), 5786u);
  EXPECT_EQ(GetCrossSlopePictureId(-0.1, false), 20411u);
  EXPECT_EQ(SelectPictureForKind(3), 20616u);
  SetControlBoxType(3);
  EXPECT_EQ(GetCrossSlopePictureId(-0.1, true), 5787u);
  EXPECT_EQ(GetCrossSlopePictureId(1, false), 5801u);
  // A kind without a pair of its own falls to the last pair.
  EXPECT_EQ(SelectPictureForKind(7), 5661u);
  SetControlBoxType(1);
  EXPECT_EQ(SelectPictureForKind(2), 0u);
  EXPECT_EQ(GetLevelPictureId(1, 2), 5800u);
}

// The last three checks cover a method with no sensor at all and the methods just outside the
// range, 12 and 6.
TEST(SensorComboTest, OnlyTheListedCombinationsOfTheTwoDMethodsAreValid) {
  EXPECT_TRUE(IsSensorComboValid(3, 3, 10));
  EXPECT_FALSE(IsSensorComboValid(3, 4, 10));
  EXPECT_TRUE(IsSensorComboValid(1, 0, 7));
  EXPECT_TRUE(IsSensorComboValid(4, 0, 11));
  EXPECT_FALSE(IsSensorComboValid(0, 0, 11));
  EXPECT_FALSE(IsSensorComboValid(3, 3, 12));
  EXPECT_FALSE(IsSensorComboValid(1, 0, 6));
}

TEST_F(SoftkeyPicturesTest, FlashingMessagesShowTheirStringAndMillsTheirHorizontalTexts) {
  // Supplies just the strings that the cases need. Both 2136 and 5160 are present, so a wrong
  // choice for a mill shows up as the wrong text and not as a missing one.
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule({{2136, "No Sideshift Data"},
                                                                  {5160, "No Horizontal Data"},
                                                                  {1701, "Check Blade Pitch Sensor"},
                                                                  {2022, "Check Cross Slope Sensor"},
                                                                  {3190, "Check Gear"}}));
  struct Case {
    uint32_t id;
    int machine;
    const char* text;
    uint32_t extra;
  } cases[] = {
      {38, 36, "No Horizontal Data", 0},       {38, 23, "No Sideshift Data", 0},
      {34, 23, "Check Blade Pitch Sensor", 0},  // not the cross-slope text of 15
      {15, 23, "Check Cross Slope Sensor", 0}, {94, 24, "Check Gear", 1052},
      {140, 23, "Left %s sensor 100%", 0},  // the caller's text, as it stands
  };
  for (const Case& c : cases) {
    std::string text;
    // Starts at a value that no row uses, so an expected 0 proves that the function wrote the
    // output.
    uint32_t extra = 99;
    // The caller's text goes in with every case but must come out only for 140. Its percent signs
    // show that it is copied and not treated as a format.
    ASSERT_TRUE(GetFlashingMessageText(c.id, c.machine, "Left %s sensor 100%", &text, &extra)) << c.id;
    EXPECT_EQ(text, c.text) << c.id;
    EXPECT_EQ(extra, c.extra) << c.id;
  }
  std::string text;
  uint32_t extra = 0;
  // One past the last identifier and one before the first.
  EXPECT_FALSE(GetFlashingMessageText(141, 23, "", &text, &extra));
  EXPECT_FALSE(GetFlashingMessageText(0, 23, "", &text, &extra));
  EXPECT_EQ(GetFlashingMessageCount(), 140u);
  EXPECT_EQ(FindFlashingMessage(1)->m_nStringId, 0u);
  EXPECT_STREQ(FindFlashingMessage(139)->m_pszKey, "Calibrate cab rotation sensor");

  // SetFlashingMessage takes no machine type but reads it from the context, so the mill has to be
  // set there to get the horizontal text.
  m_context.m_nMachineType = 36;
  CQM_FlashingMessageWindow window(nullptr, RECT{0, 0, 200, 40}, 0, 500, 500);
  // False doesn't mean failure here: the message is up, as the next line checks, but there was
  // none to replace.
  EXPECT_FALSE(SetFlashingMessage(&window, 38, ""));  // a new message
  EXPECT_EQ(window.GetMessageText(), "No Horizontal Data");
  EXPECT_EQ(window.GetBackgroundColour(), RGB(192, 192, 192));
  EXPECT_TRUE(SetFlashingMessage(&window, 38, ""));  // replaces the one up
  // This false has another cause: the identifier is unknown, so the window isn't called.
  EXPECT_FALSE(SetFlashingMessage(&window, 141, ""));
  host::SetCurrentResourceModule(nullptr);
}

TEST(FlashingStringIdToStringTest, UnknownIdentifiersAreNamedAndLogged) {
  CTraceCapture trace;
  EXPECT_EQ(FlashingStringIdToString(24), "Direction Unknown");
  EXPECT_EQ(FlashingStringIdToString(141), "FlashingStringIdToString: Unknown string for flashing message Id: 141");
  // One entry for the one unknown identifier: the text is returned and logged in the same call.
  EXPECT_EQ(trace.Count("Unknown string for flashing message Id: 141"), 1u);
}

}  // namespace
