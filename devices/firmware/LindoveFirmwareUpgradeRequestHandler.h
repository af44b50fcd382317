#pragma once
// Loads a firmware image from an S-record file into one device over CAN with the maker's boot-
// monitor protocol: SBOOT sends the device into its boot monitor, the target announces itself
// ready (V2 devices also say which protocol they speak and whether they copy fail-safe), the flash
// is erased and the image goes out record by record, each announced with ready-to-send and
// acknowledged by the device. A separate sequence upgrades the monitor of the maker's receivers.
//
// The whole file is read and checked before SBOOT, so a bad file ends with status 11 and leaves
// the device untouched. The J1939 stacks are muted and automatic control inhibited from the start
// of the load until the upgrade ends, deletion included. Every end is reported with a
// CCANProgressResponse; a device that was sent into its boot monitor is always told to leave it.
//
// CLindoveFirmwareUpgradeRequestHandler<Stack> sends through the stack's raw frame send; the
// protocol itself is the non-template base. I/O manager thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/firmware/AutomaticControlInhibit.h"
#include "devices/firmware/RequestHandler.h"
#include "devices/firmware/UpgradeFirmwareFileReader.h"
#include "devices/framework/FirmwareUpgradeRequest.h"

namespace Lindove {
// Boot-monitor frames; most identifiers are three ASCII letters, most significant first.
constexpr uint32_t kSbootId = 0x1555555B;        // SBOOT and download done
constexpr uint32_t kSecondSbootId = 0x0555555B;  // the second SBOOT of broadcast-SBOOT
constexpr uint8_t kSboot = 0x1D;
constexpr uint8_t kDownloadDone = 0x1E;
constexpr uint8_t kBroadcastTarget = 0xFE;
constexpr uint32_t kTargetReadyId = 0x544152;        // TAR: [0] device address
constexpr uint32_t kProtocolV2Id = 0x454152;         // EAR: [0] responder, [1] bit 0 fail-safe
constexpr uint32_t kRejectedId = 0x484F50;           // HOP: [0] responder, [1] low 4 bits reason
constexpr uint32_t kEraseFlashId = 0x455241;         // ERA: target, tx type
constexpr uint32_t kFlashErasedId = 0x464C41;        // FLA: [0] responder, [1] rx type
constexpr uint32_t kReadyToSendId = 0x525453;        // RTS: target, tx type, address 3..0, 0, length
constexpr uint32_t kClearToSendId = 0x435453;        // CTS: [0] responder, [1] rx type
constexpr uint32_t kLoaderDataId = 0x4C4F41;         // LOA: data of a loader image
constexpr uint32_t kApplicationDataId = 0x445050;    // DPP: data of an application image
constexpr uint32_t kEndOfRecordId = 0x454F46;        // EOF: target
constexpr uint32_t kRecordWrittenId = 0x425552;      // BUR
constexpr uint32_t kRepeatId = 0x524550;             // REP
constexpr uint32_t kFailsafeProgressId = 0x504148;   // PAH: [0] responder, [1] status, [3] percent
constexpr uint32_t kGetMonitorVersionId = 0x467639;  // Fv9: target
constexpr uint32_t kMonitorVersionId = 0x498309;     // [0] responder, [1] 0 = not updated
constexpr uint8_t kLoaderType = 2;
constexpr uint8_t kApplicationType = 3;
}  // namespace Lindove

// Firmware upgrade statuses, shared by the request handlers and the dialogs.
enum EFirmwareUpgradeStatus : LONG {
  eUpgradeSucceeded = 0,
  eUpgradeCancelled = 2,
  eUpgradeNoResponse = 3,
  eUpgradeNoSbootAnswer = 7,
  eUpgradeDeviceError = 10,
  eUpgradeInvalidFile = 11,
  eUpgradeFileUnreadable = 12,
  eUpgradeInProgress = 13,
  eUpgradeOutOfMemory = 14,
  eUpgradeSeveralDevices = 15,
  eUpgradeMonitorRefused = 16,
};

class CLindoveFirmwareUpgradeProtocol : public CCANRequestHandlerBase {
 public:
  enum EState : uint32_t {
    eLoadFile = 0,
    eFileLoaded = 1,
    eWaitTargetReady = 2,
    eWaitFlashErased = 4,
    eWaitClearToSend = 5,
    eWaitRecordWritten = 6,
    eBootToMonitor = 7,
    eWaitMonitorReady = 8,
    eWaitMonitorVersion = 9,
    eWaitProtocolVersion = 10,
    eFailsafeCopy = 11,
  };
  static constexpr DWORD kAnswerTimeoutMs = 5000;
  static constexpr DWORD kLongEraseTimeoutMs = 40000;  // responders 49, 50 and 52
  static constexpr DWORD kProtocolVersionWaitMs = 100;
  static constexpr unsigned kMaxRetries = 5;
  static constexpr DWORD kMemoryReserve = 307200;

  // The bytes the process can still get; tests put their own figure in. Empty restores the
  // system's figure.
  using MemoryFigure = std::function<uint64_t()>;
  static void SetAvailableMemoryFigure(MemoryFigure figure);

  ~CLindoveFirmwareUpgradeProtocol() override;

  bool ProcessPeriodic(DWORD now) override;
  bool CANRespond() override { return true; }
  bool OnCANFrame(const CCANFrame& frame, DWORD now) override;
  bool OnHandlePCReady(DWORD now) override;
  void OnRequestUpdate(LONG value) override;

