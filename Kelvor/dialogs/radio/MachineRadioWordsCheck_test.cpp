// The machine radio dialog against hand-worked cases: which network-number setting each system
// uses and its limits, the edits following the radio's connection, answers and failures, Esc,
// the serial radio's worker, its port and the "Checking Radio" message.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/radio/testing/MachineRadioDialogTest.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "devices/testing/PtyPair.h"
#include "devices/totalstation/RadioSettingsRequest.h"
#include "host/comm/SerialPort.h"
#include "settings/schema/MachineSections.h"

namespace {

using namespace machine_radio::testing;
using namespace regid;
using ui::testing::BoxTitled;
using ui::testing::ControlText;

bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != 0; }
std::string ShownMessage() {
  std::string text, secondary;
  return CActionMessageWindow::GetTopmostShownTexts(&text, &secondary) ? text : std::string();
}
std::shared_ptr<CDeviceHandlerConnectionInfo> Saying(std::shared_ptr<CDeviceHandlerConnectionInfo> record,
                                                     std::string text) {
  record->m_strStatusText = std::move(text);
  return record;
}

// Reads the box's text and what-to-do line, then answers it with the key.
CScriptStep BoxTexts(const std::string& title, std::string* text, std::string* whatToDo, BYTE key) {
  return BoxTitled(title, [text, whatToDo, key] {
    const CQM_MessageBox& box = *CModalScript::FrontBox();
    *text = box.GetMessageText();
    *whatToDo = box.GetWhatToDoText();
    CModalScript::Key(key);
  });
}

class MachineRadioWordsCheck : public CDrivenMachineRadioTest {
 protected:
  void SetMastSensor(int type) {
    m_registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, type);
    RecreateMachine();
  }
};

// Which network-number setting a radio uses depends on the system: a GNSS system (mast sensor 1)
// the GPS form, any other the QYJ form, with that setting's limits deciding whether the radio's
// value can be shown and OK writing only that setting.
TEST_F(MachineRadioWordsCheck, NetworkNumberSettingFollowsTheSystemKind) {
  const struct {
    int mastSensor;
    int type;
    BYTE network;
    bool shown;
    const CRegEntryID* written;  // null: nothing sent
    const CRegEntryID* untouched;
  } cases[] = {
      {1, 3, 20, true, &Radio::X2400MHzGPSNetworkNumber, &Radio::X2400MHzQYJNetworkNumber},
      {3, 3, 20, false, nullptr, &Radio::X2400MHzQYJNetworkNumber},  // past 12
      {3, 3, 10, true, &Radio::X2400MHzQYJNetworkNumber, &Radio::X2400MHzGPSNetworkNumber},
      {3, 2, 30, true, &Radio::X900MHzQYJNetworkNumber, &Radio::X900MHzGPSNetworkNumber},
      {1, 2, 30, true, &Radio::X900MHzGPSNetworkNumber, &Radio::X900MHzQYJNetworkNumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mast sensor " << c.mastSensor << ", type " << c.type << ", network "
                                      << int(c.network));
    SetMastSensor(c.mastSensor);
    ASSERT_EQ(IsGNSSSystem(), c.mastSensor == 1);
    for (const CRegEntryID* id : {c.written, c.untouched})
      if (id) m_registry.SetByte(ESection::eRadio, *id, 1);
    m_radio->m_records[Dialog::kRadioDevice] = Record(10, 3);
    wizard::testing::KeepLatest<CRadioInfo>(Info(c.type, c.network, 5), 0);
    const size_t before = m_requests.Count();
    bool shown = false;
    std::string text, label, updating;
    std::vector<CScriptStep> steps = {Up([&] {
      Dialog& d = *Front();
      shown = Visible(d.m_hWnd, Dialog::kMainEdit);
      text = ControlText(d.m_hWnd, Dialog::kMainEdit);
      label = ControlText(d.m_hWnd, Dialog::kMainLabel);
      if (!shown) {
        CModalScript::Key(VK_RETURN);  // nothing to send
        if (d.GetPendingRequest()) {
          PublishResponseFor(d.GetPendingRequest()->GetId(), 0);
          return;
        }
        CModalScript::Key(VK_ESCAPE);
        return;
      }
      CModalScript::Key(VK_RETURN);
    })};
    if (c.shown)
      steps.push_back(When(
          "sent", [](Dialog& d) { return d.GetPendingRequest() != nullptr; },
          [&](Dialog& d) {
            updating = ShownMessage();
            PublishResponseFor(d.GetPendingRequest()->GetId(), 0);
          }));
    const INT_PTR result = Run(std::move(steps));
    EXPECT_EQ(shown, c.shown);
    if (!c.shown) {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(m_requests.Count(), before);
      EXPECT_EQ(ReadByte(ESection::eRadio, *c.untouched), 1);
      continue;
    }
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(text, std::to_string(c.network));
    EXPECT_EQ(label, c.type == 2 ? "Network:" : "Channel:");
    EXPECT_EQ(updating, "Updating");
    EXPECT_EQ(ReadByte(ESection::eRadio, *c.written), c.network);
    EXPECT_EQ(ReadByte(ESection::eRadio, *c.untouched), 1);
    ASSERT_EQ(m_requests.Count(), before + 1);
    auto sent = std::dynamic_pointer_cast<const CRadioSettingsRequest>(m_requests.Last());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->GetType(), 18);
    EXPECT_EQ(sent->GetArgument(), 0);
    EXPECT_EQ(sent->GetTimeoutMessage()->GetInterval(), 10000u);
    EXPECT_EQ(sent->m_bNetworkNumber, c.network);
  }
}

