/*
 * Runs a GPS receiver behind a byte port, which may be a serial line, a network socket or a
 * simulated source. A worker thread moves bytes from the port into a packetizer and sets an event;
 * ProcessReceivedData then drains whole packets and the acknowledgements between them.
 * CheckConnection steps a tick-driven state machine that identifies the receiver, using a line
 * break when a serial receiver stays silent. Complete reports become one or two antenna positions,
 * handed out through hooks together with status summaries and diagnostics. Requests, app file
 * transfers and ident answers share flags that the packet side sets and the periodic side
 * consumes. The factories at the end build handlers for a server, a playback or a position
 * generator.
 */
#include "Kelvor/extras/GPSSerialDeviceHandler.h"

#include "Kelvor/extras/SimulatedSerialOutput.h"
#include "Kelvor/extras/StreamRecording.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/StringDiagnosticResponse.h"
#include "devices/handlers/ApplicationFileBuilder.h"
#include "devices/handlers/GNSSReceiverMessages.h"
#include "devices/handlers/ReceiverStatusDecoder.h"
#include "devices/proxy/IOManagerProxy.h"
#include "host/comm/SerialPort.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"
#include "settings/RegKey.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/SensorSections.h"

namespace extras {
namespace {

const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

constexpr size_t kReadChunk = 1024;
// A bench height adjustment of this size or larger counts as not set, and ProcessReport then adds
// 0.0 to the heights.
constexpr double kAbsent = 1e308;
// The one machine type for which simulated sensor values are turned into training frames.
constexpr int kExcavator = 25;

// Sent before every ident request unless a reconnect is in progress.
const BYTE kIdentAppFile[] = {0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x07, 0x04, 0x00, 0x00, 0x00, 0x00};

CDeviceHandlerConnectionInfo MakeInfo() {
  return CDeviceHandlerConnectionInfo(1, CSoftwareVersionPair{}, 255, "GPSSerialRx", 2, false, 0);
}

// Every line-setting step is for a serial line only.
bool IsSerialLine(const CGPSBytePort& port) { return port.GetKind() == EGPSPortKind::eSerialLine; }

// A status packet: the flags (2 bytes), the reboot reason, the crash code (4 bytes) and one more
// code, big-endian; what the packet does not hold stays 0.
CGPSReceiverStatus ReadStatusPacket(const CDataCollectorPacket& packet) {
  // The buffer starts zeroed and the copy stops at the shorter of packet and buffer, so a
  // three-byte packet still yields valid flags and reboot reason with both codes at 0.
  BYTE b[8] = {};
  std::memcpy(b, packet.m_abData, packet.m_bLength < sizeof b ? packet.m_bLength : sizeof b);
  CGPSReceiverStatus status;
  status.m_wStatusFlags = static_cast<uint16_t>((b[0] << 8) | b[1]);
  status.m_bRebootReason = b[2];
  // Each byte is widened to 32 unsigned bits before its shift, since a first byte of 0x80 or more
  // shifted by 24 would otherwise run into the sign bit of an int.
  status.m_dwCrashCode = (static_cast<uint32_t>(b[3]) << 24) | (static_cast<uint32_t>(b[4]) << 16) |
                         (static_cast<uint32_t>(b[5]) << 8) | b[6];
  status.m_bOtherCode = b[7];
  return status;
}

// A request's status text, as the request log shows it.
void LogStatusText(const char* text) { WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: %s", text); }

// The program's attitude mode for the receiver's calculation mode; 1 (none) for any other.
int AttitudeModeOf(int calculationMode) {
  switch (calculationMode) {
    case 1: return 3;
    case 2: return 5;
    case 3: return 6;
    case 4: return 4;
    default: return 1;
  }
}

}  // namespace

// ---- receive thread ------------------------------------------------------------------------------

CGPSSerialWorker::CGPSSerialWorker(CGPSBytePort& port, CPacketizer& packetizer)
    : CWorkerThread(nullptr), m_port(port), m_packetizer(packetizer) {
  // An auto-reset event, initially not set. Several SetEvent calls before the waiter wakes
  // collapse into one wake-up, which is why ProcessReceivedData empties the packetizer instead of
  // taking one packet per signal.
  m_hDataEvent = CreateEvent(nullptr, FALSE, FALSE, "IOManager_DeviceDataReceived");
  if (!m_hDataEvent) WriteTraceIfEnabled(kError, "Failed to create device data received event.");
}

// The thread must be over before the handle is closed, because ReadOnce may still set the event.
CGPSSerialWorker::~CGPSSerialWorker() {
  EndThreadBeforeDestruction();
  if (m_hDataEvent) CloseHandle(m_hDataEvent);
}

// Does one read and returns the number of bytes taken, or 0 when the port is closed, cannot be
// reconnected or has nothing to give. The event is set when AddBytes returns true, not after each
// read.
size_t CGPSSerialWorker::ReadOnce() {
  if (!m_port.IsOpen()) return 0;
  if (!m_port.IsConnected() && !m_port.Reconnect()) return 0;
  BYTE buffer[kReadChunk];
  const size_t n = m_port.Read(buffer, sizeof buffer);
  if (n == 0) {
    // Read itself can find the socket gone, so the connection is checked again here. The flag
    // limits the warning to one per loss; the next read that brings bytes clears it.
    if (m_port.GetKind() == EGPSPortKind::eNetwork && !m_port.IsConnected() && !m_bReportedDisconnect) {
      WriteTraceIfEnabled(kWarning, "Receiver socket %s disconnected", m_port.GetRemoteName().c_str());
      m_bReportedDisconnect = true;
    }
    return 0;
  }
  m_bReportedDisconnect = false;
  if (m_packetizer.AddBytes(buffer, n) && m_hDataEvent) SetEvent(m_hDataEvent);
  return n;
}

// Waiting on the stop event doubles as the pause between reads: 10 ms normally and 100 ms more
// while the port is closed. A stop request therefore ends the pause at once instead of after a
// full sleep.
DWORD CGPSSerialWorker::ThreadFunction() {
  while (!IsStopRequested()) {
    if (WaitForSingleObject(GetStopEvent(), 10) == WAIT_OBJECT_0) break;
    if (!m_port.IsOpen()) {
      if (WaitForSingleObject(GetStopEvent(), 100) == WAIT_OBJECT_0) break;
      continue;
    }
    ReadOnce();
  }
  return 0;
}

// ---- handler --------------------------------------------------------------------------------------

CGPSSerialDeviceHandler::CGPSSerialDeviceHandler(std::unique_ptr<CGPSBytePort> port, const SGPSSerialSettings& settings,
                                                 SGPSSerialHooks hooks, bool startWorker)
    : CDeviceHandlerDEPRECATED(kNoDataPositionMs, MakeInfo()),
      m_pPort(std::move(port)),
      m_settings(settings),
      m_hooks(std::move(hooks)),
      m_dwStateTick(GetCurrentTickCount()),
      m_dwLastPacketTick(GetCurrentTickCount()) {
  if (m_pPort && m_pPort->GetKind() == EGPSPortKind::eNetwork) {
    WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: GPS Server is %s, Port %u", m_pPort->GetRemoteName().c_str(),
                        m_pPort->GetRemotePort());
  }
  if (dynamic_cast<CXJVQGeneratorPort*>(m_pPort.get()))
    WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: Position Generator created");
  // A recording or the simulator answers no ident request: left waiting for one, its reports
  // would never carry a position quality.
  if (m_pPort && m_pPort->GetKind() == EGPSPortKind::eSimulated) m_connectionInfo.m_bAssumedPresent = true;
  // The worker keeps references to the port and the packetizer, so both have to outlive it; the
  // destructor keeps that order. Without startWorker the object exists but no thread reads.
  if (m_pPort) {
    m_pWorker = std::make_unique<CGPSSerialWorker>(*m_pPort, m_packetizer);
    if (startWorker) {
      m_bWorkerStarted = m_pWorker->Start();
      if (!m_bWorkerStarted)
        WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: Unable to start GPSSerialWorker thread");
    }
    // With a running worker and a proxy thread, arriving data triggers the drain directly.
    // Otherwise no wait object is added and packets are picked up by DoPeriodicProcessing. The
    // thread is remembered because the destructor must take the entry out of the same one.
    CProxyThreadBase* thread = CProxyThread<CIOManagerProxy>::GetInstance();
    if (m_bWorkerStarted && m_pWorker->GetDataEvent() && thread) {
      m_pDataEntry = std::make_unique<CCallbackEvent>(
          m_pWorker->GetDataEvent(), [this](CCallbackEvent&) { ProcessReceivedData(GetCurrentTickCount()); });
      thread->AddProxyWaitObject(m_pDataEntry.get());
      m_pWaitingThread = thread;
    }
  }
  // Recording always starts off.
  if (m_hooks.writeRecordingOn) m_hooks.writeRecordingOn(false);
  if (m_hooks.applicationEvent) m_hooks.applicationEvent(9, 0);
}

// Tears down from consumer to source: first the wait entry whose callback uses this object, then
// the worker, then the port it reads, then the recorder. The remembered thread is used only if it
// is still the current instance, so a pointer to a replaced thread is never followed.
CGPSSerialDeviceHandler::~CGPSSerialDeviceHandler() {
  // Out of the wait set before anything the drain uses goes; Remove returns once no drain runs.
  if (m_pWaitingThread && CProxyThread<CIOManagerProxy>::GetInstance() == m_pWaitingThread)
    m_pWaitingThread->RemoveProxyWaitObject(m_pDataEntry.get());
  m_pDataEntry.reset();
  // A receive thread that was never started has nothing to end.
  if (m_pWorker && m_bWorkerStarted) {
    // Die waits a limited time. On a timeout the port is unblocked first, so that a thread stuck
    // in a port call can return, and only then does the unlimited wait follow.
    if (m_pWorker->Die(kWorkerDieMs)) {
      WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: GPSSerialWorker Thread destroyed");
    } else {
      WriteTraceIfEnabled(kWarning, "CGPSSerialDeviceHandler: GPSSerialWorker Thread timed out on Die() request.");
      // Freeing the port or the packetizer under a running thread would have it read freed
      // memory: its port calls fail from now on, and it is waited for before anything goes.
      if (m_pPort) m_pPort->Unblock();
      m_pWorker->EndThreadBeforeDestruction();
    }
  }
  m_pWorker.reset();
  m_pPort.reset();
  if (m_pRecorder) m_pRecorder->Close();
}

// State and start tick change together, because CheckConnection measures its waits from
// m_dwStateTick. Entering the current state again therefore restarts its wait.
void CGPSSerialDeviceHandler::Enter(EState state, DWORD tick) {
  m_eState = state;
  m_dwStateTick = tick;
}

// Gives up the current attempt and the connection. With the reconnect flag cleared, the attempt
// that follows the delay sends the ident app file again before its ident request.
void CGPSSerialDeviceHandler::Restart(DWORD tick) {
  m_bReconnecting = false;
  m_bConnected = false;
  OnPollTimeout();
  Enter(eRestartDelay, tick);
}

// Frames the data and succeeds only when the whole frame went out; a partial write counts as a
// failure. The data pointer may be null when the length is 0, as for the ident request.
bool CGPSSerialDeviceHandler::Send(BYTE type, const BYTE* data, BYTE length) {
  if (!m_pPort || !m_pPort->IsOpen()) return false;
  CDataCollectorPacket packet(type, length);
  if (length > 0) std::memcpy(packet.m_abData, data, length);
  BYTE frame[CDataCollectorPacket::kMaxData + CDataCollectorPacket::kFrameOverhead];
  const int n = packet.ToFrame(frame);
  size_t written = 0;
  return m_pPort->Write(frame, static_cast<size_t>(n), &written) && written == static_cast<size_t>(n);
}

// The result of Send is dropped on purpose of flow: in eStart the ident request that follows
// decides whether the attempt goes on.
void CGPSSerialDeviceHandler::SendFixedAppFile(const BYTE* data, BYTE length) { Send(kAppFile, data, length); }

// Puts a serial line back to the configured rate without parity. It is needed after a break
// sequence, which leaves the line at 9600 or at the rate the receiver named. A line already set
// that way is left untouched. The port must exist.
void CGPSSerialDeviceHandler::RevertPortSettings() {
  if (!IsSerialLine(*m_pPort)) return;
  SGPSLineSettings line;
  m_pPort->GetLine(&line);
  const DWORD rate = BaudRateForCode(m_settings.m_nBaudRateCode);
  if (line.m_dwBaudRate == rate && line.m_bParity == NOPARITY) return;
  m_pPort->SetLine(SGPSLineSettings{rate, NOPARITY});
  WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: Revert port settings to receiver. Baud:%lubps, Parity %d",
                      static_cast<unsigned long>(rate), 0);
}