  // False when the (first) SBOOT could not be sent.
  virtual bool SendSBOOT(DWORD now);
  virtual void SendDownloadDone();

  LONG GetStatus() const { return m_lStatus; }
  DWORD GetProgress() const { return m_dwProgress; }
  uint32_t GetState() const { return m_State; }
  uint8_t GetTarget() const { return m_uTarget; }
  uint8_t GetResponder() const { return m_uResponder; }

 protected:
  CLindoveFirmwareUpgradeProtocol(std::shared_ptr<const CFirmwareUpgradeRequest> request, DWORD startTimeoutMs,
                                  bool broadcastSboot);

  // The stack's raw frame send: true when the frame went out.
  virtual bool SendRawFrame(const CCANFrame& frame) = 0;
  // What the most derived destructor calls while the stack is still there: a device sent into its
  // boot monitor is told to leave it (raw download done only), an unfinished upgrade ends with 2
  // when cancelled and 10 otherwise, and the stacks are resumed.
  void FinishOnDestruction();
  // The raw half of SendDownloadDone, which overrides add to.
  void SendBaseDownloadDone();

 private:
  bool Send(uint32_t id, std::initializer_list<uint8_t> bytes);
  void LoadFile();
  bool CheckWholeFile(const std::string& path, unsigned maxDataBytes, SRecord* first);
  bool IsPathAllowed(const std::string& path) const;
  void Fail(LONG status);
  bool NextRecord();
  void SendEraseFlash();
  void SendReadyToSend();
  void SendRecordData();
  void ContinueAfterTargetReady();
  void HandleRejection(uint8_t reason);
  void UpdateProgress();
  void SetProgress(DWORD progress);
  void Report();
  void EndMute();
  bool IsLongEraseResponder() const { return m_uResponder == 49 || m_uResponder == 50 || m_uResponder == 52; }
  bool IsFromResponder(const CCANFrame& frame) const { return frame.length >= 1 && frame.data[0] == m_uResponder; }
  bool IsFromTarget(const CCANFrame& frame);
  void ResendAfterRefusal();

  std::shared_ptr<const CFirmwareUpgradeRequest> m_pUpgradeRequest;
  uint8_t m_uTarget;
  uint8_t m_uResponder;
  bool m_bAcceptResponder;
  CUpgradeFirmwareFileReader m_reader;
  const std::string m_strFileName;
  bool m_bLoadAsLoader;
  const CDeviceHandlerConnectionInfo m_connectionInfo;
  LONG m_lStatus = eUpgradeInProgress;
  DWORD m_dwProgress = 0;
  uint32_t m_State = eLoadFile;
  bool m_bAwaitingResponse = false;
  DWORD m_dwLastSend = 0;
  unsigned m_uRetries = 0;
  uint8_t m_uTxType = Lindove::kApplicationType;
  uint8_t m_uRxType = Lindove::kApplicationType;
  unsigned m_uMaxDataBytes = SRecord::kMaxData;
  SRecord m_record;
  unsigned m_uDataIndex = 0;
  std::vector<SRecord> m_records;
  size_t m_uRecordIndex = 0;
  bool m_bRecordsInMemory = false;
  DWORD m_dwBytesHandled = 0;
  DWORD m_dwFileLength = 0;
  bool m_bBootToMonitor = false;
  bool m_bV2 = false;
  bool m_bFailsafe = false;
  bool m_bRejected = false;
  uint8_t m_uRejectReason = 15;
  uint8_t m_uFailsafeProgress = 0;
  DWORD m_dwTargetReadyTick = 0;
  bool m_bDownloadDoneSent = false;
  const bool m_bBroadcastSboot;
  bool m_bSbootSent = false;    // the device may be in its boot monitor
  bool m_bSendRefused = false;  // a frame of the current step was refused: re-send it
  bool m_bLoading = false;
  DWORD m_dwNow = 0;
  bool m_bMuted = false;
  std::optional<CAutomaticControlInhibitHold> m_inhibit;
};

// Sends through Stack::SendFrame (raw CAN) or the J1939 stack's raw frame send.
template <class Stack>
class CLindoveFirmwareUpgradeRequestHandler : public CLindoveFirmwareUpgradeProtocol {
 public:
  CLindoveFirmwareUpgradeRequestHandler(std::shared_ptr<const CFirmwareUpgradeRequest> request,
                                        std::shared_ptr<Stack> stack, DWORD startTimeoutMs, bool broadcastSboot)
      : CLindoveFirmwareUpgradeProtocol(std::move(request), startTimeoutMs, broadcastSboot),
        m_pStack(std::move(stack)) {}
  ~CLindoveFirmwareUpgradeRequestHandler() override { FinishOnDestruction(); }

 protected:
  bool SendRawFrame(const CCANFrame& frame) override;
  std::shared_ptr<Stack> m_pStack;
};

class CCAN_Stack;
class CJ1939_RemoteDeviceHandlerStack;
template <>
bool CLindoveFirmwareUpgradeRequestHandler<CCAN_Stack>::SendRawFrame(const CCANFrame& frame);
template <>
bool CLindoveFirmwareUpgradeRequestHandler<CJ1939_RemoteDeviceHandlerStack>::SendRawFrame(const CCANFrame& frame);
