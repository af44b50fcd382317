/*
 * Drives a CDeviceResponseMonitor through its public calls and checks what it passes on to its
 * services. A fake services object records the reports, mode calls, boxes and beeps and answers
 * the monitor's questions from plain fields, while a driven clock moves time only when a test
 * advances it. A typical test sets fields or records, sends a connection record, configuration
 * change or UI event, then reads back the recorded calls and the monitor's set. Two outputs are
 * told apart: the set reported to the controls, and the operator's message box, which can be held
 * back while the set still changes.
 */
#include "Kelvor/machine/DeviceResponseMonitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/testing/InChildProcess.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using Set = std::set<LONG>;

struct CBox {
  std::string title;
  std::string text;
  std::string whatToDo;
};

// One vector holds both kinds of call, so a test checks their order as well as their content; the
// defaulted comparison lets EXPECT_EQ compare whole vectors.
struct CModeCall {
  char kind;  // 'S' SelectControlMode, 'R' ResumeNormalControl
  LONG mode;
  LONG parameter;
  bool operator==(const CModeCall&) const = default;
};

// Records calls in the order they arrive and answers from public fields, which a test may change
// between two monitor calls. The defaults describe a machine on which pop-ups are allowed, both
// blade sensors are in use and both sides guide by method 4.
class CFakeServices : public CDeviceResponseMonitorServices {
 public:
  std::vector<CDeviceConnectionRecord> CollectConnectionRecords() override { return m_records; }
  void ReportDeviceStatusToControls(const Set& notResponding) override { m_reports.push_back(notResponding); }
  // The set passed along is not recorded, so the mode tests say nothing about it; they read the
  // monitor's own set instead.
  void SelectControlMode(LONG mode, LONG parameter, const Set&) override { m_modeCalls.push_back({'S', mode, parameter}); }
  void ResumeNormalControl() override { m_modeCalls.push_back({'R', 0, 0}); }
  int ShowMessageBox(const std::string& title, const std::string& text, const std::string& whatToDo) override {
    m_boxes.push_back({title, text, whatToDo});
    // Runs inside the monitor's own call, after the box is recorded, so a test can send further
    // messages while the box counts as open.
    if (m_whileBoxOpen) m_whileBoxOpen();
    return m_nAnswer;
  }
  // Packs both arguments into one number: pattern 4 with flag 0 is stored as 40.
  void PlayBeep(int pattern, int flag) override { m_beeps.push_back(pattern * 10 + flag); }
  // Options other than 54 read as off, so a monitor that asked for the wrong number would fail the
  // diagnostics test.
  bool IsOperatorOptionEnabled(int option) override { return option == 54 && m_bDiagnosticsOption; }
  bool AllowsPopupMessages() override { return m_bPopups; }
  bool IsJxoMode() override { return m_bJxo; }
  bool IsUsingBladePitchSensor() override { return m_bPitchSensor; }
  bool IsUsingBladeCrossSlopeSensor() override { return m_bCrossSlopeSensor; }
  int GetLeftVerticalGuidanceMethod() override { return m_nLeftMethod; }
  int GetRightVerticalGuidanceMethod() override { return m_nRightMethod; }
  bool IsCurrentBucketTiltBucket() override { return m_bTiltBucket; }

  std::vector<CDeviceConnectionRecord> m_records;
  std::vector<Set> m_reports;
  std::vector<CModeCall> m_modeCalls;
  std::vector<CBox> m_boxes;
  std::vector<int> m_beeps;
  std::function<void()> m_whileBoxOpen;
  // In the diagnostics test an answer of 1 opens the diagnostics and 2 does not, so by default a
  // box has no further effect.
  int m_nAnswer = 2;
  bool m_bDiagnosticsOption = false;
  bool m_bPopups = true;
  bool m_bJxo = false;
  bool m_bPitchSensor = true;
  bool m_bCrossSlopeSensor = true;
  int m_nLeftMethod = 4;
  int m_nRightMethod = 4;
  bool m_bTiltBucket = false;
};

