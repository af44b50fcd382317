/*
 * Tests the manager that picks one flashing warning out of those raised, shows it in a window and
 * asks for a beep. The tests of the static warning table need no manager; the others build one for
 * a machine type and feed it through SetRaised, ProcessMessage or published messages. A published
 * message is checked after Pump has run, while the end of the start-up hold and the position check
 * need the clock advanced or a position kept, and then Tick. The fixture owns the clock, the
 * screen and the beep record its managers work with, so a manager must be gone before the fixture
 * is.
 */
#include "Kavren/runscreen/FlashingMessageManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/KeptMessage.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/iomanager/TamsoInfo.h"

namespace kavren {
namespace {

// Takes the payload by value and moves it into a shared const object, so a test can change its own
// variable and publish it again without touching the message already sent. Nothing is checked
// until Pump has run.
template <class T>
void Publish(T payload) {
  (new CMessage<T>(std::make_shared<const T>(std::move(payload))))->Publish();
}

// The default expectation 2 marks the device as required, which a paver needs before it counts a
// missing device; 1 means not required. Kerb-and-gutter cases pass whatever they like, as that
// machine raises the warning even with 0.
CDeviceHandlerConnectionInfo Connection(int32_t kind, int32_t state, int32_t expectation = 2) {
  CDeviceHandlerConnectionInfo info;
  info.m_nSystemDevice = kind;
  info.m_nConnectionState = state;
  info.m_nExpectation = expectation;
  return info;
}

// The station's state travels in m_nIdentifier, so Station(8) is a record in state 8 with its
// other fields left at their defaults.
CTamsoInfo Station(int32_t state) {
  CTamsoInfo info;
  info.m_nIdentifier = state;
  return info;
}

// Fills in one frame with its origin, which is enough for the check of the position against the
// map. The height is a fixed 100.0, as the tests vary x and y.
std::shared_ptr<const C3DSolution> SolutionAt(double x, double y) {
  auto solution = std::make_shared<C3DSolution>();
  solution->m_frames.resize(1);
  solution->m_frames[0].m_origin = C3DCoord{x, y, 100.0};
  return solution;
}

class FlashingMessageManagerTest : public ::testing::Test {
 protected:
  // The kept solution outlives a single manager, so it is emptied before and after the test;
  // otherwise a position left by one test could decide IsOutside in the next.
  void SetUp() override { KeepAsLatest<C3DSolution>(nullptr); }
  void TearDown() override { KeepAsLatest<C3DSolution>(nullptr); }

  // The beep callback captures the fixture and appends to m_beeps, so the returned manager must
  // not outlive it. The tests keep the manager in a local variable, which ends before the fixture
  // does.
  std::unique_ptr<CFlashingMessageManager> Make(int32_t machineType) {
    auto manager = CreateFlashingMessageManager(machineType, m_screen.GetWindow(),
                                                [this](int pattern) { m_beeps.push_back(pattern); });
    return manager;
  }
  // Past the start-up hold, with what it chose shown and the beep record emptied.
  void PassStartup(CFlashingMessageManager& manager) {
    // The clock has to move before Tick, since the hold is ended by the tick that finds the time
    // used up, not by the passing of time itself.
    m_clock.Advance(CFlashingMessageManager::kStartupHoldMs);
    manager.Tick(500);
    m_beeps.clear();
  }
  void Pump() { ui::testing::PumpThroughChain(); }
  // A manager whose window has no handle yet counts as not visible, so this can be asked at any
  // point of the start-up hold.
  static bool Visible(const CFlashingMessageManager& manager) {
    const HWND window = manager.GetWindow().m_hWnd;
    return window && IsWindowVisible(window);
  }

