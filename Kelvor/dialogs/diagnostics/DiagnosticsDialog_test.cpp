// The diagnostics main dialog headless over the test's device records and machine settings: the
// Required and Not Required sections, the devices that are never or only once listed, the
// stand-in rows of devices missing for the sensor combination, Recheck and its lock-out, and the
// one-dialog guard.

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/UniqueIdKinds.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/framework/Request.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/MachineSections.h"

namespace diagnostics {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CDiagnosticsDialog;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
constexpr int k3DSystemType = 2;
constexpr DWORD_PTR kHeader = Dialog::kHeaderTag;

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }

struct SRow {
  std::string text;  // the first column
  DWORD_PTR data;
  bool operator==(const SRow&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SRow& row) {
  return out << "{" << row.text << ", " << row.data << "}";
}

std::vector<SRow> Rows() {
  std::vector<SRow> rows;
  CListBox& list = Front()->GetList();
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetText(i, text);
    const std::string line(text);
    std::string first = line.substr(0, line.find('\t'));
    // Header texts are cut to their column: "---Required", "---Not Required".
    if (list.GetItemData(i) == kHeader) first = first.substr(0, first.find(" -"));
    rows.push_back({first, list.GetItemData(i)});
  }
  return rows;
}
std::string Line(int row) {
  CString text;
  Front()->GetList().GetText(row, text);
  return std::string(text);
}

std::shared_ptr<CDeviceHandlerConnectionInfo> Info(int kind, const std::string& name, int expectation, int state) {
  auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
  info->m_nSystemDevice = kind;
  info->m_strSystemDeviceName = name;
  info->m_nExpectation = expectation;
  info->m_nConnectionState = state;
  info->m_strStatusText = state == 3 ? "Connected" : "Not Found";
  return info;
}

CDeviceSet Devices(std::initializer_list<std::pair<int, int>> codeAndKind) {
  CDeviceSet set;
  for (auto [code, kind] : codeAndKind) set.Insert(CDeviceEntry(code, 0, 65536 * kind, kind));
  return set;
}

class DiagnosticsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMachineDeviceServices(m_records); }
  void TearDown() override { SetMachineDeviceServices(nullptr); }

  void Machine(int type, int systemType, const CDeviceSet& used, const CDeviceSet& present) {
    m_registry.SetMachineType(type);
    SetMachineDeviceServices(m_records);
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, systemType);
    WriteDeviceSet(ESection::eMachineApplication, regid::MachineApplication::UsedDevices, used, eLogNever);
    WriteDeviceSet(ESection::eMachineApplication, regid::MachineApplication::PresentDevices, present, eLogNever);
  }
  void Record(std::shared_ptr<CDeviceHandlerConnectionInfo> info) {
    m_records->m_records[info->m_nSystemDevice] = info;
  }

  static CScriptStep Opened(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            std::move(act)};
  }
  void Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    {
      Dialog dialog(m_screen.GetWindow());
      EXPECT_TRUE(Dialog::IsOpen());
      dialog.DoModal();
    }
    EXPECT_FALSE(Dialog::IsOpen());
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
  }

  ui::testing::CToolkitScreen m_screen{2};
  CMachineTestRegistry m_registry{24};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<sensors::testing::CDeviceRecords> m_records = std::make_shared<sensors::testing::CDeviceRecords>();
};

// A 3D grader lists every handler that has something to say, then the present devices no
// configuration uses. Device 75 never shows, 84 and 95 never as not required; a device that
// expects to be seen only once found is left out until then.
TEST_F(DiagnosticsDialogTest, A3DMachineListsItsHandlersThenThePresentDevicesItDoesNotUse) {
  Machine(24, k3DSystemType, Devices({{1, 3}, {2, 8}}),
          Devices({{1, 3}, {2, 8}, {7, 31}, {9, 84}, {10, 95}, {11, 60}}));
  Record(Info(3, "GNSS Receiver", 2, 3));
  Record(Info(8, "Radio", 1, 0));  // expects to be found first
  Record(Info(75, "Hidden", 2, 3));
  Record(Info(60, "Lightbar", 2, 3));  // has a handler: listed as required, not again below
  Run({Opened([&] {
    EXPECT_EQ(Rows(), (std::vector<SRow>{{"---Required", kHeader},
                                         {"GNSS Receiver", 3},
                                         {"Lightbar", 60},
                                         {"---Not Required", kHeader},
                                         {GetUniqueIdName(31, 0), 31}}));
    EXPECT_NE(Line(4).find("Connected"), std::string::npos) << Line(4);
    // The unknown device's row is its own: it never takes a header's place.
    for (int pass = 0; pass < 2; ++pass) {
      (new CMessage<CDeviceHandlerConnectionInfo>(
           std::shared_ptr<const CDeviceHandlerConnectionInfo>(Info(95, "Unknown UniqueID", 2, 3))))
          ->Publish();
      ASSERT_TRUE(Pump([] { return Rows().size() == 6; }));
    }
    EXPECT_EQ(Rows()[0].text, "---Required");
    EXPECT_EQ(Rows()[3], (SRow{"Unknown UniqueID", 95}));
    EXPECT_EQ(Rows()[4].text, "---Not Required");
    // A device found later moves from its stand-in to its own row.
    (new CMessage<CDeviceHandlerConnectionInfo>(
         std::shared_ptr<const CDeviceHandlerConnectionInfo>(Info(8, "Radio", 1, 3))))
        ->Publish();
    ASSERT_TRUE(Pump([] { return Rows().size() == 7; }));
    EXPECT_EQ(Rows()[4], (SRow{"Radio", 8}));
    CModalScript::Key(VK_ESCAPE);
  })});
}

