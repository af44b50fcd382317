/*
 * Reads the radio port in a loop, publishes what each read returned and writes at most one pending
 * sentence per cycle. The constructor already opens the port, before Start; later a radio
 * configuration change either re-applies the registry settings or puts a new port object in place.
 * ThreadBody alternates message dispatch with RunCycle, so a sentence stored by ProcessMessage
 * goes out after the next read has ended. m_lock is not taken where m_pPort is replaced, so that
 * must happen on the thread that runs the cycles, or while none runs.
 */
#include "devices/corrections/KQRSerialInputWorker.h"

#include <cstdio>
#include <cstring>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/buffer/DataCollectorPacket.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceFormatting.h"
#include "settings/registry/Registry.h"
#include "settings/schema/MachineSections.h"

namespace {

const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

constexpr BYTE kQWZNPacketType = 0xAB;
constexpr BYTE kQWZNSentenceRecord = 0x82;

CKelvorRegKey* RadioKey() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetRadioRegKey() : nullptr;
}

std::string PortName() {
  CKelvorRegKey* key = RadioKey();
  char name[16];
  // Without a registry the port is COM1. The longest name, "COM255:", fits the buffer with room to
  // spare.
  std::snprintf(name, sizeof name, "COM%u:", key ? static_cast<unsigned>(key->GetByte(regid::Radio::CommPort)) : 1u);
  return name;
}

}  // namespace

CKQRSerialInputWorker::CKQRSerialInputWorker(HANDLE startEvent) : CSubscribingObject(startEvent) {
  m_vecReadBuffer.reserve(kBufferSize);
  WriteTraceIfEnabled(kInfo, "KQRSerialInputWorker Thread created.");
  CreatePort();
}

CKQRSerialInputWorker::~CKQRSerialInputWorker() {
  // The thread must be over before the port is closed, because RunCycle uses m_pPort without a
  // lock.
  EndThreadBeforeDestruction();
  if (m_pPort && m_pPort->IsOpen()) m_pPort->Close();
  WriteTraceIfEnabled(kInfo, "KQRSerialInputWorker Thread deleted.");
}

DWORD CKQRSerialInputWorker::ChooseBaudRate(DWORD setting) {
  switch (setting) {
    case CBR_2400:
    case CBR_4800:
    case CBR_9600:
    case CBR_19200:
    case CBR_38400: return setting;
    default: return CBR_38400;
  }
}

void CKQRSerialInputWorker::CreatePort() {
  m_pPort = std::make_shared<CCommPort>(PortName());
  OpenRadioPort();
}

void CKQRSerialInputWorker::OpenRadioPort() {
  if (!m_pPort) return;
  // Open returns false on a port that is already open, so IsOpen is asked first; that lets a
  // configuration change run the set-up below again on an open port.
  if (!m_pPort->IsOpen() && !m_pPort->Open()) {
    WriteTraceIfEnabled(kError, "Failed to open radio port %s", m_pPort->GetName().c_str());
    return;
  }
  WriteTraceIfEnabled(kInfo, "KQR radio port %s is open", m_pPort->GetName().c_str());
  CKelvorRegKey* key = RadioKey();

  COMMTIMEOUTS timeouts{};
  m_pPort->GetTimeouts(&timeouts);
  // A read ends 2 ms after the last byte, or after 250 ms when nothing arrives. A write gets 10 ms
  // per byte, so a 38-byte packet has 380 ms.
  timeouts.ReadIntervalTimeout = 2;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 250;
  timeouts.WriteTotalTimeoutMultiplier = 10;
  timeouts.WriteTotalTimeoutConstant = 0;
  m_pPort->SetTimeouts(timeouts);

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // The current state is read first, so that fields not assigned below keep the driver's values.
  m_pPort->GetState(&dcb);
  dcb.BaudRate = ChooseBaudRate(key ? static_cast<DWORD>(key->GetLong(regid::Radio::ControlBoxBaudRate)) : CBR_38400);
  dcb.fBinary = TRUE;
  dcb.fParity = TRUE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fAbortOnError = FALSE;
  dcb.ByteSize = 8;
  dcb.Parity = key ? static_cast<BYTE>(key->GetLong(regid::Radio::ControlBoxParity) & 0xFF) : NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  m_pPort->SetState(dcb);

  m_pPort->SetBufferSizes(2048, 2048);
  // Bytes received before the new line settings applied may be garbled, so they are discarded.
  m_pPort->Purge(PURGE_RXCLEAR);
  // Reached only with an open port: after a failed open the previous mode stays in force.
  m_bSendAsQWZN = key ? key->GetBool(regid::Radio::ControlBoxGGAAsQWZN) : true;
}

void CKQRSerialInputWorker::ProcessMessage(std::shared_ptr<const CSimpleMessage<CString, unsigned int>> payload) {
  const std::string& text = payload->GetEvent().str();
  // 499 characters and the terminating zero just fill the buffer. A longer text returns before the
  // lock, so a sentence already pending is kept.
  if (text.size() >= kBufferSize) return;
  std::lock_guard<std::mutex> guard(m_lock);
  std::memcpy(m_acOutgoing, text.data(), text.size());
  m_acOutgoing[text.size()] = '\0';
  m_uOutgoingLength = text.size();
  m_bSentencePending = true;
}

