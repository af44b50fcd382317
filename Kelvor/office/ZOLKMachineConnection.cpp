#include "Kelvor/office/ZOLKMachineConnection.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>

#include <sys/statvfs.h>

#include "Kelvor/office/OfficeLog.h"
#include "Kelvor/position/GPSInfo.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/ScreenSnapResult.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/compression/Compression.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/file/Path.h"
#include "host/file/TreeListing.h"

namespace {

std::atomic<CZOLKMachineConnection*> g_pConnection{nullptr};

constexpr unsigned kRasDisconnected = 1;
constexpr unsigned kRasConnected = 2;
constexpr unsigned kRasLinkActivity = 5;
constexpr unsigned kRasRegistered = 6;
constexpr unsigned kRasPinged = 7;
constexpr unsigned kDesignChange = 6;
constexpr unsigned kScreenSnapRequest = 100;
constexpr uint32_t kActivityPeriodMs = 2000;
constexpr uint32_t kMovementMinimumMs = 5000;
constexpr DWORD kPollPeriodMs = 100;

std::string Endpoint(uint32_t address, uint16_t port) {
  char text[32];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                address & 0xFF, port);
  return text;
}

}  // namespace

int DeleteStaleTransferFiles(const std::string& hostRoot) {
  // The names FileXferRx, CreateZOLKDiagFile and the compressed sends give their files.
  static const std::regex kReceived(R"([0-9]+_[0-9]+_[0-9]+\.tmp(\.inflated)?)");
  static const std::regex kDiagnostics(R"(Diag[0-9]{2}[A-Z][a-z]{2}[0-9]{4}_[0-9]{6}\.dia)");
  static const std::regex kCompressed(R"(tx[0-9]{5}\.zlib)");
  const auto inRoot = [](const std::string& name) {
    return std::regex_match(name, kReceived) || std::regex_match(name, kDiagnostics);
  };
  const auto inTransfer = [](const std::string& name) { return std::regex_match(name, kCompressed); };
  const int root = host::DeleteFilesInFolderNoFollow(hostRoot, {}, inRoot);
  const int transfer = host::DeleteFilesInFolderNoFollow(hostRoot, ".Transfer", inTransfer);
  return std::max(root, 0) + std::max(transfer, 0);
}

int ZOLKReceiveCallback(const MacReceivedPacket* packet) {
  CZOLKMachineConnection* connection = CZOLKMachineConnection::Current();
  if (connection != nullptr && packet != nullptr) connection->OnReceive(*packet);
  return 0;
}

int ZOLKSendTimeoutCallback(MacPendingNotice* notice) {
  CZOLKMachineConnection* connection = CZOLKMachineConnection::Current();
  if (connection == nullptr || notice == nullptr) return -1;
  return connection->OnSendTimeout(*notice);
}

CZOLKMachineConnection* CZOLKMachineConnection::Current() { return g_pConnection.load(); }

CZOLKMachineConnection::CZOLKMachineConnection(HANDLE startEvent, SZOLKConnectionSources sources)
    : CSubscribingObject(startEvent), m_sources(std::move(sources)) {
  uint16_t flags = 0, interval = 0;
  if (m_sources.m_readSettings) m_sources.m_readSettings(&m_dwOfficeAddress, &m_wOfficePort, &flags, &interval);
  m_dwConfiguredOffice = m_dwOfficeAddress;
  m_positionRequest.m_reportFlags = flags;
  m_positionRequest.m_reportInterval = interval;
  StoreEndpoint();
  SFileXferLink link;
  link.m_sendRequest = [this](const CZOLKMessage& m) { return SendRequest(m); };
  link.m_sendInfo = [this](const CZOLKMessage& m) { return SendInfo(m); };
  link.m_sendMessage = [this](const CZOLKMessage& m) { return SendReliableMessage(m); };
  link.m_complete = [this](uint32_t id, int status) {
    PublishCompletion(static_cast<EFileTxCompletionStatus>(status), id);
  };
  m_pTransmit = std::make_unique<CFileXferTxList>(std::move(link));
  SFileRequestContext requests;
  requests.m_isInTransfer = [this](const std::string& path) { return IsFileInTransfer(path); };
  requests.m_sendStatus = [this](const SZOLKFileStatusDetails& details) {
    SendReliableMessage(CZOLKFileStatusMessage(details, CZOLKMessage::kNotifyPeriod, CZOLKMessage::kRetryIntervalMs));
  };
  requests.m_sendFile = [this](const SFileSendDescriptor& d, bool compress, bool deleteSource) {
    FileTransferSendFile(d, compress, deleteSource);
  };
  requests.m_requestSnapshot = [this](const SFileSendDescriptor& d) {
    // The snapshot file is written anew for each request: not while one of its kind is being sent.
    if (m_pTransmit->HasTransferOfCategory(TransferCategory(d.m_usage))) {
      OfficeLog(eTraceInfo, "Screen snapshot request refused: a file of its kind is being sent");
      SendFileStatus("screensnap.bmp", 7, 29);
      return;
    }
    m_pendingSnapshot = d;
    m_bSnapshotPending = true;
    using CUiEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
    (new CMessage<CUiEvent>(MakePooled<CUiEvent>(CUiEvent{static_cast<ESimpleUIEvent>(kScreenSnapRequest), 0})))
        ->Publish();
  };
  requests.m_diagnostics.m_cardPresent = m_sources.m_storageCardPresent;
  m_pFileRequests = std::make_unique<CZOLKFileRequests>(std::move(requests));
  SFileXferRxLink receive;
  receive.m_sendResponse = [this](const CZOLKMessage& m) { return SendResponse(m); };
  receive.m_sendInfo = [this](const CZOLKMessage& m) { return SendInfo(m); };
  receive.m_isInTransfer = [this](const std::string& path) { return m_pTransmit->ContainsPath(path); };
  receive.m_root = [this] { return m_sources.m_rootFolder ? m_sources.m_rootFolder() : std::string(); };
  receive.m_designFolder = [this] {
    return m_sources.m_designFolderName ? m_sources.m_designFolderName() : std::string();
  };
  receive.m_cardPresent = m_sources.m_storageCardPresent;
  m_pReceive = std::make_unique<FileXferRx>(std::move(receive));
  g_pConnection = this;
}

