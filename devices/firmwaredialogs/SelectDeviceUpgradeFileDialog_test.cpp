// The file-selection dialog headless: the list from the folders and the I/O manager's answer, the
// boxes that close it, card events rebuilding the list, UI event 78, and its screen.

#include "devices/firmwaredialogs/SelectDeviceUpgradeFileDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/firmwaredialogs/UpgradeFirmwareDialog.h"
#include "devices/iomanager/InnerManagerParts.h"
#include "devices/testing/RequestRecorder.h"
#include "host/file/SystemRoot.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/TemporaryFolder.h"

namespace {

using namespace firmware;
using ui::testing::CInsideModalLoop;
using ui::testing::MakeControl;
using ui::testing::PumpThroughChain;
using Dialog = CSelectDeviceUpgradeFileDialog;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// The program's texts the dialog shows (Kelvor/resources/strings.qrc).
const std::map<UINT, std::string> kStrings = {
    {20007, "V"},
    {20333, "Upgrade Firmware"},
    {20350, "Select the device to upgrade to application firmware version %1."},
    {20383, "No devices were detected on the CAN bus."},
    {20384, "No Firmware Upgrade Files"},
    {20385,
     "There are no firmware upgrade files on the data card. Put the .s upgrade files in the root directory of the "
     "data card."},
    {20386, "None of the firmware files found have valid file names."},
    {20387, "None of the firmware files found were for a device currently connected to the CAN bus."},
    {20509, "Press OK to continue."},
};

// The template of Kelvor/resources/dialogs.qrc.
std::vector<host::CDialogTemplate> Templates() {
  // The file-selection dialog under test. The list box has LBS_USETABSTOPS because a row is one
  // string with a tab between the device family and the version, as in "KV83\tV1.23".
  host::CDialogTemplate select;
  select.m_nId = Dialog::kDialogId;
  select.m_dwStyle = WS_POPUP | WS_CAPTION;
  select.m_cx = 200;
  select.m_cy = 100;
  select.m_strCaption = "Upgrade Firmware";
  select.m_controls = {
      MakeControl("static", Dialog::kTitleControl, 5, 5, 190, 12, "", 0),
      MakeControl("listbox", Dialog::kFileListControl, 5, 20, 190, 76, "", LBS_USETABSTOPS | LBS_NOTIFY | WS_VSCROLL),
  };
  // The upgrade dialog's template has to be in the same module: OnOK of the selection dialog opens
  // that dialog, and the test of OnOK reads its instruction and presses Esc in it.
  host::CDialogTemplate upgrade;
  upgrade.m_nId = CUpgradeFirmwareDialog::kDialogId;
  upgrade.m_dwStyle = WS_POPUP | WS_CAPTION;
  upgrade.m_cx = 200;
  upgrade.m_cy = 100;
  upgrade.m_controls = {
      MakeControl("static", CUpgradeFirmwareDialog::kInstructionControl, 5, 5, 190, 20, "", 0),
      MakeControl("listbox", CUpgradeFirmwareDialog::kDeviceListControl, 5, 28, 190, 68, "", LBS_USETABSTOPS),
  };
  return {select, upgrade};
}

// Builds a device record that counts as present by default: expectation 2 and state connected.
// Expectation 0 or stateSet false makes it one the dialog must ignore, while expectation 1 with
// the state set still counts, as the "none fitting" case relies on. Loader and application version
// are both 1.0.
CDeviceHandlerConnectionInfo Device(BYTE address, int expectation = 2, bool stateSet = true) {
  const CSoftwareVersion v{CSoftwareVersion::kNoBuild, 1, 0};
  CDeviceHandlerConnectionInfo info(40 + address, CSoftwareVersionPair{v, v}, address, "Device", expectation, false, 0);
  info.m_nConnectionState =
      stateSet ? CDeviceHandlerConnectionInfo::eConnected : CDeviceHandlerConnectionInfo::eNotFound;
  return info;
}

// Equal to Device(9) but for the zero system device, so that this one field is what keeps the
// record from counting as a detected device.
CDeviceHandlerConnectionInfo NoSystemDevice() {
  CDeviceHandlerConnectionInfo info = Device(9);
  info.m_nSystemDevice = 0;
  return info;
}

// LB_GETTEXT takes no buffer size, so a row must stay below 256 characters. The buffer starts
// zeroed, so a call that writes nothing gives an empty string and the comparison fails plainly.
std::string ListLine(CListBox& list, int index) {
  char text[256] = {};
  list.SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

using ui::testing::ControlText;

// Gives each test its own temporary system root with a "Card" and a "Disk/Firmware" folder, and
// records the requests, UI events and traces. A test puts files in the folders, builds the dialog,
// and plays the I/O manager and the card from inside the modal loop.
class SelectDeviceUpgradeFileDialogTest : public ::testing::Test {
 protected:
  // The resource module and the system root are process-wide, so the previous values are kept for
  // TearDown. The folders made here are the ones the dialog reaches as "\Card" and
  // "\Disk\Firmware" under the new root.
  void SetUp() override {
    m_previous = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(kStrings, Templates()));
    m_strPreviousRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_root.Path());
    std::filesystem::create_directories(Folder("Card"));
    std::filesystem::create_directories(Folder("Disk/Firmware"));
  }
  // Runs before the members are destroyed, so the system root no longer points at the temporary
  // folder when m_root goes away.
  void TearDown() override {
    host::SetSystemRoot(m_strPreviousRoot);
    host::SetCurrentResourceModule(m_previous);
    host::DeleteTempMaps();
  }
  std::filesystem::path Folder(const std::string& folder) const {
    return std::filesystem::path(m_root.Path()) / folder;
  }
  void Put(const std::string& folder, const std::string& name) {
    // Each file gets the same content, so the family and version seen in the list can come only
    // from the file name. The stream is a temporary and closes at the end of the statement, before
    // the dialog looks at the folder.
    std::ofstream(Folder(folder) / name) << "S0030000FC\n";
  }
  // Runs the dialog with the step inside its loop; a dialog the step left open is ended with 8.
  static INT_PTR Run(Dialog& dialog, const std::function<void()>& step) {
    // DoModal blocks, so the step has to run from within its loop. A failed ASSERT in the step
    // returns from the step alone; the lines after it still end the dialog and the test cannot
    // hang there.
    CInsideModalLoop inside([&] {
      step();
      INT_PTR result = 0;
      // A dialog that has already ended keeps its own result. The 8 is neither IDOK (1) nor
      // IDCANCEL (2), so a test can tell a dialog that closed itself from one closed here.
      if (!host::IsDialogEnded(dialog.GetDialogSheet().m_hWnd, &result)) dialog.GetDialogSheet().EndDialog(8);
    });
    const INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(inside.HasRun());
    return result;
  }
  static bool IsEnded(Dialog& dialog) {
    INT_PTR result = 0;
    return host::IsDialogEnded(dialog.GetDialogSheet().m_hWnd, &result);
  }
  // The dialog recognises its answer by the request id, so the id is read from the dialog at the
  // moment of answering. Pumping delivers the response before the call returns, and with it any
  // box the answer opens.
  static void AnswerDevices(Dialog& dialog, std::vector<CDeviceHandlerConnectionInfo> records) {
    PublishResponse(new CDeviceInfoResponse(dialog.GetDeviceInformationRequestId(), eResponseDone, std::move(records)));
    PumpThroughChain();
  }
  // Publishes the card state and pumps, so the list is already rebuilt, or the box already
  // answered, when the call returns.
  static void CardEvent(int state) {
    (new CMessage<CRemovableStorageDeviceEvent>(std::make_shared<const CRemovableStorageDeviceEvent>(state)))
        ->Publish();
    PumpThroughChain();
  }
  Dialog MakeDialog() {
    // Returned as a prvalue, so the dialog is built directly in the caller's variable and needs
    // neither copy nor move.
    return Dialog("\\Card", "\\Disk\\Firmware", 7, "Select the upgrade file", m_screen.GetWindow());
  }