// The tests use state 0 for not responding, 1 for responding, 2 for a failed configuration, 3 for
// connected and 4 for old firmware. Requirement 2 means required, 1 not required and 0 not
// expected at all. Conflict, firmware mismatch and receiver model are set on the returned record
// where a test needs them.
CDeviceConnectionRecord Info(LONG kind, LONG state, LONG requirement, const char* name = "Device") {
  CDeviceConnectionRecord record;
  record.m_lKind = kind;
  record.m_lState = state;
  record.m_lRequirement = requirement;
  record.m_strName = name;
  return record;
}

constexpr char kNotRespondingText[] = "Some of the required system devices are not responding.";

// GoogleTest builds a new fixture for each test, so no set, count or armed tick carries over.
// Members are built in the order declared: the clock and the services must stand before the
// monitor, which is given the services and would otherwise get an object not yet built.
class DeviceResponseMonitor : public ::testing::Test {
 protected:
  CDrivenTickClock m_clock;
  CFakeServices m_services;
  CDeviceResponseMonitor m_monitor{m_services};
  CTraceCapture m_trace;
  CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>> m_uiEvents;
};

TEST_F(DeviceResponseMonitor, ARequiredDeviceThatStopsAnsweringIsReportedToControlsAndOperator) {
  // Even a connected device publishes the set. Without that first report, back() on the next line
  // would read from an empty vector.
  m_monitor.OnConnectionInfo(Info(30, 3, 2, "Blade Slope"));
  EXPECT_EQ(m_services.m_reports.back(), Set{}) << "connected: the controls may run";

  m_monitor.OnConnectionInfo(Info(30, 0, 2, "Blade Slope"));
  EXPECT_EQ(m_services.m_reports.back(), Set{30}) << "the controls are told at once";
  EXPECT_TRUE(m_trace.Contains("Some of the required system devices are not responding. Blade Slope Has Not Responded"));
  // Pattern 4 with flag 0, and one beep for the one box.
  EXPECT_EQ(m_services.m_beeps, std::vector<int>{40});
  ASSERT_EQ(m_services.m_boxes.size(), 1u);
  EXPECT_EQ(m_services.m_boxes[0].title, "Configuration Error");
  EXPECT_EQ(m_services.m_boxes[0].text, kNotRespondingText);
  EXPECT_EQ(m_services.m_boxes[0].whatToDo, "Press OK to continue.");
  // The monitor is busy only while its box is open. A flag left set would drop the reports that
  // follow.
  EXPECT_FALSE(m_monitor.IsBusy());

  m_monitor.OnConnectionInfo(Info(30, 3, 2, "Blade Slope"));
  EXPECT_EQ(m_services.m_reports.back(), Set{}) << "answering again releases the controls";
}

TEST_F(DeviceResponseMonitor, WithinTheGracePeriodDevicesOnlyJoinTheSetUntilThePendingCheck) {
  // Kind 18 is required and silent, so it joins; 19 is connected and 20 is not required, so both
  // stay out.
  m_services.m_records = {Info(18, 0, 2), Info(19, 3, 2), Info(20, 0, 1)};
  m_monitor.OnConfigurationChange(46, 0);
  EXPECT_EQ(m_monitor.GetNotRespondingSet(), Set{18}) << "required and not connected";
  EXPECT_TRUE(m_services.m_reports.empty()) << "the rebuild does not publish";
  // A tick of 0 stands for not armed, so any other value shows that the rebuild started the grace
  // period.
  EXPECT_NE(m_monitor.GetArmedTick(), 0u);

  m_clock.Advance(1000);
  // Unlike the rebuild, a single message publishes the set at once, here 1000 ms in; only the box
  // waits.
  m_monitor.OnConnectionInfo(Info(21, 0, 2));
  EXPECT_EQ(m_monitor.GetNotRespondingSet(), (Set{18, 21}));
  EXPECT_EQ(m_services.m_reports.back(), (Set{18, 21}));
  EXPECT_TRUE(m_services.m_boxes.empty()) << "no box within 1500 ms of the rebuild";

  // The clock now stands at 1000 + 500 = 1500 ms after the rebuild. The limit itself still counts
  // as grace, so the box comes one millisecond later, at 1501.
  m_clock.Advance(500);
  m_monitor.CheckPending();
  EXPECT_TRUE(m_services.m_boxes.empty()) << "1500 ms is still within the grace period";
  m_clock.Advance(1);
  m_monitor.CheckPending();
  ASSERT_EQ(m_services.m_boxes.size(), 1u);
  EXPECT_EQ(m_services.m_boxes[0].text, kNotRespondingText);
  EXPECT_EQ(m_monitor.GetArmedTick(), 0u);
  m_monitor.CheckPending();
  EXPECT_EQ(m_services.m_boxes.size(), 1u) << "shown once, then disarmed";
}