CZOLKMachineConnection::~CZOLKMachineConnection() {
  EndThreadBeforeDestruction();
  if (m_nState != eNotConnected) Disconnect();
  CZOLKMachineConnection* self = this;
  g_pConnection.compare_exchange_strong(self, nullptr);
  for (int i = 0; i < m_nQueueCount; ++i) delete m_queue[(m_nQueueHead + i) % kMaxReceiveQueue];
  for (SQueued* record : m_freeRecords) delete record;
  if (m_bGpsSubscribed) UnsubscribeFromMessage<CGPSInfo>(this);
}

void CZOLKMachineConnection::StoreEndpoint() {
  m_endpoint = (static_cast<uint64_t>(m_dwOfficeAddress) << 16) | m_wOfficePort;
}

// ---- Thread ---------------------------------------------------------------------------------------

void CZOLKMachineConnection::OnSubscribe() { CSubscribingObject::OnSubscribe(); }

void CZOLKMachineConnection::OnUnsubscribe() {
  if (m_bGpsSubscribed) {
    UnsubscribeFromMessage<CGPSInfo>(this);
    m_bGpsSubscribed = false;
  }
  CSubscribingObject::OnUnsubscribe();
}

void CZOLKMachineConnection::ThreadBody() {
  // The connection takes no part in tracked notifications. It was subscribed to them when its
  // thread started, so one published since is answered on its behalf, not left to time out.
  WithdrawFromTrackedNotifications(this);
  while (!IsStopRequested()) {
    WaitAndProcessMessages(kPollPeriodMs);
    if (!IsStopRequested()) Poll();
  }
  if (GetState() != eNotConnected) Disconnect();
}

// ---- Link up and down -----------------------------------------------------------------------------

void CZOLKMachineConnection::DeleteStaleTransferFiles() {
  if (!m_sources.m_dataRoot) return;
  const std::string root = m_sources.m_dataRoot();
  if (root.empty()) return;
  const int removed = ::DeleteStaleTransferFiles(root);
  if (removed > 0) OfficeLog(eTraceInfo, "Removed %d transfer files left by an earlier connection", removed);
}

bool CZOLKMachineConnection::MacConnect(uint16_t managementPort, uint16_t linkPort) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_nState != eNotConnected) return true;
  DeleteStaleTransferFiles();
  m_config = MacInitConfig{};
  m_config.m_bNoReceiveThread = m_sources.m_bNoReceiveThread;
  m_config.m_management = MacServiceParams{64, 5, managementPort, 0, 0, 1, 0, nullptr, 0};
  m_config.m_pszLogFolder = m_sources.m_logFolder.empty() ? nullptr : m_sources.m_logFolder.c_str();
  const int initialised = MacInitialise(&m_config);
  if (initialised < 0) {
    OfficeLog(eTraceError, "MacConnect: Initialise failed %d", initialised);
    return false;
  }
  MacServiceParams link{64, 5, linkPort, 0, 0, 2, 0, &ZOLKReceiveCallback, 0};
  const int registered = MacRegisterService(&link, &m_pService);
  if (registered < 0) {
    OfficeLog(eTraceError, "MacConnect: Register failed %d", registered);
    m_pService = nullptr;
    return false;
  }
  SetStateDirect(eServiceRegistered);
  if (!m_bGpsSubscribed) {
    SubscribeToMessage<CGPSInfo>(this);
    m_bGpsSubscribed = true;
  }
  return true;
}

