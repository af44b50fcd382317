/*
 * Opens the viewer through OpenCANViewer and drives it from a callback inside its modal loop. The
 * callback tries a second opening, feeds frames through an offered buffer, presses the diagnostics
 * key and closes the viewer. The results are kept in locals and mostly checked after the loop has
 * ended.
 */
#include "Kavren/runscreen/KavrenCANViewerDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/ScreenReference.h"

namespace kavren {
namespace {

using ui::testing::CInsideModalLoop;

CCANFrame Frame(uint32_t id, std::vector<uint8_t> data) {
  CCANFrame frame;
  frame.id = id;
  frame.length = static_cast<uint8_t>(data.size());
  for (size_t i = 0; i < data.size(); ++i) frame.data[i] = data[i];
  return frame;
}

// The viewer as Alt+Enter opens it, over the small screen.
class KavrenCANViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previousModule = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
        {}, {ui::testing::MakePageTemplate(
                CCANViewerDialog::kTemplate, 256, 130, "CAN Traffic Viewer",
                {ui::testing::MakeControl("static", CCANViewerDialog::kList, 0, 0, 256, 56, "", 0)})}));
    m_pBuffer = std::make_shared<CCANFrameBuffer>(100);
  }
  void TearDown() override {
    // The registered runner captures a local of the test by reference, so it must not outlive that
    // test.
    CKavrenCANViewerDialog::SetDiagnosticsRunner(nullptr);
    host::SetCurrentResourceModule(m_previousModule);
    host::DeleteTempMaps();
  }
  // Publishes the shared buffer and pumps messages, so that the viewer has it before frames are
  // recorded.
  void Offer() {
    (new CMessage<CCANBufferingMessage>(MakePooled<CCANBufferingMessage>(
         CCANBufferingMessage{m_pBuffer, static_cast<ECANBufferingEvent>(CCANViewerDialog::kBufferOffered)})))
        ->Publish();
    host::PumpMessages();
  }
  static CKavrenCANViewerDialog* Viewer() { return GetOpenCANViewer(); }

  ui::testing::CToolkitScreen m_screen{1};
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<host::CResourceModule> m_previousModule;
  std::shared_ptr<CCANFrameBuffer> m_pBuffer;
};

TEST_F(KavrenCANViewerTest, OpensOnceAndItsDiagnosticsKeyReturnsToTheFrameList) {
  int diagnostics = 0;
  CKavrenCANViewerDialog::SetDiagnosticsRunner([&](CWnd* parent) {
    ++diagnostics;
    EXPECT_NE(dynamic_cast<CKavrenCANViewerDialog*>(parent), nullptr);
  });
  // Starts as true so that the later check fails if the callback never gets to the second opening.
  bool second = true;
  uint64_t before = 0, after = 0;
  std::string caption;
  // Must exist before OpenCANViewer is called below, since that call blocks until the viewer
  // closes.
  CInsideModalLoop inside([&] {
    EXPECT_TRUE(IsCANViewerOpen());
    second = OpenCANViewer();  // a second Alt+Enter
    Offer();
    for (uint32_t i = 0; i < 5; ++i) m_pBuffer->Record(0, Frame(0x18FEF100 + i, {0x01, 0xA2, 0x33}), false);
    // One millisecond past the refresh period, so the refresh timer is due.
    m_timers.Advance(CCANViewerDialog::kRefreshMs + 1);
    // Waits until the list has counted the five frames; the picture and the count taken below
    // depend on them.
    ui::testing::CDrivenWindowTimers::PumpUntil([&] { return Viewer()->GetList().GetFramesAccounted() == 5; });
    host::PumpMessages();
    CKavrenCANViewerDialog* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    caption = viewer->GetSoftkeyButtons()->GetButton(CKavrenCANViewerDialog::kDiagnosticsKey)->GetCaption();
    before = viewer->GetList().GetFramesAccounted();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/runscreen/can-viewer.png");
    viewer->SoftkeyPressed(CKavrenCANViewerDialog::kDiagnosticsKey);
    after = viewer->GetList().GetFramesAccounted();
    // Ends the modal loop; without it OpenCANViewer would not return.
    viewer->OnCancel();
  });
  EXPECT_TRUE(OpenCANViewer());
  EXPECT_TRUE(inside.HasRun());
  EXPECT_FALSE(second);
  EXPECT_FALSE(IsCANViewerOpen());
  EXPECT_EQ(diagnostics, 1);
  EXPECT_EQ(caption, "Diagnostics");
  EXPECT_EQ(before, 5u);
  // Running the diagnostics must neither drop nor recount the frames already listed.
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace kavren
