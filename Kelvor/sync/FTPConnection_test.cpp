#include "Kelvor/sync/FTPConnection.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "Kelvor/sync/testing/ScriptedPeer.h"
#include "host/kernel/Event.h"

namespace FTP {
namespace {

using testing::CScriptedPeer;

struct ReplyCase {
  const char* sent;  // what the peer sends
  int code;          // the first reply's code
  const char* text;  // its text
  int secondCode;    // the reply read next (0: none is read)
};

class FTPReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(FTPReplyTest, ReadsOneReplyPerCommand) {
  const ReplyCase c = GetParam();
  CScriptedPeer peer([&](CScriptedPeer&, SOCKET s, int) {
    CScriptedPeer::Send(s, c.sent);
    CScriptedPeer::ReadLine(s);
  });
  Event event;
  ASSERT_EQ(0, OpenChannel(peer.Port(), event.m_Control, event, CScriptedPeer::Address()));
  std::string text;
  EXPECT_EQ(c.code, ReadReply(event.m_Control, &text));
  if (c.code > 0) {
    EXPECT_EQ(c.text, text);
  }
  if (c.secondCode != 0) {
    EXPECT_EQ(c.secondCode, ReadReply(event.m_Control, &text));
  }
  event.CloseSockets();
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FTPReplyTest,
    ::testing::Values(ReplyCase{"550 No such file.\r\n", 550, "No such file.", 0},
                      // Only the digits: no space, no reply.
                      ReplyCase{"230\r\n", -1, "", 0}, ReplyCase{" 230 x\r\n", -1, "", 0},
                      // A multi-line reply is read whole: the next reply is the next command's.
                      ReplyCase{"123-first\r\nmiddle 123 not the end\r\n123-more\r\n123 last\r\n250 next\r\n", 123,
                                "last", 250},
                      // A greeting split over two lines: its second line answers the next read.
                      ReplyCase{"220 office\r\n220 ready\r\n", 220, "office", 220},
                      // A line longer than the buffer fails.
                      ReplyCase{"200 "
                                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                "xxxxxxxxxxxxxxxxxxxxxxx"
                                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                "xxxxxxxxxxxxxxxxxxxxxxx"
                                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n",
                                -1, "", 0}));

TEST(FTPConnectionTest, SendsCommandsWithLineEnds) {
  std::promise<std::string> seen;
  CScriptedPeer peer([&](CScriptedPeer&, SOCKET s, int) {
    seen.set_value(CScriptedPeer::ReadLine(s));
    CScriptedPeer::Send(s, "331 Password\r\n");
    CScriptedPeer::ReadLine(s);
  });
  Event event;
  int activity = 0;
  event.m_Control.m_fnActivity = [&] { ++activity; };
  ASSERT_EQ(0, OpenChannel(peer.Port(), event.m_Control, event, CScriptedPeer::Address()));
  EXPECT_EQ(331, SendCommand(event.m_Control, "USER x", "USER x"));
  EXPECT_EQ("USER x", seen.get_future().get());
  EXPECT_GE(activity, 3);  // connect, send, receive
  event.CloseSockets();
}

TEST(FTPConnectionTest, PauseDuringReceiveThenContinueReconnects) {
  std::promise<void> waiting;
  CScriptedPeer peer(
      [&](CScriptedPeer&, SOCKET s, int index) {
        if (index == 0) {
          CScriptedPeer::ReadLine(s);
          waiting.set_value();
          CScriptedPeer::ReadLine(s);  // until the client's socket closes
        } else {
          CScriptedPeer::Send(s, "220 again\r\n");
          CScriptedPeer::ReadLine(s);
        }
      },
      2);
  Event event;
  int reconnects = 0;
  event.m_Control.m_fnReconnect = [&] {
    ++reconnects;
    if (OpenChannel(peer.Port(), event.m_Control, event, CScriptedPeer::Address()) != 0) return eConnectFailed;
    return ReadReply(event.m_Control) == 220 ? eSuccess : eLoginFailed;
  };
  ASSERT_EQ(0, OpenChannel(peer.Port(), event.m_Control, event, CScriptedPeer::Address()));
  auto pauser = std::async(std::launch::async, [&] {
    waiting.get_future().wait();
    event.Pause();
  });
  // The peer never answers: only the pause ends the receive.
  EXPECT_EQ(-1, SendCommand(event.m_Control, "NOOP", "NOOP"));
  pauser.get();
  EXPECT_FALSE(event.m_Control.IsOpen());
  EXPECT_FALSE(event.IsCancelled());
  // Paused: no connection is attempted.
  Socket spare;
  EXPECT_EQ(-1, OpenChannel(peer.Port(), spare, event, CScriptedPeer::Address()));
  EXPECT_FALSE(spare.IsOpen());

  auto waiter = std::async(std::launch::async, [&] { return event.WaitToContinue(); });
  event.Continue();
  EXPECT_EQ(eSuccess, waiter.get());
  EXPECT_EQ(1, reconnects);
  EXPECT_TRUE(event.m_Control.IsOpen());
  event.CloseSockets();
}

TEST(FTPConnectionTest, CancelWhileWaitingReturnsCancelledAtOnce) {
  Event event;
  event.Pause();
  auto waiter = std::async(std::launch::async, [&] { return event.WaitToContinue(); });
  event.Cancel();
  EXPECT_EQ(eCancelled, waiter.get());
  EXPECT_TRUE(event.IsCancelled());
  // Cancel wins over a continue set with it; only Reset clears it.
  event.Continue();
  EXPECT_EQ(eCancelled, event.WaitToContinue());
  event.Reset();
  EXPECT_FALSE(event.IsCancelled());
  EXPECT_TRUE(event.IsContinueSet());
}

TEST(FormatStdStringTest, GrowsToAnyLength) {
  EXPECT_EQ("", FormatStdString(""));
  EXPECT_EQ("123456789012345", FormatStdString("%s", "123456789012345"));
  EXPECT_EQ("1234567890123456", FormatStdString("%d%s", 1, "234567890123456"));
  const std::string big(5000, 'y');
  EXPECT_EQ("<" + big + ">", FormatStdString("<%s>", big.c_str()));
  EXPECT_EQ(" FORMAT ERROR ", FormatStdString("%n", nullptr));
}

// The formatter is the program's own, so the conversions of the platform's printf work here too.
TEST(FormatStdStringTest, TakesThePlatformsConversions) {
  EXPECT_EQ("-5000000000 ABCDEF0123", FormatStdString("%I64d %I64X", static_cast<long long>(-5000000000LL),
                                                      static_cast<unsigned long long>(0xABCDEF0123ULL)));
}

}  // namespace
}  // namespace FTP