void CZOLKMachineConnection::Disconnect() {
  MacService* service = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_nState != eNotConnected) SetStateDirect(eNotConnected);
    service = m_pService;
    m_pService = nullptr;
    CancelTransfers(2);
    if (m_bGpsSubscribed) {
      UnsubscribeFromMessage<CGPSInfo>(this);
      m_bGpsSubscribed = false;
    }
  }
  // Outside the lock: the receive thread that MacShutdown waits for may be waiting for the lock
  // in its callback; with the state at 0 it drops the record and returns.
  if (service != nullptr) MacUnregisterService(service);
  MacShutdown();
}

// ---- State ------------------------------------------------------------------------------------------

int CZOLKMachineConnection::GetState() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_nState;
}

uint32_t CZOLKMachineConnection::GetOfficeAddress() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_dwOfficeAddress;
}

uint16_t CZOLKMachineConnection::GetOfficePort() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_wOfficePort;
}

uint16_t CZOLKMachineConnection::GetReportFlags() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_positionRequest.m_reportFlags;
}

uint16_t CZOLKMachineConnection::GetReportInterval() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_positionRequest.m_reportInterval;
}

size_t CZOLKMachineConnection::GetOperatorQueueLength() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_operatorMessages.size();
}

uint16_t CZOLKMachineConnection::GetLinkPort() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_pService != nullptr ? MacGetServicePort(m_pService) : 0;
}

void CZOLKMachineConnection::SetStateDirect(int state) {
  if (state == m_nState) return;
  OfficeLog(eTraceDebug, "Setting state from %d to %d", m_nState, state);
  m_nState = state;
}

void CZOLKMachineConnection::SetState(int state) {
  if (state == m_nState) return;
  if (state == eNotConnected || state == eServiceRegistered || state == eNoOffice) {
    SetStateDirect(state);
    return;
  }
  if (state == eAwaitingRestart) {
    if (m_nState == eRegistering) SetStateDirect(eAwaitingRestart);
    return;
  }
  if (m_nState == eNotConnected || (m_nState == eNoOffice && !OfficeKnown())) return;
  SetStateDirect(OfficeKnown() ? state : eNoOffice);
}

void CZOLKMachineConnection::AdvanceUnless(int unless, int target) {
  if (m_nState == eNotConnected || m_nState == unless || (m_nState == eNoOffice && !OfficeKnown())) return;
  SetStateDirect(OfficeKnown() ? target : eNoOffice);
}

// ---- Sends ------------------------------------------------------------------------------------------

int CZOLKMachineConnection::SendRequest(const CZOLKMessage& message) {
  if (m_nState == eNotConnected || m_pService == nullptr) return eMacNotInitialised;
  uint8_t sequence = 0;
  const int result = MacSendRequest(m_pService, &message.Descriptor(), &ZOLKSendTimeoutCallback, 0, &sequence);
  if (result < 0) OfficeLog(eTraceError, "Wireless sending request failed with error=%d", result);
  return result;
}

int CZOLKMachineConnection::SendReliableMessage(const CZOLKMessage& message) {
  if (m_nState == eNotConnected || m_pService == nullptr) return eMacNotInitialised;
  uint8_t sequence = 0;
  const int result = MacSendMessage(m_pService, &message.Descriptor(), &ZOLKSendTimeoutCallback, 0, &sequence);
  if (result < 0) OfficeLog(eTraceError, "Wireless sending message failed with error=%d", result);
  return result;
}

int CZOLKMachineConnection::SendResponse(const CZOLKMessage& message) {
  if (m_nState == eNotConnected || m_pService == nullptr) return eMacNotInitialised;
  const int result = MacSendResponse(m_pService, &message.Descriptor());
  if (result < 0) OfficeLog(eTraceError, "Wireless sending response failed with error=%d", result);
  return result;
}

int CZOLKMachineConnection::SendInfo(const CZOLKMessage& message) {
  if (m_nState == eNotConnected || m_pService == nullptr) return eMacNotInitialised;
  const int result = MacSendInfo(m_pService, &message.Descriptor());
  if (result < 0) OfficeLog(eTraceError, "Wireless sending info failed with error=%d", result);
  return result;
}

// ---- Transport callbacks ----------------------------------------------------------------------------

