/*
 * Turns serial text and J1939 messages into heading records and tracks whether each compass is
 * alive. On the serial side a heartbeat reads one chunk, ParseText appends it to a text buffer and
 * cuts out sentences, and those with a good checksum go through ProcessSentence to the decoder.
 * The buffer and the two positions into it last between heartbeats and must be reset together. On
 * the bus side a state object filters the messages before the same kind of decoder sees them. Both
 * decoding paths start from the no-value record and fill it in once a heading proves usable.
 */
#include "Kavren/devices/HeadingCompassHandlers.h"

#include <cmath>
#include <cstdlib>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

using Info = CDeviceHandlerConnectionInfo;

constexpr double kNoHeading = CTypicalSensorData::kNoValue;
// Pi, since atan(1) is a quarter of it: the radians in 180 degrees.
const double kHalfTurn = 4.0 * std::atan(1.0);

// An upper-case hexadecimal digit; -1 for anything else.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// --- the decoder ---

CTypicalSensorData CHeadingDecoder::NoValueRecord() const {
  // Both value fields carry the no-heading number and the time stamp is 0, so a consumer that
  // looks at either value, or at the status, sees that there is no reading.
  CTypicalSensorData record(m_nKind, kNoHeading, 0, 0);
  record.m_dSecondValue = kNoHeading;
  record.SetStatus(eSensorDataNoData);
  record.SetTimeStamp(0);
  return record;
}

void CHeadingDecoder::DecodeHdtSentence(const std::string& sentence) const {
  CTypicalSensorData record = NoValueRecord();
  // Seven characters of prefix, seven of tail and at least one of heading make 15; an empty field
  // gives 14 and falls through to the no-value record.
  if (sentence.size() >= 15) {
    // The heading field after "$GPHDT,", without the ",T*hh\r\n" that ends a well-formed sentence.
    const size_t count = std::min<size_t>(sentence.size(), 35) - 14;
    std::string field;
    // For "$GPHDT,123.4,T*31\r\n" the size is 19, so count is 5 and the field is "123.4". The cap
    // of 35 limits the field to 21 characters.
    for (size_t i = 0; i < count; ++i) field += static_cast<char>(sentence[7 + i] & 0xFF);
    char* end = nullptr;
    const double degrees = std::strtod(field.c_str(), &end);
    // "nan", "inf" or an overflow are no heading either.
    if (end != field.c_str() && std::isfinite(degrees)) {
      const DWORD tick = GetCurrentTickCount();
      record.SetStatus(eSensorDataValid);
      record.SetTimeStamp(tick);
      record.m_dValue = record.m_dSecondValue = degrees * kHalfTurn / 180.0;
      record.m_bValid = true;
    }
  }
  Deliver(record);
}

void CHeadingDecoder::DecodeVesselHeading(const CJ1939Message& message) const {
  // Low byte first, in units of 0.0001 rad: bytes 0x10 0x27 make 0x2710 = 10000, which is 1.0 rad.
  // No conversion from degrees is needed here.
  const uint16_t heading = static_cast<uint16_t>(message.GetByte(1) | message.GetByte(2) << 8);
  const uint8_t reference = message.GetByte(7) & 3;
  CTypicalSensorData record = NoValueRecord();
  if (reference == 2) return;  // the compass reports an error: nothing to say
  if (reference <= 1 && heading != 0xFFFF) {
    record.SetStatus(eSensorDataValid);
    // The stamp is the message's own time, not the tick at which it is decoded.
    record.SetTimeStamp(message.m_dwTime);
    record.m_dValue = record.m_dSecondValue = heading / 10000.0;
    record.m_bValid = true;
  }
  Deliver(record);
}

// --- the serial compass ---

CBelvonDeviceHandler::CBelvonDeviceHandler(CHeadingDecoder::Sink sink, bool flag, const Info& info,
                                           std::string portName)
    : CDeviceHandlerBase(info),
      m_pPort(std::make_shared<CQM_CommPort>()),
      m_strPortName(std::move(portName)),
      m_decoder(std::move(sink), flag, info.m_nSystemDevice) {
  // All members are initialised by now, which OpenPort relies on: it uses the port, the name, the
  // text buffer and the timer.
  OpenPort();
}

