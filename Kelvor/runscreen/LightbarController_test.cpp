#include "Kelvor/runscreen/LightbarController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/LightbarModule.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PtyPair.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/presenter/LightbarLeds.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/MachineSections.h"

namespace {

// What the controller sent, one text per call: "off <address>" or "<address>:<value>:<mask>".
class CRecordingLightbar final : public CQM_LightbarInterface {
 public:
  explicit CRecordingLightbar(std::vector<std::string>* sent) : m_pSent(sent) {}
  bool Open() override { return true; }
  void AllOff(BYTE address, BYTE) override { m_pSent->push_back("off " + std::to_string(address)); }
  bool SetLeds(BYTE address, BYTE value, DWORD mask) override {
    char text[48];
    std::snprintf(text, sizeof text, "%u:%u:%06X", address, value, static_cast<unsigned>(mask));
    m_pSent->push_back(text);
    return true;
  }
  bool SendUnitAddress(BYTE address) override {
    m_pSent->push_back("address " + std::to_string(address));
    return true;
  }

 private:
  std::vector<std::string>* m_pSent;
};

class LightbarControllerTest : public ::testing::Test {
 protected:
  LightbarControllerTest() {
    m_left.m_byAddress = 33;
    m_horizontal.m_byAddress = 34;
    m_right.m_byAddress = 35;
    m_right.m_bInverted = true;
  }
  void Make(bool withRight = true, bool withHorizontal = true) {
    m_controller = std::make_unique<CLightbarController>(std::make_unique<CRecordingLightbar>(&m_sent), &m_left,
                                                         withHorizontal ? &m_horizontal : nullptr,
                                                         withRight ? &m_right : nullptr, nullptr, false, m_clock.Now());
    SLightbarFacts facts;
    facts.m_bRightSideDefined = true;
    m_controller->SetFacts(facts);
  }
  // Runs the sweep to its end.
  void FinishSweep() {
    for (int i = 0; i < 40 && m_controller->GetState() == CLightbarController::eStartup; ++i) Tick(201);
    m_sent.clear();
  }
  void Tick(DWORD ms) {
    m_clock.Advance(ms);
    m_controller->Update(m_clock.Now());
  }
  std::vector<std::string> Take() {
    std::vector<std::string> sent;
    sent.swap(m_sent);
    return sent;
  }
  void Vertical(double left, double right) {
    auto g = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, m_clock.Now());
    g->m_dLeftCutFill = left;
    g->m_dRightCutFill = right;
    m_controller->SetVerticalGuidance(g, m_clock.Now());
  }

  CDrivenTickClock m_clock;
  CTraceCapture m_trace;
  CLightbarUnit m_left, m_horizontal, m_right;
  std::vector<std::string> m_sent;
  std::unique_ptr<CLightbarController> m_controller;
};