void CZOLKMachineConnection::OnReceive(const MacReceivedPacket& packet) {
  // Only the configured office may speak for the office; everything else is dropped unread.
  if (m_dwConfiguredOffice != 0 && packet.m_descriptor.m_address != m_dwConfiguredOffice) {
    if (m_dwForeignDropped.fetch_add(1) == 0)
      OfficeLog(eTraceWarning, "Office link: datagram from %s dropped: not the configured office",
                Endpoint(packet.m_descriptor.m_address, packet.m_descriptor.m_port).c_str());
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_nState == eNotConnected) return;
  if (m_nQueueCount == kMaxReceiveQueue) {
    if (m_dwQueueOverflows.fetch_add(1) == 0)
      OfficeLog(eTraceWarning, "Office link: receive queue full, datagram dropped");
    return;
  }
  SQueued* record = nullptr;
  if (!m_freeRecords.empty()) {
    record = m_freeRecords.back();
    m_freeRecords.pop_back();
  } else {
    record = new (std::nothrow) SQueued;
    if (record == nullptr) {
      OfficeLog(eTraceWarning, "Wireless out of memory!");
      return;
    }
  }
  record->m_record = packet;
  const bool payload = packet.m_category != kMacAcknowledgement;
  const uint16_t length = payload ? std::min<uint16_t>(packet.m_descriptor.m_payloadLength, kMacMaxPayload) : 0;
  if (length > 0) std::memcpy(record->m_payload, packet.m_descriptor.m_pPayload, length);
  record->m_payload[length] = 0;
  record->m_record.m_descriptor.m_payloadLength = length;
  record->m_record.m_descriptor.m_pPayload = payload ? record->m_payload : nullptr;
  m_queue[(m_nQueueHead + m_nQueueCount) % kMaxReceiveQueue] = record;
  ++m_nQueueCount;
}

int CZOLKMachineConnection::OnSendTimeout(const MacPendingNotice& notice) {
  const uint16_t type = notice.m_descriptor.m_code;
  const uint64_t endpoint = m_endpoint.load();
  const uint32_t officeAddress = static_cast<uint32_t>(endpoint >> 16);
  const uint16_t officePort = static_cast<uint16_t>(endpoint & 0xFFFF);
  const std::string peer = Endpoint(notice.m_descriptor.m_address, notice.m_descriptor.m_port);
  if (notice.m_kind == kMacRequest || notice.m_kind == kMacMessage) {
    const uint32_t last = m_lastTimedOutTypes.load();
    if (type != (last & 0xFFFF) && type != (last >> 16)) {
      m_lastTimedOutTypes = ((last & 0xFFFF) << 16) | type;
      OfficeLog(eTraceInfo,
                notice.m_kind == kMacRequest
                    ? "Wireless comms request (%d, seq %d) send timeout after %d retries (%s)."
                    : "Wireless comms message (%d, seq %d) send timeout after %d retries (%s).",
                type, notice.m_sequence, 10, peer.c_str());
    }
  } else {
    OfficeLog(eTraceError, "Wireless comms message type (%d) timeout.", static_cast<int>(notice.m_kind));
  }
  if (notice.m_descriptor.m_address != officeAddress) {
    OfficeLog(eTraceInfo, "PoguComms IP address is now %s, discarding message sent to the old address",
              Endpoint(officeAddress, officePort).c_str());
    return -1;
  }
  if (notice.m_attempt > kMaxSendAttempts) {
    ++m_dwSendsGivenUp;
    OfficeLog(eTraceWarning, "Wireless comms %s (%d, seq %d) to %s given up after %d transmissions.",
              notice.m_kind == kMacRequest ? "request" : "message", type, notice.m_sequence, peer.c_str(),
              notice.m_attempt - 1);
    return -1;
  }
  return 0;
}

// ---- Poll -------------------------------------------------------------------------------------------

void CZOLKMachineConnection::Poll() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_nState == eNotConnected) return;
  while (m_nQueueCount > 0 && !IsStopRequested()) {
    SQueued* record = m_queue[m_nQueueHead];
    m_nQueueHead = (m_nQueueHead + 1) % kMaxReceiveQueue;
    --m_nQueueCount;
    DispatchRecord(record->m_record);
    m_freeRecords.push_back(record);
    if (m_nState == eNotConnected) return;
  }
  RunStateStep();
  if (m_nState < eFileListStep || IsStopRequested()) return;
  SendPositionReport();
  ShowOperatorMessage();
  m_pTransmit->SendPortions(GetCurrentTickCount());
}

void CZOLKMachineConnection::RunStateStep() {
  switch (m_nState) {
    case eServiceRegistered: SetState(eRegistering); break;
    case eOfficeFromPing:
    case eRegistering: {
      const int before = m_nState;
      SendRequest(CZOLKRestartRequest(m_dwOfficeAddress, m_wOfficePort, CZOLKMessage::kNotifyPeriod,
                                      CZOLKMessage::kRetryIntervalMs,
                                      m_sources.m_rootFolder ? m_sources.m_rootFolder() : std::string()));
      if (before == eOfficeFromPing)
        AdvanceUnless(eFileListStep, eFileListStep);
      else if (m_nState == eRegistering)
        SetState(eAwaitingRestart);
      break;
    }
    case eFileListStep:
      // The machine's file list goes to the office, as if the office had asked for it.
      RunFileRequest(CZOLKFileRequest(m_dwOfficeAddress, m_wOfficePort, std::string(), 30), m_dwOfficeAddress,
                     m_wOfficePort);
      AdvanceUnless(eDesignFolderStep, eDesignFolderStep);
      break;
    case eDesignFolderStep:
      ReportDesignFolder();
      AdvanceUnless(eRunning, eRunning);
      PublishRasEvent(kRasRegistered, 0);
      break;
    default: break;
  }
}

