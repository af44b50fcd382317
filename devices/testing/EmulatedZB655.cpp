/*
 * Acts as one height sensor that shares its command identifier with others on the bus. OnFrame
 * decodes a command, updates the state and returns the answers, which Frame stamps with the
 * sensor's current identifier. Benching (0x80) or a sent set-point (0x82) fixes the height against
 * which Measure reports deviations. Giving the sensor a new identifier takes two commands in
 * order: 0x83 selects it by serial number, then 0x99 assigns the identifier.
 */
#include "devices/testing/EmulatedZB655.h"

#include <algorithm>
#include <cmath>

namespace testing_zb655 {

namespace {

constexpr uint32_t kCommandId = 0x1555555C;
constexpr uint32_t kLeftId = 0x18FFD5FC;
constexpr uint32_t kRightId = 0x18FFD5FD;
constexpr uint32_t kHeightCodeOffset = 0x7D000000;

// Units of 0.1 micrometre above the offset. The signed step lets negative heights wrap correctly:
// 1.5 m gives 2112152000 and -0.1 m gives 2096152000.
uint32_t Code(double metres) {
  return kHeightCodeOffset + static_cast<uint32_t>(static_cast<int32_t>(std::trunc(metres * 10000000.0)));
}

}  // namespace

CCANFrame CEmulatedZB655::Frame(std::initializer_list<uint8_t> bytes) const {
  CCANFrame frame{};
  frame.id = m_uIdentifier == 1 ? kLeftId : m_uIdentifier == 2 ? kRightId : kCommandId;
  frame.extended = 1;
  frame.data[0] = m_uIdentifier;
  // The identifier takes the first byte, leaving room for seven more.
  frame.length = static_cast<uint8_t>(std::min<size_t>(8, bytes.size() + 1));
  std::copy_n(bytes.begin(), frame.length - 1, frame.data + 1);
  return frame;
}

std::vector<CCANFrame> CEmulatedZB655::OnFrame(const CCANFrame& frame) {
  if (frame.id != kCommandId || frame.length < 2) return {};
  const uint8_t command = frame.data[1];
  // Commands with a sensor identifier byte are for one sensor only.
  const bool addressed = command == 0x80 || command == 0x82;
  if (addressed && frame.data[0] != m_uIdentifier) return {};
  // Logged before the length checks, so malformed commands appear here too, but not those
  // addressed to another sensor.
  m_commands.push_back(command);
  std::vector<CCANFrame> answers;
  switch (command) {
    case 0x03:
      if (frame.length == 2) answers.push_back(Frame({0x03, m_uMajor, m_uMinor}));
      break;
    case 0x04:
      if (frame.length == 2) answers.push_back(Frame({0x04, m_aSerial[0], m_aSerial[1]}));
      break;
    case 0x9A:
      if (frame.length != 3) return {};
      m_uDeadband = frame.data[2];
      answers.push_back(Frame({0x9A, m_uDeadband}));
      break;
    case 0x96:
      if (frame.length != 3) return {};
      m_bAutoReport = frame.data[2] == 1;
      answers.push_back(Frame({0x96, frame.data[2]}));
      break;
    case 0x8B:
      if (frame.length == 3) answers.push_back(Frame({0x8B, frame.data[2]}));
      break;
    case 0x80: {
      ++m_nBenches;
      // A negative m_dBenchReport means the real distance is reported. A report of exactly 0 is
      // still answered but leaves the set-point as it was.
      const double bench = m_dBenchReport < 0 ? m_dDistance : m_dBenchReport;
      if (bench != 0.0) m_dSetpoint = bench;
      const uint32_t code = Code(bench);
      answers.push_back(Frame({0x80, static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                               static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 24)}));
      break;
    }
    case 0x82: {
      if (frame.length != 6) return {};
      const uint32_t code = static_cast<uint32_t>(frame.data[2]) | (static_cast<uint32_t>(frame.data[3]) << 8) |
                            (static_cast<uint32_t>(frame.data[4]) << 16) | (static_cast<uint32_t>(frame.data[5]) << 24);
      m_setpointCodes.push_back(code);
      // Reverses Code: the unsigned difference wraps and the cast restores the sign, so 2096152000
      // gives -0.1 m.
      m_dSetpoint = static_cast<int32_t>(code - kHeightCodeOffset) / 10000000.0;
      answers.push_back(Frame({0x82, frame.data[2], frame.data[3], frame.data[4], frame.data[5]}));
      break;
    }
    case 0x83:  // member address: [serial low, serial high, member address]
      if (frame.length != 5) return {};
      // Another sensor's serial number clears an earlier selection, so a following 0x99 is taken
      // only by the sensor named last.
      m_bSelected = frame.data[2] == m_aSerial[0] && frame.data[3] == m_aSerial[1];
      if (!m_bSelected) return {};
      m_nMemberAddress = frame.data[4];
      answers.push_back(Frame({0x83}));
      break;
    case 0x99: {  // message identifier: the new identifier times 8, least significant byte first
      if (frame.length != 6 || !m_bSelected) return {};
      // A 29-bit identifier times 8 just fits in 32 bits: 0x18FFD5FC travels as 0xC7FEAFE0.
      const uint32_t id =
          (static_cast<uint32_t>(frame.data[2]) | (static_cast<uint32_t>(frame.data[3]) << 8) |
           (static_cast<uint32_t>(frame.data[4]) << 16) | (static_cast<uint32_t>(frame.data[5]) << 24)) /
          8;
      if (id != kCommandId && id != kLeftId && id != kRightId) return {};
      // Changed before the answer is built, so the confirmation already goes out under the new
      // identifier.
      m_uIdentifier = id == kLeftId ? 1 : id == kRightId ? 2 : 0;
      m_bSelected = false;
      answers.push_back(Frame({0x99}));
      break;
    }
    case 0x00:  // the LED command: the sensor measures once
      if (frame.length == 3) answers = Measure();
      break;
    default: break;
  }
  // Checked last, so a command the sensor is silent to still takes effect; only the answer is
  // lost.
  if (m_silentTo.count(command)) return {};
  return answers;
}

std::vector<CCANFrame> CEmulatedZB655::Measure() const {
  // Both words are millimetres around 32000. At a distance of 1.25 m with a set-point of 1.2 m, a
  // is 32050 and b, with no offset, is 33250. A missing reading is sent as 0, and b precedes a in
  // the frame.
  const int a = m_bNoReadingA ? 0 : static_cast<int>(std::lround((m_dDistance - m_dSetpoint) * 1000.0)) + 32000;
  const int b = static_cast<int>(std::lround(m_dDistance * 1000.0)) + m_nOffsetB + 32000;
  return {Frame({0x00, m_uStatusBits, 0, static_cast<uint8_t>(b), static_cast<uint8_t>(b >> 8), static_cast<uint8_t>(a),
                 static_cast<uint8_t>(a >> 8)})};
}

}  // namespace testing_zb655
