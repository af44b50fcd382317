#include "Kelvor/office/ZOLKMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"

namespace {

MacReceivedPacket Received(uint32_t kind, const std::vector<uint8_t>& payload) {
  MacReceivedPacket record{};
  record.m_category = kind;
  record.m_descriptor.m_payloadLength = static_cast<uint16_t>(payload.size());
  record.m_descriptor.m_pPayload = payload.data();
  return record;
}

TEST(ZOLKFrame, WritesAreBigEndianAndAFieldThatDoesNotFitIsDroppedWhole) {
  CTraceCapture trace;
  CZOLKMessage m;
  m.AppendByte(0x01);
  m.AppendUShort(0x0203);
  m.AppendULong(0x04050607);
  m.AppendText("ab", 508);
  m.Finish();
  EXPECT_EQ(std::vector<uint8_t>(m.Payload(), m.Payload() + m.PayloadLength()),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 'a', 'b', 0}));

  CZOLKMessage full;
  const std::vector<uint8_t> filler(508, 0xEE);
  full.AppendBytes(filler.data(), 508);
  full.AppendUShort(0xFFFF);  // 2 bytes at 508: dropped
  EXPECT_EQ(full.Cursor(), 508);
  EXPECT_TRUE(trace.Contains("Wireless message too large! Dropping 2 byte!"));
  full.AppendByte(0x42);  // one byte still fits
  EXPECT_EQ(full.Cursor(), 509);
  full.AppendByte(0x43);
  EXPECT_EQ(full.Cursor(), 509);
  EXPECT_TRUE(trace.Contains("Wireless message too large! Dropping 1 byte!"));
}

TEST(ZOLKFrame, ReadsStopAtThePayloadAndLongPayloadsAreCut) {
  CTraceCapture trace;
  const std::vector<uint8_t> big(600, 'x');
  CZOLKMessage cut(Received(kMacResponse, big));
  EXPECT_EQ(cut.PayloadLength(), 509);
  EXPECT_TRUE(trace.Contains("Wireless message too large! Dropping 91 bytes!"));
  // 509 characters without NUL: the buffer ends in a forced NUL, the cursor moves 510.
  const std::string text = cut.ReadText();
  EXPECT_EQ(text.size(), 508u);
  EXPECT_EQ(cut.Cursor(), 510);
  EXPECT_EQ(cut.ReadByte(), 0);

  CZOLKMessage shortOne(Received(kMacRequest, {0x12, 0x34, 0x56}));
  EXPECT_EQ(shortOne.ReadUShort(), 0x1234);
  EXPECT_EQ(shortOne.ReadULong(), 0u);  // only one byte left
  EXPECT_EQ(shortOne.ReadText(), "");

  // Copies repoint the payload reference at their own buffer.
  CZOLKMessage copy = shortOne;
  EXPECT_EQ(copy.Descriptor().m_pPayload, copy.Payload());
  EXPECT_EQ(copy.Payload()[2], 0x56);

  // An acknowledgement has no payload.
  CZOLKMessage ack(Received(kMacAcknowledgement, {1, 2}));
  EXPECT_EQ(ack.PayloadLength(), 0);
  EXPECT_EQ(ack.GetPeerAddress(), 0u);
}

TEST(ZOLKFrame, AResponseIsBuiltFromTheRequestsRecord) {
  MacReceivedPacket request = Received(kMacRequest, {9});
  request.m_type = 1;
  request.m_sequence = 17;
  request.m_descriptor.m_address = 0x0A000001;
  request.m_descriptor.m_port = 12333;
  request.m_descriptor.m_code = 1022;
  CZOLKMessage response;
  response.BeginResponse(request, 1023);
  response.AppendByte(4);
  response.Finish();
  const MacPacketDescriptor& d = response.Descriptor();
  EXPECT_EQ(response.Kind(), kMacResponse);
  EXPECT_EQ(d.m_code, 1023);
  EXPECT_EQ(d.m_answeredType, 1);
  EXPECT_EQ(d.m_answeredSequence, 17);
  EXPECT_EQ(d.m_address, 0x0A000001u);
  EXPECT_EQ(d.m_port, 12333);
  EXPECT_EQ(d.m_version, 1);
  EXPECT_EQ(d.m_payloadLength, 1);
}

// A text cut by a short buffer: the buffer ends in a NUL and the cursor moves by the bytes
// copied plus one. A request carries the re-send parameters, an info does not; both are
// reserved 0, version 1.
TEST(ZOLKFrame, CutTextsAndWhatTheBuilderSets) {
  const std::vector<uint8_t> payload{'a', 'b', 'c', 'd', 'e', 'f', 0, 'X'};
  CZOLKMessage m(Received(kMacMessage, payload));
  char buffer[4];
  m.ReadString(buffer, 4);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(m.Cursor(), 5);
  EXPECT_EQ(m.ReadByte(), 'f');
  char whole[16];
  m.SetCursor(0);
  m.ReadString(whole, 16);
  EXPECT_STREQ(whole, "abcdef");
  EXPECT_EQ(m.Cursor(), 7);

  CZOLKMessage request;
  request.Begin(kMacRequest, 0x0A000002, 12333, 1000);
  EXPECT_EQ(request.Descriptor().m_notifyPeriod, 10);
  EXPECT_EQ(request.Descriptor().m_retryIntervalMs, 10000u);
  EXPECT_EQ(request.Descriptor().m_reserved, 0);
  EXPECT_EQ(request.Descriptor().m_version, 1);
  EXPECT_EQ(request.GetPeerAddress(), 0x0A000002u);
  EXPECT_EQ(request.GetPeerPort(), 12333);
  CZOLKMessage info;
  info.Begin(kMacInfo, 0x0A000002, 12333, 1014);
  EXPECT_EQ(info.Descriptor().m_version, 1);
  info.AppendULong(7);
  info.Finish();
  EXPECT_EQ(info.PayloadLength(), 4);
  EXPECT_EQ(info.Descriptor().m_pPayload, info.Payload());
}

}  // namespace