// Reads the receiver's port field and moves the serial line to match. "PORT,1,4,38400,8,1,N,F"
// scans as port 1, baud 38400 and parity N; the second number is skipped and not counted, so three
// conversions are the full yield. On other kinds of port the field is checked but nothing is set.
// False makes ParseIdent reject the whole ident.
bool CGPSSerialDeviceHandler::ParseAndSetPortSettings(const std::string& field) {
  unsigned port = 0;
  unsigned long baud = 0;
  char parity = 'N';
  if (std::sscanf(field.c_str(), "PORT,%u,%*u,%lu,8,1,%c,F", &port, &baud, &parity) < 3) {
    WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: Error parsing port settings in break sequence response");
    return false;
  }
  // A rate the receiver may not ask for (a garbled text, or a server's) leaves the line alone.
  if (!IsListedBaudRate(static_cast<DWORD>(baud))) return false;
  const BYTE parityCode = parity == 'O' ? ODDPARITY : parity == 'E' ? EVENPARITY : NOPARITY;
  if (!IsSerialLine(*m_pPort)) return true;
  SGPSLineSettings line;
  m_pPort->GetLine(&line);
  if (line.m_dwBaudRate == baud && line.m_bParity == parityCode) return true;
  if (!m_pPort->SetLine(SGPSLineSettings{static_cast<DWORD>(baud), parityCode})) return false;
  WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: ParseAndSetPortSettings() Baud:%lubps, Parity %c", baud, parity);
  return true;
}

// Takes type, port settings and version from an ident text. Only text ended by a semicolon becomes
// a field, so three semicolons are the minimum.
// "PRODUCT,KJ205;PORT,1,4,38400,8,1,N,F;VERSION,2.10,X;" gives type 10 and version 2.10, provided
// the rate is a listed one. The members are written after every check has passed, so a rejected
// ident leaves the former type and version in place.
bool CGPSSerialDeviceHandler::ParseIdent(const std::string& text) {
  std::vector<std::string> fields;
  size_t begin = 0;
  for (size_t at; (at = text.find(';', begin)) != std::string::npos; begin = at + 1) {
    fields.push_back(text.substr(begin, at - begin));
  }
  if (fields.size() < 3) {
    WriteTraceIfEnabled(kError,
                        "CGPSSerialDeviceHandler: Error parsing ID packet response...insufficient field delimiters "
                        "(semicolons) found! Ignoring ID response packet");
    return false;
  }
  const std::string& product = fields[0];
  WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: Receiver type \"%s\" in ID packet response", product.c_str());
  int type = 0;
  if (product == "PRODUCT,KJSERIES") {
    type = 6;
  } else if (product == "PRODUCT,KJ205") {
    type = 10;
  } else {
    WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: unknown GPS receiver type reported in ID packet response");
    return false;
  }
  // The number is what stands between the first and second comma of the third field. With fewer
  // than two commas it stays empty and is rejected below for lack of a point.
  const std::string& version = fields[2];
  const size_t first = version.find(',');
  const size_t second = first == std::string::npos ? std::string::npos : version.find(',', first + 1);
  const std::string number =
      second == std::string::npos ? std::string() : version.substr(first + 1, second - first - 1);
  const size_t point = number.find('.');
  unsigned major = 0, minor = 0;
  char rest = 0;
  // The scan must convert exactly two items: "2.10" does, while "2.10a" also fills the extra
  // character and is refused. Both parts are limited to 255 because they are stored as bytes.
  if (point == std::string::npos || std::sscanf(number.c_str(), "%u.%u%c", &major, &minor, &rest) != 2 || major > 255 ||
      minor > 255) {
    WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: error parsing version field in ID packet response");
    return false;
  }
  // This step comes last because it changes the line; an ident with an unknown product or a bad
  // version must not move the port to another rate.
  if (!ParseAndSetPortSettings(fields[1])) {
    WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: error parsing/changing baud rate per ID packet response");
    return false;
  }
  m_nReceiverType = type;
  m_bVersionMajor = static_cast<BYTE>(major);
  m_bVersionMinor = static_cast<BYTE>(minor);
  return true;
}

