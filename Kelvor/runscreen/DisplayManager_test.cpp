/*
 * Drives a display manager through its public calls and checks what it shows and what it asks of
 * its surroundings. A fixture puts a set of facts into a fake host, builds the manager over a test
 * screen, then presses keys, hands in events or runs periodic updates. Results are read from
 * captions, windows and pixels, from the host's ordered log of dialogs, and from a catcher on the
 * message bus. A caught timer expires when a test calls its timeout, and the event this publishes
 * must still be delivered to the manager. Further tests check free functions for texts, pictures,
 * icon cells and live facts.
 */
#include "Kelvor/runscreen/DisplayManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/RunScreenSoftkeyButton.h"
#include "Kelvor/runscreen/SoftkeyPictures.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "NavigationEngineLib/guidance/ActiveProfile.h"
#include "NavigationEngineLib/vguidance/LiteMemories.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/platform/DesignStorage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/dialogs/ProfileFiles.h"
#include "SharedLib/ui/runscreen/GraphicalStatusBar.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "ShellLib/CpuLoad.h"
#include "ShellLib/MessagePublishCounter.h"
#include "devices/handlers/KWOBLFeatureStatus.h"
#include "host/file/SystemRoot.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/TemporaryFolder.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

using S = ESoftkeySlot;

// The run screen's host for the tests: facts the test sets, and the dialogs it asked for.
class CTestServices final : public CDisplayManagerServices {
 public:
  // The facts are returned by value, so a test that changes m_facts reaches the manager at its
  // next read. That is why many tests change a fact here and then call RefreshSoftkeys before they
  // look at a caption.
  SSoftkeyFacts ReadFacts() override { return m_facts; }
  bool IsShutdownRequested() override { return m_bShutdown; }
  bool IsUILocked() override { return m_bUILocked; }
  bool m_bUILocked = false;
  // Opens nothing: it logs the name and the argument, as in "CGPSDialog 0". Dialogs, memory steps,
  // boxes, beeps and deselections share this one list, so a test can check their order relative to
  // each other.
  void RunDialog(const std::string& name, int argument) override {
    m_dialogs.push_back(name + " " + std::to_string(argument));
  }
  void StoreBladeFocus(int focus) override { m_facts.m_nBladeFocus = focus; }
  // The step also changes the fact, without limit or wrap, so the next refresh shows it: memory 0
  // reads "Depth 1" and, after a step of 1, "Depth 2".
  void StepDepthMemory(int steps) override {
    m_facts.m_nDepthMemory += steps;
    m_dialogs.push_back("depth step " + std::to_string(steps));
  }
  void StepSlopeMemory(int steps) override { m_dialogs.push_back("slope step " + std::to_string(steps)); }
  void StepDualSlopeMemory(int steps, bool wrap) override {
    m_dialogs.push_back("dual step " + std::to_string(steps) + (wrap ? " wrap" : ""));
  }
  // Results queued in m_checks are handed out one per call, and an empty queue answers 0. With {1,
  // 0} the first check gives 1 and the second, after the card box, gives 0.
  int CheckSnapshotFolder(std::string* folder) override {
    *folder = "\\_Storage Card\\Snaps";
    return m_checks.empty() ? 0 : TakeFirst(&m_checks);
  }
  // The request is logged before the preset result is returned, so a snapshot that is made to fail
  // still appears in m_snapshots.
  int TakeSnapshot(int, int, const std::string& design, const std::string&, bool show, int mode) override {
    m_snapshots.push_back(design + " " + (show ? "shown" : "quiet") + " " + std::to_string(mode));
    return m_nTakeResult;
  }
  // Counts down to the box that brings the card. With m_nBoxesUntilCard at 2 the first box leaves
  // 1 and no card, the second reaches 0 and the card is in. A count of 0 never brings one, and the
  // answer is m_bCardBoxAnswersOK either way.
  bool AskForStorageCard(UINT title, UINT, UINT) override {
    m_dialogs.push_back("card box " + std::to_string(title));
    if (m_nBoxesUntilCard > 0 && --m_nBoxesUntilCard == 0) m_bCardPresent = true;
    return m_bCardBoxAnswersOK;
  }
  bool IsStorageCardPresent() override { return m_bCardPresent; }
  int ShowMessageBox(UINT title, UINT text, UINT) override {
    m_dialogs.push_back("box " + std::to_string(title) + " " + std::to_string(text));
    return IDOK;
  }
  bool IsStorageCardFull() override { return m_bCardFull; }
  SCoverageFlags ReadCoverageFlags() override { return m_coverage; }
  bool ReadCpuUsageReporting() override { return m_bCpuReporting; }
  bool m_bCpuReporting = false;
  COLORREF ReadStatusBarColour() override { return m_crStatusBar; }
  void ReadLastDesign(std::string* file, std::string* signature) override {
    *file = m_strLastDesign;
    *signature = m_strLastSignature;
  }
  // An empty m_strSignatureNow plays the case in which the design's files cannot be listed: the
  // signature is written empty and the call answers false.
  bool ComputeDesignSignature(const std::string&, std::string* signature) override {
    *signature = m_strSignatureNow;
    return !m_strSignatureNow.empty();
  }
  void DeselectDesign(int slot) override { m_dialogs.push_back("deselect " + std::to_string(slot)); }
  void PlayBeep(int pattern) override { m_dialogs.push_back("beep " + std::to_string(pattern)); }
  // Logs through RunDialog, then returns the preset result, so a test chooses between IDOK and
  // IDCANCEL without a window being opened.
  INT_PTR RunDialogForResult(const std::string& name, int argument) override {
    RunDialog(name, argument);
    return m_nDialogResult;
  }
  INT_PTR m_nDialogResult = IDOK;
  bool IsBenchRotationAvailable() override { return m_bBenchRotation; }
  bool m_bBenchRotation = true;
  // Keeps both the present mode and the history of requests, so a test can tell a switch there and
  // back from no switch at all.
  void FitChildControlToClient(bool secondMode) override {
    m_bSecondMode = secondMode;
    m_displayModes.push_back(secondMode);
  }
  bool IsChildControlInSecondMode() override { return m_bSecondMode; }
  bool m_bSecondMode = false;
  std::vector<bool> m_displayModes;
  // Logs the step and then runs the base class's real one, which is why the test that uses it
  // prepares vertical guidance settings and reads the memory index back afterwards.
  void SelectNextLspMemory() override {
    m_dialogs.push_back("3D Lite slope step");
    CDisplayManagerServices::SelectNextLspMemory();
  }
  std::string m_strLastDesign, m_strLastSignature, m_strSignatureNow;
  COLORREF m_crStatusBar = RGB(0, 0, 0);
  // The new state goes back into the flags that ReadCoverageFlags returns, so the manager sees its
  // own toggle at the next read; m_stored keeps the order of the writes.
  void StoreTerrainRecordingOn(bool on) override {
    m_coverage.m_bRecordingOn = on;
    m_stored.push_back(on ? "recording on" : "recording off");
  }
  SCoverageFlags m_coverage;
  // Written back into the facts as well as logged, so that a second press continues from the mode
  // the first one stored.
  void StoreCompactionMappingMode(int mode) override {
    m_facts.m_nCompactionMappingMode = mode;
    m_stored.push_back("mapping " + std::to_string(mode));
  }
  bool m_bCardPresent = true;
  bool m_bCardFull = false;
  bool m_bCardBoxAnswersOK = true;
  int m_nBoxesUntilCard = 0;  // the card arrives with the box of that number
  std::vector<std::string> m_stored;
  std::string GetDesignName() override { return m_strDesign; }
  // The list must not be empty, since front() of an empty vector is undefined; CheckSnapshotFolder
  // tests for that before it calls.
  static int TakeFirst(std::vector<int>* values) {
    const int value = values->front();
    values->erase(values->begin());
    return value;
  }
  std::vector<int> m_checks;
  int m_nTakeResult = 0;
  std::string m_strDesign;
  std::vector<std::string> m_snapshots;
  // Changes the fact and leaves no log entry, so a test reads the result from m_facts.
  void StoreTargetCrossSlope(double slope) override { m_facts.m_dTargetCrossSlope = slope; }

  SSoftkeyFacts m_facts;
  bool m_bShutdown = false;
  std::vector<std::string> m_dialogs;
};

// Catches what the display manager publishes: timeout registrations and simple UI events.
class CBusCatcher final : public CMessageTrigger {
 public:
  // Subscribes to five kinds of message. The handlers below do no more than store what arrives, so
  // nothing the manager publishes has an effect until a test acts on it.
  CBusCatcher() {
    SubscribeToMessage<CRegisterTimeoutMessage>(this);
    SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
    SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
    SubscribeToMessage<CSetSystemType>(this);
    SubscribeToMessage<CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>>(this);
  }
  // Mirrors the constructor one for one. The bus was given this object's address, so a
  // subscription left behind would point at a catcher that no longer exists.
  ~CBusCatcher() override {
    UnsubscribeFromMessage<CRegisterTimeoutMessage>(this);
    UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
    UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
    UnsubscribeFromMessage<CSetSystemType>(this);
    UnsubscribeFromMessage<CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>>(this);
  }
  void ProcessMessage(
      std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) override {
    m_deviceChanges.push_back({static_cast<int>(payload->GetEvent()), payload->GetParam()});
  }
  // Pairs of event number and parameter, in the order of arrival.
  std::vector<std::pair<int, unsigned int>> m_deviceChanges;
  using CMessageInterface::ProcessMessage;
  // The caught timer is kept, not run. A test plays its expiry with OnTimeout() and asks
  // IsCancelled() about its end, so long presses of a second are checked without waiting.
  void ProcessMessage(std::shared_ptr<const CRegisterTimeoutMessage> payload) override { m_timers.push_back(payload); }
  // Events wait here until DeliverEvents hands them to the manager, which lets a test look at the
  // state between a timer's expiry and the handling of its event.
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override {
    m_events.push_back(payload);
  }
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override {
    m_changes.push_back(static_cast<int>(payload->GetEvent()));
  }
  std::vector<std::shared_ptr<const CRegisterTimeoutMessage>> m_timers;
  std::vector<std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>>> m_events;
  // A request for another sensor combination is stored as method, left source and right source, so
  // {7, 0, 1} is method 7 with source 0 left and source 1 right.
  void ProcessMessage(std::shared_ptr<const CSetSystemType> payload) override {
    m_systemTypes.push_back({payload->m_nMethod, payload->m_nLeft, payload->m_nRight});
  }
  std::vector<int> m_changes;
  std::vector<SSensorTriple> m_systemTypes;
};

// The starting facts for tests of a 3D system: all options set, both sides on source 2 and a model
// present. Tests change single fields of the returned copy before they pass it to Make, also to
// turn it into another machine type such as 24 or 32.
SSoftkeyFacts Dozer3D() {
  SSoftkeyFacts f;
  f.m_options.set();
  f.m_nMachineType = 23;
  f.m_nSystemType = 20;
  f.m_bIs3DSystemType = true;
  f.m_nMastSensorType = 2;
  f.m_nLeftSource = f.m_nRightSource = 2;
  f.m_bOffsetAllowed = true;
  f.m_nModel = 1;
  return f;
}

// The method decides which memory keys appear. In the tests below 12 and 13 have the depth key at
// position 2, 13 has the slope key at position 3, 14 has the dual slope key there, and 15 has the
// profile key at position 2.
SSoftkeyFacts Excavator2D(int method) {
  SSoftkeyFacts f;
  f.m_options.set();
  f.m_nMachineType = 25;
  f.m_bIs2DSystemType = true;
  f.m_nMethod = method;
  f.m_n2DBenchMode = 1;
  f.m_bExcavatorRotationGuidanceFull = true;
  return f;
}

// Holds the manager together with what it depends on. The manager is declared last, so it is built
// after the strings, screen, catcher and host, and the destructor lets it go while all of them
// still exist.
class RunScreenDisplayManagerTest : public ::testing::Test {
 protected:
  // The box type given here is the screen's. The facts carry their own m_nControlBoxType, which
  // the picture lookup reads, so a test can combine the screen of one box with the keys of
  // another.
  explicit RunScreenDisplayManagerTest(LONG controlBoxType = 1) : m_screen(controlBoxType) {
    // The context is put together from the host's facts at each request, not stored, so pictures
    // follow the facts of the latest Make. The lambda holds this and must be taken out before the
    // fixture goes.
    SetPictureContextSource([this] {
      const SSoftkeyFacts& f = m_services->m_facts;
      return SPictureContext{f.m_nControlBoxType, f.m_nMachineType, f.m_nMethod, f.m_nLeftSource, f.m_nRightSource};
    });
    RegisterSoftkeyPictures();
  }
  // The order matters: the manager goes first, while its pictures, host and bus can still be used,
  // and then the picture source, which points at this fixture, is cleared.
  ~RunScreenDisplayManagerTest() override {
    m_manager.reset();
    SetPictureContextSource(nullptr);
    ResetSoftkeyPicturesForTest();
  }
  // The facts go into the host before the manager is built. On a second call the new manager is
  // constructed before the assignment destroys the old one, so two exist for a moment; tests that
  // must not have that reset m_manager first. The final pump lets queued window messages run
  // before a test reads the screen.
  void Make(const SSoftkeyFacts& facts) {
    m_services->m_facts = facts;
    m_facts = facts;
    m_manager = std::make_unique<CDisplayManager>(&m_screen.m_frame, m_services, true);
    m_manager->CreateStatusBarAndWindows();
    m_manager->UpdateWindowSizes();
    host::PumpMessages();
  }
  // Answers "-" for a position without a key, which keeps a missing key apart from a key whose
  // caption is empty.
  std::string Caption(int position) const {
    const auto key = m_manager->GetShownKey(position);
    return key ? key->GetCaption() : std::string("-");
  }
  // Delivers the simple UI events the catcher holds to the display manager, as the main window does.
  void DeliverEvents() {
    // The events are moved to a local list first. Handling one may publish another, which the
    // catcher then adds to the emptied member and not to the list being walked; it waits for the
    // next call.
    auto events = std::move(m_bus.m_events);
    m_bus.m_events.clear();
    for (const auto& event : events) m_manager->ProcessMessage(event);
  }
  // Calls the manager directly and not through the bus, so the event does not turn up in the
  // catcher. What stands in m_bus.m_events afterwards was published by someone else, such as the
  // manager in its answer.
  void Event(int event, unsigned int value) {
    m_manager->ProcessMessage(std::make_shared<const CSimpleMessage<ESimpleUIEvent, unsigned int>>(
        CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(event), value}));
  }

  runscreen::testing::CProgramStrings m_strings;
  ui::testing::CToolkitScreen m_screen;
  CTraceCapture m_trace;
  CBusCatcher m_bus;
  // One host serves every manager of a test. Make replaces its facts, but the logs, the card flags
  // and the coverage flags stay as they were, so a test with several cases clears or sets them
  // itself.
  std::shared_ptr<CTestServices> m_services = std::make_shared<CTestServices>();
  SSoftkeyFacts m_facts;
  std::unique_ptr<CDisplayManager> m_manager;
};

