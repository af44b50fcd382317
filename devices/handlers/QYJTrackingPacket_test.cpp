/*
 * Feeds byte vectors to the decoder and checks its answer and the decoded fields. Most packets
 * come from a helper that takes the field values; the literal ones pin the byte layout
 * independently of that helper. The rejected packets are made from a good one by breaking one
 * property at a time, so each case shows which test in the decoder turned it away.
 */
#include "devices/handlers/QYJTrackingPacket.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/QYJInstrumentBytes.h"

namespace {

const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};

// The vector's size becomes the length argument, so a vector of 14 bytes exercises the length
// test.
EQYJTrackingPacket Decode(const std::vector<uint8_t>& packet, CQYJTrackingPacket* decoded) {
  return decoded->Decode(packet.data(), static_cast<int>(packet.size()), kWarning);
}

TEST(QYJTrackingPacket, DecodesStatusAnglesAndDistance) {
  for (uint8_t checkXor : {uint8_t{0x00}, uint8_t{0xF0}}) {
    CQYJTrackingPacket decoded;
    ASSERT_EQ(Decode(qyj_testing::TrackingPacket(69, 1234567, 1570796, 45678, checkXor), &decoded),
              EQYJTrackingPacket::eDecoded)
        << int{checkXor};
    EXPECT_EQ(decoded.m_nStatus, 69);
    EXPECT_DOUBLE_EQ(decoded.m_dHorizontal, 1.234567);
    EXPECT_DOUBLE_EQ(decoded.m_dZenith, 1.570796);
    EXPECT_DOUBLE_EQ(decoded.m_dDistance, 45.678);
    EXPECT_TRUE(decoded.IsValidMeasurement());  // 69 = 0x45
  }
}

// Status 69, horizontal 1234567, zenith 7654321 and distance 0012345 written out digit by digit,
// with the check byte making the exclusive-or 0x00 or 0xF0.
TEST(QYJTrackingPacket, DecodesALiteralPacketWithEitherCheck) {
  // Bytes 0 to 12 combine to 0x71, so a check byte of 0x71 brings the total to 0x00 and 0x81
  // brings it to 0xF0.
  for (uint8_t check : {uint8_t{0x71}, uint8_t{0x81}}) {
    // Fields do not start on byte boundaries: the status 69 is the low half of 0x06 and the high
    // half of 0x91, and the 1 left in 0x91 is the first horizontal digit.
    const std::vector<uint8_t> packet = {0x80, 0x06, 0x91, 0x23, 0x45, 0x67,  0x76, 0x54,
                                         0x32, 0x10, 0x01, 0x23, 0x45, check, 0x04};
    CQYJTrackingPacket decoded;
    ASSERT_EQ(Decode(packet, &decoded), EQYJTrackingPacket::eDecoded) << int{check};
    EXPECT_EQ(decoded.m_nStatus, 69);
    EXPECT_DOUBLE_EQ(decoded.m_dHorizontal, 1.234567);
    EXPECT_DOUBLE_EQ(decoded.m_dZenith, 7.654321);
    EXPECT_DOUBLE_EQ(decoded.m_dDistance, 12.345);
  }
  // 0x71 combined with 0x72 leaves 0x03, which is neither accepted total.
  const std::vector<uint8_t> bad = {0x80, 0x06, 0x91, 0x23, 0x45, 0x67, 0x76, 0x54,
                                    0x32, 0x10, 0x01, 0x23, 0x45, 0x72, 0x04};
  CQYJTrackingPacket decoded;
  EXPECT_EQ(Decode(bad, &decoded), EQYJTrackingPacket::eBadChecksum);
}

TEST(QYJTrackingPacket, AnEscapedByteIsReadAsTheEndByte) {
  // Horizontal digits 2 and 3 (0 and 4) pack into the byte 0x04, which travels as 0xF4.
  const std::vector<uint8_t> packet = qyj_testing::TrackingPacket(4, 40000, 0, 0);
  ASSERT_EQ(packet[3], 0xF4);
  CQYJTrackingPacket decoded;
  // The checksum alone would not show a missed unescape: reading 0xF4 for 0x04 shifts the total by
  // 0xF0, from one accepted value to the other. The half-byte 15 would then fail the decimal test
  // and give eNotTracking.
  ASSERT_EQ(Decode(packet, &decoded), EQYJTrackingPacket::eDecoded);
  EXPECT_DOUBLE_EQ(decoded.m_dHorizontal, 0.04);
  EXPECT_EQ(decoded.m_nStatus, 4);
  // Status 4 has the locked-on bit, but a valid measurement needs all the bits of 0x45.
  EXPECT_FALSE(decoded.IsValidMeasurement());
}

TEST(QYJTrackingPacket, WhatIsNotATrackingPacket) {
  const std::vector<uint8_t> good = qyj_testing::TrackingPacket(69, 1, 2, 3);
  std::vector<uint8_t> shorter(good.begin() + 1, good.end());
  std::vector<uint8_t> wrongStart = good;
  wrongStart[0] = 0x81;
  // The same bit is flipped in the check byte, so the total is unchanged and only the first byte
  // can cause the rejection.
  wrongStart[13] ^= 0x01;
  std::vector<uint8_t> wrongEnd = good;
  wrongEnd[14] = 0x05;
  // A half-byte of 0x0A in the distance, with the check byte made good again.
  std::vector<uint8_t> notDecimal = good;
  notDecimal[12] = static_cast<uint8_t>((notDecimal[12] & 0xF0) | 0x0A);
  // The last distance digit turns byte 12 from 0x03 into 0x0A; folding the difference 0x09 into
  // the check byte lets the packet pass the checksum and reach the decimal test.
  notDecimal[13] ^= static_cast<uint8_t>(good[12] ^ notDecimal[12]);

  CTraceCapture trace;
  for (const std::vector<uint8_t>* packet : {&shorter, &wrongStart, &wrongEnd, &notDecimal}) {
    CQYJTrackingPacket decoded;
    EXPECT_EQ(Decode(*packet, &decoded), EQYJTrackingPacket::eNotTracking);
    // The decoder assigns its fields only after all its tests have passed, so a rejected packet
    // leaves the record's defaults in place.
    EXPECT_EQ(decoded.m_dDistance, 1e308);
  }
  // Rejection for shape or digits is silent; only a failed checksum writes the warning.
  EXPECT_FALSE(trace.Contains("QYJ packet bad checksum"));

  CQYJTrackingPacket decoded;
  EXPECT_EQ(Decode(qyj_testing::TrackingPacket(69, 1, 2, 3, 0x0F), &decoded), EQYJTrackingPacket::eBadChecksum);
  EXPECT_TRUE(trace.Contains("QYJ packet bad checksum"));
}

}  // namespace
