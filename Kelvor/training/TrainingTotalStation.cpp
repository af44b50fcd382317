/*
 * Plays a tracking total station and the radio module in front of it, answering the program's
 * commands over CAN. OnBusFrame only sorts incoming frames into flags and queues under m_lock;
 * Step empties them and does all the sending, so nothing leaves the bus until the next Step. Each
 * Step answers requests first, then radio commands, then instrument commands, and after that
 * handles the delayed start, the travel direction and a measurement. Measurements flow only while
 * tracking is on, the machine is placed and the station has been given a position.
 */
#include "Kelvor/training/TrainingTotalStation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "SharedLib/trace/Trace.h"
#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/handlers/QYJTrackingPacket.h"
#include "devices/j1939/J1939Message.h"
#include "devices/j1939/J1939Stack.h"

namespace training {
namespace {

constexpr uint32_t kProprietaryA = 0xEF00;
constexpr uint32_t kDataPgn = 0xFFD2;
constexpr uint8_t kPriority = 6;
constexpr uint8_t kVersionsRequest = 0x22;
constexpr uint8_t kDeviceInfo = 0x21;
constexpr uint8_t kFriendReply = 0x49;
constexpr uint8_t kRadioAck = 0xA2;
constexpr uint8_t kRadioData = 0xA0;
constexpr uint8_t kRadioNak = 0xA1;
constexpr uint8_t kModeQuery = 0x44;
constexpr DWORD kStartDelayMs = 200;
// The radio's firmware: the oldest one the program accepts for a 900 MHz radio (an older one is
// a device in fault, which the device response monitor reports at every start).
constexpr uint8_t kApplication[2] = {3, 12};
constexpr uint8_t kLoader[2] = {1, 0};
constexpr DWORD kMeasurementPeriodMs = 167;  // 6 a second
constexpr int kValidLockedOn = 69;           // a valid measurement, locked on
constexpr double kTwoPi = 6.283185307179586;

J1939_NAME RadioName() {
  J1939::NameFields fields;
  fields.identityNumber = 9;
  fields.manufacturerCode = 139;
  fields.function = 136;
  fields.industryGroup = 3;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}

// Data beyond eight bytes is cut off, so longer messages must be split before they get here.
CCANFrame Frame(uint32_t id, const uint8_t* data, size_t length, DWORD now) {
  CCANFrame frame;
  frame.id = id;
  frame.extended = 1;
  frame.length = static_cast<uint8_t>(std::min<size_t>(length, 8));
  frame.time = now;
  std::copy_n(data, frame.length, frame.data);
  return frame;
}

// With position 0, rfind can match only at the start of the text, so it does not search the rest.
bool BeginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Turns a value into a whole number of at most seven digits: 1.5707963 at scale 1e6 gives 1570796,
// and 52.5 at scale 1e3 gives 52500. Negative values become 0 and larger ones stop at 9999999.
uint32_t Digits(double value, double scale) {
  const double scaled = std::round(value * scale);
  return static_cast<uint32_t>(std::clamp(scaled, 0.0, 9999999.0));
}

}  // namespace

CTrainingTotalStation::CTrainingTotalStation(FrameSender sender, StartRequester start, DirectionReporter direction,
                                             double prismConstant)
    : m_sender(std::move(sender)),
      m_start(std::move(start)),
      m_direction(std::move(direction)),
      m_dPrismConstant(prismConstant) {}

void CTrainingTotalStation::OnBusFrame(const CCANFrame& frame) {
  if (!frame.extended) return;
  const uint8_t source = J1939::SourceOf(frame.id);
  // Its own frames must be dropped: instrument replies use the same PGN, the same 0xD5 0x28 head
  // and the same closing 0x04 as commands, so a reply that came back would be queued as a command.
  if (source == kTrainingRadioAddress) return;
  const uint32_t pgn = J1939::PgnOf(frame.id);
  const uint8_t destination = J1939::DestinationOf(frame.id);
  std::lock_guard<std::mutex> guard(m_lock);
  if (pgn == J1939::kPgnRequest && frame.length >= 3 && J1939::ReadPgn(frame.data) == J1939::kPgnAddressClaimed &&
      (destination == kTrainingRadioAddress || destination == J1939::kGlobalAddress)) {
    // Being a flag and not a count, several requests before the next Step get one claim.
    m_bClaimDue = true;
  } else if (pgn == J1939::kPgnProprietaryB && frame.length >= 1 && frame.data[0] == kVersionsRequest) {
    m_bVersionsDue = true;
  } else if (pgn == kProprietaryA && destination == kTrainingRadioAddress && frame.length == 8) {
    // Radio answers go to whoever wrote last, and the address is taken even when the frame matches
    // neither command below.
    m_bDisplayAddress = source;
    if (frame.data[0] == 0xDF && frame.data[1] == 0x50)
      m_bFriendDue = true;
    else if (frame.data[0] == 0xE2 && frame.data[1] == 0x77)
      m_radioCommands.push_back(frame);
  } else if (pgn == kDataPgn && frame.length >= 5 && frame.data[0] == 0xD5 && frame.data[1] == 0x28 &&
             frame.data[frame.length - 1] == 0x04) {
    // Four head bytes and the closing 0x04 are stripped, so a single eight-byte frame carries at
    // most three characters. "PV,17=4" needs 4 + 7 + 1 = 12 bytes and arrives through the
    // broadcast transfer below.
    m_instrumentCommands.emplace_back(reinterpret_cast<const char*>(frame.data + 4), frame.length - 5);
  } else if (pgn == J1939::kPgnTransportConnection && destination == J1939::kGlobalAddress && frame.length == 8 &&
             frame.data[0] == J1939::kTpBroadcastAnnounce && J1939::ReadPgn(frame.data + 5) == kDataPgn) {
    // A new announcement discards whatever was collected of the transfer before it. The size is
    // sent low byte first.
    m_bReceiving = true;
    m_dwSize = frame.data[1] | frame.data[2] << 8;
    m_transfer.clear();
  } else if (pgn == J1939::kPgnTransportData && destination == J1939::kGlobalAddress && m_bReceiving &&
             frame.length == 8) {
    // The first byte is the packet's sequence number; the other seven are message or padding.
    m_transfer.insert(m_transfer.end(), frame.data + 1, frame.data + 8);
    // A 12-byte message comes in two packets, 14 bytes. Cutting to the announced size removes the
    // padding, so that the last byte is the 0x04 tested next.
    if (m_transfer.size() >= m_dwSize) {
      m_bReceiving = false;
      m_transfer.resize(m_dwSize);
      // The minimum of five bytes also keeps the text range below from running backwards; exactly
      // five gives an empty command.
      if (m_transfer.size() >= 5 && m_transfer[0] == 0xD5 && m_transfer[1] == 0x28 && m_transfer.back() == 0x04)
        m_instrumentCommands.emplace_back(m_transfer.begin() + 4, m_transfer.end() - 1);
    }
  }
}

void CTrainingTotalStation::SendClaim(DWORD now) {
  uint8_t data[8];
  J1939::WriteName(data, RadioName());
  m_sender(
      Frame(J1939::MakeIdentifier(kPriority, J1939::kPgnAddressClaimed, J1939::kGlobalAddress, kTrainingRadioAddress),
            data, 8, now));
}

void CTrainingTotalStation::SendProprietaryB(const std::vector<uint8_t>& bytes) {
  m_sender(
      Frame(J1939::MakeIdentifier(kPriority, J1939::kPgnProprietaryB, J1939::kGlobalAddress, kTrainingRadioAddress),
            bytes.data(), bytes.size(), m_dwNow));
}

void CTrainingTotalStation::SendRadioAnswer(const std::vector<uint8_t>& bytes) {
  m_sender(Frame(J1939::MakeIdentifier(kPriority, kProprietaryA, m_bDisplayAddress, kTrainingRadioAddress),
                 bytes.data(), bytes.size(), m_dwNow));
}

// The instrument's bytes reach the program as the radio's data messages (0xD5, 0x28, the length,
// the bytes), in a broadcast transfer when they do not fit one frame.
void CTrainingTotalStation::SendInstrumentBytes(const std::vector<uint8_t>& bytes) {
  // The length here goes high byte first, unlike the size in the announcement below, which goes
  // low byte first.
  std::vector<uint8_t> message = {0xD5, 0x28, static_cast<uint8_t>(bytes.size() >> 8),
                                  static_cast<uint8_t>(bytes.size())};
  message.insert(message.end(), bytes.begin(), bytes.end());
  if (message.size() <= 8) {
    m_sender(Frame(J1939::MakeIdentifier(kPriority, kDataPgn, J1939::kGlobalAddress, kTrainingRadioAddress),
                   message.data(), message.size(), m_dwNow));
    return;
  }
  const size_t size = message.size();
  // Rounds up to whole packets of seven: 14 bytes take (14 + 6) / 7 = 2, and 15 take 3.
  const uint8_t packets = static_cast<uint8_t>((size + 6) / 7);
  uint8_t announce[8] = {J1939::kTpBroadcastAnnounce, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                         packets, 0xFF};
  J1939::WritePgn(announce + 5, kDataPgn);
  // The announcement must go out before the packets, as a receiver needs the size to know where
  // the message ends.
  m_sender(Frame(J1939::MakeIdentifier(7, J1939::kPgnTransportConnection, J1939::kGlobalAddress, kTrainingRadioAddress),
                 announce, 8, m_dwNow));
  for (uint8_t sequence = 1; sequence <= packets; ++sequence) {
    // Bytes past the end of the message stay 0xFF: the second packet of a 12-byte message has five
    // bytes of it and two of padding.
    uint8_t data[8] = {sequence, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (size_t k = 0; k < 7; ++k) {
      const size_t at = (sequence - 1) * 7u + k;
      if (at < size) data[k + 1] = message[at];
    }
    m_sender(Frame(J1939::MakeIdentifier(7, J1939::kPgnTransportData, J1939::kGlobalAddress, kTrainingRadioAddress),
                   data, 8, m_dwNow));
  }
}

// Reading up to data[5] relies on OnBusFrame queueing only frames of eight bytes.
void CTrainingTotalStation::OnRadioCommand(const CCANFrame& frame) {
  const uint8_t code = frame.data[3];
  // Settings are stored before the answer is chosen, so the queries below report what was last
  // set: 0x34 is read back by 0x35, 0x49 by 0x50, 0x45 by 0x44 and 0x27 by 0x26.
  if (code == 0x34) m_bNetworkNumber = frame.data[4];
  if (code == 0x49) m_bStationId = frame.data[4];
  if (code == 0x45) m_bQYJMode = frame.data[5];
  if (code == 0x27) m_bBaseRadioMode = static_cast<uint8_t>((m_bBaseRadioMode & 0xF0) | frame.data[4]);
  // The third byte of each answer counts the bytes after it: for code, kRadioAck it is 2, and for
  // code, kRadioData and one value it is 3.
  switch (code) {
    case 0x54: SendRadioAnswer({0xE1, 0x77, 3, code, kRadioNak, 2}); break;  // no module choice
    case 0x26: SendRadioAnswer({0xE1, 0x77, 5, code, kRadioData, m_bBaseRadioMode, 0, 0}); break;
    case 0x35: SendRadioAnswer({0xE1, 0x77, 3, code, kRadioData, m_bNetworkNumber}); break;
    case 0x50: SendRadioAnswer({0xE1, 0x77, 3, code, kRadioData, m_bStationId}); break;
    case 0x44: SendRadioAnswer({0xE1, 0x77, 4, code, kRadioData, 1, m_bQYJMode}); break;
    case 0x09: break;  // the sync poll goes unanswered
    case 0x47:
    case 0x48:
      SendRadioAnswer({0xE1, 0x77, 2, code, kRadioAck});
      SendRadioAnswer({0xE1, 0x77, 3, code, kRadioAck, 1});
      break;
    default: SendRadioAnswer({0xE1, 0x77, 2, code, kRadioAck}); break;
  }
  // The mode query ends the radio's configuration: once the handler has taken the answer it
  // waits for the operator, who starts the instrument.
  if (code == kModeQuery) {
    // A repeated mode query before the delay has run out starts the delay again.
    m_bStartDue = true;
    m_dwStartAt = m_dwNow + kStartDelayMs;
  }
}

void CTrainingTotalStation::OnInstrumentCommand(const std::string& text, DWORD now, const C3DCoord& target,
                                                bool placed) {
  if (text == "PV,17=4") {
    SendText("Logon OK>240\r\n\x04");
  } else if (text == "RG,201") {
    SendText("201=696-3.08\r\n\x04");
  } else if (text == "RG,13") {
    SendText("13=7\r\n\x04");
  } else if (text == "PV,20=0") {
    SendText("0\r\n\x04");
    SendText("240\r\n\x04");
  } else if (text == "PV,20=4") {
    SendText("1\r\n240\r\n\x04");
  } else if (text == "PV,1=0") {
    SendText("0\r\n\x04");
    // The station is placed once, relative to the target at that moment, and then stays put while
    // the machine moves or jumps. If the machine has no place yet, the reply leaves the station
    // out and a later "PV,1=0" can still set it.
    if (placed && !m_bStationSet) {
      m_station = {target.x + kTrainingStationOffset[0], target.y + kTrainingStationOffset[1],
                   target.z + kTrainingStationOffset[2]};
      m_bStationSet = true;
    }
    if (m_bStationSet) {
      char station[160];
      // Coordinates go out y first, under 37, and then x, under 38.
      std::snprintf(station, sizeof station, "2=TRAIN\r\n3=0.000\r\n37=%.3f\r\n38=%.3f\r\n39=%.3f\r\n43=1.000\r\n\x04",
                    m_station.y, m_station.x, m_station.z);
      SendText(station);
    }
    SendText("240\r\n\x04");
  } else if (text == "PV,13=#1" || BeginsWith(text, "PV,7=")) {
    SendText("0\r\n\x04");
    SendText("240\r\n\x04");
  } else {
    SendText("240\r\n\x04");
  }
  if (BeginsWith(text, "PV,30=")) {
    m_bTracking = true;
    // Dating the last measurement one period back makes the first one due in this same Step.
    m_dwLastMeasurement = now - kMeasurementPeriodMs;
  }
  if (text == "PV,0" || text == "PV,21=1") m_bTracking = false;
}

void CTrainingTotalStation::Measure(const C3DCoord& station, const C3DCoord& target, double prismConstant,
                                    double& horizontal, double& zenith, double& distance) {
  const double dx = target.x - station.x;
  const double dy = target.y - station.y;
  // The arguments are swapped on purpose, which gives a bearing clockwise from the y axis: a
  // target straight along +x is at pi/2. One along -x comes out as -pi/2 and is raised to 3 pi/2,
  // since Digits would turn a negative angle into 0.
  horizontal = std::atan2(dx, dy);
  if (horizontal < 0) horizontal += kTwoPi;
  const double level = std::hypot(dx, dy);
  const double rise = target.z - station.z;
  // The handler corrects the measurement for the earth's curvature, refraction and the
  // instrument's angles: aim at the point whose corrected measurement is the target.
  double aimLevel = level;
  double aimRise = rise;
  // Each pass runs the aim through the handler's correction and adds what is still missing. If a
  // level distance of 100 came back as 100.01, the next aim would be 0.01 shorter.
  for (int pass = 0; pass < 6; ++pass) {
    double gotLevel = 0;
    double gotRise = 0;
    QYJSlopeToLevel(std::atan2(aimLevel, aimRise), std::hypot(aimLevel, aimRise), gotLevel, gotRise);
    aimLevel += level - gotLevel;
    aimRise += rise - gotRise;
  }
  // Measured from straight up: a target level with the station gives pi/2, a lower one more.
  zenith = std::atan2(aimLevel, aimRise);
  // The handler adds the prism constant to what it receives, so it is taken off here.
  distance = std::hypot(aimLevel, aimRise) - prismConstant;
}

void CTrainingTotalStation::Step(DWORD now, const C3DCoord& target, bool placed, double speed) {
  if (!m_sender) return;
  // The send helpers stamp their frames with m_dwNow, so it has to be set before any of them runs.
  m_dwNow = now;
  bool claim = false;
  bool versions = false;
  bool friendRequest = false;
  std::deque<CCANFrame> radio;
  std::deque<std::string> instrument;
  {
    // The lock covers only the handover. Sending happens after it is released, so a sender that
    // passes frames straight back to OnBusFrame cannot deadlock, and frames arriving meanwhile
    // wait for the next Step.
    std::lock_guard<std::mutex> guard(m_lock);
    claim = std::exchange(m_bClaimDue, false);
    versions = std::exchange(m_bVersionsDue, false);
    friendRequest = std::exchange(m_bFriendDue, false);
    radio.swap(m_radioCommands);
    instrument.swap(m_instrumentCommands);
  }
  if (claim) SendClaim(now);
  if (versions)
    SendProprietaryB(
        {kDeviceInfo, kTrainingRadioEcuType, kApplication[0], kApplication[1], kLoader[0], kLoader[1], 0, 0});
  if (friendRequest) {
    std::vector<uint8_t> reply = {kFriendReply, kTrainingRadioAddress, kTrainingRadioEcuType, 0, 0, 0, 0, 0};
    unsigned sum = 0;
    // The last byte is the low eight bits of the sum of the seven before it.
    for (size_t i = 0; i < 7; ++i) sum += reply[i];
    reply[7] = static_cast<uint8_t>(sum);
    SendProprietaryB(reply);
  }
  for (const CCANFrame& frame : radio) OnRadioCommand(frame);
  for (const std::string& text : instrument) OnInstrumentCommand(text, now, target, placed);

  // The signed difference stays right when the tick count wraps: due at 0xFFFFFFF0 and now 0x10
  // gives 32, so the start is due.
  if (m_bStartDue && static_cast<int32_t>(now - m_dwStartAt) >= 0) {
    m_bStartDue = false;
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                        "Training mode: the simulated total station is started");
    if (m_start) m_start();
  }

  // Standing still keeps the last direction, so forward, stop, forward is reported once. While the
  // machine is not placed nothing is remembered, and the direction is reported once it is.
  const int direction = speed > 0 ? 1 : speed < 0 ? -1 : 0;
  if (placed && direction != 0 && direction != m_nDirection) {
    m_nDirection = direction;
    if (m_direction) m_direction(direction > 0);
  }

  if (!m_bTracking || !placed || !m_bStationSet || now - m_dwLastMeasurement < kMeasurementPeriodMs) return;
  // Counted from now, not from when it was due, so late steps are not made up: with a Step every
  // 100 ms, measurements go out every 200 ms.
  m_dwLastMeasurement = now;
  double horizontal = 0;
  double zenith = 0;
  double distance = 0;
  Measure(m_station, target, m_dPrismConstant, horizontal, zenith, distance);
  SendInstrumentBytes(
      CQYJTrackingPacket::Encode(kValidLockedOn, Digits(horizontal, 1e6), Digits(zenith, 1e6), Digits(distance, 1e3)));
}

}  // namespace training