// Copies the held ident without releasing it. The hold ends when eStart begins a new request or
// when the break is cleared, so an answer left from an earlier exchange cannot satisfy the new
// one.
bool CGPSSerialDeviceHandler::TakeIdent(std::string* text) {
  if (!m_bIdentHeld) return false;
  *text = m_strIdent;
  return true;
}

// Draining comes first so that the base class works with the newest packets and ticks, also when
// no wait object runs the drain.
void CGPSSerialDeviceHandler::DoPeriodicProcessing(DWORD tick) {
  ProcessReceivedData(tick);
  CDeviceHandlerDEPRECATED::DoPeriodicProcessing(tick);
}

// Advances the connection by at most one state per call. The usual path is eStart, eWaitIdent,
// eConnected. A silent serial receiver goes through eBreakHeld, eWaitBreakResponse and eSettle
// back to eStart, and failures pass through eRestartDelay. Elapsed times are unsigned differences
// and survive the tick's wrap: from 0xFFFFFF00 to 0x00000100 is 512 ms.
void CGPSSerialDeviceHandler::CheckConnection(DWORD tick) {
  CheckNoDataTimeout(tick);
  if (m_bConfigurationPending) CheckConfiguration(tick);
  // During a reconnect m_bConnected stays true; it falls only if the attempt ends in Restart.
  // Later data alone does not end the reconnect, an accepted ident does.
  if (m_bConnected && !m_bReconnecting && tick - m_dwLastPacketTick > kNoDataReconnectMs) {
    WriteTraceIfEnabled(kInfo,
                        "CGPSSerialDeviceHandler: No data received for 10 seconds - attempting to reconnect State=%d",
                        static_cast<int>(m_eState));
    Enter(eStart, tick);
    m_bReconnecting = true;
  }
  // While connected the states below are not stepped, so eResetSent simply holds until an answer,
  // IsRequestComplete or OnManualRestart moves it on.
  if (m_bConnected && !m_bReconnecting) return;

  const DWORD inState = tick - m_dwStateTick;
  const LONG request = m_pCurrentRequest ? m_pCurrentRequest->GetType() : 0;
  std::string ident;
  switch (m_eState) {
    case eStart:
      if (!m_pPort || !m_pPort->IsOpen()) {
        Restart(tick);
        break;
      }
      // The old ident is forgotten and the received bytes are purged before the request goes out.
      // HandlePacket keeps the first ident it sees, so a leftover one would block the new answer.
      m_bIdentHeld = false;
      m_strIdent.clear();
      if (!m_bReconnecting) SendFixedAppFile(kIdentAppFile, sizeof kIdentAppFile);
      m_pPort->PurgeReceive();
      if (Send(kIdentRequest, nullptr, 0)) {
        WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: Send ident request, waiting for response...");
        Enter(eWaitIdent, tick);
      } else {
        WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: Failed to transmit ident packet.");
        Restart(tick);
      }
      break;
    case eWaitIdent:
      if (TakeIdent(&ident)) {
        if (!ParseIdent(ident)) {
          Restart(tick);
          break;
        }
        if (m_hooks.receiverKind) m_hooks.receiverKind(m_nReceiverType == 6 ? 0 : m_nReceiverType == 10 ? 2 : 255);
        m_bReconnecting = false;
        m_bConnected = true;
        Enter(eConnected, tick);
        // The versions are reported after the state is set, so code run by this call already finds
        // the handler connected.
        OnSoftwareVersionsReceived(
            CSoftwareVersionPair{CSoftwareVersion(CSoftwareVersion::kNoBuild, m_bVersionMajor, m_bVersionMinor),
                                 CSoftwareVersion()},
            tick, true);
        break;
      }
      // The break sequence needs a serial line, so other ports keep waiting here for an ident. On
      // a serial line nothing happens until the wait has run out.
      if (!IsSerialLine(*m_pPort) || inState < kIdentWaitMs) break;
      // While a hard reset request is current, the ident request is repeated after each wait and
      // the line is not broken.
      if (request == eRequestHardReset) {
        Enter(eStart, tick);
        break;
      }
      // The break stays on after this call; eBreakHeld ends it on a later one, so no thread sleeps
      // meanwhile. The line is set to 9600 without parity for reading the answer.
      m_pPort->SetBreak();
      m_pPort->SetLine(SGPSLineSettings{CBR_9600, NOPARITY});
      WriteTraceIfEnabled(kInfo,
                          "CGPSSerialDeviceHandler: No response to ident request after 2 seconds. Initiating break "
                          "sequence. Baud:%lubps, Parity %d",
                          static_cast<unsigned long>(CBR_9600), 0);
      Enter(eBreakHeld, tick);
      break;
    case eBreakHeld:
      if (inState < (request == eRequestReconnect ? kBreakMsOnReconnect : kBreakMs)) break;
      // Bytes gathered during the break are thrown away and the ident hold is released, so that
      // only what arrives after the break counts as its response.
      m_pPort->PurgeReceive();
      m_pPort->ClearBreak();
      m_bIdentHeld = false;
      Enter(eWaitBreakResponse, tick);
      break;
    case eWaitBreakResponse:
      if (TakeIdent(&ident)) {
        // ParseIdent has by now moved the line to the rate the receiver reported, so the app file
        // is sent at that rate. The file carries the configured baud code, and only after sending
        // does the line change to the configured rate. Reversing the two would send the file at a
        // rate the receiver does not use yet. After the settle time eStart asks for the ident
        // again on the new setting.
        if (ParseIdent(ident)) {
          const BYTE baudCode = static_cast<BYTE>(m_settings.m_nBaudRateCode);
          const BYTE appFile[] = {0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x02, 0x06, 0x00, baudCode,
                                  0x00, 0x00, 0x00, 0x00, 0x07, 0x04, 0x00, 0x00, 0x00, 0x00};
          SendFixedAppFile(appFile, sizeof appFile);
          RevertPortSettings();
          Enter(eSettle, tick);
        } else {
          // The line may still be at the 9600 of the break sequence, so it is put back before the
          // next attempt.
          RevertPortSettings();
          Restart(tick);
        }
        break;
      }
      if (inState < kBreakResponseMs) break;
      WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: No response to break sequence after 5 seconds.");
      RevertPortSettings();
      Restart(tick);
      break;
    case eSettle:
      if (inState >= kSettleMs) Enter(eStart, tick);
      break;
    case eRestartDelay:
      if (inState >= kRestartDelayMs) Enter(eStart, tick);
      break;
    case eConnected:
    case eResetSent: break;
  }
}

// Builds the list for the receiver type found by ParseIdent, so an ident must have been accepted
// for the type to mean this receiver.
std::vector<CDataCollectorPacket> CGPSSerialDeviceHandler::BuilderPackets() const {
  CApplicationFileBuilder builder;
  return builder.Build(m_nReceiverType, CApplicationFileBuilder::kUnitMaster, 0, 13, false);
}

