/*
 * Drives the viewer, its filter dialog and the bare list through a real modal loop with a
 * simulated clock. The fixture stands in for the buffer's owner: it records frames and publishes
 * the offer itself, while a recorder collects the buffering events. A test passes its steps to
 * Run, which executes them while the dialog is open and then closes it. Checks made after Run
 * therefore see what closing left behind in the buffer. Row texts, captions, counts and screen
 * images are compared.
 */
#include "devices/canviewer/CANViewerDialog.h"
#include "devices/canviewer/CANViewerFilterDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/ScreenReference.h"

namespace {

using ui::testing::CInsideModalLoop;
using ui::testing::MakeControl;
using ui::testing::PressKey;

// The filter dialog: a page of the active sheet.
CCANViewerFilterDialog* OpenFilterDialog() {
  // Pages are children of the active sheet window. FromHandlePermanent gives only objects already
  // attached to a window, so the cast finds the real dialog object or nothing.
  for (HWND child = ::GetWindow(::GetActiveWindow(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (auto* page = dynamic_cast<CCANViewerFilterDialog*>(CWnd::FromHandlePermanent(child))) return page;
  return nullptr;
}

// The length follows from the data given, which must fit the frame's data array.
CCANFrame Frame(uint32_t id, std::vector<uint8_t> data) {
  CCANFrame frame;
  frame.id = id;
  frame.length = static_cast<uint8_t>(data.size());
  for (size_t i = 0; i < data.size(); ++i) frame.data[i] = data[i];
  return frame;
}

// Shares one buffer between the test, acting as the CAN side, and the viewer under test. The
// resource module holds just the two dialog templates these tests open, and the earlier module is
// put back afterwards.
class CANViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_timers.IsRunning());
    m_previousModule = host::GetCurrentResourceModule();
    // The list is 17 rows high.
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
        {}, {ui::testing::MakePageTemplate(CCANViewerDialog::kTemplate, 256, 130, "CAN Traffic Viewer",
                                           {MakeControl("static", CCANViewerDialog::kList, 0, 0, 256, 56, "", 0)}),
             ui::testing::MakePageTemplate(CCANViewerFilterDialog::kTemplate, 256, 130, "CAN Traffic Viewer - Filter",
                                           {MakeControl("listbox", CCANViewerFilterDialog::kAccepted, 4, 4, 120, 110,
                                                        "", WS_TABSTOP | WS_VSCROLL | LBS_SORT | LBS_NOTIFY),
                                            MakeControl("listbox", CCANViewerFilterDialog::kFiltered, 132, 4, 120, 110,
                                                        "", WS_TABSTOP | WS_VSCROLL | LBS_SORT | LBS_NOTIFY)})}));
    // A hundred frames is more than any test here records into this buffer (55 at most), so no old
    // frame is pushed out and row indexes can be worked out from the recorded counts.
    m_pBuffer = std::make_shared<CCANFrameBuffer>(100);
  }
  void TearDown() override {
    host::SetCurrentResourceModule(m_previousModule);
    host::DeleteTempMaps();
  }
  // The buffering events published so far.
  std::vector<int> BufferingEvents() const {
    // The event is turned into an int to compare it with the dialog's constants.
    return m_recorder.Collect([](const CCANBufferingMessage& m) { return static_cast<int>(m.m_Param); });
  }
  // Plays the part of the buffer's owner. Messages are pumped before returning, so the steps that
  // follow can rely on the viewer having the buffer.
  void Offer() {
    (new CMessage<CCANBufferingMessage>(MakePooled<CCANBufferingMessage>(
         CCANBufferingMessage{m_pBuffer, static_cast<ECANBufferingEvent>(CCANViewerDialog::kBufferOffered)})))
        ->Publish();
    host::PumpMessages();
  }
  // One refresh tick.
  void Tick() {
    // The viewer's timer must be waiting on the simulated clock before time moves on, or the
    // advance would pass it by.
    ASSERT_TRUE(m_timers.WaitForScheduled(1));
    const uint64_t before = m_pViewer->GetList().GetFramesAccounted();
    // One millisecond past the period, 201 in all, so that the refresh is due.
    m_timers.Advance(CCANViewerDialog::kRefreshMs + 1);
    // The wait ends when the list has counted new frames. With nothing new in the buffer its count
    // would never change, so a total equal to the old count ends the wait as well.
    ui::testing::CDrivenWindowTimers::PumpUntil(
        [&] { return m_pViewer->GetList().GetFramesAccounted() != before || m_pBuffer->GetTotal() == before; });
    host::PumpMessages();
  }
  // Identifiers rise by one from firstId, and the third data byte is the frame's number within the
  // call. Receive(30, 0x200) gives 0x200 to 0x21D.
  void Receive(int count, uint32_t firstId = 0x18FEF100) {
    for (int i = 0; i < count; ++i)
      m_pBuffer->Record(0, Frame(firstId + static_cast<uint32_t>(i), {0x01, 0xA2, static_cast<uint8_t>(i)}), false);
  }
  std::string Caption(int key) { return m_pViewer->GetSoftkeyButtons()->GetButton(key)->GetCaption(); }
  // Runs the viewer with the step inside its loop; the step ends it.
  INT_PTR Run(const std::function<void()>& step) {
    CCANViewerDialog viewer(nullptr);
    m_pViewer = &viewer;
    // DoModal blocks, so the step has to be set up beforehand and runs from inside the loop.
    // Cancelling afterwards ends the loop, unless the step has already closed the sheet.
    CInsideModalLoop inside([&] {
      step();
      if (viewer.GetDialogSheet().m_hWnd) viewer.OnCancel();
    });
    const INT_PTR result = viewer.DoModal();
    // Without this check, a step that was never run would let its test pass without testing
    // anything.
    EXPECT_TRUE(inside.HasRun());
    // The viewer is a local object, so the pointer is valid only while the step runs.
    m_pViewer = nullptr;
    return result;
  }

  // Members are built in this order and destroyed in reverse, so the screen is there before the
  // timers and outlives them.
  ui::testing::CToolkitScreen m_screen{3};
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<host::CResourceModule> m_previousModule;
  // Recording starts with the fixture, early enough to catch the request the viewer publishes as
  // it opens.
  CPublishedMessages<CCANBufferingMessage> m_recorder;
  std::shared_ptr<CCANFrameBuffer> m_pBuffer;
  CCANViewerDialog* m_pViewer = nullptr;
};