// The radio says what it is before the handler says it is connected: the edits wait for the
// connection, follow it away and back, and only device 53's records count.
TEST_F(MachineRadioWordsCheck, EditsFollowTheRadiosConnection) {
  m_radio->m_records[Dialog::kRadioDevice] = Saying(Record(10, 1), "Configuring");
  wizard::testing::KeepLatest<CRadioInfo>(Info(2, 7, 7), 0);
  std::vector<bool> shown;
  std::vector<std::string> status;
  std::string statusLabel;
  const size_t before = m_requests.Count();
  EXPECT_EQ(Run({Up([&] {
                   Dialog& d = *Front();
                   statusLabel = ControlText(d.m_hWnd, Dialog::kStatusLabel);
                   shown.push_back(Visible(d.m_hWnd, Dialog::kMainEdit));
                   status.push_back(ControlText(d.m_hWnd, Dialog::kStatus));
                   CModalScript::Key(VK_RETURN);  // not connected: ignored
                   PublishDeviceHandlerConnectionInfo(*Saying(Record(10, 3, 3), "Other device"));
                   PublishDeviceHandlerConnectionInfo(*Record(10, 3));
                 }),
                 When(
                     "connected", [](Dialog& d) { return d.IsConnected(); },
                     [&](Dialog& d) {
                       shown.push_back(Visible(d.m_hWnd, Dialog::kMainEdit));
                       status.push_back(ControlText(d.m_hWnd, Dialog::kStatus));
                       PublishDeviceHandlerConnectionInfo(*Saying(Record(10, 0, 3), "Other device"));
                       PublishDeviceHandlerConnectionInfo(*Saying(Record(10, 0), "Lost"));
                     }),
                 When(
                     "lost", [](Dialog& d) { return !d.IsConnected(); },
                     [&](Dialog& d) {
                       shown.push_back(Visible(d.m_hWnd, Dialog::kMainEdit));
                       status.push_back(ControlText(d.m_hWnd, Dialog::kStatus));
                       CModalScript::Key(VK_RETURN);  // ignored again
                       CModalScript::Key(VK_ESCAPE);
                     })}),
            IDCANCEL);
  EXPECT_EQ(statusLabel, "Radio Status:");
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(status, (std::vector<std::string>{"Configuring", "Connected", "Lost"}));
  EXPECT_EQ(m_requests.Count(), before);
}

