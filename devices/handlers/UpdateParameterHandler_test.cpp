/*
 * Checks the parameter write handler in both value widths: the frames it sends and how it judges
 * replies. The fixture brings up a remote-device stack that has already found the device, and sent
 * frames are read back from the test bench. Replies are built by hand and passed straight to
 * OnMessageReceived. Most reply cases are rows of kReplies, which CheckReply plays against a fresh
 * handler; the tests after it cover stale bytes, foreign PGNs and the end of the wait.
 */
#include "devices/handlers/UpdateParameterHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace {

using testing_can::CJ1939DeviceHandlerTestBench;

constexpr uint8_t kDevice = 0x80;
constexpr J1939_NAME kDeviceName = 0x0000810011600005ULL;
// Proprietary A from the device to the display (0xF6), priority 6.
constexpr uint32_t kReplyId = 0x18EFF680;

// The PGN and source address come from the identifier, so a test can offer the same bytes under
// another PGN by changing id alone.
CJ1939Message Reply(const std::vector<uint8_t>& bytes, uint32_t id = kReplyId) {
  CJ1939Message message;
  message.SetIdentifier(id);
  message.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return message;
}

struct Device : CJ1939CallbackImplementorBase {
  bool IsOwnDevice(const J1939_NAME& name) override { return J1939::SameDevice(name, kDeviceName); }
};

// The display's node with a remote-device stack that has found the device at 0x80.
class UpdateParameterTest : public ::testing::Test {
 protected:
  UpdateParameterTest()
      : stack(std::make_shared<CJ1939_RemoteDeviceHandlerStack>(bench.m_controlBox, device, "Dev", 2000, true)) {
    // The claim has to be processed before a test writes, because Send takes the destination from
    // the stack's peer address.
    bench.ReceiveAddressClaim(kDevice, kDeviceName);
    bench.Run(260);
    // Frames sent during start-up are dropped here, so that the tests begin with an empty record.
    bench.TakeSent();
  }

  std::vector<uint8_t> SentWrite() {
    std::vector<CCANFrame> sent = bench.TakeSentWithPgn(0xEF00);
    // Any count but one gives an empty vector. That fails the caller's comparison and keeps
    // sent[0] from being read when nothing was sent.
    if (sent.size() != 1) return {};
    EXPECT_EQ(sent[0].id, 0x18EF80F6u);  // priority 6, to the device, from the display
    return std::vector<uint8_t>(sent[0].data, sent[0].data + sent[0].length);
  }

  // The handler writes its message dump only when debug tracing is enabled, and CheckReply expects
  // that dump.
  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  // Members are built in the order of declaration: the bench and the device must come before the
  // stack, whose construction uses both.
  CJ1939DeviceHandlerTestBench bench;
  Device device;
  std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> stack;
};

TEST_F(UpdateParameterTest, WriteSendsParameterAndValueInTheHandlersWidth) {
  CUpdateParameterHandler<unsigned short> wide(stack);
  // The status is compared as a plain number throughout, so a changed enum value shows up here as
  // a failure.
  EXPECT_EQ(wide.GetStatus(), 1);
  EXPECT_FALSE(wide.IsAwaiting());
  EXPECT_TRUE(wide.Write(1, 100));
  EXPECT_EQ(SentWrite(), (std::vector<uint8_t>{0xD2, 0x01, 0x00, 0x64, 0x00}));
  EXPECT_TRUE(wide.IsAwaiting());

  CUpdateParameterHandler<unsigned char> narrow(stack);
  EXPECT_TRUE(narrow.Write(1, 100));
  // The value 100 is 0x64 and takes a single byte here. The frame of the wide handler has already
  // been taken, so exactly one is left to find.
  EXPECT_EQ(SentWrite(), (std::vector<uint8_t>{0xD2, 0x01, 0x00, 0x64}));
}

