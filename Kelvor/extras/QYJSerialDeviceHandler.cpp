/*
 * Drives a total station over a radio modem: a worker thread cuts the serial bytes into packets,
 * and the handler's periodic step joins them, matches them to the command at the head of a queue
 * and turns measurements into positions. The worker and the handler share the port and the chunk
 * queue, so the worker has to end before either goes. The tracking state steers the rest, since
 * entering a state can queue more commands. Requests queue commands and are answered later, from
 * state and queue. The end holds the settings, the simulated and playback ports, and the factory
 * that joins them.
 */
#include "Kelvor/extras/QYJSerialDeviceHandler.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/handlers/QYJStatusCodes.h"
#include "devices/handlers/QYJTrackingPacket.h"
#include "host/comm/SerialPort.h"
#include "host/file/Path.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"

namespace extras {
namespace {

const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kVerbose{GetDefaultTraceCategory(), eTraceDebug};

// Ends a command on the wire: Write appends it, and the reply matching strips or expects it.
constexpr BYTE kEnd = 0x04;
// Limit for a packet joined from 16-byte chunks: fifteen full chunks give 240 bytes, so a last
// chunk of up to 15 bytes still fits.
constexpr size_t kMaxJoined = 255;
// Added on top of a command's own time-outs, so that a command which merely runs out of attempts
// fails in ProcessCommands before CheckConnection escapes the link.
constexpr DWORD kPhaseMarginMs = 5000;
constexpr DWORD kNotTrackingMs = 1000;
constexpr DWORD kNotTrackingSearchMs = 5000;
constexpr DWORD kRetrackMs = 600000;
constexpr DWORD kStatusQueryGapMs = 3000;
constexpr DWORD kEmptyPositionMs = 180;
constexpr DWORD kInfoMs = 500;
// A full circle is 400 gon, so a right angle of pi/2 radians becomes 100.
constexpr double kGonPerRadian = 200.0 / kPi;
constexpr double kWindowTolerance = 0.01;
constexpr int kBacksightStateTimed = 4;  // the one backsight state that times out

const std::string kRadioOk = std::string("0.6") + char(kEnd);
const std::string kAck = "240\r\n";

// Values from 1e308 up stand for "not known". Sums take them as 0, while decisions ask Known
// first.
double OrZero(double v) { return v >= 1e308 ? 0.0 : v; }
bool Known(double v) { return v < 1e308; }

// An empty first reply makes the command complete as soon as it is sent, and an empty second reply
// makes the first one enough. The time-outs are in milliseconds and start at the send and at the
// first reply.
SQYJSerialCommand Command(std::string text, int attempts, std::string reply1, DWORD timeout1, std::string reply2 = "",
                          DWORD timeout2 = 0) {
  SQYJSerialCommand c;
  c.m_strText = std::move(text);
  c.m_nAttempts = attempts;
  c.m_strReply1 = std::move(reply1);
  c.m_dwTimeout1 = timeout1;
  c.m_strReply2 = std::move(reply2);
  c.m_dwTimeout2 = timeout2;
  return c;
}

// A string shorter than the prefix does not match, and an empty prefix matches everything.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
// Takes its own copy because it drops one closing kEnd before comparing. The suffix must therefore
// be given without that byte.
bool EndsWith(std::string s, const std::string& suffix) {
  if (!s.empty() && s.back() == char(kEnd)) s.pop_back();
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Whether a label reply holds the label (at the start of one of its lines).
bool HasLabel(const std::string& text, const char* label) {
  // The equals sign and the line start keep labels apart: "2" finds "2=" but not the end of "12=".
  const std::string key = std::string(label) + "=";
  if (StartsWith(text, key)) return true;
  return text.find("\n" + key) != std::string::npos;
}

CDeviceHandlerConnectionInfo MakeInfo() {
  return CDeviceHandlerConnectionInfo(8, CSoftwareVersionPair{}, 255, "QYJSerial", 2, false, 0);
}

}  // namespace

// ---- receive thread ------------------------------------------------------------------------------

CQYJSerialWorker::CQYJSerialWorker(CGPSBytePort& port, training::CTrainingModeQueue<SQYJChunk>& chunks)
    : CWorkerThread(nullptr), m_port(port), m_chunks(chunks), m_packetizer(kWarning, kInfo) {
  // Auto-reset and initially unset: one waiting thread is released per signal, and the event falls
  // back by itself.
  m_hDataEvent = CreateEvent(nullptr, FALSE, FALSE, "IOManager_DeviceDataReceived");
  if (!m_hDataEvent) WriteTraceIfEnabled(kError, "Failed to create device data received event.");
}

CQYJSerialWorker::~CQYJSerialWorker() {
  // The thread uses the members of this class, so it has to be over before the event is closed and
  // the members are destroyed.
  EndThreadBeforeDestruction();
  if (m_hDataEvent) CloseHandle(m_hDataEvent);
}

// Does one read and returns the number of bytes taken from the port, whether or not they completed
// a packet. An incomplete packet stays in the packetizer until a later read brings the rest.
size_t CQYJSerialWorker::ReadOnce() {
  if (!m_port.IsOpen()) return 0;
  BYTE buffer[kReadChunk];
  const size_t n = m_port.Read(buffer, sizeof buffer);
  if (n == 0) return 0;
  {
    const std::string text(reinterpret_cast<const char*>(buffer), n);
    WriteTraceIfEnabled(kVerbose, "QYJC recv: %.03f %s", GetCurrentTickCount() / 1000.0, text.c_str());
  }
  m_packetizer.Write(buffer, n);
  BYTE packet[CQYJPacketizer::kPacketCapacity];
  bool added = false;
  // One read can complete several packets, so the packetizer is asked until it has none left.
  for (int length; (length = m_packetizer.NextPacket(packet, sizeof packet, true)) > 0;) {
    const DWORD tick = GetCurrentTickCount();
    // Rounds up to 16-byte pieces: a packet of 40 bytes gives (40 + 15) / 16 = 3 chunks of 16, 16
    // and 8 bytes, with 2, 1 and 0 chunks to come. The count of 0 tells ProcessReceivedData that
    // the packet is whole.
    const int chunks = (length + 15) / 16;
    for (int i = 0; i < chunks; ++i) {
      SQYJChunk chunk;
      chunk.m_bLength = static_cast<BYTE>(std::min(16, length - i * 16));
      std::memcpy(chunk.m_abBytes, packet + i * 16, chunk.m_bLength);
      chunk.m_bChunksToCome = static_cast<BYTE>(chunks - 1 - i);
      chunk.m_dwTick = tick;
      if (!m_chunks.Add(chunk)) break;
      added = true;
    }
  }
  // Signalled once per read, after the chunks are queued, so a woken reader finds them there.
  if (added && m_hDataEvent) SetEvent(m_hDataEvent);
  return n;
}

DWORD CQYJSerialWorker::ThreadFunction() {
  while (!IsStopRequested()) {
    // The wait on the stop event doubles as the polling pause: 2 ms with an open port, 100 ms with
    // a closed one. A stop request ends the pause at once.
    if (WaitForSingleObject(GetStopEvent(), m_port.IsOpen() ? 2 : 100) == WAIT_OBJECT_0) break;
    ReadOnce();
  }
  return 0;
}

// ---- handler --------------------------------------------------------------------------------------

CQYJSerialDeviceHandler::CQYJSerialDeviceHandler(std::unique_ptr<CGPSBytePort> port, const SQYJSerialSettings& settings,
                                                 SQYJSerialHooks hooks, bool startWorker)
    : CDeviceHandlerDEPRECATED(0, MakeInfo()),
      m_pPort(std::move(port)),
      m_chunks(training::kTrainingChunkQueueEntries),
      m_settings(settings),
      m_hooks(std::move(hooks)),
      m_info(GetCurrentTickCount()),
      m_dwPhaseDeadline(GetCurrentTickCount()),
      m_dwLastValidTick(GetCurrentTickCount()),
      m_dwLastPositionTick(GetCurrentTickCount()),
      m_dwLastTrackCommandTick(GetCurrentTickCount()),
      m_dwLastStatusQueryTick(GetCurrentTickCount()),
      m_dwLastInfoTick(GetCurrentTickCount()) {
  // SendSearchWindow compares a new window with both of these, so they must be set before the
  // first command is queued. The last sent window comes from the settings and thus outlives a
  // restart.
  m_current = m_settings.m_full;
  m_lastSent = m_settings.m_last;
  if (m_pPort) {
    // The worker is built even when its thread is not to run; m_bWorkerStarted records whether
    // there is a thread for the destructor to end.
    m_pWorker = std::make_unique<CQYJSerialWorker>(*m_pPort, m_chunks);
    if (startWorker) {
      m_bWorkerStarted = m_pWorker->Start();
      if (!m_bWorkerStarted) WriteTraceIfEnabled(kError, "Unable to start QYJSerialWorker thread");
    }
  }
  // Recording always starts off.
  if (m_hooks.recordingOff) m_hooks.recordingOff();
  if (IsSimulated()) {
    // The simulated station answers no identification and reports no search window, which mark
    // a real instrument connected: it counts as present from the start.
    m_connectionInfo.m_bAssumedPresent = true;
    m_info.m_station.m_dX = 100;
    m_info.m_station.m_dY = 100;
    m_info.m_station.m_dZ = 0;
    m_nPhase = 0;
    m_nRadioState = eQYJRadioNotConfigured;
  }
}

CQYJSerialDeviceHandler::~CQYJSerialDeviceHandler() {
  // Simulated runs must not overwrite the window stored for the real instrument.
  if (m_settings.m_nSimulationMode == 0 && m_hooks.lastWindow) m_hooks.lastWindow(m_lastSent);
  if (m_pWorker && m_bWorkerStarted) {
    if (m_pWorker->Die(kWorkerDieMs)) {
      WriteTraceIfEnabled(kInfo, "QYJSerialWorker Thread destroyed");
    } else {
      WriteTraceIfEnabled(kWarning, "QYJSerialWorker Thread timed out on Die() request.");
      // The thread still uses the port and the chunk queue: its port calls fail from now on, and
      // it is waited for before either goes.
      if (m_pPort) m_pPort->Unblock();
      m_pWorker->EndThreadBeforeDestruction();
    }
  }
  // The worker holds references to the port and the chunk queue, so it goes first and the port
  // after it.
  m_pWorker.reset();
  if (m_pPort && m_pPort->IsOpen()) m_pPort->PurgeReceive();
  m_pPort.reset();
  m_pRecord.reset();
}

// ---- recording ------------------------------------------------------------------------------------

void CQYJSerialDeviceHandler::SwitchRecordingOff() {
  m_pRecord.reset();
  if (m_hooks.recordingOff) m_hooks.recordingOff();
}

// Does nothing unless a record file is open. A packet of 5 bytes at tick 0x00012345 starts with 45
// 23 01 00 05 00. The first failed write closes the file and clears the recording setting through
// the hook, so the error is not repeated for later packets.
void CQYJSerialDeviceHandler::Record(const BYTE* bytes, size_t length, DWORD tick) {
  if (!m_pRecord) return;
  // A record: the tick (32 bits) and the length (16 bits), little-endian, then the bytes.
  const BYTE head[6] = {static_cast<BYTE>(tick),       static_cast<BYTE>(tick >> 8), static_cast<BYTE>(tick >> 16),
                        static_cast<BYTE>(tick >> 24), static_cast<BYTE>(length),    static_cast<BYTE>(length >> 8)};
  if (std::fwrite(head, 1, sizeof head, m_pRecord.get()) != sizeof head ||
      std::fwrite(bytes, 1, length, m_pRecord.get()) != length) {
    WriteTraceIfEnabled(kError, "QYJ record file write failed");
    SwitchRecordingOff();
  }
}

std::vector<std::string> CQYJSerialDeviceHandler::QueuedCommands() const {
  std::vector<std::string> texts;
  for (const auto& c : m_queue) texts.push_back(c.m_strText);
  return texts;
}

// Sets the values that QueueAim and SendSearchWindow work from, without a measurement having
// arrived.
void CQYJSerialDeviceHandler::SetLastMeasurementForTesting(double horizontal, double zenith, double distance) {
  m_dHorizontal = horizontal;
  m_dZenith = zenith;
  m_dDistance = distance;
}

// ---- commands -------------------------------------------------------------------------------------

void CQYJSerialDeviceHandler::QueueStartUp(DWORD) {
  // Cleared first, so that neither SetTrackingState nor OnHandleRequest queues the same start-up a
  // second time.
  m_bStartPending = false;
  m_bStartUpRun = true;
  // Makes the next parameter reply that carries a search window report the version and start the
  // search, once per start-up.
  m_bStartUpConnected = true;
  if (m_nRadioState == eQYJRadioNotConfigured) {
    SQYJSerialCommand escape = Command("+++", 1, "0.6", 1000);
    escape.m_bEscape = true;
    Queue(escape);
    Queue(Command("ATS3=4\r", 2, kRadioOk, 1000));
    Queue(Command("ATS51=1", 2, kRadioOk, 1000));
    Queue(Command("ATS52=1", 2, kRadioOk, 1000));
    Queue(Command("AT$$SYS=22", 2, kRadioOk, 1000));
    Queue(Command("ATS48=1", 2, kRadioOk, 1000));
    char network[32];
    std::snprintf(network, sizeof network, "AT$$C%d", m_settings.m_nNetworkNumber);
    Queue(Command(network, 2, kRadioOk, 1000));
    QueueHangUp(5000);
    Queue(Command("AT$$RATK5", 2, kRadioOk, 3000));
    // Its completion marks the radio as configured in CompleteHead, so a later start-up takes the
    // shorter branch.
    Queue(Command("ATD1", 2, std::string("1.6") + char(kEnd), 3000));
    Queue(Command("PV,17=4", 2, kAck + char(kEnd), 5000));
  } else if (m_nRadioState == eQYJRadioConfigured) {
    Queue(Command("PV,20=0", 1, "0\r\n", 5000, kAck, 10000));
  }
  Queue(Command("RG,201", 1, "201=", 3000));
  // This reply is matched at its end, not its start, because the compensator code comes before the
  // acknowledgement.
  Queue(Command("PV,20=4", 2, "\r\n240\r\n" + std::string(1, char(kEnd)), 3000));
  Queue(Command("PV,8=2", 2, kAck, 3000));
  Queue(Command("PV,1=0", 2, "0\r\n", 3000, kAck, 5000));
  Queue(Command("PV,15=G", 2, kAck, 3000));
}

// While this command heads the queue, measurements are dropped and SetTrackingState holds back
// most changes from the None state. Packets still on their way thus cannot undo a stop.
void CQYJSerialDeviceHandler::QueueStop() {
  SQYJSerialCommand stop = Command("PV,0", 3, kAck, 3000);
  stop.m_bStop = true;
  Queue(stop);
}

// Points the instrument at the last measured direction. Angles of pi/2 give "PV,7=100.00#100.00";
// an angle not yet measured is sent as 0.00.
void CQYJSerialDeviceHandler::QueueAim() {
  char text[64];
  std::snprintf(text, sizeof text, "PV,7=%.2f#%.2f", OrZero(m_dHorizontal) * kGonPerRadian,
                OrZero(m_dZenith) * kGonPerRadian);
  Queue(Command(text, 2, "0\r\n", 3000, kAck, 15000));
}

void CQYJSerialDeviceHandler::QueueStartTracking() {
  char text[32];
  std::snprintf(text, sizeof text, "PV,30=%.0f#CD", kMeasurementRate);
  Queue(Command(text, 2, kAck, 15000));
}

void CQYJSerialDeviceHandler::QueueStatusQuery() { Queue(Command("RG,13", 2, "13=", 3000)); }

void CQYJSerialDeviceHandler::QueueHangUp(DWORD timeout) { Queue(Command("ATH", 2, kRadioOk, timeout)); }

// Starts over on the radio link: waiting commands are dropped, since they count on a link that no
// longer answers. The phase returns to 6 when CompleteHead sees the short escape reply.
void CQYJSerialDeviceHandler::QueueEscape(DWORD tick) {
  m_queue.clear();
  SQYJSerialCommand escape = Command("+++", 1, "0.6", 1000);
  escape.m_bEscape = true;
  Queue(escape);
  m_nPhase = 1;
  m_dwPhaseDeadline = tick + kPhaseMarginMs;
}

// Returns false without an open port. ProcessCommands does not look at the result: a command that
// could not be written gets no reply and ends through its time-out.
bool CQYJSerialDeviceHandler::Write(const std::string& text) {
  if (!m_pPort || !m_pPort->IsOpen()) return false;
  std::string bytes = text;
  bytes.push_back(char(kEnd));
  size_t written = 0;
  WriteTraceIfEnabled(kVerbose, "QYJC sent: %s", text.c_str());
  return m_pPort->Write(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &written);
}

// Most replies must begin with the expected text. The escape and two instrument commands are
// exceptions, because their answer can be framed or have other text ahead of it.
bool CQYJSerialDeviceHandler::MatchesReply1(const SQYJSerialCommand& c, const std::string& reply) const {
  if (StartsWith(reply, c.m_strReply1)) return true;
  // The radio may answer the escape with its framed ident packet.
  if (c.m_bEscape && reply.size() > 2 && static_cast<BYTE>(reply[0]) == 0x02 && static_cast<BYTE>(reply[2]) == 0x6E)
    return true;
  if (c.m_strText == "PV,20=4") {
    // Drops the closing kEnd from the expected text, as EndsWith drops it from the reply;
    // otherwise the two would not meet.
    const std::string expected = c.m_strReply1.substr(0, c.m_strReply1.size() - 1);
    return EndsWith(reply, expected);
  }
  if (c.m_strText == "PV,17=4") return reply.find(kAck) != std::string::npos;
  return false;
}

// The search command also accepts its result at the end of a reply, so status lines may come
// before it in the same packet.
bool CQYJSerialDeviceHandler::MatchesReply2(const SQYJSerialCommand& c, const std::string& reply) const {
  if (StartsWith(reply, c.m_strReply2)) return true;
  return c.m_strText == "PV,13=#1" && EndsWith(reply, c.m_strReply2);
}

// Moves the command at the head by at most one step. It is called with a reply from HandleText and
// with null from CheckConnection, which drives sending and time-outs. CompleteHead and FailHead
// remove the head, so c must not be used after either of them.
void CQYJSerialDeviceHandler::ProcessCommands(DWORD tick, const std::string* reply) {
  if (m_queue.empty()) return;
  SQYJSerialCommand& c = m_queue.front();
  // Runs once per command, when it reaches the head; its delay counts from here and not from when
  // it was queued.
  if (!c.m_bHead) {
    c.m_bHead = true;
    c.m_dwSince = tick;
    m_nInstrumentStatus = 0;
    // Leaves room for one attempt more than allowed, plus the margin. Two attempts of 1000 ms
    // without delay give 1000 * 3 + 5000 = 8000 ms from now.
    m_dwPhaseDeadline = (c.m_dwTimeout1 + c.m_dwDelay) * static_cast<DWORD>(c.m_nAttempts + 1) + tick + kPhaseMarginMs;
    if (c.m_strText == "PV,20=4") m_bReplyFlag = false;
  }
  // The simulation modes have no radio to answer.
  if (IsSimulated()) {
    // An empty reply completes the command, so a simulated queue empties by one command per call.
    CompleteHead(tick, "");
    return;
  }
  switch (c.m_nStatus) {
    case SQYJSerialCommand::eWaitDelay:
      // The unsigned difference stays right when the tick counter wraps. The delay applies to the
      // first send; repeats go straight to eSending.
      if (tick - c.m_dwSince < c.m_dwDelay) return;
      c.m_nStatus = SQYJSerialCommand::eSending;
      [[fallthrough]];
    case SQYJSerialCommand::eSending:
      Write(c.m_strText);
      ++c.m_nSent;
      if (c.m_strReply1.empty()) {
        CompleteHead(tick, "");
        return;
      }
      c.m_nStatus = SQYJSerialCommand::eWaitReply1;
      c.m_dwDeadline = tick + c.m_dwTimeout1;
      return;
    case SQYJSerialCommand::eWaitReply1:
      // A reply that does not match is no error, since measurements and status lines arrive in
      // between. It falls through to the time-out check below.
      if (reply && MatchesReply1(c, *reply)) {
        if (c.m_strReply2.empty()) {
          CompleteHead(tick, *reply);
        } else {
          // The second reply has to come in a later packet, as this one is not tested against it.
          c.m_nStatus = SQYJSerialCommand::eWaitReply2;
          c.m_dwDeadline = tick + c.m_dwTimeout2;
        }
        return;
      }
      break;
    case SQYJSerialCommand::eWaitReply2:
      if (reply && MatchesReply2(c, *reply)) {
        CompleteHead(tick, *reply);
        return;
      }
      break;
    default: return;
  }
  // The signed difference survives the wrap of the counter: tick 0xFFFFFFF0 against deadline 0x10
  // gives -32, so the wait goes on.
  if (static_cast<LONG>(tick - c.m_dwDeadline) < 0) return;
  // A missing second reply also leads back to sending the whole command. With two attempts it is
  // sent, times out, is sent again, and fails at the next time-out.
  if (c.m_nSent < c.m_nAttempts) {
    c.m_nStatus = SQYJSerialCommand::eSending;
    // Sends at once instead of waiting for the next periodic step. The nested call goes no deeper,
    // because eSending returns after the write.
    ProcessCommands(tick, nullptr);
  } else {
    FailHead(tick);
  }
}

void CQYJSerialDeviceHandler::CompleteHead(DWORD tick, const std::string& reply) {
  // Copied before the pop, which destroys the entry. The pop comes before the state change below,
  // because that may queue new commands.
  const SQYJSerialCommand done = m_queue.front();
  m_queue.pop_front();
  std::string shown = reply;
  if (!shown.empty() && shown.back() == char(kEnd)) shown.pop_back();
  WriteTraceIfEnabled(kInfo, "Command completed OK: response=%s", shown.c_str());
  // Restarts the ten-minute repeat in CheckConnection. The prefix includes the rate that
  // QueueStartTracking prints from kMeasurementRate, so the two have to be changed together.
  if (StartsWith(done.m_strText, "PV,30=6#")) m_dwLastTrackCommandTick = tick;
  // "0.6" and the closing byte make 4 characters. The framed ident packet also completes the
  // escape but does not move the phase to 6.
  if (done.m_bEscape && reply.size() == 4 && StartsWith(reply, "0.6")) {
    // Set before SetTrackingState, which queues a pending start-up only in phase 6.
    m_nPhase = 6;
    m_dwPhaseDeadline = tick + kPhaseMarginMs;
    SetTrackingState(eQYJStateReadyToStartQYJ, tick);
  }
  if (done.m_strText == "ATD1") m_nRadioState = eQYJRadioConfigured;
}

// Drops the entire queue, because later commands build on the failed one. In phase 6 the machine's
// own radio has answered, so the fault is put down to the instrument's radio; in other phases it
// is put down to the machine's.
void CQYJSerialDeviceHandler::FailHead(DWORD tick) {
  const SQYJSerialCommand failed = m_queue.front();
  m_queue.clear();
  WriteTraceIfEnabled(kWarning, "QYJ command %s failed", failed.m_strText.c_str());
  m_bReplyFlag = false;
  m_nRadioState = eQYJRadioFailed;
  SetTrackingState(m_nPhase == 6 ? eQYJStateNoQYJRadio : eQYJStateNoMachineRadio, tick);
  StartManualRestart();
}

// ---- states and windows ---------------------------------------------------------------------------

void CQYJSerialDeviceHandler::SetTrackingState(int state, DWORD tick) {
  // In simulation modes 1 and 3 no state is taken until a start-up has been queued.
  if ((m_settings.m_nSimulationMode == 1 || m_settings.m_nSimulationMode == 3) && !m_bStartUpRun) return;
  // A request has just set None and its stop is still unanswered, so late packets must not bring
  // an old state back. A lost machine radio still gets through.
  if (m_nState == eQYJStateNone && IsHead("PV,0") && state != eQYJStateNoMachineRadio) return;
  // Being ready must not hide that the instrument's radio is missing.
  if (state == eQYJStateReadyToStartQYJ && m_nState == eQYJStateNoQYJRadio) return;
  m_nState = state;
  m_info.m_nState = state;
  m_info.m_dwStateTick = tick;
  if (m_bStartPending && m_nPhase == 6) QueueStartUp(tick);
  if (state == eQYJStateUnknown) m_bReplyFlag = false;
  // Without the auto-search setting the search runs by itself only until the first lock.
  if (state == eQYJStateAutoSearch && (m_settings.m_bAutoSearch || !m_bLockSeen)) {
    // The order is stop, window, status, search, tracking: the window has to be in place before
    // the search that uses it.
    QueueStop();
    SendSearchWindow(0, tick);
    if (!m_bStatusQueried || tick - m_dwLastStatusQueryTick > kRetrackMs) QueueStatusQuery();
    // Answers twice: an early acknowledgement within 3 s, then the search result, which may take
    // up to ten minutes.
    Queue(Command("PV,13=#1", 2, "0\r\n", 3000, "159\r\n240\r\n", 600000));
    QueueStartTracking();
  }
}

// Picks the window for the next search: one reported by the instrument, a small one around the
// last point, or the full one. Type 0 is the automatic search, 1 a search around the last point
// and 2 forces the full window unless a differing reported window is waiting.
void CQYJSerialDeviceHandler::SendSearchWindow(int type, DWORD tick) {
  const CQYJSearchWindow previous = m_current;
  const CQYJSearchWindow& full = m_settings.m_full;
  // The reported window counts as the instrument's own only if it differs from both the current
  // and the full window; otherwise it merely echoes one that is already known here.
  if (m_bReportedPending && !m_reported.IsEqualWithin(m_current, kWindowTolerance) &&
      !m_reported.IsEqualWithin(full, kWindowTolerance)) {
    // The instrument holds a window of its own: that becomes the full window.
    m_settings.m_full = m_reported;
    m_current = m_reported;
    m_bReportedPending = false;
    if (m_settings.m_nSimulationMode == 0 && m_hooks.fullWindow) m_hooks.fullWindow(m_settings.m_full);
  } else {
    m_bReportedPending = false;
    const bool recentLock = m_bLockSeen && tick - m_dwLockTick <= m_settings.m_dwModifiedWindowTimeoutMs;
    CQYJSearchWindow modified;
    // The small window needs a known distance of more than an eighth of the window width: a width
    // of 20 asks for more than 2.5. Type 0 also needs a recent lock or the full window as the
    // current one, so after a small window without a recent lock the search widens to the full
    // one. MakeModified comes last because it fills the window and may still refuse.
    const bool canModify = type != 2 && Known(m_dDistance) && m_dDistance * 8 > m_settings.m_dWindowWidth &&
                           (recentLock || m_current.IsEqualWithin(full, kWindowTolerance) || type == 1) &&
                           modified.MakeModified(m_dHorizontal, m_dZenith, m_dDistance, m_settings.m_dWindowWidth,
                                                 m_settings.m_dWindowHeight);
    if (canModify) {
      m_current = modified;
    } else {
      if (type != 2) {
        WriteTraceIfEnabled(kInfo, "Using FullSearchWindow,SD,%g,width,%g,tracktime,%d,now,%d,timeout,%d,WindowType,%d",
                            m_dDistance, m_settings.m_dWindowWidth, static_cast<int>(m_dwLockTick),
                            static_cast<int>(tick), static_cast<int>(m_settings.m_dwModifiedWindowTimeoutMs), type);
      }
      m_current = full;
    }
  }
  // The command text prints gon, so these values are renewed from the radians of whichever window
  // was chosen.
  m_current.RadiansToGon();
  // Saves a command if nothing changed. Both tests are needed: the current window starts as the
  // full one without having been sent, while the last sent one may come from an earlier run.
  if (m_current.IsEqualWithin(previous, kWindowTolerance) && m_current.IsEqualWithin(m_lastSent, kWindowTolerance))
    return;
  char text[96];
  std::snprintf(text, sizeof text, "PV,15=L%.2fR%.2fT%.2fB%.2f", m_current.m_dLeftGon, m_current.m_dRightGon,
                m_current.m_dTopGon, m_current.m_dBottomGon);
  Queue(Command(text, 2, kAck, 5000));
  m_lastSent = m_current;
}

// ---- received packets -----------------------------------------------------------------------------

void CQYJSerialDeviceHandler::ProcessReceivedData(DWORD tick) {
  SQYJChunk chunk;
  while (m_chunks.Get(chunk)) {
    // A packet of 255 bytes still fits (240 + 15); one of 256 fails on its sixteenth chunk.
    if (m_strJoined.size() + chunk.m_bLength > kMaxJoined) {
      WriteTraceIfEnabled(kWarning, "QYJ HandleNewDataReceived buffer overflow!");
      m_strJoined.clear();
      continue;
    }
    m_strJoined.append(reinterpret_cast<const char*>(chunk.m_abBytes), chunk.m_bLength);
    if (chunk.m_bChunksToCome != 0) continue;
    const std::string packet = std::move(m_strJoined);
    // A moved-from string has no promised content, so it is emptied explicitly before the next
    // packet is joined. This also comes before HandlePacket, which then starts with no leftovers
    // here.
    m_strJoined.clear();
    HandlePacket(reinterpret_cast<const BYTE*>(packet.data()), static_cast<int>(packet.size()), tick);
  }
}

void CQYJSerialDeviceHandler::HandlePacket(const BYTE* bytes, int length, DWORD tick) {
  if (length <= 0) return;
  // Recorded before it is looked at, so the file also holds packets that the code below ignores.
  Record(bytes, static_cast<size_t>(length), tick);
  NoteDataReceived(tick);
  // Relies on the order of the state values: past the search, each packet shows the link is alive
  // and pushes the escape back. In earlier states just the command sequence moves this deadline.
  if (m_nState > eQYJStateAutoSearch) m_dwPhaseDeadline = tick + kPhaseMarginMs;
  // Both the lead byte and the exact length must fit; anything else is treated as text.
  if (bytes[0] == 0x80 && length == CQYJTrackingPacket::kLength) {
    HandleMeasurement(bytes, length, tick);
    return;
  }
  HandleText(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)), tick);
}

