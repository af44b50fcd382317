/*
 * Identifies a serial radio, reads its channels and frequencies, or sets its channel by exchanging
 * framed packets over a serial port. CRadiolinkSession is a state machine: it sends a command,
 * m_nState names the reply it waits for, and HandleFrame or OnTimeout picks the next step until
 * End gives the answer. An identification goes from the ID query, with breaks if the radio stays
 * silent, through turn-off and a pause to the channel query and the frequency queries.
 * CRadiolinkWorker owns the port and runs the loop that feeds the session requests, time and
 * bytes; the session works the port through m_line.
 */
#include "Kelvor/dialogs/radio/RadiolinkWorker.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/handlers/QYJInfo.h"
#include "host/comm/SerialPort.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

constexpr BYTE kCommandPrefix = 0x77;  // the module commands' packet type
constexpr BYTE kGetIdType = 0x6F;
constexpr BYTE kTurnOff = 0x24;
constexpr BYTE kGetChannel = 0x0D;
constexpr BYTE kSetChannel = 0x0E;
constexpr BYTE kGetFrequency = 0x0F;
constexpr BYTE kReset = 0x09;
// First byte of an eight-byte reply; the byte after it repeats the code of the command being
// answered.
constexpr BYTE kReplyRecord = 0xA0;
// The single data byte of the reply that confirms a new channel.
constexpr BYTE kAcknowledgement = 0xA2;

// The baud rates an identification may name, in the order they are looked for.
constexpr DWORD kBaudRates[] = {9600, 38400, 19200, 4800, 2400, 1200, 600, 300};

}  // namespace

namespace radiolink {

const char* ResultName(int result) {
  switch (result) {
    case eFailedToOpenCOMPort: return "FailedToOpenCOMPort";
    case eUnknownRadioType: return "UnknownRadioType";
    case eUnableToConnect: return "UnableToConnect";
    case eUnableToSet: return "UnableToSet";
    case eSuccess: return "Success";
    default: return "NotYetComplete";
  }
}

// How long Step waits for a reply in a state. The 0 for other states is not used, because Step
// returns early when idle or finished.
DWORD StateTimeoutMs(int state) {
  switch (state) {
    case eBreakSent: return 5000;
    case eGetIdSent: return 2000;
    case eGetChannelSent:
    case eFrequencySent:
    case eSetChannelSent: return 10000;
    default: return 0;
  }
}

// The data must fit the packet's buffer, as the copy has no limit of its own; the builders below
// pass at most two bytes. SetChannelPacket(5) gives type 0x77, length 2 and data 0E 05.
CDataCollectorPacket Packet(BYTE type, std::initializer_list<BYTE> data) {
  CDataCollectorPacket packet(type, static_cast<BYTE>(data.size()));
  std::copy(data.begin(), data.end(), packet.m_abData);
  return packet;
}

CDataCollectorPacket GetIdPacket() { return Packet(kGetIdType, {}); }
CDataCollectorPacket TurnOffPacket() { return Packet(kCommandPrefix, {kTurnOff}); }
CDataCollectorPacket GetChannelPacket() { return Packet(kCommandPrefix, {kGetChannel}); }
CDataCollectorPacket GetFrequencyPacket(BYTE channelIndex) {
  return Packet(kCommandPrefix, {kGetFrequency, channelIndex});
}
CDataCollectorPacket SetChannelPacket(BYTE channel) { return Packet(kCommandPrefix, {kSetChannel, channel}); }
CDataCollectorPacket ResetPacket() { return Packet(kCommandPrefix, {kReset}); }

// Reserves room for the data plus the framing, then cuts the vector to the size ToFrame reports.
std::vector<BYTE> Framed(const CDataCollectorPacket& packet) {
  std::vector<BYTE> frame(packet.m_bLength + CDataCollectorPacket::kFrameOverhead);
  frame.resize(static_cast<size_t>(packet.ToFrame(frame.data())));
  return frame;
}

std::vector<BYTE> Frame(BYTE type, const std::vector<BYTE>& data) {
  CDataCollectorPacket packet(type, static_cast<BYTE>(data.size()));
  for (size_t i = 0; i < data.size() && i < CDataCollectorPacket::kMaxData; ++i) packet.m_abData[i] = data[i];
  return Framed(packet);
}

std::vector<BYTE> GetIdFrame() { return Framed(GetIdPacket()); }
std::vector<BYTE> TurnOffFrame() { return Framed(TurnOffPacket()); }
std::vector<BYTE> GetChannelFrame() { return Framed(GetChannelPacket()); }
std::vector<BYTE> GetFrequencyFrame(BYTE channelIndex) { return Framed(GetFrequencyPacket(channelIndex)); }
std::vector<BYTE> SetChannelFrame(BYTE channel) { return Framed(SetChannelPacket(channel)); }
std::vector<BYTE> ResetFrame() { return Framed(ResetPacket()); }

// Splits the field at its separators and looks for one known rate and one parity letter.
// "38400,O,8,1;" gives 38400 and odd parity; the 8 and the 1 match nothing. The two outputs are
// set independently: one that is not found keeps the caller's value, and the result is then false.
bool ParseSerialSettings(const std::string& field, DWORD* baudRate, BYTE* parity) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : field) {
    if (c == ',' || c == ';' || c == ' ' || c == '/' || c == '-') {
      if (!part.empty()) parts.push_back(std::exchange(part, std::string()));
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);

  bool baudFound = false, parityFound = false;
  // The table is the outer loop, so its order decides between two rates in one field: "300,38400"
  // gives 38400.
  for (DWORD rate : kBaudRates) {
    for (const std::string& p : parts) {
      if (!baudFound && p == std::to_string(rate)) {
        *baudRate = rate;
        baudFound = true;
      }
    }
  }
  for (const std::string& p : parts) {
    // Only one-character parts can be a parity letter, and the first N, O or E wins.
    if (parityFound || p.size() != 1) continue;
    if (p == "N") *parity = kNoParity;
    if (p == "O") *parity = kOddParity;
    if (p == "E") *parity = kEvenParity;
    parityFound = p == "N" || p == "O" || p == "E";
  }
  return baudFound && parityFound;
}

}  // namespace radiolink

