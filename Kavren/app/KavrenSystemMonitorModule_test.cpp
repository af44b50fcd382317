/*
 * Plays both sides of the monitor's snapshot by hand. A notification of kind kSnapshotKind makes
 * the module publish a device-list request, which the fixture captures; the test then either hands
 * back a response bearing that request's id or moves the driven clock to the deadline.
 * ProcessMessage and OnPeriodicCheck are called directly, so each step happens exactly where the
 * test puts it. IsWaitingForDevices shows the state in between, and the files under the temporary
 * root show the result.
 */
#include "Kavren/app/KavrenSystemMonitorModule.h"

#include <gtest/gtest.h>

#include <memory>

#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

class CTestMonitor final : public CKavrenSystemMonitorModule {
 public:
  // The root folder "\\" puts the output in SystemSnap directly under the temporary root, where
  // Diagnostics() reads it.
  CTestMonitor() : CKavrenSystemMonitorModule(nullptr, "\\", nullptr, Hooks()) {}
  // Ends the thread while the object is still a whole CTestMonitor; once this body is left,
  // virtual calls no longer reach its overrides.
  ~CTestMonitor() override { EndThreadBeforeDestruction(); }

  static CKavrenSystemMonitorHooks Hooks() {
    CKavrenSystemMonitorHooks hooks;
    hooks.m_manufacturerName = [] { return std::string("Quenrix"); };
    // Minutes, while the file shows hours: 90 / 60 gives the "Guidance Hours: 1.5" expected below.
    hooks.m_guidanceMinutes = [] { return 90.0; };
    // Minute and second stay as CDiagnosticsFacts starts them; the expected time 12:00:00 relies
    // on both being zero.
    hooks.m_now = [](CDiagnosticsFacts* f) {
      f->m_nYear = 2026;
      f->m_nMonth = 12;
      f->m_nDay = 29;
      f->m_nHour = 12;
    };
    return hooks;
  }
};

class KavrenSystemMonitorTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_pStore = std::make_unique<store::CAppSettings>();
    // The keys must be declared in the store before the values below can be set through them.
    DeclareKeys(*m_pStore);
    GetPavingKeys().MachineType.SetValue(ePaver, nullptr);
    GetPavingKeys().MachineName.SetValue("Paver 7", nullptr);
    MakeFolder("SystemSnap");
  }
  void TearDown() override {
    ReleasePavingKeys(*m_pStore);
    CTempRootTest::TearDown();
  }
  static std::shared_ptr<const CTrackedNotificationMessageData> Snapshot() {
    return std::make_shared<const CTrackedNotificationMessageData>(CKavrenSystemMonitorModule::kSnapshotKind, 0);
  }
  std::string Diagnostics() const { return ReadHost("SystemSnap/Diagnostics.txt"); }

  CDrivenTickClock m_clock;
  CTraceCapture m_trace;
  std::unique_ptr<store::CAppSettings> m_pStore;
  CPublishedMessages<CRequest> m_requests;
};

TEST_F(KavrenSystemMonitorTest, TheDeviceListAnswerWritesTheFileWithItsDevices) {
  CTestMonitor monitor;
  monitor.ProcessMessage(Snapshot());
  ASSERT_EQ(m_requests.Count(), 1u);
  EXPECT_EQ(m_requests.Last()->GetType(), CDeviceListResponse::kRequestKind);
  EXPECT_TRUE(monitor.IsWaitingForDevices());
  EXPECT_FALSE(Exists("SystemSnap/Diagnostics.txt"));

  // An answer with a foreign id must leave the wait running, since other requests' responses can
  // reach the same handler.
  monitor.ProcessMessage(std::make_shared<const CResponse>(m_requests.Last()->GetId() + 100, 0));  // not ours
  EXPECT_TRUE(monitor.IsWaitingForDevices());
  auto answer = std::make_shared<CDeviceListResponse>(m_requests.Last()->GetId(), 0);
  answer->m_devices.push_back({"Screed Slope Sensor", true, false, "Connected", "1.02", ""});
  // Passed as a plain CResponse, so the module itself has to recognise the device list behind the
  // base pointer.
  monitor.ProcessMessage(std::shared_ptr<const CResponse>(answer));
  EXPECT_FALSE(monitor.IsWaitingForDevices());
  EXPECT_TRUE(m_trace.Contains("SystemMonitorModule: Got a DeviceList response: 0"));
  const std::string text = Diagnostics();
  EXPECT_NE(text.find("Kavren Diagnostics file created on Dec 29, 2026 at 12:00:00.\r\n"), std::string::npos);
  EXPECT_NE(text.find("Guidance Hours: 1.5\r\n"), std::string::npos);
  EXPECT_NE(text.find("Machine Name = Paver 7\r\n"), std::string::npos);
  EXPECT_NE(text.find("Screed Slope Sensor, Status = Connected, Application Firmware = 1.02\r\n"), std::string::npos);
  EXPECT_TRUE(Exists("SystemSnap/ProgramLog.txt"));
}

TEST_F(KavrenSystemMonitorTest, WithoutAnAnswerTheFileIsWrittenAtTheDeadlineAndAnUnhandledRequestEndsTheWait) {
  CTestMonitor monitor;
  monitor.ProcessMessage(Snapshot());
  // One tick short of the limit, at 4999 ms, the wait must still hold; the next tick makes 5000
  // and ends it.
  m_clock.Advance(CKavrenSystemMonitorModule::kDeviceListWaitMs - 1);
  monitor.OnPeriodicCheck();
  EXPECT_TRUE(monitor.IsWaitingForDevices());
  m_clock.Advance(1);
  monitor.OnPeriodicCheck();
  EXPECT_FALSE(monitor.IsWaitingForDevices());
  EXPECT_NE(Diagnostics().find("Lightbars = Disabled\r\n"), std::string::npos);
  // With no answer the file is still written, but names no device.
  EXPECT_EQ(Diagnostics().find("Screed"), std::string::npos);

  // A finished snapshot leaves the module ready for another, whose new request is now the last one
  // captured.
  monitor.ProcessMessage(Snapshot());
  monitor.ProcessMessage(
      std::make_shared<const CResponse>(m_requests.Last()->GetId(), CKavrenSystemMonitorModule::kNotHandled));
  EXPECT_TRUE(m_trace.Contains("SystemMonitorModule: DeviceList request was not handled"));
  EXPECT_FALSE(monitor.IsWaitingForDevices());
}

}  // namespace
}  // namespace kavren
