// Requests of other programs reach the main window over the local request socket, as data.

#include "ShellLib/MainFrameRemoteRequests.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <optional>
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"
#include "host/testing/TemporaryFolder.h"

using namespace mainframe_testing;

namespace {

// Set once the requester of the latest request has its reply.
std::atomic<bool> g_answered{false};

// Stands between the main window and its procedure for the text answer: counts the answers the
// window procedure is asked for and, while g_holdAnswer, keeps the UI thread inside the answer
// until the requester has its reply, then lets the window procedure write it.
WNDPROC g_frameProc = nullptr;
std::atomic<int> g_textAnswers{0};
std::atomic<bool> g_holdAnswer{false};

LRESULT TextAnswerSpy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GET_TEXT_ANSWER) {
    ++g_textAnswers;
    while (g_holdAnswer && !g_answered) std::this_thread::yield();
  }
  return ::CallWindowProc(g_frameProc, hwnd, message, wParam, lParam);
}

class MainFrameRemoteRequestsTest : public ::testing::Test {
 protected:
  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  void SetUp() override {
    m_screenSize.emplace(480, 234);
    m_folder = host::testing::MakeTemporaryFolder("mainframerequests");
    ASSERT_FALSE(m_folder.empty());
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

  // Serves again with a short wait for the text answer and the answer spy in place, so that a
  // test can keep the UI thread busy past the time-out without waiting seconds.
  void ServeWithShortTimeOut() {
    m_requests.reset();
    m_requests =
        CMainFrameRemoteRequests::Start(m_hWnd, [this] { ++m_nShutdowns; }, m_folder + "/main.socket", 500);
    ASSERT_NE(m_requests, nullptr);
    g_textAnswers = 0;
    g_holdAnswer = false;
    g_frameProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TextAnswerSpy)));
  }

  // Asks as another program would, on a thread of its own.
  std::thread AskFromAnotherThread(const std::string& request, std::string* reply) {
    g_answered = false;
    return std::thread([this, request, reply] {
      if (!host::SendLocalRequest(m_requests->GetPath(), request, reply, 10000)) *reply = "<no reply>";
      g_answered = true;
    });
  }

  // Asks as another program would, while this thread goes on running the UI thread's loop.
  std::string Ask(const std::string& request) {
    std::string reply;
    std::thread client = AskFromAnotherThread(request, &reply);
    while (!g_answered) {
      PumpUI();
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    client.join();
    PumpUI();
    return reply;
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

// The UI thread does not pump until the request has timed out: the message that timed out is
// dropped unrun, or the window procedure would write the answer into the request's freed buffer.
TEST_F(MainFrameRemoteRequestsTest, ATextRequestTheUiThreadTakesOnlyAfterTheTimeOutIsDropped) {
  ServeWithShortTimeOut();
  std::string reply;
  AskFromAnotherThread("text 1000", &reply).join();  // this thread, the UI thread, is busy meanwhile
  EXPECT_EQ(reply, "ERROR the main window did not answer");
  PumpUI();
  EXPECT_EQ(g_textAnswers, 0);
  EXPECT_EQ(Ask("text 1000"), "OK run screen description");
}

// The UI thread takes the request and is still answering when the request times out: the late
// answer is written into a buffer that is still owned, and then thrown away.
TEST_F(MainFrameRemoteRequestsTest, ATextAnswerThatComesAfterTheTimeOutGoesNowhere) {
  ServeWithShortTimeOut();
  g_holdAnswer = true;
  m_host.m_strDescription = std::string(900, 'd');
  EXPECT_EQ(Ask("text 1000"), "ERROR the main window did not answer");
  EXPECT_EQ(g_textAnswers, 1);
  g_holdAnswer = false;
  EXPECT_EQ(Ask("text 5"), "OK dddd");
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
