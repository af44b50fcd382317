#pragma once
// CZOLKMachineConnection: the machine's end of the office link, a persistent threaded module.
//
// While the network is up it keeps the machine registered with one office over the transport
// (transport/Mac.h), answers the office's pings and position requests, reports the position at
// the requested rate, shows the office's operator messages and returns the operator's answer.
//
// Threads: the module thread (bus handlers and the poll) and the transport's receive thread
// (the two callbacks). The connection lock guards the state, the queues and the office address;
// the receive callback takes it only to queue a copy of the record. The send time-out callback
// runs under the transport's mutexes and never takes the connection lock: it reads the office
// endpoint as one atomic value. Lock order: connection lock, then the transport's mutexes. The
// transport is shut down outside the connection lock, since its receive thread may be waiting
// for that lock in its callback.
//
// Office identity: when the setting PoguCommsIPAddress holds an address at start-up, only that
// address is the office and datagrams from any other sender are dropped and counted; otherwise
// the last sender that spoke is the office, as the office expects.

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Kelvor/office/FileRequests.h"
#include "Kelvor/office/FileTransferRequest.h"
#include "Kelvor/office/FileXferRx.h"
#include "Kelvor/office/FileXferTx.h"
#include "Kelvor/office/ZOLKMessages.h"
#include "Kelvor/office/transport/Mac.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "ShellLib/MessageBoxDetails.h"

class CMachinePosition;
namespace SystemSnap {
class CScreenSnapResult;
}

// What the connection takes from the rest of the program.
struct SZOLKConnectionSources {
  struct SPositionSnapshot {
    std::shared_ptr<const CMachinePosition> m_pPosition;
    bool m_bAutoControl = false;
    int m_receiverByte = 255;
  };
  std::function<bool()> m_isRadioType1;
  std::function<std::string()> m_rootFolder;  // sent with the restart request
  std::function<std::string()> m_dataRoot;    // host path of the data root (stale transfer files)
  std::function<SZOLKPingFacts()> m_pingFacts;
  std::function<SPositionSnapshot()> m_position;
  std::function<std::string()> m_designFolderName;
  // The storage card, asked before a compressed copy is made: whether it is there, and the bytes
  // free in a host folder on it. Unset: always there, and the file system's own figure.
  std::function<bool()> m_storageCardPresent;
  std::function<uint64_t(const std::string& hostFolder)> m_storageFreeBytes;
  // The four settings: read at construction, written when they change.
  std::function<void(uint32_t* address, uint16_t* port, uint16_t* flags, uint16_t* interval)> m_readSettings;
  std::function<void(uint32_t address, uint16_t port)> m_writeOffice;
  std::function<void(uint16_t flags, uint16_t interval)> m_writeReports;
  // Transport set-up; tests bind port 0 and run the receive passes themselves.
  uint16_t m_managementPort = 12332;
  uint16_t m_linkPort = 12333;
  bool m_bNoReceiveThread = false;
  std::string m_logFolder;
};