// ---- Received messages ------------------------------------------------------------------------------

void CZOLKMachineConnection::DispatchRecord(const MacReceivedPacket& record) {
  const uint32_t now = GetCurrentTickCount();
  if (!m_bActivityReported || now - m_dwLastActivity > kActivityPeriodMs) {
    PublishRasEvent(kRasLinkActivity, 0);
    m_dwLastActivity = now;
    m_bActivityReported = true;
  }
  const uint16_t type = record.m_descriptor.m_code;
  const uint32_t address = record.m_descriptor.m_address;
  const uint16_t port = record.m_descriptor.m_port;
  switch (record.m_category) {
    case kMacRequest:
      if (type != zolk::eOperMessage) UpdateOfficeAddress(address, port, type);
      if (m_nState > eAwaitingRestart || type == zolk::ePingMachine) HandleRequest(record);
      break;
    case kMacResponse:
      if (m_nState > eAwaitingRestart || (m_nState == eAwaitingRestart && type == zolk::eRestartResponse)) {
        if (type == zolk::eRestartResponse)
          AdvanceUnless(eAwaitingPing, eAwaitingPing);
        else if (type == zolk::eFileStartResponse)
          m_pTransmit->ProcessFileStartResponse(CZOLKRelFileStartResponse(record));
        else if (type == zolk::eFileSentResponse)
          m_pTransmit->ProcessFilePortionDoneResponse(CZOLKRelFileSentResponse(record));
      }
      break;
    case kMacMessage:
      UpdateOfficeAddress(address, port, type);
      if (m_nState > eAwaitingRestart && type == zolk::eFileSentResponse)
        m_pTransmit->ProcessFilePortionDoneResponse(CZOLKRelFileSentResponse(record));
      else if (m_nState > eAwaitingRestart && (type == zolk::eFileRequest || type == zolk::eFileRename ||
                                               type == zolk::eFileDelete || type == zolk::eDirectoryAction))
        HandleFileRequest(record);
      break;
    case kMacInfo:
      UpdateOfficeAddress(address, port, type);
      if (m_nState > eAwaitingRestart && type == zolk::eFilePortion)
        m_pReceive->ProcessFilePortion(CZOLKFileInfo(record));
      break;
    default: break;
  }
}

void CZOLKMachineConnection::UpdateFileRequestContext() {
  SFileRequestContext& context = m_pFileRequests->Context();
  context.m_root = m_sources.m_rootFolder ? m_sources.m_rootFolder() : std::string();
  context.m_designFolder = m_sources.m_designFolderName ? m_sources.m_designFolderName() : std::string();
}

void CZOLKMachineConnection::RunFileRequest(const CZOLKFileRequest& request, uint32_t address, uint16_t port) {
  UpdateFileRequestContext();
  // A new request replaces any snapshot still awaited.
  m_bSnapshotPending = false;
  m_pFileRequests->Execute(request, address, port);
}

void CZOLKMachineConnection::HandleFileRequest(const MacReceivedPacket& record) {
  UpdateFileRequestContext();
  const uint32_t address = record.m_descriptor.m_address;
  const uint16_t port = record.m_descriptor.m_port;
  switch (record.m_descriptor.m_code) {
    case zolk::eFileRequest: RunFileRequest(CZOLKFileRequest(record), address, port); break;
    case zolk::eFileRename: m_pFileRequests->Execute(CZOLKFileRename(record), address, port); break;
    case zolk::eFileDelete: m_pFileRequests->Execute(CZOLKFileDelete(record), address, port); break;
    case zolk::eDirectoryAction: m_pFileRequests->Execute(CZOLKDirectoryAction(record), address, port); break;
    default: break;
  }
}

void CZOLKMachineConnection::HandleRequest(const MacReceivedPacket& record) {
  switch (record.m_descriptor.m_code) {
    case zolk::ePositionRequest: {
      m_positionRequest = CZOLKPositionRequest(record);
      const CZOLKPositionReportResponse response(m_positionRequest, CurrentBlock(kZOLKBlockAllFields),
                                                 GetCurrentTickCount());
      SendResponse(response);
      m_lastReport.m_block = response.m_block;
      m_lastReport.m_time = response.m_time;
      if (m_sources.m_writeReports)
        m_sources.m_writeReports(m_positionRequest.m_reportFlags, m_positionRequest.m_reportInterval);
      break;
    }
    case zolk::eOperMessage: {
      const CZOLKOperMessage message(record);
      SendResponse(CZOLKMessageAck(message, CurrentBlock(kZOLKBlockNoHeading), GetCurrentTickCount()));
      if (record.m_mark == kMacRepeatedMark) break;
      if (m_operatorMessages.size() >= kMaxOperatorMessages) {
        OfficeLog(eTraceWarning, "Office link: operator message %u dropped, %u already waiting", message.m_id,
                  static_cast<unsigned>(m_operatorMessages.size()));
        break;
      }
      m_operatorMessages.push_back(message);
      break;
    }
    case zolk::ePingMachine: {
      const CZOLKPingMachine ping(record);
      SendResponse(CZOLKPingMachineResponse(ping, m_sources.m_pingFacts ? m_sources.m_pingFacts() : SZOLKPingFacts{}));
      PublishRasEvent(kRasPinged, ping.m_flag);
      if (m_nState == eAwaitingPing) SetStateDirect(OfficeKnown() ? eFileListStep : eNoOffice);
      break;
    }
    case zolk::eFileStartRequest: m_pReceive->ProcessFileStartRequest(CZOLKRelFileStartRequest(record)); break;
    case zolk::eFileSentRequest: m_pReceive->ProcessFilePortionDoneRequest(CZOLKRelFileSentRequest(record)); break;
    default: break;
  }
}