// First offers the reply to the waiting command, then reads it for its content, so one packet can
// complete a command and still bring parameters or status codes.
void CQYJSerialDeviceHandler::HandleText(const std::string& reply, DWORD tick) {
  // Codes 0 and 1 answer the compensator command, which this reply may complete.
  m_bCompensatorReply = IsHead("PV,20=4");
  ProcessCommands(tick, &reply);
  std::string text = reply;
  if (!text.empty() && text.back() == char(kEnd)) text.pop_back();

  if (text.find("V,10=1") != std::string::npos) {
    m_nInstrumentStatus = 8;
    SetTrackingState(eQYJStateQYJBatteryLow, tick);
  }
  // Text with an equals sign holds labelled values and is not searched for status codes, so the
  // function returns at the end of this block.
  if (text.find('=') != std::string::npos) {
    if (HasLabel(text, "2")) m_strIdentReply = reply;
    // The tick limits how often the status is asked for and keeps CheckConnection from repeating
    // the tracking command right after an answer.
    if (HasLabel(text, "13")) {
      m_dwLastStatusQueryTick = tick;
      m_bStatusQueried = true;
    }
    if (m_params.Parse(text, "QYJ") > 0) {
      m_bReplyFlag = true;
      m_info.m_station.m_strId = m_params.m_strStationId;
      m_info.m_station.m_dInstrumentHeight = m_params.m_dInstrumentHeight;
      m_info.m_station.m_dY = m_params.m_dStationY;
      m_info.m_station.m_dX = m_params.m_dStationX;
      m_info.m_station.m_dZ = m_params.m_dStationZ;
      m_info.m_station.m_dScaleFactor = m_params.m_dScale;
      m_info.m_strReferenceId = m_params.m_strReferenceId;
      m_info.m_dWord11 = m_params.m_dWord11;
      m_info.m_dWord21 = m_params.m_adAngles[0];
      m_info.m_station.m_dWord190 = m_params.m_adAngles[1];
      m_info.m_station.m_dWord191 = m_params.m_adAngles[2];
      m_info.m_dWord192 = m_params.m_adAngles[3];
      m_info.m_dWord193 = m_params.m_adAngles[4];
      if (m_params.HasWindow()) {
        m_reported = m_params.m_window;
        // Set before the search state is entered below, as SendSearchWindow runs inside that call
        // and looks at the reported window.
        m_bReportedPending = true;
        if (m_bStartUpConnected) {
          // Cleared first, so that later parameter replies do not start another search.
          m_bStartUpConnected = false;
          const CQYJInstrumentVersion& v = m_params.m_version;
          // Without a minor number the version counts as not read and an empty one is passed on.
          const bool versionRead = v.m_bMinor != CQYJInstrumentVersion::kUnknownMinor;
          OnSoftwareVersionsReceived(
              CSoftwareVersionPair{
                  versionRead ? CSoftwareVersion(CSoftwareVersion::kNoBuild, static_cast<BYTE>(v.m_uMajor), v.m_bMinor)
                              : CSoftwareVersion(),
                  CSoftwareVersion()},
              tick, true);
          SetTrackingState(eQYJStateAutoSearch, tick);
        }
      }
    }
    return;
  }

  CQYJStatusLine lines[8];
  const int count = ParseQYJStatusLines(text, lines, 8);
  for (int i = 0; i < count; ++i) {
    if (lines[i].m_bRadio) {
      if (ReportRadioStatus(lines[i].m_nCode) == EQYJStatusReaction::eRadioOff)
        SetTrackingState(eQYJStateNoQYJRadio, tick);
    } else {
      HandleInstrumentStatus(lines[i].m_nCode, tick);
    }
  }
}