using namespace radiolink;

// The info may be null: End publishes that for a failed identification, so receivers have to
// expect it.
void PublishRadioInfo(std::shared_ptr<const CRadioInfo> info) {
  (new CMessage<CRadioInfo>(std::move(info)))->Publish();
}

// --- CRadiolinkSession ---------------------------------------------------------------------------

void CRadiolinkSession::Begin(bool portOpen, int portNumber, DWORD now) {
  // The thread starts with an identification nobody asked for. Giving it a request of its own lets
  // End treat it like one that came in as a message.
  m_pRequest = std::make_shared<const CSerialRadioSettingsRequest>(CSerialRadioSettingsRequest::eIdentify, 0);
  if (!portOpen) {
    WriteTraceIfEnabled(kInfo, "RadiolinkThread - Failed to connect to comm port %i", portNumber);
    End(eFailedToOpenCOMPort);
    return;
  }
  WriteTraceIfEnabled(kInfo, "RadiolinkThread - Connected to comm port %i", portNumber);
  SendGetId(now);
}

void CRadiolinkSession::OnRequest(const std::shared_ptr<const CRequest>& request, DWORD now) {
  if (!request || request->GetType() != CSerialRadioSettingsRequest::kKind) return;
  // The kind was compared first; the cast then gives access to the operation and argument, and
  // yields null for an object of another class.
  auto settings = std::dynamic_pointer_cast<const CSerialRadioSettingsRequest>(request);
  if (!settings) return;
  if (auto timeout = settings->GetTimeoutMessage()) timeout->Cancel();  // taken: answered here
  m_pRequest = settings;
  m_bGetChannelPending = false;  // a new command replaces the one in progress
  const LONG target = settings->GetArgument();
  if (settings->m_nOperation == CSerialRadioSettingsRequest::eIdentify) {
    SendGetId(now);
  } else if (settings->m_nOperation == CSerialRadioSettingsRequest::eSetChannel && target >= 0 && target <= 255) {
    SendSetChannel(static_cast<BYTE>(target), now);
  } else {
    // Neither operation, or a channel that no channel byte holds.
    RespondToRequest(settings, eResponseFailed);
    m_pRequest.reset();
  }
}

