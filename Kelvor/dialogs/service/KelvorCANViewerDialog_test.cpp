// The grade program's CAN viewer: its two soft keys, "Diagnostics" blank while a diagnostics
// dialog is open, and "Big\nLogging" that asks for the large buffer and stays away while the
// large buffer is the one shown.

#include "Kelvor/dialogs/service/KelvorCANViewerDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "settings/schema/MachineCodes.h"

namespace service {
namespace {

class KelvorCANViewerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetApplicationRegistry(&m_registry.Registry()); }
  void TearDown() override { SetApplicationRegistry(nullptr); }
  void Offer(size_t capacity, int event = CCANViewerDialog::kBufferOffered) {
    (new CMessage<CCANBufferingMessage>(MakePooled<CCANBufferingMessage>(
         CCANBufferingMessage{std::make_shared<CCANFrameBuffer>(capacity), static_cast<ECANBufferingEvent>(event)})))
        ->Publish();
    host::PumpMessages();
  }
  std::string Caption(int key) { return m_pViewer->GetSoftkeyButtons()->GetButton(key)->GetCaption(); }
  void Run(const std::function<void()>& step) {
    CKelvorCANViewerDialog viewer(nullptr);
    m_pViewer = &viewer;
    ui::testing::CInsideModalLoop inside([&] {
      step();
      if (viewer.GetDialogSheet().m_hWnd) viewer.OnCancel();
    });
    viewer.DoModal();
    EXPECT_TRUE(inside.HasRun());
    m_pViewer = nullptr;
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eGrader};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  bench::testing::CBenchHandlers m_handlers;
  CKelvorCANViewerDialog* m_pViewer = nullptr;
};

TEST_F(KelvorCANViewerTest, BigLoggingGoesAtOnceAndFollowsTheBufferShown) {
  Run([&] {
    EXPECT_EQ(Caption(CKelvorCANViewerDialog::kDiagnosticsKey), "Diagnostics");
    EXPECT_EQ(Caption(CKelvorCANViewerDialog::kBigLoggingKey), "Big\nLogging");
    m_pViewer->SoftkeyPressed(CKelvorCANViewerDialog::kBigLoggingKey);
    // Gone before any buffer message arrives.
    EXPECT_TRUE(m_pViewer->IsBigLogging());
    EXPECT_EQ(Caption(CKelvorCANViewerDialog::kBigLoggingKey), "");
    host::PumpMessages();
    EXPECT_EQ(m_handlers.m_events, std::vector<std::string>{"106:1"});
    // A second press does nothing more.
    m_pViewer->SoftkeyPressed(CKelvorCANViewerDialog::kBigLoggingKey);
    host::PumpMessages();
    EXPECT_EQ(m_handlers.m_events.size(), 1u);
    // A buffer of the ordinary size brings the key back; an event other than 0 changes nothing.
    Offer(20480);
    EXPECT_FALSE(m_pViewer->IsBigLogging());
    Offer(163840, CCANViewerDialog::kViewerClosed);
    EXPECT_FALSE(m_pViewer->IsBigLogging());
    EXPECT_EQ(Caption(CKelvorCANViewerDialog::kBigLoggingKey), "Big\nLogging");
    Offer(163840);
    EXPECT_TRUE(m_pViewer->IsBigLogging());
    EXPECT_EQ(Caption(CKelvorCANViewerDialog::kBigLoggingKey), "");
  });
}

TEST_F(KelvorCANViewerTest, DiagnosticsKeyIsBlankAndSilentWhileADiagnosticsDialogIsOpen) {
  // The viewer opened over the diagnostics main dialog (Alt+Enter while it is up).
  auto diagnostics = std::make_unique<diagnostics::CDiagnosticsDialog>(nullptr);
  ASSERT_TRUE(diagnostics::CDiagnosticsDialog::IsOpen());
  Run([&] {
    EXPECT_EQ(Caption(CKelvorCANViewerDialog::kDiagnosticsKey), "");
    m_pViewer->SoftkeyPressed(CKelvorCANViewerDialog::kDiagnosticsKey);
    host::PumpMessages();
    // Nothing opened over the viewer, nothing published, and the key stays blank.
    EXPECT_EQ(ui::testing::CModalScript::FrontPage<CKelvorCANViewerDialog>(), m_pViewer);
    EXPECT_TRUE(m_handlers.m_events.empty());
    EXPECT_EQ(Caption(CKelvorCANViewerDialog::kDiagnosticsKey), "");
    // Once the diagnostics dialog has gone, the next refresh offers the key again.
    diagnostics.reset();
    Offer(20480);
    EXPECT_EQ(Caption(CKelvorCANViewerDialog::kDiagnosticsKey), "Diagnostics");
  });
}

// With no diagnostics dialog open, the key opens one over the viewer; the viewer is back once it
// closes.
TEST_F(KelvorCANViewerTest, TheDiagnosticsKeyOpensTheDiagnosticsDialog) {
  bool opened = false;
  ui::testing::CModalScript script({
      {"diagnostics", [] { return ui::testing::CModalScript::FrontPage<diagnostics::CDiagnosticsDialog>() != nullptr; },
       [&] {
         opened = true;
         ui::testing::CModalScript::Key(VK_ESCAPE);
       }},
  });
  Run([&] {
    m_pViewer->SoftkeyPressed(CKelvorCANViewerDialog::kDiagnosticsKey);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(diagnostics::CDiagnosticsDialog::IsOpen());
    EXPECT_EQ(ui::testing::CModalScript::FrontPage<CKelvorCANViewerDialog>(), m_pViewer);
  });
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}
}  // namespace
}  // namespace service