// Reads all six positions by caption first, so that a wrong label is reported by name before the
// comparison of the whole picture.
TEST_F(RunScreenDisplayManagerTest, A3DDozerShowsItsKeysLabelled) {
  Make(Dozer3D());
  EXPECT_EQ(Caption(0), "Blade:\nLeft");
  EXPECT_EQ(Caption(1), "Direction:\nUnknown");
  EXPECT_EQ(Caption(2), "H. Offset");
  EXPECT_EQ(Caption(3), "V. Offset");
  EXPECT_EQ(Caption(4), "Design:\nNone");
  EXPECT_EQ(Caption(5), "GPS");
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/runscreen/run-screen-dozer-480x234.png");
}

// The keys are built from method, left source and right source, and the order is by method first:
// 7, 0, 1 stands at the front and 11, 4, 0 at the back. The size is asserted before the ends are
// read, because front() and back() need a list that is not empty.
TEST_F(RunScreenDisplayManagerTest, TheSensorPicturesAreNumberedByTheOrderOfTheValidCombinations) {
  Make(Dozer3D());
  const SensorImageSet* set = m_manager->GetSensorImageSet();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->m_keys.size(), 15u);  // the valid combinations of methods 7 to 11
  EXPECT_EQ(set->m_keys.front(), CSensorImageListBox::MakeKey(7, 0, 1));
  EXPECT_EQ(set->m_keys.back(), CSensorImageListBox::MakeKey(11, 4, 0));
}

// The count is taken after Make, which places the first keys itself. Two refreshes with the same
// facts must leave it alone; a key placed anew each time would raise it.
TEST_F(RunScreenDisplayManagerTest, EvaluatingWithNothingChangedPlacesNothing) {
  Make(Dozer3D());
  const int placements = m_manager->GetPlacementCount();
  m_manager->RefreshSoftkeys();
  m_manager->RefreshSoftkeys();
  EXPECT_EQ(m_manager->GetPlacementCount(), placements);
}

TEST_F(RunScreenDisplayManagerTest, LabelRulesFollowTheirCommand) {
  SSoftkeyFacts facts = Dozer3D();
  facts.m_bMachineHasCentreFocus = false;
  Make(facts);
  // Focus cycle without a centre focus: Left, Right, Left.
  for (const char* expected : {"Blade:\nRight", "Blade:\nLeft"}) {
    // The release stores the new focus in the host's facts, and the caption follows at the
    // refresh. Each of the two releases also announces configuration change 0, which gives the {0,
    // 0} checked after the loop.
    m_manager->SoftkeyReleased(0);
    m_manager->RefreshSoftkeys();
    EXPECT_EQ(Caption(0), expected);
  }
  EXPECT_EQ(m_bus.m_changes, (std::vector<int>{0, 0}));
  // Direction 3 is logged and shown as unknown.
  Event(19, 0);
  EXPECT_EQ(Caption(1), "Direction:\nUnknown");
  Event(17, 0);
  EXPECT_EQ(Caption(1), "Direction:\nForward");
  // Releases open their dialogs through the host.
  m_manager->SoftkeyReleased(2);
  m_manager->SoftkeyReleased(5);
  EXPECT_EQ(m_services->m_dialogs, (std::vector<std::string>{"CHorizontalSetupDialog 0", "CGPSDialog 0"}));
}

TEST_F(RunScreenDisplayManagerTest, LogDataShowsTheModesLabelAndStatus) {
  // The flag mappingRefused drives two inputs together: it clears the guidance fact in
  // SSoftkeyFacts and sets the second coverage flag. The rows also show the precedence: with
  // recording on, a full card gives "Full" and a paused processor gives "Paused", not "On".
  struct Case {
    int mode;
    bool recording, full, paused, mappingRefused, designFolder;
    const char* caption;
  } cases[] = {
      {1, false, false, false, false, true, "Coverage:\nOff"},
      {1, true, false, false, false, true, "Coverage:\nOn"},
      {2, false, false, false, false, true, "Ripper:\nUp"},
      {2, true, false, false, false, true, "Ripper:\nDown"},
      {3, false, false, false, false, true, "Terrain:\nOff"},
      {4, false, false, false, false, true, "Radio Map:\nOff"},
      {5, false, false, false, false, true, "C/F Map:\nOff"},
      {5, false, false, false, false, false, ""},  // no design folder
      {1, true, true, false, false, true, "Coverage:\nFull"},
      {1, true, false, true, false, true, "Coverage:\nPaused"},
      {0, false, false, true, false, true, "Off"},  // no mode: paused is not said
      {3, true, false, false, true, true, "Terrain:\nDisabled"},
      {9, false, false, false, false, true, ""},
  };
  for (const Case& c : cases) {
    SSoftkeyFacts facts = Dozer3D();
    facts.m_bQJ655MastConfigured = true;
    facts.m_nTerrainRecordingMode = c.mode;
    facts.m_bCoveragePaused = c.paused;
    facts.m_bMappingAllowedByGuidance = !c.mappingRefused;
    facts.m_bHasDesignFolderName = c.designFolder;
    m_services->m_bCardFull = c.full;
    m_services->m_coverage = {c.recording, c.mappingRefused, false};
    Make(facts);
    m_manager->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
        CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(21), 0}));
    const auto key = m_manager->GetKey(S::eLogData);
    m_manager->UpdateSoftkeyLabel(*key);
    EXPECT_EQ(key->GetCaption(), c.caption) << c.mode << " " << c.recording;
  }
}

TEST_F(RunScreenDisplayManagerTest, TheLogDataKeyTogglesRecordingOnlyWithACard) {
  SSoftkeyFacts facts = Dozer3D();
  facts.m_bQJ655MastConfigured = true;
  facts.m_nTerrainRecordingMode = 1;
  facts.m_nCoverageTargetKZQ = 125;
  Make(facts);
  ASSERT_EQ(m_manager->GetShownKey(4), m_manager->GetKey(S::eLogData));
  // No card: the box comes back until the card is in (with the second box here).
  m_services->m_bCardPresent = false;
  // The first box leaves the card out, so the manager has to ask again; the second brings it and
  // recording starts. That makes two equal entries in the log from a single release.
  m_services->m_nBoxesUntilCard = 2;
  m_manager->SoftkeyReleased(4);
  EXPECT_EQ(m_services->m_dialogs, (std::vector<std::string>{"card box 20004", "card box 20004"}));
  EXPECT_TRUE(m_manager->IsRecordingOn());
  m_manager->SoftkeyReleased(4);  // off again needs no card
  EXPECT_FALSE(m_manager->IsRecordingOn());
  EXPECT_EQ(m_services->m_stored, (std::vector<std::string>{"recording on", "recording off"}));
  // Switching on and switching off each send device change 1 with the coverage target of the
  // facts, 125, as the parameter.
  EXPECT_EQ(m_bus.m_deviceChanges, (std::vector<std::pair<int, unsigned int>>{{1, 125}, {1, 125}}));
  // Cancelling the box leaves recording off and says nothing.
  m_services->m_bCardPresent = false;
  // The countdown has run out by now, so no box can bring the card any more. It is the refused
  // answer that ends the asking.
  m_services->m_bCardBoxAnswersOK = false;
  m_manager->SoftkeyReleased(4);
  EXPECT_FALSE(m_manager->IsRecordingOn());
  EXPECT_EQ(m_bus.m_deviceChanges.size(), 2u);
  // A paused coverage processor refuses the toggle.
  m_services->m_bCardPresent = true;
  m_services->m_facts.m_bCoveragePaused = true;
  // Brings the changed fact to the manager before the release; the toggle is then refused although
  // the card is in.
  m_manager->RefreshSoftkeys();
  m_manager->SoftkeyReleased(4);
  EXPECT_FALSE(m_manager->IsRecordingOn());
}

TEST_F(RunScreenDisplayManagerTest, TheMappingKeyCyclesTheModesTheMachineHas) {
  // Reads as the present mode, whether the machine has automatic mapping, and the mode after one
  // press. With it the cycle is 0, 1, 2, 0; without it mode 1 is left out, so 0 goes to 2 and
  // back. A mode outside the cycle, 5, goes to 0.
  struct Case {
    int mode;
    bool autoMapping;
    int next;
  } cases[] = {{0, true, 1}, {1, true, 2}, {2, true, 0}, {0, false, 2}, {2, false, 0}, {5, true, 0}};
  for (const Case& c : cases) {
    SSoftkeyFacts facts = Dozer3D();
    facts.m_nMachineType = 32;
    facts.m_bQJ655MastConfigured = true;
    facts.m_nTerrainRecordingMode = 6;
    facts.m_bCompactionMappingSupported = true;
    facts.m_bAutoMappingCapability = c.autoMapping;
    facts.m_nCompactionMappingMode = c.mode;
    Make(facts);
    ASSERT_EQ(m_manager->GetShownKey(4), m_manager->GetKey(S::eMapping));
    // Cleared after Make, so that the check below sees what the key press alone announces: one
    // change 88.
    m_bus.m_changes.clear();
    m_manager->SoftkeyReleased(4);
    EXPECT_EQ(m_services->m_facts.m_nCompactionMappingMode, c.next) << c.mode << " " << c.autoMapping;
    EXPECT_EQ(m_bus.m_changes, (std::vector<int>{88}));
  }
  // Labels: off, automatic, on.
  for (auto [mode, caption] : {std::pair{0, "Mapping:\nOff"}, {1, "Mapping:\nAuto"}, {2, "Mapping:\nOn"}}) {
    m_services->m_facts.m_nCompactionMappingMode = mode;
    m_manager->RefreshSoftkeys();
    EXPECT_EQ(Caption(4), caption);
  }
  // Event 84 (the remote log key): mapping where it may, else the recording toggle.
  m_services->m_stored.clear();
  // The label loop left the mode at 2 and the last case has automatic mapping, so one step leads
  // to 0 and "mapping 0" is stored. The second manager below has no mapping fact set, and the same
  // event toggles recording instead.
  Event(84, 0);
  EXPECT_EQ(m_services->m_stored, (std::vector<std::string>{"mapping 0"}));
  SSoftkeyFacts facts = Dozer3D();
  facts.m_bQJ655MastConfigured = true;
  facts.m_nTerrainRecordingMode = 3;
  Make(facts);
  m_services->m_stored.clear();
  Event(84, 0);
  EXPECT_EQ(m_services->m_stored, (std::vector<std::string>{"recording on"}));
}

// Follows a long press from end to end: the press registers a timer, its expiry publishes an
// event, the delivered event opens the dialog, and the release that must follow is ignored once.
// Without that last step the depth would also move by one when the finger is lifted.
TEST_F(RunScreenDisplayManagerTest, HoldingDepthForASecondIsALongPressAndSwallowsTheRelease) {
  Make(Excavator2D(12));
  ASSERT_EQ(Caption(2), "Depth 1:\n0.000m");
  m_manager->SoftkeyPressed(2);
  ASSERT_EQ(m_bus.m_timers.size(), 1u);
  EXPECT_EQ(m_bus.m_timers[0]->GetInterval(), 1000u);
  m_manager->SoftkeyPressed(2);  // a second press while one is pending starts none
  EXPECT_EQ(m_bus.m_timers.size(), 1u);
  m_bus.m_timers[0]->OnTimeout();  // the timeout thread's expiry
  DeliverEvents();
  EXPECT_EQ(m_services->m_dialogs, (std::vector<std::string>{"C2DHexDepthMemoriesDialog 0"}));
  EXPECT_TRUE(m_manager->IsSuppressingNextRelease());
  m_manager->SoftkeyReleased(2);
  EXPECT_EQ(m_services->m_dialogs.size(), 1u);  // the release did nothing
  // The suppression lasts for one release, so the next ordinary press of a key works again.
  EXPECT_FALSE(m_manager->IsSuppressingNextRelease());
}

TEST_F(RunScreenDisplayManagerTest, ReleasingBeforeTheSecondRunsTheShortPress) {
  Make(Excavator2D(12));
  m_manager->SoftkeyPressed(2);
  // Keeps its own shared pointer, because the manager lets go of the timer at the release and the
  // test still has to ask whether it was cancelled.
  const auto timer = m_bus.m_timers.at(0);
  m_manager->SoftkeyReleased(2);
  EXPECT_TRUE(timer->IsCancelled());
  EXPECT_EQ(m_manager->GetPendingKeyDownTimer(), nullptr);
  EXPECT_EQ(m_services->m_dialogs, (std::vector<std::string>{"depth step 1"}));
  m_manager->RefreshSoftkeys();
  EXPECT_EQ(Caption(2), "Depth 2:\n0.000m");
  // A stale expiry of that timer is no long press.
  Event(132, 2);
  EXPECT_EQ(m_services->m_dialogs.size(), 1u);
}

// Three separate reasons for not starting a timer: a key without a long press, a locked user
// interface and a requested shutdown. The lock is taken off before the shutdown is set, so each is
// shown to be enough alone.
TEST_F(RunScreenDisplayManagerTest, NoLongPressAfterShutdownOrForKeysWithoutOne) {
  Make(Excavator2D(12));
  m_manager->SoftkeyPressed(1);  // touch point: no long press
  EXPECT_TRUE(m_bus.m_timers.empty());
  m_services->m_bUILocked = true;
  m_manager->SoftkeyPressed(2);
  EXPECT_TRUE(m_bus.m_timers.empty());
  m_services->m_bUILocked = false;
  m_services->m_bShutdown = true;
  m_manager->SoftkeyPressed(2);
  EXPECT_TRUE(m_bus.m_timers.empty());
}

TEST_F(RunScreenDisplayManagerTest, ATimerOfADisplayManagerThatWentIsCancelledAndNoLongPressForTheNext) {
  Make(Excavator2D(12));
  m_manager->SoftkeyPressed(2);
  const auto timer = m_bus.m_timers.at(0);
  m_manager.reset();
  EXPECT_TRUE(timer->IsCancelled());
  Make(Excavator2D(12));
  // The event of the old timer reaches the new manager, whose key at the same position could take
  // a long press. It has no press pending itself, so it neither opens a dialog nor swallows a
  // release.
  timer->OnTimeout();  // had it fired anyway
  DeliverEvents();
  EXPECT_TRUE(m_services->m_dialogs.empty());
  EXPECT_FALSE(m_manager->IsSuppressingNextRelease());
}