// Turns a status code into a state change. The reaction comes from ReportInstrumentStatus; what is
// decided here depends on the request that is running.
void CQYJSerialDeviceHandler::HandleInstrumentStatus(int code, DWORD tick) {
  const bool compensatorCommand = m_bCompensatorReply;
  // Codes 0 and 1 only mean the compensator as the answer to its command.
  if (code == 0 && !compensatorCommand) return;
  if (IsRememberedInstrumentStatus(code)) m_nInstrumentStatus = code;
  switch (ReportInstrumentStatus(code, compensatorCommand)) {
    case EQYJStatusReaction::eCompensatorOff: m_nCompensator = 1; break;
    case EQYJStatusReaction::eCompensatorOn: m_nCompensator = 2; break;
    case EQYJStatusReaction::eCompensatorOutOfRange: CompensatorFault(tick); break;
    case EQYJStatusReaction::eBatteryLow: SetTrackingState(eQYJStateQYJBatteryLow, tick); break;
    case EQYJStatusReaction::eTargetNotFound:
      // A request that is searching needs the failure as its result. During a start, or with no
      // request, the search is begun again instead.
      if (m_pCurrentRequest && RequestKind() != eRequestStart) {
        WriteTraceIfEnabled(kInfo, "m_pRequest %d, eQYJStateTargetNotFound", static_cast<int>(RequestKind()));
        SetTrackingState(eQYJStateTargetNotFound, tick);
      } else {
        WriteTraceIfEnabled(kInfo, "eQYJStateAutoSearch");
        SetTrackingState(eQYJStateAutoSearch, tick);
      }
      break;
    case EQYJStatusReaction::eTargetLockedOn:
      m_bLockSeen = true;
      // SendSearchWindow measures the age of the lock from this tick to decide whether a small
      // window is still worth trying.
      m_dwLockTick = tick;
      break;
    case EQYJStatusReaction::eTargetLost: SetTrackingState(eQYJStateAutoSearch, tick); break;
    default: break;
  }
}