// The update state by the two guidance flags: the guidance states follow every change; a flag
// change during the start-up sweep only waits for its end; a test pattern's end takes the rule's
// state at once, and so does the brightness pattern's, which also clears the main lightbar.
TEST_F(LightbarControllerTest, TheUpdateStateFollowsTheGuidanceRule) {
  using C = CLightbarController;
  Make();
  m_controller->SetAccuracyGood(true);
  m_controller->SetGuidanceAvailable(true);
  EXPECT_EQ(m_controller->GetState(), C::eStartup) << "the sweep goes on";
  FinishSweep();
  EXPECT_EQ(m_controller->GetState(), C::eNormalGuidance);
  m_controller->SetAccuracyGood(false);
  EXPECT_EQ(m_controller->GetState(), C::eLowAccuracy);
  m_controller->SetGuidanceAvailable(false);
  EXPECT_EQ(m_controller->GetState(), C::eNoGuidance);
  m_controller->SetAccuracyGood(true);
  EXPECT_EQ(m_controller->GetState(), C::eNoGuidance) << "no guidance, however good the position";
  m_controller->SetGuidanceAvailable(true);
  EXPECT_EQ(m_controller->GetState(), C::eNormalGuidance);

  m_controller->DisplayTestPattern(true);
  EXPECT_EQ(m_controller->GetState(), C::eDisplayTestPattern);
  m_controller->SetAccuracyGood(false);
  EXPECT_EQ(m_controller->GetState(), C::eDisplayTestPattern) << "only stored while the pattern shows";
  m_controller->DisplayTestPattern(false);
  EXPECT_EQ(m_controller->GetState(), C::eLowAccuracy);

  m_controller->DisplayBrightnessPattern(true);
  EXPECT_EQ(m_controller->GetState(), C::eDisplayBrightnessPattern);
  m_controller->SetAccuracyGood(true);
  Take();
  m_controller->DisplayBrightnessPattern(false);
  EXPECT_EQ(m_controller->GetState(), C::eNormalGuidance);
  const std::vector<std::string> sent = Take();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "off " + std::to_string(lightbar::kAllUnits)), sent.end())
      << "the lightbars are cleared";

  // A test pattern ended during the sweep ends the sweep too.
  Make();
  m_controller->SetGuidanceAvailable(true);
  m_controller->DisplayTestPattern(true);
  m_controller->DisplayTestPattern(false);
  EXPECT_EQ(m_controller->GetState(), C::eLowAccuracy);
}