// While "Laser Accepted" shows, the display area is in the mode it was not in; when the message
// goes at the end of its second, the mode is back.
TEST_F(RunScreenDisplayManagerTest, ALaserAcceptSwitchesTheDisplayAreaToItsOtherModeWhileItsMessageShows) {
  SSoftkeyFacts facts = Excavator2D(13);
  facts.m_bExcavatorLaserCatcherEnabled = true;
  Make(facts);
  // Configuration change 69 starts the laser mode, which puts the laser key, command 4284, at
  // position 0; the asserts make sure that the releases below press that key.
  m_manager->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
      CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(69), 0}));
  ASSERT_NE(m_manager->GetShownKey(0), nullptr);
  ASSERT_EQ(m_manager->GetShownKey(0)->GetCommand(), 4284u);
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "from the second mode" : "from the normal mode");
    // Sets the starting mode in the host directly, so it leaves no entry in the history cleared on
    // the next line. The loop runs from both modes, since a fixed target mode would pass from one
    // of them alone.
    m_services->m_bSecondMode = before;
    m_services->m_displayModes.clear();
    m_bus.m_changes.clear();
    // The three-second timer of the laser mode is among the caught ones. Clearing the list leaves
    // the message's own timer as the single entry counted below.
    m_bus.m_timers.clear();
    m_manager->SoftkeyReleased(0);
    EXPECT_EQ(m_bus.m_changes, (std::vector<int>{70}));
    EXPECT_EQ(m_services->m_displayModes, (std::vector<bool>{!before}));
    // The message's removal is its window timer of (at most) a second.
    ASSERT_EQ(m_bus.m_timers.size(), 1u);
    // A range is checked and not an exact value, because part of the second may have passed before
    // the timer is registered.
    EXPECT_LE(m_bus.m_timers[0]->GetInterval(), 1000u);
    EXPECT_GE(m_bus.m_timers[0]->GetInterval(), 900u);
    m_bus.m_timers[0]->OnTimeout();
    // The expiry does not remove the message by itself here: the loop pumps window messages until
    // the host has seen the second switch, back to the mode it started from.
    ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] { return m_services->m_displayModes.size() == 2; }));
    EXPECT_EQ(m_services->m_bSecondMode, before);
  }
}

TEST_F(RunScreenDisplayManagerTest, TheLaserModeEndsOnTheUIThreadWhenItsOwnTimerFires) {
  SSoftkeyFacts facts = Excavator2D(13);
  facts.m_bExcavatorLaserCatcherEnabled = true;
  Make(facts);
  m_manager->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
      CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(69), 0}));
  EXPECT_TRUE(m_manager->Is2DExcavatorLaserMode());
  ASSERT_NE(m_manager->GetShownKey(0), nullptr);
  EXPECT_EQ(m_manager->GetShownKey(0)->GetCommand(), 4284u);  // the laser key, as its picture 4117
  EXPECT_EQ(m_manager->GetShownKey(0)->GetBitmapId(), 4117u);
  ASSERT_EQ(m_bus.m_timers.size(), 1u);
  EXPECT_EQ(m_bus.m_timers[0]->GetInterval(), 3000u);
  // Only the event that the expiry publishes ends the mode. The check between the expiry and
  // DeliverEvents shows that the timer's own call leaves the manager's state alone, so the state
  // changes where events are handled.
  m_bus.m_timers[0]->OnTimeout();
  EXPECT_TRUE(m_manager->Is2DExcavatorLaserMode());  // the expiry itself changes nothing here
  DeliverEvents();
  EXPECT_FALSE(m_manager->Is2DExcavatorLaserMode());
  EXPECT_EQ(Caption(0), "Blade:\nLeft");  // an excavator method keeps the blade key at 0
  // A laser timer pending when the display manager goes is cancelled.
  m_manager->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
      CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(69), 0}));
  // Takes the last caught timer, as the first one, already expired, is still at the front of the
  // list.
  const auto pending = m_bus.m_timers.back();
  EXPECT_FALSE(pending->IsCancelled());
  m_manager.reset();
  EXPECT_TRUE(pending->IsCancelled());
}

TEST_F(RunScreenDisplayManagerTest, TheStatusWindowsJoinTheScreenDescriptionAndTickOnThePeriodicUpdate) {
  SSoftkeyFacts facts = Dozer3D();
  facts.m_nMachineType = 24;
  // Both windows start with the text "Manual" in the big size. The update of 1500 ms below takes
  // the left one past its time for big text, and its line then says "Small".
  facts.m_anAutoControls = {7, 0, 0, 0, 0, 0};
  Make(facts);
  std::string text = m_manager->DescribeScreen();
  EXPECT_NE(text.find("SW=left,Manual,000000,Big,"), std::string::npos) << text;
  EXPECT_NE(text.find("SW=right,Manual,000000,Big,"), std::string::npos) << text;
  m_manager->PeriodicUpdate(1500);
  text = m_manager->DescribeScreen();
  EXPECT_NE(text.find("SW=left,Manual,000000,Small,"), std::string::npos) << text;
}

// The machine controller's feature status, as the main window passes it on, puts its icons in
// the left window.
TEST_F(RunScreenDisplayManagerTest, AFeatureStatusFromTheBusDrivesTheLeftStatusWindow) {
  SSoftkeyFacts facts = Dozer3D();
  facts.m_anAutoControls = {1, 0, 0, 1, 0, 0};
  Make(facts);
  // A reference to the manager's own window, so each check below sees the state after the message
  // before it. The cell -1 means that no icon is shown yet.
  const CStatusWnd& left = m_manager->GetStatusWindow(0);
  EXPECT_EQ(left.GetIconCell(1), -1);
  CKWOBLFeatureStatus status;
  status.m_nFeature = 2;  // count
  status.m_nState = 3;    // mode
  m_manager->ProcessMessage(std::make_shared<const CKWOBLFeatureStatus>(status));
  EXPECT_EQ(left.GetCurrentTextId(), 1);
  EXPECT_EQ(left.GetIconCell(1), 0);
  EXPECT_EQ(left.GetIconCell(2), 0);
  // Each message is made from a copy of status, so changing the flag here does not touch the one
  // sent before. Engaged, the text id goes from 1 to 5 and the first icon from cell 0 to cell 1.
  status.m_bEngaged = true;
  m_manager->ProcessMessage(std::make_shared<const CKWOBLFeatureStatus>(status));
  EXPECT_EQ(left.GetCurrentTextId(), 5);
  EXPECT_EQ(left.GetIconCell(1), 1);
}

// A snapshot holds two states that end at different times. The in-progress flag goes when the
// writer is done, while recording stays suspended until the message has left the screen. Every
// failure path has to give both back at once, since no completion call follows it.
TEST_F(RunScreenDisplayManagerTest, AFailedSnapshotRequestGivesRecordingBackAndClearsItsFlag) {
  ui::testing::CDrivenWindowTimers timers;
  Make(Dozer3D());
  // The separators and the leading dots drop out of this name, which leaves "etcpasswd" in the
  // request.
  m_services->m_strDesign = "..\\..\\etc/passwd";  // a design name is one file-name component
  m_services->m_checks = {1, 0};                   // no card, then one after the box
  EXPECT_EQ(m_manager->RequestScreenSnapshot(0, 0, 0, true), 0);
  EXPECT_EQ(m_services->m_dialogs, (std::vector<std::string>{"card box 20188"}));
  EXPECT_EQ(m_services->m_snapshots, (std::vector<std::string>{"etcpasswd shown 0"}));
  EXPECT_TRUE(m_manager->IsSnapshotInProgress());
  EXPECT_TRUE(MessageCounter::IsRecordingSuspended());
  std::string text, secondary;
  EXPECT_TRUE(CActionMessageWindow::GetTopmostShownTexts(&text, &secondary));
  EXPECT_EQ(text, "Saving Screen Snap");  // until the writer is done
  m_manager->OnSnapshotCompressionComplete();
  EXPECT_FALSE(m_manager->IsSnapshotInProgress());
  // The message stays its second on the program tick, then goes.
  ASSERT_TRUE(timers.WaitForScheduled(1));
  // One millisecond more than the message's second, so its removal is due. The removal then needs
  // the message loop, hence the wait that pumps.
  timers.Advance(1001);
  EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil(
      [] { return !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr); }));
  EXPECT_FALSE(MessageCounter::IsRecordingSuspended());

  // The writer's code 3 is passed through to the caller, and both states are clear again without a
  // call of OnSnapshotCompressionComplete.
  m_services->m_nTakeResult = 3;  // the writer fails
  EXPECT_EQ(m_manager->RequestScreenSnapshot(0, 0, 1, false), 3);
  EXPECT_FALSE(m_manager->IsSnapshotInProgress());
  EXPECT_FALSE(MessageCounter::IsRecordingSuspended());
  // A check result of 5 makes TakeScreenSnap answer false, again with nothing left suspended.
  m_services->m_checks = {5};  // the folder check fails
  EXPECT_FALSE(m_manager->TakeScreenSnap(0));
  EXPECT_FALSE(m_manager->IsSnapshotInProgress());
  EXPECT_FALSE(MessageCounter::IsRecordingSuspended());
}

// A blank goes in after the sign where a number follows it; "-L" and a lone "-" stay as they are,
// and so does a number without a sign.
TEST(StatusBarTextTest, SignsGetABlankAndTheTargetValueShowsOnlyWhereItApplies) {
  runscreen::testing::CProgramStrings strings;
  EXPECT_EQ(InsertSignSpace("-0.05"), "- 0.05");
  EXPECT_EQ(InsertSignSpace("+1.20"), "+ 1.20");
  EXPECT_EQ(InsertSignSpace("-L"), "-L");
  EXPECT_EQ(InsertSignSpace("0.05"), "0.05");
  EXPECT_EQ(InsertSignSpace("-"), "-");
  struct Case {
    // The calls below pass 4 required passes and a target of 129. The target is shown without its
    // last digit and not rounded, so 129 reads 12. Screen 1, model 0 and mode 3 each give an empty
    // text.
    int screen, mode, kind, model;
    const char* text;
  } cases[] = {
      {0, 1, 0, 1, "Required Passes : 4"},
      {0, 6, 1, 1, "Required Passes : 4"},
      {0, 7, 0, 1, "Target KZQ : 12"},
      {0, 7, 2, 1, ""},  // mode 7 with display kind 2: hidden
      {0, 6, 2, 1, ""},
      {1, 1, 0, 1, ""},
      {0, 1, 0, 0, ""},
      {0, 3, 0, 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetTargetValueText(c.screen, c.mode, c.kind, c.model, 4, 129), c.text) << c.mode << " " << c.kind;
}

// Events 57 and 59 put up the two texts and event 58 follows each of them, which shows that it
// takes away the first text but not the second.
TEST_F(RunScreenDisplayManagerTest, TheStatusBarSaysWhatItShowsAndRepaintsOnlyOnAChange) {
  Make(Dozer3D());
  ASSERT_NE(m_manager->GetStatusBar(), nullptr);
  Event(55, 0);
  Event(57, 0);
  std::string dump;
  m_manager->GetStatusBar()->DumpAll(&dump);
  EXPECT_NE(dump.find("Avoid"), std::string::npos) << dump;
  Event(58, 0);  // clears "Avoid"
  Event(59, 0);
  Event(58, 0);  // leaves "No Avoid"
  // Emptied so that the text of the first dump cannot satisfy the second search.
  dump.clear();
  m_manager->GetStatusBar()->DumpAll(&dump);
  EXPECT_NE(dump.find("No Avoid"), std::string::npos) << dump;
  // The screens stop above the bar.
  EXPECT_EQ(m_manager->GetRunScreenArea().bottom, GetScreenHeight() - GetStatusBarHeight());
}

// Path characters are removed and blanks are kept. A name that gives nothing usable, such as ".."
// or an empty one, becomes "Design", so the file name still has a design part.
TEST(SnapshotNameTest, TheDesignNameBecomesOneComponent) {
  EXPECT_EQ(MakeSnapshotNameComponent("Site A"), "Site A");
  EXPECT_EQ(MakeSnapshotNameComponent("a/b\\c:d"), "abcd");
  EXPECT_EQ(MakeSnapshotNameComponent(".."), "Design");
  EXPECT_EQ(MakeSnapshotNameComponent(""), "Design");
}

// Runs the fixture on the screen of control box 3. The tests set the box type in the facts to 1 as
// well, which gives keys with text on that larger screen.
class RunScreenDisplayManagerBox3Test : public RunScreenDisplayManagerTest {
 protected:
  RunScreenDisplayManagerBox3Test() : RunScreenDisplayManagerTest(3) {}
};

TEST_F(RunScreenDisplayManagerBox3Test, A2DGraderScreen) {
  SSoftkeyFacts facts;
  facts.m_options.set();
  facts.m_nControlBoxType = 1;  // text keys, to read the layout
  facts.m_nMachineType = 24;
  facts.m_bIs2DSystemType = true;
  facts.m_nMethod = 9;
  facts.m_nLeftSource = 3;
  facts.m_nRightSource = 4;
  facts.m_bOffsetAllowed = true;
  // The left side is in automatic as the fault kind (red, flashing), the right side in automatic.
  facts.m_anAutoControls = {5, 0, 0, 1, 4, 0};
  Make(facts);
  Event(26, 0);
  host::PumpMessages();
  std::string text = m_manager->DescribeScreen();
  // The colour is printed as the hexadecimal COLORREF, with blue first and red last: 0000FF is red
  // and 008000 is green.
  EXPECT_NE(text.find("SW=left,Auto,0000FF,Big,"), std::string::npos) << text;
  EXPECT_NE(text.find("SW=right,Auto,008000,Big,"), std::string::npos) << text;
  EXPECT_EQ(Caption(3), "Elevation\nOffset");
  EXPECT_EQ(Caption(4), "Bench\nLeft");
  EXPECT_EQ(Caption(5), "Bench\nRight");
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                         "/runscreen/run-screen-grader-800x480.png");
  // After the big text's time the red text flashes: drawn, then not, every 500 ms.
  m_manager->PeriodicUpdate(1500);
  EXPECT_NE(m_manager->DescribeScreen().find("SW=left,Auto,0000FF,Small,-1,"), std::string::npos);
  EXPECT_TRUE(m_manager->GetStatusWindow(0).IsTextDrawn());
  m_manager->PeriodicUpdate(500);
  EXPECT_FALSE(m_manager->GetStatusWindow(0).IsTextDrawn());
  EXPECT_TRUE(m_manager->GetStatusWindow(1).IsTextDrawn());
}