// Sends either the queued packets or a newly built list. True means that all were transmitted;
// whether the receiver took them is learned later through HandleAnswer and CheckConfiguration.
bool CGPSSerialDeviceHandler::OnInitiateDeviceConfiguration(DWORD tick, bool useQueued) {
  WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: Configuring the Serial Receiver connection.");
  std::vector<CDataCollectorPacket> packets;
  if (useQueued) {
    // The swap empties the queue before anything is sent, so the packets are not sent twice.
    // Retries pass false and therefore build the list anew.
    packets.swap(m_queued);
    if (packets.empty()) {
      WriteTraceIfEnabled(kWarning, "CGPSSerialDeviceHandler:  Reconfiguring, but no APPFILE packets to send");
      return false;
    }
  } else {
    packets = BuilderPackets();
  }
  if (!m_pPort || !m_pPort->IsOpen()) {
    WriteTraceIfEnabled(kError,
                        "CGPSSerialDeviceHandler: OnInitiateDeviceConfiguration() failed - serial port not open");
    return false;
  }
  for (const CDataCollectorPacket& packet : packets) {
    if (!Send(packet.m_bType, packet.m_abData, packet.m_bLength)) {
      WriteTraceIfEnabled(kError,
                          "CGPSSerialDeviceHandler: OnInitiateDeviceConfiguration() failed to transmit APPFILE packet");
      return false;
    }
  }
  m_dwConfigurationTick = tick;
  m_bAppFileResponsePending = true;
  m_bConfigurationAcknowledged = false;
  return true;
}

// Judges a transfer in progress. Without an answer it waits, then resends while retries remain,
// then reports failure. Once HandleAnswer has cleared the pending flag, a refusal is resent in the
// same way and an acknowledgement is reported as success. Silence and refusal draw on one retry
// count.
void CGPSSerialDeviceHandler::CheckConfiguration(DWORD tick) {
  if (m_bAppFileResponsePending) {
    if (tick - m_dwConfigurationTick <= kConfigurationWaitMs) return;
    if (m_nRetries < kConfigurationRetries) {
      ++m_nRetries;
      WriteTraceIfEnabled(kWarning, "CGPSSerialDeviceHandler: No appfile response after 10 seconds...retrying");
      if (!OnInitiateDeviceConfiguration(tick, false)) OnConfigurationResult(false);
      return;
    }
    m_bAppFileResponsePending = false;
    m_nRetries = 0;
    WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: No appfile response after 10 seconds...transfer failed");
    OnConfigurationResult(false);
    return;
  }
  if (!m_bConfigurationAcknowledged && m_nRetries < kConfigurationRetries) {
    WriteTraceIfEnabled(kWarning, "CGPSSerialDeviceHandler: NAK appfile response received ... retrying");
    ++m_nRetries;
    if (!OnInitiateDeviceConfiguration(tick, false)) OnConfigurationResult(false);
    return;
  }
  // Reached with an acknowledgement, or with a refusal after the last retry; the flag tells the
  // two apart.
  OnConfigurationResult(m_bConfigurationAcknowledged);
  m_nRetries = 0;
}

// Applies only while a reset is unanswered. It drops the wait for the reset and identifies the
// receiver again at once, without the delay that Restart puts in between.
void CGPSSerialDeviceHandler::OnManualRestart(DWORD tick) {
  if (m_eState != eResetSent) return;
  WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: Manual restart due to timeout when doing a reset");
  m_bResetAckPending = false;
  m_bResetRefused = false;
  m_bConnected = false;
  Enter(eStart, tick);
}

void CGPSSerialDeviceHandler::OnDeviceCommand(int code, DWORD tick, unsigned parameter) {
  switch (code) {
    case 8: StartRecording(parameter); break;
    case 9:
      if (m_bRecording) {
        m_bRecording = false;
        if (m_pRecorder && !m_pRecorder->Close())
          WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: GPS record file could not be written");
        m_pRecorder.reset();
      }
      break;
    case 18:
      // The new height takes effect with the next report, since ProcessReport reads the setting
      // each time.
      if (m_hooks.readBenchHeight) m_settings.m_dBenchHeightAdjustment = m_hooks.readBenchHeight();
      break;
    case 30:
    case 31:
    case 32:
      // The builder keeps one list for the receiver; a reconfiguration and a reset resend it.
      if (m_bConnected && IsSoftwareVersionAcceptable()) {
        const auto packets = BuilderPackets();
        m_queued.insert(m_queued.end(), packets.begin(), packets.end());
      }
      break;
    default: break;
  }
  // Tested after every command, whatever its code, so packets still queued from an earlier command
  // also start a configuration.
  if (!m_queued.empty()) RestartConfiguration(tick);
}

void CGPSSerialDeviceHandler::OnFrameworkNotification(int code) {
  if (code == 2) SwitchRecordingOff();
}

void CGPSSerialDeviceHandler::OnApplicationEvent(int code, unsigned parameter) {
  if (code == 62) m_bMonitoringUpgrade = true;
  if (m_pPort) m_pPort->OnEvent(code, parameter);
}

// When the framework answers an averaging request itself, IsRequestComplete does not get to
// publish, so the average gathered up to then is published here.
void CGPSSerialDeviceHandler::OnRequestAnsweredByFramework() {
  if (m_pCurrentRequest && m_pCurrentRequest->GetType() == eRequestAveragedPosition) PublishAverage();
}

// Opens the numbered record file; a start while recording is ignored. Each failure goes through
// SwitchRecordingOff, which clears the flag set here and tells the hooks that recording is off.
// The writer becomes the member only once its file is open, so Record cannot meet an unopened one.
void CGPSSerialDeviceHandler::StartRecording(unsigned number) {
  if (m_bRecording) return;
  m_bRecording = true;
  if (m_hooks.storageCardPresent && !m_hooks.storageCardPresent()) {
    WriteTraceIfEnabled(
        kWarning, "CGPSSerialDeviceHandler: Couldn't open GPS record file because the storage card is not inserted");
    SwitchRecordingOff();
    return;
  }
  // A number past the last would not fit the file name's three digits.
  if (number > static_cast<unsigned>(kLastRecordNumber)) {
    WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: GPS record number %u is out of range", number);
    SwitchRecordingOff();
    return;
  }
  const std::string name = GPSRecordFileName(m_settings.m_strDataFolder, number);
  auto recorder = std::make_unique<CBufferedWriter>(kRecorderBufferBytes);
  if (!recorder->OpenFile(name.c_str(), CFileCE::modeWrite | CFileCE::modeCreate)) {
    WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: Couldn't open GPS record file %s (%lu)", name.c_str(),
                        static_cast<unsigned long>(GetLastError()));
    SwitchRecordingOff();
    return;
  }
  m_pRecorder = std::move(recorder);
}

// Ends recording and also reports it through the hooks, which the stop command in OnDeviceCommand
// does not do. It may be called when nothing is being recorded.
void CGPSSerialDeviceHandler::SwitchRecordingOff() {
  m_bRecording = false;
  if (m_pRecorder) m_pRecorder->Close();
  m_pRecorder.reset();
  if (m_hooks.writeRecordingOn) m_hooks.writeRecordingOn(false);
  if (m_hooks.applicationEvent) m_hooks.applicationEvent(9, 0);
}

// Writes the packet framed anew from its type and data, not the bytes as they came from the port.
// A failed write ends the recording, so the error is logged once and not for each further packet.
void CGPSSerialDeviceHandler::Record(const CDataCollectorPacket& packet) {
  if (!m_bRecording || !m_pRecorder) return;
  BYTE frame[CDataCollectorPacket::kMaxData + CDataCollectorPacket::kFrameOverhead];
  const int n = packet.ToFrame(frame);
  if (!m_pRecorder->Write(frame, static_cast<UINT>(n))) {
    WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: GPS record file could not be written");
    SwitchRecordingOff();
  }
}