CBelvonDeviceHandler::~CBelvonDeviceHandler() {
  if (m_pPort && m_pPort->IsOpen()) m_pPort->Close();
}

// Publishes without comparing with the current state, so ParseText and ProcessSentence make that
// comparison themselves.
void CBelvonDeviceHandler::SetState(int32_t state) {
  m_connectionInfo.SetConnectionState(state);
  PublishDeviceHandlerConnectionInfo();
}

void CBelvonDeviceHandler::OpenPort() {
  if (m_pPort->IsOpen()) return;
  if (!m_pPort->Open(m_strPortName, 0)) {
    WriteTraceIfEnabled(kError, "Failed to open Compass serial port %s", m_strPortName.c_str());
    SetState(Info::eNotFound);
    return;
  }
  WriteTraceIfEnabled(kInfo, "Compass serial port %s is open", m_strPortName.c_str());

  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;  // a read returns at once with what has arrived
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  // Ten milliseconds for each byte written, with no fixed part on top.
  timeouts.WriteTotalTimeoutMultiplier = 10;
  timeouts.WriteTotalTimeoutConstant = 0;
  m_pPort->SetTimeouts(timeouts);

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Reads the current settings first, so that the fields not assigned below go back to the port
  // unchanged.
  m_pPort->GetState(&dcb);
  dcb.BaudRate = CBR_38400;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = 1;
  dcb.fParity = 1;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fTXContinueOnXoff = 1;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDsrSensitivity = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fErrorChar = 0;
  dcb.fNull = 0;
  dcb.fAbortOnError = 0;
  m_pPort->SetState(dcb);

  m_pPort->SetBufferSizes(2048, 2048);
  // Input received before the settings above took effect is discarded, and the framing state is
  // emptied to match.
  m_pPort->Purge(PURGE_RXCLEAR);
  m_strText.clear();
  m_nDollar = m_nReturn = -1;
  SetState(Info::eConfiguring);
  // The wait for a first heading counts from here, so a compass that is silent from the start is
  // reported as not found too.
  m_noData.Start(GetCurrentTickCount(), m_dwNoDataMs);
}

void CBelvonDeviceHandler::DoPeriodicProcessing(DWORD tick) {
  // A port that never opened also skips the timeout check, so its not-found state is not published
  // again.
  if (!m_pPort->IsOpen()) return;
  char buffer[kReadChunk];
  DWORD read = 0;
  if (m_pPort->Read(buffer, kReadChunk, &read, false) == CQM_CommPort::kDone && read > 0)
    ParseText(std::string(buffer, read));
  // Checked after the read, so that a heading arriving on this very heartbeat restarts the timer
  // first.
  if (m_noData.HasExpired(tick)) SetState(Info::eNotFound);
}

void CBelvonDeviceHandler::ParseText(const std::string& text) {
  if (m_connectionInfo.m_nConnectionState == Info::eNotFound) SetState(Info::eConfiguring);
  // The limit is tested before the new text is added, so the buffer may exceed it by one chunk
  // until the next call. The positions are reset with it because they index the text just cleared.
  if (m_strText.size() > kMaxText) {
    m_strText.clear();
    m_nDollar = m_nReturn = -1;
  }
  m_strText += text;
  for (;;) {
    if (m_nDollar < 0) {
      const size_t dollar = m_strText.find('$');
      if (dollar == std::string::npos) return;
      m_nDollar = static_cast<ptrdiff_t>(dollar);
    }
    if (m_nReturn < 0) {
      // The search starts at the "$", so a stray carriage return in front of it cannot end the
      // sentence.
      const size_t cr = m_strText.find('\r', static_cast<size_t>(m_nDollar));
      if (cr == std::string::npos) return;
      m_nReturn = static_cast<ptrdiff_t>(cr);
    }
    const size_t next = static_cast<size_t>(m_nReturn) + 1;
    if (next >= m_strText.size()) return;  // the line feed may come with the next chunk
    if (m_strText[next] == '\n' && IsChecksumValid()) ProcessSentence();
    // Good or bad, the sentence goes together with whatever preceded it and the character after
    // the return; the loop then looks for another in what remains.
    m_strText.erase(0, next + 1);
    m_nDollar = m_nReturn = -1;
  }
}