// A valve calibration on one side shows that side's window, even one whose guidance source is
// none, and hides the others; clearing it gives every window its own state back.
TEST_F(RunScreenDisplayManagerBox3Test, AValveCalibrationShowsOnlyTheStatusWindowOfItsSide) {
  SSoftkeyFacts facts;
  facts.m_options.set();
  facts.m_nControlBoxType = 1;
  facts.m_nMachineType = 24;
  facts.m_bIs2DSystemType = true;
  facts.m_nMethod = 9;
  // With source 0 the left window is hidden in ordinary use, which makes it the telling case: the
  // calibration of side 0 has to show it all the same.
  facts.m_nLeftSource = 0;
  facts.m_nRightSource = 4;
  facts.m_anAutoControls = {5, 0, 0, 0, 0, 0};
  Make(facts);
  // The order is window 0, 1 and 2, that is left, right and middle.
  const auto shown = [this] {
    return std::vector<bool>{m_manager->GetStatusWindow(0).IsShown(), m_manager->GetStatusWindow(1).IsShown(),
                             m_manager->GetStatusWindow(2).IsShown()};
  };
  Event(26, 0);
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
  m_manager->SetValveCalibrationStatus(0);
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
  Event(66, 0);  // a relayout on the way keeps the calibration's layout
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
  m_manager->SetValveCalibrationStatus(1);
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
  // The left window hides again because its source is still 0, and the right one shows: the layout
  // is worked out from the facts once more.
  m_manager->ClearValveCalibrationStatus();
  EXPECT_FALSE(m_manager->IsValveCalibrationStatusSet());
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
  // Value 3 hides no window on its account, unlike 0 and 1, so the result equals the one without a
  // calibration.
  m_manager->SetValveCalibrationStatus(3);  // both sides: the machine's own layout
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
}

// A grader's middle window shows only while automatic control is active on a 3D method (or, at
// start, with a design loaded); without the configuration's consent no side window shows.
TEST_F(RunScreenDisplayManagerBox3Test, TheGradersMiddleWindowFollowsActiveControlAndTheConfigurationsConsent) {
  // Each row is checked twice, right after Make and again after event 26. Two rows change in
  // between: on method 9 a loaded design shows the middle window at the start only, and without
  // the configuration's consent all three windows go.
  struct Case {
    int method;
    bool active, allows, designLoaded;
    std::vector<bool> atStart, afterUpdate;  // left, right, middle shown
  } cases[] = {
      {3, true, true, false, {true, true, true}, {true, true, true}},
      {3, false, true, false, {true, true, false}, {true, true, false}},
      {9, true, true, true, {true, true, true}, {true, true, false}},
      {3, true, false, false, {true, true, true}, {false, false, false}},
  };
  for (const Case& c : cases) {
    // Packs the case into one number for the failure message: method 3, active, allowed and
    // without a design gives 3110.
    SCOPED_TRACE(c.method * 1000 + c.active * 100 + c.allows * 10 + c.designLoaded);
    SSoftkeyFacts facts;
    facts.m_options.set();
    facts.m_nControlBoxType = 1;
    facts.m_nMachineType = 24;
    facts.m_nMethod = c.method;
    // Both sides get source 2 with the 3D method 3 and source 4 with method 9, so neither side
    // window is hidden for want of a source.
    facts.m_nLeftSource = facts.m_nRightSource = c.method == 3 ? 2 : 4;
    facts.m_anAutoControls = {7, 0, 0, 0, 0, 0};
    facts.m_bAutoControlActive = c.active;
    facts.m_bConfigAllowsAutos = c.allows;
    facts.m_bDesignLoaded = c.designLoaded;
    Make(facts);
    const auto shown = [this] {
      return std::vector<bool>{m_manager->GetStatusWindow(0).IsShown(), m_manager->GetStatusWindow(1).IsShown(),
                               m_manager->GetStatusWindow(2).IsShown()};
    };
    EXPECT_EQ(shown(), c.atStart);
    Event(26, 0);
    EXPECT_EQ(shown(), c.afterUpdate);
    // Lets this manager go before the next case builds its own, so that the two do not exist side
    // by side.
    m_manager.reset();
  }
}

}  // namespace

namespace {

// Runs the fixture on the screen of control box 2. The tests also set box type 2 in the facts
// where they want keys with pictures.
class RunScreenDisplayManagerBox2Test : public RunScreenDisplayManagerTest {
 protected:
  RunScreenDisplayManagerBox2Test() : RunScreenDisplayManagerTest(2) {}

  // A 3D dozer's horizontal offset key, labelled; empty (with the failure added) when missing.
  std::shared_ptr<CSoftkeyButton> LabelledHorizontalOffsetKey() {
    SSoftkeyFacts facts = Dozer3D();
    facts.m_nControlBoxType = 2;
    Make(facts);
    std::shared_ptr<CSoftkeyButton> key = m_manager->GetKey(S::eHorizontalOffset);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand in
    // a function that returns one. The missing key is therefore guarded on the next line and
    // asserted again by the callers.
    EXPECT_NE(key, nullptr);
    if (key) m_manager->UpdateSoftkeyLabel(*key);
    return key;
  }
};

// The keys that show a picture on a 2D system with picture keys, and their prefix otherwise.
TEST_F(RunScreenDisplayManagerBox2Test, PictureModeKeysShowTheirPictureOnlyOnA2DSystem) {
  struct Row {
    S slot;
    uint32_t picture;  // the key of the picture table
  } rows[] = {
      {S::eElevationOffset, 148}, {S::eTargetSlope, 5638},         {S::eBenchLeft, 5636},
      {S::eBenchRight, 5637},     {S::eLiftElevationOffset, 5659},
  };
  for (bool twoD : {true, false}) {
    SSoftkeyFacts facts = Excavator2D(13);
    facts.m_nControlBoxType = 2;
    facts.m_bIs2DSystemType = twoD;
    Make(facts);
    for (const Row& row : rows) {
      const auto key = m_manager->GetKey(row.slot);
      ASSERT_NE(key, nullptr) << row.picture;
      // Takes any picture off first, so a bitmap found afterwards was put there by
      // UpdateSoftkeyLabel and not by the building of the key.
      key->SetBitmapId(0);
      m_manager->UpdateSoftkeyLabel(*key);
      if (twoD) {
        // Without this check an unknown picture would resolve to 0 and the comparison on the next
        // line could pass as 0 equals 0.
        EXPECT_NE(ResolveSoftkeyPicture(row.picture), 0u) << row.picture;
        EXPECT_EQ(key->GetBitmapId(), ResolveSoftkeyPicture(row.picture)) << row.picture;
        EXPECT_EQ(key->GetCaption(), "") << row.picture;
      } else {
        EXPECT_EQ(key->GetBitmapId(), 0u) << row.picture;
        EXPECT_EQ(key->GetCaption(), key->GetPrefix()) << row.picture;
      }
    }
  }
}

// On picture keys the positioning key shows the total station's or the GNSS receiver's picture,
// and its labelling changes only the text colour; the electric mast and text keys keep the caption.
TEST_F(RunScreenDisplayManagerBox2Test, ThePositioningKeyShowsItsDevicesPictureOnPictureKeys) {
  // On the picture boxes 2 and 3 the mast sensor chooses the bitmap and the caption stays empty.
  // On box 1 the bitmap is 0 and the sensor chooses the text, "GPS" for 2 and "ZWJ" for 3.
  struct Case {
    int box, mast;
    uint32_t bitmap;
    const char* caption;
  } const cases[] = {
      {2, 3, 145, ""}, {3, 3, 130, ""},  {2, 1, 144, ""},  {2, 2, 144, ""},
      {3, 2, 118, ""}, {1, 2, 0, "GPS"}, {1, 3, 0, "ZWJ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box * 10 + c.mast);
    SSoftkeyFacts facts = Dozer3D();
    facts.m_nControlBoxType = c.box;
    facts.m_nMastSensorType = c.mast;
    Make(facts);
    const auto key = m_manager->GetKey(S::ePositioning);
    ASSERT_NE(key, nullptr);
    // The bitmap is compared before and after the labelling, because the key must have its picture
    // already when it is made and must not lose it when it is labelled.
    EXPECT_EQ(key->GetBitmapId(), c.bitmap);
    m_manager->UpdateSoftkeyLabel(*key);
    EXPECT_EQ(key->GetBitmapId(), c.bitmap);
    EXPECT_EQ(key->GetCaption(), c.caption);
    m_manager.reset();
  }
}

// Picture keys: the horizontal offset key keeps its picture and carries only the guide line's
// name over it, none while no line is chosen, never the text key's "H. Offset" caption.
TEST_F(RunScreenDisplayManagerBox2Test, TheHorizontalOffsetKeyShowsThePictureWithTheLineNameOnly) {
  const auto key = LabelledHorizontalOffsetKey();
  ASSERT_NE(key, nullptr);
  ASSERT_NE(ResolveSoftkeyPicture(146), 0u);
  EXPECT_EQ(key->GetBitmapId(), ResolveSoftkeyPicture(146));
  const std::string name = GetSelectedElementText();
  // What is selected is not set up by the test, so the expected caption is worked out from the
  // present name. An empty name and the text of resource 1269 both count as no line chosen.
  EXPECT_EQ(key->GetCaption(), name.empty() || name == LoadResourceString(1269) ? std::string() : name);
}

// Picture keys: the guide line's name drawn over the horizontal offset key's picture (at its left,
// at mid height) leaves the picture's strokes alone: none of the picture's black pixels lies in
// the box the name is drawn in.
TEST_F(RunScreenDisplayManagerBox2Test, TheLineNameOverTheHorizontalOffsetPictureCoversNoneOfIt) {
  const auto key = LabelledHorizontalOffsetKey();
  ASSERT_NE(key, nullptr);
  ASSERT_NE(key->m_hWnd, nullptr);
  RECT box;
  ::GetWindowRect(key->m_hWnd, &box);
  // Sets the caption, repaints the key at once with its background erased, and copies its
  // rectangle from the screen row by row. The pixel at column x and row y of the key therefore has
  // the index y * width + x.
  const auto draw = [&](const std::string& caption) {
    key->SetCaption(caption, 0);
    ::InvalidateRect(key->m_hWnd, nullptr, TRUE);
    ::UpdateWindow(key->m_hWnd);
    host::PumpMessages();
    std::vector<COLORREF> pixels;
    for (LONG y = box.top; y < box.bottom; ++y)
      for (LONG x = box.left; x < box.right; ++x) pixels.push_back(host::GetScreen().GetPixelColour(x, y));
    return pixels;
  };
  const std::vector<COLORREF> bare = draw("");
  const std::vector<COLORREF> named = draw("+DL");
  const LONG width = box.right - box.left;
  // The bounds start inside out, so the first differing pixel sets all four. If none differs,
  // right stays at -1 and left at the width, and the assert below fails instead of checking an
  // empty box.
  LONG left = width, right = -1, top = box.bottom, bottom = -1;
  for (size_t i = 0; i < bare.size(); ++i)
    if (bare[i] != named[i]) {
      // Turns the index back into a place within the key: with a width of 80, index 170 is column
      // 10 of row 2.
      const LONG x = static_cast<LONG>(i) % width, y = static_cast<LONG>(i) / width;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  ASSERT_GE(right, left) << "the name is drawn";
  int covered = 0;
  // Counts over the whole rectangle around the changed pixels, not just the changed ones, and
  // looks at the bare picture. A black stroke that runs between two letters is counted too.
  for (LONG y = top; y <= bottom; ++y)
    for (LONG x = left; x <= right; ++x) covered += bare[static_cast<size_t>(y * width + x)] == RGB(0, 0, 0);
  EXPECT_EQ(covered, 0) << "picture pixels under the name's box " << left << "," << top << " - " << right << ","
                        << bottom;
}

// Picture keys: the excavator's memories show their numbers over their pictures.
TEST_F(RunScreenDisplayManagerBox2Test, A2DExcavatorWithPictureKeys) {
  SSoftkeyFacts facts = Excavator2D(13);
  facts.m_nControlBoxType = 2;
  facts.m_bHas2DExcavatorRunScreen = true;
  Make(facts);
  // A good position brings the touch point and both bench keys.
  m_manager->ProcessMessage(std::make_shared<const CMachinePositionStatus>());
  m_manager->RefreshSoftkeys();
  host::PumpMessages();
  EXPECT_EQ(m_manager->GetShownKey(1)->GetBitmapId(), 105u);
  EXPECT_EQ(m_manager->GetShownKey(4)->GetBitmapId(), 5520u);
  EXPECT_EQ(m_manager->GetShownKey(5)->GetBitmapId(), 108u);
  EXPECT_EQ(Caption(2), "1");
  EXPECT_EQ(Caption(3), "1");
  EXPECT_EQ(m_manager->GetShownKey(2)->GetBitmapId(), 100u);
  EXPECT_EQ(m_manager->GetShownKey(3)->GetBitmapId(), 102u);
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                         "/runscreen/run-screen-excavator-480x272.png");
}

// With its picture the Log Data key's caption is the status word alone: the picture names the log.
TEST_F(RunScreenDisplayManagerBox2Test, LogDataWithAPictureShowsOnlyTheStatusWord) {
  // The same facts on text keys give "Coverage:" and the status on two lines. Here the picture
  // takes over both the name and on or off, 163 or 164, so a caption is left only for a full card.
  struct Case {
    bool recording, full;
    uint32_t picture;
    const char* caption;
  } cases[] = {
      {true, false, 163, ""},  // no status word: the picture tells on from off
      {false, false, 164, ""},
      {true, true, 163, "Full"},
  };
  for (const Case& c : cases) {
    SSoftkeyFacts facts = Dozer3D();
    facts.m_nControlBoxType = 2;
    facts.m_bQJ655MastConfigured = true;
    facts.m_nTerrainRecordingMode = 1;
    facts.m_bHasDesignFolderName = true;
    m_services->m_bCardFull = c.full;
    m_services->m_coverage = {c.recording, false, false};
    Make(facts);
    m_manager->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
        CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(21), 0}));
    const auto key = m_manager->GetKey(S::eLogData);
    m_manager->UpdateSoftkeyLabel(*key);
    EXPECT_EQ(key->GetBitmapId(), c.picture) << c.recording << c.full;
    EXPECT_EQ(key->GetCaption(), c.caption) << c.recording << c.full;
  }
}

}  // namespace

namespace {

TEST_F(RunScreenDisplayManagerTest, TheSensorsKeyAsksForTheNextSensorCombination) {
  SSoftkeyFacts facts = Dozer3D();
  facts.m_nSystemType = 7;
  facts.m_bIs3DSystemType = false;
  facts.m_bIs2DSystemType = true;
  facts.m_nMastSensorType = 0;
  facts.m_nMethod = 11;
  facts.m_nLeftSource = 4;
  facts.m_nRightSource = 0;
  Make(facts);
  int position = -1;
  // The sensors key is found by its command, since its place depends on the facts. If no position
  // has it, position stays at -1 and the assert prints the screen.
  for (int p = 0; p < 6; ++p)
    if (m_manager->GetShownKey(p) && m_manager->GetShownKey(p)->GetCommand() == 5195) position = p;
  ASSERT_GE(position, 0) << m_manager->DescribeScreen();
  // The last combination wraps to the first.
  m_manager->SoftkeyPressed(position);
  m_manager->SoftkeyReleased(position);
  host::PumpMessages();
  // The machine stands at 11, 4, 0, the last of the valid combinations, so the next one is the
  // first, 7, 0, 1. The key only publishes the request here; the facts in the host keep the old
  // combination.
  EXPECT_EQ(m_bus.m_systemTypes, (std::vector<SSensorTriple>{{7, 0, 1}}));
  EXPECT_TRUE(m_trace.Contains("SoftkeyReleased: Change to: Cross Slope Right"));
  // Event 157 reloads the list; without stored settings every combination stays in it.
  Event(157, 0);
  EXPECT_EQ(m_manager->GetSensorCombos().GetEntries().size(), 15u);
}

}  // namespace

