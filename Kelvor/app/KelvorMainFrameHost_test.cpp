/*
 * Drives a real host object over a real application object, with a test screen, driven window
 * timers and a small string table in place of the product's resources. The two message box tests
 * call a host method that blocks in a modal loop, so their checks and the closing action run from
 * a callback inside that loop, and the outer call returns once the box has ended. The other tests
 * call the host directly and look at the text it returns or the messages it publishes.
 */
#include "Kelvor/app/KelvorMainFrameHost.h"

#include <gtest/gtest.h>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrameHost.h"
#include "Kelvor/app/SharedQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/BigRedMessageBox.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/StorageCardMessageBox.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/resources/ResourceModule.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

// Gives null when no window is active, when the active handle has no permanent CWnd object, or
// when that object is another type, so it also serves as the test for whether the box is up.
template <class TBox>
TBox* ActiveBox() {
  return dynamic_cast<TBox*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
}

class KelvorMainFrameHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_timers.IsRunning());
    m_previous = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(ui::testing::MakeStringModule(
        {{20102, " "},
         {20408, "Storage Card Door Opened"},
         {20407, "Please do not remove the storage card until this message has closed."}}));
  }
  void TearDown() override { host::SetCurrentResourceModule(m_previous); }

  ui::testing::CToolkitScreen m_screen{3};
  ui::testing::CDrivenWindowTimers m_timers;
  // Must stay declared before m_host, which keeps a reference to it: members are built in this
  // order and destroyed in reverse.
  CKelvorApp m_app;
  CKelvorMainFrameHost m_host{m_app};
  std::shared_ptr<host::CResourceModule> m_previous;
};

TEST_F(KelvorMainFrameHostTest, TheCardDoorBoxStaysUpTwoSecondsWhenTheModulesCloseTheirFilesAtOnce) {
  std::string text;
  // Both flags start at the failing value, so a callback that never runs or returns early cannot
  // let the test pass.
  bool secondBoxShown = true;
  bool endedEarly = true;
  ui::testing::CInsideModalLoop inside(
      [&] {
        CBigRedMessageBox* box = ActiveBox<CBigRedMessageBox>();
        text = box->GetMessageText() + "|" + box->GetWhatToDoText();
        m_host.RunCardDoorBox();  // a second door event opens no second box
        secondBoxShown = ActiveBox<CBigRedMessageBox>() != box;
        if (!m_timers.WaitForScheduled(1)) return;
        // Taken once a timer is scheduled, as the start from which the two seconds are measured.
        const DWORD appeared = m_timers.Now();
        m_timers.Advance(500);
        // Asks for the close after only 500 ms; the box must remember the request and stay up
        // until its minimum time has passed.
        m_host.CloseCardDoorBox();
        host::PumpMessages();
        INT_PTR result = 0;
        endedEarly = host::IsDialogEnded(box->m_hWnd, &result);
        // Moves the clock to just past two seconds after the start: with 500 ms already gone, this
        // advances 1501 ms more.
        m_timers.Advance(appeared + 2001 - m_timers.Now());
        if (!ui::testing::CDrivenWindowTimers::PumpUntil([&] { return host::IsDialogEnded(box->m_hWnd, &result); }))
          box->EndDialog(IDABORT);
      },
      [] { return ActiveBox<CBigRedMessageBox>() != nullptr; });
  m_host.RunCardDoorBox();
  EXPECT_TRUE(inside.HasRun());
  EXPECT_EQ(text, "Storage Card Door Opened|Please do not remove the storage card until this message has closed.");
  EXPECT_FALSE(secondBoxShown);
  EXPECT_FALSE(endedEarly);
  m_host.CloseCardDoorBox();  // no box: nothing to close
}

TEST_F(KelvorMainFrameHostTest, TheStorageCardBoxClosesWhenTheCardIsBack) {
  ui::testing::CInsideModalLoop inside(
      [] {
        (new CMessage<CRemovableStorageDeviceEvent>(
             std::make_shared<const CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardAvailable)))
            ->Publish();
      },
      [] { return ActiveBox<CStorageCardMessageBox>() != nullptr; });
  // Blocks until the callback publishes the card event; IDOK shows that the event, not a key
  // press, ended the box.
  EXPECT_EQ(m_host.ShowStorageCardMessageBox("No Data Card", "Please insert a data card.", "Or press Esc to cancel."),
            IDOK);
  EXPECT_TRUE(inside.HasRun());
}

TEST_F(KelvorMainFrameHostTest, TheScreenDescriptionNamesTheNewestActionMessage) {
  const CRemovableStorageDeviceEvent doorOpened(CRemovableStorageDeviceEvent::kCardDoorOpened);
  EXPECT_EQ(m_host.GetStorageEventCode(doorOpened), 4);

  std::unique_ptr<CMainFrameSnapshotSaver> describer = m_host.CreateScreenSnapshotSaver(nullptr, "", "", "");
  // Without an action message the description leaves the AM= entry out altogether, rather than
  // writing it empty.
  EXPECT_EQ(describer->DescribeRunScreen().find("AM="), std::string::npos);
  CActionMessageWindow message(m_screen.GetWindow());
  message.Show("Loading design", "Please wait");
  const std::string description = describer->DescribeRunScreen();
  EXPECT_NE(description.find("AM="), std::string::npos) << description;
  EXPECT_NE(description.find("Loading design"), std::string::npos) << description;
  message.Hide(0);
}

// The main window unloads a design it refuses and looks for the receiver file in the design's own
// folder: the host publishes the empty design of the kind asked for and names the loaded
// design's folder.
TEST_F(KelvorMainFrameHostTest, UnloadsTheDesignOfTheKindAndNamesTheLoadedDesignsFolder) {
  CMachineTestRegistry registry(23);
  // Has to exist before DeselectDesign so that it catches the published message.
  CPublishedMessages<CDesignFileDetails> designs;
  m_host.DeselectDesign(1);
  ASSERT_EQ(designs.Count(), 1u);
  EXPECT_EQ(designs.Last()->m_strPath, "");
  EXPECT_EQ(designs.Last()->m_nSlot, 1);

  EXPECT_EQ(m_host.GetDesignFolderName(), "") << "no design loaded";
  // Only the folder directly above the file is expected back, without the path before it or the
  // file name.
  WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "\\Kelvor\\Sample Road\\sample-road.SDR");
  EXPECT_EQ(m_host.GetDesignFolderName(), "Sample Road");
}

}  // namespace