// Handles everything that depends on time: the end of a break, the pause before the channel query
// and the reply time-out. The result tells the thread whether a reply is awaited and the port
// should be read.
bool CRadiolinkSession::Step(DWORD now) {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
  // 0x20, so 32 ms.
  if (m_bBreakHeld && now - m_dwBreakTick >= kBreakHoldMs) {
    m_line.SetBreak(false);
    m_bBreakHeld = false;
  }
  if (m_bGetChannelPending) {
    // The due time lies ahead, so the difference is taken as signed. While now is before it the
    // result is negative, also across a wrap of the tick count.
    if (static_cast<LONG>(now - m_dwGetChannelDue) >= 0) {
      m_bGetChannelPending = false;
      SendGetChannel(now);
    }
    // Returns before the time-out test, so the pause after turn-off is not charged to the earlier
    // command, whose state is still set.
    return false;
  }
  if (m_nState == eIdle || m_nState == eFinished) return false;
  if (now - m_dwCommandTick > StateTimeoutMs(m_nState)) {
    OnTimeout(now);
    return false;
  }
  return true;
}

// A silent ID query is followed by breaks; a silent break is repeated; silence in the other states
// ends the request.
void CRadiolinkSession::OnTimeout(DWORD now) {
  WriteTraceIfEnabled(kInfo, "RadiolinkThread - TimedOut State %d", m_nState);
  switch (m_nState) {
    case eGetIdSent:
      m_nBreakAttempts = 0;
      SendBreak(now);
      break;
    case eBreakSent:
      // The first break went out on the ID time-out, so kBreakAttempts counts it too. With a value
      // of 3 the third time-out would end the request, after 2 s for the ID query and 5 s for each
      // break.
      if (++m_nBreakAttempts < kBreakAttempts) {
        SendBreak(now);
      } else {
        m_nBreakAttempts = 0;
        End(eUnableToConnect);
      }
      break;
    case eSetChannelSent:
      End(eUnableToConnect);
      WriteTraceIfEnabled(kInfo, "RadiolinkThread - Timed out waiting to receive the ACK, value not set.");
      break;
    default: End(eUnableToConnect); break;
  }
}

// One read may hold part of a frame or several frames. The packetizer collects the bytes, and the
// loop hands on complete packets until none is left.
void CRadiolinkSession::OnBytes(const BYTE* bytes, size_t count, DWORD now) {
  if (count == 0) return;
  m_packetizer.AddBytes(bytes, count);
  CDataCollectorPacket packet;
  while (m_packetizer.FindValidPacket(&packet)) HandleFrame(packet, now);
}

// Accepts just the reply that fits the current state; other packets are ignored and leave the
// time-out running. Setting a channel is stricter, as a radio packet that is not the
// acknowledgement ends it as failed.
void CRadiolinkSession::HandleFrame(const CDataCollectorPacket& packet, DWORD now) {
  const BYTE* d = packet.m_abData;
  switch (m_nState) {
    case eBreakSent:
    case eGetIdSent:
      if (packet.m_bType == kIdentificationType) {
        WriteTraceIfEnabled(kInfo, "RadiolinkThread - Got break sequence response");
        Identify(packet, now);
      }
      break;
    case eGetChannelSent:
      // The length is tested before d[2] and d[7] are used, and d[1] must name this command, so a
      // reply to another command is not read as channel data.
      if (packet.m_bType == kRadioType && packet.m_bLength == 8 && d[0] == kReplyRecord && d[1] == kGetChannel) {
        m_bCurrentChannel = d[2];
        m_bChannelCount = d[7];
        m_bChannelIndex = 0;
        WriteTraceIfEnabled(kInfo, "RadiolinkThread - Channel Number currently %d of %d", m_bCurrentChannel,
                            m_bChannelCount);
        SendFrequencyQuery(now);
      }
      break;
    case eFrequencySent:
      if (packet.m_bType == kRadioType && packet.m_bLength == 8 && d[0] == kReplyRecord && d[1] == kGetFrequency) {
        // The frequency arrives in hertz, highest byte first: 19 BF CC 00 is 432000000, stored as
        // "432.0000 MHz".
        const DWORD hertz = static_cast<DWORD>(d[3]) << 24 | static_cast<DWORD>(d[4]) << 16 |
                            static_cast<DWORD>(d[5]) << 8 | static_cast<DWORD>(d[6]);
        char* text = m_aacFrequencies[m_bChannelIndex];
        std::snprintf(text, sizeof m_aacFrequencies[0], "%.4f MHz", hertz / 1000000.0);
        WriteTraceIfEnabled(kInfo, "RadiolinkThread - Channel %d : Frequency is %s", m_bChannelIndex, text);
        // Queries run one at a time, each sent after the previous answer. With three channels the
        // indexes 0, 1 and 2 are asked for; a count of 0 ends after index 0.
        if (++m_bChannelIndex < m_bChannelCount) {
          SendFrequencyQuery(now);
        } else {
          End(eSuccess);
        }
      }
      break;
    case eSetChannelSent:
      if (packet.m_bType != kRadioType) break;
      if (packet.m_bLength == 1 && d[0] == kAcknowledgement) {
        WriteTraceIfEnabled(kInfo, "RadiolinkThread - Got an ACK, value set");
        End(eSuccess);
      } else {
        End(eUnableToSet);
        WriteTraceIfEnabled(kInfo, "RadiolinkThread - Didn't receive the ACK, value not set.");
      }
      break;
    default: break;
  }
}

