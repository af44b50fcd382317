/*
 * Exercises the link over real local sockets, with the fixture in the tool's place. Command sends
 * a word from a second thread while the test thread pumps messages, because the link carries
 * commands out on the thread that called Start. The link's own words arrive on the tool server's
 * thread and are kept in m_heard under m_wordsLock. The hooks run on the test thread and record
 * into plain members, which the tests compare after Command returns.
 */
#include "Kelvor/sync/RemoteKeypadLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/comm/LocalRequestServer.h"
#include "host/kernel/Process.h"
#include "host/kernel/Thread.h"
#include "host/testing/TemporaryFolder.h"

namespace {

// The test plays the tool: its own server hears the program's words, and it sends commands to the
// program's socket from another thread while this thread runs the message loop.
class RemoteKeypadLink : public ::testing::Test {
 protected:
  RemoteKeypadLink() {
    m_tool = host::CLocalRequestServer::Listen(CGlindorInterface::ToolSocketPath(m_folder.Path(), m_toolId),
                                               [this](const std::string& word) {
                                                 std::lock_guard<std::mutex> guard(m_wordsLock);
                                                 m_heard.push_back(word);
                                                 return std::string();
                                               });
    SRemoteKeypadHooks hooks;
    hooks.m_requestShutdown = [this] { ++m_shutdowns; };
    hooks.m_setControlsInhibit = [this](unsigned mask, bool automatic) {
      m_controls.push_back({static_cast<int>(mask), automatic ? 1 : 0});
    };
    const DWORD thread = GetCurrentThreadId();
    // Posting to the thread instead of a window brings the keys back through Pump, where
    // FilterMessage counts them and the command can end.
    hooks.m_postKey = [this, thread](UINT message, WPARAM key, LPARAM flags) {
      m_posted.push_back({static_cast<int>(message), static_cast<int>(key)});
      PostThreadMessage(thread, message, key, flags);
    };
    EXPECT_TRUE(m_link.Start(m_folder.Path(), hooks));
  }

  // Sends a command as the tool and runs the message loop until the program answers it.
  std::string Command(const std::string& word) {
    // The async policy forces a real thread. A deferred task would not start in wait_for, and the
    // loop below would not end.
    auto answer = std::async(std::launch::async, [this, word] {
      std::string reply;
      host::SendLocalRequest(CGlindorInterface::ProgramSocketPath(m_folder.Path(), m_toolId), word, &reply, 5000);
      return reply;
    });
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) Pump();
    // The answer can be ready while messages are still queued; this pass takes them before a test
    // looks at the records.
    Pump();
    return answer.get();
  }
  void Pump() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (m_link.FilterMessage(message)) ++m_swallowed;
      if (message.message == WM_KEYDOWN || message.message == WM_KEYUP) m_keysThrough.push_back(int(message.wParam));
    }
  }
  std::vector<std::string> Heard() {
    std::lock_guard<std::mutex> guard(m_wordsLock);
    return m_heard;
  }
  static MSG Key(UINT message, WPARAM key) { return MSG{nullptr, message, key, 0, 0, {0, 0}}; }

  host::testing::CTemporaryFolder m_folder;
  // The link admits the process it names, so the test names its own.
  const unsigned int m_toolId = GetCurrentProcessId();
  std::mutex m_wordsLock;
  std::vector<std::string> m_heard;
  // Declared after the lock and the vector its callback uses, so it is destroyed before them.
  std::unique_ptr<host::CLocalRequestServer> m_tool;
  CGlindorInterface m_link{m_toolId};
  int m_shutdowns = 0, m_swallowed = 0;
  std::vector<std::pair<int, int>> m_controls, m_posted;
  std::vector<int> m_keysThrough;
};

