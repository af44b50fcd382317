/*
 * Runs both radio port screens as modal dialogs on a test registry, with scripted key presses in
 * place of a user. The fixture supplies the device records the dialogs query and collects the
 * configuration changes they publish. A test stores settings, constructs the dialog, which reads
 * them at that moment, and lets Run drive it until it closes. It then compares the displayed
 * texts, the stored settings and the published changes with what it expects. The baud table is
 * checked separately, without a dialog.
 */
#include "Kelvor/dialogs/radio/RadioPortDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/ProgramFacts.h"

namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using namespace regid;

using ui::testing::ControlText;

// The members are constructed before the constructor's body runs, so the registry, the device
// records and the change receiver exist when the body registers them.
class RadioPortDialogsTest : public ::testing::Test {
 protected:
  RadioPortDialogsTest() {
    SetMachineDeviceServices(m_receiver);
    SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
  }
  // Takes back what outlives the fixture: the subscription holds the address of m_changes, and the
  // device services and the system type flag would otherwise carry over into the next test.
  ~RadioPortDialogsTest() override {
    UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
    SetMachineDeviceServices(nullptr);
    SetSystemTypeFlag(false);
  }
  // Writes the four control box settings directly, past the dialog's baud table and clamping, so a
  // row can store a rate such as 57600 that the screen itself could not write.
  void Store(DWORD baud, DWORD parity, int port, bool gga) {
    Key()->SetLong(Radio::ControlBoxBaudRate, static_cast<LONG>(baud), eLogNever);
    Key()->SetLong(Radio::ControlBoxParity, static_cast<LONG>(parity), eLogNever);
    WriteByte(ESection::eRadio, Radio::CommPort, static_cast<BYTE>(port), eLogNever);
    WriteBool(ESection::eRadio, Radio::ControlBoxGGA, gga, eLogNever);
  }
  static CKelvorRegKey* Key() { return GetSectionKey(ESection::eRadio); }
  static DWORD Long(const CRegEntryID& id) { return static_cast<DWORD>(Key()->GetLong(id)); }
  // A receiver record: connected with or without the GGA capability, or not connected.
  void Receiver(int state, bool gga) {
    // Builds what the dialog looks up: a record under device number 1 with the GGA capability in
    // bit 10 of element 2. A second call replaces the earlier record.
    auto record = std::make_shared<CDeviceHandlerConnectionInfo>();
    record->m_nConnectionState = state;
    record->m_awFurtherValues[2] = gga ? 1 << 10 : 0;
    m_receiver->m_records[1] = record;
  }
  template <class Dialog>
  INT_PTR Run(Dialog& dialog, std::function<void(Dialog&)> act, std::vector<CScriptStep> further = {}) {
    // DoModal does not return until the dialog closes, so the whole script is built first. Its
    // first step waits for the sheet to be visible and then runs act. Either act or one of the
    // further steps has to send the key that closes the dialog.
    std::vector<CScriptStep> steps{
        {"dialog", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; }, [&] { act(dialog); }}};
    for (CScriptStep& step : further) steps.push_back(std::move(step));
    CModalScript script(std::move(steps));
    const INT_PTR result = dialog.DoModal();
    // Catches a dialog that closed before the script had run to its end, and names the step it
    // stopped at.
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    return result;
  }
  // The focus is set first because a key press goes to the control that holds it.
  static void KeyOn(CWnd& edit, BYTE key) {
    edit.SetFocus();
    CModalScript::Key(key);
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  std::shared_ptr<sensors::testing::CDeviceRecords> m_receiver = std::make_shared<sensors::testing::CDeviceRecords>();
  CConfigurationChangeReceiver m_changes;
};

// What the control box's screen offers and what OK writes, a row per case: a stored rate the
// table does not hold shows as 38400 and is written back so only with a change; a port not
// offered selects the first offered, which is a change; GGA not offered is not compared and
// goes back as stored.
// The baud table both ways: a rate it does not hold shows as 38400, and so does an edit value
// beyond it.
TEST(RadioPortBaudTable, RatesAndEditValues) {
  // 57600 and 0 are not in the table and share index 4 with 38400, so going from rate to index and
  // back does not restore them.
  const std::pair<DWORD, int> rates[] = {{2400, 0}, {4800, 1}, {9600, 2}, {19200, 3}, {38400, 4}, {57600, 4}, {0, 4}};
  for (const auto& [rate, index] : rates) EXPECT_EQ(radio::BaudIndexOf(rate), index) << rate;
  // Index 4 and the values outside the table, 5 and -1, all give 38400.
  const std::pair<int, DWORD> indexes[] = {{0, 2400},  {1, 4800},  {2, 9600},  {3, 19200},
                                           {4, 38400}, {5, 38400}, {-1, 38400}};
  for (const auto& [index, rate] : indexes) EXPECT_EQ(radio::BaudRateOf(index), rate) << index;
}