// The set can lag behind the devices: while the UI thread is held up (a design loading), the
// devices' connection messages wait in its queue, and the pending check may come first. The
// devices' current records decide the box: one that has answered since the rebuild leaves the
// set, one still silent (or with no record) stays and is reported.
TEST_F(DeviceResponseMonitor, ThePendingCheckLeavesOutDevicesThatHaveAnsweredSinceTheRebuild) {
  m_services.m_records = {Info(53, 0, 2, "Radio"), Info(18, 0, 2), Info(3, 0, 2, "Total station")};
  m_monitor.OnConfigurationChange(46, 0);
  // The rebuild takes the radio, kind 53, into the set like any other required device, although a
  // connection message for it would not.
  ASSERT_EQ(m_monitor.GetNotRespondingSet(), (Set{3, 18, 53}));
  // Kind 21 joins by message alone and is given no record, which makes it the device that the
  // pending check cannot look up.
  m_monitor.OnConnectionInfo(Info(21, 0, 2));

  // Connected, and responding: both leave the set, as their messages would take them out; the
  // tracking total station only once connected.
  m_services.m_records = {Info(53, 3, 2, "Radio"), Info(18, 1, 2), Info(3, 1, 2, "Total station")};
  m_clock.Advance(CDeviceResponseMonitor::kGracePeriodMs + 1);
  m_monitor.CheckPending();
  EXPECT_EQ(m_monitor.GetNotRespondingSet(), (Set{3, 21}));
  EXPECT_EQ(m_services.m_reports.back(), (Set{3, 21})) << "the controls are told";
  ASSERT_EQ(m_services.m_boxes.size(), 1u) << "the total station and the device without a record";
  EXPECT_EQ(m_services.m_boxes[0].text, kNotRespondingText);
}

TEST_F(DeviceResponseMonitor, ThePendingCheckShowsNoBoxWhenEveryDeviceHasAnsweredSinceTheRebuild) {
  m_services.m_records = {Info(53, 0, 2, "Radio"), Info(0, 3, 0, "Control box")};
  m_monitor.OnConfigurationChange(46, 0);
  ASSERT_EQ(m_monitor.GetNotRespondingSet(), Set{53});

  m_services.m_records = {Info(53, 3, 2, "Radio"), Info(0, 3, 0, "Control box")};
  // One past the limit, so an absent box can only come from the answered devices and not from the
  // grace period.
  m_clock.Advance(CDeviceResponseMonitor::kGracePeriodMs + 1);
  m_monitor.CheckPending();
  EXPECT_TRUE(m_services.m_boxes.empty());
  EXPECT_TRUE(m_monitor.GetNotRespondingSet().empty());
  EXPECT_NE(m_monitor.GetArmedTick(), 0u) << "empty set: still armed, as after any rebuild that finds all answering";
}

