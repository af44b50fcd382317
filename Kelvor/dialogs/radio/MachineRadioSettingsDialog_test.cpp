#include "Kelvor/dialogs/radio/MachineRadioSettingsDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/radio/testing/MachineRadioDialogTest.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/wizard/testing/KeptMessage.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/toolkit/TimeoutThread.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "devices/handlers/QYJInfo.h"
#include "devices/testing/PtyPair.h"
#include "devices/totalstation/RadioSettingsRequest.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "settings/schema/MachineSections.h"

namespace {

using namespace machine_radio::testing;
using namespace regid;
using ui::testing::ControlText;

class MachineRadioSettingsDialogTest : public CDrivenMachineRadioTest {};

// On the real tick, with the timeout thread of the program: the radio-link worker's waits and the
// radio on a pseudo-terminal move in real time.
class SerialMachineRadioTest : public CMachineRadioDialogFixture {
 protected:
  SerialMachineRadioTest() {
    EXPECT_TRUE(m_timeouts.Start() && ::WaitForSingleObject(m_timeouts.GetReadyEvent(), 10000) == WAIT_OBJECT_0);
  }
  // A message that outlived the dialog keeps its own window until its time is up.
  ~SerialMachineRadioTest() override {
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil(
        [&] { return !MessageUp() && host::CountLiveWindows() <= m_nWindowsBefore; }));
    m_timeouts.Die(1000);
  }
  CQM_TimeoutThread m_timeouts;
  const size_t m_nWindowsBefore = host::CountLiveWindows();
};

// A radio on the CAN bus of a GNSS machine, one row per radio information: what the dialog shows
// and what OK sends and stores (a network change keeps the radio's channel). The handler's answer
// 0 closes the dialog.
TEST_F(MachineRadioSettingsDialogTest, EachRadioTypeShowsItsEditsAndOkSendsItsSettings) {
  const struct {
    const char* what;
    std::shared_ptr<const CRadioInfo> info;
    BYTE key;  // pressed on the focused edit before OK; 0 none
    std::string status, label;
    bool main, channel, qwk;
    BYTE sentChannel, sentNetwork;
    const CRegEntryID* stored;
    int storedValue;
  } cases[] = {
      {"900 MHz network", Info(2, 7, 5), VK_UP, "Connected", "Network:", true, false, false, 5, 8,
       &Radio::X900MHzGPSNetworkNumber, 8},
      {"2400 MHz network", Info(3, 4, 4), VK_DOWN, "Connected", "Channel:", true, false, false, 4, 3,
       &Radio::X2400MHzGPSNetworkNumber, 3},
      {"450 MHz channel", Info(1, 1, 1, {{0, "450.1250 MHz"}, {1, "451.0000 MHz"}, {2, "452.5000 MHz"}}), VK_UP,
       "Connected", "Frequency:", false, true, false, 2, 0, &Radio::X450MHzGPSRadioChannel, 2},
      {"QWK channel and network", Info(5, 9, 40), VK_UP, "Connected", "Channel:", true, false, true, 41, 9,
       &Radio::X2400MHzQWKRadioChannel, 41},
  };
  ASSERT_TRUE(IsGNSSSystem());
  for (const auto& c : cases) {
    m_radio->m_records[Dialog::kRadioDevice] = Record(10, 3);
    wizard::testing::KeepLatest<CRadioInfo>(c.info, 0);
    const size_t before = m_requests.Count();
    std::string status, label, shownAfterKey;
    bool main = false, channel = false, qwk = false;
    const INT_PTR result = Run({Up([&] {
                                  Dialog& d = *Front();
                                  status = ControlText(d.m_hWnd, Dialog::kStatus);
                                  label = ControlText(d.m_hWnd, Dialog::kMainLabel);
                                  main = Visible(d.m_hWnd, Dialog::kMainEdit);
                                  channel = Visible(d.m_hWnd, Dialog::kChannelEdit);
                                  qwk = Visible(d.m_hWnd, Dialog::kQWKNetworkEdit);
                                  CModalScript::Key(c.key);
                                  if (std::string(c.what) == "QWK channel and network") {
                                    CModalScript::Paint();
                                    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                                           "/kelvor/dialogs/machine_radio_qwk.png");
                                  }
                                  shownAfterKey =
                                      ControlText(d.m_hWnd, main ? Dialog::kMainEdit : Dialog::kChannelEdit);
                                  CModalScript::Key(VK_RETURN);
                                }),
                                When(
                                    "sent", [&](Dialog& d) { return d.GetPendingRequest() != nullptr; },
                                    [](Dialog& d) { PublishResponseFor(d.GetPendingRequest()->GetId(), 0); })});
    EXPECT_EQ(result, IDOK) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(label, c.label) << c.what;
    EXPECT_EQ(std::make_tuple(main, channel, qwk), std::make_tuple(c.main, c.channel, c.qwk)) << c.what;
    ASSERT_EQ(m_requests.Count(), before + 1) << c.what;
    auto sent = std::dynamic_pointer_cast<const CRadioSettingsRequest>(m_requests.Last());
    ASSERT_NE(sent, nullptr) << c.what;
    EXPECT_EQ(sent->m_bChannel, c.sentChannel) << c.what;
    EXPECT_EQ(sent->m_bNetworkNumber, c.sentNetwork) << c.what;
    EXPECT_EQ(ReadByte(ESection::eRadio, *c.stored), c.storedValue) << c.what;
    if (c.channel) {
      EXPECT_EQ(shownAfterKey, "452.5000 MHz") << c.what;
    }
  }
  EXPECT_EQ(OpenEvents(), (std::vector<unsigned>{1, 0, 1, 0, 1, 0, 1, 0}));
}

