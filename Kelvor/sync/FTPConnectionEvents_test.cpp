// The FTP connection's two events through cancel, pause, continue and reset, and the channel that
// refuses or fails to connect.

#include <gtest/gtest.h>

#include <string>

#include "Kelvor/sync/FTPConnection.h"
#include "Kelvor/sync/FTPTrace.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/comm/Socket.h"

namespace FTP {
namespace {

TEST(FTPConnectionEvents, StatesOfTheTwoEvents) {
  Event event;
  EXPECT_FALSE(event.IsCancelled());
  EXPECT_TRUE(event.IsContinueSet());
  event.Pause();
  EXPECT_FALSE(event.IsCancelled());
  EXPECT_FALSE(event.IsContinueSet());
  event.Continue();
  EXPECT_TRUE(event.IsContinueSet());
  event.Cancel();
  EXPECT_TRUE(event.IsCancelled());
  EXPECT_FALSE(event.IsContinueSet());
  event.Continue();  // a continue does not undo a cancel: only a reset does
  EXPECT_TRUE(event.IsCancelled());
  EXPECT_EQ(event.WaitToContinue(), eCancelled);  // both set: cancel wins
  event.Reset();
  EXPECT_FALSE(event.IsCancelled());
  EXPECT_TRUE(event.IsContinueSet());
}

TEST(FTPConnectionEvents, WaitToContinueReconnectsAClosedControlSocket) {
  Event event;
  int reconnects = 0;
  event.m_Control.m_fnReconnect = [&] {
    ++reconnects;
    return eLoginFailed;
  };
  // Control closed: the reconnect's result is the wait's.
  EXPECT_EQ(event.WaitToContinue(), eLoginFailed);
  EXPECT_EQ(reconnects, 1);
}

TEST(FTPConnectionEvents, AChannelWhilePausedIsRefusedAndAFailedConnectIsAWarning) {
  SetTraceThreshold(SyncTraceCategory(), 0);
  CTraceCapture trace;
  Event event;
  int activity = 0;
  event.m_Data.m_fnActivity = [&] { ++activity; };
  event.Pause();
  EXPECT_EQ(OpenChannel(1, event.m_Data, event, 0x7F000001), -1);
  EXPECT_FALSE(event.m_Data.IsOpen());
  EXPECT_EQ(trace.Count("Failed to connect"), 0u);  // no attempt was made
  EXPECT_EQ(trace.Count("OpenChannel: Address 0x7F000001, Port 1"), 1u);

  event.Continue();
  EXPECT_EQ(OpenChannel(1, event.m_Data, event, 0x7F000001), -1);  // nothing listens on port 1
  EXPECT_FALSE(event.m_Data.IsOpen());
  EXPECT_EQ(activity, 0);
  const auto lines = trace.Matching("Failed to connect: Address 0x7F000001, Port 1");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("WARNING -"), std::string::npos) << lines[0];
  SetTraceThreshold(SyncTraceCategory(), 1);
}

}  // namespace
}  // namespace FTP