TEST_F(RemoteKeypadLink, ASoftKeyCommandPressesTheKeyAndAnswersWhenBothMessagesCameThrough) {
  EXPECT_EQ(Command("SOFTKEY 3"), "DONE");
  EXPECT_EQ(m_posted, (std::vector<std::pair<int, int>>{{WM_KEYDOWN, VK_F3}, {WM_KEYUP, VK_F3}}));
  // Both messages also reach the loop: FilterMessage counts a command's keys but does not swallow
  // them.
  EXPECT_EQ(m_keysThrough, (std::vector<int>{VK_F3, VK_F3}));
  EXPECT_EQ(m_link.GetPendingKeys(), 0);
  EXPECT_TRUE(Heard().empty());  // the command's own presses are not reported back

  // Words that give no key answer at once; so does a number outside 1 to 6.
  m_posted.clear();
  // 7 is out of range, "03" makes the word too long, the lower-case word differs from the exact
  // text, and the last is in no table.
  for (const char* word : {"SOFTKEY 7", "SOFTKEY 03", "softkey 3", "NONSENSE"}) EXPECT_EQ(Command(word), "DONE");
  EXPECT_TRUE(m_posted.empty());

  // The operator's own keys are reported.
  m_link.FilterMessage(Key(WM_KEYDOWN, VK_F6));
  m_link.FilterMessage(Key(WM_KEYDOWN, VK_ESCAPE));
  m_link.FilterMessage(Key(WM_KEYUP, VK_ESCAPE));
  m_link.FilterMessage(Key(WM_KEYDOWN, 'Z'));
  // Four messages give two words: the release of ESC is not reported, and 'Z' has no word.
  EXPECT_EQ(Heard(), (std::vector<std::string>{"SOFTKEY 6", "ESC"}));
}

TEST_F(RemoteKeypadLink, AutoFromEitherSideIsTheControlsRequestOfAltA) {
  m_link.FilterMessage(Key(WM_SYSKEYDOWN, 'A'));
  m_link.FilterMessage(Key(WM_SYSKEYDOWN, 'P'));
  EXPECT_EQ(Heard(), (std::vector<std::string>{"AUTO", "MANUAL sideshift"}));
  EXPECT_EQ(Command("AUTO"), "DONE");
  EXPECT_EQ(Command("MANUAL right"), "DONE");
  // AUTO is mask 5 with automatic set; "MANUAL right" is mask 1 with it clear.
  EXPECT_EQ(m_controls, (std::vector<std::pair<int, int>>{{5, 1}, {1, 0}}));
  EXPECT_TRUE(m_posted.empty());
  EXPECT_EQ(Command("EXIT"), "DONE");
  // The hook runs inside Pump on this thread, so it has finished by the time Command returns.
  EXPECT_EQ(m_shutdowns, 1);
}

TEST_F(RemoteKeypadLink, AZoomCommandPublishesTheEventWhoseWordGoesBack) {
  // A second subscriber to the link's message type, which shows what a command publishes.
  struct CZoomEvents : CMessageTrigger {
    CZoomEvents() { SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this); }
    ~CZoomEvents() override { UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this); }
    using CMessageInterface::ProcessMessage;
    void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> p) override {
      events.push_back({static_cast<int>(p->m_Event), static_cast<int>(p->m_Param)});
    }
    std::vector<std::pair<int, int>> events;
  } events;
  EXPECT_EQ(Command("ZOOM_MACHINE"), "DONE");
  EXPECT_EQ(Command("INCREMENT"), "DONE");
  EXPECT_EQ(events.events, (std::vector<std::pair<int, int>>{{7, 0}, {24, 5}}));
  // INCREMENT publishes event 24, outside the zoom range of 5 to 8, so no word comes back for it.
  EXPECT_EQ(Heard(), (std::vector<std::string>{"ZOOM_MACHINE"}));
}

TEST_F(RemoteKeypadLink, ClicksAreSwallowedAndOnlyTheNamedToolWithWellFormedWordsGetsIn) {
  EXPECT_TRUE(m_link.FilterMessage(Key(WM_LBUTTONDOWN, 0)));
  EXPECT_TRUE(m_link.FilterMessage(Key(WM_LBUTTONUP, 0)));
  EXPECT_FALSE(m_link.FilterMessage(Key(WM_MOUSEMOVE, 0)));

  CTraceCapture trace;
  // One character over the limit of 255.
  EXPECT_EQ(Command(std::string(256, 'A')), "DROPPED");
  EXPECT_EQ(Command("SOFTKEY 3\r"), "DROPPED");
  // The explicit length of 6 keeps the NUL and the 'x' in the string. Without it the word would
  // end at "EXIT" and request the shutdown.
  EXPECT_EQ(Command(std::string("EXIT\0x", 6)), "DROPPED");
  EXPECT_EQ(m_shutdowns, 0);
  EXPECT_TRUE(m_posted.empty());
  EXPECT_EQ(trace.Count("malformed command"), 3u);

  // A link that names another process lets this one in no more.
  CGlindorInterface other(m_toolId + 1);
  // The other id also gives another socket path, so both links can listen in one folder.
  ASSERT_TRUE(other.Start(m_folder.Path(), {}));
  std::string reply;
  EXPECT_FALSE(host::SendLocalRequest(CGlindorInterface::ProgramSocketPath(m_folder.Path(), m_toolId + 1), "EXIT",
                                      &reply, 2000));
}

}  // namespace
