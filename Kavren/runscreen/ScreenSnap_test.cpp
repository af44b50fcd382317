#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/runscreen/MainFrame.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "ShellLib/MainFrameRemoteRequests.h"
#include "ShellLib/MessagePublishCounter.h"
#include "ShellLib/SystemSnap.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

class CSnapServices final : public CMainFrameServices {
 public:
  void EnsurePublishCounters() override { ++m_nEnsured; }
  void RequestShutdown(HWND) override { ++m_nShutdownRequests; }
  int m_nEnsured = 0;
  int m_nShutdownRequests = 0;
};

std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
  return names;
}

class PavingScreenSnapTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    DeclareKeys(store::GetAppSettings());
    GetPavingKeys().MachineType.SetValue(ePaver, nullptr);
  }
  void TearDown() override {
    m_pFrame.reset();
    // A working message outlives the run screen for its minimum time.
    m_timers.AdvanceUntilNoneScheduled(1001);
    ui::testing::CDrivenWindowTimers::PumpUntil(
        [] { return !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr); });
    MessageCounter::ResumeRecording();
    // The snapshot's tracked notification is answered by the main window alone: its watcher
    // ends here, not in a later test.
    m_clock.Advance(SystemSnap::kSystemSnapTimeLimitMs + 1);
    host::PumpMessages();
    ReleasePavingKeys(store::GetAppSettings());
    CTempRootTest::TearDown();
  }
  CMainFrame& MakeFrame() {
    m_pFrame = std::make_unique<CMainFrame>(&m_services);
    m_pFrame->m_bAutoDelete = false;
    m_pFrame->ShowMainWindow();
    host::PumpMessages();
    return *m_pFrame;
  }
  CDisplayManager& Display() { return *m_pFrame->GetDisplayManager(); }
  std::vector<std::string> Snaps(const std::string& sub = "") { return FilesIn(Host("_Storage Card" + sub), ".gif"); }
  void CompleteSnapshot() {
    (new CMessage<CSystemSnapCompressionCompleteMessage>(MakePooled<CSystemSnapCompressionCompleteMessage>()))
        ->Publish();
    host::PumpMessages();
  }

  CDrivenTickClock m_clock;
  ui::testing::CDrivenWindowTimers m_timers{m_clock};
  ui::testing::CToolkitScreen m_screen{1};
  CSnapServices m_services;
  std::unique_ptr<CMainFrame> m_pFrame;
};

// A manual snap: the picture on the card, "Saving Screen Snap" and the counters frozen until the
// system snapshot beside it is complete; the main window put its files into that snapshot.
TEST_F(PavingScreenSnapTest, AManualSnapHoldsTheCountersUntilItsSnapshotIsComplete) {
  MakeFolder("_Storage Card");
  SetFontFromSpec(5, "Tahoma:14:1:0:0");  // the working message's fonts, as start-up sets them
  SetFontFromSpec(6, "Tahoma:11:0:0:0");
  MakeFrame();
  ASSERT_EQ(Display().SaveScreenSnap("", "", false, false), CDisplayManager::kSnapSaved);
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/runscreen/snap-saving.png");
  EXPECT_EQ(Snaps().size(), 1u);
  EXPECT_TRUE(Display().IsSnapMessageShown());
  std::string shown;
  EXPECT_TRUE(CActionMessageWindow::GetTopmostShownTexts(&shown, nullptr));
  EXPECT_EQ(shown, "Saving Screen Snap");
  EXPECT_TRUE(MessageCounter::IsRecordingSuspended());
  EXPECT_GE(m_services.m_nEnsured, 1);
  host::PumpMessages();
  EXPECT_TRUE(std::filesystem::exists(Host("SystemSnap/Messages.txt")));
  EXPECT_EQ(FilesIn(Host("SystemSnap"), ".gif").size(), 1u);

  // A second manual snap while the message is up saves at once and lets the counters go.
  ASSERT_EQ(Display().SaveScreenSnap("", "", false, false), CDisplayManager::kSnapSaved);
  EXPECT_FALSE(MessageCounter::IsRecordingSuspended());
  EXPECT_TRUE(Display().IsSnapMessageShown());

  MessageCounter::SuspendRecording(0);
  CompleteSnapshot();
  EXPECT_FALSE(Display().IsSnapMessageShown());
  EXPECT_FALSE(MessageCounter::IsRecordingSuspended());
}