TEST_F(LightbarControllerTest, TheStartUpSweepRunsUnitByUnitThenFlashesAllAndGoesDark) {
  Make();
  m_controller->Update(m_clock.Now());
  std::vector<std::string> steps = Take();
  for (int i = 0; i < 24; ++i) {
    Tick(100);  // not yet: a step every more than 200 ms
    EXPECT_TRUE(m_sent.empty());
    Tick(101);
    for (const std::string& s : Take()) steps.push_back(s);
  }
  const std::vector<std::string> expected = {
      // the left vertical unit from segment 7 down
      "off 254", "33:15:E00000", "off 254", "33:15:1C0000", "off 254", "33:15:038000", "off 254", "33:15:007E00",
      "off 254", "33:15:0001C0", "off 254", "33:15:000038", "off 254", "33:15:000007",
      // the horizontal unit from segment 1 up
      "off 254", "34:15:000007", "off 254", "34:15:000038", "off 254", "34:15:0001C0", "off 254", "34:15:007E00",
      "off 254", "34:15:038000", "off 254", "34:15:1C0000", "off 254", "34:15:E00000",
      // the right vertical unit, inverted: from segment 7 down
      "off 254", "35:15:E00000", "off 254", "35:15:1C0000", "off 254", "35:15:038000", "off 254", "35:15:007E00",
      "off 254", "35:15:0001C0", "off 254", "35:15:000038", "off 254", "35:15:000007",
      // all LEDs of every lightbar twice
      "off 254", "254:15:FFFFFF", "off 254", "off 254", "254:15:FFFFFF", "off 254"};
  ASSERT_GE(steps.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(m_controller->GetState(), CLightbarController::eNoGuidance);
  Tick(1);
  // The state starts as the one last logged: only the change after the sweep is written.
  EXPECT_FALSE(m_trace.Contains("Lightbar Update State changed to eStartup"));
  EXPECT_TRUE(m_trace.Contains("Lightbar Update State changed to eNoGuidance"));
}

TEST_F(LightbarControllerTest, GuidanceShowsOnlyNewValuesAndStaleGuidanceShowsTheNoValuePattern) {
  Make(true, false);
  FinishSweep();
  m_controller->SetGuidanceAvailable(true);
  m_controller->SetAccuracyGood(true);
  Tick(10);
  EXPECT_EQ(Take(), (std::vector<std::string>{"off 33", "off 35"}));  // no vertical guidance yet
  Vertical(0.02, -0.04);
  Tick(100);
  // The right unit is inverted: its negative error lights toward the high end.
  EXPECT_EQ(Take(), (std::vector<std::string>{"33:15:1FF800", "35:15:FFF800"}));
  Tick(100);
  EXPECT_TRUE(Take().empty());  // nothing new, nothing sent
  Tick(1900);                   // the last guidance is now older than 2000 ms: the no-value pattern, flashing
  const std::vector<std::string> stale = Take();
  EXPECT_EQ(stale.size(), 2u);
  for (const std::string& frame : stale)
    EXPECT_TRUE(frame.find("FC003F") != std::string::npos || frame.rfind("off", 0) == 0) << frame;
  Tick(100);
  EXPECT_TRUE(Take().empty());
  Tick(600);  // refreshed with the flash phase
  EXPECT_EQ(Take().size(), 2u);
}

// The control box's own lightbar keeps what it was told to light, for the presenter's strip.
TEST_F(LightbarControllerTest, TheBuiltInLightbarKeepsItsLedsForThePresenter) {
  m_left.m_dScale = 0.01;
  m_controller = std::make_unique<CLightbarController>(std::make_unique<CQM_BuiltInLightbarInterface>(), &m_left,
                                                       nullptr, nullptr, nullptr, false, m_clock.Now());
  SLightbarFacts facts;
  m_controller->SetFacts(facts);
  FinishSweep();
  m_controller->SetGuidanceAvailable(true);
  m_controller->SetAccuracyGood(true);
  Vertical(0.005, 1e308);
  Tick(100);
  EXPECT_EQ(host::GetBuiltInLightbarLeds(), (host::CLightbarLeds{0x7800, 15}));
  m_controller->SetGuidanceAvailable(false);
  Tick(100);
  EXPECT_EQ(host::GetBuiltInLightbarLeds(), host::CLightbarLeds{});
}

TEST_F(LightbarControllerTest, LowAccuracyFlashesTheNoValuePatternEvery600Ms) {
  Make(false);
  FinishSweep();
  m_controller->SetGuidanceAvailable(true);
  m_controller->SetAccuracyGood(false);
  EXPECT_EQ(m_controller->GetState(), CLightbarController::eLowAccuracy);
  Tick(10);
  std::vector<std::string> first = Take();
  ASSERT_FALSE(first.empty());
  Tick(300);
  EXPECT_TRUE(Take().empty());
  std::vector<std::string> frames;
  for (int i = 0; i < 4; ++i) {
    Tick(601);
    for (const std::string& s : Take())
      if (s.rfind("33", 0) == 0 || s == "off 33") frames.push_back(s);
  }
  // On and off in turn; the horizontal unit stays dark without a selected element.
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_NE(frames[0], frames[1]);
  EXPECT_EQ(frames[0], frames[2]);
  EXPECT_TRUE(frames[0] == "33:15:FC003F" || frames[1] == "33:15:FC003F");
}

TEST_F(LightbarControllerTest, AValveTestForcesGuidanceUntilADesignPlaneReportTakesItAway) {
  Make();
  FinishSweep();
  m_controller->SetAccuracyGood(true);
  EXPECT_EQ(m_controller->GetState(), CLightbarController::eNoGuidance);
  m_controller->SetForcedGuidance(true);
  EXPECT_EQ(m_controller->GetState(), CLightbarController::eNormalGuidance);
  // The test's horizontal correction shows on the horizontal unit.
  m_controller->SetForcedHorizontalValue(0.2);
  Tick(10);
  bool shown = false;
  for (const std::string& frame : Take()) shown = shown || frame.rfind("34:", 0) == 0 || frame == "off 34";
  EXPECT_TRUE(shown);
  // A design plane report without a plane: no guidance, though the test still runs.
  m_controller->SetGuidanceAvailable(false);
  EXPECT_TRUE(m_controller->IsForcedGuidance());
  EXPECT_FALSE(m_controller->IsGuidanceAvailable());
  EXPECT_EQ(m_controller->GetState(), CLightbarController::eNoGuidance);
  m_controller->SetGuidanceAvailable(true);
  EXPECT_EQ(m_controller->GetState(), CLightbarController::eNormalGuidance);

  // The end of the test brings back what the last design plane report said.
  struct {
    const char* m_pszName;
    bool m_bBefore;
    std::optional<bool> m_report;  // a design plane report during the test
    bool m_bAvailable;
    int m_nState;
  } const ends[] = {
      {"no plane, no report", false, std::nullopt, false, CLightbarController::eNoGuidance},
      {"no plane, a plane reported", false, true, true, CLightbarController::eNormalGuidance},
      {"a plane, no plane reported", true, false, false, CLightbarController::eNoGuidance},
      {"a plane, no report", true, std::nullopt, true, CLightbarController::eNormalGuidance},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.m_pszName);
    m_controller->SetForcedGuidance(false);
    m_controller->SetGuidanceAvailable(end.m_bBefore);
    m_controller->SetForcedGuidance(true);
    if (end.m_report) m_controller->SetGuidanceAvailable(*end.m_report);
    m_controller->SetForcedGuidance(false);
    EXPECT_FALSE(m_controller->IsForcedGuidance());
    EXPECT_EQ(m_controller->IsGuidanceAvailable(), end.m_bAvailable);
    EXPECT_EQ(m_controller->GetState(), end.m_nState);
  }
}

