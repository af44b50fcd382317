/*
 * Drives the system monitor's handlers and passes directly on the test's own thread, with time
 * supplied by a clock that the test advances. Recording hooks answer for the receivers and write
 * small settings files, so both the order of the calls and the resulting snapshot can be checked.
 * A snapshot goes from its notification through the wait for the receivers, if there are any, to
 * the written files, and one test follows it into the finished archive. Other tests cover the
 * CPU-usage periods, the operating mode, the card LED and folder, and the terrain log thread.
 */
#include "Kelvor/app/KelvorSystemMonitorModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>

#include "Kelvor/app/testing/SystemSnapArchive.h"
#include "Kelvor/extras/TerrainLoggingThread.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/testing/StorageCardActivities.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/threads/ThreadedWorker.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "ShellLib/ScreenSnapSaver.h"
#include "ShellLib/SystemSnap.h"
#include "ShellLib/testing/FixedSnapSaver.h"
#include "ShellLib/testing/SystemSnapTest.h"
#include "host/file/File.h"
#include "host/file/SystemRoot.h"
#include "host/testing/Eventually.h"
#include "settings/RegKey.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

using host::testing::Eventually;

// False means the file could not be created, for instance because its folder is missing:
// CreateFile makes no folders. CREATE_ALWAYS replaces what an earlier snapshot left under the same
// name.
bool WriteText(const std::string& path, const std::string& text) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return true;
}

// Hooks that write small stand-ins of the settings files.
CKelvorSystemMonitorHooks FileHooks(int receivers, std::vector<std::string>* calls) {
  // The lambdas keep the pointer to the call list, so the list must outlive the monitor that owns
  // these hooks.
  CKelvorSystemMonitorHooks hooks;
  hooks.m_gnssReceiverCount = [receivers] { return receivers; };
  // A reply counts only when it carries this identifier, 77, which is the same for each request.
  hooks.m_sendGpsErrorLogRequest = [calls] {
    calls->push_back("request");
    return DWORD{77};
  };
  hooks.m_backupSettings = [calls] { calls->push_back("backup"); };
  // The recorded word shows which form was asked for; the text written shows which file it ended
  // up in.
  hooks.m_saveConfigurationFile = [calls](const std::string& path, bool operatorSettings) {
    calls->push_back(operatorSettings ? "operator" : "machine");
    return WriteText(path, operatorSettings ? "operator settings" : "machine settings");
  };
  hooks.m_exportSettingsXml = [calls](const std::string& path) {
    calls->push_back("xml");
    return WriteText(path, "<Settings/>");
  };
  // Not recorded, so the call lists below hold just the request, the backup and the three exports.
  hooks.m_diagnosticsText = [] { return std::string("diagnostics"); };
  return hooks;
}

class CTestKelvorMonitor : public CKelvorSystemMonitorModule {
 public:
  CTestKelvorMonitor(int receivers, std::vector<std::string>* calls)
      : CKelvorSystemMonitorModule(nullptr, "\\", nullptr, FileHooks(receivers, calls)) {}
  // Ends the thread while the object is still whole. Once the base destructors run, a virtual call
  // from the thread would no longer reach the derived class.
  ~CTestKelvorMonitor() override { EndThreadBeforeDestruction(); }
};

class SystemSnapshot : public CSystemSnapTest {
 protected:
  // A snapshot notification to hand straight to the monitor, for tests that need neither the
  // picture nor the bus.
  std::shared_ptr<const SystemSnap::CSystemSnapTrackedNotification> Notification() {
    return std::make_shared<const SystemSnap::CSystemSnapTrackedNotification>("snap.zsnap", "\\Card");
  }

  // A fixture member, so it outlives the monitors in the test bodies whose hooks write to it.
  std::vector<std::string> m_calls;
};