// Returns 0 for a request not meant for this handler, 1 when the answer comes later through
// IsRequestComplete, and 2 when it has been answered here.
int CGPSSerialDeviceHandler::OnHandleRequest(const std::shared_ptr<const CRequest>& request) {
  const LONG kind = request->GetType();
  if (kind != eRequestStaticKinematic && (kind < eRequestPositionLine || kind > eRequestAveragedPosition)) return 0;
  if (kind == eRequestAveragedPosition) {
    // The framework's limit lies one second beyond the averaging time: an argument of 30 gives
    // 31000 ms, while IsRequestComplete finishes at 30000 ms. Averaging is accepted before the
    // connection check; without a connection IsRequestComplete ends it on its first look.
    m_dwRequestTimeoutMs = static_cast<DWORD>(request->GetArgument()) * 1000 + 1000;
    m_averageSum = C3DCoord{0, 0, 0};
    m_nAverageCount = 0;
    return 1;
  }
  if (!m_bConnected) {
    PublishResponse(new CStringDiagnosticResponse(request->GetId(), 5, "ignored"));
    return 2;
  }
  const DWORD tick = GetCurrentTickCount();
  // A text left from an earlier request would otherwise answer the new one immediately.
  m_bResponseHeld = false;
  m_strResponse.clear();
  switch (kind) {
    case eRequestStaticKinematic: {
      const bool kinematic = request->GetArgument() != 0;
      WriteTraceIfEnabled(kInfo, kinematic ? "Sending request to go kinematic" : "Sending request to go static");
      const BYTE data[] = {static_cast<BYTE>(kinematic ? 2 : 1), 0};
      Send(kStaticKinematic, data, sizeof data);
      RespondToRequest(request, eResponseDone);
      return 2;
    }
    case eRequestPositionLine:
      m_dwRequestTimeoutMs = 5000;
      LogStatusText("waiting for next XJVQ");
      return 1;
    case eRequestDiagnosticsLine:
      m_dwRequestTimeoutMs = 5000;
      LogStatusText("waiting for next diag XJVQ (GPSDIAG)");
      return 1;
    case eRequestReconnect:
      m_dwRequestTimeoutMs = 15000;
      LogStatusText("waiting for reconnect");
      // Both the state and the flag are needed: with m_bConnected still true, CheckConnection
      // steps the states only while a reconnect is in progress. HandlePacket later takes the ident
      // text as the answer.
      Enter(eStart, tick);
      m_bReconnecting = true;
      return 1;
    default: {
      m_dwRequestTimeoutMs = 20000;
      LogStatusText("waiting for reconnect");
      // The soft and hard resets share this packet and differ in the second byte, 0 for soft and 3
      // for hard.
      const BYTE data[] = {0xFF, static_cast<BYTE>(kind == eRequestSoftReset ? 0 : 3), 'R', 'E', 'S', 'E', 'T'};
      if (Send(kReset, data, sizeof data)) {
        WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: Sent reset request, waiting for response...");
        Enter(eResetSent, tick);
        // Restarting the silence timer gives the receiver a full period to answer before
        // CheckConnection would begin a reconnect in the middle of the reset.
        m_dwLastPacketTick = tick;
        m_bReconnecting = false;
        m_bAppFileResponsePending = false;
        m_bResetAckPending = true;
        m_bResetRefused = false;
      } else {
        WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: Failed to transmit reset packet.");
        m_bResetAckPending = false;
        // A reset that could not be sent is marked as refused, so IsRequestComplete answers with
        // status 31 instead of waiting for an acknowledgement.
        m_bResetRefused = true;
      }
      return 1;
    }
  }
}

void CGPSSerialDeviceHandler::CompleteRequest(LONG status, const std::string& text) {
  PublishResponse(new CStringDiagnosticResponse(m_pCurrentRequest->GetId(), status, text));
}

// Checks whether the current request can be answered, and publishes the answer when it can. A
// request must be current. Line and reconnect requests wait for a held text, resets for an
// acknowledgement and a connected state, and averaging for its time to pass.
bool CGPSSerialDeviceHandler::IsRequestComplete(DWORD tick) {
  const LONG kind = m_pCurrentRequest->GetType();
  if (kind >= eRequestPositionLine && kind <= eRequestReconnect) {
    if (!m_bResponseHeld) return false;
    CompleteRequest(30, m_strResponse);
    m_bResponseHeld = false;
    m_strResponse.clear();
    return true;
  }
  if (kind == eRequestSoftReset || kind == eRequestHardReset) {
    if (m_bResetAckPending) return false;
    if (m_bResetRefused) {
      m_bResetRefused = false;
      CompleteRequest(31, {});
      return true;
    }
    // An acknowledged soft reset keeps the connection, so the state goes straight back to
    // eConnected and the request completes in this same call. After a hard reset HandleAnswer has
    // gone to eStart, and the request stays open until a new ident brings the state to eConnected.
    if (kind == eRequestSoftReset && m_eState == eResetSent) Enter(m_bConnected ? eConnected : eStart, tick);
    if (m_eState != eConnected) return false;
    CompleteRequest(eResponseDone, {});
    return true;
  }
  if (kind == eRequestAveragedPosition) {
    const DWORD seconds = static_cast<DWORD>(m_pCurrentRequest->GetArgument());
    // A lost connection ends averaging early, with whatever has been summed so far.
    if (m_bConnected && tick - m_dwRequestStart < seconds * 1000) return false;
    PublishAverage();
    CompleteRequest(eResponseDone, {});
    return true;
  }
  return true;
}

// Takes all other fields from the last averaged report and replaces its position with the mean:
// heights 10.0, 10.2 and 10.4 sum to 30.6 and give 10.2. With no samples a position with status 1
// is published, which also avoids dividing by zero.
void CGPSSerialDeviceHandler::PublishAverage() {
  CGPSPositionData average = m_lastAveraged;
  if (m_nAverageCount > 0) {
    const double n = m_nAverageCount;
    average.m_position = C3DCoord{m_averageSum.x / n, m_averageSum.y / n, m_averageSum.z / n};
  } else {
    average = CGPSPositionData(1, 1, GetCurrentTickCount());
  }
  if (m_hooks.averagedPosition) m_hooks.averagedPosition(GetName() + " ave", average);
}

// An acknowledgement does not say what it answers, so it is assigned by what is pending: a reset
// first, then an app file transfer. With neither pending it has no effect here.
void CGPSSerialDeviceHandler::HandleAnswer(bool ack, bool nak) {
  if (!ack && !nak) return;
  if (m_bResetAckPending) {
    m_bResetRefused = nak;
    m_bResetAckPending = false;
    // After the answer to a hard reset the connection is dropped and identification starts over,
    // so the request cannot complete on the old connection.
    if (m_pCurrentRequest && m_pCurrentRequest->GetType() == eRequestHardReset) {
      m_bConnected = false;
      Enter(eStart, GetCurrentTickCount());
    }
  } else if (m_bAppFileResponsePending) {
    m_bAppFileResponsePending = false;
    m_bConfigurationAcknowledged = ack;
  }
}

// Drains the packetizer until a pass finds neither a packet nor an acknowledgement. The two
// Was...Seen calls must therefore report an answer once, or the loop would not end. Each find
// renews the tick that holds off the reconnect, and an answer is handled before the packet found
// in the same pass.
void CGPSSerialDeviceHandler::ProcessReceivedData(DWORD tick) {
  CDataCollectorPacket packet;
  for (;;) {
    const bool found = m_packetizer.FindValidPacket(&packet);
    const bool ack = m_packetizer.WasAckSeen();
    const bool nak = m_packetizer.WasNakSeen();
    if (!found && !ack && !nak) break;
    m_dwLastPacketTick = tick;
    NoteDataReceived(tick);
    HandleAnswer(ack, nak);
    if (found) HandlePacket(packet, tick);
  }
}