TEST_F(DeviceResponseMonitor, PendingCheckStaysArmedWhileTheSetIsEmptyAndRespectsPopups) {
  // No records are set, so the rebuild arms the monitor with an empty set.
  m_monitor.OnConfigurationChange(46, 0);
  m_clock.Advance(2000);
  m_monitor.CheckPending();
  EXPECT_NE(m_monitor.GetArmedTick(), 0u) << "empty set: still armed";

  m_services.m_bPopups = false;
  // At 2000 ms the grace period is over, so neither the message nor the check after it is held
  // back by time; the pop-up setting alone stops the box.
  m_monitor.OnConnectionInfo(Info(21, 0, 2));
  m_monitor.CheckPending();
  EXPECT_TRUE(m_services.m_boxes.empty()) << "no pop-ups when the command line forbids them";
  EXPECT_EQ(m_services.m_reports.back(), Set{21}) << "the set is still kept and published";
}

TEST_F(DeviceResponseMonitor, ConnectionInfoRules) {
  // The boxes column counts boxes, not kinds of fault: one record can raise more than one.
  struct Case {
    const char* what;
    CDeviceConnectionRecord info;
    bool conflict;
    bool tiltBucket;
    bool inSet;
    size_t boxes;
  };
  // The conflict flag turns a silent device that is not required from no box into two, yet it
  // still stays out of the set. With requirement 0 even a conflict is ignored. The last rows show
  // that set and box are decided separately: the radio gives a box without joining, and kind 75
  // joins without a box.
  const Case cases[] = {
      {"not required, not responding", Info(40, 0, 1), false, false, false, 0},
      {"not required, not responding, conflicting", Info(40, 0, 1), true, false, false, 2},
      {"not required, configuration failed", Info(40, 2, 1), false, false, true, 1},
      {"not required, old firmware", Info(40, 4, 1), false, false, true, 1},
      {"not expected at all, conflicting", Info(40, 3, 0), true, false, false, 0},
      {"radio not responding, monitor not armed", Info(53, 0, 2), false, false, false, 1},
      {"bucket tilt sensor, no tilt bucket", Info(42, 0, 2), false, false, false, 0},
      {"bucket tilt sensor, tilt bucket", Info(42, 0, 2), false, true, true, 1},
      {"kind 75 joins the set but is never reported", Info(75, 0, 2), false, false, true, 0},
      {"state outside the table", Info(40, 7, 2), false, false, false, 0},
  };
  for (const Case& c : cases) {
    // A fresh pair for each case keeps one row's set and boxes out of the next. The monitor is
    // never armed here, so a box that is due appears at once.
    CFakeServices services;
    services.m_bTiltBucket = c.tiltBucket;
    CDeviceResponseMonitor monitor(services);
    CDeviceConnectionRecord info = c.info;
    info.m_bConflict = c.conflict;
    monitor.OnConnectionInfo(info);
    // The set holds a kind at most once, so the count is 0 or 1 and compares directly with the
    // expected flag.
    EXPECT_EQ(monitor.GetNotRespondingSet().count(info.m_lKind) == 1, c.inSet) << c.what;
    EXPECT_EQ(services.m_boxes.size(), c.boxes) << c.what;
  }
}