TEST(LightbarModuleTest, TheTestPatternShowsWithinAPeriodAndFocusAndElementAreReadAtCreation) {
  CDrivenTickClock clock;
  CMachineTestRegistry registry(23);
  WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, 1, eLogNever);
  std::vector<std::string> sent;
  SLightbarMachine machine;
  machine.m_nLightbarKind = 1;
  machine.m_bHorizontalLightbar = true;
  CLightbarModule module(nullptr, machine, [&sent](bool external, BYTE) {
    EXPECT_TRUE(external);
    return std::make_unique<CRecordingLightbar>(&sent);
  });
  ASSERT_NE(module.GetController(), nullptr);
  EXPECT_EQ(module.GetController()->GetBladeFocus(), 1);
  EXPECT_FALSE(module.GetController()->IsElementSelected());
  EXPECT_EQ(module.GetUnit(1)->m_byAddress, 34);
  EXPECT_EQ(module.GetUnit(2), nullptr);
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  module.ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(12), 0}));
  sent.clear();
  clock.Advance(CLightbarModule::kPeriodMs);
  module.Step(clock.Now());
  EXPECT_EQ(sent, (std::vector<std::string>{"33:15:E00000", "34:15:000038"}));
  module.ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(13), 0}));
  EXPECT_EQ(module.GetController()->GetState(), CLightbarController::eNoGuidance);
  module.ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(11), 35}));
  EXPECT_EQ(sent.back(), "address 35");
  // A design plane that gives guidance.
  auto plane = std::make_shared<CDesignPlaneParameters>(clock.Now());
  plane->m_nResult = 1;
  module.ProcessMessage(std::shared_ptr<const CDesignPlaneParameters>(plane));
  EXPECT_TRUE(module.GetController()->IsGuidanceAvailable());
}

// The vertical units' band is the on-grade threshold the machine uses: the lightbar setting, and
// the wider grade tolerance only on a body-mounted system that is not a KWOBL machine.
TEST(LightbarModuleTest, TheVerticalScaleIsTheMachinesOnGradeThreshold) {
  struct Case {
    int machineType, mounting;
    double scale;
  } cases[] = {
      {23, 1, 0.05},  // blade-mounted dozer: the lightbar's vertical threshold
      {23, 4, 0.3},   // body-mounted dozer: the grade tolerance
      {38, 4, 0.05},  // KWOBL, body-mounted: the lightbar's vertical threshold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.machineType << ", mounting " << c.mounting);
    CMachineTestRegistry registry(c.machineType);
    registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentMastMountingLocation, c.mounting);
    RecreateMachine();
    SLightbarMachine machine = ReadLightbarMachine();
    machine.m_nLightbarKind = 1;
    std::vector<std::string> sent;
    CLightbarModule module(nullptr, machine,
                           [&sent](bool, BYTE) { return std::make_unique<CRecordingLightbar>(&sent); });
    ASSERT_NE(module.GetUnit(0), nullptr);
    EXPECT_DOUBLE_EQ(module.GetUnit(0)->m_dScale, c.scale);
  }
}