void CGPSSerialDeviceHandler::HandlePacket(const CDataCollectorPacket& packet, DWORD tick) {
  switch (packet.m_bType) {
    case kXJVQPacketType:
      // Every page is recorded before decoding, including pages of reports that never become
      // complete.
      Record(packet);
      m_decoder.AddPage(packet);
      if (m_decoder.IsComplete()) ProcessReport(tick);
      break;
    case kIdentResponse: {
      // Built with the explicit length, because packet data is not a terminated string.
      const std::string text(reinterpret_cast<const char*>(packet.m_abData), packet.m_bLength);
      // The first ident is kept for the state machine until it is released. A reconnect request
      // instead takes the latest text as its answer.
      if (!m_bIdentHeld) {
        m_strIdent = text;
        m_bIdentHeld = true;
      }
      if (m_pCurrentRequest && m_pCurrentRequest->GetType() == eRequestReconnect) {
        m_strResponse = text;
        m_bResponseHeld = true;
      }
      break;
    }
    case kSlaveUpgradeStarted:
      if (m_hooks.applicationEvent) m_hooks.applicationEvent(62, 0);
      m_bMonitoringUpgrade = true;
      break;
    case kSlaveUpgradeStatus: {
      if (!m_bMonitoringUpgrade) {
        WriteTraceIfEnabled(kInfo,
                            "CGPSSerialDeviceHandler: Slave f/w upgrade status message received while not monitoring "
                            "upgrade.");
      }
      const BYTE subType = packet.m_bLength > 0 ? packet.m_abData[0] : 0;
      const BYTE value = packet.m_bLength > 1 ? packet.m_abData[1] : 0;
      // Indexed by the packet's first byte: 1 gives event 65, 2 gives 66, 3 gives 63 and 4 gives
      // 64. Entry 0 only fills the place, as the range check keeps 0 out. Types 3 and 4 also end
      // the monitoring. Status that arrives while not monitoring is logged but still passed on.
      const int events[] = {0, 65, 66, 63, 64};
      if (subType >= 1 && subType <= 4) {
        if (m_hooks.applicationEvent) m_hooks.applicationEvent(events[subType], value);
        if (subType >= 3) m_bMonitoringUpgrade = false;
      } else {
        WriteTraceIfEnabled(kWarning,
                            "CGPSSerialDeviceHandler: Unknown type of Rx Slave f/w upgrade status info received");
      }
      break;
    }
    case kStatusBits: {
      const CGPSReceiverStatus status = ReadStatusPacket(packet);
      const uint16_t answer = DecodeReceiverStatus(status, "Master", false);
      if (answer == 0) break;
      // The answer goes out high byte first: 0x0102 ends the packet with 1 and 2. An answer of 0
      // means that no reply is sent.
      const BYTE data[] = {0xFF, 2, static_cast<BYTE>(answer >> 8), static_cast<BYTE>(answer)};
      if (Send(kStatusResponse, data, sizeof data)) {
        WriteTraceIfEnabled(kInfo, "Responded to Rx status message.");
      } else {
        WriteTraceIfEnabled(kError, "ReceiverComms: Error sending receiver status response.");
      }
      break;
    }
    default: break;
  }
}

// Turns a complete set of pages into positions. The order matters: quality and attitude mode are
// settled before the first position is built, averaging and diagnostics use that finished
// position, and the output time advances after the second so that both antennas carry the same
// one.
void CGPSSerialDeviceHandler::ProcessReport(DWORD tick) {
  if (!m_decoder.Decode()) return;
  NoteDataReceived(tick);
  // The hook is asked once, on the first decoded report; whatever it answers, later reports skip
  // this block.
  if (!m_bFirstReportSeen) {
    if (m_hooks.announceFirstReport && m_hooks.announceFirstReport()) {
      const BYTE data[] = {0xFF, 3, 0, 0};
      Send(kStatusResponse, data, sizeof data);
    }
    m_bFirstReportSeen = true;
  }
  const SXJVQSimulatedSensors& simulated = m_decoder.GetSimulatedSensors();
  // Simulated sensor values come from the training simulator or a playback, never from a receiver
  // on a line or a server: only a simulated port's reports reach the CAN input.
  const bool simulatedPort = m_pPort && m_pPort->GetKind() == EGPSPortKind::eSimulated;
  if (m_settings.m_nMachineType == kExcavator && simulated.m_bPresent && simulatedPort && m_hooks.trainingFrame) {
    const auto lo = [](uint16_t v) { return static_cast<BYTE>(v & 0xFF); };
    const auto hi = [](uint16_t v) { return static_cast<BYTE>(v >> 8); };
    const uint16_t* v = simulated.m_awValues;
    // Values are placed low byte first. For 0x1234 the first frame holds 4, 0, 0x34, 0x12, while
    // the other three carry the value one place earlier, as 4, 0x34, 0x12, 0.
    const BYTE first[] = {4, 0, lo(v[0]), hi(v[0])};
    const BYTE second[] = {4, lo(v[1]), hi(v[1]), 0};
    const BYTE third[] = {4, lo(v[2]), hi(v[2]), 0};
    const BYTE fourth[] = {4, lo(v[3]), hi(v[3]), 0};
    m_hooks.trainingFrame(0x1555555D, first);
    m_hooks.trainingFrame(0x155555C4, second);
    m_hooks.trainingFrame(0x155555C5, third);
    m_hooks.trainingFrame(0x155555C3, fourth);
  }

  const SXJVQPositionTime& time = m_decoder.GetPositionTime();
  const SXJVQZonePosition& zone = m_decoder.GetZonePosition();
  const SXJVQAttitude& attitude = m_decoder.GetAttitude();
  int quality = 0;
  // Quality needs time, zone position and velocity in the same report, otherwise it stays 0. With
  // bit 0 of the first flags set, second flags of 0 give 3, 1 gives 4, 3 gives 5 and 7 gives 6.
  // Bit 2 is tested before bit 1, so a report with both gets 6.
  if (time.m_bPresent && zone.m_bPresent && m_decoder.GetVelocity().m_bPresent) {
    if (!(time.m_bFlags1 & 1)) {
      quality = 2;
    } else if (!(time.m_bFlags2 & 1)) {
      quality = 3;
    } else if (time.m_bFlags2 & 4) {
      quality = 6;
    } else if (time.m_bFlags2 & 2) {
      quality = 5;
    } else {
      quality = 4;
    }
  }
  int attitudeMode = attitude.m_bPresent ? AttitudeModeOf(attitude.m_bMode) : 1;
  // A receiver the framework does not count as working, or accuracy figures gone stale, gives
  // no usable fix: no quality, and an attitude from the receiver becomes mode 0 (not usable);
  // a report without one keeps 1.
  const auto noFix = [&quality, &attitudeMode] {
    quality = 0;
    if (attitudeMode != 1) attitudeMode = 0;
  };
  if (!IsDeviceReady()) noFix();
  // Accuracy figures are kept from the last report that had them, with the tick of that report,
  // because not every report needs to carry them.
  if (m_decoder.GetAccuracy().m_bPresent) {
    m_accuracy = m_decoder.GetAccuracy();
    m_dwAccuracyTick = tick;
    m_bAccuracyHeld = true;
  }
  // Two separate age limits apply. The configured one decides whether the error estimates are
  // passed on or replaced by 4095. The fixed one below withdraws the fix itself: figures 2999 ms
  // old still pass, at 3000 ms they do not. Before the first figures arrive, the fixed limit does
  // not apply.
  const bool accuracyFresh = m_bAccuracyHeld && tick - m_dwAccuracyTick <= m_settings.m_dwAccuracyMaxAgeMs;
  if (m_bAccuracyHeld && tick - m_dwAccuracyTick > 2999) noFix();
  if (m_decoder.GetMasterDiagnostics().m_bPresent) m_nLinkLevel = m_decoder.GetMasterDiagnostics().m_nLinkLevel;

  const double bench = m_settings.m_dBenchHeightAdjustment;
  const double heightAdjustment = bench >= kAbsent ? 0.0 : bench;
  // Without quality the position is still delivered, but with status 1 instead of 0, so receivers
  // of it must look at the status.
  CGPSPositionData first(1, quality > 0 ? 0 : 1, tick);
  first.m_dwReceiverTime = m_dwOutputTime;
  first.m_nAttitudeMode = attitudeMode;
  first.m_nLinkLevel = m_nLinkLevel;
  if (time.m_bPresent) {
    first.m_dwGPSTimeOfWeekMs = time.m_dwTimeOfWeekMs;
    first.m_wGPSWeek = time.m_wWeek;
  }
  first.m_nQuality = quality;
  if (zone.m_bPresent) first.m_position = C3DCoord{zone.m_dX, zone.m_dY, zone.m_dHeight + heightAdjustment};
  first.m_wErrorEstimate1 = accuracyFresh ? m_accuracy.m_awValues[0] : 4095;
  first.m_wErrorEstimate2 = accuracyFresh ? m_accuracy.m_awValues[1] : 4095;
  first.m_bPositionFlag = (time.m_bFlags1 & 1) != 0;
  Deliver(first);
  if (m_pCurrentRequest && m_pCurrentRequest->GetType() == eRequestAveragedPosition && zone.m_bPresent) {
    // The sum uses the position with the bench height already added, so PublishAverage must not
    // add it again.
    m_averageSum = C3DCoord{m_averageSum.x + first.m_position.x, m_averageSum.y + first.m_position.y,
                            m_averageSum.z + first.m_position.z};
    ++m_nAverageCount;
    m_lastAveraged = first;
  }
  FillDiagnostics(first, tick);
  if (attitude.m_bPresent && zone.m_bPresent) {
    // The second antenna lies at the attitude's range from the first. Pitch splits the range into
    // a horizontal part h and a height; yaw is in radians and turns from the Y axis towards X. A
    // range of 2 with pitch 0 and yaw of pi/2 adds 2 to X and nothing to Y; with pitch of pi/6, h
    // is about 1.73 and the height grows by 1.
    const double h = std::cos(attitude.m_dPitch) * attitude.m_dRange;
    CGPSPositionData second(2, quality > 0 ? 0 : 1, tick);
    second.m_dwReceiverTime = m_dwOutputTime;
    second.m_nAttitudeMode = attitudeMode;
    second.m_nLinkLevel = m_nLinkLevel;
    second.m_dwGPSTimeOfWeekMs = first.m_dwGPSTimeOfWeekMs;
    second.m_wGPSWeek = first.m_wGPSWeek;
    second.m_nQuality = quality;
    second.m_position = C3DCoord{zone.m_dX + h * std::sin(attitude.m_dYaw), zone.m_dY + h * std::cos(attitude.m_dYaw),
                                 zone.m_dHeight + std::sin(attitude.m_dPitch) * attitude.m_dRange + heightAdjustment};
    second.m_bPositionFlag = (attitude.m_bFlags & 0x40) != 0;
    Deliver(second);
  }
  m_dwOutputTime += kOutputIncrementMs;
  PublishSummaries(quality, attitudeMode, tick);
}

