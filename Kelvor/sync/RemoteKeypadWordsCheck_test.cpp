// The remote keypad link's words: what the operator's keys report, what the tool's commands do.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Kelvor/sync/RemoteKeypadLink.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/comm/LocalRequestServer.h"
#include "host/kernel/Thread.h"
#include "host/testing/TemporaryFolder.h"

namespace {

using UIEvents = CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>>;

// One process plays both ends of the link. A local server takes the tool's part and records the
// words it receives, while the hooks record what the link asks of the program. The process id
// serves as the tool's id and as the program's, so both socket paths can be built from it.
// Recorded words, keys and requests start empty in each test, because each test gets its own
// fixture object.
class RemoteKeypadWordsCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = host::testing::MakeTemporaryFolder("keypad-words");
    const unsigned id = static_cast<unsigned>(getpid());
    // The tool's end listens before the link starts, so that a word sent early already has a
    // receiver. The callback and the test body share m_words, hence the lock.
    m_tool = host::CLocalRequestServer::Listen(CGlindorInterface::ToolSocketPath(m_folder, id),
                                               [this](const std::string& word) {
                                                 std::lock_guard<std::mutex> lock(m_lock);
                                                 m_words.push_back(word);
                                                 return std::string("done");
                                               });
    ASSERT_NE(m_tool, nullptr);
    m_link = std::make_unique<CGlindorInterface>(id);
    SRemoteKeypadHooks hooks;
    hooks.m_requestShutdown = [this] { ++m_shutdowns; };
    hooks.m_setControlsInhibit = [this](unsigned mask, bool automatic) { m_inhibits.emplace_back(mask, automatic); };
    // The keys go round this thread's message loop, as the focused window's would.
    hooks.m_postKey = [this](UINT message, WPARAM key, LPARAM flags) {
      m_keys.emplace_back(message, key, flags);
      // The thread id is read when the hook runs, so the key goes to the queue of whichever thread
      // calls it. The loop in Command sees the key only if that is the test's own thread.
      if (m_postThrough) PostThreadMessage(GetCurrentThreadId(), message, key, flags);
    };
    ASSERT_TRUE(m_link->Start(m_folder, hooks));
  }
  void TearDown() override {
    // The link goes before the server it sends to. Both are reset here rather than left to the
    // destructor, because m_lock and m_words are declared after m_tool and would be destroyed
    // before it, while its callback still uses them.
    m_link.reset();
    m_tool.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  std::vector<std::string> Words() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_words;
  }
  void ClearWords() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_words.clear();
  }

  // Sends one command word as the tool does and runs this thread's message loop through the
  // link's filter until the command's answer came back: "DONE", or "TIMEOUT" after a second.
  std::string Command(const std::string& word) {
    std::atomic<bool> finished{false};
    std::string reply;
    // The request blocks until it is answered, and a key command is answered only after its keys
    // have gone through this thread's loop. Sending from this thread would therefore hold up the
    // very loop the answer waits for.
    std::thread tool([&] {
      host::SendLocalRequest(CGlindorInterface::ProgramSocketPath(m_folder, static_cast<unsigned>(getpid())), word,
                             &reply, 3000);
      finished = true;
    });
    while (!finished) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) m_link->FilterMessage(msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The std::thread must be joined before it is destroyed, or the program terminates. The second
    // drain takes whatever was posted after the last look at the queue, so no message leaks into
    // the next command.
    tool.join();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) m_link->FilterMessage(msg);
    return reply;
  }

  static MSG Key(UINT message, WPARAM key) {
    MSG msg{};
    msg.message = message;
    msg.wParam = key;
    return msg;
  }

  std::string m_folder;
  std::unique_ptr<host::CLocalRequestServer> m_tool;
  std::unique_ptr<CGlindorInterface> m_link;
  std::mutex m_lock;
  std::vector<std::string> m_words;
  // When false, keys are recorded in m_keys but never reach the message loop, which leaves them
  // pending in the link.
  bool m_postThrough = true;
  int m_shutdowns = 0;
  // One entry for each controls request, as mask and automatic flag, in the order they were made.
  std::vector<std::pair<unsigned, bool>> m_inhibits;
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> m_keys;
};