TEST_F(SystemSnapshot, GathersTheDiagnosticsFilesAndCompressesThemIntoAnArchiveZlibReads) {
  CModuleLists lists;
  auto worker = std::make_shared<CThreadedWorker>(lists.GetStartEvent());
  ASSERT_TRUE(lists.AddModule(worker, CModuleLists::kNormalModules));
  lists.StartThreads();
  // Made before the snapshot starts, so that its completion cannot be missed.
  CSystemSnapCompletionListener completion;

  CTestKelvorMonitor monitor(0, &m_calls);
  // Subscribing by hand instead of through OnSubscribe gives the monitor this one message type,
  // and the test takes it from the queue itself.
  SubscribeToMessage<CTrackedNotificationMessageData>(&monitor);
  for (const char* line : {"first line\r\n", "second line\r\n"})
    monitor.ProcessMessage(std::make_shared<const CProgramLogEntry>(line, true));

  CFixedSnapSaver saver;
  CNoWindowsOwner screen;
  // The picture is saved first; the notification that follows it is what the subscription above
  // queues for the monitor.
  ASSERT_EQ(saver.Save(screen, "", "", "Dozer", "\\Card", true, 0), CScreenSnapSaver::kSaved);
  ASSERT_TRUE(monitor.ProcessNextMessage());  // the snapshot notification: answered in this one call
  EXPECT_FALSE(monitor.IsGpsRequestPending());

  // The archive is finished some time after the monitor's call has returned, so the test waits for
  // the completion before it looks at the folder or the archive.
  ASSERT_TRUE(Eventually([&] { return completion.GetQueueLength() > 0; }));
  EXPECT_FALSE(Exists("SystemSnap"));
  // No "request" is in the list: without receivers there is nothing to ask for. The backup comes
  // before the exports.
  EXPECT_EQ(m_calls, (std::vector<std::string>{"backup", "operator", "machine", "xml"}));
  // The archive takes the picture's name with another extension. The text stops before the
  // duration, which differs from run to run.
  EXPECT_TRUE(m_trace.Contains("- Compressed \\SystemSnap to 20261219_050403.zsnap, took "));

  const std::map<std::string, std::string> files = ReadSystemSnapArchive(ReadHost("Card/20261219_050403.zsnap"));
  // The map is ordered by name, so the comparison does not depend on the order of the entries in
  // the archive.
  std::vector<std::string> names;
  for (const auto& [name, content] : files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"20261219_050403.gif", "Diagnostics.txt", "Machine.mch", "Operator.dsp",
                                             "ProgramLog.txt", "Settings.xml"}));
  // The picture is still on the card afterwards, so the snapshot takes a copy of it and does not
  // move it.
  EXPECT_EQ(files.at("20261219_050403.gif"), ReadHost("Card/20261219_050403.gif"));
  EXPECT_EQ(files.at("Operator.dsp"), "operator settings");
  EXPECT_EQ(files.at("Settings.xml"), "<Settings/>");
  EXPECT_EQ(files.at("Diagnostics.txt"), "diagnostics");
  // The two entries are joined as they came, each with its own line end and nothing added between
  // them.
  EXPECT_EQ(files.at("ProgramLog.txt"), "first line\r\nsecond line\r\n");

  UnsubscribeFromMessage<CTrackedNotificationMessageData>(&monitor);
  EXPECT_TRUE(worker->Die(1000));
}