// Status is 0 for confirmed, 1 for not confirmed and 13 for a started edit session. Where a reply
// carries a value, the narrow form is the wide one without its last byte.
struct ReplyCase {
  const char* what;
  std::vector<uint8_t> wide;    // the reply to Write(1, 100) on the 16-bit handler
  std::vector<uint8_t> narrow;  // the same reply for the 8-bit handler
  bool consumed;
  int32_t status;
  bool awaiting;     // after the reply
  const char* line;  // a log line it writes, or null
};

// A fresh write already has status 1, so rows expecting 1 prove their point through the other
// columns. Unconsumed replies leave the wait open; so do the edit session rows, although they are
// consumed.
const ReplyCase kReplies[] = {
    {"answer confirms", {0xD2, 0x01, 0x00, 0x00, 0x64, 0x00}, {0xD2, 0x01, 0x00, 0x00, 0x64}, true, 0, false, nullptr},
    {"answer with result 5 fails",
     {0xD2, 0x01, 0x00, 0x05, 0x64, 0x00},
     {0xD2, 0x01, 0x00, 0x05, 0x64},
     true,
     1,
     false,
     "CUpdateParameterHandler - Edit Failed. ParamID: 0x1 "},
    {"answer echoing another value fails",
     {0xD2, 0x01, 0x00, 0x00, 0x65, 0x00},
     {0xD2, 0x01, 0x00, 0x00, 0x65},
     true,
     1,
     false,
     "Edit Failed. ParamID: 0x1"},
    {"only the low 12 bits of the number count",
     {0xD2, 0x01, 0x10, 0x00, 0x64, 0x00},
     {0xD2, 0x01, 0x10, 0x00, 0x64},
     true,
     0,
     false,
     nullptr},
    {"answer for another parameter",
     {0xD2, 0x02, 0x00, 0x00, 0x64, 0x00},
     {0xD2, 0x02, 0x00, 0x00, 0x64},
     false,
     1,
     true,
     nullptr},
    {"answer without its echo confirms nothing",
     {0xD2, 0x01, 0x00, 0x00, 0x64},
     {0xD2, 0x01, 0x00, 0x00},
     true,
     1,
     false,
     "Edit Failed. ParamID: 0x1"},
    {"answer without its result code", {0xD2, 0x01, 0x00}, {0xD2, 0x01, 0x00}, true, 1, false, "Edit Failed"},
    {"answer cut inside the number", {0xD2, 0x01}, {0xD2, 0x01}, false, 1, true, nullptr},
    {"value report of type 2 confirms",
     {0xD6, 0x02, 0x01, 0x00, 0x64, 0x00},
     {0xD6, 0x02, 0x01, 0x00, 0x64},
     true,
     0,
     false,
     nullptr},
    {"value report of type 3 is taken, not confirming",
     {0xD6, 0x03, 0x01, 0x00, 0x64, 0x00},
     {0xD6, 0x03, 0x01, 0x00, 0x64},
     true,
     1,
     false,
     nullptr},
    {"value report of another value confirms nothing",
     {0xD6, 0x02, 0x01, 0x00, 0x07, 0x00},
     {0xD6, 0x02, 0x01, 0x00, 0x07},
     true,
     1,
     false,
     nullptr},
    {"value report of another parameter",
     {0xD6, 0x02, 0x02, 0x00, 0x64, 0x00},
     {0xD6, 0x02, 0x02, 0x00, 0x64},
     false,
     1,
     true,
     nullptr},
    {"value report too short", {0xD6, 0x02, 0x01, 0x00, 0x64}, {0xD6, 0x02, 0x01, 0x00}, false, 1, true, nullptr},
    {"edit session started", {0xD0, 0x00}, {0xD0, 0x00}, true, 13, true, nullptr},
    {"edit session started, status absent", {0xD0}, {0xD0}, true, 13, true, nullptr},
    {"edit session refused",
     {0xD0, 0x01},
     {0xD0, 0x01},
     true,
     1,
     true,
     "CUpdateParameterHandler - Start edit session request refused!"},
    {"empty message", {}, {}, false, 1, true, nullptr},
    {"another code", {0xC1, 0x01, 0x00, 0x00, 0x64, 0x00}, {0xC1, 0x01, 0x00, 0x00, 0x64}, false, 1, true, nullptr},
};