// A radio that is still connecting (type 4 as well as 0) is waited for.
TEST_F(MachineRadioWordsCheck, RadioStillConnectingIsWaitedFor) {
  m_radio->m_records[Dialog::kRadioDevice] = Record(10, 3);
  wizard::testing::KeepLatest<CRadioInfo>(Info(2, 7, 7), 0);
  bool shown = true;
  EXPECT_EQ(Run({Up([] { PublishRadioInfo(Info(4, 7, 7)); }), When(
                                                                  "waiting",
                                                                  [](Dialog& d) {
                                                                    return ControlText(d.m_hWnd, Dialog::kStatus) ==
                                                                           "Waiting for the QYJ Radio to connect ...";
                                                                  },
                                                                  [&](Dialog& d) {
                                                                    shown = Visible(d.m_hWnd, Dialog::kMainEdit) ||
                                                                            Visible(d.m_hWnd, Dialog::kMainLabel);
                                                                    CModalScript::Key(VK_ESCAPE);
                                                                  })}),
            IDCANCEL);
  EXPECT_FALSE(shown);
}

// Only the answer to the request sent counts; a failed answer (4 included, on a CAN radio) is
// told with its own texts and closes the dialog, the setting already written.
TEST_F(MachineRadioWordsCheck, OnlyThePendingAnswerCountsAndAFailureIsTold) {
  SetMastSensor(1);
  m_radio->m_records[Dialog::kRadioDevice] = Record(10, 3);
  wizard::testing::KeepLatest<CRadioInfo>(Info(2, 7, 7), 0);
  std::string text, whatToDo;
  bool stillWaiting = false;
  EXPECT_EQ(Run({Up([] {
                   CModalScript::Key(VK_UP);
                   CModalScript::Key(VK_RETURN);
                 }),
                 When(
                     "sent", [](Dialog& d) { return d.GetPendingRequest() != nullptr; },
                     [](Dialog& d) { PublishResponseFor(d.GetPendingRequest()->GetId() + 1000, 0); }),
                 When(
                     "other answer ignored", [](Dialog&) { return true; },
                     [&](Dialog& d) {
                       ui::testing::CDrivenWindowTimers::PumpUntil([] { return false; }, 200);
                       stillWaiting = d.GetPendingRequest() != nullptr;
                       PublishResponseFor(d.GetPendingRequest()->GetId(), 4);
                     }),
                 BoxTexts("Configuration Error", &text, &whatToDo, VK_RETURN)}),
            IDCANCEL);
  EXPECT_TRUE(stillWaiting);
  EXPECT_EQ(text, "Failed to set requested network settings on the radio. Check radio and try again");
  EXPECT_EQ(whatToDo, "Press OK to continue.");
  EXPECT_EQ(ReadByte(ESection::eRadio, Radio::X900MHzGPSNetworkNumber), 8);
}

// Esc: at once without a change; after a change of the QWK network number it asks, Esc on the
// question keeps the dialog, and OK then sends and stores both QWK values.
TEST_F(MachineRadioWordsCheck, EscAsksOnlyAfterAChangeAndTheQWKNetworkCounts) {
  m_radio->m_records[Dialog::kRadioDevice] = Record(10, 3);
  wizard::testing::KeepLatest<CRadioInfo>(Info(5, 9, 40), 0);
  EXPECT_EQ(Run({Up([] { CModalScript::Key(VK_ESCAPE); })}), IDCANCEL);

  std::string text, whatToDo, main, qwk;
  bool qwkShown = false;
  EXPECT_EQ(Run({Up([&] {
                   Dialog& d = *Front();
                   main = ControlText(d.m_hWnd, Dialog::kMainEdit);
                   qwk = ControlText(d.m_hWnd, Dialog::kQWKNetworkEdit);
                   qwkShown = Visible(d.m_hWnd, Dialog::kQWKNetworkEdit) && Visible(d.m_hWnd, Dialog::kQWKLabel);
                   ::SetFocus(::GetDlgItem(d.m_hWnd, Dialog::kQWKNetworkEdit));
                   CModalScript::Key(VK_UP);
                   CModalScript::Key(VK_ESCAPE);
                 }),
                 BoxTexts(" ", &text, &whatToDo, VK_ESCAPE),
                 When(
                     "kept", [](Dialog&) { return !CModalScript::IsBoxUp(" "); },
                     [](Dialog&) { CModalScript::Key(VK_RETURN); }),
                 When(
                     "sent", [](Dialog& d) { return d.GetPendingRequest() != nullptr; },
                     [](Dialog& d) { PublishResponseFor(d.GetPendingRequest()->GetId(), 0); })}),
            IDOK);
  EXPECT_EQ(main, "40");
  EXPECT_EQ(qwk, "9");
  EXPECT_TRUE(qwkShown);
  EXPECT_EQ(text, "Are you sure you want to abandon all changes?");
  EXPECT_EQ(whatToDo, "Press OK to close without saving changes, or press Esc to cancel.");
  EXPECT_EQ(ReadByte(ESection::eRadio, Radio::X2400MHzQWKRadioChannel), 40);
  EXPECT_EQ(ReadByte(ESection::eRadio, Radio::X2400MHzQWKNetworkNumber), 10);
  auto sent = std::dynamic_pointer_cast<const CRadioSettingsRequest>(m_requests.Last());
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->m_bChannel, 40);
  EXPECT_EQ(sent->m_bNetworkNumber, 10);
}