TEST_F(SystemSnapshot, WaitsForTheReceiversUntilTheyAnswerOrTimeOut) {
  CTestKelvorMonitor monitor(2, &m_calls);
  // No screen saver runs in this test, so the folder that the hooks' files go into has to be made
  // here.
  MakeFolder("SystemSnap");

  // The conversion to the base pointer selects the overload for tracked notifications; the monitor
  // has to recognise the snapshot from the object itself.
  monitor.ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData>(Notification()));
  EXPECT_EQ(m_calls.front(), "request");
  EXPECT_TRUE(monitor.IsGpsRequestPending());
  EXPECT_EQ(monitor.GetExpectedGpsReplies(), 2);
  // The program log is written only after the wait, so the missing file shows that the snapshot
  // has not been finished early.
  EXPECT_FALSE(Exists("SystemSnap/ProgramLog.txt"));

  monitor.OnGpsErrorLogResponse(12, 0);  // another request's answer
  monitor.OnGpsErrorLogResponse(77, 0);
  EXPECT_TRUE(m_trace.Contains("- SystemMonitorModule: Got a GPS error log response: 0"));
  // Identifier 12 left the count at 2 and 77 took it to 1, so one receiver is still awaited.
  EXPECT_EQ(monitor.GetExpectedGpsReplies(), 1);

  // The limit kGpsReplyTimeoutMs is 3001: after 3000 ms the request is still pending, and one more
  // millisecond ends it. The elapsed time is noticed in a pass, so each advance is followed by
  // one.
  m_clock.Advance(3000);
  monitor.OnPeriodicCheck();
  EXPECT_TRUE(monitor.IsGpsRequestPending());
  m_clock.Advance(1);
  monitor.OnPeriodicCheck();
  EXPECT_FALSE(monitor.IsGpsRequestPending());
  EXPECT_TRUE(
      m_trace.Contains("ERROR - SystemMonitorModule Didn't get all the expected replies to the GPS error log request"));
  // A missing answer does not cost the snapshot: its files are written when the wait runs out.
  EXPECT_TRUE(Exists("SystemSnap/ProgramLog.txt"));
  EXPECT_TRUE(Exists("SystemSnap/Diagnostics.txt"));

  // An unhandled request ends the wait at once, though two answers were expected.
  monitor.ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData>(Notification()));
  monitor.OnGpsErrorLogResponse(77, CKelvorSystemMonitorModule::kRequestNotHandled);
  EXPECT_TRUE(m_trace.Contains("- SystemMonitorModule: GPS error log request was not handled"));
  EXPECT_FALSE(monitor.IsGpsRequestPending());
}

TEST_F(SystemSnapshot, OtherNotificationsAreAnsweredAtOnce) {
  CTestKelvorMonitor monitor(2, &m_calls);
  // Two receivers are configured, so a snapshot would have recorded a request; the empty list
  // shows that a plain notification starts no part of one.
  monitor.ProcessMessage(std::make_shared<const CTrackedNotificationMessageData>(2, 0));
  EXPECT_TRUE(m_calls.empty());
  EXPECT_FALSE(monitor.IsGpsRequestPending());
}

TEST(KelvorSystemMonitor, CpuUsageSettingsApplyAtCreationAndOnChange76Only) {
  CTemporaryHive hive;
  CDrivenTickClock clock;
  CRegistry registry;
  registry.BuildSections(40, false);
  registry.ValidateEntries(false);
  // The registry must be in place before a monitor is made, because the constructor reads the
  // CPU-usage settings.
  SetApplicationRegistry(&registry);
  CKelvorRegKey* key = registry.GetCommonApplicationRegKey();
  ASSERT_NE(key, nullptr);

  {
    std::vector<std::string> calls;
    CTestKelvorMonitor defaults(0, &calls);
    EXPECT_EQ(defaults.GetReportPeriod(), 0u);
    EXPECT_EQ(defaults.GetLogPeriod(), 600u);
    EXPECT_EQ(defaults.GetFramePeriod(), 0u);
  }

  key->SetBool(regid::CommonApplication::CPUUsageReporting, true, 0);
  key->SetULong(regid::CommonApplication::CPUUsageFramePeriod, 5, 0);
  std::vector<std::string> calls;
  CTestKelvorMonitor monitor(0, &calls);
  // Switching reporting on takes the report period from 0 to 10. Small settings are raised: a
  // frame period of 5 becomes 10 here, and a log period of 10 becomes 20 below.
  EXPECT_EQ(monitor.GetReportPeriod(), 10u);
  EXPECT_EQ(monitor.GetFramePeriod(), 10u);

  key->SetULong(regid::CommonApplication::CPUUsageLogPeriod, 10, 0);
  auto change = [](int code) {
    return MakePooled<const CConfigurationChangeMessage>(
        CConfigurationChangeMessage{static_cast<EConfigurationChange>(code), 0u});
  };
  // The setting already holds 10, but code 75 does not make the monitor read it, so the log period
  // stays 600 until code 76 arrives.
  monitor.ProcessMessage(change(75));
  EXPECT_EQ(monitor.GetLogPeriod(), 600u);
  monitor.ProcessMessage(change(CKelvorSystemMonitorModule::kCpuUsageSettingsChanged));
  EXPECT_EQ(monitor.GetLogPeriod(), 20u);
  // Withdrawn before the local registry is destroyed, so that the accessor is not left with a
  // dangling pointer.
  SetApplicationRegistry(nullptr);
}