namespace {

// The touch-point key of a 2D excavator on the depth method, shown once a good position arrives.
class RunScreenTouchPointTest : public RunScreenDisplayManagerTest {
 protected:
  // Brings the touch point key to position 1 and checks it by its command. The changes published
  // on the way are dropped, so the tests see those of the touch point alone.
  void MakeWithTouchPoint() {
    Make(Excavator2D(12));
    m_manager->ProcessMessage(std::make_shared<const CMachinePositionStatus>());
    m_manager->RefreshSoftkeys();
    ASSERT_NE(m_manager->GetShownKey(1), nullptr);
    ASSERT_EQ(m_manager->GetShownKey(1)->GetCommand(), 4291u);
    m_bus.m_changes.clear();
  }
  // Gives null when the active window is not a message box, as dynamic_cast passes a null pointer
  // through. The tests use that as the condition that tells them when the box is open.
  static CQM_MessageBox* ActiveBox() {
    return dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
  }
};

TEST_F(RunScreenTouchPointTest, TheRemoteAcceptClosesTheBoxWithOKAndAPressWhileOpenStartsNoSecond) {
  MakeWithTouchPoint();
  std::string title;
  // This must be set up before the release further down, because that call does not return until
  // the box is closed. The first function runs from inside the box's own message loop once the
  // second one answers true.
  ui::testing::CInsideModalLoop inside(
      [&] {
        title = ActiveBox()->GetTitle();
        m_manager->SoftkeyReleased(1);  // the key again while the box is open
        // The event goes both ways: directly to the manager, which must not open another box, and
        // over the bus, where the open box listens and closes.
        Event(152, 0);                  // as the main window passes the event on
        PublishSimpleUIEvent(152, 0);   // the box's own subscription closes it
        ui::testing::PumpThroughChain();
      },
      [] { return ActiveBox() != nullptr; });
  m_manager->SoftkeyReleased(1);
  EXPECT_TRUE(inside.HasRun());
  EXPECT_EQ(title, "Touch Point");
  // Change 66 marks the opening and 67 the acceptance; abandoning gives 68 instead. A second box
  // opened from inside would have added another 66.
  EXPECT_EQ(m_bus.m_changes, (std::vector<int>{66, 67}));
  EXPECT_TRUE(m_trace.Contains("Touch point accepted"));
  EXPECT_EQ(m_manager->GetTouchPointBox(), nullptr);
}

TEST_F(RunScreenTouchPointTest, EscAbandonsAndTheEventDoesNothingWhileTheKeyIsNotShown) {
  MakeWithTouchPoint();
  ui::testing::CInsideModalLoop inside(
      [] {
        ui::testing::PressKey(VK_ESCAPE, true);
        ui::testing::PressKey(VK_ESCAPE, false);
      },
      [] { return ActiveBox() != nullptr; });
  // With the touch point key shown and no box open, the remote event does the key's work and opens
  // the box itself, so this call blocks until Escape closes it.
  Event(152, 0);
  EXPECT_TRUE(inside.HasRun());
  EXPECT_EQ(m_bus.m_changes, (std::vector<int>{66, 68}));
  EXPECT_TRUE(m_trace.Contains("Touch point abandoned"));

  // A position that is not good enough takes the key away: the event opens nothing.
  auto poor = std::make_shared<CMachinePositionStatus>();
  poor->SetAccuracy(3, 4);
  m_manager->ProcessMessage(std::shared_ptr<const CMachinePositionStatus>(poor));
  m_manager->RefreshSoftkeys();
  ASSERT_EQ(m_manager->GetShownKey(1), nullptr);
  m_bus.m_changes.clear();
  Event(152, 0);
  EXPECT_TRUE(m_bus.m_changes.empty());
}

TEST_F(RunScreenDisplayManagerTest, TheLaserKeyAndTheRemoteAcceptInLaserModeAcceptTheLaser) {
  // Holds the window timers still until the test advances them, so the second of the message can
  // be checked just before and just after its end.
  ui::testing::CDrivenWindowTimers timers;
  SSoftkeyFacts facts = Excavator2D(13);
  facts.m_bExcavatorLaserCatcherEnabled = true;
  Make(facts);
  m_manager->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
      CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(69), 0}));
  m_bus.m_changes.clear();
  // Accepts the laser twice, once by the key and once by the remote event. Both announce change
  // 70, and each puts up its own message with its own removal timer.
  m_manager->SoftkeyReleased(0);
  Event(152, 0);
  EXPECT_EQ(m_bus.m_changes, (std::vector<int>{70, 70}));
  // "Laser Accepted" stays for a second of the program tick, and the UI thread went on meanwhile.
  auto shown = [] {
    std::string text, secondary;
    return CActionMessageWindow::GetTopmostShownTexts(&text, &secondary) && text == "Laser Accepted";
  };
  EXPECT_TRUE(shown());
  ASSERT_TRUE(timers.WaitForScheduled(3));  // the two messages' removals and the laser mode's end
  // One millisecond short of the message's second: it must still be there.
  timers.Advance(999);
  host::PumpMessages();
  EXPECT_TRUE(shown());
  ASSERT_TRUE(timers.AdvanceUntilNoneScheduled(1001));
  EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] { return !shown(); }));
  // The local timers object is destroyed when the test body ends, before the fixture. The manager
  // goes first so that it does not outlive the timers it was using.
  m_manager.reset();
}

}  // namespace

namespace {

TEST_F(RunScreenDisplayManagerTest, TheVerticalOffsetKeyShowsTheValueOfItsWorkingSurface) {
  // The second number chooses the value on the key: 0 gives the name of the reference surface, 1
  // the layered lift, 2 the perpendicular lift and 4 the vertical lift, each lift with three
  // decimals, so 0.15 reads "0.150m". With 3, or on method 7, the key keeps its plain caption.
  struct Case {
    int method, appliedTo;
    const char* caption;
  } cases[] = {
      {0, 3, "V. Offset"},  // the design itself
      {0, 0, "V. Offset:\nFinish"}, {0, 1, "V. Offset:\n0.150m"}, {0, 2, "V. Offset:\n-0.200m"},
      {0, 4, "V. Offset:\n0.050m"}, {7, 1, "V. Offset"},  // not a 3D method
  };
  for (const Case& c : cases) {
    SSoftkeyFacts facts = Dozer3D();
    facts.m_nMethod = c.method;
    facts.m_nVerticalOffsetAppliedTo = c.appliedTo;
    facts.m_strReferenceSurfaceName = "Finish";
    facts.m_dLayeredLift = 0.15;
    facts.m_dPerpendicularLift = -0.2;
    facts.m_dVerticalLift = 0.05;
    Make(facts);
    const auto key = m_manager->GetKey(S::eVerticalOffset);
    m_manager->UpdateSoftkeyLabel(*key);
    EXPECT_EQ(key->GetCaption(), c.caption) << c.method << " " << c.appliedTo;
  }
}

}  // namespace

namespace {

// Every picture the soft keys can ask for, on either picture box and for every machine kind, is a
// bitmap of the program.
TEST(RunScreenPicturesTest, EveryPictureTheKeysCanShowIsABitmapOfTheProgram) {
  const std::map<UINT, std::string> bitmaps = runscreen::testing::ReadProgramBitmaps();
  SPictureContext context;
  // The lambda reads the local context at each lookup, so the loops below change machine and box
  // by assigning to it. Since it refers to a local variable, the source is cleared before the test
  // returns.
  SetPictureContextSource([&context] { return context; });
  RegisterSoftkeyPictures();
  const uint32_t keys[] = {100, 101, 102,  103,  104,  105,  106,  107,  108,  144,  145,  146,  148,
                           150, 153, 154,  157,  158,  159,  160,  161,  162,  163,  164,  5673, 165,
                           169, 170, 4117, 5520, 5580, 5582, 5586, 5636, 5637, 5638, 5659, 6066, 5523};
  for (int box : {2, 3})
    for (int machine : {23, 25, 32})
      for (uint32_t key : keys) {
        context = SPictureContext{box, machine, 9, 3, 4};
        const uint32_t picture = ResolveSoftkeyPicture(key);
        // A result of 0 means that this box and machine have no picture for the key, which is
        // allowed. A picture that is named must exist among the program's bitmaps.
        if (picture) {
          EXPECT_TRUE(bitmaps.count(picture)) << key << " gives " << picture << " on box " << box;
        }
      }
  for (int box : {2, 3})
    for (int method = 7; method <= 11; ++method)
      for (int left : {0, 1, 3, 4})
        for (int right : {0, 1, 3, 4}) {
          // Leaves out the pairs of sources that the method does not allow, as there need be no
          // picture for them.
          if (!IsSensorComboValid(left, right, method)) continue;
          EXPECT_TRUE(bitmaps.count(GetSensorComboPicture(box, method, left, right))) << method << left << right;
        }
  for (uint32_t direct : {394u, 5202u, 5243u, 4117u, 4118u, 20411u, 5571u, 5572u, 5786u, 5787u})
    EXPECT_TRUE(bitmaps.count(direct)) << direct;
  SetPictureContextSource(nullptr);
  ResetSoftkeyPicturesForTest();
}

}  // namespace

namespace {

TEST_F(RunScreenDisplayManagerTest, TheCpuLoadShowsAtTheTopRightWhileReportingIsOn) {
  Make(Dozer3D());
  const CStatic& label = m_manager->GetCpuLoadLabel();
  ASSERT_NE(label.m_hWnd, nullptr);
  EXPECT_FALSE(label.IsWindowVisible());
  CRect rect;
  label.GetWindowRect(&rect);
  // The label is 40 wide and 13 high, in the top row, with its right edge where the column of soft
  // keys begins.
  EXPECT_EQ(rect, CRect(GetScreenWidth() - GetSoftkeyWidth() - 40, 0, GetScreenWidth() - GetSoftkeyWidth(), 13));
  {
    // The latest message is a shared record with its own lock, which is held while the pointer is
    // exchanged. The load is put there before the change is sent, because the manager shows a
    // value as soon as reporting is on.
    std::lock_guard<CCriticalSection> guard(SubscribeMessage::GetLatest<CCpuLoad>::GetLock());
    SubscribeMessage::GetLatest<CCpuLoad>::GetRecord().m_pMessage = std::make_shared<const CCpuLoad>(12.46);
  }
  m_services->m_bCpuReporting = true;
  m_manager->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
      CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(76), 0}));
  EXPECT_TRUE(label.IsWindowVisible());
  CString text;
  label.GetWindowText(text);
  // One decimal, rounded, and a trailing blank: 12.46 reads "12.5% ".
  EXPECT_EQ(std::string(text), "12.5% ");
  {
    std::lock_guard<CCriticalSection> guard(SubscribeMessage::GetLatest<CCpuLoad>::GetLock());
    SubscribeMessage::GetLatest<CCpuLoad>::GetRecord().m_pMessage = std::make_shared<const CCpuLoad>(3.0);
  }
  // The new load was stored without any announcement, so it is the periodic update that fetches
  // it.
  m_manager->PeriodicUpdate(100);
  label.GetWindowText(text);
  EXPECT_EQ(std::string(text), "3.0% ");
  {
    // The record does not belong to the fixture and would keep the load for later tests, so it is
    // emptied here.
    std::lock_guard<CCriticalSection> guard(SubscribeMessage::GetLatest<CCpuLoad>::GetLock());
    SubscribeMessage::GetLatest<CCpuLoad>::GetRecord().m_pMessage.reset();
  }
}

}  // namespace

namespace {

TEST_F(RunScreenDisplayManagerTest, TheExcavatorMemoryKeysShowTheCurrentMemory) {
  SSoftkeyFacts facts = Excavator2D(13);
  // The memory indexes count from 0 and the captions from 1: index 1 reads "Depth 2", index 2
  // "Slope 3" and, further down, dual index 3 reads "4".
  facts.m_nDepthMemory = 1;
  facts.m_dDepthMemory = 1.25;
  facts.m_nSlopeMemory = 2;
  // The slope memory is an angle in radians, so the arc tangent of 0.05 is the angle that shows as
  // 5.0 percent.
  facts.m_dSlopeMemory = std::atan(0.05);
  facts.m_nSlopeUnits = eSlopePercent1;
  Make(facts);
  EXPECT_EQ(Caption(2), "Depth 2:\n1.250m");
  EXPECT_EQ(Caption(3), "Slope 3:\n5.0%");
  // The status bar shows the same memories, the slope with its rising icon (cell 13).
  std::string dump;
  m_manager->GetStatusBar()->DumpAll(&dump);
  EXPECT_NE(dump.find("1.250m"), std::string::npos) << dump;
  EXPECT_NE(dump.find("5.0%"), std::string::npos) << dump;
  EXPECT_NE(dump.find("SB_TEXT=\"5.0%\",000000,FFFFFF,54,16,36,16,16,16,256,13,0,255"), std::string::npos) << dump;
  facts.m_nMethod = 14;
  facts.m_nDualSlopeMemory = 3;
  Make(facts);
  EXPECT_EQ(Caption(3), "D. Slope:\n4");
  // Compact labels on a picture box: the number alone.
  facts.m_nControlBoxType = 2;
  facts.m_bHas2DExcavatorRunScreen = true;
  Make(facts);
  EXPECT_EQ(Caption(2), "2");
  EXPECT_EQ(Caption(3), "4");
}

}  // namespace

namespace {

TEST_F(RunScreenDisplayManagerTest, TheRemoteStepsMoveTheMemoriesWhileSteppingIsEnabled) {
  Make(Excavator2D(13));
  Event(153, 2);
  // The step count travels as an unsigned parameter. The cast keeps the bit pattern of -1, and the
  // manager hands it to the host as a signed step, "slope step -1".
  Event(154, static_cast<unsigned int>(-1));
  Event(155, 0);  // depth stepping off
  Event(153, 1);
  Event(156, 0);  // slope stepping off
  Event(154, 1);
  Event(155, 1);
  Event(153, 1);
  // Of the five step events three get through. The depth step after event 155 with 0 and the slope
  // step after event 156 with 0 are dropped, and the last depth step works again because event 155
  // with 1 came before it.
  EXPECT_EQ(m_services->m_dialogs, (std::vector<std::string>{"depth step 2", "slope step -1", "depth step 1"}));
  m_services->m_dialogs.clear();
  // Stepping is a state of the manager: slope steps were switched off in the one before, yet the
  // new one takes event 154. On method 14 that event moves the dual slope memory without a wrap,
  // while the key asks for one.
  Make(Excavator2D(14));
  Event(154, 1);
  m_manager->SoftkeyReleased(3);  // the dual slope key wraps
  EXPECT_EQ(m_services->m_dialogs, (std::vector<std::string>{"dual step 1", "dual step 1 wrap"}));
}

}  // namespace