  // Declared first, so the screen exists before the other members and is destroyed after them. The
  // dialogs are locals of the tests and are gone earlier still.
  ui::testing::CToolkitScreen m_screen{3};
  std::shared_ptr<host::CResourceModule> m_previous;
  host::testing::CTemporaryFolder m_root;
  std::string m_strPreviousRoot;
  CTraceCapture m_trace;
  CRequestRecorder m_requests;
  CPublishedMessages<CUIEvent> m_uiEvents;
};

// Covers the path from opening to Esc: the opening event and the device request come before any
// answer, the answer fills the list, and closing sends the second event. Six files are put down
// and two rows remain.
TEST_F(SelectDeviceUpgradeFileDialogTest, ListsTheFittingFilesAndAnnouncesOpeningAndClosing) {
  Put("Card", "KV_123.s");
  Put("Disk/Firmware", "KV_123.s");  // the card's copy wins
  // Three digits after the underscore give the version, so KV_123 is 1.23; four digits make the
  // name invalid and the file is left out.
  Put("Card", "KV_1234.s");
  Put("Card", "KV_123.S.bak");
  Put("Card", "LOAD_110.s");
  Put("Disk/Firmware", "UW755100.s");  // no UW755 on the bus
  Dialog dialog = MakeDialog();
  Run(dialog, [&] {
    EXPECT_EQ(ControlText(dialog.m_hWnd, Dialog::kTitleControl), "Select the upgrade file");
    const auto events = m_uiEvents.Messages();
    // Asserted rather than expected, since events[0] is read next. The opening event is there as
    // soon as the loop runs, without waiting for the devices.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(static_cast<int>(events[0].GetEvent()), 78);
    EXPECT_EQ(events[0].GetParam(), 1u);
    ASSERT_EQ(m_requests.OfType(Dialog::kDeviceInformationRequest).size(), 1u);
    EXPECT_EQ(m_requests.OfType(Dialog::kDeviceInformationRequest)[0]->GetId(), dialog.GetDeviceInformationRequestId());

    // Four records, the last with expectation 0. None of them fits the UW755 file, so that file
    // must not appear although its name is valid.
    AnswerDevices(dialog, {Device(9), Device(1), Device(68), Device(4, 0)});
    ASSERT_EQ(dialog.GetFileList().GetCount(), 2);
    EXPECT_EQ(ListLine(dialog.GetFileList(), 0), "KV83\tV1.23");
    EXPECT_EQ(ListLine(dialog.GetFileList(), 1), "Loader\tV1.10");
    EXPECT_EQ(dialog.GetFileList().GetCurSel(), 0);
    // Both copies of KV_123.s would give the same row text; only the path shows that the card's
    // copy was taken and the disk's dropped.
    EXPECT_EQ(dialog.GetEntries()[0].m_strPath, "\\Card\\KV_123.s");
    // Lets pending painting finish before the screen is compared with the reference picture.
    PumpThroughChain();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/firmware/select_file_800x480.png");
    ui::testing::PressKey(VK_ESCAPE, true);
    ui::testing::PressKey(VK_ESCAPE, false);
  });
  const auto events = m_uiEvents.Messages();
  // Read after DoModal has returned: parameter 1 on opening and 0 on closing make exactly two
  // events.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].GetParam(), 0u) << "closing announced";
}

