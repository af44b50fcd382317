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

#include "SharedLib/numeric/Coord.h"
#include "devices/can/CANFrame.h"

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

// The coordinate codes, for the encoder and its readers: x or y as sent (34 bits used), z in mm.
int64_t EncodeTrainingPlanCoordinate(double metres);
int32_t EncodeTrainingHeight(double metres);

}  // namespace training