// Device 53 of a serial type (37, 39, 41) that is no Ivra module is driven by the worker, which
// goes when the record turns to a CAN type; with an Ivra module there is no worker. While the
// worker identifies, the edits are disabled and after 500 ms "Checking Radio" shows until the
// radio information comes.
TEST_F(MachineRadioWordsCheck, SerialTypesGetTheWorkerAndAreCheckedFor) {
  testing_can::CPtyPair pty(1);  // a radio that does not answer
  ASSERT_TRUE(pty.IsOk());
  for (int typeCode : {37, 39, 41}) {
    SCOPED_TRACE(typeCode);
    m_radio->m_records[Dialog::kRadioDevice] = Record(typeCode, 3);
    bool serial = false, worker = false, disabled = false, enabledAfter = false, workerAfter = true;
    std::string checking, afterInfo;
    EXPECT_EQ(Run({Up([&] {
                     Dialog& d = *Front();
                     serial = d.IsSerialRadio();
                     worker = d.GetWorker() != nullptr;
                     disabled = !Enabled(d.m_hWnd, Dialog::kChannelEdit);
                     EXPECT_TRUE(m_timers.WaitUntilTaken());
                     EXPECT_TRUE(m_timers.AdvanceAndCatchUp(501));
                   }),
                   When(
                       "checking", [](Dialog&) { return !ShownMessage().empty(); },
                       [&](Dialog&) {
                         checking = ShownMessage();
                         PublishRadioInfo(std::make_shared<CRadioInfo>(1, 0, 0, 0));
                       }),
                   When(
                       "info", [](Dialog& d) { return d.GetRadioType() == 1; },
                       [&](Dialog& d) {
                         EXPECT_TRUE(m_timers.AdvanceAndCatchUp(1001));
                         ui::testing::CDrivenWindowTimers::PumpUntil([] { return ShownMessage().empty(); });
                         afterInfo = ShownMessage();
                         enabledAfter = Enabled(d.m_hWnd, Dialog::kChannelEdit);
                         PublishDeviceHandlerConnectionInfo(*Record(10, 3));
                       }),
                   When(
                       "CAN radio", [](Dialog& d) { return !d.IsSerialRadio(); },
                       [&](Dialog& d) {
                         workerAfter = d.GetWorker() != nullptr;
                         CModalScript::Key(VK_ESCAPE);
                       })}),
              IDCANCEL);
    EXPECT_TRUE(serial);
    EXPECT_TRUE(worker);
    EXPECT_EQ(checking, "Checking Radio");
    EXPECT_TRUE(disabled);
    EXPECT_EQ(afterInfo, "");
    EXPECT_TRUE(enabledAfter);
    EXPECT_FALSE(workerAfter);
  }
  wizard::testing::KeepLatest<CIvraInfo>(std::make_shared<CIvraInfo>(1, 0, 7), 0);
  m_radio->m_records[Dialog::kRadioDevice] = Record(37, 3);
  bool serial = true, worker = true;
  EXPECT_EQ(Run({Up([&] {
              Dialog& d = *Front();
              serial = d.IsSerialRadio();
              worker = d.GetWorker() != nullptr;
              CModalScript::Key(VK_ESCAPE);
            })}),
            IDCANCEL);
  EXPECT_FALSE(serial);
  EXPECT_FALSE(worker);
}