// Guidance without a design plane: every backhoe loader, and an excavator without a mast sensor
// whose body sensor set is 0, 2 or 3; every other machine needs a plane.
TEST(LightbarModuleTest, GuidanceWithoutAPlaneOnlyOnFixedBodyExcavatorsAndBackhoeLoaders) {
  struct Case {
    int machineType, mastSensorType, bodySensor;
    bool withoutPlane;
  } cases[] = {
      {37, 1, 1, true},                                        // backhoe loader, whatever its sensors
      {37, 0, 0, true},  {25, 0, 0, true},                     // excavator, no mast sensor, body sensor set 0, 2 or 3
      {25, 0, 2, true},  {25, 0, 3, true}, {25, 0, 1, false},  // another body sensor set
      {25, 1, 0, false},                                       // a mast sensor
      {23, 0, 0, false},                                       // a dozer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.machineType << ", mast sensor " << c.mastSensorType
                                    << ", body sensor " << c.bodySensor);
    CMachineTestRegistry registry(c.machineType);
    registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, c.mastSensorType);
    registry.SetByte(ESection::eDimensions, regid::Dimensions::ExcavatorBodySensor, c.bodySensor);
    RecreateMachine();
    EXPECT_EQ(ReadLightbarMachine().m_bExcavatorWithoutMastSensor, c.withoutPlane);
  }
}

// The external lightbar on a serial port: the frames on the wire, and only when a pattern is due.
TEST(LightbarModuleTest, TheExternalLightbarSendsItsFramesOnTheSerialPort) {
  CPtyPair pty(3);
  ASSERT_TRUE(pty.Ok());
  CDrivenTickClock clock;
  CMachineTestRegistry registry(23);
  WriteByte(ESection::eLightbars, regid::Lightbars::LightbarCommPort, 3, eLogNever);
  SLightbarMachine machine;
  machine.m_nLightbarKind = 1;
  CLightbarModule module(nullptr, machine);
  ASSERT_NE(module.GetController(), nullptr);
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  module.ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(12), 0}));
  module.Step(clock.Now());  // the test pattern at once
  clock.Advance(500);
  module.Step(clock.Now());  // nothing due
  clock.Advance(501);
  module.Step(clock.Now());  // its refresh
  const std::vector<BYTE> off = lightbar::BuildFrame(254, 1, lightbar::kCommandLeds, {});
  const std::vector<BYTE> segment7 =
      lightbar::BuildFrame(33, 1, lightbar::kCommandLeds, lightbar::BuildLedPayload(15, lightbar::kSegment7));
  // 6B D6, destination 33, source 1, length 6, 0, command 03 08, then (brightness, LED) for LEDs
  // 22 to 24 at 15 x 4, and the CRC.
  ASSERT_EQ(segment7.size(), 16u);
  EXPECT_EQ(std::vector<BYTE>(segment7.begin(), segment7.begin() + 14),
            (std::vector<BYTE>{0x6B, 0xD6, 33, 1, 6, 0, 0x03, 0x08, 60, 22, 60, 23, 60, 24}));
  std::vector<BYTE> expected = off;
  expected.insert(expected.end(), segment7.begin(), segment7.end());
  expected.insert(expected.end(), segment7.begin(), segment7.end());
  EXPECT_EQ(pty.Receive(expected.size() + 1), expected);
}

