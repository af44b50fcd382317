// Information-screen lines kept over several refreshes and unit changes: the raise/lower line's
// remembered sense, the kerb machine's off-line arrow and the design mainfall caption.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/runscreen/InfoScreenLines.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/bus/Message.h"

namespace kavren {
namespace {

// The escapes spell out the UTF-8 bytes, and the tests compare them byte for byte with the
// indicator a line sets. The case tables hold references to these strings, so they live at
// namespace scope.
const std::string kLeftArrow = "\xE2\x97\x84";   // U+25C4
const std::string kRightArrow = "\xE2\x96\xBA";  // U+25BA
const std::string kDownArrow = "\xE2\x96\xBC";   // U+25BC
const std::string kUpArrow = "\xE2\x96\xB2";     // U+25B2

class InfoScreenLineSequences : public testing::CPavingStoreTest {
 protected:
  // The base class comes first because the keys are set on the store it prepares. Old messages are
  // cleared so that a line cannot pick up a value from another test, and distance unit 1 makes the
  // expected values read in metres.
  void SetUp() override {
    CPavingStoreTest::SetUp();
    GetLatestValueStore();
    ClearLatestValues();
    Keys().UnitsDistance.Set(static_cast<EDistanceUnitsType>(1), nullptr);
  }
  void TearDown() override {
    ClearLatestValues();
    CPavingStoreTest::TearDown();
  }
  template <class T>
  void Send(const T& value) {
    (new CMessage<T>(MakePooled<T>(value)))->Publish();
  }
  // Units, factor and decimals are taken over in ApplyUnits and not in Update, so a test must set
  // its unit keys before calling this.
  std::shared_ptr<CInfoScreenDisplayLine> Line(int type) {
    auto line = CreateInfoScreenLine(type);
    EXPECT_NE(line, nullptr) << type;
    line->ApplyUnits();
    return line;
  }
  // The cast to a reference throws for a line without an indicator, which fails the test.
  static CLineWithIndicator& Indicated(const std::shared_ptr<CInfoScreenDisplayLine>& line) {
    return dynamic_cast<CLineWithIndicator&>(*line);
  }
};

// One line through a run of heights: the caption changes with the sense, the state with the
// threshold (0.01 m), at the threshold itself too.
TEST_F(InfoScreenLineSequences, RaiseLowerCaptionArrowAndState) {
  Keys().MachineType.Set(ePaver, nullptr);
  Keys().LightbarVerticalThreshold.SetValue(0.01, nullptr);
  auto line = Line(eLeftRaiseLowerLine);
  struct SCase {
    double height;
    const char* caption;
    const std::string& arrow;
    int state;
    const char* shown;
  } cases[] = {
      {0.012, "Lower Left", kDownArrow, CLineWithIndicator::eBlue, "0.012"},
      {-0.005, "Raise Left", kUpArrow, CLineWithIndicator::eGreen, "0.005"},
      {-0.010, "Raise Left", kUpArrow, CLineWithIndicator::eRed, "0.010"},
      {0.010, "Lower Left", kDownArrow, CLineWithIndicator::eBlue, "0.010"},
  };
  // The same line runs through all cases. It starts with the "Raise" caption, so 0.012 must switch
  // it; -0.005 is within 0.01 and green, and -0.010 reaches the threshold and turns red.
  for (const SCase& c : cases) {
    CNavigationParameters n;
    n.m_bValid = true;
    n.m_dLeftEdgeHeight = c.height;
    Send(n);
    line->Update();
    EXPECT_EQ(line->GetLabel(), c.caption) << c.height;
    EXPECT_EQ(Indicated(line).GetIndicator(), c.arrow) << c.height;
    EXPECT_EQ(Indicated(line).GetIndicatorColour(), c.state) << c.height;
    EXPECT_EQ(line->GetValue(), c.shown) << c.height;
  }
}

// A kerb-and-gutter machine's arrow follows the mould offset's sign and the travel direction.
TEST_F(InfoScreenLineSequences, TheKerbMachinesArrowTurnsWithTheOffsetAndTheDirection) {
  Keys().MachineType.Set(eKerbAndGutterMachine, nullptr);
  auto line = Line(eOffLineLine);
  struct SCase {
    double offset;
    bool reversed;
    const std::string& arrow;
  } cases[] = {
      {0.10, false, kLeftArrow}, {0.10, true, kRightArrow}, {-0.10, false, kRightArrow}, {-0.10, true, kLeftArrow}};
  // The arrow points left when exactly one of "offset positive" and "reversed" holds: 0.10
  // forwards gives left, 0.10 reversed gives right. The value is a magnitude, so -0.10 also shows
  // as 0.100.
  for (const SCase& c : cases) {
    CNavigationParameters n;
    n.m_bValid = true;
    n.m_dMouldOffset = c.offset;
    n.m_bReversed = c.reversed;
    Send(n);
    line->Update();
    EXPECT_EQ(Indicated(line).GetIndicator(), c.arrow) << c.offset << " " << c.reversed;
    EXPECT_EQ(line->GetValue(), "0.100");
  }
}

TEST_F(InfoScreenLineSequences, DesignMainfallCaptionFollowsTheGradeUnits) {
  // No message is sent, as the caption depends on the setting alone. Units 1, 2 and 4 take the
  // short form.
  for (int units : {0, 1, 2, 3, 4, 5}) {
    Keys().UnitsGrade.Set(static_cast<ESlopeUnitsType>(units), nullptr);
    auto line = Line(eDesignMainfallLine);
    const bool shortCaption = units == 1 || units == 2 || units == 4;
    EXPECT_EQ(line->GetLabel(), shortCaption ? "Design Mfall" : "Design Mainfall") << units;
  }
}

}  // namespace
}  // namespace kavren