// A radio that fails is reported at once while the monitor is not armed, and past the grace
// period after a rebuild; it never joins the set that holds the controls.
TEST_F(DeviceResponseMonitor, ARadioFailureIsReportedAtStartAndMidRunButNotWithinTheGracePeriod) {
  m_monitor.OnConnectionInfo(Info(53, 0, 2, "Radio"));
  ASSERT_EQ(m_services.m_boxes.size(), 1u) << "not armed: reported at once";
  EXPECT_EQ(m_services.m_boxes[0].text, kNotRespondingText);
  m_monitor.OnConfigurationChange(46, 0);
  // Exactly at the limit, which still counts as within the grace period; the one millisecond added
  // below ends it.
  m_clock.Advance(CDeviceResponseMonitor::kGracePeriodMs);
  m_monitor.OnConnectionInfo(Info(53, 0, 2, "Radio"));
  EXPECT_EQ(m_services.m_boxes.size(), 1u) << "within the grace period";
  m_clock.Advance(1);
  m_monitor.OnConnectionInfo(Info(53, 0, 2, "Radio"));
  EXPECT_EQ(m_services.m_boxes.size(), 2u) << "past the grace period";
  EXPECT_EQ(m_monitor.GetArmedTick(), 0u) << "a report disarms";
  EXPECT_TRUE(m_monitor.GetNotRespondingSet().empty()) << "the radio never blocks the controls";
  // The report above disarmed the monitor, so no grace period applies and the next failure gives a
  // box at once.
  m_clock.Advance(60000);
  m_monitor.OnConnectionInfo(Info(53, 0, 2, "Radio"));
  EXPECT_EQ(m_services.m_boxes.size(), 3u) << "a radio failing mid-run is reported";
}

TEST_F(DeviceResponseMonitor, TrackingTotalStationStaysInTheSetUntilConnected) {
  m_monitor.OnConnectionInfo(Info(3, 0, 2));
  // State 1 takes other kinds out of the set, but kind 3 has to reach state 3 first.
  m_monitor.OnConnectionInfo(Info(3, 1, 2));
  EXPECT_EQ(m_monitor.GetNotRespondingSet(), Set{3});
  m_monitor.OnConnectionInfo(Info(3, 3, 2));
  EXPECT_TRUE(m_monitor.GetNotRespondingSet().empty());
  EXPECT_EQ(m_services.m_reports.back(), Set{});
}

// A record that is no longer required takes its device out of the set, and the set is published
// even where the state itself publishes nothing.
TEST_F(DeviceResponseMonitor, ARemovalPublishesTheSetEvenWhenTheStateDoesNot) {
  m_monitor.OnConnectionInfo(Info(3, 0, 2));
  ASSERT_EQ(m_monitor.GetNotRespondingSet(), Set{3});
  // Cleared so that the checks below see only what the next messages publish.
  m_services.m_reports.clear();
  m_monitor.OnConnectionInfo(Info(3, 1, 2));  // still required: nothing removed, nothing published
  EXPECT_TRUE(m_services.m_reports.empty());
  m_monitor.OnConnectionInfo(Info(3, 1, 1));  // no longer required
  EXPECT_TRUE(m_monitor.GetNotRespondingSet().empty());
  // Exactly one report, holding the now empty set, although the same state 1 published nothing
  // while the device was required.
  EXPECT_EQ(m_services.m_reports, std::vector<Set>{Set{}});
  m_services.m_reports.clear();
  // Kind 40 was not in the set, yet one report is expected: a record that is not required
  // publishes even when there is nothing to take out.
  m_monitor.OnConnectionInfo(Info(40, 7, 1));  // a state outside the table, not required
  EXPECT_EQ(m_services.m_reports, std::vector<Set>{Set{}});
}

