#include "Kelvor/sync/USBSyncDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "Kelvor/sync/SharedOperations.h"
#include "Kelvor/sync/USBSyncInventory.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/ScreenReference.h"

namespace USBDataSync {
namespace {

using ui::testing::CModalScript;

using ui::testing::ControlText;

CQM_MessageBox* ActiveBox() { return dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(GetActiveWindow())); }

class USBSyncDialogsTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    std::ifstream in(QUENRIX_PROGRAM_RESOURCES, std::ios::binary);
    const std::vector<char> bundle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    host::SetCurrentResourceModule(host::CResourceModule::FromBundle(bundle.data(), bundle.size(), &error));
    ASSERT_TRUE(error.empty()) << error;
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\Box");
    MakeFolder("Box/_Disk");
    MakeFolder("Box/_Storage Card");
    SetOperatorOptionEnabledTest([this](int option) { return m_options.count(option) != 0; });
    SetUSBDialogQueries({[this] { return m_bDeveloper; }, [] { return std::string("Dozer 1"); }});
    OpenUSBDialogList().clear();
    USBDriveRemoved() = false;
  }
  void TearDown() override {
    SetUSBDialogQueries({});
    SetOperatorOptionEnabledTest(nullptr);
    SetRootFolder(m_savedRoot);
    host::SetCurrentResourceModule(nullptr);
    CTempRootTest::TearDown();
  }
  static bool Visible(CQM_SoftkeyDialog& dialog) { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; }
  static std::shared_ptr<const CUSBMessage> Reply(const CUSBMessage& request, EUSBMessageType type,
                                                  const std::string& text = {}, int value = 0) {
    return std::make_shared<const CUSBMessage>(type, text, value, request.m_nRequestId);
  }
  std::vector<std::shared_ptr<const CUSBMessage>> Requests() const {
    std::vector<std::shared_ptr<const CUSBMessage>> requests;
    for (const auto& message : m_published.All())
      if (IsUSBRequestType(message->m_eType)) requests.push_back(message);
    return requests;
  }
  void Removed() {
    std::shared_ptr<const CRemovableStorageDeviceEvent> event =
        std::make_shared<const CRemovableStorageDeviceEvent>(kUSBDriveRemoved);
    for (CQM_SoftkeyDialog* dialog : OpenUSBDialogList())
      if (auto* sync = dynamic_cast<CSyncDialog*>(dialog)) {
        sync->ProcessMessage(event);
        return;
      }
  }

  ui::testing::CToolkitScreen m_screen{2};
  CPublishedMessages<CUSBMessage> m_published;
  std::set<int> m_options{203, 205, 207, 220, 221};
  bool m_bDeveloper = false;
  std::string m_savedRoot;
};