// Controls state answers by kind, as the controls state manager gives them.
class CControlsStateServices : public CMachineDeviceServices {
 public:
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindConnectionRecord(int) override { return nullptr; }
  void CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>*) override {}
  // A kind that the test has not set answers 0, because the map's operator[] inserts a zero.
  unsigned int GetControlsState(int kind) override { return m_states[kind]; }
  bool IsControlsEngaged() override { return false; }
  void SetControlsInhibitFlags(unsigned int, bool, int) override {}
  void ReportDeviceStatusToControls(int) override {}
  void SelectControlMode(int, unsigned int, const std::vector<BYTE>&) override {}
  void ResumeNormalControl() override {}

  // Public so that the test can change one answer between queries while the services stay
  // installed.
  std::map<int, unsigned int> m_states;
};

TEST(KelvorSystemMonitor, OperatingModeFollowsTheControlsState) {
  CMachineTestRegistry registry(23);
  // The configuration allows no automatic control: indicate only, whatever the controls say.
  auto services = std::make_shared<CControlsStateServices>();
  services->m_states = {{0, 5}, {3, 1}, {4, 1}};
  SetMachineDeviceServices(services);
  EXPECT_EQ(QueryOperatingMode(), 3);

  // The changes add up from here. Autos allowed with kinds 0, 3 and 4 at 5, 1 and 1 gives mode 0;
  // kind 3 at 2 gives 1; kind 4 at 0 gives 2; kind 0 at 0 gives 3, although autos are still
  // allowed.
  registry.Set(ESection::eMachineApplication, regid::MachineApplication::ConfigAllowsAutos, true);
  EXPECT_EQ(QueryOperatingMode(), 0);
  services->m_states[3] = 2;
  EXPECT_EQ(QueryOperatingMode(), 1);
  services->m_states[4] = 0;
  EXPECT_EQ(QueryOperatingMode(), 2);
  services->m_states[0] = 0;
  EXPECT_EQ(QueryOperatingMode(), 3);
  SetMachineDeviceServices(nullptr);
}

// A monitor whose card is the program's root folder "\Kelvor" below a system root in the test's
// folder, the card there at the start; the old root comes back at the end.
class KelvorSystemMonitorCard : public ::testing::Test {
 protected:
  KelvorSystemMonitorCard() : m_strSavedRoot(host::GetSystemRoot()) {
    // The members, the monitor included, are already constructed at this point. The new root has
    // to be set before the first pass, which looks for the card's folder below it.
    host::SetSystemRoot(m_registry.Folder());
    std::filesystem::create_directories(m_strCard);
  }
  ~KelvorSystemMonitorCard() override {
    // The thread ends before the old root returns, so no pass can look for the card under the
    // wrong root.
    m_monitor.EndThreadBeforeDestruction();
    host::SetSystemRoot(m_strSavedRoot);
  }

  // The order of the members matters: the card's path is built from this registry's folder, and
  // the monitor, declared last, reads its settings when it is constructed.
  CMachineTestRegistry m_registry{23};
  std::string m_strSavedRoot;
  const std::string m_strCard = m_registry.Folder() + "/Kelvor";
  CKelvorSystemMonitorModule m_monitor{nullptr, "\\Kelvor", nullptr, CKelvorSystemMonitorHooks{}};
};

// The card LED follows the announcements and blinks for a flashing source once a pass, only while
// the card's folder is there.
TEST_F(KelvorSystemMonitorCard, CardLedBlinksOnItsPassesWhileTheCardFolderExists) {
  // Event 3 starts and 4 ends the activity of source 10. The LED lights at once, without waiting
  // for a pass, and the two passes then take it off and on again.
  m_monitor.AnnounceCardActivity(3, 10);
  EXPECT_TRUE(m_monitor.IsCardLedOn());
  m_monitor.OnPeriodicCheck();
  EXPECT_FALSE(m_monitor.IsCardLedOn());
  m_monitor.OnPeriodicCheck();
  EXPECT_TRUE(m_monitor.IsCardLedOn());
  // The folder goes while the LED is lit, so a further blink would show as off. The end of the
  // activity still switches the LED off without a folder.
  std::filesystem::remove_all(m_strCard);
  m_monitor.OnPeriodicCheck();
  EXPECT_TRUE(m_monitor.IsCardLedOn());
  m_monitor.AnnounceCardActivity(4, 10);
  EXPECT_FALSE(m_monitor.IsCardLedOn());
}