// Checks the model, takes over the serial settings the radio reports, turns its module off and
// schedules the channel query. The text is read as fields ended by semicolons: model, serial
// settings, firmware.
void CRadiolinkSession::Identify(const CDataCollectorPacket& packet, DWORD now) {
  const std::string text(reinterpret_cast<const char*>(packet.m_abData), packet.m_bLength);
  WriteTraceIfEnabled(kInfo, "%s", text.c_str());
  std::string rest = text;
  // Cuts the next field off the front of rest, including its semicolon. Without a semicolon it
  // takes all that remains, and later calls return an empty string, so a short text leaves the
  // serial settings unchanged.
  const auto takeField = [&rest] {
    const size_t end = rest.find(';');
    std::string field = end == std::string::npos ? rest : rest.substr(0, end + 1);
    rest.erase(0, field.size());
    return field;
  };
  const std::string model = takeField();
  if (text.empty() || model.find("CORVANE795") == std::string::npos) {
    m_bRadioUnknown = true;
    End(eUnknownRadioType);
    return;
  }
  m_bRadioUnknown = false;
  WriteTraceIfEnabled(kInfo, "RadiolinkThread - Radio determined to be a Corvane 795");
  const std::string serial = takeField();
  if (!ParseSerialSettings(serial, &m_dwBaudRate, &m_bParity))
    WriteTraceIfEnabled(kInfo, "RadiolinkThread - Serial settings \"%s\" not all understood, kept %u baud, parity %d",
                        serial.c_str(), static_cast<unsigned>(m_dwBaudRate), m_bParity);
  takeField();  // the firmware, not used

  // The state still names the command that was answered, and it decides which pause applies below.
  const bool answeredGetId = m_nState == eGetIdSent;
  if (m_bBreakHeld) {  // the radio talks: the break has done its work
    m_line.SetBreak(false);
    m_bBreakHeld = false;
  }
  Write(TurnOffPacket());
  WriteTraceIfEnabled(kInfo, "RadiolinkThread - Turn radio module off");
  // The module needs a moment after it was turned off; the thread goes on serving the stop.
  m_bGetChannelPending = true;
  m_dwGetChannelDue = now + (answeredGetId ? kPauseAfterIdReplyMs : kPauseAfterBreakReplyMs);
}

// Clears the receive buffer and the packetizer before sending, so that old bytes are not taken for
// the new reply. This also happens inside the loop of OnBytes, where it drops what is left of the
// same read.
void CRadiolinkSession::Write(const CDataCollectorPacket& packet) {
  m_line.PurgeReceive();
  m_packetizer.Reset();
  BYTE frame[CDataCollectorPacket::kMaxData + CDataCollectorPacket::kFrameOverhead];
  m_line.Write(frame, static_cast<size_t>(packet.ToFrame(frame)));
}

// Sends at the radio's own rate and parity, which come from the identification. State and tick are
// set together, because Step measures the state's time-out from this tick.
void CRadiolinkSession::SendCommand(const CDataCollectorPacket& packet, int state, DWORD now) {
  m_line.SetLine(m_dwBaudRate, m_bParity);
  Write(packet);
  m_nState = state;
  m_dwCommandTick = now;
}

