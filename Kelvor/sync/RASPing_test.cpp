#include "Kelvor/sync/RASPing.h"

#include <gtest/gtest.h>

#include <utility>

#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"

namespace RAS {
namespace {

TEST(RASPingStatus, TextsOfTheCodes) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "Success"},   {11001, "Buffer too small"},  {11003, "Destination host unreachable"},
      {11004, "11004"}, {11010, "Request timed out"}, {11012, "Bad route"},
      {42, "42"}};
  for (const auto& [code, text] : cases) EXPECT_EQ(PingStatusText(code), text) << code;
}

// The ICMP sender fills the result and then sets the completion event, one request at a time.
// Loopback replies where the kernel gives this process an ICMP socket; where it refuses the
// socket the request ends as a failure.
TEST(RASPingSender, FillsTheResultThenSignals) {
  HANDLE done = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  {
    CIcmpPingSender sender;
    auto bad = std::make_shared<CPingResult>();
    ASSERT_TRUE(sender.Send("not an address", bad, done));
    ASSERT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(bad->m_dwReplies, 0u);
    EXPECT_EQ(bad->m_dwIPStatus, IP_BAD_DESTINATION);

    auto loopback = std::make_shared<CPingResult>();
    loopback->m_dwIPStatus = 1;
    ASSERT_TRUE(sender.Send("127.0.0.1", loopback, done));
    ASSERT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    if (loopback->m_dwReplies == 1u)
      EXPECT_EQ(loopback->m_dwIPStatus, IP_SUCCESS);
    else
      EXPECT_EQ(loopback->m_dwIPStatus, IP_GENERAL_FAILURE);
    // A request still out when the sender goes is ended, not waited for.
    ASSERT_TRUE(sender.Send("127.0.0.1", std::make_shared<CPingResult>(), done));
  }
  CloseHandle(done);
}

}  // namespace
}  // namespace RAS