// Runs the control box screen once per row: sets up the machine, reads the screen before touching
// it, applies the row's key if it has one, and confirms with Return.
TEST_F(RadioPortDialogsTest, TheControlBoxPortScreenShowsTheStoredLineAndOkWritesOnlyAChange) {
  using Changes = std::vector<std::pair<int, unsigned int>>;
  // The fields up to act describe the situation and the input. Those from shown to ggaShown are
  // read before act runs, and the stored values and changes after OK. In the parity row 57600 is
  // stored and "38400" shown; Up moves parity from 1 to 2, and OK then writes 38400 with it.
  const struct {
    const char* what;
    bool threePorts, wireless;
    int receiverState;  // -1: no record
    bool receiverGGA;
    DWORD baud, parity;
    int port;
    bool gga;
    std::function<void(CControlBoxRadioSettingsDialog&)> act;
    std::vector<std::string> shown;  // baud, parity, port
    std::vector<int> ports;
    bool portEnabled, ggaShown;
    DWORD storedBaud, storedParity;
    int storedPort;
    bool storedGGA;
    Changes changes;
  } cases[] = {
      {"57600 shown as 38400, nothing changed",
       false,
       false,
       3,
       true,
       57600,
       1,
       3,
       false,
       nullptr,
       {"38400", "Odd", "COM3"},
       {1, 3, 4, 5, 6},
       true,
       true,
       57600,
       1,
       3,
       false,
       {}},
      {"parity changed: 38400 written",
       false,
       false,
       3,
       true,
       57600,
       1,
       3,
       false,
       [](auto& d) { KeyOn(d.GetParityEdit(), VK_UP); },
       {"38400", "Odd", "COM3"},
       {1, 3, 4, 5, 6},
       true,
       true,
       38400,
       2,
       3,
       false,
       {{43, 0}, {81, 0}}},
      {"GGA switched on",
       false,
       false,
       0,
       false,
       9600,
       0,
       1,
       false,
       [](auto& d) { KeyOn(d.GetGGAEdit(), VK_UP); },
       {"9600", "None", "COM1"},
       {1, 3, 4, 5, 6},
       true,
       true,
       9600,
       0,
       1,
       true,
       {{43, 0}, {81, 0}}},
      {"port 1 taken by wireless: the first offered",
       false,
       true,
       3,
       false,
       19200,
       2,
       1,
       true,
       nullptr,
       {"19200", "Even", "COM3"},
       {3, 4, 5, 6},
       true,
       false,
       19200,
       2,
       3,
       true,
       {{43, 0}, {81, 0}}},
      {"one port: not to be changed",
       true,
       true,
       -1,
       false,
       4800,
       0,
       3,
       true,
       nullptr,
       {"4800", "None", "COM3"},
       {3},
       false,
       false,
       4800,
       0,
       3,
       true,
       {}},
      {"next port by key",
       true,
       false,
       -1,
       false,
       2400,
       0,
       1,
       false,
       [](auto& d) { KeyOn(d.GetPortEdit(), VK_UP); },
       {"2400", "None", "COM1"},
       {1, 3},
       true,
       false,
       2400,
       0,
       3,
       false,
       {{43, 0}, {81, 0}}},
  };
  for (const auto& c : cases) {
    // The flag shortens the port list: 1, 3, 4, 5, 6 without it, 1 and 3 with it.
    SetSystemTypeFlag(c.threePorts);
    // With the wireless radio set, port 1 drops out of the list. A stored port 1 then falls back
    // to port 3, the first offered, and OK writes it although no key changed anything.
    WriteByte(ESection::eMachineApplication, MachineApplication::WirelessCommsRadioType, c.wireless ? 1 : 0, eLogNever);
    // Removes the record of the previous row, so a receiverState of -1 really means that no record
    // is found.
    m_receiver->m_records.clear();
    if (c.receiverState >= 0) Receiver(c.receiverState, c.receiverGGA);
    Store(c.baud, c.parity, c.port, c.gga);
    // Empties the collector before the dialog opens, so the comparison at the end of the row sees
    // just what this dialog published.
    m_changes.Take();

    // Constructed after the settings, the flag and the records are in place, because the
    // constructor reads the settings, the port list and the GGA offer once.
    CControlBoxRadioSettingsDialog dialog(nullptr);
    std::vector<std::string> shown;
    bool portEnabled = false, ggaShown = false;
    // The controls can be read only while the dialog is open, so their state is copied into locals
    // here and compared after Run returns.
    const INT_PTR result = Run<CControlBoxRadioSettingsDialog>(dialog, [&](CControlBoxRadioSettingsDialog& d) {
      for (int id : {CRadioPortDialogBase::kBaudEdit, CRadioPortDialogBase::kParityEdit,
                     CControlBoxRadioSettingsDialog::kPortEdit})
        shown.push_back(ControlText(d.m_hWnd, id));
      portEnabled = ::IsWindowEnabled(d.GetPortEdit().m_hWnd) != 0;
      ggaShown = ::IsWindowVisible(d.GetGGAEdit().m_hWnd) != 0;
      // Runs after the texts were collected, so shown holds the stored line and not the result of
      // the key.
      if (c.act) c.act(d);
      CModalScript::Key(VK_RETURN);
    });
    EXPECT_EQ(result, IDOK) << c.what;
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(dialog.GetPorts(), c.ports) << c.what;
    EXPECT_EQ(portEnabled, c.portEnabled) << c.what;
    EXPECT_EQ(ggaShown, c.ggaShown) << c.what;
    EXPECT_EQ(Long(Radio::ControlBoxBaudRate), c.storedBaud) << c.what;
    EXPECT_EQ(Long(Radio::ControlBoxParity), c.storedParity) << c.what;
    EXPECT_EQ(ReadByte(ESection::eRadio, Radio::CommPort), c.storedPort) << c.what;
    EXPECT_EQ(ReadBool(ESection::eRadio, Radio::ControlBoxGGA), c.storedGGA) << c.what;
    // Compares the sequence as well as the numbers: 43 comes before 81, and a row without a change
    // expects an empty list.
    EXPECT_EQ(m_changes.Take(), c.changes) << c.what;
  }
}

