#include "Kelvor/office/ZOLKMessages.h"

#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <string>
#include <vector>

#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"

namespace {

using Bytes = std::vector<uint8_t>;

MacReceivedPacket Received(uint32_t kind, const Bytes& payload, uint8_t mark = 0) {
  MacReceivedPacket record{};
  record.m_category = kind;
  record.m_type = kind == kMacRequest ? 1 : 2;
  record.m_sequence = 3;
  record.m_mark = mark;
  record.m_descriptor.m_address = 0x0A000002;
  record.m_descriptor.m_port = 40000;
  record.m_descriptor.m_payloadLength = static_cast<uint16_t>(payload.size());
  record.m_descriptor.m_pPayload = payload.data();
  return record;
}

Bytes PayloadOf(const CZOLKMessage& m) { return Bytes(m.Payload(), m.Payload() + m.PayloadLength()); }

Bytes Text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Wide(const std::string& s) {
  Bytes b = {0, static_cast<uint8_t>(2 * s.size())};
  for (char c : s) b.insert(b.end(), {static_cast<uint8_t>(c), 0});
  return b;
}

TEST(ZOLKCatalogue, OfficeMessagesDecodeFieldByField) {
  struct Case {
    const char* name;
    uint32_t kind;
    Bytes payload;
    std::function<void(const MacReceivedPacket&)> check;
  };
  const Case cases[] = {
      {"ping without payload",
       kMacRequest,
       {},
       [](const MacReceivedPacket& r) { EXPECT_EQ(CZOLKPingMachine(r).m_flag, 1); }},
      {"ping format 2",
       kMacRequest,
       {2, 0},
       [](const MacReceivedPacket& r) {
         CZOLKPingMachine p(r);
         EXPECT_EQ(p.m_flag, 1);
         EXPECT_EQ(p.m_flags, 0);
       }},
      {"ping 1 0", kMacRequest, {1, 0}, [](const MacReceivedPacket& r) { EXPECT_EQ(CZOLKPingMachine(r).m_flag, 0); }},
      {"position request time mode",
       kMacRequest,
       {0, 0, 0, 7, 0, 1, 0, 2, 0, 0, 0, 0, 0},
       [](const MacReceivedPacket& r) {
         CZOLKPositionRequest p(r);
         EXPECT_EQ(p.m_reserved, 7u);
         EXPECT_EQ(p.m_reportFlags, 1);
         EXPECT_EQ(p.m_reportInterval, 5);
       }},
      {"position request distance mode",
       kMacRequest,
       {0, 0, 0, 0, 0, 5, 0, 2, 0, 0, 0, 0, 0},
       [](const MacReceivedPacket& r) { EXPECT_EQ(CZOLKPositionRequest(r).m_reportInterval, 10); }},
      {"position request off",
       kMacRequest,
       {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0},
       [](const MacReceivedPacket& r) { EXPECT_EQ(CZOLKPositionRequest(r).m_reportInterval, 2); }},
      {"operator message with texts", kMacRequest,
       Cat({{0, 0, 0, 9, 2, 1, 2, 0x01, 0x02, 0xCA, 0xFE, 0xBA, 0xBE}, Wide("Hi"), Wide("Stop now")}),
       [](const MacReceivedPacket& r) {
         CZOLKOperMessage m(r);
         EXPECT_EQ(m.m_id, 9u);
         EXPECT_EQ(m.m_secondOption, 2);
         EXPECT_EQ(m.m_number, 0x0102);
         EXPECT_EQ(m.m_extra, 0xCAFEBABEu);
         EXPECT_EQ(m.m_title, "Hi");
         EXPECT_EQ(m.m_text, "Stop now");
       }},
      {"operator message texts beyond Latin: a surrogate pair and a lone surrogate", kMacRequest,
       // U+1F6A7 as D83D DEA7, then a lone D800 and "!", all little-endian units.
       Cat({{0, 0, 0, 1, 0, 1, 2, 0, 3}, Wide(""), {0, 8, 0x3D, 0xD8, 0xA7, 0xDE, 0x00, 0xD8, '!', 0}}),
       [](const MacReceivedPacket& r) {
         CZOLKOperMessage m(r);
         EXPECT_EQ(m.m_text, "\xF0\x9F\x9A\xA7\xEF\xBF\xBD!");
       }},
      {"operator message with a text number",
       kMacRequest,
       {0, 0, 0, 1, 1, 5, 0, 7, 0x12, 0x34},
       [](const MacReceivedPacket& r) {
         CZOLKOperMessage m(r);
         EXPECT_EQ(m.m_firstOption, 5);
         EXPECT_EQ(m.m_number, 7);
         EXPECT_EQ(m.m_textNumber, 0x1234);
         EXPECT_TRUE(m.m_text.empty());
       }},
      {"file request", kMacMessage, Cat({Text("Designs\\a.dxf"), {11}}),
       [](const MacReceivedPacket& r) {
         CZOLKFileRequest f(r);
         EXPECT_EQ(f.m_name, "Designs\\a.dxf");
         EXPECT_EQ(f.m_usage, 11);
       }},
      {"rename", kMacMessage, Cat({Text("a"), Text("b")}),
       [](const MacReceivedPacket& r) {
         CZOLKFileRename f(r);
         EXPECT_EQ(f.m_oldName, "a");
         EXPECT_EQ(f.m_newName, "b");
       }},
      {"delete", kMacMessage, Text("c"), [](const MacReceivedPacket& r) { EXPECT_EQ(CZOLKFileDelete(r).m_name, "c"); }},
      {"directory action", kMacMessage, Cat({{1}, Text("old"), Text("new")}),
       [](const MacReceivedPacket& r) {
         CZOLKDirectoryAction a(r);
         EXPECT_EQ(a.m_action, 1);
         EXPECT_EQ(a.m_folder, "old");
         EXPECT_EQ(a.m_newFolder, "new");
       }},
      {"file portion, every field", kMacInfo,
       Cat({{0x80 | 0x3F | 0x40, 3, 0x00, 0x2A, 0, 0, 1, 0},
            Text("f.txt"),
            {0, 0, 0, 9, 11, 0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0, 2, 'h', 'i', 'x'}}),
       [](const MacReceivedPacket& r) {
         CZOLKFileInfo f(r);
         EXPECT_EQ(f.m_extensionFlags, 3);
         EXPECT_EQ(f.m_transferCode, 42);
         EXPECT_EQ(f.m_offset, 256u);
         EXPECT_EQ(f.m_name, "f.txt");
         EXPECT_EQ(f.m_fileSize, 9u);
         EXPECT_EQ(f.m_usage, 11);
         EXPECT_EQ(f.m_crc, 0xDEADBEEFu);
         EXPECT_EQ(f.m_data, (Bytes{'h', 'i'}));
       }},
      {"file portion, data to the end",
       kMacInfo,
       {0x00, 0, 1, 'a', 'b', 'c'},
       [](const MacReceivedPacket& r) {
         CZOLKFileInfo f(r);
         EXPECT_EQ(f.m_offset, 0u);
         EXPECT_EQ(f.m_data, (Bytes{'a', 'b', 'c'}));
       }},
      {"file portion, declared length past the payload",
       kMacInfo,
       {0x20, 0, 1, 0, 0, 0x10, 0, 'a'},
       [](const MacReceivedPacket& r) { EXPECT_EQ(CZOLKFileInfo(r).m_data, (Bytes{'a'})); }},
      {"start request", kMacRequest, Cat({{3, 0, 0, 5}, Text("g.bin"), {0, 0, 1, 0, 0, 0, 2, 0}}),
       [](const MacReceivedPacket& r) {
         CZOLKRelFileStartRequest s(r);
         EXPECT_EQ(s.m_transferCode, 5);
         EXPECT_EQ(s.m_name, "g.bin");
         EXPECT_EQ(s.m_bytesToSend, 256u);
         EXPECT_EQ(s.m_uncompressedSize, 512u);
       }},
      {"start response",
       kMacResponse,
       {1, 0, 5},
       [](const MacReceivedPacket& r) {
         CZOLKRelFileStartResponse s(r);
         EXPECT_EQ(s.m_result, 1);
         EXPECT_EQ(s.m_transferCode, 5);
       }},
      {"portion done request",
       kMacRequest,
       {2, 0, 0, 1, 0, 0, 5, 0, 0, 0, 0},
       [](const MacReceivedPacket& r) {
         CZOLKRelFileSentRequest s(r);
         EXPECT_EQ(s.m_state, 2);
         EXPECT_EQ(s.m_bytesSent, 256u);
         EXPECT_EQ(s.m_transferCode, 5);
       }},
      {"portion done response",
       kMacResponse,
       {4, 0, 5, 0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3},
       [](const MacReceivedPacket& r) {
         CZOLKRelFileSentResponse s(r);
         EXPECT_EQ(s.m_flags, 4);
         EXPECT_EQ(s.m_bytesReceived, 10u);
         ASSERT_EQ(s.m_ranges.size(), 1u);
         EXPECT_EQ(s.m_ranges[0], (CZOLKRelFileSentResponse::SRange{2, 3}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(Received(c.kind, c.payload));
  }
}

SZOLKPositionBlock Block() {
  SZOLKPositionBlock b;
  b.m_flags = kZOLKBlockAllFields;
  b.m_time = 0x01020304;
  b.m_status = 4;
  b.m_northing = -1;
  b.m_easting = 2;
  b.m_elevation = 3;
  b.m_heading = 63;
  b.m_fixedByte = 9;
  b.m_controlState = 16;
  b.m_speed = 250;
  return b;
}

TEST(ZOLKCatalogue, MachineMessagesEncodeFieldByField) {
  const MacReceivedPacket pingRecord = Received(kMacRequest, {});
  const CZOLKPingMachine ping(pingRecord);
  const Bytes operPayload = {0, 0, 0, 1, 1 | 2, 5, 0, 7, 0, 0, 0, 9, 0x12, 0x34};
  const CZOLKOperMessage oper(Received(kMacRequest, operPayload));
  const CZOLKPositionRequest request(Received(kMacRequest, {0, 0, 0, 0, 0x20, 1, 0, 5, 0, 0, 0, 0, 0}));
  SZOLKFileStatusDetails status;
  status.m_address = 0x0A000002;
  status.m_port = 40000;
  status.m_name = "x";
  status.m_status = 17;
  const Bytes blockBytes = {0x37, 1, 2, 3, 4, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2, 0, 0, 0, 3, 63, 9, 16};
  struct Case {
    const char* name;
    std::function<CZOLKMessage()> build;
    uint32_t kind;
    uint16_t code;
    Bytes payload;
  };
  const Case cases[] = {
      {"restart request", [] { return CZOLKRestartRequest(1, 2, 10, 10000, "C:\\Data"); }, kMacRequest, 1000,
       Text("C:\\Data")},
      {"ping response, serial cut to 24",
       [&] {
         return CZOLKPingMachineResponse(ping, {1, std::string(30, 'S'), "Dozer 1", 4, 3});
       },
       kMacResponse, 1023,
       Cat({{4, 1, 3, 11, 30, 1}, Text(std::string(24, 'S')), Text("44572"), Text("Dozer 1"), {4}})},
      {"ping response, no serial",
       [&] {
         return CZOLKPingMachineResponse(ping, {2, "", "", 0, 4});
       },
       kMacResponse, 1023, Cat({{4, 1, 4, 12, 0, 1}, Text("NoSerial"), Text("44572"), Text(""), {0}})},
      {"position report response", [&] { return CZOLKPositionReportResponse(request, Block(), 0x0A0B0C0D); },
       kMacResponse, 8502, Cat({{0x0A, 0x0B, 0x0C, 0x0D, 0x40}, blockBytes, {0, 250}})},
      {"message ack without position",
       [&] {
         return CZOLKMessageAck(oper, MakePositionBlock({nullptr, 0x11223344, false, 255}, 0x57), 0x11223344);
       },
       kMacResponse,
       8601,
       {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, 0, 0, 0}},
      {"operator answer, text number as 32 bits",
       [&] { return CZOLKOperMessageResponse(oper, 6, 10, 10000, SZOLKPositionBlock{}, 5); },
       kMacMessage,
       8509,
       {0, 0, 0, 5, 3, 0, 7, 3, 0, 0, 0, 9, 0, 0, 0x12, 0x34, 0}},
      {"file status message", [&] { return CZOLKFileStatusMessage(status, 10, 10000); }, kMacMessage, 1004,
       Cat({Text("x"), {17, 11}, Text(""), {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}})},
      {"portion done request declares 111 bytes", [] { return CZOLKRelFileSentRequest(1, 2, 2, 300, 5); }, kMacRequest,
       1016, Cat({{2, 0, 0, 1, 0x2C, 0, 5, 0, 0, 0, 0}, Bytes(100, 0)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CZOLKMessage m = c.build();
    EXPECT_EQ(m.Kind(), c.kind);
    EXPECT_EQ(m.Code(), c.code);
    EXPECT_EQ(PayloadOf(m), c.payload);
    EXPECT_EQ(m.Descriptor().m_version, 1);
    if (c.kind == kMacRequest || c.kind == kMacMessage) {
      EXPECT_EQ(m.Descriptor().m_notifyPeriod, 10);
      EXPECT_EQ(m.Descriptor().m_retryIntervalMs, 10000u);
    }
  }
}

TEST(ZOLKCatalogue, PortionDoneResponseCarriesAtMost62Ranges) {
  std::vector<CZOLKRelFileSentResponse::SRange> missing;
  for (uint32_t i = 0; i < 70; ++i) missing.push_back({i * 100, 10});
  CZOLKRelFileSentResponse r;
  r.BeginResponse(Received(kMacRequest, {}), 1019);
  r.m_transferCode = 5;
  r.Build(0x02, 10000, missing);
  EXPECT_EQ(r.PayloadLength(), 507);
  EXPECT_EQ(r.m_count, 62u);
  EXPECT_EQ(r.m_flags, 0);                      // a range is missing: bit 1 cleared
  EXPECT_EQ(r.m_bytesReceived, 10000u - 700u);  // the whole missing total counts
  const CZOLKRelFileSentResponse back(r.Record());
  EXPECT_EQ(back.m_ranges.size(), 62u);
  EXPECT_EQ(back.m_ranges[61], (CZOLKRelFileSentResponse::SRange{6100, 10}));
}

TEST(ZOLKCatalogue, PositionBlockFromAMachinePosition) {
  CMachinePosition position(5000);
  position.CentrePosition = {1.239, 2.5, -0.019};  // easting, northing, elevation
  position.MachOrientation = 0;                    // heading pi/2
  position.VelocityHorizontalSize = 1.5;
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetSensorStatus(1, 1);
  status->SetSensorStatus(6, 1);
  position.SetStatus(status);
  const SZOLKPositionBlock b = MakePositionBlock({&position, 9999, true, 255}, kZOLKBlockAllFields);
  EXPECT_EQ(b.m_flags, 0x37);
  EXPECT_EQ(b.m_time, 5000u);
  EXPECT_EQ(b.m_easting, 123);
  EXPECT_EQ(b.m_northing, 250);
  EXPECT_EQ(b.m_elevation, -1);
  EXPECT_EQ(b.m_heading, 62);  // pi/2 * 40
  EXPECT_EQ(b.m_fixedByte, 9);
  EXPECT_EQ(b.m_controlState, 32);
  EXPECT_EQ(b.m_speed, 150);
  EXPECT_EQ(b.m_receiverByte, 0);

  // Without a usable centre sensor the coordinates stay 0.
  status->SetSensorStatus(1, 5);
  const SZOLKPositionBlock none = MakePositionBlock({&position, 9999, false, 7}, kZOLKBlockNoHeading);
  EXPECT_FALSE(none.HasPosition());
  EXPECT_EQ(none.m_controlState, 16);
  EXPECT_EQ(none.m_receiverByte, 7);
}

// Heading and pitch are bearings normalised to [0, 2 pi) in units of 1/40 radian; the heading
// needs sensor slot 6 at most 1, the pitch slot 4 at 1; the button answers map to 1 to 4.
TEST(ZOLKCatalogue, HeadingPitchAndAnswerCodes) {
  CMachinePosition position(5000);
  position.CentrePosition = {1, 2, 3};
  position.MachOrientation = M_PI;  // heading -pi/2, that is 3 pi/2
  position.MachinePitch = -0.1;
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetSensorStatus(1, 47);
  status->SetSensorStatus(6, 0);
  status->SetSensorStatus(4, 1);
  position.SetStatus(status);
  SZOLKPositionBlock b = MakePositionBlock({&position, 9999, false, 0}, kZOLKBlockAllFields);
  EXPECT_EQ(b.m_heading, 188);
  EXPECT_EQ(b.m_pitch, 247);
  EXPECT_EQ(b.m_northing, 200);
  position.MachOrientation = -1.0;
  status->SetSensorStatus(4, 2);
  b = MakePositionBlock({&position, 9999, false, 0}, kZOLKBlockAllFields);
  EXPECT_EQ(b.m_heading, 102);
  EXPECT_EQ(b.m_pitch, 0);
  status->SetSensorStatus(6, 2);
  EXPECT_EQ(MakePositionBlock({&position, 9999, false, 0}, kZOLKBlockAllFields).m_heading, 0);

  for (const auto& [button, code] : std::vector<std::pair<long, int>>{{1, 1}, {2, 2}, {6, 3}, {7, 4}, {3, 0}, {0, 0}})
    EXPECT_EQ(CZOLKOperMessageResponse::AnswerCode(button), code) << button;
}

}  // namespace