// Acts on the first fault and ignores repeats, since each tilted measurement ends up here. The
// value 3 stays until a compensator reply sets 1 or 2.
void CQYJSerialDeviceHandler::CompensatorFault(DWORD tick) {
  if (m_nCompensator == 3) return;
  SetTrackingState(eQYJStateReadyToStartQYJ, tick);
  m_nCompensator = 3;
  if (m_nRadioState != eQYJRadioConfigured) {
    QueueHangUp(1000);
    Queue(Command("ATK4", 2, kRadioOk, 1000));
  }
}

// Leaves the tracking states after more than 1000 ms without a valid measurement; other states are
// not touched. A running request gets the loss as its state, otherwise a new search begins.
void CQYJSerialDeviceHandler::NotTracking(DWORD tick, const char* format, int status) {
  if (m_nState == eQYJStateTrackingOK || m_nState == eQYJStateBench) {
    if (tick - m_dwLastValidTick <= kNotTrackingMs) return;
    WriteTraceIfEnabled(kInfo, format, status, static_cast<int>(tick), static_cast<int>(m_dwLastValidTick));
    if (m_pCurrentRequest) {
      WriteTraceIfEnabled(kInfo, "m_pRequest %d, eQYJStateTargetNotTracking", static_cast<int>(RequestKind()));
      SetTrackingState(eQYJStateTargetNotTracking, tick);
    } else {
      WriteTraceIfEnabled(kInfo, "eQYJStateAutoSearch");
      SetTrackingState(eQYJStateAutoSearch, tick);
    }
  }
}