template <class T>
void CheckReply(const std::shared_ptr<CJ1939_RemoteDeviceHandlerStack>& stack, const ReplyCase& row,
                const std::vector<uint8_t>& bytes, CTraceCapture& trace) {
  // A new handler for each call keeps the status and the wait of one row from reaching the next.
  CUpdateParameterHandler<T> handler(stack);
  handler.Write(1, 100);
  // Cleared after the write, so that the lines looked for below must come from the reply.
  trace.Clear();
  EXPECT_EQ(handler.OnMessageReceived(Reply(bytes)), row.consumed);
  EXPECT_EQ(handler.GetStatus(), row.status);
  EXPECT_EQ(handler.IsAwaiting(), row.awaiting);
  if (row.line) {
    EXPECT_TRUE(trace.Contains(row.line)) << row.line;
  }
  // The dump is written before the reply is judged, so even unconsumed and empty replies leave it.
  // The address is printed in hexadecimal: 0x80 appears as 80.
  EXPECT_TRUE(trace.Contains("Param editing msg (SA: 80):  size=")) << "the debug dump";
}

TEST_F(UpdateParameterTest, RepliesOfBothWidths) {
  for (const ReplyCase& row : kReplies) {
    SCOPED_TRACE(row.what);
    {
      SCOPED_TRACE("16 bits");
      CheckReply<unsigned short>(stack, row, row.wide, trace);
    }
    {
      SCOPED_TRACE("8 bits");
      CheckReply<unsigned char>(stack, row, row.narrow, trace);
    }
  }
}

// The answer's storage still holds a whole confirming answer past its end: only the bytes the
// answer has may count.
TEST_F(UpdateParameterTest, ShortAnswerConfirmsNothingWhateverLiesBeyondIt) {
  CUpdateParameterHandler<unsigned short> handler(stack);
  handler.Write(1, 100);
  // The long answer is written first so that its sixth byte stays behind the short one. Read
  // together with 0x64 it would give 100 and confirm the write, but the 16-bit answer is refused
  // for having 5 bytes instead of 6.
  CJ1939Message answer = Reply({0xD2, 0x01, 0x00, 0x00, 0x64, 0x00});
  answer.Clear();
  const uint8_t shortAnswer[] = {0xD2, 0x01, 0x00, 0x00, 0x64};
  answer.Append(shortAnswer, 5);
  EXPECT_TRUE(handler.OnMessageReceived(answer));
  EXPECT_EQ(handler.GetStatus(), 1);
}

TEST_F(UpdateParameterTest, NothingIsTakenUnlessAWriteIsAwaitedOrFromAnotherPgn) {
  CUpdateParameterHandler<unsigned short> handler(stack);
  const std::vector<uint8_t> confirm{0xD2, 0x01, 0x00, 0x00, 0x64, 0x00};
  EXPECT_FALSE(handler.OnMessageReceived(Reply(confirm)));  // nothing written yet
  handler.Write(1, 100);
  EXPECT_FALSE(handler.OnMessageReceived(Reply(confirm, 0x18EEF680)));  // PGN 0xEE00
  // The data page bit makes this PGN 0x1EF00, which a comparison of the low 16 bits alone would
  // take for 0xEF00.
  EXPECT_FALSE(handler.OnMessageReceived(Reply(confirm, 0x19EFF680)));  // data page 1
  // Still consumed after the two refusals, which shows that a message from another PGN does not
  // end the wait.
  EXPECT_TRUE(handler.OnMessageReceived(Reply(confirm)));
  EXPECT_EQ(handler.GetStatus(), 0);
  EXPECT_FALSE(handler.OnMessageReceived(Reply(confirm)));  // the wait has ended
  handler.Write(2, 5);                                      // a new write is unconfirmed again
  EXPECT_EQ(handler.GetStatus(), 1);
}

}  // namespace