// Before the radio has said anything OK does nothing; radio information without payload is "Not
// Found", a radio still connecting is waited for, a value past the setting's maximum shows no
// edit. A failed answer says so and closes the dialog; Esc after a change asks.
TEST_F(MachineRadioSettingsDialogTest, WithoutAUsableAnswerNothingIsSentAndAFailureIsTold) {
  m_radio->m_records[Dialog::kRadioDevice] = Record(10, 1);
  std::vector<std::string> statuses;
  bool anyEdit = true;
  EXPECT_EQ(Run({Up([&] {
                   CModalScript::Key(VK_RETURN);  // nothing to send
                   statuses.push_back(ControlText(Front()->m_hWnd, Dialog::kStatus));
                   PublishRadioInfo(Info(0, 0, 0));
                 }),
                 When(
                     "waiting", [](Dialog& d) { return ControlText(d.m_hWnd, Dialog::kStatus) != "Not Found"; },
                     [&](Dialog&) {
                       statuses.push_back(ControlText(Front()->m_hWnd, Dialog::kStatus));
                       PublishRadioInfo(Info(2, 200, 200));  // past the network setting's maximum
                     }),
                 When(
                     "too high", [](Dialog& d) { return d.GetRadioType() == 2; },
                     [&](Dialog& d) {
                       anyEdit = Visible(d.m_hWnd, Dialog::kMainEdit) || Visible(d.m_hWnd, Dialog::kChannelEdit);
                       CModalScript::Key(VK_RETURN);  // not connected: ignored
                       PublishRadioInfo(nullptr);
                     }),
                 When(
                     "not found", [](Dialog& d) { return d.GetRadioType() == 6; },
                     [&](Dialog& d) {
                       statuses.push_back(ControlText(d.m_hWnd, Dialog::kStatus));
                       CModalScript::Key(VK_ESCAPE);
                     })}),
            IDCANCEL);
  EXPECT_EQ(statuses, (std::vector<std::string>{"Not Found", "Waiting for the QYJ Radio to connect ...", "Not Found"}));
  EXPECT_FALSE(anyEdit);
  EXPECT_EQ(m_requests.Count(), 0u);

  // A failed answer, and Esc after a change.
  m_radio->m_records[Dialog::kRadioDevice] = Record(10, 3);
  wizard::testing::KeepLatest<CRadioInfo>(Info(2, 7, 7), 0);
  bool told = false;
  EXPECT_EQ(Run({Up([] { CModalScript::Key(VK_RETURN); }),
                 When(
                     "sent", [](Dialog& d) { return d.GetPendingRequest() != nullptr; },
                     [](Dialog& d) { PublishResponseFor(d.GetPendingRequest()->GetId(), 1); }),
                 {"told", [] { return CModalScript::IsBoxUp("Configuration Error"); },
                  [&] {
                    told = true;
                    CModalScript::Key(VK_RETURN);
                  }}}),
            IDCANCEL);
  EXPECT_TRUE(told);
  bool asked = false;
  EXPECT_EQ(Run({Up([] {
                   CModalScript::Key(VK_UP);
                   CModalScript::Key(VK_ESCAPE);
                 }),
                 {"asked", [] { return CModalScript::IsBoxUp(" "); },
                  [&] {
                    asked = true;
                    CModalScript::Key(VK_RETURN);
                  }}}),
            IDCANCEL);
  EXPECT_TRUE(asked);
}

