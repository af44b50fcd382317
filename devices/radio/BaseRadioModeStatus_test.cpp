#include "devices/radio/BaseRadioModeStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(BaseRadioModeStatus, WantedProtocolsAgainstTheStatusBits) {
  struct Case {
    const char* what;
    uint8_t byte1, byte2;
    int32_t wanted;
    int32_t result;
    int32_t wantedAfter;
  };
  const Case cases[] = {
      {"turbo available", 0x10, 0, 1, 0, 1},
      {"turbo not available", 0x2F, 0, 1, 1, 1},
      {"IP only", 0x20, 0, 2, 0, 2},
      {"155", 0x40, 0, 3, 0, 3},
      {"155 missing", 0xBF, 0xFF, 3, 1, 3},
      {"two-way: both bits", 0, 0x0C, 4, 0, 4},
      {"two-way: supported only", 0, 0x04, 4, 1, 4},
      {"two-way: available only", 0, 0x08, 4, 1, 4},
      {"standard IP: both bits", 0, 0x30, 5, 0, 5},
      {"standard IP not available, turbo is", 0x10, 0x10, 5, 2, 1},
      {"standard IP not available, nor turbo", 0x00, 0x10, 5, 1, 1},
      {"direct", 0x80, 0, 6, 0, 6},
      {"code 0", 0xFF, 0xFF, 0, 1, 0},
      {"code 7", 0xFF, 0xFF, 7, 1, 7},
      {"a negative code", 0xFF, 0xFF, -3, 1, -3},
      {"the mode number does not count", 0x05, 0x00, 5, 1, 1},
      {"the mode number does not count either way", 0x1F, 0x30, 5, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBaseRadioModeStatus status;
    status.m_bytes[0] = 0xFF;
    status.m_bytes[1] = c.byte1;
    status.m_bytes[2] = c.byte2;
    status.m_bytes[3] = 0xFF;
    int32_t wanted = c.wanted;
    EXPECT_EQ(status.CheckWantedProtocol(wanted), c.result);
    EXPECT_EQ(wanted, c.wantedAfter);
  }
}

}  // namespace