// "To USB" queues the copy and the trim: the page follows the copy (the file's name alone under
// the counter line), ignores other requests' replies, starts the trim after the copy and ends
// with "File transfer complete".
TEST_F(USBSyncDialogsTest, TheProgressPageRunsItsQueueAndIgnoresForeignReplies) {
  CProgressPage page;
  page.QueueRequest(eCopyToUSB, {});
  page.QueueRequest(eTrimArchive, {});
  CModalScript script({{"page", [&] { return Visible(page); },
                        [&] {
                          ASSERT_EQ(Requests().size(), 1u);
                          const CUSBMessage copy = *Requests()[0];
                          EXPECT_EQ(copy.m_eType, eCopyToUSB);
                          page.ProcessMessage(Reply(copy, eStatusText, "Transferring"));
                          page.ProcessMessage(Reply(copy, eProgress, "(2 of 8) Copying:\n\\Box\\Site1\\Site1.yvq", 25));
                          EXPECT_EQ(ControlText(page.m_hWnd, CProgress::kTitleControl), "Transferring");
                          EXPECT_EQ(ControlText(page.m_hWnd, CProgress::kStatusControl),
                                    "(2 of 8) Copying:\nSite1.yvq");
                          EXPECT_EQ(page.GetStatusText(), "(2 of 8) Copying:\n");
                          // A folder's path shows its last name; a text without a path after its
                          // line break is shown whole.
                          page.ProcessMessage(Reply(copy, eProgress, "(3 of 8) Copying:\n\\Box\\Site2\\\\", 30));
                          EXPECT_EQ(ControlText(page.m_hWnd, CProgress::kStatusControl), "(3 of 8) Copying:\nSite2");
                          page.ProcessMessage(Reply(copy, eProgress, "Copying:\nSite3", 35));
                          EXPECT_EQ(ControlText(page.m_hWnd, CProgress::kStatusControl), "Copying:\nSite3");
                          EXPECT_EQ(page.GetStatusText(), "Copying:\nSite3");
                          // The start-up request's clean-up and another page's replies change nothing.
                          page.ProcessMessage(Reply(*GetStartupUSBRequest(), ePartialTransfersRemoved));
                          page.ProcessMessage(Reply(CUSBMessage(eCopyToUSB, {}, 0, 999999), eTransferComplete));
                          EXPECT_EQ(Requests().size(), 1u);
                          page.ProcessMessage(Reply(copy, eTransferComplete));
                          ASSERT_EQ(Requests().size(), 2u);
                          const CUSBMessage trim = *Requests()[1];
                          EXPECT_EQ(trim.m_eType, eTrimArchive);
                          EXPECT_FALSE(page.IsFinished());
                          CModalScript::Key(VK_RETURN);  // ignored while running
                          EXPECT_TRUE(Visible(page));
                          page.ProcessMessage(Reply(trim, eTransferComplete));
                          EXPECT_TRUE(page.IsFinished());
                          EXPECT_EQ(ControlText(page.m_hWnd, CProgress::kStatusControl), "File transfer complete");
                          CModalScript::Paint();
                          ui::testing::PumpThroughChain();
                          CModalScript::Paint();
                          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                                 "/kelvor/sync/usb_progress_page.png");
                          CModalScript::Key(VK_RETURN);
                        }}});
  EXPECT_EQ(page.DoModal(), IDOK);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}

TEST_F(USBSyncDialogsTest, AFailureShowsItsMessageAndClosesThePage) {
  CProgressPage page(eCopyToUSB);
  ui::testing::CMessageBoxAnswer answer(VK_RETURN);
  CModalScript script(
      {{"page", [&] { return Visible(page); }, [&] { page.ProcessMessage(Reply(*Requests()[0], eNoSpaceOnUSB)); }}});
  EXPECT_EQ(page.DoModal(), IDOK);
  EXPECT_TRUE(answer.WasShown());
  EXPECT_EQ(answer.Text(), "There is insufficient space on the USB flash drive to copy files from the Control Box.");
  EXPECT_EQ(answer.WhatToDo(), "Press OK or Esc to continue.");
}

TEST_F(USBSyncDialogsTest, EscCancelsTheJobAndPullingTheDriveAsksForTheCleanUp) {
  struct CCase {
    bool m_bPulled;
    size_t m_nRequests;  // the job, and the clean-up when pulled
  };
  for (const CCase& c : {CCase{false, 1}, CCase{true, 2}}) {
    SCOPED_TRACE(c.m_bPulled);
    const size_t before = Requests().size();
    USBDriveRemoved() = c.m_bPulled;
    CProgressPage page(eCopyToUSB);
    ui::testing::CMessageBoxAnswer answer(VK_RETURN);
    CModalScript script({{"page", [&] { return Visible(page); }, [&] { CModalScript::Key(VK_ESCAPE); }}});
    EXPECT_EQ(page.DoModal(), IDCANCEL);
    const auto requests = Requests();
    ASSERT_EQ(requests.size() - before, c.m_nRequests);
    EXPECT_TRUE(requests[before]->m_bCancel);
    EXPECT_EQ(answer.WasShown(), c.m_bPulled);
    if (c.m_bPulled) {
      EXPECT_EQ(requests.back()->m_eType, eRemovePartialTransfers);
      EXPECT_EQ(answer.Text(),
                "The USB flash drive was removed before the transfer was completed. Some data may not "
                "have been transferred.");
    }
    // The job's late completion finds nobody.
    page.ProcessMessage(Reply(*requests[before], eTransferComplete));
  }
}