namespace {

TEST_F(RunScreenDisplayManagerTest, BenchingIsRefusedWithItsReasonAndALaserSideBenchesInTheLaserDialog) {
  // A release either opens a box with the reason or starts the bench. In the row of method 7,
  // benching is refused and the long press opens nothing either. The argument of C1DBenchProcessor
  // is 1 for the left side and 0 for the right, that of CLaserDialog is 1 and 2.
  struct Case {
    int method;
    bool leftElectricMast;
    double calibration;
    const char* release;    // what a release of the left bench key does
    const char* longPress;  // and its long press
    bool right = false;     // the right bench key instead
  } cases[] = {
      {7, false, 0, "box 20102 3394", ""},
      {10, true, 1e308, "box 4041 4041", ""},  // a linked electric mast without its calibration
      {10, true, 0.02, "C1DBenchProcessor 1", "CLaserDialog 1"},
      {9, false, 1e308, "C1DBenchProcessor 1", "CLaserDialog 1"},
      // The right side's preset differs from the laser key's "no side" (0).
      {9, false, 1e308, "C1DBenchProcessor 0", "CLaserDialog 2", true},
  };
  for (const Case& c : cases) {
    SSoftkeyFacts facts;
    facts.m_options.set();
    facts.m_nMachineType = 24;
    facts.m_bIs2DSystemType = true;
    facts.m_nMethod = c.method;
    facts.m_nLeftSource = facts.m_nRightSource = 3;
    facts.m_bLeftElectricMast = c.leftElectricMast;
    facts.m_dLinkedCalibrationOffset = c.calibration;
    Make(facts);
    const auto key = m_manager->GetKey(c.right ? S::eBenchRight : S::eBenchLeft);
    const int position = c.right ? 5 : 4;
    // Accepts a key that is placed by this call as well as one that already stands at its
    // position, because the facts of some cases may have brought it there.
    ASSERT_TRUE(m_manager->PlaceSoftkey(key, true) || m_manager->GetShownKey(position) == key);
    m_services->m_dialogs.clear();
    // The release comes first and without a press before it, so it runs the short action. The
    // press after it starts the timer for the long one, and both end up in the same log.
    m_manager->SoftkeyReleased(position);
    m_manager->SoftkeyPressed(position);
    ASSERT_FALSE(m_bus.m_timers.empty());
    // The catcher serves every case of the loop, so the timer of this press is the last one in its
    // list.
    m_bus.m_timers.back()->OnTimeout();
    DeliverEvents();
    std::vector<std::string> expected{c.release};
    // The first character is the terminating zero when the text is empty, so such rows expect the
    // entry of the release alone.
    if (*c.longPress) expected.push_back(c.longPress);
    EXPECT_EQ(m_services->m_dialogs, expected) << c.method;
  }
}

}  // namespace

namespace {

// The program's quick bench as the display manager sees it.
class CFakeQuickBench : public CQuickBench {
 public:
  // Remembers the window it was to run over and answers as preset, so a test can also play a bench
  // that fails to start.
  bool Start(CWnd* over) override {
    m_pOver = over;
    return m_bStarts;
  }
  // Only counts, and leaves m_bBenching as it is; the test changes that flag itself to play the
  // end of the message.
  void CancelBench() override { ++m_nCancels; }
  bool IsBenching() const override { return m_bBenching; }
  CWnd* m_pOver = nullptr;
  bool m_bStarts = true;
  bool m_bBenching = true;
  int m_nCancels = 0;
};

TEST_F(RunScreenDisplayManagerTest, AQuickBenchRunsOneAtATimeAndEscapeCancelsIt) {
  std::vector<std::string> made;
  std::shared_ptr<CFakeQuickBench> bench;
  CBenchingOwner* owner = nullptr;
  bool starts = true;
  // Stands in for the program's factory and refers to the test's local variables, which is why it
  // is taken out again at the end. It records each bench made, and it copies starts at that
  // moment, so changing the variable affects the next bench and not the present one.
  SetQuickBenchFactory([&](CBenchingOwner* benchOwner, int sensorType, bool left) {
    made.push_back(std::to_string(sensorType) + (left ? " left" : " right"));
    owner = benchOwner;
    bench = std::make_shared<CFakeQuickBench>();
    bench->m_bStarts = starts;
    return bench;
  });
  SSoftkeyFacts facts;
  facts.m_options.set();
  facts.m_nMachineType = 24;
  facts.m_bIs2DSystemType = true;
  facts.m_nMethod = 9;
  facts.m_nLeftSource = 3;
  facts.m_nRightSource = 4;
  Make(facts);
  for (auto [slot, position] : {std::pair{S::eBenchLeft, 4}, std::pair{S::eBenchRight, 5}}) {
    const auto key = m_manager->GetKey(slot);
    ASSERT_TRUE(m_manager->PlaceSoftkey(key, true) || m_manager->GetShownKey(position) == key);
  }
  m_manager->SoftkeyReleased(4);
  ASSERT_EQ(made, (std::vector<std::string>{"3 left"}));
  EXPECT_EQ(bench->m_pOver, m_manager->GetMainWindow());
  EXPECT_EQ(m_manager->GetQuickBench(), bench.get());
  // A second bench key while one runs starts nothing.
  m_manager->SoftkeyReleased(5);
  EXPECT_EQ(made.size(), 1u);
  // Escape goes to the bench while it shows its message, and to the keys otherwise.
  EXPECT_TRUE(m_manager->TakeKeyDown(VK_ESCAPE));
  EXPECT_EQ(bench->m_nCancels, 1);
  bench->m_bBenching = false;
  m_manager->TakeKeyDown(VK_ESCAPE);
  EXPECT_EQ(bench->m_nCancels, 1);
  // The finished bench is let go; the next one can start.
  std::weak_ptr<CFakeQuickBench> finished = bench;
  owner->OnBenchingFinished(0);
  EXPECT_EQ(m_manager->GetQuickBench(), nullptr);
  bench.reset();
  m_manager->PeriodicUpdate(100);
  EXPECT_TRUE(finished.expired()) << "released after the processor's own handler returned";
  m_manager->SoftkeyReleased(5);
  EXPECT_EQ(made, (std::vector<std::string>{"3 left", "4 right"}));
  // A bench that does not start is not kept.
  starts = false;
  // Ends the right-hand bench first, since otherwise the next key would be refused for that reason
  // and not because the bench fails to start.
  owner->OnBenchingFinished(0);
  m_manager->SoftkeyReleased(4);
  EXPECT_EQ(m_manager->GetQuickBench(), nullptr);
  SetQuickBenchFactory(nullptr);
}

}  // namespace

namespace {

TEST_F(RunScreenDisplayManagerTest, TheProofingKeySaysWhetherProofingIsOn) {
  SSoftkeyFacts facts = Dozer3D();
  facts.m_nMachineType = 32;
  // Recording mode 7 on machine type 32 brings the proofing key to position 2; the next test
  // builds on the same facts.
  facts.m_nTerrainRecordingMode = 7;
  for (auto [on, caption] : {std::pair{false, "Proofing:\nOff"}, {true, "Proofing:\nOn"}}) {
    m_services->m_coverage.m_bProofing = on;
    Make(facts);
    ASSERT_EQ(m_manager->GetShownKey(2), m_manager->GetKey(S::eProofing));
    EXPECT_EQ(Caption(2), caption);
  }
}

TEST_F(RunScreenDisplayManagerTest, ProofingAnnouncesOnlyOverRunningCoverageAndAfterTheSummarysOK) {
  SSoftkeyFacts facts = Dozer3D();
  facts.m_nMachineType = 32;
  facts.m_nTerrainRecordingMode = 7;
  // Change 23 is the announcement. Without a target, or while coverage is paused, the key does
  // nothing at all, so not even the summary opens. With proofing on, the summary comes first and
  // the announcement depends on its answer.
  struct Case {
    const char* what;
    bool target, paused, proofing;
    INT_PTR answer;
    std::vector<std::string> dialogs;
    bool announced;
  } cases[] = {
      {"proofing off: announced at once", true, false, false, IDOK, {}, true},
      {"proofing on: the summary's OK first", true, false, true, IDOK, {"CKZQProofingSummaryDialog 0"}, true},
      {"the summary cancelled", true, false, true, IDCANCEL, {"CKZQProofingSummaryDialog 0"}, false},
      {"coverage paused", true, true, true, IDOK, {}, false},
      {"no compaction target", false, false, true, IDOK, {}, false},
  };
  for (const Case& c : cases) {
    facts.m_bCoverageHasTarget = c.target;
    facts.m_bCoveragePaused = c.paused;
    m_services->m_coverage.m_bProofing = c.proofing;
    m_services->m_nDialogResult = c.answer;
    Make(facts);
    ASSERT_EQ(m_manager->GetShownKey(2), m_manager->GetKey(S::eProofing)) << c.what;
    m_services->m_dialogs.clear();
    m_bus.m_changes.clear();
    m_manager->SoftkeyReleased(2);
    EXPECT_EQ(m_services->m_dialogs, c.dialogs) << c.what;
    EXPECT_EQ(m_bus.m_changes, c.announced ? std::vector<int>{23} : std::vector<int>{}) << c.what;
  }
}

TEST_F(RunScreenDisplayManagerTest, TheProfileKeyNeedsACardAndTheSlopeKeyOfA3DLiteSystemStepsItsOwnMemories) {
  Make(Excavator2D(15));
  ASSERT_EQ(m_manager->GetShownKey(2), m_manager->GetKey(S::eProfile));
  // The box is answered with OK but the card stays out. The key asks once and then gives up,
  // without opening the profile dialog; the log data key, in contrast, asks again in that case.
  m_services->m_bCardPresent = false;
  m_manager->SoftkeyReleased(2);
  m_services->m_bCardPresent = true;
  m_manager->SoftkeyReleased(2);
  EXPECT_EQ(m_services->m_dialogs, (std::vector<std::string>{"card box 20004", "CProfileSelectionDialog 0"}));

  SSoftkeyFacts facts = Excavator2D(13);
  facts.m_bIs3DLite = true;
  Make(facts);
  // Two plane memories, the first current: the key steps to the second.
  DeclareVerticalGuidanceSettingsKeys();
  GetVerticalGuidanceKeys().LevelAndSlopingPlaneMemory.SetValue("0:0.01,0,0:0.02,0,0", nullptr);
  GetVerticalGuidanceKeys().CurrentLevelAndSlopingPlaneMemoryIndex.SetValue(0, nullptr);
  ASSERT_EQ(m_manager->GetShownKey(3), m_manager->GetKey(S::eSlope));
  m_services->m_dialogs.clear();
  m_bus.m_changes.clear();
  m_manager->SoftkeyReleased(3);
  // The plane announced, then the settings change of its commit.
  EXPECT_EQ(m_bus.m_changes, (std::vector<int>{57, 18}));
  EXPECT_EQ(GetLspMemoryIndex(), 1);
  m_manager->SoftkeyPressed(3);
  ASSERT_EQ(m_bus.m_timers.size(), 1u);
  m_bus.m_timers[0]->OnTimeout();
  DeliverEvents();
  // The short press went through the host's override, which logs it and then runs the real step.
  // The long press opens the slope memories with the method, 13, as the argument.
  EXPECT_EQ(m_services->m_dialogs, (std::vector<std::string>{"3D Lite slope step", "EditSlopeMemoriesForMethod 13"}));
}

}  // namespace

namespace {

TEST_F(RunScreenDisplayManagerTest, AStatusWindowThatFollowsADialogShowsOnlyWhileTheDialogIsOnTop) {
  SSoftkeyFacts facts = Dozer3D();
  facts.m_anAutoControls = {1, 0, 0, 0, 0, 0};
  Make(facts);
  const CStatusWnd& left = m_manager->GetStatusWindow(0);
  ASSERT_TRUE(left.IsVisible());
  // The starting values are the opposite of what is expected, so the checks fail if the function
  // inside the box never runs.
  bool shownOverTheBox = false, shownOverAnother = true, overTheBox = false;
  std::string overlays;
  ui::testing::CInsideModalLoop inside(
      [&] {
        CWnd* box = CWnd::FromHandlePermanent(::GetActiveWindow());
        // The first argument gives the layout for the dialog and the second the window to follow.
        // Following the box on top, the status window is visible; following the main window while
        // the box is on top, it is not.
        m_manager->AttachStatusWindows(0, box);
        shownOverTheBox = left.IsVisible();
        // Over the box: a pop-up the box owns, on the run screen's bottom edge, in the overlay lines.
        overTheBox = left.IsPopup() && ::GetWindow(left.GetWindow()->m_hWnd, GW_OWNER) == box->m_hWnd;
        overlays = m_manager->DescribeDialogOverlays();
        m_manager->AttachStatusWindows(3, &m_screen.m_frame);  // not the top window now
        shownOverAnother = left.IsVisible();
        m_manager->AttachStatusWindows(0, box);
        ui::testing::PressKey(VK_RETURN, true);
        ui::testing::PressKey(VK_RETURN, false);
      },
      [] { return dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(::GetActiveWindow())) != nullptr; });
  // Returns only after the return key pressed by the function above has closed the box.
  ShowMessageBoxStrings("Bench", "", "");
  EXPECT_TRUE(inside.HasRun());
  EXPECT_TRUE(shownOverTheBox);
  EXPECT_FALSE(shownOverAnother);
  EXPECT_TRUE(overTheBox);
  // A search backwards that may only match at index 0, which tests whether the text starts with
  // "SW=left,".
  EXPECT_EQ(overlays.rfind("SW=left,", 0), 0u) << overlays;
  // The window is still attached to the closed box, so it stays hidden until the call with a null
  // window brings it back to the run screen.
  EXPECT_FALSE(left.IsVisible());  // its dialog has gone
  EXPECT_EQ(m_manager->DescribeDialogOverlays(), "");
  m_manager->AttachStatusWindows(3, nullptr);
  EXPECT_TRUE(left.IsVisible());
  // Back on the run screen: a child of the main window again.
  ASSERT_TRUE(left.HasWindow());
  EXPECT_FALSE(left.IsPopup());
  EXPECT_TRUE(left.GetWindow()->IsWindowVisible());
}

TEST_F(RunScreenDisplayManagerTest, AStatusWindowAttachedToADialogNotYetShownFollowsItOnceItIsOnTop) {
  SSoftkeyFacts facts = Dozer3D();
  facts.m_anAutoControls = {1, 0, 0, 0, 0, 0};
  Make(facts);
  const CStatusWnd& left = m_manager->GetStatusWindow(0);
  CQM_MessageBox box(20102, 20102, 20509);  // made, not yet a window
  // The box has no window yet, so there is nothing to be on top and the status window hides. No
  // second attach follows: the status window has to find out by itself when DoModal has brought
  // the box up.
  m_manager->AttachStatusWindows(0, &box);
  EXPECT_FALSE(left.IsVisible());
  bool followed = false;
  ui::testing::CInsideModalLoop inside(
      [&] {
        followed = left.IsVisible() && left.IsPopup();
        ui::testing::PressKey(VK_RETURN, true);
        ui::testing::PressKey(VK_RETURN, false);
      },
      [] { return dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(::GetActiveWindow())) != nullptr; });
  box.DoModal();
  EXPECT_TRUE(inside.HasRun());
  EXPECT_TRUE(followed);
}

}  // namespace

