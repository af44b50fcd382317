/*
 * Builds the frames a simulated receiver sends and recognises the requests it answers. Position,
 * information, claim and version frames go through MakeFrame, which fixes priority, global
 * destination and length. The satellite record is longer than one frame, so it is built as bytes
 * first and then cut into an announce and numbered data packets. Nothing here keeps state: the
 * caller supplies sequence, time and tick.
 */
#include "Kelvor/training/TrainingCANFrames.h"

#include <algorithm>
#include <iterator>

#include "devices/j1939/J1939Stack.h"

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

// Byte 0 is the least significant. A negative height works too, because it is sign-extended first:
// -1500 mm gives 0x24, 0xFA, 0xFF for bytes 0 to 2.
uint8_t Byte(int64_t value, int index) { return static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * index)); }
// Bits 32 and 33, the part of a plan coordinate that four bytes can't hold.
uint8_t HighBits(int64_t value) { return static_cast<uint8_t>((static_cast<uint64_t>(value) >> 32) & 3); }

}  // namespace

// The offset keeps coordinates down to -500 km from going negative, and the half makes truncation
// round to the nearest millimetre: 0 m gives 500000000 and 1.2346 m gives 500001235.
int64_t EncodeTrainingPlanCoordinate(double metres) { return static_cast<int64_t>(metres * 1000 + 500000000.5); }

int32_t EncodeTrainingHeight(double metres) { return static_cast<int32_t>(metres * 1000); }

// One point is spread over three frames that share a sequence number, so all of them are needed to
// rebuild it: z and the low half of x, then the rest of x and three bytes of y, then y's byte 3.
// The fourth frame repeats the third's payload from byte 2 on, but leaves from the status address
// whatever the source.
std::array<CCANFrame, 4> MakeTrainingReceiverFrames(uint8_t source, const C3DCoord& point, uint8_t sequence,
                                                    uint8_t time, uint32_t tick) {
  const int64_t x = EncodeTrainingPlanCoordinate(point.x);
  const int64_t y = EncodeTrainingPlanCoordinate(point.y);
  const int32_t z = EncodeTrainingHeight(point.z);
  // Only three bits are free for the sequence; a larger value would spill into the neighbouring
  // bits of parts 1 and 2.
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

// The satellite counts and process share bytes as bit fields: 12 used with process 2 gives 0xC8,
// and 12 tracked on both signals gives 0xCC.
CCANFrame MakeTrainingReceiverInformation(uint8_t source, uint8_t sequence, uint32_t tick) {
  constexpr uint8_t kFixedProcess = 2;
  return MakeFrame(kReceiverPgn, source,
                   {0xD2, 0x21, static_cast<uint8_t>(0x08 | (sequence & 7)),
                    static_cast<uint8_t>(kTrainingSatellitesUsed << 4 | kFixedProcess << 2), kTrainingPDOPTimes10,
                    static_cast<uint8_t>(kTrainingSatellitesUsed << 4 | kTrainingSatellitesUsed), 0x00, 0x00},
                   tick);
}

// The address alone decides which receiver is meant: any source but the second's gets the first's
// identity, and firstInstance has no effect on the second.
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
  // The payload starts as zeros and the NAME then overwrites it.
  CCANFrame frame = MakeFrame(J1939::kPgnAddressClaimed, source, {}, tick);
  J1939::WriteName(frame.data, GetTrainingReceiverName(source, firstInstance));
  return frame;
}

bool IsTrainingReceiverClaimRequest(const CCANFrame& frame, uint8_t source) {
  // The requested PGN takes three bytes, so a shorter frame is rejected before it is read.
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
  // The length check comes before the read of byte 0, so an empty frame is refused.
  return frame.extended && frame.length >= 1 && J1939::PgnOf(frame.id) == kVersionsPgn &&
         frame.data[0] == kVersionsRequest;
}

namespace {

// The training sky: PRN, elevation and azimuth (degrees) at tick 0, L1 and L2 signal strength
// (dB-Hz). Every satellite stands above the usual 10 degree mask.
struct STrainingSatellite {
  uint8_t m_bPRN;
  uint8_t m_bElevation;
  uint16_t m_wAzimuth;
  uint8_t m_bL1, m_bL2;
};
constexpr STrainingSatellite kTrainingSky[] = {
    {2, 71, 40, 49, 44},   {5, 23, 95, 41, 35},   {7, 48, 150, 46, 40},  {9, 15, 205, 38, 31},
    {12, 62, 255, 48, 43}, {15, 34, 300, 44, 38}, {17, 19, 340, 40, 33}, {20, 55, 10, 47, 42},
    {24, 28, 120, 43, 36}, {26, 40, 230, 45, 39}, {29, 12, 275, 37, 30}, {31, 80, 185, 50, 45},
};
// The information frame reports this constant while the record counts the table, so the two must
// agree.
static_assert(std::size(kTrainingSky) == kTrainingSatellitesUsed);
// The sky turns by a degree every two minutes.
constexpr uint32_t kMsPerDegree = 120000;
// A request must match these five bytes exactly; byte 5 then names the output and byte 6 the rate.
constexpr uint8_t kOutputRequest[] = {0xE2, 0x51, 0x05, 0x07, 0x0E};
constexpr uint8_t kSatelliteOutputs[] = {0x72, 0x86};

}  // namespace