// Esc after a change asks; Esc at the question goes back to the screen, OK at it closes with
// nothing written. Esc without a change closes at once. The receiver's screen writes its own two
// settings and announces change 36.
TEST_F(RadioPortDialogsTest, EscAfterAChangeAsksAndTheReceiversScreenWritesItsLine) {
  Store(9600, 0, 1, false);
  CControlBoxRadioSettingsDialog asked(nullptr);
  bool askedAgain = false;
  EXPECT_EQ(Run<CControlBoxRadioSettingsDialog>(
                asked,
                [](auto& d) {
                  // Moves the baud rate from 9600 to 19200, so the Esc that follows has a change
                  // to ask about.
                  KeyOn(d.GetBaudEdit(), VK_UP);
                  CModalScript::Key(VK_ESCAPE);
                },
                {{"asked", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_ESCAPE); }},
                 {"back on the screen", [&] { return CModalScript::FrontPage<CControlBoxRadioSettingsDialog>(); },
                  [] { CModalScript::Key(VK_ESCAPE); }},
                 {"asked again", [] { return CModalScript::IsBoxUp(" "); },
                  [&] {
                    askedAgain = true;
                    CModalScript::Key(VK_RETURN);
                  }}}),
            IDCANCEL);
  // Shows that the second question appeared, which means that the first Esc at the box had
  // returned to a screen still holding its change.
  EXPECT_TRUE(askedAgain);
  // The 19200 in the edit was dropped.
  EXPECT_EQ(Long(Radio::ControlBoxBaudRate), 9600u);
  CControlBoxRadioSettingsDialog unchanged(nullptr);
  // Has no further steps: without a change the single Esc has to close the dialog, with no box in
  // between.
  EXPECT_EQ(Run<CControlBoxRadioSettingsDialog>(unchanged, [](auto&) { CModalScript::Key(VK_ESCAPE); }), IDCANCEL);
  // Covers both cancelled dialogs, as the collector was not emptied between them.
  EXPECT_TRUE(m_changes.Take().empty());

  // The receiver's screen has its own baud and parity entries; the 9600 stored for the control box
  // plays no part here.
  Key()->SetLong(Radio::BaudRate, 38400, eLogNever);
  Key()->SetLong(Radio::Parity, 1, eLogNever);
  CRadioSettingsDialog receiver(nullptr);
  std::vector<std::string> shown;
  EXPECT_EQ(Run<CRadioSettingsDialog>(receiver,
                                      [&](CRadioSettingsDialog& d) {
                                        // Read before the keys, so these are the stored 38400 and
                                        // odd parity.
                                        shown = {ControlText(d.m_hWnd, CRadioPortDialogBase::kBaudEdit),
                                                 ControlText(d.m_hWnd, CRadioPortDialogBase::kParityEdit)};
                                        // Down moves the index from 4 to 3, which is 19200; the
                                        // next key moves parity from odd to even.
                                        KeyOn(d.GetBaudEdit(), VK_DOWN);
                                        KeyOn(d.GetParityEdit(), VK_UP);
                                        // Repaints first, so the picture compared with the
                                        // reference file already shows the two new values.
                                        CModalScript::Paint();
                                        host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                                               "/kelvor/dialogs/gps_radio_port.png");
                                        CModalScript::Key(VK_RETURN);
                                      }),
            IDOK);
  EXPECT_EQ(shown, (std::vector<std::string>{"38400", "Odd"}));
  EXPECT_EQ(Long(Radio::BaudRate), 19200u);
  EXPECT_EQ(Long(Radio::Parity), 2u);
  // One announcement, 36, although two settings were written.
  EXPECT_EQ(m_changes.Take(), (std::vector<std::pair<int, unsigned int>>{{36, 0}}));
}

}  // namespace
