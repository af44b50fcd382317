#pragma once
// Test support for tests of the whole running program: waiting for a log line while the UI
// thread's loop runs, and whether the tracked notifications that ended while a test ran were
// answered by every subscriber or ended by their time-out. The main window answers a tracked
// notification only from the UI thread's loop: a test that waits without running it leaves the
// notification to its time-out, and whatever waits for the notification's end (the design load,
// the paging of the design's surfaces) waits with it. Header-only, UI thread only.

#include <chrono>
#include <string>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "host/testing/Eventually.h"

namespace app_testing {

// Runs the UI thread's loop until a line containing the text has been logged (true) or the limit
// has passed (false); the limit only bounds a failing test.
inline bool PumpUntilLogged(const CTraceCapture& trace, const std::string& text,
                            std::chrono::milliseconds limit = std::chrono::milliseconds(host::testing::kHangGuardMs)) {
  return mainframe_testing::PumpUIUntil([&] { return trace.Contains(text); }, limit);
}

// The tracked notifications recorded that ended by their time-out, each as "kind:value", and the
// log's lines that name who did not reply; empty when every one was answered.
inline std::string TimedOutNotifications(const CPublishedMessages<CTrackedNotificationReplyMessage>& replies,
                                         const CTraceCapture& trace) {
  std::string out;
  for (const auto& reply : replies.All())
    if (reply->m_lStatus != CTrackedNotificationReplyMessage::kAllReplied)
      out += "timed out: " + std::to_string(reply->m_lKind) + ":" + std::to_string(reply->m_lValue) + "\n";
  if (out.empty()) return out;
  for (const std::string& line : trace.Matching("failed to reply to a tracked notification")) out += line + "\n";
  return out;
}

}  // namespace app_testing