TEST_F(CANViewerTest, FiveFramesDrawRowsZeroToFourAndThirtyInOneTickShowTheNewest) {
  Run([&] {
    EXPECT_EQ(BufferingEvents(), std::vector<int>{CCANViewerDialog::kBufferWanted});
    Offer();
    CCANFrameList& list = m_pViewer->GetList();
    EXPECT_EQ(list.GetVisibleRows(), 17);
    Receive(5);
    Tick();
    EXPECT_EQ(list.GetFirstRowIndex(), 0);
    EXPECT_EQ(list.GetRowText(0).substr(0, 21), "000.000 0 Rx  18FEF10");
    EXPECT_NE(list.GetRowText(4), "");
    EXPECT_EQ(list.GetRowText(5), "");
    // Fill the list, then 30 at once: no scrolling, the newest 17 on the rows.
    Receive(20, 0x100);
    Tick();
    Receive(30, 0x200);
    Tick();
    EXPECT_EQ(list.GetFramesAccounted(), 55u);
    // 5 + 20 + 30 frames make 55, so the top row shows frame 38. The last batch starts at frame
    // 25, which puts 0x200 + 13 = 0x20D on row 0 and 0x21D, frame 54, on row 16.
    EXPECT_EQ(list.GetFirstRowIndex(), 55 - 17);
    EXPECT_NE(list.GetRowText(16).find("0000021D"), std::string::npos) << list.GetRowText(16);
    EXPECT_NE(list.GetRowText(0).find("0000020D"), std::string::npos) << list.GetRowText(0);
  });
  // The offer in the middle is the fixture's own; the viewer publishes the other two.
  EXPECT_EQ(BufferingEvents(), (std::vector<int>{CCANViewerDialog::kBufferWanted, CCANViewerDialog::kBufferOffered,
                                                 CCANViewerDialog::kViewerClosed}));
}