  CDrivenTickClock m_clock;
  ui::testing::CToolkitScreen m_screen{1};
  std::vector<int> m_beeps;
};

// The lookup returns the first row with the identifier, so comparing addresses also proves that
// there are no duplicates: a second row with the same identifier would get the first row's address
// back and fail.
TEST_F(FlashingMessageManagerTest, TableHoldsEveryWarningOnceAndLooksUpTheFirstRow) {
  const auto& table = GetFlashingMessageTable();
  EXPECT_EQ(table.front().m_nIdentifier, 1);
  EXPECT_EQ(table.back().m_nIdentifier, 17);
  for (const CFlashingMessageRow& row : table) {
    EXPECT_EQ(FindFlashingMessageRow(row.m_nIdentifier), &row) << row.m_nIdentifier;
    EXPECT_GE(row.m_nPriority, 1);
    EXPECT_LE(row.m_nPriority, 4);
  }
  // Identifier 16 is a gap in the numbering. 203 is the string id of "Off Design", whose
  // identifier is 17, so the failing text lookup shows that texts are found by identifier and not
  // by string id.
  EXPECT_EQ(FindFlashingMessageRow(16), nullptr);
  EXPECT_EQ(CFlashingMessageManager::FlashingStringIdToString(203),
            "FlashingStringIdToString: Unknown string for flashing message Id: 203");
  EXPECT_EQ(CFlashingMessageManager::FlashingStringIdToString(19), "Check Screed Display");
  // The I/O manager's warning for a CAN port that will not open.
  EXPECT_EQ(CFlashingMessageManager::FlashingStringIdToString(25), "Check CAN Port");
}

// Every row's priority and log text, and the fatal level of the line for an unknown identifier.
TEST(FlashingMessageTable, EachWarningHasItsPriorityAndText) {
  struct SRow {
    int32_t id;
    int32_t priority;
    const char* text;
  } rows[] = {{1, 4, "Check Tilt Sensor"},
              {2, 4, "Check Screed Slope Sensor"},
              {23, 4, "Check Left Mast Slope Sensor"},
              {24, 4, "Check Right Mast Slope Sensor"},
              {3, 4, "Check ZWJ Target"},
              {4, 4, "Check Machine Radio"},
              {5, 4, "Check Valve Module"},
              {21, 4, "Check Screed Display"},
              {19, 4, "Check Screed Display"},
              {20, 4, "Check Screed Display"},
              {6, 3, "Check ZWJ"},
              {7, 3, "No ZWJ Data"},
              {13, 3, "Check Machine Dimensions"},
              {11, 3, "Level ZWJ"},
              {12, 3, "Check ZWJ Battery"},
              {8, 2, "Start ZWJ"},
              {9, 2, "Starting ZWJ"},
              {10, 2, "ZWJ Searching"},
              {14, 2, "Calculating Orientation"},
              {18, 2, "Low Accuracy (Move)"},
              {15, 1, "No Design Loaded"},
              {17, 1, "Off Design"}};
  // The null check is an ASSERT because the lines after it read through the pointer; the others
  // are EXPECTs, so one wrong row does not hide the rest.
  for (const SRow& r : rows) {
    const CFlashingMessageRow* row = FindFlashingMessageRow(r.id);
    ASSERT_NE(row, nullptr) << r.id;
    EXPECT_EQ(row->m_nPriority, r.priority) << r.id;
    EXPECT_EQ(CFlashingMessageManager::FlashingStringIdToString(r.id), r.text) << r.id;
    EXPECT_EQ(row->m_wIconId, 0) << r.id;
  }
  // The capture has to exist before the lookup, as the lookup itself writes the trace line. The
  // count is asserted first so that index 0 is known to exist.
  CTraceCapture trace;
  const std::string unknown = CFlashingMessageManager::FlashingStringIdToString(16);
  EXPECT_EQ(unknown, "FlashingStringIdToString: Unknown string for flashing message Id: 16");
  ASSERT_EQ(trace.Count(unknown), 1u);
  EXPECT_NE(trace.Matching(unknown)[0].find("FATAL -"), std::string::npos);
}

// Each step raises (+) or clears (-) one identifier; then the shown identifier and the beeps of
// that step.
struct CStep {
  // m_nShown is 0 when no warning is left to show. m_beeps lists the patterns expected from this
  // one step: 4 when another warning comes up, 5 when the last one goes, empty when the shown
  // warning stays.
  int32_t m_nIdentifier;
  bool m_bRaise;
  int32_t m_nShown;
  std::vector<int> m_beeps;
};

// Checks the order of the rows as well as their contents, including the string ids that the log
// text table above leaves out.
TEST_F(FlashingMessageManagerTest, TheWarningsInTableOrderWithTheirPrioritiesAndTexts) {
  const struct {
    int32_t identifier, priority;
    UINT stringId;
    const char* text;
  } kRows[] = {
      {1, 4, 34, "Check Tilt Sensor"},
      {2, 4, 314, "Check Screed Slope Sensor"},
      {23, 4, 4095, "Check Left Mast Slope Sensor"},
      {24, 4, 4096, "Check Right Mast Slope Sensor"},
      {3, 4, 64, "Check ZWJ Target"},
      {4, 4, 43, "Check Machine Radio"},
      {5, 4, 20584, "Check Valve Module"},
      {21, 4, 316, "Check Screed Display"},
      {19, 4, 316, "Check Screed Display"},
      {20, 4, 316, "Check Screed Display"},
      {6, 3, 37, "Check ZWJ"},
      {7, 3, 383, "No ZWJ Data"},
      {13, 3, 23, "Check Machine Dimensions"},
      {11, 3, 156, "Level ZWJ"},
      {12, 3, 39, "Check ZWJ Battery"},
      {8, 2, 274, "Start ZWJ"},
      {9, 2, 275, "Starting ZWJ"},
      {10, 2, 277, "ZWJ Searching"},
      {14, 2, 58, "Calculating Orientation"},
      {18, 2, 20135, "Low Accuracy (Move)"},
      {15, 1, 193, "No Design Loaded"},
      {17, 1, 203, "Off Design"},
  };
  // The table's rows in this order (the I/O manager's CAN-port warning may stand among them).
  const auto& table = GetFlashingMessageTable();
  // Counts the expected rows met so far, in order. A table row that is not the one awaited is
  // skipped, so extra rows are allowed, but a missing or misplaced row stops the count. If 23
  // stood before 2, it would be skipped while 2 is awaited, and next would end at 2 instead of 22.
  size_t next = 0;
  for (const CFlashingMessageRow& row : table) {
    // The bound is tested first, because next equals the size of kRows once the last expected row
    // has been matched and table rows may still follow.
    if (next < std::size(kRows) && row.m_nIdentifier == kRows[next].identifier) {
      EXPECT_EQ(row.m_nPriority, kRows[next].priority) << row.m_nIdentifier;
      EXPECT_EQ(row.m_nStringId, kRows[next].stringId) << row.m_nIdentifier;
      EXPECT_STREQ(row.m_szText, kRows[next].text);
      EXPECT_EQ(row.m_wIconId, 0);
      ++next;
    }
  }
  EXPECT_EQ(next, std::size(kRows));
}

// Takes each device through not required, required but not found, and connected. ProcessMessage is
// called directly, so no pumping is needed between the steps.
TEST_F(FlashingMessageManagerTest, EachPaverDeviceCountsOnlyWhenRequired) {
  auto manager = Make(1);
  const struct {
    int32_t kind, identifier;
  } kDevices[] = {{4, 3},   {5, 3},   {52, 4},  {67, 2},  {68, 19}, {86, 19},
                  {69, 20}, {87, 20}, {85, 21}, {72, 23}, {73, 24}};
  // One manager serves the whole list, so a device must leave its warning cleared for the next
  // one. Kinds 4 and 5 share identifier 3: the first check for kind 5 holds because connecting
  // kind 4 lowered that warning.
  for (const auto& d : kDevices) {
    SCOPED_TRACE(d.kind);
    manager->ProcessMessage(std::make_shared<const CDeviceHandlerConnectionInfo>(
        CDeviceHandlerConnectionInfo(d.kind, {}, 0xFF, "D", 1, false, 0)));
    EXPECT_FALSE(manager->IsRaised(d.identifier)) << "not required";
    manager->ProcessMessage(std::make_shared<const CDeviceHandlerConnectionInfo>(
        CDeviceHandlerConnectionInfo(d.kind, {}, 0xFF, "D", 2, false, 0)));
    EXPECT_TRUE(manager->IsRaised(d.identifier)) << "required and not found";
    auto connected =
        std::make_shared<CDeviceHandlerConnectionInfo>(d.kind, CSoftwareVersionPair{}, 0xFF, "D", 2, false, 0);
    // State 3 is connected. It is set while the object is still reachable through a non-const
    // pointer, before it is handed over as const.
    connected->m_nConnectionState = 3;
    manager->ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>(connected));
    EXPECT_FALSE(manager->IsRaised(d.identifier));
  }
}

// Each case is a run of steps on one manager, so the expected values depend on the steps before.
// In the 19 and 20 case, 19 has the same priority as the shown 20 and does not displace it; it
// comes up with beep 4 when 20 is cleared, and clearing 19 leaves nothing and gives beep 5.
TEST_F(FlashingMessageManagerTest, AShownWarningStaysUntilClearedOrOutrankedAndEachChangeBeeps) {
  struct CCase {
    const char* m_szName;
    std::vector<CStep> m_steps;
  };
  const std::vector<CCase> cases = {
      {"dimensions over off design, then off design with beep 4",
       {{17, true, 17, {4}}, {13, true, 13, {4}}, {13, false, 17, {4}}}},
      {"tilt replaces level, a lower one changes nothing",
       {{11, true, 11, {4}}, {1, true, 1, {4}}, {15, true, 1, {}}, {1, false, 11, {4}}}},
      {"equal priority: 19 first, then 20 without a gap",
       {{20, true, 20, {4}}, {19, true, 20, {}}, {20, false, 19, {4}}, {19, false, 0, {5}}}},
      {"both of one priority raised at once: the smaller shows",
       {{24, true, 24, {4}}, {23, true, 24, {}}, {2, true, 24, {}}, {24, false, 2, {4}}}},
      {"clearing what is not raised changes nothing", {{6, false, 0, {}}, {6, true, 6, {4}}, {7, false, 6, {}}}},
      {"an unknown identifier is dropped", {{16, true, 0, {}}, {99, true, 0, {}}}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    auto manager = Make(1);
    PassStartup(*manager);
    // The no-design warning may stand from the start, and left raised it would appear whenever a
    // case clears its last warning. Clearing it can beep, so the record is emptied once more
    // before the steps begin.
    manager->Clear(eNoDesignLoaded);
    m_beeps.clear();
    for (const CStep& step : c.m_steps) {
      manager->SetRaised(step.m_nIdentifier, step.m_bRaise);
      EXPECT_EQ(manager->GetShownIdentifier(), step.m_nShown) << step.m_nIdentifier;
      EXPECT_EQ(m_beeps, step.m_beeps) << step.m_nIdentifier;
      // The window must agree with the chosen identifier after each step, so it has to lose its
      // message when the last warning is cleared.
      EXPECT_EQ(manager->GetWindow().HasMessage(), step.m_nShown != 0);
      m_beeps.clear();
    }
  }
}

// The hold keeps back the window and the sound but not the choice: the tilt warning with priority
// 4 takes over from the no-design warning with priority 1 at once.
TEST_F(FlashingMessageManagerTest, ForFiveSecondsWarningsAreChosenButNothingShowsOrSounds) {
  CTraceCapture trace;
  auto manager = Make(0);
  EXPECT_EQ(manager->GetShownIdentifier(), eNoDesignLoaded);
  EXPECT_EQ(manager->GetShownText(), "No Design Loaded");
  manager->Raise(eCheckTiltSensor);
  EXPECT_EQ(manager->GetShownIdentifier(), eCheckTiltSensor);
  // One millisecond short of the hold: a tick at 4999 ms changes nothing, and the tick at 5000 ms
  // ends it.
  m_clock.Advance(4999);
  manager->Tick(500);
  EXPECT_TRUE(manager->IsStartupHoldArmed());
  EXPECT_FALSE(Visible(*manager));
  EXPECT_TRUE(m_beeps.empty());

  m_clock.Advance(1);
  manager->Tick(500);
  EXPECT_FALSE(manager->IsStartupHoldArmed());
  EXPECT_TRUE(Visible(*manager));
  EXPECT_EQ(manager->GetWindow().GetMessageText(), "Check Tilt Sensor");
  // The end of the hold brings up the window silently, since the warning was chosen earlier. The
  // next change of warning, back to no design, is the first to beep.
  EXPECT_TRUE(m_beeps.empty());
  EXPECT_TRUE(trace.Contains("Flashing messages: startup timeout has expired"));
  EXPECT_TRUE(trace.Contains("Flashing Message: Id 1, Priority 4, String 'Check Tilt Sensor'"));

  manager->Clear(eCheckTiltSensor);
  EXPECT_EQ(manager->GetShownIdentifier(), eNoDesignLoaded);
  EXPECT_EQ(m_beeps, std::vector<int>{4});
}

// The same state can mean different things on the two machines: for the total station, kind 8,
// state 5 counts as missing on type 0 and not on type 1, and state 4 the other way round. The two
// rows for kind 67 differ in the expectation alone.
TEST_F(FlashingMessageManagerTest, DeviceConnectionsRaiseWhatTheMachineCountsAsMissing) {
  struct CCase {
    int32_t m_nMachineType;
    CDeviceHandlerConnectionInfo m_info;
    int32_t m_nIdentifier;
    bool m_bRaised;
  };
  const CCase cases[] = {
      {0, Connection(63, 0, 0), eCheckTiltSensor, true},  // kerb and gutter: expectation not read
      {0, Connection(64, 3), eCheckTiltSensor, false},
      {0, Connection(19, 1), eCheckValveModule, true},
      {0, Connection(5, 2), eCheckTarget, true},
      {0, Connection(52, 4), eCheckMachineRadio, true},
      {0, Connection(8, 5), eCheckTotalStation, true},  // waiting for start
      {0, Connection(8, 4), eCheckTotalStation, false},
      {0, Connection(8, 0), eCheckTotalStation, true},
      {1, Connection(8, 5), eCheckTotalStation, false},
      {1, Connection(8, 4), eCheckTotalStation, true},  // wrong firmware
      {1, Connection(8, 2), eCheckTotalStation, true},
      {1, Connection(67, 0, 1), eCheckScreedSlopeSensor, false},  // not required
      {1, Connection(67, 0, 2), eCheckScreedSlopeSensor, true},
      {1, Connection(86, 1), eCheckLeftScreedDisplay, true},
      {1, Connection(87, 1), eCheckRightScreedDisplay, true},
      {1, Connection(85, 1), eCheckScreedDisplay, true},
      {1, Connection(72, 0), eCheckLeftMastSlopeSensor, true},
      {1, Connection(73, 0), eCheckRightMastSlopeSensor, true},
      {1, Connection(17, 0), eCheckValveModule, false},  // the paver has no valve modules of its own
      {1, Connection(63, 0), eCheckTiltSensor, false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.m_nMachineType << " kind " << c.m_info.m_nSystemDevice << " state "
                                    << c.m_info.m_nConnectionState);
    // A new manager for each row, so the result comes from this one message and not from warnings
    // left by an earlier row.
    auto manager = Make(c.m_nMachineType);
    Publish(c.m_info);
    Pump();
    EXPECT_EQ(manager->IsRaised(c.m_nIdentifier), c.m_bRaised);
  }
}

// Uses one manager throughout, so the order of the blocks matters. A new station state also lowers
// the warning of the state before: 8 raises level, 7 swaps it for battery, and 5 swaps that for
// the general check.
TEST_F(FlashingMessageManagerTest, TotalStationStatesAndDimensionsAndDesignChanges) {
  auto manager = Make(0);
  Publish(Station(8));
  Pump();
  EXPECT_TRUE(manager->IsRaised(eLevelTotalStation));
  Publish(Station(7));
  Pump();
  EXPECT_FALSE(manager->IsRaised(eLevelTotalStation));
  EXPECT_TRUE(manager->IsRaised(eCheckTotalStationBattery));
  Publish(Station(5));
  Pump();
  EXPECT_TRUE(manager->IsRaised(eCheckTotalStation));
  EXPECT_FALSE(manager->IsRaised(eCheckTotalStationBattery));
  // No data counts only from a station that its handler reports connected.
  Publish(Station(0));
  Pump();
  EXPECT_FALSE(manager->IsRaised(eNoTotalStationData));
  EXPECT_FALSE(manager->IsRaised(eCheckTotalStation));
  // Both messages are published before one pump, so the connection must be handled ahead of the
  // station record for the missing data to count.
  Publish(Connection(8, 3));
  Publish(Station(0));
  Pump();
  EXPECT_TRUE(manager->IsRaised(eNoTotalStationData));
  Publish(Station(2));
  Pump();
  EXPECT_FALSE(manager->IsRaised(eNoTotalStationData));

  Publish(CDimensionsStatus(2));
  Pump();
  EXPECT_TRUE(manager->IsRaised(eCheckMachineDimensions));
  Publish(CDimensionsStatus(0));
  Pump();
  EXPECT_FALSE(manager->IsRaised(eCheckMachineDimensions));

  // Change 5 leaves the off-design warning alone, while change 6 lowers it. With change 6 the
  // second value decides the no-design warning: 0 leaves it down, 1 raises it.
  manager->Raise(eOffDesign);
  Publish(CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(5), 0});
  Pump();
  EXPECT_TRUE(manager->IsRaised(eOffDesign));
  Publish(CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(6), 0});
  Pump();
  EXPECT_FALSE(manager->IsRaised(eOffDesign));
  EXPECT_FALSE(manager->IsRaised(eNoDesignLoaded));
  Publish(CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(6), 1});
  Pump();
  EXPECT_TRUE(manager->IsRaised(eNoDesignLoaded));

  // A warning can also be raised by message. The radio warning has priority 4 and is chosen over
  // the no-design warning raised just before, although the start-up hold is still running.
  Publish(CQM_FlashingMessageData(eCheckMachineRadio, 1, "ignored"));
  Pump();
  EXPECT_EQ(manager->GetShownIdentifier(), eCheckMachineRadio);
}