namespace {

TEST_F(RunScreenDisplayManagerTest, TheStatusBarShowsTheCoverageTargetOnTheMapScreen) {
  SSoftkeyFacts facts = Dozer3D();
  facts.m_nMachineType = 32;
  // Mode 1 shows the number of passes and mode 7 the target value. The target 125 is shown without
  // its last digit, as 12.
  facts.m_nTerrainRecordingMode = 1;
  facts.m_nCoverageRequiredPasses = 8;
  Make(facts);
  std::string dump;
  m_manager->GetStatusBar()->DumpAll(&dump);
  EXPECT_NE(dump.find("Required Passes : 8"), std::string::npos) << dump;
  facts.m_nTerrainRecordingMode = 7;
  facts.m_nCoverageTargetKZQ = 125;
  Make(facts);
  dump.clear();
  m_manager->GetStatusBar()->DumpAll(&dump);
  EXPECT_NE(dump.find("Target KZQ : 12"), std::string::npos) << dump;
}

TEST_F(RunScreenDisplayManagerTest, TheStartUpDesignCheckLoadsAnUnchangedLastDesignAndUnloadsAChangedOne) {
  // The check compares the recorded signature with the one computed now. An empty recorded
  // signature passes without a comparison, an empty present one counts as changed, and without a
  // design file the check fails whatever the signatures say.
  struct Case {
    const char* what;
    const char* file;
    const char* recorded;
    const char* now;  // empty: the files cannot be listed
    bool passes;
  } cases[] = {
      {"recorded without a signature (a design named at start-up)", "\\Card\\a.YVQ", "", "", true},
      {"the same files", "\\Card\\a.YVQ", "a.YVQ 10 5", "a.YVQ 10 5", true},
      {"a file changed", "\\Card\\a.YVQ", "a.YVQ 10 5", "a.YVQ 11 5", false},
      {"the folder is gone", "\\Card\\a.YVQ", "a.YVQ 10 5", "", false},
      {"no last design", "", "", "", false},
      {"a signature without a design", "", "a.YVQ 10 5", "a.YVQ 10 5", false},
  };
  for (const Case& c : cases) {
    m_services->m_strLastDesign = c.file;
    m_services->m_strLastSignature = c.recorded;
    m_services->m_strSignatureNow = c.now;
    m_services->m_dialogs.clear();
    Make(Dozer3D());
    m_manager->CheckStartupDesign();
    // A check that passes opens the design selection and leaves the start-up going; one that fails
    // deselects slot 0 and ends it.
    const std::vector<std::string> expected{c.passes ? "CSelectDesignFileDialog 0" : "deselect 0"};
    EXPECT_EQ(m_services->m_dialogs, expected) << c.what;
    EXPECT_EQ(m_manager->IsStartup(), c.passes) << c.what;
  }
  // A passed check on a 2D system opens nothing; none runs once the start-up is over.
  m_services->m_strLastDesign = "\\Card\\a.YVQ";
  m_services->m_strLastSignature.clear();
  m_services->m_dialogs.clear();
  SSoftkeyFacts facts = Dozer3D();
  facts.m_bIs3DSystemType = false;
  Make(facts);
  m_manager->CheckStartupDesign();
  EXPECT_TRUE(m_services->m_dialogs.empty());
  Make(Dozer3D());
  // Configuration change 6 ends the start-up, so the check that follows does nothing, although the
  // last design would pass.
  m_manager->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
      CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(6), 0}));
  m_manager->CheckStartupDesign();
  EXPECT_TRUE(m_services->m_dialogs.empty());
}

// The text of each side's guidance element, "-" when it is hidden.
std::pair<std::string, std::string> GuidanceTexts(const CDisplayManager& manager) {
  std::pair<std::string, std::string> texts{"-", "-"};
  for (const auto& element : manager.GetStatusBar()->GetElements()) {
    // The bar holds elements of other kinds too; for those the cast gives null and they are passed
    // over. Hidden texts are passed over as well, so their side keeps the "-" it started with.
    const auto* text = dynamic_cast<const CSBE_Text*>(element.get());
    if (!text || !text->m_bVisible) continue;
    if (text->m_nId == 1362) texts.first = text->m_strText;
    if (text->m_nId == 1363) texts.second = text->m_strText;
  }
  return texts;
}

TEST_F(RunScreenDisplayManagerTest, TheGuidanceTextsShowEachSidesSettingWhileThereIsSomethingToGuideTo) {
  struct Case {
    const char* what;
    int machine, method, left, right, model;
    const char* leftText;
    const char* rightText;
  } cases[] = {
      {"3D with a design: one text for both sides", 23, 0, 2, 2, 1, "+ 0.050m", "-"},
      {"3D without a design: nothing to guide to", 23, 0, 2, 2, 0, "N/A", "-"},
      {"laser and sonic: each side's two settings", 24, 9, 3, 4, 0, "+ 0.300m", "- 0.100m"},
      {"cross slope and laser", 24, 8, 1, 3, 0, "2.0%", "+ 0.250m"},
      {"a side without a source", 24, 7, 0, 3, 0, "-", "+ 0.250m"},
      {"a compactor leaves out a zero side", 32, 9, 3, 4, 0, "-", "- 0.100m"},
  };
  for (const Case& c : cases) {
    SSoftkeyFacts facts = Dozer3D();
    facts.m_nMachineType = c.machine;
    facts.m_nMethod = c.method;
    facts.m_nLeftSource = c.left;
    facts.m_nRightSource = c.right;
    facts.m_nModel = c.model;
    // The expected texts follow from these values: the angle whose tangent is 0.02 reads "2.0%",
    // and lengths get three decimals and a blank after the sign, so -0.1 reads "- 0.100m".
    facts.m_nSlopeUnits = eSlopePercent1;
    facts.m_dTargetCrossSlope = std::atan(0.02);
    facts.m_d3DVerticalOffset = 0.05;
    // Index 0 is the left side and 1 the right. Source 3 reads the laser offsets and source 4 the
    // sonic ones. Machine type 32 gets a left offset of zero, and its left text is then hidden and
    // not shown as 0.000m.
    facts.m_adLaserOffsets[0] = c.machine == 32 ? 0 : 0.3;
    facts.m_adLaserOffsets[1] = 0.25;
    facts.m_adSonicOffsets[1] = -0.1;
    Make(facts);
    const auto texts = GuidanceTexts(*m_manager);
    EXPECT_EQ(texts.first, c.leftText) << c.what;
    EXPECT_EQ(texts.second, c.rightText) << c.what;
  }
}

TEST_F(RunScreenDisplayManagerTest, ADisplayManagerMadeAfterAnotherPaintsItsBarInItsOwnColour) {
  for (const COLORREF colour : {RGB(0, 0, 0), RGB(0, 0, 128)}) {
    SCOPED_TRACE(colour);
    // The first manager is gone before the colour changes and the second is built. A background
    // remembered outside the manager would show here as the first colour.
    m_manager.reset();
    m_services->m_crStatusBar = colour;
    Make(Dozer3D());
    CRect bar;
    m_manager->GetStatusBar()->GetWindowRect(&bar);
    host::PumpMessages();
    // A pixel close to the lower left corner, just inside the bar, where the background is
    // expected and no text.
    EXPECT_EQ(host::GetScreen().GetPixelColour(bar.left + 1, bar.bottom - 2), colour);
  }
}

TEST_F(RunScreenDisplayManagerTest, TheBucketIconShowsForATiltingBucketAndLightsWhileTheBucketIsActive) {
  SSoftkeyFacts facts = Excavator2D(12);
  facts.m_bCurrentBucketTilts = true;
  m_services->m_crStatusBar = RGB(0, 0, 128);
  Make(facts);
  // Starts with an empty text at each call, so every check sees the bar as it is now.
  auto dump = [this] {
    std::string text;
    m_manager->GetStatusBar()->DumpAll(&text);
    return text;
  };
  // The bar and its texts take the stored background.
  EXPECT_NE(dump().find("SB_TEXT=\"0.000m\",800000,"), std::string::npos) << dump();
  EXPECT_NE(dump().find("SB_ICON=16,16,-1,1024"), std::string::npos) << dump();
  // Event 87 switches the icon to cell 7 and event 88 back to -1. The element stays on the bar in
  // both states, in contrast to the rigid bucket below, for which it is removed.
  Event(87, 0);
  EXPECT_NE(dump().find("SB_ICON=16,16,7,1024"), std::string::npos) << dump();
  Event(88, 0);
  EXPECT_NE(dump().find("SB_ICON=16,16,-1,1024"), std::string::npos) << dump();
  // A rigid bucket put on (the dimensions change): no bucket icon.
  m_services->m_facts.m_bCurrentBucketTilts = false;
  m_manager->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
      CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(33), 0}));
  EXPECT_EQ(dump().find("SB_ICON"), std::string::npos) << dump();
  // A dozer has none.
  Make(Dozer3D());
  EXPECT_EQ(dump().find("SB_ICON"), std::string::npos) << dump();
}

TEST_F(RunScreenDisplayManagerTest, TheLaserCatcherIconComesAndGoesWithTheCatcher) {
  SSoftkeyFacts facts = Excavator2D(12);
  facts.m_bExcavatorLaserCatcherEnabled = true;
  Make(facts);
  EXPECT_NE(m_manager->GetStatusBar()->Find(CDisplayManager::kLaserCatcherIconId), nullptr);
  std::string dump;
  m_manager->GetStatusBar()->DumpAll(&dump);
  EXPECT_NE(dump.find("SB_ICON=16,16,5,1024"), std::string::npos) << dump;
  // The icon is added to and taken off the bar at a refresh, so Find gives null while the catcher
  // is off, and the element is there again after it comes back.
  m_services->m_facts.m_bExcavatorLaserCatcherEnabled = false;
  m_manager->RefreshSoftkeys();
  EXPECT_EQ(m_manager->GetStatusBar()->Find(CDisplayManager::kLaserCatcherIconId), nullptr);
  m_services->m_facts.m_bExcavatorLaserCatcherEnabled = true;
  m_manager->RefreshSoftkeys();
  EXPECT_NE(m_manager->GetStatusBar()->Find(CDisplayManager::kLaserCatcherIconId), nullptr);
}

// The cross-slope cell is level whenever the slope reads as level or zero in the operator's
// units, and otherwise follows the sign (mirrored when inverted); the other sources have one cell.
TEST(SensorIconCellTest, CrossSlopeIsLevelWhereverItsUnitsShowNoSlope) {
  // Cell 0 is falling, 1 level and 2 rising. The test goes by what the operator reads, so the same
  // angle can differ by unit: 0.0004 is level at one decimal of percent and rising at two.
  // Inverting swaps 0 and 2 and leaves 1 alone.
  struct Case {
    int units;
    double angle;
    int cell, invertedCell;
  } const cases[] = {
      {eSlopeRatio, 0.0, 1, 1},        {eSlopeRatio, 0.00005, 1, 1},  // below the level slope: "Level"
      {eSlopeRatio, -0.00005, 1, 1},   {eSlopeRatio, 0.001, 2, 0},    // 1:1000.00
      {eSlopePercent1, 0.0004, 1, 1},                                 // 0.04 % shows "0.0"
      {eSlopePercent1, 0.0006, 2, 0},                                 // "0.1"
      {eSlopePercent1, -0.01, 0, 2},                                  // "1.0", falling
      {eSlopePercent2, 0.0004, 2, 0},                                 // "0.04"
      {eSlopeDegrees1, 0.0008, 1, 1},                                 // 0.046 degrees shows "0.0"
      {eSlopeDegrees1, 0.0009, 2, 0},                                 // "0.1"
      {eSlopeDegrees0, 0.008, 1, 1},                                  // 0.46 degrees shows "0"
      {eSlopeDegrees0, -0.009, 0, 2},                                 // "1"
      {eSlopePercent3, 0.00012, 2, 0},                                // "0.012"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetSensorIconIndex(1, c.angle, false, c.units), c.cell) << c.units << " " << c.angle;
    EXPECT_EQ(GetSensorIconIndex(1, c.angle, true, c.units), c.invertedCell) << c.units << " " << c.angle;
  }
  EXPECT_EQ(GetSensorIconIndex(2, 0.0, false, eSlopeRatio), 3);
  EXPECT_EQ(GetSensorIconIndex(3, 0.0, false, eSlopeRatio), 5);
  EXPECT_EQ(GetSensorIconIndex(4, 0.0, true, eSlopeRatio), 6);
  EXPECT_EQ(GetSensorIconIndex(0, 0.0, false, eSlopeRatio), CVerticalSetupSoftkeyButton::kNoIcon);
}

}  // namespace

namespace {

// The profile keys of a 2D excavator on the profile method, over a stored active profile.
class RunScreenProfileKeysTest : public RunScreenDisplayManagerTest, public CMessageTrigger {
 protected:
  void SetUp() override {
    // Each run works on a temporary system root with an empty root folder. Both former settings
    // are saved before they are changed, because they outlive the test.
    m_root = host::testing::MakeTemporaryFolder("quenrix-profile-keys");
    ASSERT_FALSE(m_root.empty());
    m_savedSystemRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_root);
    std::filesystem::create_directories(m_root + "/.Profile");
    m_savedRoot = GetRootFolder();
    SetRootFolder("");
    // Inserting two points gives a profile of three vertices, which the test of the origin key
    // counts round.
    C2DHexProfile trench("Trench");
    trench.InsertAtCursor({2, 0});
    trench.InsertAtCursor({1, -1});
    ASSERT_TRUE(C2DHexProfile::SaveProfile(GetProfileFileName("Trench"), trench));
    // The file alone does not make the profile active; this registry entry names it. It has to be
    // written before Make, since the first test expects the name to be shown without any further
    // step.
    GetRegistry()->GetNavigationRegKey()->SetString(regid::Navigation::X2DHEXActiveProfile, "Trench", eLogNever);
    SubscribeToMessage<CActiveProfile>(this);
  }
  void TearDown() override {
    UnsubscribeFromMessage<CActiveProfile>(this);
    // The manager goes here and not in the fixture's destructor, so that it is gone before the
    // folders are set back and the profile files are deleted.
    m_manager.reset();
    SetRootFolder(m_savedRoot);
    host::SetSystemRoot(m_savedSystemRoot);
    std::filesystem::remove_all(m_root);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CActiveProfile> payload) override {
    // Keeps the origin and the flip of each published profile, so {0, true} is the first vertex,
    // turned over.
    m_published.push_back({payload->m_nOrigin, payload->m_bInverted});
  }
  // Finds a key by its command among the six positions, or gives -1, so the tests do not depend on
  // where the layout puts it.
  int Position(UINT command) const {
    for (int i = 0; i < 6; ++i)
      if (m_manager->GetShownKey(i) && m_manager->GetShownKey(i)->GetCommand() == command) return i;
    return -1;
  }
  // Looks the position up anew for each press, as a press may change the layout, then presses,
  // releases and lets the queued messages run.
  void Press(UINT command) {
    const int position = Position(command);
    ASSERT_GE(position, 0) << command;
    m_manager->SoftkeyPressed(position);
    m_manager->SoftkeyReleased(position);
    host::PumpMessages();
  }

