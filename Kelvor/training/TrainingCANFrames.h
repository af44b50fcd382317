#pragma once
// The four CAN frames a simulated GNSS receiver puts on the bus per training step: three parts
// of parameter group 0xFFD2 from the receiver's own source address (80 the first receiver, 81
// the second) and one frame of parameter group 0xF013 from source address 82. J1939 priority 6,
// destination 255, 8 data bytes.
//
// Coordinates go out in millimetres: x and y as (metres × 1000 + 500000000.5) truncated, 34 bits
// (four bytes and two more bits in part 2), z as the height truncated toward zero, 24 bits.

#include <array>
#include <cstdint>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "devices/can/CANFrame.h"
#include "devices/j1939/J1939Message.h"

namespace training {

inline constexpr uint32_t kReceiverPgn = 0xFFD2;
inline constexpr uint32_t kStatusPgn = 0xF013;
inline constexpr uint8_t kFirstReceiverAddress = 80;
inline constexpr uint8_t kSecondReceiverAddress = 81;
inline constexpr uint8_t kStatusAddress = 82;
inline constexpr uint8_t kFramePriority = 6;
inline constexpr uint8_t kGlobalDestination = 255;

// Sequence (0..7, already advanced for this receiver) and time counter of one step.
std::array<CCANFrame, 4> MakeTrainingReceiverFrames(uint8_t source, const C3DCoord& point, uint8_t sequence,
                                                    uint8_t time, uint32_t tick);

// The receiver's position information (part 4 of parameter group 0xFFD2), which a real receiver
// sends beside its positions: valid, with the step's sequence, 12 satellites used, a fixed
// differential solution (process 2) with L1 and L2 good, 12 satellites tracked on each of the
// two signals, PDOP 1.5 and initialisation code 0.
inline constexpr uint8_t kTrainingSatellitesUsed = 12;
inline constexpr uint8_t kTrainingPDOPTimes10 = 15;
CCANFrame MakeTrainingReceiverInformation(uint8_t source, uint8_t sequence, uint32_t tick);

// The simulated receivers' J1939 NAMEs, as the GNSS receiver handlers expect their receivers':
// the maker's primary manufacturer code 139, industry group 3, function 160, function instance 1
// for the second receiver and for the first the instance of the place it is mounted (0 on the
// left or centre, 3 in the cab), each with an identity number of its own.
inline constexpr uint32_t kReceiverManufacturerCode = 139;
inline constexpr uint8_t kReceiverIndustryGroup = 3;
inline constexpr uint8_t kReceiverFunction = 160;
inline constexpr uint32_t kFirstReceiverIdentity = 0x1E0050;
inline constexpr uint32_t kSecondReceiverIdentity = 0x1E0051;
inline constexpr uint8_t kSideReceiverInstance = 0;
inline constexpr uint8_t kSecondReceiverInstance = 1;
inline constexpr uint8_t kCabReceiverInstance = 3;
J1939_NAME GetTrainingReceiverName(uint8_t source, uint8_t firstInstance = kSideReceiverInstance);

// The address claim (PGN 0xEE00, priority 6, to global) of the simulated receiver at `source`.
CCANFrame MakeTrainingReceiverClaim(uint8_t source, uint32_t tick, uint8_t firstInstance = kSideReceiverInstance);
// Whether the frame asks the receiver at `source` for its address claim: a request (PGN 0xEA00)
// for PGN 0xEE00 to that address or to global.
bool IsTrainingReceiverClaimRequest(const CCANFrame& frame, uint8_t source);

// The simulated receivers' answer to the broadcast versions request of the maker's devices (PGN
// 0xFFCA, byte 0 0x22): the device info (PGN 0xFFCA, priority 6, to global): 0x21, the id byte
// 255 (no id of its own: the handler keeps the receiver type it starts with), application 1.50
// and loader 1.10 (the least that type takes on every mount: a cab receiver needs the newer
// loader), no reference version.
inline constexpr uint32_t kVersionsPgn = 0xFFCA;
inline constexpr uint8_t kVersionsRequest = 0x22;
inline constexpr uint8_t kDeviceInfo = 0x21;
inline constexpr uint8_t kReceiverNoId = 255;
inline constexpr uint8_t kReceiverApplication[2] = {1, 50};
inline constexpr uint8_t kReceiverLoader[2] = {1, 10};
CCANFrame MakeTrainingReceiverDeviceInfo(uint8_t source, uint32_t tick);
bool IsTrainingReceiverVersionsRequest(const CCANFrame& frame);

// The satellites the simulated first receiver tracks, as it reports them when the program polls
// for them (an output request, PGN 0xEF00 to the receiver, for satellite records 0x72 or 0x86
// at a rate other than 0): an XJVQ 34 record (0xD2, 0x08, 0, 0x40, ..., byte 8 the record
// number 34, byte 10 the count, then ten bytes per satellite) of kTrainingSatellitesUsed GPS
// satellites spread over the sky, which turn slowly with the program tick as real ones do. It
// goes to everyone as a broadcast transfer (announce, then data packets).
inline constexpr uint8_t kTrainingSatelliteRecord = 34;
inline constexpr uint32_t kXJVQPgn = 0xD200;
std::vector<uint8_t> MakeTrainingSatelliteRecord(uint32_t tick);
std::vector<CCANFrame> MakeTrainingBroadcastFrames(uint8_t source, uint32_t pgn, const std::vector<uint8_t>& data,
                                                   uint32_t tick);
bool IsTrainingSatelliteRequest(const CCANFrame& frame, uint8_t source);

// The coordinate codes, for the encoder and its readers: x or y as sent (34 bits used), z in mm.
int64_t EncodeTrainingPlanCoordinate(double metres);
int32_t EncodeTrainingHeight(double metres);

}  // namespace training