// The main window hears that the dialog is open (event 78 with 1) and closed (78 with 0); a
// second opener finds it open meanwhile. Without present unused devices there is no Not Required
// header.
TEST_F(DiagnosticsDialogTest, TheDialogAnnouncesItsOpeningAndClosing) {
  Machine(24, k3DSystemType, Devices({{1, 3}}), Devices({{1, 3}}));
  Record(Info(3, "GNSS Receiver", 2, 3));
  CPublishedMessages<CUIEvent> events;
  Run({Opened([&] {
    EXPECT_TRUE(Dialog::IsOpen());
    EXPECT_EQ(Rows(), (std::vector<SRow>{{"---Required", kHeader}, {"GNSS Receiver", 3}}));
    CModalScript::Key(VK_ESCAPE);
  })});
  std::vector<std::pair<unsigned int, unsigned int>> announced;
  for (const auto& event : events.All())
    if (static_cast<unsigned int>(event->GetEvent()) == 78) announced.push_back({78u, event->GetParam()});
  EXPECT_EQ(announced, (std::vector<std::pair<unsigned int, unsigned int>>{{78u, 1u}, {78u, 0u}}));
}

// With no not-required device the header goes again; a bucket whose tilt is not on the hitch
// or the bucket puts its tilt sensor at the very end, once.
TEST_F(DiagnosticsDialogTest, TheBucketTiltSensorOfARigidBucketComesLastAndOnce) {
  Machine(25, k3DSystemType, Devices({{1, 3}}), Devices({{1, 3}}));
  Record(Info(3, "GNSS Receiver", 2, 3));
  Record(Info(42, "Bucket Tilt", 2, 3));
  Run({Opened([&] {
    const std::vector<SRow> expected{
        {"---Required", kHeader}, {"GNSS Receiver", 3}, {"---Not Required", kHeader}, {"Bucket Tilt", 42}};
    EXPECT_EQ(Rows(), expected);
    // A sensors-changed event rebuilds the lower section the same way.
    (new CMessage<CUIEvent>(
         std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(Dialog::kSensorsChangedEvent), 0})))
        ->Publish();
    ASSERT_TRUE(Pump([] { return true; }));
    EXPECT_EQ(Rows(), expected);
    CModalScript::Key(VK_ESCAPE);
  })});
  m_records->m_records.erase(42);
  Run({Opened([&] {
    EXPECT_EQ(Rows(), (std::vector<SRow>{{"---Required", kHeader}, {"GNSS Receiver", 3}}));
    CModalScript::Key(VK_ESCAPE);
  })});
}

// Recheck asks once within its lock-out, shows the devices by name until they report again and
// sends nothing else: no request of any kind leaves the screen.
TEST_F(DiagnosticsDialogTest, RecheckRestartsDetectionOnceWithinItsLockout) {
  Machine(24, k3DSystemType, Devices({{1, 3}}), Devices({{1, 3}}));
  Record(Info(3, "GNSS Receiver", 2, 3));
  CPublishedMessages<CManualRestart> restarts;
  CPublishedMessages<CConfigurationChange> changes;
  CPublishedMessages<CRequest> requests;
  CPublishedMessages<CUIEvent> events;
  Run({Opened([&] {
         EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Recheck");
         CModalScript::Key(VK_F6);
         CModalScript::Key(VK_F6);
         EXPECT_EQ(restarts.Count(), 1u);
         EXPECT_EQ(Line(1), "GNSS Receiver");
         ASSERT_TRUE(m_timers.WaitForScheduled(1));
         m_timers.Advance(3400);
         CModalScript::Key(VK_F6);
         EXPECT_EQ(restarts.Count(), 1u);
         m_timers.Advance(200);
       }),
       {"the lock-out is over", [] { return !Front()->IsRecheckPending(); },
        [&] {
          CModalScript::Key(VK_F6);
          EXPECT_EQ(restarts.Count(), 2u);
          CModalScript::Key(VK_ESCAPE);
        }}});
  EXPECT_EQ(restarts.Count(), 2u);
  ASSERT_EQ(changes.Count(), 2u);
  EXPECT_EQ(static_cast<unsigned>(changes.All()[0]->GetEvent()), Dialog::kRecheckChange);
  EXPECT_EQ(requests.Count(), 0u);
  // The main window hears of the dialog opening and closing.
  ASSERT_EQ(events.Count(), 2u);
  EXPECT_EQ(events.All()[0]->GetParam(), 1u);
  EXPECT_EQ(events.All()[1]->GetParam(), 0u);
}