TEST_F(RemoteKeypadWordsCheck, TheOperatorsKeysAreReportedAsWords) {
  struct Case {
    UINT message;
    WPARAM key;
    const char* word;  // null: nothing sent
  };
  // Plain keys arrive as WM_KEYDOWN and Alt combinations as WM_SYSKEYDOWN, so 'A' gives "AUTO"
  // only with Alt. The last four rows hold the limits: F7 lies past the six soft keys, and a key
  // release reports nothing.
  const Case cases[] = {
      {WM_KEYDOWN, VK_F1, "SOFTKEY 1"},
      {WM_KEYDOWN, VK_F6, "SOFTKEY 6"},
      {WM_KEYDOWN, VK_TAB, "TAB"},
      {WM_KEYDOWN, VK_RETURN, "OK"},
      {WM_KEYDOWN, VK_ESCAPE, "ESC"},
      {WM_KEYDOWN, VK_LEFT, "LEFT"},
      {WM_KEYDOWN, VK_UP, "UP"},
      {WM_KEYDOWN, VK_RIGHT, "RIGHT"},
      {WM_KEYDOWN, VK_DOWN, "DOWN"},
      {WM_SYSKEYDOWN, 'A', "AUTO"},
      {WM_SYSKEYDOWN, 'D', "DECREMENT"},
      {WM_SYSKEYDOWN, 'I', "INCREMENT"},
      {WM_SYSKEYDOWN, 'J', "MANUAL left"},
      {WM_SYSKEYDOWN, 'K', "MANUAL right"},
      {WM_SYSKEYDOWN, 'L', "AUTO sideshift"},
      {WM_SYSKEYDOWN, 'M', "MANUAL"},
      {WM_SYSKEYDOWN, 'P', "MANUAL sideshift"},
      {WM_SYSKEYDOWN, 'Q', "AUTO left"},
      {WM_SYSKEYDOWN, 'W', "AUTO right"},
      {WM_KEYDOWN, VK_F7, nullptr},
      {WM_KEYDOWN, 'A', nullptr},
      {WM_SYSKEYDOWN, 'B', nullptr},
      {WM_KEYUP, VK_F1, nullptr},
  };
  for (const Case& c : cases) {
    ClearWords();
    // False means that the message is not swallowed, so the program still handles the key itself.
    // The words are read straight afterwards without waiting, which requires the word to have
    // reached the server by the time the filter returns.
    EXPECT_FALSE(m_link->FilterMessage(Key(c.message, c.key)));
    EXPECT_EQ(Words(), c.word ? std::vector<std::string>{c.word} : std::vector<std::string>{})
        << c.message << " " << c.key;
  }
}

TEST_F(RemoteKeypadWordsCheck, AutoAndManualWordsMakeTheControlsRequests) {
  struct Case {
    const char* word;
    unsigned mask;
    bool automatic;
  };
  // The mask is a set of bits: left 4, right 1, sideshift 2. A bare "AUTO" or "MANUAL" gives 4 + 1
  // = 5, so it leaves the sideshift alone.
  for (const Case c : {Case{"AUTO", 5, true}, Case{"MANUAL", 5, false}, Case{"AUTO left", 4, true},
                       Case{"AUTO right", 1, true}, Case{"MANUAL left", 4, false}, Case{"MANUAL right", 1, false},
                       Case{"AUTO sideshift", 2, true}, Case{"MANUAL sideshift", 2, false}}) {
    m_inhibits.clear();
    EXPECT_EQ(Command(c.word), "DONE") << c.word;
    EXPECT_EQ(m_inhibits, (std::vector<std::pair<unsigned, bool>>{{c.mask, c.automatic}})) << c.word;
    EXPECT_TRUE(m_keys.empty()) << c.word;
  }
}

TEST_F(RemoteKeypadWordsCheck, EventWordsPublishTheirUIEvents) {
  struct Case {
    const char* word;
    int event;
    unsigned param;
  };
  for (const Case c : {Case{"MENU", 10, 0}, Case{"INCREMENT", 24, 5}, Case{"DECREMENT", 25, 5}, Case{"ZOOM_IN", 5, 0},
                       Case{"ZOOM_OUT", 6, 0}, Case{"ZOOM_MACHINE", 7, 0}, Case{"ZOOM_ALL", 8, 0}}) {
    // A new recorder for each case makes index 0 the event of this word. The wait is an ASSERT
    // because All()[0] must not be read from an empty list.
    UIEvents events;
    EXPECT_EQ(Command(c.word), "DONE") << c.word;
    ASSERT_NE(events.WaitFor(1), nullptr) << c.word;
    EXPECT_EQ(static_cast<int>(events.All()[0]->GetEvent()), c.event) << c.word;
    EXPECT_EQ(events.All()[0]->GetParam(), c.param) << c.word;
  }
}