void CZOLKMachineConnection::UpdateOfficeAddress(uint32_t address, uint16_t port, uint16_t type) {
  if (address == m_dwOfficeAddress && port == m_wOfficePort) return;
  m_dwOfficeAddress = address;
  m_wOfficePort = port;
  StoreEndpoint();
  if (m_sources.m_writeOffice) m_sources.m_writeOffice(address, port);
  CancelTransfers(1);
  SetState(type == zolk::ePingMachine ? eOfficeFromPing : eRegistering);
}

// ---- Running work -----------------------------------------------------------------------------------

SZOLKPositionBlock CZOLKMachineConnection::CurrentBlock(uint8_t flags) const {
  SZOLKConnectionSources::SPositionSnapshot snapshot;
  if (m_sources.m_position) snapshot = m_sources.m_position();
  return MakePositionBlock(
      {snapshot.m_pPosition.get(), GetCurrentTickCount(), snapshot.m_bAutoControl, snapshot.m_receiverByte}, flags);
}

void CZOLKMachineConnection::SendPositionReport() {
  const uint16_t flags = m_positionRequest.m_reportFlags;
  if ((flags & 1) == 0) return;
  const uint32_t now = GetCurrentTickCount();
  const uint32_t since = now - m_lastReport.m_time;
  const uint32_t interval = m_positionRequest.m_reportInterval;
  SZOLKPositionBlock block;
  if ((flags & 4) == 0) {
    if (since < interval * 1000) return;
    block = CurrentBlock(kZOLKBlockAllFields);
  } else {
    block = CurrentBlock(kZOLKBlockAllFields);
    const SZOLKPositionBlock& last = m_lastReport.m_block;
    bool due = !last.HasPosition() && block.HasPosition();
    if (!due) {
      const int64_t dn = int64_t{block.m_northing} - last.m_northing;
      const int64_t de = int64_t{block.m_easting} - last.m_easting;
      const int64_t dh = int64_t{block.m_elevation} - last.m_elevation;
      due = dn * dn + de * de + dh * dh >= int64_t{interval} * interval && since >= kMovementMinimumMs;
    }
    if (!due) return;
  }
  CZOLKPositionReportInfo report(m_positionRequest, block, now);
  // Report settings read from the settings at start-up come without a requester: the reports go
  // to the office.
  if (report.GetPeerAddress() == 0) report.SetPeer(m_dwOfficeAddress, m_wOfficePort);
  m_lastReport.m_block = report.m_block;
  m_lastReport.m_time = report.m_time;
  SendInfo(report);
}

void CZOLKMachineConnection::ShowOperatorMessage() {
  if (m_bOperatorBoxShown || m_operatorMessages.empty()) return;
  const CZOLKOperMessage& front = m_operatorMessages.front();
  // The first 130 characters; the text is UTF-8, so continuation bytes do not count.
  size_t end = 0;
  for (int characters = 0; end < front.m_text.size(); ++end) {
    if ((static_cast<unsigned char>(front.m_text[end]) & 0xC0) != 0x80 && characters++ == 130) break;
  }
  PublishMessageBoxDetails(kOperatorCaption, front.m_text.substr(0, end), kOperatorPrompt, 0, false, true);
  m_bOperatorBoxShown = true;
}

void CZOLKMachineConnection::ReportDesignFolder() {
  if (m_nState == eNotConnected || !OfficeKnown()) return;
  const std::string name = m_sources.m_designFolderName ? m_sources.m_designFolderName() : std::string();
  if (!name.empty()) {
    m_designFolderName = name.substr(0, CZOLKMessage::kPayloadLimit);
    SendFileStatus(m_designFolderName, 17, 11);
  } else if (!m_designFolderName.empty()) {
    SendFileStatus(m_designFolderName, 18, 11);
  } else {
    SendFileStatus("", 17, 11);
  }
}