void CQYJSerialDeviceHandler::HandleMeasurement(const BYTE* bytes, int length, DWORD tick) {
  // Measurements that arrive while a stop is unanswered belong to the tracking being ended.
  if (!IsDeviceReady() || IsHead("PV,0")) return;
  CQYJTrackingPacket packet;
  if (packet.Decode(bytes, length, kWarning) != EQYJTrackingPacket::eDecoded) return;
  m_info.m_dwStatus = static_cast<DWORD>(packet.m_nStatus);
  // A tilted instrument gives angles that cannot be used, so this comes before the validity test.
  if (packet.m_nStatus & CQYJTrackingPacket::kNotLevel) {
    WriteTraceIfEnabled(kVerbose, "QYJ status,0x%02x", packet.m_nStatus);
    CompensatorFault(tick);
    return;
  }
  if (packet.IsValidMeasurement()) {
    // A gap of more than 180 ms between valid measurements counts as one miss, however long it is.
    // The first measurement has nothing to be compared with.
    if (m_bValidSeen && tick - m_dwLastValidTick > 180) {
      ++m_nMissed;
      WriteTraceIfEnabled(kVerbose, "QYJ missed pkt %d (%d)", static_cast<int>(tick - m_dwLastValidTick), m_nMissed);
    }
    m_bValidSeen = true;
    m_dwLastValidTick = tick;
    m_dHorizontal = packet.m_dHorizontal;
    m_dZenith = packet.m_dZenith;
    m_dDistance = packet.m_dDistance;
    m_info.m_dHorizontal = m_dHorizontal;
    m_info.m_dZenith = m_dZenith;
    m_info.m_dDistance = m_dDistance;

    const double scale = m_info.m_station.m_dScaleFactor;
    // The scale applies to the measured distance and not to the prism constant: 100 with scale
    // 1.001 and constant 0.05 gives 100.15. An unknown scale leaves the distance as it is.
    const double s = (Known(scale) ? m_dDistance * scale : m_dDistance) + OrZero(m_info.m_station.m_dPrismConstant);
    double h = 0;
    double v = 0;
    QYJSlopeToLevel(m_dZenith, s, h, v);
    const double bench = OrZero(m_settings.m_dBenchHeightAdjustment);
    // The horizontal angle counts from the Y axis towards X, hence sine for X and cosine for Y.
    // From a station at 100, 100 an angle of pi/2 and a level distance of 50 lead to X 150, Y 100.
    m_info.m_dTargetX = OrZero(m_info.m_station.m_dX) + h * std::sin(m_dHorizontal);
    m_info.m_dTargetY = OrZero(m_info.m_station.m_dY) + h * std::cos(m_dHorizontal);
    m_info.m_dTargetZ = OrZero(m_info.m_station.m_dZ) + OrZero(m_info.m_station.m_dInstrumentHeight) + bench + v;
    // With neither an instrument height nor a bench adjustment the target height has no base,
    // which the bench state tells the receivers.
    const bool benchCondition = m_settings.m_nSimulationMode != 1 && m_settings.m_nSimulationMode != 3 &&
                                !Known(m_info.m_station.m_dInstrumentHeight) &&
                                !Known(m_settings.m_dBenchHeightAdjustment);
    // Set before the data is filled, because the status code below is taken from the state.
    SetTrackingState(benchCondition ? eQYJStateBench : eQYJStateTrackingOK, tick);

    CQYJSensorData data;
    data.SetStatus(eSensorDataValid);
    data.SetTimeStamp(tick);
    // Measurement time runs on its own counter, which grows by a fixed step per valid measurement
    // and so does not show the jitter of the arrival ticks.
    data.m_dwMeasurementTime = m_dwOutputTime;
    data.m_target = C3DCoord{m_info.m_dTargetX, m_info.m_dTargetY, m_info.m_dTargetZ};
    data.m_nStatusCode = m_nState;
    Publish(data);
    m_dwOutputTime += kOutputIncrementMs;
    if (RequestKind() == eRequestAverage) {
      m_adSum[0] += m_info.m_dTargetX;
      m_adSum[1] += m_info.m_dTargetY;
      m_adSum[2] += m_info.m_dTargetZ;
      ++m_nAveraged;
    }
    return;
  }
  // Packets without a valid measurement are normal during a search, so these states get 5000 ms
  // instead of 1000.
  if (m_nState == eQYJStateNone || m_nState == eQYJStateTargetNotFound || m_nState == eQYJStateAutoSearch) {
    if (tick - m_dwLastValidTick <= kNotTrackingSearchMs) return;
    WriteTraceIfEnabled(kInfo, "QYJ got 159 but not tracking,0x%2x,%d,%d", packet.m_nStatus, static_cast<int>(tick),
                        static_cast<int>(m_dwLastValidTick));
    // Restarts the waiting time, otherwise each following packet would trigger the same step
    // again.
    m_dwLastValidTick = tick;
    if (m_nState == eQYJStateAutoSearch) {
      WriteTraceIfEnabled(kInfo, "Restarting eQYJStateAutoSearch");
      SetTrackingState(eQYJStateAutoSearch, tick);
    } else {
      WriteTraceIfEnabled(kInfo, "eQYJStateTargetNotTracking (m_pRequest %d)", static_cast<int>(RequestKind()));
      SetTrackingState(eQYJStateTargetNotTracking, tick);
    }
    return;
  }
  NotTracking(tick, "QYJ not tracking,0x%2x,%d,%d", packet.m_nStatus);
}