class CZOLKMachineConnection final
    : public CSubscribingObject<
          MaxRate<CMessageBoxDetails,
                  MaxRate<SystemSnap::CScreenSnapResult,
                          MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>,
                                  MaxRate<CSimpleMessage<ERASManagerEvent, unsigned int>,
                                          MaxRate<CRemovableStorageDeviceEvent, MaxRate<CFileTransferRequest>>>>>>,
          CThreadedModule> {
 public:
  static constexpr int kMaxReceiveQueue = 256;
  static constexpr size_t kMaxOperatorMessages = 32;
  // A request or message to the office is given up after that many transmissions (about ten
  // minutes at the 10 s retry interval), so that unanswered sends cannot hold every sequence
  // number for ever.
  static constexpr int kMaxSendAttempts = 60;
  // Room the card must have beyond the file's size before a compressed copy is made.
  static constexpr uint64_t kCompressionReserve = 512000;
  static constexpr const char* kOperatorCaption = "Incoming message";
  static constexpr const char* kOperatorPrompt = "Press OK or Esc to continue.";

  CZOLKMachineConnection(HANDLE startEvent, SZOLKConnectionSources sources);
  ~CZOLKMachineConnection() override;

  // The connection the transport callbacks reach; null when none exists.
  static CZOLKMachineConnection* Current();

  std::string GetThreadName() const override { return "ZOLKMachineConnection"; }
  DWORD GetThreadNumber() const override { return 2; }
  void ThreadBody() override;
  void OnSubscribe() override;
  void OnUnsubscribe() override;

  using CSubscribingObject::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMessageBoxDetails> payload) override;
  void ProcessMessage(std::shared_ptr<const SystemSnap::CScreenSnapResult> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ERASManagerEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;
  void ProcessMessage(std::shared_ptr<const CFileTransferRequest> payload) override;
  void ProcessMessage(std::shared_ptr<const CGPSInfo> payload) override;

  bool MacConnect(uint16_t managementPort, uint16_t linkPort);
  void Disconnect();
  // One poll: drains the receive queue and runs the state step and the running work. The thread
  // runs it at least every 100 ms; tests call it.
  void Poll();

  // Starts an outgoing transfer: checks, compresses when asked, then the transmit list.
  void FileTransferSendFile(SFileSendDescriptor descriptor, bool compress, bool deleteSource);
  bool IsFileInTransfer(const std::string& path) const;
  size_t GetTransferCount() const;
  // Outgoing transfers exist and each waits for the office's answer.
  bool AreTransfersAwaitingAnswers() const;

  int SendRequest(const CZOLKMessage& message);
  int SendReliableMessage(const CZOLKMessage& message);
  int SendResponse(const CZOLKMessage& message);
  int SendInfo(const CZOLKMessage& message);

  // Transport callbacks (receive thread).
  void OnReceive(const MacReceivedPacket& packet);
  int OnSendTimeout(const MacPendingNotice& notice);

  int GetState() const;
  uint32_t GetOfficeAddress() const;
  uint16_t GetOfficePort() const;
  uint16_t GetReportFlags() const;
  uint16_t GetReportInterval() const;
  size_t GetOperatorQueueLength() const;
  uint32_t GetForeignDatagramsDropped() const { return m_dwForeignDropped.load(); }
  uint32_t GetSendsGivenUp() const { return m_dwSendsGivenUp.load(); }
  uint32_t GetReceiveQueueOverflows() const { return m_dwQueueOverflows.load(); }
  // The link service's bound UDP port (tests bind port 0); 0 when not registered.
  uint16_t GetLinkPort() const;
  MacService* GetManagementService() const { return m_config.m_pManagement; }

 private:
  struct SQueued {
    MacReceivedPacket m_record;
    uint8_t m_payload[kMacMaxPayload + 1];
  };

  // The link states (GetState).
  enum ELinkState : int {
    eNotConnected = 0,       // nothing is sent or accepted
    eServiceRegistered = 1,  // transport up and link service registered
    eNoOffice = 2,           // no office address known; waiting for any office message
    eOfficeFromPing = 3,     // office learned from a ping; a restart request follows
    eRegistering = 4,        // a restart request follows
    eAwaitingRestart = 5,    // waiting for the restart response
    eAwaitingPing = 6,       // registered; waiting for the office's ping
    eFileListStep = 7,
    eDesignFolderStep = 8,
    eRunning = 9,  // position reports, operator messages, file transfers
  };
  void SetState(int state);
  void SetStateDirect(int state);
  // The "set to the value when the office is known, else 2" rule, unless the state is now 0,
  // `unless`, or 2 with no office.
  void AdvanceUnless(int unless, int target);
  bool OfficeKnown() const { return m_dwOfficeAddress != 0; }
  void DeleteStaleTransferFiles();
  void DispatchRecord(const MacReceivedPacket& record);
  void UpdateOfficeAddress(uint32_t address, uint16_t port, uint16_t type);
  void HandleFileRequest(const MacReceivedPacket& record);
  void UpdateFileRequestContext();
  void RunFileRequest(const CZOLKFileRequest& request, uint32_t address, uint16_t port);
  void HandleRequest(const MacReceivedPacket& record);
  void RunStateStep();
  void SendPositionReport();
  void ShowOperatorMessage();
  void ReportDesignFolder();
  void SendFileStatus(const std::string& name, uint8_t status, uint8_t usage);
  void CancelTransfers(int reason);
  void PublishRasEvent(unsigned int value, unsigned int parameter);
  void PublishCompletion(EFileTxCompletionStatus status, DWORD transferId);
  SZOLKPositionBlock CurrentBlock(uint8_t flags) const;
  void StoreEndpoint();

  SZOLKConnectionSources m_sources;
  mutable std::recursive_mutex m_lock;
  std::unique_ptr<CFileXferTxList> m_pTransmit;
  std::unique_ptr<CZOLKFileRequests> m_pFileRequests;
  std::unique_ptr<FileXferRx> m_pReceive;
  unsigned m_nCopyCounter = 0;  // names the compressed copies of files to send
  MacInitConfig m_config;
  MacService* m_pService = nullptr;
  int m_nState = eNotConnected;
  uint32_t m_dwOfficeAddress = 0;
  uint16_t m_wOfficePort = 0;
  // The configured office (PoguCommsIPAddress at start-up); 0 accepts any sender.
  uint32_t m_dwConfiguredOffice = 0;
  std::atomic<uint64_t> m_endpoint{0};  // address << 16 | port, for the time-out callback
  std::array<SQueued*, kMaxReceiveQueue> m_queue{};
  int m_nQueueHead = 0;
  int m_nQueueCount = 0;
  std::vector<SQueued*> m_freeRecords;
  std::deque<CZOLKOperMessage> m_operatorMessages;
  bool m_bOperatorBoxShown = false;
  CZOLKPositionRequest m_positionRequest;
  CZOLKPositionReportInfo m_lastReport;
  std::string m_designFolderName;
  uint32_t m_dwLastActivity = 0;
  bool m_bActivityReported = false;
  std::atomic<uint32_t> m_lastTimedOutTypes{0};  // two 16-bit type ids
  std::atomic<uint32_t> m_dwForeignDropped{0};
  std::atomic<uint32_t> m_dwSendsGivenUp{0};
  std::atomic<uint32_t> m_dwQueueOverflows{0};
  bool m_bGpsSubscribed = false;
  SFileSendDescriptor m_pendingSnapshot;  // the office request that asked for a screen snapshot
  bool m_bSnapshotPending = false;
};

// The transport callbacks of the link service.
// Removes what an earlier run of the link left behind in the data root (host path): its
// received files still under their temporary names ("<code>_<address>_<port>.tmp" and the
// ".inflated" copy beside one), its diagnostics files ("DiagDDMonYYYY_hhmmss.dia") and the
// compressed copies in its transfer folder (".Transfer\txNNNNN.zlib"). Files of other names stay,
// and no symbolic link is followed. Gives the number removed.
int DeleteStaleTransferFiles(const std::string& hostRoot);

int ZOLKReceiveCallback(const MacReceivedPacket* packet);
int ZOLKSendTimeoutCallback(MacPendingNotice* notice);