TEST_F(DeviceResponseMonitor, BoxTextsAndTheWayToDiagnostics) {
  // The option and an answer of 1 are both in place from the start, so the failed configuration
  // shows that its box ignores them, while the old firmware box makes use of them.
  m_services.m_bDiagnosticsOption = true;
  m_services.m_nAnswer = 1;
  CDeviceConnectionRecord failed = Info(30, 2, 2, "Blade Slope");
  m_monitor.OnConnectionInfo(failed);
  ASSERT_EQ(m_services.m_boxes.size(), 1u);
  EXPECT_EQ(m_services.m_boxes[0].text, "The Blade Slope device's configuration failed.");
  EXPECT_EQ(m_services.m_boxes[0].whatToDo, "Press OK to continue.");
  EXPECT_EQ(m_uiEvents.Count(), 0u) << "a failed configuration does not open the diagnostics";

  m_monitor.OnConnectionInfo(Info(31, 4, 2));
  ASSERT_EQ(m_services.m_boxes.size(), 2u);
  EXPECT_EQ(m_services.m_boxes[1].text, "Some of the required system devices have old firmware versions.");
  EXPECT_EQ(m_services.m_boxes[1].whatToDo,
            "Press OK to check the details in the 'Diagnostics' item of the Setup Menu, or press Esc to continue.");
  // Answering 1 to the firmware box publishes one UI event, number 77 with parameter 20070.
  EXPECT_EQ(EventsAndParams(m_uiEvents), (std::vector<std::pair<unsigned int, unsigned int>>{{77, 20070}}));

  m_services.m_nAnswer = 2;
  CDeviceConnectionRecord conflicting = Info(32, 3, 2);
  conflicting.m_bConflict = true;
  m_monitor.OnConnectionInfo(conflicting);
  ASSERT_EQ(m_services.m_boxes.size(), 3u);
  EXPECT_EQ(m_services.m_boxes[2].text, "Some system devices are conflicting with each other.");
  // The capture keeps earlier events, so a count still at 1 means that this box added none.
  EXPECT_EQ(m_uiEvents.Count(), 1u) << "Esc does not open the diagnostics";
}

TEST_F(DeviceResponseMonitor, ReceiverFirmwareMismatchNamesTheMinimumVersionOfTheModel) {
  // Models 49, 50 and 52 must get the text with 3.90, models 1 and 51 the one with 1.50.
  const std::map<LONG, std::string> minimum = {{50, "3.90"}, {49, "3.90"}, {52, "3.90"}, {1, "1.50"}, {51, "1.50"}};
  for (const auto& [model, version] : minimum) {
    CFakeServices services;
    CDeviceResponseMonitor monitor(services);
    // The receiver is connected and required, so the mismatch flag alone is the reason for the
    // box.
    CDeviceConnectionRecord info = Info(5, 3, 2);
    info.m_lReceiverModel = model;
    info.m_bFirmwareMismatch = true;
    monitor.OnConnectionInfo(info);
    // An assertion rather than an expectation, because the lines below index the first box.
    ASSERT_EQ(services.m_boxes.size(), 1u) << model;
    EXPECT_EQ(services.m_boxes[0].text, "The GPS receivers have mismatched firmware versions.");
    EXPECT_EQ(services.m_boxes[0].whatToDo, "Both GPS receivers must have the same application firmware loaded, and "
                                            "the version number must be at least " +
                                                version + ".\n \nPress OK to continue.")
        << model;
  }
}

TEST_F(DeviceResponseMonitor, SuppressionBusyAndJxoModeHoldBackReports) {
  // Suppression is counted: two raises and one release leave 1, so the box is still held back. The
  // report to the controls is not, as the set {21} shows.
  m_monitor.StepSuppressCount(true);
  m_monitor.StepSuppressCount(true);
  m_monitor.StepSuppressCount(false);
  m_monitor.OnConnectionInfo(Info(21, 0, 2));
  EXPECT_TRUE(m_services.m_boxes.empty()) << "count 2, one release: still suppressed";
  EXPECT_EQ(m_services.m_reports.back(), Set{21});
  m_monitor.StepSuppressCount(false);
  // The count is already 0 here. If it went to -1, the raise below would only bring it back to 0
  // and suppression would not take effect.
  m_monitor.StepSuppressCount(false);
  EXPECT_EQ(m_monitor.GetSuppressionCount(), 0) << "never below 0";
  m_monitor.StepSuppressCount(true);
  EXPECT_EQ(m_monitor.GetSuppressionCount(), 1) << "a lower at 0 is not remembered";
  m_monitor.StepSuppressCount(false);

  // A second report while a box is open is dropped; its device stays in the set.
  m_services.m_whileBoxOpen = [this] {
    m_services.m_whileBoxOpen = nullptr;
    m_monitor.OnConnectionInfo(Info(22, 0, 2));
  };
  m_monitor.OnConnectionInfo(Info(23, 0, 2));
  // One box, for kind 23. Kind 22 arrived while it was open and got none, and 21 was suppressed
  // earlier, but all three are in the set.
  EXPECT_EQ(m_services.m_boxes.size(), 1u);
  EXPECT_EQ(m_monitor.GetNotRespondingSet(), (Set{21, 22, 23}));

  m_services.m_bJxo = true;
  m_monitor.OnConnectionInfo(Info(24, 0, 2));
  EXPECT_EQ(m_services.m_boxes.size(), 1u) << "no reports in jxo mode";
}

