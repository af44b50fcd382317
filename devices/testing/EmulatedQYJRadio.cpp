/*
 * Emulates two parties behind one bus address. Radio commands come through OnDisplayFrame to
 * OnCommand and are answered at once with single frames. Instrument commands come through
 * OnDisplayTransport, which reassembles them for OnInstrumentCommand; the answers are appended to
 * m_stream, and Periodic later cuts that stream into data messages. CQYJRadioBench::Run feeds the
 * second path from the log of sent frames, after the device bench has run its epoch, so an
 * instrument answer leaves in the next epoch at the earliest.
 */
#include "devices/testing/EmulatedQYJRadio.h"

#include <algorithm>

#include "devices/j1939/J1939Message.h"
#include "devices/j1939/J1939Stack.h"
#include "devices/testing/QYJInstrumentBytes.h"
#include "devices/testing/SimulatedJ1939Sensor.h"

namespace testing_can {

namespace {

constexpr uint32_t kProprietaryA = 0xEF00;
constexpr uint32_t kDataPgn = 0xFFD2;
constexpr uint8_t kAck = 0xA2;
constexpr uint8_t kData = 0xA0;
constexpr uint8_t kNak = 0xA1;
constexpr DWORD kTrackingPeriodMs = 167;

// The third byte counts the bytes after it: two here, the code and kAck, and three in Remote.
std::vector<uint8_t> Ack(uint8_t code) { return {0xE1, 0x77, 2, code, kAck}; }
std::vector<uint8_t> Remote(uint8_t code) { return {0xE1, 0x77, 3, code, kAck, 1}; }

bool BeginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// The shift binds tighter than the OR, so this sets bit 63, which in a J1939 NAME says the device
// can take an arbitrary address.
const uint64_t CEmulatedQYJRadio::kName = MakeJ1939Name(139, 3, 0, 0, 136, 0, 0, 9) | 1ULL << 63;

CEmulatedQYJRadio::CEmulatedQYJRadio(uint8_t ecuType, uint8_t address, uint64_t name)
    : CEmulatedCrelvaneDevice(address, name, ecuType) {}

// Goes to address 0xF6 as one frame, so a replacement answer longer than 8 bytes is cut.
void CEmulatedQYJRadio::Answer(const std::vector<uint8_t>& bytes) {
  Send(J1939::MakeIdentifier(6, kProprietaryA, 0xF6, m_bAddress), bytes.data(),
       static_cast<uint8_t>(std::min<size_t>(bytes.size(), 8)));
}

// Each inner vector is one frame, sent in order; an empty outer list means no answer.
std::vector<std::vector<uint8_t>> CEmulatedQYJRadio::DefaultRadioAnswers(uint8_t code) const {
  const bool band2400 = m_bDeviceId == 44 || m_bDeviceId == 48;
  switch (code) {
    case 0x54:
      if (!m_bIvra) return {{0xE1, 0x77, 3, code, kNak, 2}};
      return {{0xE1, 0x77, 5, code, kData, m_bModule, m_bAvailableModules, 0xFF}};
    case 0x26: return {{0xE1, 0x77, 5, code, kData, m_bBaseRadioMode, 0, 0}};
    case 0x35: return {{0xE1, 0x77, 3, code, kData, m_bNetworkNumber}};
    case 0x50: return {{0xE1, 0x77, 3, code, kData, m_bStationId}};
    case 0x44: return {{0xE1, 0x77, 4, code, kData, 1, m_bQYJMode}};
    case 0x09: return {};
    case 0x46:
      if (band2400) return {Ack(code), Remote(code)};
      return {Ack(code)};
    case 0x47:
    case 0x48: return {Ack(code), Remote(code)};
    case 0x55: return {Ack(code)};
    default: return {Ack(code)};
  }
}

void CEmulatedQYJRadio::OnCommand(const CCANFrame& frame) {
  if (frame.length != 8 || frame.data[0] != 0xE2 || frame.data[1] != 0x77) return;
  const uint8_t code = frame.data[3];
  m_vecRadioCommands.push_back(code);
  // Settings are stored before the answer is built and even when that answer is replaced, so a
  // later query reports them: 0x34 sets the number that 0x35 returns.
  if (code == 0x34) m_bNetworkNumber = frame.data[4];
  if (code == 0x49) m_bStationId = frame.data[4];
  if (code == 0x45) m_bQYJMode = frame.data[5];
  // Keeps the high four bits: 0x43 with a new mode of 5 becomes 0x45.
  if (code == 0x27) m_bBaseRadioMode = static_cast<uint8_t>((m_bBaseRadioMode & 0xF0) | frame.data[4]);
  const auto replaced = m_mapRadio.find(code);
  // An empty replacement still counts as found, so it silences the code instead of falling back to
  // the default.
  for (const std::vector<uint8_t>& answer : replaced != m_mapRadio.end() ? replaced->second : DefaultRadioAnswers(code))
    Answer(answer);
}

void CEmulatedQYJRadio::OnDisplayTransport(const CCANFrame& frame) {
  if (m_bSilent || !frame.extended || J1939::SourceOf(frame.id) == m_bAddress) return;
  const uint32_t pgn = J1939::PgnOf(frame.id);
  if (pgn == kDataPgn) {
    OnInstrumentCommand(std::vector<uint8_t>(frame.data, frame.data + frame.length));
  } else if (pgn == J1939::kPgnTransportConnection && J1939::IsGlobal(frame.id) &&
             frame.data[0] == J1939::kTpBroadcastAnnounce && J1939::ReadPgn(frame.data + 5) == kDataPgn) {
    // A new announcement drops a partly received message. Data packets carry no PGN of their own,
    // so this flag is what ties them to an announced kDataPgn broadcast.
    m_bReceiving = true;
    m_dwSize = frame.data[1] | frame.data[2] << 8;
    m_vecBytes.clear();
  } else if (pgn == J1939::kPgnTransportData && J1939::IsGlobal(frame.id) && m_bReceiving) {
    // Byte 0 is the sequence number and is not used here; the payloads must arrive in order.
    m_vecBytes.insert(m_vecBytes.end(), frame.data + 1, frame.data + 8);
    if (m_vecBytes.size() >= m_dwSize) {
      m_bReceiving = false;
      // Drops the padding of the last packet: 17 bytes arrive as three packets, or 21 bytes.
      // Without this the end byte check in OnInstrumentCommand would see padding.
      m_vecBytes.resize(m_dwSize);
      OnInstrumentCommand(m_vecBytes);
    }
  }
}

void CEmulatedQYJRadio::OnInstrumentCommand(const std::vector<uint8_t>& message) {
  // Four leading bytes and the 0x04 at the end surround the text, so the minimum of five bytes
  // keeps the range below valid, if empty.
  if (message.size() < 5 || message[0] != 0xD5 || message[1] != 0x28 || message.back() != 0x04) return;
  const std::string text(message.begin() + 4, message.end() - 1);
  m_vecInstrumentCommands.push_back(text);
  if (m_bInstrumentSilent) return;
  const auto scripted = m_mapScript.find(text);
  const std::vector<std::string> answers = scripted != m_mapScript.end() ? scripted->second : DefaultScript(text);
  for (const std::string& answer : answers) SendText(answer);
  // Tracking follows the command itself, whatever a script answers. Only the silent instrument,
  // which returned above, ignores it.
  if (BeginsWith(text, "PV,30=")) m_bTracking = true;
  if (text == "PV,0" || text == "PV,21=1") m_bTracking = false;
}

// Each string becomes a text packet of its own: PV,20=0 is answered in two packets, PV,20=4 with
// two lines in one.
std::vector<std::string> CEmulatedQYJRadio::DefaultScript(const std::string& command) {
  if (command == "PV,17=4") return {"Logon OK>240\r\n"};
  if (command == "RG,201") return {"201=1-2.30\r\n"};
  if (command == "RG,13") return {"13=7\r\n"};
  if (command == "PV,20=0") return {"0\r\n", "240\r\n"};
  if (command == "PV,20=4") return {"1\r\n240\r\n"};
  if (command == "PV,1=0") return {"0\r\n", m_strStation + "\r\n", "240\r\n"};
  if (command == "PV,13=#1" || BeginsWith(command, "PV,7=")) return {"0\r\n", "240\r\n"};
  return {"240\r\n"};
}

void CEmulatedQYJRadio::SendFromInstrument(const std::vector<uint8_t>& bytes) {
  m_stream.insert(m_stream.end(), bytes.begin(), bytes.end());
}

void CEmulatedQYJRadio::SendText(const std::string& text) { SendFromInstrument(qyj_testing::TextPacket(text)); }

void CEmulatedQYJRadio::SendData(const std::vector<uint8_t>& message) {
  if (message.size() <= 8) {
    Broadcast(kDataPgn, message.data(), static_cast<uint8_t>(message.size()));
    return;
  }
  const uint32_t size = static_cast<uint32_t>(message.size());
  // Rounds up to packets of seven bytes: 20 bytes need 26 / 7 = 3.
  const uint8_t packets = static_cast<uint8_t>((size + 6) / 7);
  uint8_t announce[8] = {J1939::kTpBroadcastAnnounce, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                         packets, 0xFF};
  J1939::WritePgn(announce + 5, kDataPgn);
  Send(J1939::MakeIdentifier(7, J1939::kPgnTransportConnection, 0xFF, m_bAddress), announce, 8);
  for (uint8_t sequence = 1; sequence <= packets; ++sequence) {
    // Prefilled with 0xFF so that the unused tail of the last packet is padding: with 20 bytes,
    // the third packet carries six and one 0xFF.
    uint8_t data[8] = {sequence, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (size_t k = 0; k < 7; ++k) {
      const size_t at = (sequence - 1) * 7u + k;
      if (at < size) data[k + 1] = message[at];
    }
    Send(J1939::MakeIdentifier(7, J1939::kPgnTransportData, 0xFF, m_bAddress), data, 8);
  }
}

void CEmulatedQYJRadio::Periodic(DWORD now) {
  if (m_bSilent) return;
  // Tested once a call, so with 10 ms epochs the period comes to 170 ms.
  if (m_bTracking && !m_bInstrumentSilent && now - m_dwLastPacket >= kTrackingPeriodMs) {
    m_dwLastPacket = now;
    SendFromInstrument(qyj_testing::TrackingPacket(m_nStatus, m_dwHorizontal, m_dwZenith, m_dwDistance));
  }
  // Empties the stream in one call. The pieces ignore packet borders, so a data message can end
  // one packet and begin the next, and the receiver has to reassemble them.
  while (!m_stream.empty()) {
    // The lower bound of 1 keeps the range valid when m_nMaxPiece is 0 and makes each pass remove
    // at least one byte.
    std::uniform_int_distribution<size_t> piece(1, std::max<size_t>(m_nMaxPiece, 1));
    const size_t n = std::min(piece(m_random), m_stream.size());
    const std::vector<uint8_t> bytes(m_stream.begin(), m_stream.begin() + static_cast<std::ptrdiff_t>(n));
    m_stream.erase(m_stream.begin(), m_stream.begin() + static_cast<std::ptrdiff_t>(n));
    SendData(qyj_testing::DataMessage(bytes));
  }
}

void CQYJRadioBench::Run(DWORD milliseconds) {
  for (DWORD done = 0; done < milliseconds; done += CJ1939TestBench::kEpoch) {
    m_devices.Run(CJ1939TestBench::kEpoch);
    // A log shorter than the cursor has been emptied, as TakeSentWithPgn does, so reading starts
    // again from its beginning.
    if (m_nSeen > m_devices.m_vecSent.size()) m_nSeen = 0;
    for (; m_nSeen < m_devices.m_vecSent.size(); ++m_nSeen) m_radio.OnDisplayTransport(m_devices.m_vecSent[m_nSeen]);
  }
}

}  // namespace testing_can