// A 2D dozer whose present devices do not carry its sensor combination shows the devices it
// lacks as "Not Found".
TEST_F(DiagnosticsDialogTest, AMissingCombinationShowsItsDevicesNotFound) {
  Machine(23, 25, Devices({{30, 30}}), Devices({{30, 30}, {5, 52}}));
  Run({Opened([&] {
    const std::vector<SRow> rows = Rows();
    ASSERT_GE(rows.size(), 3u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows.back().data, 52u);
    EXPECT_NE(Line(static_cast<int>(rows.size()) - 1).find("Not Found"), std::string::npos);
    CModalScript::Key(VK_ESCAPE);
  })});
}

// The encoder test runs each time the dialog opens on an excavator, and on no other machine.
TEST_F(DiagnosticsDialogTest, TheEncoderTestRunsWhenTheDialogOpensOnAnExcavator) {
  int runs = 0;
  SDiagnosticsScreens screens;
  screens.m_encoderTest = [&](CWnd*) { ++runs; };
  SetDiagnosticsScreens(std::move(screens));
  for (const auto& [type, expected] : {std::pair{25, 1}, std::pair{24, 0}, std::pair{23, 0}}) {
    SCOPED_TRACE(type);
    runs = 0;
    Machine(type, 25, Devices({}), Devices({}));
    Run({Opened([&] { CModalScript::Key(VK_ESCAPE); })});
    EXPECT_EQ(runs, expected);
  }
  runs = 0;
  Machine(25, 25, Devices({}), Devices({}));
  for (int opening = 0; opening < 2; ++opening) Run({Opened([&] { CModalScript::Key(VK_ESCAPE); })});
  EXPECT_EQ(runs, 2) << "at every opening";
  SetDiagnosticsScreens({});
}

// Both sections on both screen sizes; versions and states come from the handlers' records.
TEST(DiagnosticsDialogScreensTest, TheDeviceListOnBothScreens) {
  for (const auto& [boxType, file] :
       {std::pair{2, "device_list_480x272.png"}, std::pair{3, "device_list_800x480.png"}}) {
    ui::testing::CToolkitScreen screen{boxType};
    CMachineTestRegistry registry(24);
    design::testing::CProgramResources resources;
    ui::testing::CDrivenWindowTimers timers;
    auto records = std::make_shared<sensors::testing::CDeviceRecords>();
    SetMachineDeviceServices(records);
    registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, k3DSystemType);
    registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
    WriteDeviceSet(ESection::eMachineApplication, regid::MachineApplication::UsedDevices, Devices({{1, 1}, {2, 2}}),
                   eLogNever);
    WriteDeviceSet(ESection::eMachineApplication, regid::MachineApplication::PresentDevices,
                   Devices({{1, 1}, {2, 2}, {7, 30}, {8, 60}}), eLogNever);
    for (auto info : {Info(1, "KJ205 - Left", 2, 3), Info(2, "KJ205 - Right", 2, 3), Info(49, "UW755 - Left", 2, 0)}) {
      info->m_softwareVersions.m_application = CSoftwareVersion(7, 2, 31);
      records->m_records[info->m_nSystemDevice] = info;
    }
    CModalScript script({{"open", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
                          [&, file = file] {
                            ui::testing::PumpThroughChain();
                            CModalScript::Paint();
                            host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                                   "/dialogs/diagnostics/" + file);
                            host::testing::ExpectNoCutTextOnScreen();  // the header rows' dashes end inside
                            CModalScript::Key(VK_ESCAPE);
                          }}});
    {
      Dialog dialog(screen.GetWindow());
      dialog.DoModal();
    }
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    SetMachineDeviceServices(nullptr);
  }
}

TEST(DiagnosticsTextsTest, DeviceTextsLoseTheirControlCharacters) {
  EXPECT_EQ(CleanColumnText("Ra\tdio\x01\x7F 2"), "Radio 2");
  EXPECT_EQ(CleanColumnText("V1.2"), "V1.2");
}

}  // namespace
}  // namespace diagnostics