bool CBelvonDeviceHandler::IsChecksumValid() const {
  // The shortest text that passes is "$*hh" and the return, where the distance is 4.
  if (m_nDollar < 0 || m_nReturn < 0 || m_nReturn - m_nDollar < 4) return false;
  const int high = HexDigit(m_strText[static_cast<size_t>(m_nReturn - 2)]);
  const int low = HexDigit(m_strText[static_cast<size_t>(m_nReturn - 1)]);
  if (high < 0 || low < 0) return false;
  unsigned sum = 0;
  // XOR of what lies between "$" and "*". In "$GPHDT,123.4,T*31\r\n" the return is at 17, so
  // positions 1 to 13 are summed and must give 0x31.
  for (ptrdiff_t i = m_nDollar + 1; i < m_nReturn - 3; ++i) sum ^= static_cast<unsigned char>(m_strText[i]);
  return sum == static_cast<unsigned>(high * 16 + low);
}

void CBelvonDeviceHandler::ProcessSentence() {
  const std::string sentence =
      m_strText.substr(static_cast<size_t>(m_nDollar), static_cast<size_t>(m_nReturn - m_nDollar) + 2);
  if (sentence.compare(0, 6, "$GPHDT") != 0) return;
  // Any heading sentence with a good checksum connects, even one without a number; the change is
  // published once.
  if (m_connectionInfo.m_nConnectionState != Info::eConnected) {
    m_connectionInfo.SetConnectionState(Info::eConnected);
    m_connectionInfo.SetSoftwareVersion(CSoftwareVersionPair::NoRequirement());
    PublishDeviceHandlerConnectionInfo();
  }
  // Apart from opening the port, this is the one place that restarts the timer, so other sentence
  // types do not keep the compass connected.
  m_noData.Start(GetCurrentTickCount(), m_dwNoDataMs);
  m_decoder.DecodeHdtSentence(sentence);
}

// --- the NMEA 2000 compass ---

namespace compass {

J1939_NAME MakeJ1939Name(unsigned industryGroup, unsigned function, unsigned manufacturerCode, unsigned vehicleSystem,
                         bool arbitraryAddressCapable, unsigned functionInstance) {
  // Each field is widened to 64 bits before its shift, since most of the shifts go past bit 31.
  return static_cast<J1939_NAME>(manufacturerCode & 0x7FF) << 21 |
         static_cast<J1939_NAME>(functionInstance & 0x1F) << 35 | static_cast<J1939_NAME>(function & 0xFF) << 40 |
         static_cast<J1939_NAME>(vehicleSystem & 0x7F) << 49 | static_cast<J1939_NAME>(industryGroup & 0x7) << 60 |
         static_cast<J1939_NAME>(arbitraryAddressCapable ? 1 : 0) << 63;
}

}  // namespace compass

CNMEA2000CompassDeviceHandler::CNMEA2000CompassDeviceHandler(CJ1939_ControlBoxHandlerStack& controlBox,
                                                             const J1939_NAME& name, CHeadingDecoder::Sink sink,
                                                             bool flag, const Info& info)
    : CJ1939DeviceHandler(info, controlBox, name, 1u << J1939::SplitName(name).functionInstance, nullptr, kTimeoutMs),
      m_decoder(std::move(sink), flag, info.m_nSystemDevice) {}

void CNMEA2000CompassDeviceHandler::OnDeviceEvent(int event) {
  // A compass needs no configuring dialogue here, so this event leads straight to the configured
  // state; an assumed-present device and other events keep the base behaviour.
  if (event == eDeviceConfiguringStateEvent && !m_connectionInfo.m_bAssumedPresent) {
    TransitionTo<CNMEA2000CompassConfiguredState>();
    return;
  }
  CJ1939DeviceHandler::OnDeviceEvent(event);
}

CNMEA2000CompassConfiguredState::CNMEA2000CompassConfiguredState(CJ1939DeviceHandler& handler)
    : CConfiguredState(handler), m_compass(static_cast<CNMEA2000CompassDeviceHandler&>(handler)) {}

int CNMEA2000CompassConfiguredState::OnMessageReceived(const CJ1939Message& message) {
  // The decoder reads byte 7 without looking at the length, so shorter messages must be stopped
  // here.
  if (message.GetPGN() == CHeadingDecoder::kVesselHeadingPgn && message.GetLength() == 8)
    m_compass.GetDecoder().DecodeVesselHeading(message);
  return 0;
}
