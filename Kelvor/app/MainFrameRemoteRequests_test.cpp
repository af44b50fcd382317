// Requests of other programs reach the main window over the local request socket, as data.

#include "Kelvor/app/MainFrameRemoteRequests.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "host/gdi/Gdi.h"

using namespace mainframe_testing;

namespace {

class MainFrameRemoteRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::GetScreen().Resize(480, 234);
    char folder[] = "/tmp/mainframerequestsXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
    m_frame = new CMainFrame(&m_host, 480, 234, false, false, false);
    m_hWnd = m_frame->m_hWnd;
    m_requests = CMainFrameRemoteRequests::Start(m_hWnd, [this] { ++m_nShutdowns; }, m_folder + "/main.socket");
    ASSERT_NE(m_requests, nullptr);
  }
  void TearDown() override {
    m_requests.reset();
    if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    PumpUI();
    host::DeleteTempMaps();
    rmdir(m_folder.c_str());
  }

  // Asks as another program would, while this thread goes on running the UI thread's loop.
  std::string Ask(const std::string& request) {
    std::atomic<bool> done{false};
    std::string reply;
    bool ok = false;
    std::thread client([&] {
      ok = host::SendLocalRequest(m_requests->GetPath(), request, &reply, 10000);
      done = true;
    });
    while (!done) {
      PumpUI();
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    client.join();
    PumpUI();
    return ok ? reply : "<no reply>";
  }

  CFakeMainFrameHost m_host;
  std::string m_folder;
  CMainFrame* m_frame = nullptr;
  HWND m_hWnd = nullptr;
  std::unique_ptr<CMainFrameRemoteRequests> m_requests;
  int m_nShutdowns = 0;
};

TEST_F(MainFrameRemoteRequestsTest, TheTextAnswerComesBackAsDataCutToTheAskedSize) {
  EXPECT_EQ(Ask("text 8"), "OK run scr");
  EXPECT_EQ(Ask("text 1000"), "OK run screen description");
  m_host.m_strDescription = std::string(70000, 'd');
  EXPECT_EQ(Ask("text 65533"), "OK " + std::string(65532, 'd'));
}

TEST_F(MainFrameRemoteRequestsTest, ShutdownAndRemoteAccess) {
  CRasRecorder ras;
  EXPECT_EQ(Ask("remote-access 1"), "OK");
  EXPECT_EQ(Ask("remote-access 0"), "OK");
  while (ras.ProcessNextMessage()) {
  }
  EXPECT_EQ(ras.m_events, (std::vector<int>{2, 3}));
  EXPECT_EQ(Ask("shutdown"), "OK");
  EXPECT_EQ(m_nShutdowns, 1);
  // The shutdown goes through the application's orderly shutdown, not by closing the window.
  EXPECT_TRUE(::IsWindow(m_hWnd));
}

TEST_F(MainFrameRemoteRequestsTest, MalformedRequestsAreRefusedAndChangeNothing) {
  for (const char* request : {"", "text", "text 0", "text -1", "text 9x", "text 65534", "text 99999999999",
                              "remote-access", "remote-access 2", "remote-access 1 1", "shutdown now", "SHUTDOWN",
                              "close"}) {
    SCOPED_TRACE(request);
    const std::string reply = m_requests->Handle(request);
    EXPECT_EQ(reply.rfind("ERROR ", 0), 0u) << reply;
  }
  EXPECT_EQ(m_nShutdowns, 0);
}

}  // namespace