// Uses the fixed identification rate without parity, not the stored settings, because the radio's
// own settings are learned from the reply.
void CRadiolinkSession::SendGetId(DWORD now) {
  m_line.SetLine(kIdentifyBaudRate, kNoParity);
  Write(GetIdPacket());
  m_nState = eGetIdSent;
  m_dwCommandTick = now;
  WriteTraceIfEnabled(kInfo, "RadiolinkThread - Sent Get ID");
}

// Starts the break and returns at once; Step releases it after kBreakHoldMs, or Identify does if
// the radio answers sooner. The 5 s time-out runs from the start of the break, so it includes the
// hold time.
void CRadiolinkSession::SendBreak(DWORD now) {
  m_line.SetLine(kBreakBaudRate, kNoParity);
  m_line.PurgeReceive();
  m_packetizer.Reset();
  m_line.SetBreak(true);
  m_bBreakHeld = true;
  m_dwBreakTick = now;
  m_nState = eBreakSent;
  m_dwCommandTick = now;
  WriteTraceIfEnabled(kInfo, "RadiolinkThread - Sent break");
}

void CRadiolinkSession::SendGetChannel(DWORD now) {
  SendCommand(GetChannelPacket(), eGetChannelSent, now);
  WriteTraceIfEnabled(kInfo, "RadiolinkThread - Sent Get Channel");
}

void CRadiolinkSession::SendFrequencyQuery(DWORD now) {
  SendCommand(GetFrequencyPacket(m_bChannelIndex), eFrequencySent, now);
}

void CRadiolinkSession::SendSetChannel(BYTE channel, DWORD now) {
  WriteTraceIfEnabled(kInfo, "RadiolinkThread - Attempt to set Channel to %d", channel);
  SendCommand(SetChannelPacket(channel), eSetChannelSent, now);
}

// Leaves the state and tick alone, as no reply is awaited. The thread calls it just before it
// closes the port.
void CRadiolinkSession::SendReset() {
  m_line.SetLine(m_dwBaudRate, m_bParity);
  Write(ResetPacket());
  WriteTraceIfEnabled(kInfo, "RadiolinkThread - Reset the radio.");
}

// Finishes the current request. A channel change is answered with a response to its ID; an
// identification publishes a CRadioInfo, or null on failure.
void CRadiolinkSession::End(int result) {
  m_nState = eFinished;
  if (result == eSuccess)
    WriteTraceIfEnabled(kInfo, "RadiolinkThread - Request completed successfully");
  else
    WriteTraceIfEnabled(kInfo, "RadiolinkThread - Request failed - %s!", ResultName(result));
  // Takes the request out of the session before answering, so a second End for the same request
  // finds none and publishes nothing.
  const std::shared_ptr<const CSerialRadioSettingsRequest> request = std::move(m_pRequest);
  m_pRequest.reset();
  if (!request) return;
  if (request->m_nOperation == CSerialRadioSettingsRequest::eSetChannel) {
    PublishResponseFor(request->GetId(), result == eSuccess ? eResponseDone : eResponseFailed);
    return;
  }
  if (result != eSuccess) {
    PublishRadioInfo(nullptr);
    return;
  }
  auto info = std::make_shared<CRadioInfo>(GetCurrentTickCount());
  info->m_nBand = 1;  // the serial radio
  info->m_bNetworkNumber = m_bCurrentChannel;
  info->m_bChannel = m_bCurrentChannel;
  // The spare field carries the number of channels as the radio reported it, so it is 0 even when
  // channel 0 was read.
  info->m_bSpare = m_bChannelCount;
  // Channel 0 is read even when the radio counts none.
  const int read = m_bChannelCount == 0 ? 1 : m_bChannelCount;
  for (int index = 0; index < read; ++index) info->m_mapChannels[index] = m_aacFrequencies[index];
  WriteTraceIfEnabled(kInfo, "RadiolinkThread - Published a CRadioInfo");
  PublishRadioInfo(std::move(info));
}

// --- CRadiolinkWorker ----------------------------------------------------------------------------

CRadiolinkWorker::CRadiolinkWorker(int portNumber) : CSubscribingObject(nullptr), m_nPortNumber(portNumber) {}

// The thread works with the port and the session, so it has to be ended while both members still
// exist.
CRadiolinkWorker::~CRadiolinkWorker() { EndThreadBeforeDestruction(); }