// The clock starts at 0 here: guidance passes at 1 ms, is dropped at 1001 ms because the gap must
// exceed 1000 ms, and passes at 1002 ms. Later steps advance by 1001 so that their message is
// read.
TEST_F(FlashingMessageManagerTest, GuidanceIsReadAtMostOnceASecondAndNotOffTheMap) {
  auto manager = Make(1);
  CNavigationParameters invalid;
  CNavigationParameters valid;
  valid.m_bValid = true;

  m_clock.Advance(1);  // the first passes once the tick moved on from the manager's start
  Publish(invalid);
  Pump();
  EXPECT_TRUE(manager->IsRaised(eOffDesign));
  m_clock.Advance(1000);
  Publish(valid);  // 1000 ms after the last forwarded one: dropped
  Pump();
  EXPECT_TRUE(manager->IsRaised(eOffDesign));
  m_clock.Advance(1);
  Publish(valid);
  Pump();
  EXPECT_FALSE(manager->IsRaised(eOffDesign));

  // Before the map publishes its space any position is outside it; inside, off design shows
  // again; a position older than a second leaves the flag as it was.
  KeepAsLatest<C3DSolution>(SolutionAt(500.0, 600.0));
  // The position is compared with the map in Tick, so each new position or map space is followed
  // by a tick before IsOutside is checked.
  manager->Tick(500);
  EXPECT_TRUE(manager->IsOutside());
  Publish(CPlanViewMapIntegerSpace(CIntegerSpace(0, 0)));
  Pump();
  manager->Tick(500);
  EXPECT_FALSE(manager->IsOutside());
  m_clock.Advance(1001);
  Publish(invalid);
  Pump();
  EXPECT_TRUE(manager->IsRaised(eOffDesign));

  KeepAsLatest<C3DSolution>(SolutionAt(300000.0, 0.0));
  manager->Tick(500);
  EXPECT_TRUE(manager->IsOutside());
  m_clock.Advance(1001);
  Publish(invalid);
  Pump();
  // The same invalid guidance raised the warning while the machine was inside the map; outside it,
  // the message lowers the warning instead.
  EXPECT_FALSE(manager->IsRaised(eOffDesign));
  KeepAsLatest<C3DSolution>(SolutionAt(0.0, 0.0));
  // At an age of exactly 1000 ms the position is already too old to be read, so the flag keeps the
  // value that the far position gave it.
  m_clock.Advance(1000);
  manager->Tick(500);
  EXPECT_TRUE(manager->IsOutside());
}

// Valid guidance is not enough for this machine type: with the mould offset left at its default
// the warning is raised, and an offset of 0.02 lowers it.
TEST_F(FlashingMessageManagerTest, KerbAndGutterIsOffDesignWithoutAMouldOffset) {
  auto manager = Make(0);
  CNavigationParameters parameters;
  parameters.m_bValid = true;
  m_clock.Advance(1);
  Publish(parameters);
  Pump();
  EXPECT_TRUE(manager->IsRaised(eOffDesign));
  parameters.m_dMouldOffset = 0.02;
  m_clock.Advance(1001);
  Publish(parameters);
  Pump();
  EXPECT_FALSE(manager->IsRaised(eOffDesign));
  // A machine type without a manager gives a null pointer, so callers must check the result.
  EXPECT_EQ(CreateFlashingMessageManager(2, m_screen.GetWindow(), nullptr), nullptr);
}

}  // namespace
}  // namespace kavren