TEST_F(PavingScreenSnapTest, AnAutomaticSnapShowsNoMessageAndReleasesTheCountersAtOnce) {
  MakeFolder("_Storage Card");
  MakeFrame();
  ASSERT_EQ(Display().SaveScreenSnap("", "", true, false), CDisplayManager::kSnapSaved);
  EXPECT_EQ(Snaps("/AUTO-SNAPS").size(), 1u);
  EXPECT_TRUE(Snaps().empty());
  EXPECT_FALSE(Display().IsSnapMessageShown());
  EXPECT_FALSE(MessageCounter::IsRecordingSuspended());
}

// Without a data card: refused at once, or the operator is asked for one and may cancel.
TEST_F(PavingScreenSnapTest, WithoutADataCardTheOperatorIsAskedAndMayCancel) {
  MakeFrame();
  EXPECT_EQ(Display().SaveScreenSnap("", "", false, false), CDisplayManager::kSnapNoCard);
  {
    ui::testing::CMessageBoxAnswer answer(VK_ESCAPE);
    EXPECT_EQ(Display().SaveScreenSnap("", "", false, true), CDisplayManager::kSnapNoCard);
    ASSERT_TRUE(answer.WasShown());
    EXPECT_EQ(answer.Title(), "Screen Snap");
    EXPECT_EQ(answer.Text(), "Please insert a data card to continue.");
    EXPECT_EQ(answer.WhatToDo(), "Or press Esc to cancel.");
  }
  EXPECT_FALSE(Display().IsSnapMessageShown());
  EXPECT_TRUE(Snaps().empty());
  // Nothing was saved: the counters record on.
  EXPECT_FALSE(MessageCounter::IsRecordingSuspended());
}

// The hung I/O manager: the screen is saved before the box covers it, and the box's OK asks for
// the shutdown.
TEST_F(PavingScreenSnapTest, TheIOManagerFailureBoxComesAfterASnapOfTheScreen) {
  MakeFolder("_Storage Card");
  MakeFrame();
  ui::testing::CMessageBoxAnswer answer(VK_RETURN);
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  m_pFrame->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(67), 0}));
  ASSERT_TRUE(answer.WasShown());
  EXPECT_EQ(answer.Text(), "IO Manager SNAFU");
  EXPECT_EQ(Snaps().size(), 1u);
  // After the OK the program's shutdown is asked for (it closes the top window first).
  EXPECT_EQ(m_services.m_nShutdownRequests, 1);
}

// The window's answers to the toolkit: the run screen's soft keys, and the build description cut
// to the caller's buffer and terminated.
TEST_F(PavingScreenSnapTest, TheMainWindowAnswersThePageQueryAndTheBuildDescription) {
  MakeFrame();
  CWnd* page = reinterpret_cast<CWnd*>(1);
  CSoftkeyButtonArray* panel = nullptr;
  EXPECT_EQ(::SendMessage(m_pFrame->m_hWnd, UWM_QUERY_PAGE, reinterpret_cast<WPARAM>(&page),
                          reinterpret_cast<LPARAM>(&panel)),
            1);
  EXPECT_EQ(page, nullptr);
  EXPECT_EQ(panel, &Display().GetPanel());

  struct SCase {
    size_t size;
    std::string expected;
  };
  const std::string full = CMainFrame::kBuildDescription;
  for (const SCase& c : {SCase{64, full}, SCase{9, full.substr(0, 8)}, SCase{1, ""}}) {
    std::vector<char> buffer(c.size + 1, 'x');
    ::SendMessage(m_pFrame->m_hWnd, WM_GET_TEXT_ANSWER, c.size, reinterpret_cast<LPARAM>(buffer.data()));
    EXPECT_EQ(std::string(buffer.data()), c.expected);
    EXPECT_EQ(buffer[c.size], 'x');  // nothing past the given length
  }
  EXPECT_NE(full.find("42121"), std::string::npos);
}

}  // namespace
}  // namespace kavren