TEST_F(LightbarControllerTest, TheGuidanceAgeCountsFromTheNewestGuidanceTimeStamp) {
  Make();
  DWORD age = 77;
  EXPECT_FALSE(m_controller->GetGuidanceAge(&age));
  EXPECT_EQ(age, 0u);
  m_clock.Advance(1000);
  const DWORD stamp = m_clock.Now() - 120;  // computed from a position 120 ms old
  m_controller->SetVerticalGuidance(std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, stamp),
                                    m_clock.Now());
  m_clock.Advance(30);
  EXPECT_TRUE(m_controller->GetGuidanceAge(&age));
  EXPECT_EQ(age, 150u);
}

// The latency figures take one age for each update step that follows new vertical guidance.
TEST(LightbarModuleTest, TheLatencyFiguresKeepTheLastFortyAgesAndTheirTotals) {
  CDrivenTickClock clock;
  CMachineTestRegistry registry(23);
  clock.Advance(10000);
  std::vector<std::string> sent;
  SLightbarMachine machine;
  machine.m_nLightbarKind = 1;
  CLightbarModule module(nullptr, machine, [&sent](bool, BYTE) { return std::make_unique<CRecordingLightbar>(&sent); });
  ASSERT_NE(module.GetController(), nullptr);
  module.Step(clock.Now());
  EXPECT_EQ(module.GetLatency().m_dwCount, 0u);  // no guidance yet
  double sum = 0, squares = 0;
  for (DWORD i = 0; i < 45; ++i) {
    const DWORD age = 10 + (i * 7) % 50;  // 10 to 59
    module.ProcessMessage(std::shared_ptr<const CVerticalGuidanceParameters>(
        std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, clock.Now() - age)));
    module.Step(clock.Now());
    module.Step(clock.Now());  // nothing new: nothing added
    sum += age;
    squares += static_cast<double>(age) * age;
    clock.Advance(CLightbarModule::kPeriodMs);
  }
  const SLightbarLatency& latency = module.GetLatency();
  EXPECT_EQ(latency.m_dwCount, 45u);
  ASSERT_EQ(latency.m_last.size(), SLightbarLatency::kKept);
  EXPECT_EQ(latency.m_last.front(), 10u + (5 * 7) % 50);  // the sixth age is the oldest kept
  EXPECT_EQ(latency.m_last.back(), 10u + (44 * 7) % 50);
  EXPECT_DOUBLE_EQ(latency.m_dSum, sum);
  EXPECT_DOUBLE_EQ(latency.m_dSumOfSquares, squares);
  EXPECT_EQ(latency.m_dwMinimum, 10u);
  EXPECT_EQ(latency.m_dwMaximum, 59u);
}

TEST(LightbarModuleTest, WithoutAnInterfaceTheModuleHasNoController) {
  SLightbarMachine machine;
  machine.m_nLightbarKind = 1;
  CLightbarModule module(nullptr, machine, [](bool, BYTE) { return std::unique_ptr<CQM_LightbarInterface>(); });
  EXPECT_EQ(module.GetController(), nullptr);
  module.ProcessMessage(std::make_shared<const CMachinePositionStatus>());
  module.Step(0);
}

// The forward/back lightbar of an excavator with the laser catcher shows where the catcher sees
// the beam: the centre for 3, toward the high end for 2 and 1, toward the low end for 4 and 5.
TEST_F(LightbarControllerTest, TheLaserCatcherIndicationLightsTheForwardBackLightbar) {
  CLightbarUnit forwardBack;
  forwardBack.m_byAddress = 35;
  for (bool inverted : {false, true}) {
    forwardBack.m_bInverted = inverted;
    m_controller = std::make_unique<CLightbarController>(std::make_unique<CRecordingLightbar>(&m_sent), &m_left,
                                                         nullptr, nullptr, &forwardBack, false, m_clock.Now());
    SLightbarFacts facts;
    facts.m_bExcavatorKind = true;
    facts.m_bLaserCatcherEnabled = true;
    m_controller->SetFacts(facts);
    FinishSweep();
    m_controller->SetGuidanceAvailable(true);
    m_controller->SetAccuracyGood(true);
    struct Case {
      int indication;
      const char* frame;
      const char* mirrored;
    };
    for (const Case& c : {Case{3, "35:15:007E00", "35:15:007E00"}, Case{2, "35:15:03F800", "35:15:001FC0"},
                          Case{1, "35:15:FFF800", "35:15:001FFF"}, Case{4, "35:15:001FC0", "35:15:03F800"},
                          Case{5, "35:15:001FFF", "35:15:FFF800"}, Case{7, "35:15:001800", "35:15:001800"},
                          Case{0, "off 35", "off 35"}}) {
      SCOPED_TRACE(testing::Message() << "indication " << c.indication << (inverted ? " inverted" : ""));
      auto g = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, m_clock.Now());
      g->m_dLeftCutFill = 0;
      g->m_nLaserCatcherIndication = c.indication;
      m_controller->SetVerticalGuidance(g, m_clock.Now());
      Tick(100);
      std::string last;
      for (const std::string& frame : Take())
        if (frame.find("35") != std::string::npos) last = frame;
      EXPECT_EQ(last, inverted ? c.mirrored : c.frame);
    }
  }
}