// A serial radio module: the dialog starts the radio-link worker on the port, which identifies the
// radio the test plays; the channel list follows the radio but keeps the operator's choice; OK
// sets the channel through the worker. Closing the dialog stops the worker at once, even in the
// pause after an identification.
TEST_F(SerialMachineRadioTest, ASerialRadioIsDrivenByTheWorkerWhichStopsWithTheDialog) {
  testing_can::CPtyPair pty(1);
  ASSERT_TRUE(pty.IsOk());
  CTraceCapture trace;
  m_radio->m_records[Dialog::kRadioDevice] = Record(37, 3);
  using radiolink::Frame;
  const std::string id = "CORVANE795;38400,8,N,1;V2.07;";
  const auto frequency = [](DWORD hertz) {
    return Frame(radiolink::kRadioType, {0xA0, 0x0F, 0, static_cast<BYTE>(hertz >> 24), static_cast<BYTE>(hertz >> 16),
                                         static_cast<BYTE>(hertz >> 8), static_cast<BYTE>(hertz), 0});
  };
  // The radio's side: the identification, the channel (1 of 2) and both frequencies.
  std::thread radio([&] {
    pty.ReadAtLeast(6);
    pty.Write(Frame(radiolink::kIdentificationType, std::vector<BYTE>(id.begin(), id.end())));
    pty.ReadAtLeast(14, 5000);  // turned off, then asked for the channel after the pause
    pty.Write(Frame(radiolink::kRadioType, {0xA0, 0x0D, 1, 0, 0, 0, 0, 2}));
    pty.ReadAtLeast(8);
    pty.Write(frequency(450125000));
    pty.ReadAtLeast(8);
    pty.Write(frequency(451000000));
  });
  std::string chosen;
  EXPECT_EQ(Run({Up([] {}),
                 When(
                     "channels", [](Dialog& d) { return d.IsConnected() && d.GetRadioType() == 1; },
                     [&](Dialog& d) {
                       EXPECT_TRUE(d.IsSerialRadio());
                       EXPECT_NE(d.GetWorker(), nullptr);
                       EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kChannelEdit), "451.0000 MHz");
                       CModalScript::Key(VK_DOWN);
                       chosen = ControlText(d.m_hWnd, Dialog::kChannelEdit);
                       // A later record of the radio keeps the operator's choice.
                       PublishRadioInfo(Info(1, 1, 1, {{0, "450.1250 MHz"}, {1, "451.0000 MHz"}}));
                     }),
                 When(
                     "choice kept", [](Dialog& d) { return d.GetChannelEdit().GetValue() == 0; },
                     [&](Dialog& d) {
                       EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kChannelEdit), "450.1250 MHz");
                       CModalScript::Key(VK_RETURN);
                     }),
                 When(
                     "sent", [](Dialog& d) { return d.GetPendingRequest() != nullptr; },
                     [&](Dialog& d) {
                       // Nobody taking it in time is no answer of the radio: still waiting.
                       PublishResponseFor(d.GetPendingRequest()->GetId(), eResponseTimedOut);
                       EXPECT_EQ(pty.ReadAtLeast(8).size(), 8u);  // the set-channel frame
                       pty.Write(Frame(radiolink::kRadioType, {0xA2}));
                     })}),
            IDOK);
  radio.join();
  EXPECT_EQ(chosen, "450.1250 MHz");
  EXPECT_EQ(ReadByte(ESection::eRadio, Radio::X450MHzGPSRadioChannel), 0);
  EXPECT_TRUE(trace.Contains("RadiolinkThread - Reset the radio."));
  EXPECT_FALSE(trace.Contains("RadiolinkThread : Timed out on die request !"));
}

}  // namespace