TEST_F(USBSyncDialogsTest, TheSyncDialogOffersWhatTheDriveAndTheOptionsAllowAndClosesWhenPulled) {
  {
    CSyncDialog dialog;  // no data for this machine on the drive
    EXPECT_EQ(dialog.GetExplanation(),
              "Press \"To USB\" to transfer data from the Control Box to the USB flash drive.");
  }
  MakeFolder("Box/_Storage Card/Site Machine Data/Dozer 1");
  CSyncDialog dialog;
  CModalScript script(
      {{"sync", [&] { return Visible(dialog); },
        [&] {
          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "To USB");
          EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Add from\nUSB");
          EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Overwrite\nfrom USB");
          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Advanced");
          EXPECT_EQ(ControlText(dialog.m_hWnd, CSyncDialog::kBottomLine), "Remove the USB flash drive to exit.");
          CModalScript::Paint();
          ui::testing::PumpThroughChain();
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/kelvor/sync/usb_sync_dialog.png");
          CModalScript::Key(VK_ESCAPE);  // the drive is in: nothing
          CModalScript::Key(VK_RETURN);
          EXPECT_TRUE(Visible(dialog));
          CModalScript::Key(VK_F6);
        }},
       {"advanced", [&] { return Visible(dialog.GetAdvancedDialog()); },
        [&] {
          EXPECT_EQ(dialog.GetAdvancedDialog().GetItems(), (std::vector<UINT>{5192, 5188, 5196, 5427, 183}));
          // Pulling the drive closes the advanced list, then the sync dialog.
          Removed();
        }}});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(USBDriveRemoved());
  EXPECT_TRUE(Requests().empty());
}

TEST_F(USBSyncDialogsTest, TheDeletionListSendsTheChosenPathsAsOneRequest) {
  MakeFolder("Box/Site1");
  MakeFolder("Box/Site, North");
  MakeFolder("Box/.Hidden");
  WriteHost("Box/.Profile/Road.profile");
  CSelectDeletionItemsDialog dialog(eDeleteDesigns);
  std::string asked;
  CModalScript script(
      {{"list", [&] { return Visible(dialog); },
        [&] {
          std::vector<std::string> shown;
          for (const auto& item : dialog.GetItems()) shown.push_back(item.m_strShown);
          EXPECT_EQ(shown, (std::vector<std::string>{"Site, North", "Site1", "Road"}));
          dialog.Toggle();  // the first item
          dialog.SelectAll(false);
          dialog.Toggle();
          CModalScript::Key(VK_DOWN);
          dialog.Toggle();
          CModalScript::Key(VK_RETURN);
        }},
       {"confirm", [] { return ActiveBox() != nullptr; },
        [&] {
          asked = ActiveBox()->GetMessageText();
          CModalScript::Key(VK_RETURN);
        }},
       {"progress",
        [&] { return !OpenUSBDialogList().empty() && dynamic_cast<CProgressPage*>(OpenUSBDialogList().front()); },
        [&] { CModalScript::Key(VK_ESCAPE); }}});
  dialog.DoModal();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0]->m_eType, eDeleteDesigns);
  EXPECT_EQ(DecodePathList(Requests()[0]->m_strText), (std::vector<std::string>{"\\Box\\Site, North", "\\Box\\Site1"}));
  EXPECT_EQ(asked, "This will erase all selected Designs on the control box.\n\nAre you sure you want to continue?");
}

TEST_F(USBSyncDialogsTest, NoDesignsSaysSoAndCloses) {
  MakeFolder("Box/.Hidden");
  CSelectDeletionItemsDialog dialog(eDeleteDesigns);
  ui::testing::CMessageBoxAnswer answer(VK_RETURN);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(answer.Text(), "No designs found on the Control Box");
}

TEST_F(USBSyncDialogsTest, TheInsertionRunLogsTrimsAndAnnouncesTheDialog) {
  CPublishedMessages<CRemovableStorageDeviceEvent> events;
  SetUSBSyncThreadRunning(true);
  WriteHost("Box/_Storage Card/USBSync.log", std::string(100005, 'x') + "\r\nlast\r\n");
  int runs = 0;
  CModalScript script({{"sync", [&] { return !OpenUSBDialogList().empty(); },
                        [&] {
                          ++runs;
                          // A second insertion while the dialog is open opens nothing.
                          EXPECT_EQ(RunUSBSyncDialog(), 0);
                          USBDriveRemoved() = true;
                          CModalScript::Key(VK_ESCAPE);
                        }}});
  RunUSBSyncDialog();
  SetUSBSyncThreadRunning(false);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(runs, 1);
  std::vector<int> kinds;
  for (const auto& event : events.All()) kinds.push_back(event->m_nKind);
  EXPECT_EQ(kinds, (std::vector<int>{kUSBSyncDialogOpens, kUSBSyncDialogClosed}));
  const std::string log = ReadHost("Box/_Storage Card/USBSync.log");
  EXPECT_EQ(log.find("last\r\n"), 0u);
  EXPECT_NE(log.find("USB storage device inserted into control box \"Dozer 1\""), std::string::npos);
  // Without a running engine nothing opens.
  EXPECT_EQ(RunUSBSyncDialog(), 0);
}