TEST_F(CANViewerTest, SentFramesAreGreyAndUnclaimedSendersShowNotAvailableInFieldsMode) {
  Run([&] {
    Offer();
    // The low byte of a J1939 identifier is the sender's address, here 0x1C. No address claim is
    // recorded in this test, so the received frame's sender, at address 0, has no NAME fields to
    // show.
    m_pBuffer->Record(0, Frame(0x18EF2A1C, {0x11, 0x22}), true);
    Receive(1);
    Tick();
    CCANFrameList& list = m_pViewer->GetList();
    EXPECT_EQ(list.GetRowText(0).substr(0, 12), "000.000 0 Tx");
    EXPECT_EQ(list.GetRowColour(0), RGB(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(list.GetRowColour(1), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(Caption(4), "Show\nFields");
    m_pViewer->SoftkeyPressed(4);  // J1939 fields
    EXPECT_EQ(Caption(4), "Show\nIDs");
    EXPECT_NE(list.GetRowText(1).find("Rx  N/A|01 A2 00 "), std::string::npos) << list.GetRowText(1);
    m_pViewer->SoftkeyPressed(4);  // identifiers
    EXPECT_EQ(Caption(4), "Show\nNames");
    EXPECT_NE(list.GetRowText(0).find("Tx  18EF2A1C|11 22 "), std::string::npos) << list.GetRowText(0);
    // Paints what is still pending, so that the image compared is up to date.
    m_pViewer->UpdateWindow();
    host::PumpMessages();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/canviewer/can_viewer_800x480.png");
  });
}

TEST_F(CANViewerTest, PauseScrollAndRestart) {
  Run([&] {
    Offer();
    Receive(40);
    Tick();
    Tick();
    Tick();
    CCANFrameList& list = m_pViewer->GetList();
    // 40 frames less 17 rows puts the top at 23, the starting point for the scrolling below.
    EXPECT_EQ(list.GetFirstRowIndex(), 40 - 17);
    PressKey(VK_UP, true);  // pauses first, then one row up
    PressKey(VK_UP, false);
    EXPECT_TRUE(m_pViewer->IsPaused());
    EXPECT_FALSE(m_pBuffer->IsBufferingEnabled());
    EXPECT_EQ(Caption(0), "Restart");
    // 23 - 1.
    EXPECT_EQ(list.GetFirstRowIndex(), 22);
    PressKey(VK_UP, true, true);  // a page
    PressKey(VK_UP, false, true);
    // A page is 17 rows: 22 - 17 = 5. The next page up would reach -12 and stops at 0.
    EXPECT_EQ(list.GetFirstRowIndex(), 5);
    PressKey(VK_UP, true, true);
    PressKey(VK_UP, false, true);
    EXPECT_EQ(list.GetFirstRowIndex(), 0);
    PressKey(VK_DOWN, true, true);
    PressKey(VK_DOWN, false, true);
    PressKey(VK_DOWN, true, true);
    PressKey(VK_DOWN, false, true);
    // Two pages down from 0 would give 34, but the last full page starts at 40 - 17 = 23.
    EXPECT_EQ(list.GetFirstRowIndex(), 23);  // not past the last page
    Receive(5);                              // dropped while paused
    Tick();
    EXPECT_EQ(m_pBuffer->GetTotal(), 40u);
    m_pViewer->SoftkeyPressed(0);  // restart
    EXPECT_FALSE(m_pViewer->IsPaused());
    EXPECT_TRUE(m_pBuffer->IsBufferingEnabled());
    // The 40 frames counted before the pause are forgotten.
    EXPECT_EQ(list.GetFramesAccounted(), 0u);
    EXPECT_EQ(Caption(0), "Pause");
  });
}

TEST_F(CANViewerTest, FilteringUnknownFramesDropsUnnamedFramesUntilTheViewerCloses) {
  // Copied out of the dialog while it is open, because its list boxes are gone when the checks
  // after Run are made.
  std::vector<std::string> accepted;
  std::string firstKey;
  Run([&] {
    Offer();
    CInsideModalLoop inFilter([&] {
      auto* filter = OpenFilterDialog();
      ASSERT_TRUE(filter);
      CListBox& list = filter->GetAccepted();
      for (int i = 0; i < list.GetCount(); ++i) {
        char text[128] = {};
        list.GetText(i, text);
        accepted.push_back(text);
      }
      EXPECT_EQ(filter->GetFiltered().GetCount(), 0);
      firstKey = filter->GetSoftkeyButtons()->GetButton(0)->GetCaption();
      // Starting from -1 searches the whole list, and the match has to be exact.
      const int unknown = list.FindStringExact(-1, CCANViewerFilterDialog::kUnknownFrames);
      ASSERT_GE(unknown, 0);
      list.SetCurSel(unknown);
      filter->SoftkeyPressed(0);  // to Filtered
      EXPECT_EQ(filter->GetFiltered().GetCount(), 1);
      filter->UpdateWindow();
      host::PumpMessages();
      host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                             "/canviewer/can_viewer_filter_800x480.png");
      filter->GetDialogSheet().OnOK();
    });
    m_pViewer->SoftkeyPressed(1);
    EXPECT_TRUE(inFilter.HasRun());
    EXPECT_TRUE(m_pBuffer->GetFilters().m_bUnknown);
    Receive(3);  // unnamed received frames: dropped
    EXPECT_EQ(m_pBuffer->GetTotal(), 0u);
    // Closing in the paused state makes the last check meaningful: buffering must have been
    // switched on again by the closing itself.
    m_pViewer->SoftkeyPressed(0);  // paused when it closes
  });
  EXPECT_EQ(firstKey, "Filter");
  EXPECT_NE(std::find(accepted.begin(), accepted.end(), "( Sent Frames )"), accepted.end());
  EXPECT_NE(std::find(accepted.begin(), accepted.end(), "( Non-J1939 Devices)"), accepted.end());
  EXPECT_EQ(std::find(accepted.begin(), accepted.end(), "Display"), accepted.end());
  // Closing cleared the filter and let the buffer buffer again.
  EXPECT_FALSE(m_pBuffer->GetFilters().m_bUnknown);
  Receive(3);
  EXPECT_EQ(m_pBuffer->GetTotal(), 3u);
  EXPECT_TRUE(m_pBuffer->IsBufferingEnabled());
}

TEST_F(CANViewerTest, CancelInTheFilterDialogChangesNothing) {
  Run([&] {
    Offer();
    CInsideModalLoop inFilter([&] {
      auto* filter = OpenFilterDialog();
      ASSERT_TRUE(filter);
      // Moves the entries on screen only; cancelling then leaves the dialog without writing them
      // to the buffer.
      filter->SoftkeyPressed(2);  // everything to Filtered
      EXPECT_EQ(filter->GetAccepted().GetCount(), 0);
      filter->GetDialogSheet().OnCancel();
    });
    m_pViewer->SoftkeyPressed(1);
    const CCANFrameBuffer::CFilters filters = m_pBuffer->GetFilters();
    EXPECT_FALSE(filters.m_bSent || filters.m_bUnknown || filters.m_bNonJ1939);
    for (const auto& [key, record] : m_pBuffer->GetNames().Devices()) EXPECT_FALSE(record.excluded) << record.name;
  });
}

// Uses the list on its own, with no window. Without a buffer, refreshing and scrolling must both
// be harmless and the rows empty.
TEST(CANFrameListTest, AListWithoutBufferOrCapacityDrawsNothing) {
  CCANFrameList list;
  list.Refresh();
  list.ScrollRows(true, true);
  EXPECT_EQ(list.GetRowText(0), "");
  // A buffer holding fewer frames than rows, refreshed after it was full once: the top stays at 0.
  auto small = std::make_shared<CCANFrameBuffer>(4);
  // With four frames kept and 17 rows, the top cannot leave 0. After the second batch the buffer
  // holds frames 126 to 129, so row 3 shows 129, which is 0x81, and row 4 is empty.
  list.SetBuffer(small);
  for (uint32_t i = 0; i < 30; ++i) small->Record(0, Frame(i, {}), false);
  list.Refresh();
  list.Refresh();
  for (uint32_t i = 0; i < 30; ++i) small->Record(0, Frame(100 + i, {}), false);
  list.Refresh();
  EXPECT_EQ(list.GetFirstRowIndex(), 0);
  EXPECT_NE(list.GetRowText(3).find("00000081"), std::string::npos) << list.GetRowText(3);
  EXPECT_EQ(list.GetRowText(4), "");
  // With a capacity of zero a recorded frame has nowhere to stay, so no row may show it.
  auto none = std::make_shared<CCANFrameBuffer>(0);
  list.SetBuffer(none);
  none->Record(0, Frame(1, {}), false);
  list.Refresh();
  EXPECT_EQ(list.GetRowText(0), "");
}

}  // namespace