// Sends the status summary and the data link state at their own limited rates, driven by arriving
// reports. The published flags let the first of each go out at once, before there is an earlier
// tick to compare with.
void CGPSSerialDeviceHandler::PublishSummaries(int quality, int attitudeMode, DWORD tick) {
  const SXJVQPositionTime& time = m_decoder.GetPositionTime();
  const SXJVQAttitude& attitude = m_decoder.GetAttitude();
  if (m_decoder.GetPDOP().m_bPresent && time.m_bPresent && (time.m_bFlags1 & 1)) {
    m_bPDOPHeld = true;
    m_dwPDOPTick = tick;
  }
  if (m_hooks.statusSummary && (!m_bSummaryPublished || tick - m_dwSummaryTick >= kStatusSummaryPeriodMs)) {
    const bool two = m_settings.m_bTwoReceivers;
    const bool newPosition = time.m_bPresent && (time.m_bFlags1 & 1);
    const bool pdopRecent = m_bPDOPHeld && tick - m_dwPDOPTick <= kSummaryMaxAgeMs;
    // At least one of the three sources must have something to tell. If none has, the timer is not
    // restarted and the next report tries again.
    if (newPosition || (two && attitude.m_bPresent) || pdopRecent) {
      SGPSReceiverStatusSummary summary;
      // With one receiver both places carry the same value. With two, the second place is
      // overwritten from the attitude record, or with 0 when that is absent; the PDOP values below
      // follow the same pattern.
      if (newPosition) summary.m_abSatellites[0] = summary.m_abSatellites[1] = time.m_bSatellites;
      if (two) summary.m_abSatellites[1] = attitude.m_bPresent ? attitude.m_bSatellites : 0;
      if (pdopRecent) summary.m_awPDOPx10[0] = summary.m_awPDOPx10[1] = m_decoder.GetPDOP().m_awValues[0];
      if (two) summary.m_awPDOPx10[1] = attitude.m_bPresent ? attitude.m_wPDOPx10 : 0;
      if (m_bAccuracyHeld && tick - m_dwAccuracyTick <= kSummaryMaxAgeMs) {
        for (int i = 0; i < 4; ++i) {
          const uint16_t v = m_accuracy.m_awValues[i];
          summary.m_awSensorValues[i] = two && v == kAccuracyNotAvailable ? 4095 : v;
        }
      }
      m_hooks.statusSummary(summary);
      m_bSummaryPublished = true;
      m_dwSummaryTick = tick;
    }
  }
  m_nLastQuality = quality;
  m_nLastAttitudeMode = attitudeMode;
  const bool linkRecord = m_decoder.GetMasterDiagnostics().m_bPresent || m_decoder.GetSlaveDiagnostics().m_bPresent;
  if (m_hooks.dataLink && linkRecord && (!m_bDataLinkPublished || tick - m_dwDataLinkTick >= kDataLinkPeriodMs)) {
    m_hooks.dataLink(m_nLastQuality, m_nLastAttitudeMode);
    m_bDataLinkPublished = true;
    m_dwDataLinkTick = tick;
  }
}

