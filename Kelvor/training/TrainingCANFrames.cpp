#include "Kelvor/training/TrainingCANFrames.h"

namespace training {
namespace {

CCANFrame MakeFrame(uint32_t pgn, uint8_t source, const std::array<uint8_t, 8>& data, uint32_t tick) {
  CCANFrame frame;
  frame.id = J1939::MakeIdentifier(kFramePriority, pgn, kGlobalDestination, source);
  frame.extended = 1;
  frame.length = 8;
  frame.time = tick;
  for (int i = 0; i < 8; ++i) frame.data[i] = data[i];
  return frame;
}

uint8_t Byte(int64_t value, int index) { return static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * index)); }
uint8_t HighBits(int64_t value) { return static_cast<uint8_t>((static_cast<uint64_t>(value) >> 32) & 3); }

}  // namespace

int64_t EncodeTrainingPlanCoordinate(double metres) { return static_cast<int64_t>(metres * 1000 + 500000000.5); }

int32_t EncodeTrainingHeight(double metres) { return static_cast<int32_t>(metres * 1000); }

std::array<CCANFrame, 4> MakeTrainingReceiverFrames(uint8_t source, const C3DCoord& point, uint8_t sequence,
                                                    uint8_t time, uint32_t tick) {
  const int64_t x = EncodeTrainingPlanCoordinate(point.x);
  const int64_t y = EncodeTrainingPlanCoordinate(point.y);
  const int32_t z = EncodeTrainingHeight(point.z);
  const uint8_t seq = sequence & 7;
  return {
      MakeFrame(
          kReceiverPgn, source,
          {0xD2, 0x09, static_cast<uint8_t>(0x18 | seq), Byte(z, 0), Byte(z, 1), Byte(z, 2), Byte(x, 0), Byte(x, 1)},
          tick),
      MakeFrame(kReceiverPgn, source,
                {0xD2, 0x11, static_cast<uint8_t>(0x80 | HighBits(y) << 5 | HighBits(x) << 3 | seq), Byte(x, 2),
                 Byte(x, 3), Byte(y, 0), Byte(y, 1), Byte(y, 2)},
                tick),
      MakeFrame(kReceiverPgn, source, {0xD2, 0x19, seq, Byte(y, 3), 0x0A, 0x0A, 0x00, time}, tick),
      MakeFrame(kStatusPgn, kStatusAddress, {0x00, 0x7D, seq, Byte(y, 3), 0x0A, 0x0A, 0x00, time}, tick),
  };
}

CCANFrame MakeTrainingReceiverInformation(uint8_t source, uint8_t sequence, uint32_t tick) {
  constexpr uint8_t kFixedProcess = 2;
  return MakeFrame(
      kReceiverPgn, source,
      {0xD2, 0x21, static_cast<uint8_t>(0x08 | (sequence & 7)),
       static_cast<uint8_t>(kTrainingSatellitesUsed << 4 | kFixedProcess << 2), kTrainingPDOPTimes10, 0x00, 0x00, 0x00},
      tick);
}

J1939_NAME GetTrainingReceiverName(uint8_t source, uint8_t firstInstance) {
  J1939::NameFields fields;
  const bool second = source == kSecondReceiverAddress;
  fields.identityNumber = second ? kSecondReceiverIdentity : kFirstReceiverIdentity;
  fields.manufacturerCode = kReceiverManufacturerCode;
  fields.functionInstance = second ? kSecondReceiverInstance : firstInstance;
  fields.function = kReceiverFunction;
  fields.industryGroup = kReceiverIndustryGroup;
  return J1939::MakeName(fields);
}

CCANFrame MakeTrainingReceiverClaim(uint8_t source, uint32_t tick, uint8_t firstInstance) {
  CCANFrame frame = MakeFrame(J1939::kPgnAddressClaimed, source, {}, tick);
  J1939::WriteName(frame.data, GetTrainingReceiverName(source, firstInstance));
  return frame;
}

bool IsTrainingReceiverClaimRequest(const CCANFrame& frame, uint8_t source) {
  if (!frame.extended || frame.length < 3 || J1939::PgnOf(frame.id) != J1939::kPgnRequest) return false;
  const uint8_t destination = J1939::DestinationOf(frame.id);
  return (destination == kGlobalDestination || destination == source) &&
         J1939::ReadPgn(frame.data) == J1939::kPgnAddressClaimed;
}

CCANFrame MakeTrainingReceiverDeviceInfo(uint8_t source, uint32_t tick) {
  return MakeFrame(kVersionsPgn, source,
                   {kDeviceInfo, kReceiverNoId, kReceiverApplication[0], kReceiverApplication[1], kReceiverLoader[0],
                    kReceiverLoader[1], 0x00, 0x00},
                   tick);
}

bool IsTrainingReceiverVersionsRequest(const CCANFrame& frame) {
  return frame.extended && frame.length >= 1 && J1939::PgnOf(frame.id) == kVersionsPgn &&
         frame.data[0] == kVersionsRequest;
}

}  // namespace training