// The order of the tests is the priority: a compensator fault gives 8 even without data, and
// missing data gives 0 whatever the state. Tracking with a working compensator gives 13.
int QYJSerialPositioningCode(int trackingState, int compensator, bool noData) {
  if (compensator == 3) return 8;
  if (noData) return 0;
  switch (trackingState) {
    case eQYJStateUnknown:
    case eQYJStateNoMachineRadio: return 1;
    case eQYJStateNoQYJRadio: return 2;
    case eQYJStateReadyToStartQYJ: return 6;
    case eQYJStateQYJBatteryLow: return 7;
    case eQYJStateTargetNotFound:
    case eQYJStateTargetNotTracking:
    case eQYJStateAutoSearch: return 9;
    case eQYJStateTrackingOK: return 13;
    case eQYJStateBench: return 12;
    default: return 0;
  }
}

// Sends a reading to one receiver: the station sink if there is one, then the hook, then the
// message bus. Just the sink gets the translated status code, on a copy; the others see the raw
// state.
void CQYJSerialDeviceHandler::Publish(const CQYJSensorData& data) {
  // Restarts the 180 ms after which CheckConnection sends an empty reading, so a steady flow of
  // positions suppresses those.
  m_dwLastPositionTick = data.GetTimeStamp();
  if (m_stationSink) {
    CQYJSensorData reading = data;
    reading.m_nStatusCode = QYJSerialPositioningCode(m_nState, m_nCompensator, data.GetStatus() == eSensorDataNoData);
    m_stationSink(reading);
  } else if (m_hooks.position) {
    m_hooks.position(data);
  } else {
    (new CMessage<CQYJSensorData>(std::make_shared<const CQYJSensorData>(data)))->Publish();
  }
}

void CQYJSerialDeviceHandler::PublishEmpty(DWORD tick) {
  CQYJSensorData empty;
  empty.SetStatus(eSensorDataNoData);
  empty.SetTimeStamp(tick);
  empty.m_dwMeasurementTime = m_dwOutputTime;
  empty.m_target = C3DCoord{kNoValue, kNoValue, kNoValue};
  // Marks a gap while the state still says tracking, as opposed to having no position because
  // nothing is tracked.
  empty.m_bFlag = (m_nState == eQYJStateTrackingOK || m_nState == eQYJStateBench) ? 1 : 0;
  empty.m_nStatusCode = m_nState;
  Publish(empty);
}

void CQYJSerialDeviceHandler::PublishInfo(DWORD tick) {
  m_dwLastInfoTick = tick;
  const CQYJSearchWindow& full = m_settings.m_full;
  bool inside = false;
  if (Known(m_dHorizontal) && Known(m_dZenith) && full.IsValid()) {
    // Zenith angles grow downwards, so the bottom edge must have the larger value.
    if (full.m_dBottom < full.m_dTop) {
      WriteTraceIfEnabled(kWarning, "IsInWindow, upper angle (%f) is lower than lower angle (%f)!", full.m_dBottom,
                          full.m_dTop);
    } else {
      const bool vertical = m_dZenith >= full.m_dTop && m_dZenith <= full.m_dBottom;
      // With left greater than right the window spans the zero direction. For left 6.0 and right
      // 0.5, the angles 6.2 and 0.3 are inside and 3.0 is outside.
      const bool horizontal = full.m_dLeft <= full.m_dRight
                                  ? m_dHorizontal >= full.m_dLeft && m_dHorizontal <= full.m_dRight
                                  : m_dHorizontal >= full.m_dLeft || m_dHorizontal <= full.m_dRight;
      inside = vertical && horizontal;
    }
  }
  m_info.m_bInFullSearchWindow = inside;
  // That one state returns to 0 after its time-out; SetBacksightState restarts the time.
  if (m_info.m_nBacksightState == kBacksightStateTimed && tick - m_dwBacksightTick >= m_settings.m_dwBacksightTimeoutMs)
    m_info.m_nBacksightState = 0;
  m_info.m_dwTick = tick;
  m_info.m_dBenchHeight = OrZero(m_settings.m_dBenchHeightAdjustment);
  if (m_hooks.info) {
    m_hooks.info(m_info, m_nRadioState);
  } else {
    (new CMessage<CQYJInfo>(std::make_shared<const CQYJInfo>(m_info)))->Publish();
  }
}

// ---- the framework's steps ------------------------------------------------------------------------

void CQYJSerialDeviceHandler::DoPeriodicProcessing(DWORD tick) {
  // Taken first, so that the base step and the checks it leads to work with the newest data and
  // not with a time-out that a waiting packet has already answered.
  ProcessReceivedData(tick);
  CDeviceHandlerDEPRECATED::DoPeriodicProcessing(tick);
}

void CQYJSerialDeviceHandler::CheckConnection(DWORD tick) {
  if (m_bConfigurationPending) CheckConfiguration(tick);
  // Escape time-out: a link that stayed silent past the phase deadline is escaped again.
  if (!IsSimulated() && static_cast<LONG>(tick - m_dwPhaseDeadline) > 0) QueueEscape(tick);
  // Without a reply this sends the next command or notices a time-out; it comes after the escape,
  // which may have replaced the queue.
  ProcessCommands(tick, nullptr);

  // Tracking watchdog.
  if (m_nState == eQYJStateTrackingOK || m_nState == eQYJStateBench) {
    if (tick - m_dwLastValidTick > kNotTrackingMs) {
      NotTracking(tick, "QYJ not tracking,%d,%d", static_cast<int>(tick));
    } else if (tick - m_dwLastTrackCommandTick > kRetrackMs && tick - m_dwLastStatusQueryTick > kStatusQueryGapMs) {
      // Set already when queuing, or the next pass would queue the command again before it is
      // answered.
      m_dwLastTrackCommandTick = tick;
      QueueStartTracking();
    }
  }
  if (tick - m_dwLastPositionTick >= kEmptyPositionMs) PublishEmpty(tick);
  if (tick - m_dwLastInfoTick >= kInfoMs) PublishInfo(tick);
}

// Just leaves a trace; a silent link is handled through the phase deadline in CheckConnection.
void CQYJSerialDeviceHandler::OnNoDataTimeout(DWORD tick) {
  WriteTraceIfEnabled(kWarning, "QYJ no data %d", static_cast<int>(tick));
}

void CQYJSerialDeviceHandler::OnManualRestart(DWORD) {}

void CQYJSerialDeviceHandler::OnFrameworkNotification(int code) {
  if (code == 2) SwitchRecordingOff();
}

// The port sees every event, including the one that restarts the handler.
void CQYJSerialDeviceHandler::OnApplicationEvent(int code, unsigned parameter) {
  if (code == 80) StartManualRestart();
  if (m_pPort) m_pPort->OnEvent(code, parameter);
}

void CQYJSerialDeviceHandler::SetBacksightState(int state, DWORD tick) {
  m_info.m_nBacksightState = state;
  m_dwBacksightTick = tick;
}