// The run's two log lines bracket the dialog; with operator option 207 off an insertion opens
// nothing, announces nothing and leaves the USB sync log alone.
TEST_F(USBSyncDialogsTest, TheInsertionRunIsLoggedAndNeedsOption207) {
  CPublishedMessages<CRemovableStorageDeviceEvent> events;
  SetUSBSyncThreadRunning(true);
  CTraceCapture trace;
  CModalScript script({{"sync", [&] { return !OpenUSBDialogList().empty(); },
                        [&] {
                          EXPECT_EQ(trace.Count(" - USB Storage device inserted - USB Sync. dialog invoked"), 1u);
                          EXPECT_EQ(trace.Count("USB Storage device removed - USB Sync. dialog closed"), 0u);
                          USBDriveRemoved() = true;
                          CModalScript::Key(VK_ESCAPE);
                        }}});
  RunUSBSyncDialog();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(trace.Count(" - USB Storage device removed - USB Sync. dialog closed"), 1u);

  events.Clear();
  m_options.erase(207);
  std::filesystem::remove(Host("Box/_Storage Card/USBSync.log"));
  EXPECT_EQ(RunUSBSyncDialog(), 0);
  SetUSBSyncThreadRunning(false);
  EXPECT_EQ(events.Count(), 0u);
  EXPECT_FALSE(Exists("Box/_Storage Card/USBSync.log"));
}

// The application monitoring log: the first key switches it on (an empty file) and off, the
// second empties it, the third copies it to the drive under the machine's name and a UTC time
// stamp and then empties it. Without the file the second and third keys do nothing.
TEST_F(USBSyncDialogsTest, TheMonitoringLogKeys) {
  EXPECT_EQ(CConfigAppMgrLogDialog::LogPath(), "\\Box\\_Disk\\ApplicationManager.log");
  CConfigAppMgrLogDialog dialog;
  dialog.Key(1);
  dialog.Key(2);
  EXPECT_FALSE(Exists("Box/_Disk/ApplicationManager.log"));
  EXPECT_TRUE(std::filesystem::is_empty(Host("Box/_Storage Card")));
  dialog.Key(0);
  ASSERT_TRUE(Exists("Box/_Disk/ApplicationManager.log"));
  EXPECT_EQ(ReadHost("Box/_Disk/ApplicationManager.log"), "");
  WriteHost("Box/_Disk/ApplicationManager.log", "watched");
  dialog.Key(1);
  EXPECT_EQ(ReadHost("Box/_Disk/ApplicationManager.log"), "");
  WriteHost("Box/_Disk/ApplicationManager.log", "watched");
  dialog.Key(2);
  EXPECT_EQ(ReadHost("Box/_Disk/ApplicationManager.log"), "");
  std::vector<std::string> copies;
  for (const auto& entry : std::filesystem::directory_iterator(Host("Box/_Storage Card")))
    copies.push_back(entry.path().filename().string());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(std::regex_match(copies[0], std::regex("ApplicationManager_Dozer 1_[0-9]{8}_[0-9]{6}\\.log")))
      << copies[0];
  EXPECT_EQ(ReadHost("Box/_Storage Card/" + copies[0]), "watched");
  // A copy that fails (the drive pulled) keeps what the log holds.
  WriteHost("Box/_Disk/ApplicationManager.log", "kept");
  std::filesystem::remove_all(Host("Box/_Storage Card"));
  dialog.Key(2);
  EXPECT_EQ(ReadHost("Box/_Disk/ApplicationManager.log"), "kept");
  dialog.Key(0);
  EXPECT_FALSE(Exists("Box/_Disk/ApplicationManager.log"));
}

}  // namespace
}  // namespace USBDataSync