// On an excavator with the mast, smart cut/fill shows the larger of the two errors; without it
// blade focus 1 shows the second.
TEST_F(LightbarControllerTest, TheExcavatorsMastChoosesTheVerticalValue) {
  for (bool smart : {true, false}) {
    m_controller = std::make_unique<CLightbarController>(std::make_unique<CRecordingLightbar>(&m_sent), &m_left,
                                                         nullptr, nullptr, nullptr, smart, m_clock.Now());
    SLightbarFacts facts;
    facts.m_bExcavatorKind = true;
    facts.m_bQJ655MastConfigured = true;
    facts.m_bLeftSideDefined = false;  // an excavator's left lightbar shows all the same
    m_controller->SetFacts(facts);
    m_controller->SetBladeFocus(1);
    FinishSweep();
    m_controller->SetGuidanceAvailable(true);
    m_controller->SetAccuracyGood(true);
    Vertical(-0.04, 0.02);
    Tick(100);
    EXPECT_EQ(Take(), (std::vector<std::string>{"33:15:1FF800"})) << smart;
    Vertical(0.04, 0.02);
    Tick(100);
    EXPECT_EQ(Take(), (std::vector<std::string>{smart ? "33:15:FFF800" : "33:15:1FF800"})) << smart;
  }
}

}  // namespace

// The module as the program runs it: on its own thread, among the normal modules.
class LightbarModuleThreadTest : public ::testing::Test {
 protected:
  void TearDown() override { m_lists.DeleteModules(CModuleLists::kNormalModules); }
  CMachineTestRegistry m_registry{23};
  CDrivenTickClock m_clock;
  CTraceCapture m_trace;
  std::vector<std::string> m_sent;  // outlives the module, whose end switches the lightbar off
  CModuleLists m_lists;
};

// The notification comes through the module's queue like guidance and design messages do, so
// its reply also shows that the loop handles what is queued.
TEST_F(LightbarModuleThreadTest, RunsAsThreadTwentyTwoAndAnswersATrackedNotification) {
  SLightbarMachine machine;
  machine.m_nLightbarKind = 2;
  auto module = std::make_shared<CLightbarModule>(
      m_lists.GetStartEvent(), machine, [this](bool, BYTE) { return std::make_unique<CRecordingLightbar>(&m_sent); });
  EXPECT_EQ(module->GetThreadNumber(), 22u);
  m_lists.AddModule(module, CModuleLists::kNormalModules);
  m_lists.StartAllThreads();
  CPublishedMessages<CTrackedNotificationReplyMessage> replies;
  PublishTrackedNotification(6, 0, 10000);  // the virtual tick stands still: no time-out
  const auto reply = replies.WaitFor(1, std::chrono::seconds(5));
  ASSERT_NE(reply, nullptr) << "no reply";
  EXPECT_EQ(reply->m_lStatus, CTrackedNotificationReplyMessage::kAllReplied);
}