// An 11-byte header is followed by ten bytes for each satellite, so twelve satellites make 131
// bytes.
std::vector<uint8_t> MakeTrainingSatelliteRecord(uint32_t tick) {
  std::vector<uint8_t> record = {0xD2,
                                 0x08,
                                 0x00,
                                 0x40,
                                 0x00,
                                 0x00,
                                 0x00,
                                 0x00,
                                 kTrainingSatelliteRecord,
                                 0x00,
                                 static_cast<uint8_t>(std::size(kTrainingSky))};
  const uint32_t turn = tick / kMsPerDegree;
  for (const STrainingSatellite& satellite : kTrainingSky) {
    // The remainder keeps the azimuth below 360: at tick 3000000 the sky has turned 25 degrees,
    // and a satellite that began at 340 stands at 5.
    const uint16_t azimuth = static_cast<uint16_t>((satellite.m_wAzimuth + turn) % 360);
    // PRN, system (GPS), flags, L2 kind, elevation, azimuth (most significant byte first),
    // L1 and L2 strength in quarters, a spare byte.
    const uint8_t entry[10] = {satellite.m_bPRN,
                               0x00,
                               0x40,
                               0x02,
                               satellite.m_bElevation,
                               static_cast<uint8_t>(azimuth >> 8),
                               static_cast<uint8_t>(azimuth),
                               static_cast<uint8_t>(satellite.m_bL1 * 4),
                               static_cast<uint8_t>(satellite.m_bL2 * 4),
                               0x00};
    record.insert(record.end(), std::begin(entry), std::end(entry));
  }
  return record;
}

// The announce carries the size, low byte first, the packet count and the PGN, which a receiver
// needs before the data. For the 131-byte record that is 19 packets, the last holding 5 data
// bytes. Packet numbers are one byte and start at 1, so data may not exceed 255 packets, or 1785
// bytes.
std::vector<CCANFrame> MakeTrainingBroadcastFrames(uint8_t source, uint32_t pgn, const std::vector<uint8_t>& data,
                                                   uint32_t tick) {
  const uint32_t size = static_cast<uint32_t>(data.size());
  const uint32_t packets = J1939::PacketCountFor(size);
  std::array<uint8_t, 8> announce = {J1939::kTpBroadcastAnnounce, static_cast<uint8_t>(size),
                                     static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(packets), 0xFF};
  J1939::WritePgn(announce.data() + 5, pgn);
  std::vector<CCANFrame> frames{MakeFrame(J1939::kPgnTransportConnection, source, announce, tick)};
  for (uint32_t packet = 1; packet <= packets; ++packet) {
    std::array<uint8_t, 8> bytes;
    // Bytes the last packet doesn't use stay 0xFF.
    bytes.fill(0xFF);
    bytes[0] = static_cast<uint8_t>(packet);
    for (uint32_t i = 0; i < 7 && (packet - 1) * 7 + i < size; ++i) bytes[1 + i] = data[(packet - 1) * 7 + i];
    frames.push_back(MakeFrame(J1939::kPgnTransportData, source, bytes, tick));
  }
  return frames;
}

bool IsTrainingSatelliteRequest(const CCANFrame& frame, uint8_t source) {
  // Bytes up to index 6 are read below, hence the minimum of 7. Unlike a claim request, this one
  // must name the receiver's own address; a global one is ignored.
  if (!frame.extended || frame.length < 7 || J1939::PgnOf(frame.id) != 0xEF00 ||
      J1939::DestinationOf(frame.id) != source)
    return false;
  if (!std::equal(std::begin(kOutputRequest), std::end(kOutputRequest), frame.data)) return false;
  const bool satellites = std::find(std::begin(kSatelliteOutputs), std::end(kSatelliteOutputs), frame.data[5]) !=
                          std::end(kSatelliteOutputs);
  return satellites && frame.data[6] != 0;
}

}  // namespace training