// The monitor tells the card's coming and going when a pass finds its folder appeared or gone;
// the first pass only learns whether it is there.
TEST_F(KelvorSystemMonitorCard, TheCardsRemovalAndReturnAreAnnouncedOncePerChange) {
  CStorageCardActivities events;
  // Five passes give two events. This one learns that the card is there and stays silent, the next
  // after the removal announces it, and the repeat says nothing; the return goes the same way.
  m_monitor.OnPeriodicCheck();
  std::filesystem::remove_all(m_strCard);
  m_monitor.OnPeriodicCheck();
  m_monitor.OnPeriodicCheck();
  std::filesystem::create_directories(m_strCard);
  m_monitor.OnPeriodicCheck();
  m_monitor.OnPeriodicCheck();
  EXPECT_EQ(events.Events(),
            (std::vector<std::pair<int, unsigned>>{{eStorageCardRemoved, 0}, {eStorageCardInserted, 0}}));
}

}  // namespace

namespace {

TEST(KelvorSystemMonitor, TerrainLoggingThreadRunsFromTheMonitorsStartToItsEnd) {
  CMachineTestRegistry registry(23);
  CTraceCapture trace;
  CKelvorSystemMonitorHooks hooks;
  hooks.m_makeTerrainLogging = [] {
    return std::make_unique<extras::CTerrainLoggingThread>(nullptr, "/nonexistent-quenrix-data");
  };
  // Making the monitor does not start the recorder. The test calls OnSubscribe and OnUnsubscribe
  // itself, so the monitor needs no running thread of its own.
  CKelvorSystemMonitorModule monitor(nullptr, "", nullptr, std::move(hooks));
  EXPECT_FALSE(monitor.IsTerrainLoggingRunning());
  monitor.OnSubscribe();
  EXPECT_TRUE(monitor.IsTerrainLoggingRunning());
  monitor.OnUnsubscribe();
  EXPECT_FALSE(monitor.IsTerrainLoggingRunning());
  monitor.EndThreadBeforeDestruction();
}

// The LED follows the activities that the program's parts announce on the bus; the card's own
// insertion is no activity.
TEST(KelvorSystemMonitor, TheCardLedFollowsTheActivitiesAnnouncedOnTheBus) {
  CMachineTestRegistry registry(23);
  CKelvorSystemMonitorModule monitor(nullptr, "", nullptr, CKelvorSystemMonitorHooks{});
  monitor.OnSubscribe();
  // Plays the part of the monitor's message loop, handling queued messages until none is left.
  const auto processQueue = [&] {
    while (monitor.ProcessNextMessage()) {
    }
  };
  {
    // The object's lifetime is the activity: its construction announces the start and its
    // destruction the end, hence the inner scope.
    const CStorageCardActivity reading(eCardActivityLinework);
    processQueue();
    EXPECT_TRUE(monitor.IsCardLedOn());
    using Event = CSimpleMessage<EHardwareEvent, unsigned int>;
    (new CMessage<Event>(std::make_shared<const Event>(Event{eStorageCardInserted, eCardActivityLinework})))->Publish();
    // The insertion carries the same source number as the activity, so only the event's kind tells
    // the monitor to leave the LED alone.
    processQueue();
    EXPECT_TRUE(monitor.IsCardLedOn());
  }
  processQueue();
  EXPECT_FALSE(monitor.IsCardLedOn()) << "off when the activity ends";
  monitor.OnUnsubscribe();
  {
    const CStorageCardActivity unheard(eCardActivityLinework);
    processQueue();
    EXPECT_FALSE(monitor.IsCardLedOn()) << "nothing reaches the monitor once it stopped";
  }
  // This test uses the module class itself, so it has to make the call that CTestKelvorMonitor
  // makes in its destructor.
  monitor.EndThreadBeforeDestruction();
}

}  // namespace