TEST_F(RemoteKeypadWordsCheck, KeyWordsPressTheKeyAndUnknownWordsAnswerAtOnce) {
  struct Case {
    const char* word;
    WPARAM key;  // 0: none
  };
  // Only soft keys 1 to 6 exist and words are matched with their case, so "SOFTKEY 0", "SOFTKEY 7"
  // and "softkey 3" press nothing. They still answer "DONE", which keeps the tool from waiting for
  // its timeout.
  for (const Case c : {Case{"SOFTKEY 3", VK_F3}, Case{"SOFTKEY 1", VK_F1}, Case{"SOFTKEY 6", VK_F6},
                       Case{"ESC", VK_ESCAPE}, Case{"OK", VK_RETURN}, Case{"TAB", VK_TAB}, Case{"UP", VK_UP},
                       Case{"DOWN", VK_DOWN}, Case{"LEFT", VK_LEFT}, Case{"RIGHT", VK_RIGHT}, Case{"SOFTKEY 7", 0},
                       Case{"SOFTKEY 0", 0}, Case{"softkey 3", 0}, Case{"NONSENSE", 0}}) {
    m_keys.clear();
    EXPECT_EQ(Command(c.word), "DONE") << c.word;
    if (c.key == 0) {
      EXPECT_TRUE(m_keys.empty()) << c.word;
      EXPECT_EQ(m_link->GetPendingKeys(), 0) << c.word;
      continue;
    }
    using K = std::tuple<UINT, WPARAM, LPARAM>;
    // The press must come before the release. The two flag values differ only in bit 30, which
    // Windows defines as the previous key state.
    EXPECT_EQ(m_keys, (std::vector<K>{K{WM_KEYDOWN, c.key, 0x80000001}, K{WM_KEYUP, c.key, 0xC0000001}})) << c.word;
    // The answer came once both keys had come through the loop, and they were not reported as
    // the operator's.
    EXPECT_EQ(m_link->GetPendingKeys(), 0) << c.word;
    EXPECT_TRUE(Words().empty()) << c.word;
  }
}

TEST_F(RemoteKeypadWordsCheck, ExitShutsDownWithoutAKey) {
  EXPECT_EQ(Command("EXIT"), "DONE");
  // The hook only counts, so the test process survives the request and can check that it was made
  // exactly once.
  EXPECT_EQ(m_shutdowns, 1);
  EXPECT_TRUE(m_keys.empty());
}

TEST_F(RemoteKeypadWordsCheck, TheMenuKeyCountsOffPendingKeysOrSendsMenu) {
  m_link->OnMenuKey();
  EXPECT_EQ(Words(), (std::vector<std::string>{"MENU"}));
  ClearWords();
  // A command's keys that have not come through yet are counted off by the menu key.
  m_postThrough = false;
  // The keys stay out of the loop, so this command cannot finish normally and its answer is not
  // checked. The press and the release make the two pending keys.
  Command("SOFTKEY 2");
  ASSERT_EQ(m_link->GetPendingKeys(), 2);
  // One call brings the count from 2 to 0 and sends no "MENU", unlike the call above, which found
  // nothing pending.
  m_link->OnMenuKey();
  EXPECT_EQ(m_link->GetPendingKeys(), 0);
  EXPECT_TRUE(Words().empty());
}

TEST_F(RemoteKeypadWordsCheck, ZoomEventsSendTheirWordsAndOthersNothing) {
  // Events 5 to 8 are the ones the zoom words publish. Their neighbours 9 and 4 check both ends of
  // that range.
  for (const int event : {5, 6, 7, 8, 9, 4})
    m_link->ProcessMessage(std::make_shared<CSimpleMessage<ESimpleUIEvent, unsigned int>>(
        CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(event), 0u}));
  EXPECT_EQ(Words(), (std::vector<std::string>{"ZOOM_IN", "ZOOM_OUT", "ZOOM_MACHINE", "ZOOM_ALL"}));
}

// Tool id 0 names no tool: the program's own clicks go through.
TEST(RemoteKeypadWithoutLink, ClicksPassWithoutALink) {
  // The link is never started and has no hooks, so the filter has to cope without either.
  CGlindorInterface link(0);
  MSG click{};
  click.message = WM_LBUTTONDOWN;
  EXPECT_FALSE(link.FilterMessage(click));
}

}  // namespace