void CKQRSerialInputWorker::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  if (static_cast<int>(payload->GetEvent()) != kConfigurationChangeRadio) return;
  if (!m_pPort || PortName() != m_pPort->GetName()) {
    // GetPort hands out shared pointers, so dropping m_pPort alone might leave the old port open.
    if (m_pPort && m_pPort->IsOpen()) m_pPort->Close();
    CreatePort();
  } else {
    OpenRadioPort();
  }
}

bool CKQRSerialInputWorker::IsSentencePending() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bSentencePending;
}

void CKQRSerialInputWorker::ThreadBody() {
  while (!IsStopRequested()) {
    // With an open port the read in RunCycle paces the loop, so messages are only polled. Without
    // one nothing else would block, and a zero wait would spin.
    WaitAndProcessMessages(m_pPort && m_pPort->IsOpen() ? 0 : 1000);
    if (IsStopRequested()) break;
    RunCycle();
  }
}

void CKQRSerialInputWorker::RunCycle() {
  m_vecReadBuffer.clear();
  if (m_pPort && m_pPort->IsOpen()) {
    m_vecReadBuffer.resize(kBufferSize);
    DWORD count = 0;
    // A failed read counts as an empty one, whatever count it left, so no stale or zero-filled
    // bytes are published.
    if (!m_pPort->Read(m_vecReadBuffer.data(), static_cast<DWORD>(kBufferSize), &count)) count = 0;
    m_vecReadBuffer.resize(count);
  }
  if (!m_vecReadBuffer.empty()) {
    using Bytes = CSimpleMessage<std::vector<BYTE>, unsigned int>;
    (new CMessage<Bytes>(std::make_shared<const Bytes>(Bytes{m_vecReadBuffer, 0})))->Publish();
  }
  SendPendingSentence();
}

std::vector<BYTE> CKQRSerialInputWorker::BuildQWZNPacket(const char* sentence, size_t length) {
  if (length > kMaxQWZNSentence) return {};
  // For 30 characters the data length is 32 (0x20), the data starts 0x82 0x1E, and the whole frame
  // is 38 bytes.
  CDataCollectorPacket packet(kQWZNPacketType, static_cast<BYTE>(length + 2));
  packet.m_abData[0] = kQWZNSentenceRecord;
  packet.m_abData[1] = static_cast<BYTE>(length);
  std::memcpy(packet.m_abData + 2, sentence, length);
  std::vector<BYTE> bytes(length + 2 + CDataCollectorPacket::kFrameOverhead);
  packet.ToFrame(bytes.data());
  return bytes;
}

bool CKQRSerialInputWorker::WriteSentence(CPort& port, const char* sentence, size_t length, bool asQWZN) {
  DWORD written = 0;
  if (!asQWZN) {
    const bool ok = port.Write(sentence, static_cast<DWORD>(length), &written);
    WriteTraceIfEnabled(kDebug, "Sent $GPGGA over serial");
    return ok;
  }
  const std::vector<BYTE> packet = BuildQWZNPacket(sentence, length);
  // Empty can only mean refused, since even an empty sentence gives a framed packet.
  if (packet.empty()) {
    WriteTraceIfEnabled(kError, "GGA sentence of %u characters is too long for a QWZN packet: not sent",
                        static_cast<unsigned>(length));
    return false;
  }
  if (kDebug.IsEnabled()) WriteTrace(kDebug, "Sending %s", FormatHexDump(packet.data(), packet.size()).c_str());
  const bool ok = port.Write(packet.data(), static_cast<DWORD>(packet.size()), &written);
  WriteTraceIfEnabled(kDebug, "Sent $GPGGA over serial as QWZN");
  return ok;
}

void CKQRSerialInputWorker::SendPendingSentence() {
  // Held during the write too, so another thread that queues a sentence or asks whether one is
  // pending waits until the write ends.
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_bSentencePending && m_pPort && m_pPort->IsOpen()) {
    WriteSentence(*m_pPort, m_acOutgoing, m_uOutgoingLength, m_bSendAsQWZN);
  }
  // Cleared whether or not the write succeeded: a sentence is tried once and not repeated.
  m_bSentencePending = false;
}

std::unique_ptr<CKQRSerialInputWorker> CreateKQRSerialInputWorker(HANDLE startEvent) {
  CKelvorRegKey* key = RadioKey();
  if (!key || key->GetByte(regid::Radio::Radio) != 1) return nullptr;
  auto worker = std::make_unique<CKQRSerialInputWorker>(startEvent);
  // The constructor has already opened the port; when the start fails, destroying the worker
  // closes it again.
  if (!worker->Start()) {
    WriteTraceIfEnabled(kError, "Unable to start KQRSerialInputWorker thread");
    return nullptr;
  }
  return worker;
}