void CZOLKMachineConnection::SendFileStatus(const std::string& name, uint8_t status, uint8_t usage) {
  SZOLKFileStatusDetails details;
  details.m_address = m_dwOfficeAddress;
  details.m_port = m_wOfficePort;
  details.m_name = name;
  details.m_status = status;
  details.m_usage = usage;
  SendReliableMessage(CZOLKFileStatusMessage(details, CZOLKMessage::kNotifyPeriod, CZOLKMessage::kRetryIntervalMs));
}

void CZOLKMachineConnection::CancelTransfers(int reason) {
  m_pTransmit->CancelAll(reason);
  m_pReceive->Reset();
}

bool CZOLKMachineConnection::IsFileInTransfer(const std::string& path) const {
  return m_pTransmit->ContainsPath(path) || m_pTransmit->ContainsPath(path + ".zlib") || m_pReceive->IsReceiving(path);
}

size_t CZOLKMachineConnection::GetTransferCount() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_pTransmit->Size();
}

bool CZOLKMachineConnection::AreTransfersAwaitingAnswers() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_pTransmit->Size() != 0 && m_pTransmit->AllAwaitingAnswers();
}

namespace {
// Bytes free to this program in a host folder; 0 when the figure cannot be read.
uint64_t FreeBytes(const std::string& hostFolder) {
  struct statvfs vfs {};
  if (statvfs(hostFolder.c_str(), &vfs) != 0) return 0;
  return static_cast<uint64_t>(vfs.f_bavail) * (vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize);
}
}  // namespace

void CZOLKMachineConnection::FileTransferSendFile(SFileSendDescriptor d, bool compress, bool deleteSource) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (IsFileInTransfer(d.m_localPath)) {
    if (d.m_transferId != 0) PublishCompletion(eFileTxAlreadyInTransfer, d.m_transferId);
    return;
  }
  if (d.m_usage == 3)
    d.m_officeName = "diags.txt";
  else if (d.m_usage == 29)
    d.m_officeName = "screensnap.bmp";
  else
    d.m_officeName = d.m_officeName.substr(0, CZOLKMessage::kPayloadLimit);
  if (m_pTransmit->HasTransferOfCategory(TransferCategory(d.m_usage))) {
    std::string usages;
    m_pTransmit->ListUsages(usages);
    OfficeLog(eTraceDebug, "request usage %d, existing usages %s, path %s", static_cast<int>(d.m_usage), usages.c_str(),
              d.m_localPath.c_str());
    m_pTransmit->SendFileStatus(d, 7);
    PublishCompletion(eFileTxCategoryBusy, d.m_transferId);
    return;
  }
  std::error_code error;
  const std::string hostPath = host::MapPath(d.m_localPath);
  if (!std::filesystem::is_regular_file(hostPath, error)) {
    // Nothing to send; the requester still hears that nothing went.
    if (d.m_transferId != 0) PublishCompletion(eFileTxRefused, d.m_transferId);
    return;
  }
  d.m_sizeToSend = d.m_sizeBeforeCompression = static_cast<uint32_t>(std::filesystem::file_size(hostPath, error));
  if (compress) {
    if (m_sources.m_storageCardPresent && !m_sources.m_storageCardPresent()) {
      OfficeLog(eTraceInfo, "FileTransferSendFile: No data card.");
      PublishCompletion(eFileTxStorageRemoved, d.m_transferId);
      m_pTransmit->SendFileStatus(d, 3);
      return;
    }
    const std::string folder = std::filesystem::path(hostPath).parent_path().string();
    const uint64_t available = m_sources.m_storageFreeBytes ? m_sources.m_storageFreeBytes(folder) : FreeBytes(folder);
    if (available < static_cast<uint64_t>(d.m_sizeBeforeCompression) + kCompressionReserve) {
      OfficeLog(eTraceError, "FileTransferSendFile: Not enough data card space to create compressed file.");
      PublishCompletion(eFileTxNoRoom, d.m_transferId);
      m_pTransmit->SendFileStatus(d, 14);
      return;
    }
    // The copy lives in the transfer folder under a name of our own, so that no file of the
    // user's is replaced by it.
    const std::string transferFolder =
        (m_sources.m_rootFolder ? m_sources.m_rootFolder() : std::string()) + "\\.Transfer";
    std::filesystem::create_directories(host::MapPath(transferFolder), error);
    char name[32];
    std::snprintf(name, sizeof name, "\\tx%05u.zlib", static_cast<unsigned>(m_nCopyCounter++ % 100000));
    const std::string compressed = transferFolder + name;
    if (!CompressFile(compressed.c_str(), d.m_localPath.c_str())) {
      std::filesystem::remove(host::MapPath(compressed), error);
      PublishCompletion(eFileTxNoRoom, d.m_transferId);
      m_pTransmit->SendFileStatus(d, 7);
      return;
    }
    if (deleteSource) std::filesystem::remove(hostPath, error);
    d.m_sourcePath = d.m_localPath;
    d.m_localPath = compressed;
    d.m_bCompressed = true;
    d.m_bDeleteAfterSending = true;
    d.m_sizeToSend = static_cast<uint32_t>(std::filesystem::file_size(host::MapPath(compressed), error));
  }
  m_pTransmit->StartTransfer(d);
}