TEST_F(DeviceResponseMonitor, GuidanceChangeDropsSonicTracersOfSidesThatDoNotUseThem) {
  // The kinds pair up by side: 76 and 78 belong to the left, 77 and 79 to the right, as the
  // removals below show.
  for (LONG kind : {76, 77, 78, 79}) m_monitor.OnConnectionInfo(Info(kind, 0, 2));
  m_services.m_reports.clear();

  m_monitor.OnConfigurationChange(18, 0);
  EXPECT_TRUE(m_services.m_reports.empty()) << "both sides guide by sonic tracer: nothing removed";
  // Method 4 is the sonic one; any other known method, here 1, releases that side's tracers. Only
  // the change with parameter 0 acts on it.
  m_services.m_nLeftMethod = 1;
  m_monitor.OnConfigurationChange(18, 1);
  EXPECT_TRUE(m_services.m_reports.empty()) << "parameter 1 is ignored";
  m_monitor.OnConfigurationChange(18, 0);
  // Kinds 76 and 78 go in one pass, so the controls get one report and not one for each kind.
  EXPECT_EQ(m_services.m_reports, std::vector<Set>{(Set{77, 79})}) << "published once";

  // Guidance settings that are not known keep the tracers blocking automatic control.
  m_services.m_reports.clear();
  m_services.m_nRightMethod = -1;
  m_monitor.OnConfigurationChange(18, 0);
  EXPECT_TRUE(m_services.m_reports.empty());
  EXPECT_EQ(m_monitor.GetNotRespondingSet(), (Set{77, 79}));
}

// Sends UI events and checks which control mode call each one becomes and which mode the monitor
// then records. The steps share one monitor, so their order matters: what event 65 meets depends
// on the mode recorded just before it.
TEST_F(DeviceResponseMonitor, ControlModeRelay) {
  struct Step {
    unsigned int event;
    unsigned int parameter;
    std::vector<CModeCall> calls;
    LONG recordedMode;
  };
  // Events 67 and 68 pass on the low byte, so 0x104 gives 4 and 0x105 gives 5. Event 72 translates
  // it instead: 0, 1, 2 and 3 become 5, 1, 4 and 0, and 0x203 counts as 3. Event 73 drops its
  // parameter. Event 66 resumes normal control but records mode 1, where event 65 records 0, and
  // the unknown event 200 changes nothing.
  const Step steps[] = {
      {69, 0, {}, 0},
      {67, 0x104, {{'S', 2, 4}}, 2},
      {65, 0, {{'R', 0, 0}}, 0},  // leaving the valve test goes through normal control
      {68, 0x105, {{'S', 3, 5}}, 3},
      {65, 0, {{'R', 0, 0}}, 0},
      {71, 0, {{'S', 1, 0}}, 1},
      {72, 0, {{'S', 4, 5}}, 4},
      {72, 1, {{'S', 4, 1}}, 4},
      {72, 2, {{'S', 4, 4}}, 4},
      {72, 3, {{'S', 4, 0}}, 4},
      {72, 0x101, {{'S', 4, 1}}, 4},  // the side is the parameter's low byte
      {72, 0x203, {{'S', 4, 0}}, 4},
      {73, 9, {{'S', 5, 0}}, 5},
      {70, 7, {{'S', 3, 7}}, 3},
      {66, 0, {{'R', 0, 0}}, 1},
      {200, 0, {}, 1},
  };
  for (const Step& step : steps) {
    // Each step is compared with its own calls only; the monitor itself is deliberately not reset.
    m_services.m_modeCalls.clear();
    m_monitor.OnSimpleUIEvent(step.event, step.parameter);
    EXPECT_EQ(m_services.m_modeCalls, step.calls) << "event " << step.event << " parameter " << step.parameter;
    EXPECT_EQ(m_monitor.GetControlMode(), step.recordedMode) << "event " << step.event;
  }
}