// A serial radio that answers within the first 500 ms (here: its port does not open, so the
// worker says at once that there is no radio) is not covered by "Checking Radio" afterwards.
TEST_F(MachineRadioWordsCheck, AnAnswerBeforeTheCheckingDelayIsNotCoveredByTheCheck) {
  host::SetSerialPortDevice(1, "/nonexistent/radio");
  m_radio->m_records[Dialog::kRadioDevice] = Record(37, 3);
  std::string shown = "none";
  EXPECT_EQ(
      Run({Up([] {}), When(
                          "not found", [](Dialog& d) { return ControlText(d.m_hWnd, Dialog::kStatus) == "Not Found"; },
                          [&](Dialog&) {
                            EXPECT_TRUE(m_timers.WaitUntilTaken());
                            EXPECT_TRUE(m_timers.AdvanceAndCatchUp(501));
                            ui::testing::CDrivenWindowTimers::PumpUntil([] { return !ShownMessage().empty(); }, 500);
                            shown = ShownMessage();
                            CModalScript::Key(VK_ESCAPE);
                          })}),
      IDCANCEL);
  host::SetSerialPortDevice(1, "");
  EXPECT_EQ(shown, "");
}

// The worker takes port 3 while the office wireless communications use a radio, else port 1.
TEST_F(MachineRadioWordsCheck, WorkerPortFollowsTheWirelessComms) {
  const struct {
    bool enabled;
    int radioType;
    int port;
  } cases[] = {{false, 0, 1}, {true, 0, 1}, {false, 2, 1}, {true, 2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.enabled << " " << c.radioType);
    m_registry.Set(ESection::eMachineApplication, MachineApplication::WirelessCommsEnabled, c.enabled);
    m_registry.SetByte(ESection::eMachineApplication, MachineApplication::WirelessCommsRadioType, c.radioType);
    RecreateMachine();
    m_radio->m_records[Dialog::kRadioDevice] = Record(37, 3);
    testing_can::CPtyPair pty(c.port);
    ASSERT_TRUE(pty.IsOk());
    size_t written = 0;
    EXPECT_EQ(Run({Up([&] {
                written = pty.ReadAtLeast(6).size();  // get ID on the radio's port
                CModalScript::Key(VK_ESCAPE);
              })}),
              IDCANCEL);
    EXPECT_EQ(written, 6u);
  }
}

// A serial radio whose port will not open while the office wireless communications run on a
// radio: they hold the port, the operator is told so and the dialog closes. Without them the
// same port failure is only "Not Found" (above).
TEST_F(MachineRadioWordsCheck, APortHeldByTheWirelessCommsIsSaidAndClosesTheDialog) {
  m_registry.Set(ESection::eMachineApplication, MachineApplication::WirelessCommsEnabled, true);
  m_registry.SetByte(ESection::eMachineApplication, MachineApplication::WirelessCommsRadioType, 2);
  RecreateMachine();
  host::SetSerialPortDevice(3, "/nonexistent/radio");
  m_radio->m_records[Dialog::kRadioDevice] = Record(37, 3);
  std::string text, whatToDo;
  EXPECT_EQ(Run({BoxTexts(" ", &text, &whatToDo, VK_RETURN)}), IDCANCEL);
  host::SetSerialPortDevice(3, "");
  EXPECT_EQ(text,
            "Unable to configure the machine radio due to Wireless Communications Support operating on the same "
            "port. Please disable Wireless Communications and restart the Control Box.");
  EXPECT_EQ(whatToDo, "Press OK to continue.");
}

}  // namespace