// Each case leads to a different text, but all of them end the dialog with IDCANCEL once the box
// is answered.
TEST_F(SelectDeviceUpgradeFileDialogTest, EachEmptyListHasItsBoxAndClosesTheDialog) {
  struct Case {
    const char* what;
    std::vector<const char*> files;  // on the card
    std::vector<CDeviceHandlerConnectionInfo> devices;
    const char* caption;
    const char* text;
  };
  // The first case has a valid file on the card, so the missing devices alone decide its text. In
  // the last one the name UW755100.s is valid and the device counts, yet the two do not match.
  // Nothing is ever put in Disk/Firmware here, so the card's files are the whole supply.
  const Case cases[] = {
      {"only devices not expected, or expected but not yet seen, or no system device",
       {"KV_123.s"},
       {Device(9, 0), Device(9, 1, false), NoSystemDevice()},
       "Upgrade Firmware",
       "No devices were detected on the CAN bus."},
      {"no files",
       {},
       {Device(9)},
       "No Firmware Upgrade Files",
       "There are no firmware upgrade files on the data card. Put the .s upgrade files in the root directory of the "
       "data card."},
      {"no valid name",
       {"KV_1234.s"},
       {Device(9)},
       "Upgrade Firmware",
       "None of the firmware files found have valid file names."},
      {"none fitting",
       {"UW755100.s"},
       {Device(9, 1)},
       "Upgrade Firmware",
       "None of the firmware files found were for a device currently connected to the CAN bus."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one temporary root, so the files of the previous case must be gone before
    // the next dialog looks.
    std::filesystem::remove_all(Folder("Card"));
    std::filesystem::create_directories(Folder("Card"));
    for (const char* name : c.files) Put("Card", name);
    Dialog dialog = MakeDialog();
    std::string caption, text, whatToDo;
    const INT_PTR result = Run(dialog, [&] {
      // Must exist before the answer is delivered: the box opens modally inside AnswerDevices,
      // which would otherwise wait for a key that nobody presses.
      ui::testing::CMessageBoxAnswer box(VK_ESCAPE);
      AnswerDevices(dialog, c.devices);
      caption = box.Title();
      text = box.Text();
      whatToDo = box.WhatToDo();
      // Checked inside the step, before Run would end a dialog still open, so it proves that the
      // dialog ended itself.
      EXPECT_TRUE(IsEnded(dialog));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(whatToDo, "Press OK to continue.");
  }
}

// Walks the list through two rows, one, two again and none, changing the folders before each event
// so that the rebuild finds the new state.
TEST_F(SelectDeviceUpgradeFileDialogTest, CardEventsRebuildTheListAndAnEmptyOneClosesIt) {
  Put("Card", "KV_124.s");
  Put("Disk/Firmware", "KV_120.s");
  Dialog dialog = MakeDialog();
  std::string text;
  Run(dialog, [&] {
    AnswerDevices(dialog, {Device(9)});
    ASSERT_EQ(dialog.GetFileList().GetCount(), 2);
    CardEvent(5);  // space low: nothing to rebuild
    EXPECT_EQ(dialog.GetFileList().GetCount(), 2);
    // The whole folder vanishes, not just its file, so a missing folder has to count as one
    // without files. The disk's 1.20 stays and keeps the dialog open.
    std::filesystem::remove_all(Folder("Card"));
    CardEvent(CRemovableStorageDeviceEvent::kCardRemoved);
    ASSERT_EQ(dialog.GetFileList().GetCount(), 1);
    EXPECT_EQ(ListLine(dialog.GetFileList(), 0), "KV83\tV1.20");
    EXPECT_EQ(dialog.GetFileList().GetCurSel(), 0);
    EXPECT_FALSE(IsEnded(dialog));
    std::filesystem::create_directories(Folder("Card"));
    Put("Card", "KV_130.s");
    CardEvent(CRemovableStorageDeviceEvent::kCardAvailable);
    EXPECT_EQ(dialog.GetFileList().GetCount(), 2);
    // Now both sources are empty, which turns the next rebuild into the "no files" box and the end
    // of the dialog. The box's answer is again set up before the event.
    std::filesystem::remove_all(Folder("Card"));
    std::filesystem::remove(Folder("Disk/Firmware") / "KV_120.s");
    ui::testing::CMessageBoxAnswer box(VK_RETURN);
    CardEvent(CRemovableStorageDeviceEvent::kCardDoorOpened);
    text = box.Text();
    EXPECT_TRUE(IsEnded(dialog));
  });
  EXPECT_EQ(text,
            "There are no firmware upgrade files on the data card. Put the .s upgrade files in the root directory of "
            "the data card.");
  EXPECT_EQ(m_trace.Count("Upgrade firmware - Storage card event - Removed."), 1u);
  EXPECT_EQ(m_trace.Count("Upgrade firmware - Storage card event - Door Open."), 1u);
  // kCardAvailable was sent once and did rebuild the list, but it leaves no such trace line.
  EXPECT_EQ(m_trace.Count("Upgrade firmware - Storage card event - Filesystem Ready."), 0u);
  // One line for three rebuilds, since only the last found no file.
  EXPECT_EQ(m_trace.Count("Select Device Upgrade File: No S-Records found."), 1u);
}

TEST_F(SelectDeviceUpgradeFileDialogTest, OKOpensTheUpgradeDialogForTheSelectedFileAndItsEndRebuildsTheList) {
  Put("Card", "KV_123.s");
  Put("Card", "KV_120.s");
  Dialog dialog = MakeDialog();
  Run(dialog, [&] {
    AnswerDevices(dialog, {Device(9)});
    ASSERT_EQ(dialog.GetFileList().GetCount(), 2);
    // Row 1 rather than the preselected row 0, so a dialog that ignored the selection would show
    // 1.20 in the instruction instead of 1.23.
    dialog.GetFileList().SetCurSel(1);
    const std::string chosen = ListLine(dialog.GetFileList(), 1);
    std::string instruction;
    // Set up before OnOK, which blocks until the upgrade dialog ends. The condition waits for an
    // active window other than the selection dialog's sheet, so the step acts on the upgrade
    // dialog.
    CInsideModalLoop upgrade(
        [&] {
          // The upgrade dialog's sheet is active; its page holds the instruction.
          for (HWND child = ::GetWindow(::GetActiveWindow(), GW_CHILD); child && instruction.empty();
               child = ::GetWindow(child, GW_HWNDNEXT)) {
            instruction = ControlText(child, CUpgradeFirmwareDialog::kInstructionControl);
          }
          // Removed without a card event, so only a rebuild after the upgrade dialog ends can
          // bring the list down to one row.
          std::filesystem::remove(Folder("Card") / "KV_120.s");
          ui::testing::PressKey(VK_ESCAPE, true);
          ui::testing::PressKey(VK_ESCAPE, false);
        },
        [&] { return ::GetActiveWindow() && ::GetActiveWindow() != dialog.GetDialogSheet().m_hWnd; }, false);
    dialog.OnOK();
    EXPECT_TRUE(upgrade.HasRun());
    EXPECT_EQ(chosen, "KV83\tV1.23");
    EXPECT_EQ(instruction, "Select the device to upgrade to application firmware version 1.23.");
    // One request from each dialog. The selection dialog therefore rebuilds its list from the
    // device records it already has.
    EXPECT_EQ(m_requests.OfType(Dialog::kDeviceInformationRequest).size(), 2u) << "the upgrade dialog asks too";
    EXPECT_FALSE(IsEnded(dialog));
    ASSERT_EQ(dialog.GetFileList().GetCount(), 1) << "rebuilt when the upgrade dialog ended";
    EXPECT_EQ(ListLine(dialog.GetFileList(), 0), "KV83\tV1.23");
  });
}

}  // namespace