TEST_F(DeviceResponseMonitor, ModeChangesDropBladeSensorsTheMachineDoesNotUse) {
  m_monitor.OnConnectionInfo(Info(30, 0, 2));
  m_monitor.OnConnectionInfo(Info(31, 0, 2));
  m_services.m_bPitchSensor = false;
  // Turning the pitch sensor off does nothing by itself; the set is looked at again only on a mode
  // change, and event 68 is not one that does so.
  m_monitor.OnSimpleUIEvent(68, 0);
  EXPECT_EQ(m_monitor.GetNotRespondingSet(), (Set{30, 31})) << "valve calibration keeps the set as it is";
  m_monitor.OnSimpleUIEvent(66, 0);
  // Kind 31 goes because the pitch sensor is unused. Kind 30 depends on the cross slope sensor and
  // stays until that is off too.
  EXPECT_EQ(m_monitor.GetNotRespondingSet(), Set{30});
  m_services.m_bCrossSlopeSensor = false;
  m_monitor.OnSimpleUIEvent(65, 0);
  EXPECT_TRUE(m_monitor.GetNotRespondingSet().empty());
}

// The machine does not reach into the program: a monitor made before the program registers its
// services tells the controls nothing and logs its boxes instead of showing them; once services
// are registered the same monitor reaches them at its next call, and none after they are
// withdrawn.
TEST_F(DeviceResponseMonitor, ProgramServicesRegisteredAfterTheMonitorIsMadeAreReachedFromTheNextCall) {
  // The note that no services are there is written once per process.
  host::testing::ExpectPassesInChildProcess([this] {
    // Made without services, so it has to use whatever is registered at the time of each call.
    CDeviceResponseMonitor monitor;
    m_clock.Advance(2000);
    monitor.OnConnectionInfo(Info(30, 0, 2, "Blade Slope"));
    EXPECT_EQ(monitor.GetNotRespondingSet(), Set{30});
    EXPECT_TRUE(
        m_trace.Contains("Device response monitor: no program services - device status and control modes not "
                         "passed on"));
    EXPECT_TRUE(m_trace.Contains(std::string("Device response monitor: no program services - box not shown: "
                                             "Configuration Error: ") +
                                 kNotRespondingText));

    auto services = std::make_shared<CFakeServices>();
    SetDeviceResponseMonitorServices(services);
    monitor.OnConnectionInfo(Info(31, 0, 2, "Blade Pitch"));
    // Kind 30 joined before any services were there, yet it appears in the first report: the
    // monitor keeps its set whether or not anyone is told.
    EXPECT_EQ(services->m_reports, std::vector<Set>{(Set{30, 31})});
    EXPECT_EQ(services->m_beeps, std::vector<int>{40});
    ASSERT_EQ(services->m_boxes.size(), 1u);
    EXPECT_EQ(services->m_boxes[0].text, kNotRespondingText);

    // The local shared pointer keeps the fake alive after it is withdrawn, so its counts can still
    // be read below.
    SetDeviceResponseMonitorServices(nullptr);
    monitor.OnConnectionInfo(Info(31, 3, 2, "Blade Pitch"));
    EXPECT_EQ(monitor.GetNotRespondingSet(), Set{30});
    EXPECT_EQ(services->m_reports.size(), 1u) << "withdrawn services are not called";
  });
}

}  // namespace