// The position and receiver diagnostics lines from the report's records: the periodic log, and
// the answers of requests 28 and 29.
void CGPSSerialDeviceHandler::FillDiagnostics(const CGPSPositionData& position, DWORD tick) {
  // Does its work only when the periodic log is due or a line request is waiting, which spares the
  // formatting on other reports. A period of 0 turns the log off.
  const LONG request = m_pCurrentRequest ? m_pCurrentRequest->GetType() : 0;
  const bool logDue =
      m_settings.m_dwDiagnosticsPeriodMs != 0 && tick - m_dwDiagnosticsLogTick >= m_settings.m_dwDiagnosticsPeriodMs;
  if (!logDue && request != eRequestPositionLine && request != eRequestDiagnosticsLine) return;

  CGPSPositionDiagnosticsData diagnostics(1, 0, tick);
  CGPSDataLinkDiagnosticsData dataLink(1, 0, tick);
  const SXJVQPositionTime& time = m_decoder.GetPositionTime();
  const SXJVQPDOP& pdop = m_decoder.GetPDOP();
  if (time.m_bPresent) diagnostics.m_bSatellitesUsed = time.m_bSatellites;
  // The PDOP times ten has to fit a byte, so 300, meaning 30.0, is held at 255 instead of wrapping
  // to 44.
  if (pdop.m_bPresent)
    diagnostics.m_bPDOPTimes10 = static_cast<BYTE>(pdop.m_awValues[0] > 255 ? 255 : pdop.m_awValues[0]);
  const SXJVQDiagnostics& master = m_decoder.GetMasterDiagnostics();
  if (master.m_bPresent) {
    const BYTE* b = master.m_abBytes;
    // Bits 7 and 6 become a value from 0 to 3: 0x80 gives 1, 0x40 gives 2 and 0xC0 gives 3.
    diagnostics.m_nL1L2State = ((b[0] & 0x80) ? 1 : 0) | ((b[0] & 0x40) ? 2 : 0);
    dataLink.m_bRSIGood = (b[5] & 0x80) != 0;
    dataLink.m_abLinkValues[0] = b[11];
    dataLink.m_abLinkValues[1] = b[6];
    dataLink.m_abLinkValues[2] = b[7];
    dataLink.m_abLinkValues[3] = b[8];
    diagnostics.m_bLowNibble = b[9];
    diagnostics.m_bHighNibble = b[10];
    diagnostics.m_nDifferentialProcess = b[12] == 1   ? CGPSPositionDiagnosticsData::eDGPS
                                         : b[12] == 2 ? CGPSPositionDiagnosticsData::eRTK
                                                      : CGPSPositionDiagnosticsData::eNone;
    diagnostics.m_bInitialisationCode = b[14];
    diagnostics.m_bInfoBits = b[15];
  }
  const std::string positionLine = gnss_receiver::FormatPositionLine(position, diagnostics);
  // The diagnostics line ends with the record's own three counts (bytes 13 to 15).
  CGPSPositionDiagnosticsData receiver = diagnostics;
  if (master.m_bPresent) receiver.m_bSatellitesUsed = master.m_abBytes[13];
  const std::string diagnosticsLine = gnss_receiver::FormatDiagnosticsLine(receiver, dataLink);
  // If either line is empty nothing is logged and the tick stays, so the next report tries again.
  if (logDue && !positionLine.empty() && !diagnosticsLine.empty()) {
    WriteTraceIfEnabled(kInfo, "%s", diagnosticsLine.c_str());
    WriteTraceIfEnabled(kInfo, "%s", positionLine.c_str());
    m_dwDiagnosticsLogTick = tick;
  }
  // An answer already held stays as it is until IsRequestComplete has sent it.
  if (m_bResponseHeld) return;
  if (request == eRequestPositionLine) {
    // A report without PDOP is passed over for a while in the hope of a fuller line; once the wait
    // since the request's start is over, the line is given without it.
    if (!pdop.m_bPresent && tick - m_dwRequestStart < kPositionLinePDOPWaitMs) return;
    m_strResponse = positionLine;
    m_bResponseHeld = true;
  } else if (request == eRequestDiagnosticsLine) {
    m_strResponse = diagnosticsLine;
    m_bResponseHeld = true;
  }
}

// Both consumers are optional, and the hook is called before the sink.
void CGPSSerialDeviceHandler::Deliver(const CGPSPositionData& position) {
  if (m_hooks.position) m_hooks.position(position);
  if (m_gnssSink) m_gnssSink(position);
}

// Tells consumers of both antennas that there is no position. The output time advances by one
// step, just as for a real report.
void CGPSSerialDeviceHandler::PublishEmptyPosition(DWORD tick) {
  for (int antenna : {1, 2}) {
    CGPSPositionData empty(antenna, eSensorDataError, tick);
    empty.m_dwReceiverTime = m_dwOutputTime;
    Deliver(empty);
  }
  m_dwOutputTime += kOutputIncrementMs;
}

void CGPSSerialDeviceHandler::OnNoDataTimeout(DWORD tick) {
  WriteTraceIfEnabled(kWarning, "CGPSSerialDeviceHandler: No report for %lu ms - positions absent",
                      static_cast<unsigned long>(kNoDataPositionMs));
  PublishEmptyPosition(tick);
}

// Starts from the structure's defaults; a missing registry or section leaves the values that would
// have come from it unchanged.
SGPSSerialSettings ReadGPSSerialSettings(int machineType, const std::string& dataFolder) {
  SGPSSerialSettings settings;
  settings.m_nMachineType = machineType;
  settings.m_strDataFolder = dataFolder;
  CRegistry* registry = GetRegistry();
  if (!registry) return settings;
  if (CKelvorRegKey* common = registry->GetCommonApplicationRegKey())
    settings.m_nBaudRateCode = common->GetByte(regid::CommonApplication::RcvrPortBaudRate);
  if (CKelvorRegKey* gps = registry->GetGPSRegKey()) {
    settings.m_dwAccuracyMaxAgeMs = gps->GetULong(regid::GPS::GPSAccuracyErrorStatsMaxMillisecAge);
    // Seconds up to 2147483647: milliseconds past the 32-bit tick are held at its largest period.
    const LONG seconds = gps->GetLong(regid::GPS::GPSDiagnosticsLoggingFrequencyInSeconds);
    // Multiplied in 64 bits so that large values do not wrap: 3000000 seconds make 3000000000 ms,
    // which is then held at 2147483647. Zero and negative values become 0, which switches the
    // periodic log off.
    const uint64_t ms = seconds > 0 ? static_cast<uint64_t>(seconds) * 1000 : 0;
    settings.m_dwDiagnosticsPeriodMs = static_cast<DWORD>(ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms);
  }
  return settings;
}

CSerialHandlerFactory MakeGPSServerHandlerFactory(std::string host, unsigned short port, SGPSSerialSettings settings,
                                                  SGPSSerialHooks hooks) {
  // The returned function may be called repeatedly, so host and hooks are copied into each handler
  // and the machine type is set in a copy of the settings.
  return [host = std::move(host), port, settings, hooks = std::move(hooks)](int machineType) {
    SGPSSerialSettings forMachine = settings;
    forMachine.m_nMachineType = machineType;
    std::vector<std::unique_ptr<CDeviceHandlerBase>> handlers;
    handlers.push_back(
        std::make_unique<CGPSSerialDeviceHandler>(std::make_unique<CGPSServerPort>(host, port), forMachine, hooks));
    return handlers;
  };
}

CSerialHandlerFactory MakeGPSPlaybackHandlerFactory(std::function<std::string()> recording, SGPSSerialSettings settings,
                                                    SGPSSerialHooks hooks) {
  return [recording = std::move(recording), settings, hooks = std::move(hooks)](int machineType) {
    std::vector<std::unique_ptr<CDeviceHandlerBase>> handlers;
    // The file name is asked for at each call, not when the factory is made, so a later choice of
    // recording is honoured. An empty name or a file that does not load yields an empty list and
    // no handler.
    const std::string file = recording ? recording() : std::string();
    if (file.empty()) return handlers;
    CXJVQPlayer player;
    if (!player.Load(file)) {
      WriteTraceIfEnabled(kError, "CGPSSerialDeviceHandler: Failed to load GPS playback file: %s", file.c_str());
      return handlers;
    }
    WriteTraceIfEnabled(kInfo, "CGPSSerialDeviceHandler: Found GPS playback file: %s", file.c_str());
    SGPSSerialSettings forMachine = settings;
    forMachine.m_nMachineType = machineType;
    handlers.push_back(std::make_unique<CGPSSerialDeviceHandler>(std::make_unique<CGPSPlaybackPort>(std::move(player)),
                                                                 forMachine, hooks));
    return handlers;
  };
}

CSerialHandlerFactory MakeTrainingGPSHandlerFactory(training::CTrainingSteps steps,
                                                    training::CTrainingGeometrySettings geometry,
                                                    SGPSSerialSettings settings, SGPSSerialHooks hooks) {
  return [steps, geometry, settings, hooks = std::move(hooks)](int machineType) {
    SGPSSerialSettings forMachine = settings;
    forMachine.m_nMachineType = machineType;
    // The machine type goes into both the geometry and the handler settings, so that generator and
    // handler work for the same machine.
    training::CTrainingGeometrySettings machineGeometry = geometry;
    machineGeometry.m_nMachineType = machineType;
    auto generator = std::make_unique<training::CPositionGenerator>(steps, machineGeometry);
    std::vector<std::unique_ptr<CDeviceHandlerBase>> handlers;
    handlers.push_back(std::make_unique<CGPSSerialDeviceHandler>(
        std::make_unique<CXJVQGeneratorPort>(std::move(generator)), forMachine, hooks));
    return handlers;
  };
}

}  // namespace extras