// Codes 8 and 9 bring recording in line with its setting, 14 switches the automatic search and 18
// sets the bench height adjustment.
void CQYJSerialDeviceHandler::OnDeviceCommand(int code, double value) {
  if (code == 8 || code == 9) {
    const bool wanted = m_hooks.recordingOn && m_hooks.recordingOn();
    if (!wanted) {
      // The setting is already off, so closing the file is enough and the hook is not called.
      m_pRecord.reset();
      return;
    }
    // Recording goes on in the open file; opening it again with "wb" would empty it.
    if (m_pRecord) return;
    // With an error code the folder test reports failure as false instead of throwing.
    std::error_code noFolder;
    if (m_settings.m_strDataFolder.empty() || !std::filesystem::is_directory(m_settings.m_strDataFolder, noFolder)) {
      WriteTraceIfEnabled(kWarning, "Couldn't open QYJ record file because the storage card is not inserted");
      SwitchRecordingOff();
      return;
    }
    char name[32];
    // A value of 7 gives "/QYJRecord007.qyj"; negative values count as 0.
    std::snprintf(name, sizeof name, "/QYJRecord%03u.qyj", static_cast<unsigned>(value < 0 ? 0 : value));
    const std::string path = m_settings.m_strDataFolder + name;
    m_pRecord.reset(std::fopen(path.c_str(), "wb"));
    if (!m_pRecord) {
      WriteTraceIfEnabled(kError, "Couldn't open QYJ record file %s", path.c_str());
      SwitchRecordingOff();
      return;
    }
    std::setvbuf(m_pRecord.get(), nullptr, _IOFBF, 4096);
    // The identification usually arrived before the file was opened, so it is written first,
    // stamped with the current tick.
    if (!m_strIdentReply.empty())
      Record(reinterpret_cast<const BYTE*>(m_strIdentReply.data()), m_strIdentReply.size(), GetCurrentTickCount());
    return;
  }
  if (code == 14) m_settings.m_bAutoSearch = value != 0;
  if (code == 18) m_settings.m_dBenchHeightAdjustment = value;
}

// Returns 0 for a request that is not taken, 1 for one that was started and 2 for one that was
// answered at once. A started request is finished later by IsRequestComplete.
int CQYJSerialDeviceHandler::OnHandleRequest(const std::shared_ptr<const CRequest>& request) {
  const LONG kind = request->GetType();
  // The range test depends on the order of the request values, with averaging standing apart.
  if (!(kind >= eRequestSearchFull && kind <= eRequestResearch) && kind != eRequestAverage) return 0;
  if (m_pCurrentRequest || !m_pPort) return 0;
  const DWORD tick = GetCurrentTickCount();
  m_dwRequestTimeoutMs = 100;
  switch (kind) {
    case eRequestSearchFull:
    case eRequestSearchAround:
      // Written directly, past the rules of SetTrackingState. None together with the queued stop
      // then blocks states from late packets.
      m_nState = eQYJStateNone;
      QueueStop();
      SendSearchWindow(kind == eRequestSearchFull ? 2 : 1, tick);
      if (!m_bStatusQueried || tick - m_dwLastStatusQueryTick > kRetrackMs) QueueStatusQuery();
      Queue(Command("PV,13=#1", 2, "0\r\n", 3000, "159\r\n240\r\n", 600000));
      QueueStartTracking();
      break;
    case eRequestStart:
      // The flag lets SetTrackingState queue the start-up when the phase is already 6. If it is
      // still set afterwards, the start-up is queued here, so it goes out once either way.
      m_bStartPending = true;
      SetTrackingState(eQYJStateReadyToStartQYJ, tick);
      StartManualRestart();
      if (m_bStartPending) QueueStartUp(tick);
      break;
    case eRequestHangUp:
      m_nState = eQYJStateNone;
      QueueStop();
      QueueHangUp(1000);
      break;
    case eRequestAimAtLast:
      m_nState = eQYJStateNone;
      QueueStop();
      QueueAim();
      QueueStartTracking();
      break;
    case eRequestResearch:
      // Taking up the target again makes sense only from the target states on; this depends on the
      // order of the state values.
      if (m_nState < eQYJStateTargetNotFound) {
        RespondToRequest(request, 1);
        return 2;
      }
      m_nState = eQYJStateNone;
      QueueStop();
      QueueStatusQuery();
      QueueStartTracking();
      break;
    case eRequestAverage:
      m_adSum[0] = m_adSum[1] = m_adSum[2] = 0;
      m_nAveraged = 0;
      // An argument of 5 averages for 5000 ms and times out after 6000, so the average normally
      // ends before the time-out.
      m_dwRequestTimeoutMs = static_cast<DWORD>(request->GetArgument()) * 1000 + 1000;
      m_dwAverageEnd = tick + static_cast<DWORD>(request->GetArgument()) * 1000;
      break;
    default: break;
  }
  return 1;
}

bool CQYJSerialDeviceHandler::IsRequestTimeoutEnabled(DWORD) {
  // The commands' own time-outs end every queued request; averaging has its time.
  return RequestKind() == eRequestAverage;
}

// Answers the running request once its outcome is known and returns true then. FailHead empties
// the queue too, so an empty queue means done or failed, and the state tells which.
bool CQYJSerialDeviceHandler::IsRequestComplete(DWORD tick) {
  const LONG kind = RequestKind();
  switch (kind) {
    case eRequestSearchFull:
    case eRequestSearchAround:
    case eRequestResearch:
      if (!m_queue.empty()) return false;
      if (m_nState == eQYJStateTrackingOK || m_nState == eQYJStateBench) {
        RespondToRequest(m_pCurrentRequest, 0);
      } else {
        // After a failed search the instrument is turned back to the last measured direction.
        QueueAim();
        RespondToRequest(m_pCurrentRequest, 1);
      }
      return true;
    case eRequestStart:
      // A simulated station stays in phase 0 and would not get past the test below.
      if (IsSimulated()) {
        SetTrackingState(eQYJStateTrackingOK, tick);
        RespondToRequest(m_pCurrentRequest, 0);
        return true;
      }
      if (m_nPhase != 6) return false;
      if (m_nState == eQYJStateNoQYJRadio) {
        RespondToRequest(m_pCurrentRequest, 1);
        return true;
      }
      // Depends on the order of the state values: states up to the low battery mean that the start
      // is still under way.
      if (m_nState <= eQYJStateQYJBatteryLow) return false;
      RespondToRequest(m_pCurrentRequest, 0);
      return true;
    case eRequestHangUp:
      if (!m_queue.empty()) return false;
      RespondToRequest(m_pCurrentRequest, m_nState == eQYJStateNone || m_nState == eQYJStateReadyToStartQYJ ? 0 : 1);
      return true;
    case eRequestAimAtLast:
      if (!m_queue.empty()) return false;
      // Leaves None behind, so that a later eRequestResearch, which needs at least this state, is
      // accepted.
      if (m_nState == eQYJStateNone) m_nState = eQYJStateTargetNotFound;
      RespondToRequest(m_pCurrentRequest, 0);
      return true;
    case eRequestAverage: {
      // A device that is no longer ready ends the average early, with what has been summed so far.
      if (IsDeviceReady() && static_cast<LONG>(tick - m_dwAverageEnd) < 0) return false;
      CQYJSensorData average;
      average.SetStatus(eSensorDataAveraged);
      average.SetTimeStamp(tick);
      // Guards the division. Without a measurement the unknown position is published and the
      // request answered with 1.
      if (m_nAveraged > 0) {
        average.m_target = C3DCoord{m_adSum[0] / m_nAveraged, m_adSum[1] / m_nAveraged, m_adSum[2] / m_nAveraged};
      } else {
        average.m_target = C3DCoord{kNoValue, kNoValue, kNoValue};
      }
      Publish(average);
      RespondToRequest(m_pCurrentRequest, m_nAveraged > 0 ? 0 : 1);
      return true;
    }
    default: return true;
  }
}

// ---- the program's factory ------------------------------------------------------------------------

bool IsQYJSerialTotalStationConfigured() {
  const auto machine = GetMachine();
  // The machine may not exist yet, so it is tested before its fields are used.
  return machine && machine->m_bIsTotalStationSystem && ReadByte(ESection::eQYJ, regid::QYJ::QYJType) == 1;
}