void CZOLKMachineConnection::PublishRasEvent(unsigned int value, unsigned int parameter) {
  using CRasEvent = CSimpleMessage<ERASManagerEvent, unsigned int>;
  (new CMessage<CRasEvent>(MakePooled<CRasEvent>(CRasEvent{static_cast<ERASManagerEvent>(value), parameter})))
      ->Publish();
}

void CZOLKMachineConnection::PublishCompletion(EFileTxCompletionStatus status, DWORD transferId) {
  using CCompletion = CSimpleMessage<EFileTxCompletionStatus, LONG>;
  (new CMessage<CCompletion>(MakePooled<CCompletion>(CCompletion{status, static_cast<LONG>(transferId)})))->Publish();
  // The link tells the card LED only that its file work ended; it never announces a start.
  AnnounceStorageCardActivity(eCardActivityOfficeLink, false);
}

// ---- Bus handlers -----------------------------------------------------------------------------------

void CZOLKMachineConnection::ProcessMessage(std::shared_ptr<const CMessageBoxDetails> payload) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!payload || m_nState == eNotConnected || !payload->m_bIsReply || payload->m_strTitle != kOperatorCaption ||
      m_operatorMessages.empty())
    return;
  SendReliableMessage(CZOLKOperMessageResponse(m_operatorMessages.front(), payload->m_lResult,
                                               CZOLKMessage::kNotifyPeriod, CZOLKMessage::kRetryIntervalMs,
                                               CurrentBlock(kZOLKBlockNoHeading), GetCurrentTickCount()));
  m_operatorMessages.pop_front();
  m_bOperatorBoxShown = false;
}

void CZOLKMachineConnection::ProcessMessage(std::shared_ptr<const SystemSnap::CScreenSnapResult> payload) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!payload || m_nState == eNotConnected || !m_bSnapshotPending) return;
  m_bSnapshotPending = false;
  SFileSendDescriptor d = m_pendingSnapshot;
  if (payload->m_nResult == SystemSnap::CScreenSnapResult::kSaved) {
    d.m_localPath = payload->m_strPath;
    d.m_officeName = payload->m_strName;
    d.m_bDeleteAfterSending = false;
    FileTransferSendFile(d, false, false);
    return;
  }
  OfficeLog(eTraceInfo, "Failed to create screen snap");
  uint8_t status = 11;
  switch (payload->m_nResult) {
    case 1: status = 3; break;
    case 2: status = 14; break;
    case 3: status = 11; break;
    default: OfficeLog(eTraceFatal, "Unknown screen snap result!"); break;
  }
  SendFileStatus("screensnap.bmp", status, 29);
}

void CZOLKMachineConnection::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  if (!payload || static_cast<unsigned>(payload->GetEvent()) != kDesignChange) return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  ReportDesignFolder();
}

void CZOLKMachineConnection::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<ERASManagerEvent, unsigned int>> payload) {
  if (!payload) return;
  const unsigned value = static_cast<unsigned>(payload->GetEvent());
  if (value == kRasConnected) {
    if (m_sources.m_isRadioType1 && m_sources.m_isRadioType1())
      MacConnect(m_sources.m_managementPort, m_sources.m_linkPort);
  } else if (value == kRasDisconnected || value == 3 || value == 4) {
    if (GetState() != eNotConnected) Disconnect();
  }
}

void CZOLKMachineConnection::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!payload || m_nState == eNotConnected) return;
  if (payload->m_nKind == CRemovableStorageDeviceEvent::kCardAvailable)
    SetState(eRegistering);
  else if (payload->m_nKind == CRemovableStorageDeviceEvent::kCardRemoved)
    CancelTransfers(0);
}

void CZOLKMachineConnection::ProcessMessage(std::shared_ptr<const CFileTransferRequest> payload) {
  if (!payload) return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_nState != eRunning) {
    PublishCompletion(eFileTxLinkNotRunning, payload->m_dwTransferId);
    return;
  }
  SFileSendDescriptor d;
  const size_t cut = payload->m_strPath.find_last_of("\\/");
  d.m_officeName = cut == std::string::npos ? payload->m_strPath : payload->m_strPath.substr(cut + 1);
  d.m_localPath = payload->m_strPath;
  d.m_transferId = payload->m_dwTransferId;
  d.m_usage = payload->m_dwUsage;
  d.m_address = m_dwOfficeAddress;
  d.m_port = m_wOfficePort;
  OfficeLog(eTraceInfo, "ZOLK: About to send file with internal kelvor ID%d",
            static_cast<int>(payload->m_dwTransferId));
  FileTransferSendFile(d, payload->m_dwMode == CFileTransferRequest::kCompress, false);
}

void CZOLKMachineConnection::ProcessMessage(std::shared_ptr<const CGPSInfo>) {
  // Each fix only wakes the thread for one more poll.
}