  CMachineTestRegistry m_registry{25};
  std::string m_root;
  std::string m_savedSystemRoot;
  std::string m_savedRoot;
  std::vector<std::pair<uint32_t, bool>> m_published;
};

// Under the profile method the status bar's depth element names the loaded profile.
TEST_F(RunScreenProfileKeysTest, TheDepthElementNamesTheLoadedProfile) {
  Make(Excavator2D(15));
  m_manager->UpdateStatusBar();
  auto* depth = dynamic_cast<CSBE_Text*>(m_manager->GetStatusBar()->Find(4318));
  ASSERT_NE(depth, nullptr);
  EXPECT_TRUE(depth->m_bVisible);
  EXPECT_EQ(depth->m_strText, "Trench");
}

TEST_F(RunScreenProfileKeysTest, FlipAndOriginChangeTheStoredProfileAndPublishIt) {
  Make(Excavator2D(15));
  m_manager->RefreshSoftkeys();
  ASSERT_GE(Position(4288), 0);
  ASSERT_GE(Position(4289), 0);
  m_bus.m_changes.clear();
  // The origin starts at 0, so three presses publish 1, 2 and 0 again, and the flip then publishes
  // the same origin turned over.
  Press(4289);
  Press(4289);
  Press(4289);  // past the last of the three vertices: back to the first
  Press(4288);
  EXPECT_EQ(m_published, (std::vector<std::pair<uint32_t, bool>>{{1, false}, {2, false}, {0, false}, {0, true}}));
  EXPECT_EQ(m_bus.m_changes, (std::vector<int>{65, 65, 65}));
  CActiveProfile stored;
  // Loads the record afresh instead of asking the manager, which shows that the changes were
  // stored and not only published.
  stored.Load();
  EXPECT_EQ(stored.m_strProfileName, "Trench");
  EXPECT_TRUE(stored.m_bInverted);
  EXPECT_EQ(stored.m_nOrigin, 0u);

  // Shown again under the profile method, the run screen reads and publishes the stored record.
  m_published.clear();
  m_manager->ApplyVerticalGuidanceMethod15();
  EXPECT_EQ(m_published, (std::vector<std::pair<uint32_t, bool>>{{0, true}}));

  // The profile changed on the storage (change 72): read again; with a value, from its first
  // point and unflipped.
  Press(4289);
  m_published.clear();
  m_bus.m_changes.clear();
  auto change72 = [this](unsigned int value) {
    m_manager->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
        CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(72), value}));
  };
  change72(0);
  change72(1);
  EXPECT_EQ(m_published, (std::vector<std::pair<uint32_t, bool>>{{1, true}, {0, false}}));
  EXPECT_EQ(m_bus.m_changes, (std::vector<int>{65, 65}));
  stored.Load();
  EXPECT_FALSE(stored.m_bInverted);
}

TEST_F(RunScreenProfileKeysTest, TheRemoteMovesTheHorizontalOffsetByItsIncrementWithinItsLimits) {
  Make(Dozer3D());
  CKelvorRegKey* guidance = GetRegistry()->GetOnlineGuidanceRegKey();
  GetRegistry()->GetCommonApplicationRegKey()->SetDouble(regid::CommonApplication::HOffsetAdjustment, 0.25, eLogNever);
  guidance->SetDouble(regid::OnlineGuidance::HOffset, 1.0, eLogNever);
  m_bus.m_changes.clear();
  Event(146, 0);
  Event(146, 0);
  Event(147, 0);
  // Two steps up and one down from 1.0 at 0.25 each: 1.25, 1.5, 1.25. Each step also announces
  // change 2 and sounds beep 10.
  EXPECT_DOUBLE_EQ(guidance->GetDouble(regid::OnlineGuidance::HOffset), 1.25);
  EXPECT_EQ(m_bus.m_changes, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(m_services->m_dialogs, (std::vector<std::string>{"beep 10", "beep 10", "beep 10"}));
  guidance->SetDouble(regid::OnlineGuidance::HOffset, 299.9, eLogNever);
  Event(146, 0);
  // 299.9 plus 0.25 would be 300.15; the offset stops at its limit of 300.
  EXPECT_DOUBLE_EQ(guidance->GetDouble(regid::OnlineGuidance::HOffset), 300);
  // The remote's arrows: plain arrow events 24 and 25 with their value, or the offset steps on a
  // machine that takes them so.
  m_bus.m_events.clear();
  Event(148, 3);
  Event(149, 4);
  m_services->m_facts.m_bAlternativeArrowHandling = true;
  m_manager->RefreshSoftkeys();
  // With the alternative handling the arrow comes back as event 146 with the same value, which is
  // the event that moves the offset. It is published, so in the test it is caught and the offset
  // does not move.
  Event(148, 5);
  std::vector<std::pair<int, unsigned int>> events;
  for (const auto& event : m_bus.m_events) events.push_back({static_cast<int>(event->GetEvent()), event->GetParam()});
  EXPECT_EQ(events, (std::vector<std::pair<int, unsigned int>>{{24, 3}, {25, 4}, {146, 5}}));
}

}  // namespace

namespace {

// The Design key asks for the card where the set-up menu's design list finds the designs: the
// data folder, whether or not a "_Storage Card" folder is there.
class DesignStorageRuleTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    // The base class makes the temporary root first, and the root folder is pointed into it
    // afterwards; TearDown undoes this in the opposite order.
    CTempRootTest::SetUp();
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\Kelvor");
  }
  void TearDown() override {
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  std::string m_savedRoot;
};

TEST_F(DesignStorageRuleTest, TheDesignKeysCardIsTheDesignListsFolder) {
  // The real services and not the test's host, because the rule for finding the card is theirs.
  CDisplayManagerServices services;
  EXPECT_FALSE(services.IsStorageCardPresent()) << "no data folder: no card";
  // Writing the design also creates the data folder, and with it the answer changes from no card
  // to card.
  WriteHost("Kelvor/Sample Plane/plane.YVQ", "design");
  EXPECT_EQ(GetDesignStorageFolder(), GetRootFolder());
  EXPECT_TRUE(services.IsStorageCardPresent()) << "the designs are there without a _Storage Card folder";
  EXPECT_FALSE(Exists("Kelvor/_Storage Card"));
}

}  // namespace

namespace {

TEST_F(RunScreenDisplayManagerTest, TheFocusCyclesThroughTheCentreWhereTheMachineHasOne) {
  SSoftkeyFacts facts = Dozer3D();
  facts.m_bMachineHasCentreFocus = true;
  Make(facts);
  // Starts from the left, so the cycle is left, centre, right and left again; without a centre
  // focus the first release leads straight to the right.
  for (const char* expected : {"Blade:\nCenter", "Blade:\nRight", "Blade:\nLeft"}) {
    m_manager->SoftkeyReleased(0);
    m_manager->RefreshSoftkeys();
    EXPECT_EQ(Caption(0), expected);
  }
}

TEST_F(RunScreenDisplayManagerTest, BenchKeysAnnounceTheirShortAndLongPresses) {
  Make(Excavator2D(13));
  m_manager->ProcessMessage(std::make_shared<const CMachinePositionStatus>());
  m_manager->RefreshSoftkeys();
  ASSERT_EQ(Caption(4), "Bench\nRotation");
  ASSERT_EQ(Caption(5), "Bench");
  m_manager->SoftkeyReleased(5);  // bench: configuration change 61
  EXPECT_EQ(m_bus.m_changes, (std::vector<int>{61}));
  m_bus.m_changes.clear();
  for (int position : {4, 5}) {  // held: bench rotation 63, bench 65
    m_manager->SoftkeyPressed(position);
    ASSERT_FALSE(m_bus.m_timers.empty());
    // Each held key adds a timer to the list, so the last one belongs to the present press.
    m_bus.m_timers.back()->OnTimeout();
    DeliverEvents();
    // The release after the long press is swallowed. Otherwise the bench key would add its short
    // press, change 61, to the two changes checked below.
    m_manager->SoftkeyReleased(position);
  }
  EXPECT_EQ(m_bus.m_changes, (std::vector<int>{63, 65}));
  // The dual slope key announces its step.
  m_bus.m_changes.clear();
  Make(Excavator2D(14));
  m_manager->SoftkeyReleased(3);
  EXPECT_EQ(m_bus.m_changes, (std::vector<int>{55}));
}

TEST_F(RunScreenDisplayManagerTest, TheToggleKeyTurnsTheTargetCrossSlopeOver) {
  SSoftkeyFacts facts;
  facts.m_options.set();
  facts.m_nMachineType = 24;
  facts.m_bIs2DSystemType = true;
  facts.m_nMethod = 8;
  facts.m_nLeftSource = 3;
  facts.m_nRightSource = 1;
  facts.m_dTargetCrossSlope = 0.02;
  Make(facts);
  ASSERT_EQ(m_manager->GetShownKey(1), m_manager->GetKey(S::eToggle));
  m_manager->SoftkeyReleased(1);
  // The host keeps the stored slope in the facts, so the turned sign is read from there.
  EXPECT_DOUBLE_EQ(m_services->m_facts.m_dTargetCrossSlope, -0.02);
}

TEST_F(RunScreenDisplayManagerTest, TheLaserKeySaysOnOrOffAndTurnsTheLaserOver) {
  SSoftkeyFacts facts = Dozer3D();
  facts.m_nSystemType = 28;
  facts.m_bLaserUsedForGuidance = true;
  Make(facts);
  EXPECT_EQ(Caption(4), "Laser:\nOn");
  facts.m_bLaserUsedForGuidance = false;
  Make(facts);
  EXPECT_EQ(Caption(4), "Laser:\nOff");
  m_manager->SoftkeyReleased(4);
  // The caption came from the fact each time; the release itself is checked by the change 28 it
  // announces.
  EXPECT_EQ(m_bus.m_changes, (std::vector<int>{28}));
}

TEST_F(RunScreenDisplayManagerTest, TheExcavatorLaserModeFollowsTheMethodAndTheBenchMode) {
  struct Case {
    // Methods 12 and 14 enter the laser mode with the bench modes tried here, method 15 does so
    // with bench mode 2 but not with 1, and method 16 does not.
    int method, benchMode;
    bool laserMode;
  } cases[] = {{12, 1, true}, {14, 0, true}, {15, 2, true}, {15, 1, false}, {16, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << c.benchMode);
    SSoftkeyFacts facts = Excavator2D(c.method);
    facts.m_n2DBenchMode = c.benchMode;
    Make(facts);
    m_manager->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
        CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(69), 0}));
    EXPECT_EQ(m_manager->Is2DExcavatorLaserMode(), c.laserMode);
    // The timer is started in every case, also where the mode is refused, so a pending timer does
    // not prove that the laser mode is on.
    EXPECT_NE(m_manager->GetPendingLaserTimer(), nullptr);
  }
}

// The bench rotation key needs the excavator's rotation guidance fully on: the facts the running
// program reads must say so.
TEST(LiveSoftkeyFactsTest, TheExcavatorsRotationGuidanceIsRead) {
  CMachineTestRegistry registry(37);  // a backhoe loader: a fixed body
  // Checked before the settings are written, so the true below comes from them and not from a
  // default. The two settings, one of the machine and one of the display, are written together.
  EXPECT_FALSE(ReadLiveSoftkeyFacts().m_bExcavatorRotationGuidanceFull);
  WriteStoreInt("Machine.Dimensions.Hex.CabRotationEnabled", 1);
  WriteStoreInt("Display.VGSettings.Hex.CabRotationEnabled", 1);
  // Makes sure that the query itself answers yes before the facts are compared with it.
  ASSERT_TRUE(IsExcavatorRotationGuidanceFull());
  EXPECT_TRUE(ReadLiveSoftkeyFacts().m_bExcavatorRotationGuidanceFull);
}

// The focus key steps through the centre on a machine that can focus on both tips (an excavator,
// a towed scraper with GNSS): the running program's facts must say which one that is.
TEST(LiveSoftkeyFactsTest, TheMachinesCentreFocusIsRead) {
  CMachineTestRegistry registry(25);
  RecreateMachine();
  EXPECT_TRUE(ReadLiveSoftkeyFacts().m_bMachineHasCentreFocus);
  registry.SetMachineType(23);
  // The machine object has to be made again after the type has changed, so that the facts describe
  // the new one: type 25 has the centre focus and type 23 does not.
  RecreateMachine();
  EXPECT_FALSE(ReadLiveSoftkeyFacts().m_bMachineHasCentreFocus);
}

// The keys that operators may not use are labelled red in manager mode: each key by its own
// option, the positioning key by the option of its mast sensor.
TEST_F(RunScreenDisplayManagerTest, KeysOfOptionsTheOperatorHasNotGotAreRed) {
  // The mast sensor decides which option the positioning key depends on: 139 for sensor 2 and 119
  // for sensor 3.
  struct Case {
    int mast;
    int option;  // of the positioning key at position 5
  } cases[] = {{2, 139}, {3, 119}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mast);
    SSoftkeyFacts facts = Dozer3D();
    facts.m_nMastSensorType = c.mast;
    facts.m_bOptionRestriction = true;
    // Selects every option and then takes away two, that of the positioning key and 95. A key that
    // turns red must therefore have looked at its own option, and the vertical offset key stays
    // black as a check.
    facts.m_selectedOptions.set();
    facts.m_selectedOptions.reset(static_cast<size_t>(c.option));
    facts.m_selectedOptions.reset(95);
    Make(facts);
    ASSERT_NE(m_manager->GetShownKey(5), nullptr);
    EXPECT_EQ(m_manager->GetShownKey(5)->GetTextColour(), RGB(255, 0, 0));
    EXPECT_EQ(m_manager->GetShownKey(2)->GetTextColour(), RGB(255, 0, 0));  // horizontal offset, 95
    EXPECT_EQ(m_manager->GetShownKey(3)->GetTextColour(), RGB(0, 0, 0));    // vertical offset, 96
    // Gives the one option back in the host; after the refresh the key must be black, so the
    // colour is worked out each time and does not stick.
    m_services->m_facts.m_selectedOptions.set(static_cast<size_t>(c.option));
    m_manager->RefreshSoftkeys();
    EXPECT_EQ(m_manager->GetShownKey(5)->GetTextColour(), RGB(0, 0, 0));
  }
}

}  // namespace