// Angles are read in radians and the gon values derived once the four sides are in. Time-outs are
// stored in seconds and used in milliseconds, so 30 becomes 30000.
SQYJSerialSettings ReadQYJSerialSettings() {
  using namespace regid::GPS;
  SQYJSerialSettings s;
  // Demonstration mode selects simulation mode 3, which also takes the positioning role.
  s.m_nSimulationMode = ReadBool(ESection::eCommonApplication, regid::CommonApplication::DemonstrationModeOn) ? 3 : 0;
  s.m_bTakesPositioningRole = s.m_nSimulationMode != 0;
  s.m_bAutoSearch = ReadBool(ESection::eGPS, EnableQYJAutoSearch);
  s.m_dWindowWidth = ReadDouble(ESection::eGPS, SearchWindowWidth);
  s.m_dWindowHeight = ReadDouble(ESection::eGPS, SearchWindowHeight);
  s.m_full.m_dTop = ReadDouble(ESection::eGPS, FullSearchWindowTop);
  s.m_full.m_dBottom = ReadDouble(ESection::eGPS, FullSearchWindowBottom);
  s.m_full.m_dLeft = ReadDouble(ESection::eGPS, FullSearchWindowLeft);
  s.m_full.m_dRight = ReadDouble(ESection::eGPS, FullSearchWindowRight);
  s.m_full.RadiansToGon();
  s.m_last.m_dTop = ReadDouble(ESection::eGPS, LastSearchWindowTop);
  s.m_last.m_dBottom = ReadDouble(ESection::eGPS, LastSearchWindowBottom);
  s.m_last.m_dLeft = ReadDouble(ESection::eGPS, LastSearchWindowLeft);
  s.m_last.m_dRight = ReadDouble(ESection::eGPS, LastSearchWindowRight);
  s.m_last.RadiansToGon();
  s.m_dwModifiedWindowTimeoutMs = ReadULong(ESection::eGPS, ModifiedSearchWindowTimeoutInSeconds) * 1000;
  s.m_dwBacksightTimeoutMs = ReadULong(ESection::eGPS, BacksightTimeoutInSeconds) * 1000;
  s.m_strDataFolder = host::MapPath(GetRootFolder());
  return s;
}

// Connects the handler to the stored settings. The radian values are written;
// ReadQYJSerialSettings derives the gon values again.
SQYJSerialHooks QYJSerialSettingsHooks() {
  using namespace regid::GPS;
  SQYJSerialHooks hooks;
  hooks.fullWindow = [](const CQYJSearchWindow& w) {
    WriteDouble(ESection::eGPS, FullSearchWindowTop, w.m_dTop);
    WriteDouble(ESection::eGPS, FullSearchWindowBottom, w.m_dBottom);
    WriteDouble(ESection::eGPS, FullSearchWindowLeft, w.m_dLeft);
    WriteDouble(ESection::eGPS, FullSearchWindowRight, w.m_dRight);
  };
  hooks.recordingOn = [] { return ReadBool(ESection::eGPS, GPSRecordingOn); };
  hooks.recordingOff = [] { WriteBool(ESection::eGPS, GPSRecordingOn, false, eLogNever); };
  hooks.lastWindow = [](const CQYJSearchWindow& w) {
    // Keeps the stored window if the last one sent is not usable.
    if (!w.IsValid()) return;
    WriteDouble(ESection::eGPS, LastSearchWindowTop, w.m_dTop);
    WriteDouble(ESection::eGPS, LastSearchWindowBottom, w.m_dBottom);
    WriteDouble(ESection::eGPS, LastSearchWindowLeft, w.m_dLeft);
    WriteDouble(ESection::eGPS, LastSearchWindowRight, w.m_dRight);
  };
  return hooks;
}

// m_station takes over the generator, and m_pGenerator just points into it. The pointer must be
// initialized before the move, so it has to stay declared ahead of m_station.
CSimulatedTotalStationPort::CSimulatedTotalStationPort(std::unique_ptr<training::CPositionGenerator> generator)
    : m_pGenerator(generator.get()), m_station(std::move(generator)) {}

size_t CSimulatedTotalStationPort::Read(BYTE* buffer, size_t capacity) {
  if (IsUnblocked()) return 0;
  // The worker thread reads while jumps and keys come from elsewhere; the lock keeps the station
  // and its generator from being used by two threads at once.
  std::lock_guard<std::mutex> guard(m_lock);
  size_t count = 0;
  return m_station.Read(buffer, capacity, &count) ? count : 0;
}

void CSimulatedTotalStationPort::OnJumpPosition(int index, const C3DCoord& point) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_station.OnJumpPosition(index, point);
}

void CSimulatedTotalStationPort::OnTrainingKey(int key) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pGenerator->OnTrainingKey(key);
}

namespace {
// Guards the pointer that lets the static PassTrainingKey reach the current training port.
std::mutex g_trainingStationLock;
CTrainingTotalStationPort* g_pTrainingStation = nullptr;
}  // namespace

CTrainingTotalStationPort::CTrainingTotalStationPort(std::unique_ptr<training::CPositionGenerator> generator)
    : CSimulatedTotalStationPort(std::move(generator)) {
  SubscribeToMessage<CTrainingModeJumpPosition>(this);
  std::lock_guard<std::mutex> guard(g_trainingStationLock);
  g_pTrainingStation = this;
}

CTrainingTotalStationPort::~CTrainingTotalStationPort() {
  UnsubscribeFromMessage<CTrainingModeJumpPosition>(this);
  std::lock_guard<std::mutex> guard(g_trainingStationLock);
  // A newer port may have registered meanwhile, and its entry must stay.
  if (g_pTrainingStation == this) g_pTrainingStation = nullptr;
}

void CTrainingTotalStationPort::PassTrainingKey(int key) {
  // Held during the call, so the destructor cannot finish while the port is in use. The port's own
  // lock is taken inside this one; code holding that lock must not call here.
  std::lock_guard<std::mutex> guard(g_trainingStationLock);
  if (g_pTrainingStation) g_pTrainingStation->OnTrainingKey(key);
}

void CTrainingTotalStationPort::ProcessMessage(std::shared_ptr<const CTrainingModeJumpPosition> jump) {
  if (jump) OnJumpPosition(jump->m_nIndex, jump->m_position);
}

CQYJPlaybackPort::CQYJPlaybackPort(CQYJPlayer player) : m_player(std::move(player)), m_dwStart(GetCurrentTickCount()) {}

// Plays records back at the pace they were recorded, in an endless loop with a pause between
// rounds.
size_t CQYJPlaybackPort::Read(BYTE* buffer, size_t capacity) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (IsUnblocked()) return 0;
  const DWORD now = GetCurrentTickCount();
  if (m_player.IsAtEnd()) {
    // Notes the end once, so the pause is measured from the first read that found it.
    if (!m_bEnded) {
      m_bEnded = true;
      m_dwEnd = now;
    }
    if (now - m_dwEnd < kRestartPauseMs) return 0;
    m_player.Rewind();
    // Record times count from the start of a round, so the rewind needs a new starting tick.
    m_dwStart = now;
    m_bEnded = false;
  }
  const int n = m_player.NextRecord(now - m_dwStart, buffer, capacity);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// Returns a function that owns copies of its arguments and builds at most one handler per call.
// The settings are read at each call, so changes take effect with the next handler.
CSerialHandlerFactory MakeQYJSerialHandlerFactory(std::function<bool()> wanted,
                                                  std::function<SQYJSerialSettings()> settings, SQYJSerialHooks hooks,
                                                  CSimulatedStationPortMaker simulatedPort) {
  return [wanted = std::move(wanted), settings = std::move(settings), hooks = std::move(hooks),
          simulatedPort = std::move(simulatedPort)](int machineType) {
    std::vector<std::unique_ptr<CDeviceHandlerBase>> handlers;
    // An empty list tells the caller that there is nothing to run.
    if (!wanted || !wanted()) return handlers;
    const SQYJSerialSettings s = settings ? settings() : SQYJSerialSettings{};
    if (s.m_nSimulationMode != 0) {
      // The simulation modes read the simulated station instead of the radio modem.
      std::unique_ptr<CGPSBytePort> port = simulatedPort ? simulatedPort(machineType) : nullptr;
      if (!port) {
        WriteTraceIfEnabled(kWarning, "QYJ: no simulated port in simulation mode %d", s.m_nSimulationMode);
        return handlers;
      }
      handlers.push_back(std::make_unique<CQYJSerialDeviceHandler>(std::move(port), s, hooks));
      return handlers;
    }
    auto port = std::make_unique<CGPSSerialLinePort>(1, SGPSLineSettings{CBR_9600, NOPARITY});
    if (port->IsOpen()) {
      WriteTraceIfEnabled(kInfo, "QYJ comms port %s opened", "COM1:");
      port->PurgeReceive();
    } else {
      WriteTraceIfEnabled(kError, "Failed to open QYJ comms port %s", "COM1:");
    }
    // The handler is made even if the port did not open: the worker then polls slowly, and
    // unanswered commands lead to the radio failure state.
    handlers.push_back(std::make_unique<CQYJSerialDeviceHandler>(std::move(port), s, hooks));
    return handlers;
  };
}

}  // namespace extras