void CRadiolinkWorker::ThreadBody() {
  const bool portOpen = OpenPort();
  // Set before Begin, which publishes the failure at once when the port did not open.
  m_bPortUnavailable = !portOpen;
  m_session.Begin(portOpen, m_nPortNumber, GetCurrentTickCount());
  while (!IsStopRequested()) {
    WaitAndProcessMessages(100);
    // Asked again after the wait, so a stop does not start another command or a read that blocks.
    if (IsStopRequested()) break;
    // Step comes first in the condition, so time-outs run even with a closed port, and a request
    // made then still gets an answer.
    if (!m_session.Step(GetCurrentTickCount()) || !m_port.IsOpen()) continue;
    BYTE buffer[255];
    DWORD count = 0;
    // The time is fetched again for OnBytes because the read may have waited; replies and the
    // commands they trigger are timed from their arrival.
    if (m_port.Read(buffer, sizeof buffer, &count, false) == CQM_CommPort::kDone && count > 0)
      m_session.OnBytes(buffer, count, GetCurrentTickCount());
  }
  if (m_port.IsOpen()) m_session.SendReset();
  m_port.Close();
}

// The session takes no lock, so requests have to reach it on the thread that also runs Step and
// OnBytes.
void CRadiolinkWorker::ProcessMessage(std::shared_ptr<const CRequest> request) {
  m_session.OnRequest(request, GetCurrentTickCount());
}

bool CRadiolinkWorker::OpenPort() {
  if (!m_port.Open(static_cast<unsigned>(m_nPortNumber), 0)) return false;
  COMMTIMEOUTS timeouts{};
  // A read ends 2 ms after the last byte once data has begun, or after 500 ms in total when the
  // line is silent. Writes get 10 ms per byte plus 100 ms, so 7 bytes have 170 ms.
  timeouts.ReadIntervalTimeout = 2;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 500;
  timeouts.WriteTotalTimeoutMultiplier = 10;
  timeouts.WriteTotalTimeoutConstant = 100;
  DCB line{};
  line.DCBlength = sizeof line;
  // Starts from the driver's current settings, so fields not assigned below keep their values.
  m_port.GetState(&line);
  line.BaudRate = kIdentifyBaudRate;
  line.fBinary = 1;
  line.fParity = 1;
  line.fOutxCtsFlow = 0;
  line.fOutxDsrFlow = 0;
  line.fDtrControl = DTR_CONTROL_ENABLE;
  line.fDsrSensitivity = 0;
  line.fOutX = 0;
  line.fInX = 0;
  line.fErrorChar = 0;
  line.fNull = 0;
  line.fRtsControl = RTS_CONTROL_ENABLE;
  line.fAbortOnError = 0;
  line.ByteSize = 8;
  line.Parity = NOPARITY;
  line.StopBits = ONESTOPBIT;
  if (!m_port.SetTimeouts(timeouts) || !m_port.SetState(line)) {
    // Closes the port again on failure, so IsOpen agrees with the false result and the thread
    // neither reads nor sends the reset.
    m_port.Close();
    return false;
  }
  return true;
}

// Reads the settings back and replaces rate and parity, which keeps the flow control and byte
// format set in OpenPort. Parity goes into the DCB as it is, so the session's parity constants
// must use the Win32 values.
void CRadiolinkWorker::SetLine(DWORD baudRate, BYTE parity) {
  DCB line{};
  line.DCBlength = sizeof line;
  if (!m_port.GetState(&line)) return;
  line.BaudRate = baudRate;
  line.Parity = parity;
  m_port.SetState(line);
}

// Discards received bytes that were not read yet; output is not touched.
void CRadiolinkWorker::PurgeReceive() { m_port.Purge(PURGE_RXCLEAR); }

// The outcome is not passed on; when a command does not get through, the session learns it from
// the missing reply and its time-out.
void CRadiolinkWorker::Write(const BYTE* frame, size_t size) {
  DWORD written = 0;
  m_port.Write(frame, static_cast<DWORD>(size), &written);
}

// The break stays on the line until it is cleared, so a call with true needs a later one with
// false before data can be sent again.
void CRadiolinkWorker::SetBreak(bool on) {
  if (on)
    m_port.SetBreak();
  else
    m_port.ClearBreak();
}
