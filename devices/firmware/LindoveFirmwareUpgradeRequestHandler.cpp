/*
 * Carries a firmware file to a device's boot monitor as a state machine with two drivers.
 * ProcessPeriodic loads the file, sends SBOOT and handles time-outs, refused sends and cancelling;
 * OnCANFrame takes the device's answers and sends the next step. After the erase, each record goes
 * round the same loop: ready to send, clear to send, data, record written. An end is marked by
 * m_lStatus leaving eUpgradeInProgress, and a later ProcessPeriodic call then lifts the mute and
 * returns true. Both drivers set m_dwNow first, because the senders stamp frames and time-outs
 * with it.
 */
#include "devices/firmware/LindoveFirmwareUpgradeRequestHandler.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "SharedLib/platform/Folders.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"
#include "devices/can/CANStack.h"
#include "devices/j1939/RemoteDeviceStack.h"
#include "host/file/Path.h"

namespace {

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }
#define UPGRADE_LOG(level, ...) WriteTraceIfEnabled(Level(level), __VA_ARGS__)

// One figure for the whole process, shared by all upgrades. It is empty until
// SetAvailableMemoryFigure fills it, and AvailableMemory then asks the system.
CLindoveFirmwareUpgradeProtocol::MemoryFigure& MemoryFigureHook() {
  static CLindoveFirmwareUpgradeProtocol::MemoryFigure figure;
  return figure;
}

uint64_t AvailableMemory() {
  const auto& figure = MemoryFigureHook();
  return figure ? figure() : GetAvailableVirtualMemory();
}

// The log prints these values with %d; without the clamp, 3000000000 bytes would show as a
// negative number instead of 2147483647.
int AsLogInt(uint64_t value) { return static_cast<int>(std::min<uint64_t>(value, INT_MAX)); }

const char* TypeName(uint8_t type) { return type == Lindove::kLoaderType ? "Loader" : "Application"; }

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The folder as a resolved host path, or empty when it does not exist.
std::filesystem::path ResolvedFolder(const std::string& windowsFolder) {
  std::error_code error;
  // canonical resolves links and dot-dot parts and fails for a path that does not exist; the error
  // argument keeps it from throwing.
  std::filesystem::path folder = std::filesystem::canonical(host::MapPath(windowsFolder), error);
  return error ? std::filesystem::path() : folder;
}

// Compares whole path components, not text: /card/app.s is below /card, but /card2/app.s is not.
// Both paths must be resolved already.
bool IsBelow(const std::filesystem::path& file, const std::filesystem::path& folder) {
  // An empty folder has no components to compare, so without this test every file would count as
  // below it.
  if (folder.empty()) return false;
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    if (f == file.end() || *f != *d) return false;
  }
  // The folder itself is not below itself; at least one more component has to follow.
  return f != file.end();
}

}  // namespace

void CLindoveFirmwareUpgradeProtocol::SetAvailableMemoryFigure(MemoryFigure figure) {
  MemoryFigureHook() = std::move(figure);
}

// The responder starts out equal to the target. Targets 30 and 33 may be answered under another
// number, which IsFromTarget then picks up.
CLindoveFirmwareUpgradeProtocol::CLindoveFirmwareUpgradeProtocol(std::shared_ptr<const CFirmwareUpgradeRequest> request,
                                                                 DWORD startTimeoutMs, bool broadcastSboot)
    : CCANRequestHandlerBase(request, startTimeoutMs),
      m_pUpgradeRequest(request),
      m_uTarget(static_cast<uint8_t>(request->m_target.m_bPreferredAddress)),
      m_uResponder(m_uTarget),
      m_bAcceptResponder(m_uTarget == 30 || m_uTarget == 33),
      m_strFileName(request->m_strFilePath),
      m_bLoadAsLoader(request->m_bLoadAsLoader),
      m_connectionInfo(request->m_target),
      m_bBroadcastSboot(broadcastSboot) {
  if ((m_uTarget == 36 || m_uTarget == 37 || m_uTarget == 48) && m_connectionInfo.m_bReferencePresent) {
    // Targets 36, 37 and 48 with a reference present are addressed as 57, which LoadFile sends as
    // an application without the type check.
    m_uTarget = m_uResponder = 57;
  }
}

// The derived part that sends frames is gone by now, so no download done can go out from here;
// FinishOnDestruction has to run earlier, while SendRawFrame still works.
CLindoveFirmwareUpgradeProtocol::~CLindoveFirmwareUpgradeProtocol() { EndMute(); }

// Settles the status before sending, since SendBaseDownloadDone would turn an upgrade still in
// progress into a success.
void CLindoveFirmwareUpgradeProtocol::FinishOnDestruction() {
  if (m_lStatus == eUpgradeInProgress) {
    // Deleted or interrupted part way: never a success.
    m_lStatus = m_bCancelRequested ? eUpgradeCancelled : eUpgradeDeviceError;
    m_dwProgress = 100;
    UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Upgrade ended before it finished (status %d).",
                static_cast<int>(m_lStatus));
    // Reports here only when the download done below is not due, because SendBaseDownloadDone
    // reports by itself.
    if (!m_bSbootSent || m_bDownloadDoneSent) Report();
  }
  if (m_bSbootSent && !m_bDownloadDoneSent) SendBaseDownloadDone();
  EndMute();
}

// Sends one extended frame of at most eight bytes; false means that it was refused, which most
// senders note in m_bSendRefused.
bool CLindoveFirmwareUpgradeProtocol::Send(uint32_t id, std::initializer_list<uint8_t> bytes) {
  CCANFrame frame;
  frame.id = id;
  frame.time = m_dwNow;
  frame.extended = 1;
  frame.length = static_cast<uint8_t>(std::min<size_t>(bytes.size(), 8));
  std::copy_n(bytes.begin(), frame.length, frame.data);
  return SendRawFrame(frame);
}

// May be called repeatedly: only the first call after LoadFile's mute publishes the command that
// undoes it.
void CLindoveFirmwareUpgradeProtocol::EndMute() {
  if (!m_bMuted) return;
  m_bMuted = false;
  PublishDeviceCommand(1, 1);
  m_inhibit.reset();
}

void CLindoveFirmwareUpgradeProtocol::Report() { PublishProgressResponse(m_pRequest, m_dwProgress, m_lStatus); }

// Only records the end; reporting is left to the caller. Progress 100 means finished, not
// successful.
void CLindoveFirmwareUpgradeProtocol::Fail(LONG status) {
  m_lStatus = status;
  m_dwProgress = 100;
}

bool CLindoveFirmwareUpgradeProtocol::IsPathAllowed(const std::string& path) const {
  std::error_code error;
  // The file must exist to be resolved, so a missing file is turned down here, before m_reader
  // tries to open it.
  const std::filesystem::path file = std::filesystem::canonical(host::MapPath(path), error);
  if (error) return false;
  // The card's root is the program's root folder (the system root while none is set); the
  // internal disk's firmware folder lies below it, named here for when the two part.
  const std::string root = GetRootFolder().empty() ? std::string("\\") : GetRootFolder();
  return IsBelow(file, ResolvedFolder(root)) || IsBelow(file, ResolvedFolder(GetDiskFolder() + "\\Firmware"));
}

// Reads with a reader of its own, so the position of m_reader stays put. ReadRecord returns false
// both at the end and on an error, and m_bError tells the two apart. A file without records fails
// too, and first is then left unset.
bool CLindoveFirmwareUpgradeProtocol::CheckWholeFile(const std::string& path, unsigned maxDataBytes, SRecord* first) {
  CUpgradeFirmwareFileReader reader;
  if (!reader.Open(path)) return false;
  SRecord record;
  bool any = false;
  while (reader.ReadRecord(record, maxDataBytes)) {
    if (!any) *first = record;
    any = true;
  }
  return any && !reader.m_bError;
}

// Mutes first, then picks the program types, checks the file and leaves its first record in
// m_record. The state moves on even when loading fails: the failure is reported at once, and the
// mute ends two ProcessPeriodic calls later.
void CLindoveFirmwareUpgradeProtocol::LoadFile() {
  m_State = eFileLoaded;
  m_bMuted = true;
  PublishDeviceCommand(0, 0);
  m_inhibit.emplace();

  // Every branch below keeps this true exactly when m_uTxType is the loader type. It decides here
  // where the records are kept, while NextRecord goes by m_uTxType, so the two have to agree.
  bool loadAsLoader = m_bLoadAsLoader;
  bool typeCheck = true;
  const uint8_t t = m_uTarget;
  if (t == 24 || t == 28 || t == 29 || t == 30 || t == 33 || t == 34 || t == 53 || t == 242) {
    // The type sent and the type expected in the answers differ for these targets: a loader goes
    // out, but answers must name the application type.
    loadAsLoader = true;
    m_uTxType = Lindove::kLoaderType;
    m_uRxType = Lindove::kApplicationType;
  } else if (t == 57) {
    loadAsLoader = false;
    typeCheck = false;
    m_uTxType = m_uRxType = Lindove::kApplicationType;
  } else if (((t == 25 || t == 26 || t == 43) && Contains(m_strFileName, "KJMON205")) ||
             ((t == 49 || t == 50 || t == 52) && Contains(m_strFileName, "KJMON225"))) {
    // The name is looked for in the whole path, folders included, and in this exact case.
    loadAsLoader = true;
    m_uTxType = m_uRxType = Lindove::kLoaderType;
    m_uMaxDataBytes = 32;
    typeCheck = false;
    // Makes SendBaseDownloadDone wait for the monitor after the last record instead of declaring
    // success.
    m_bBootToMonitor = true;
  } else if (t == 58 || t == 59 || t == 60 || t == 78) {
    loadAsLoader = true;
    m_uTxType = m_uRxType = Lindove::kLoaderType;
  } else if (m_bLoadAsLoader) {
    m_uTxType = m_uRxType = Lindove::kLoaderType;
    m_uMaxDataBytes = 32;
  } else {
    m_uTxType = m_uRxType = Lindove::kApplicationType;
  }
  UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Sending %s %s (TxProgramType=%s, RxProgramType=%s)", m_strFileName.c_str(),
              loadAsLoader ? "as loader" : "as application", TypeName(m_uTxType), TypeName(m_uRxType));

  const char* name = m_strFileName.c_str();
  if (!IsPathAllowed(m_strFileName)) {
    UPGRADE_LOG(eTraceError,
                "Upgrade Firmware: The firmware file %s is outside the storage card and the firmware folder.", name);
    UPGRADE_LOG(eTraceError, "Upgrade Firmware: The firmware file %s could not be opened.", name);
    return Fail(eUpgradeInvalidFile);
  }
  if (!m_reader.Open(m_strFileName)) {
    UPGRADE_LOG(eTraceError, "Upgrade Firmware: The firmware file %s could not be opened.", name);
    return Fail(eUpgradeInvalidFile);
  }
  m_dwFileLength = m_reader.GetFileLength();

  if (loadAsLoader) {
    // Tells UpdateProgress that bytes are being read, not sent, which gives loading the first 30
    // percent.
    m_bLoading = true;
    const uint64_t availableBefore = AvailableMemory();
    uint64_t required = 0;
    SRecord record;
    while (m_reader.ReadRecord(record, m_uMaxDataBytes)) {
      if (m_records.empty()) {
        // Estimated from the first record, taking 2 * count + 6 characters as the length of each
        // line. With a count of 37 a line is 80 characters, so a file of 80000 bytes gives 1000
        // records and 280000 bytes, plus the reserve.
        required = static_cast<uint64_t>(m_dwFileLength / (2u * record.count + 6u)) * 280u + kMemoryReserve;
        if (AvailableMemory() <= required) {
          UPGRADE_LOG(eTraceInfo,
                      "Upgrade Firmware: Not enough available memory to load %s. AvailableRAM %d - requires %d", name,
                      AsLogInt(AvailableMemory()), AsLogInt(required));
          m_bLoading = false;
          return Fail(eUpgradeOutOfMemory);
        }
      }
      m_records.push_back(record);
      m_dwBytesHandled += record.LineLength();
      UpdateProgress();
    }
    m_bLoading = false;
    UPGRADE_LOG(eTraceInfo,
                "Upgrade Firmware: RAM Available=%d  RAM Required=%d (calc RAM Used %d - Actual RAM Used=%d)",
                AsLogInt(availableBefore), AsLogInt(required),
                AsLogInt(required > kMemoryReserve ? required - kMemoryReserve : 0),
                AsLogInt(availableBefore > AvailableMemory() ? availableBefore - AvailableMemory() : 0));
    m_reader.Close();
    // The loop ends alike at the end of the file and on a read error, so a partly read file has to
    // be caught here.
    if (m_reader.m_bError) {
      UPGRADE_LOG(eTraceError, "Upgrade Firmware: Error occurred reading the file %s.", name);
      return Fail(eUpgradeInvalidFile);
    }
    if (m_records.empty()) {
      UPGRADE_LOG(eTraceError, "Upgrade Firmware: Error occurred reading the first S-Record in file %s.", name);
      return Fail(eUpgradeInvalidFile);
    }
    m_record = m_records.front();
    // The index names the next record to send; the first is already in m_record.
    m_uRecordIndex = 1;
    // From here on ProcessPeriodic no longer acts on m_bCancelRequested, so a loader runs to its
    // end unless OnRequestUpdate aborts it.
    m_bRecordsInMemory = true;
  } else {
    // Leaves m_reader just behind the first record, which is where NextRecord goes on.
    if (!m_reader.ReadRecord(m_record, m_uMaxDataBytes)) {
      UPGRADE_LOG(eTraceError, "Upgrade Firmware: Error occurred reading the first S-Record in file %s.", name);
      return Fail(eUpgradeInvalidFile);
    }
    // The whole file is checked before anything is sent; then it is streamed record by record.
    SRecord first;
    if (!CheckWholeFile(m_strFileName, m_uMaxDataBytes, &first)) {
      UPGRADE_LOG(eTraceError, "Upgrade Firmware: Error occurred reading the file %s.", name);
      return Fail(eUpgradeInvalidFile);
    }
  }
  // Only the first record's address is looked at. A loader must start at or below 0x80001 and an
  // application above it: a first address of 0x1000 passes as a loader and fails as an
  // application.
  if (typeCheck && ((m_uTxType == Lindove::kLoaderType) != (m_record.address <= 0x80001))) {
    UPGRADE_LOG(eTraceError, "Upgrade Firmware: The S-Record file %s is not for the correct program type.", name);
    return Fail(eUpgradeInvalidFile);
  }
  // Loading counted the whole file; from here the figure counts the records taken up for sending,
  // starting with the first.
  m_dwBytesHandled = m_record.LineLength();
}

// False means the end of the file or a read error. On an error the status has already been set to
// eUpgradeFileUnreadable, and that is how OnCANFrame tells them apart.
bool CLindoveFirmwareUpgradeProtocol::NextRecord() {
  if (m_uTxType == Lindove::kLoaderType) {
    if (m_uRecordIndex >= m_records.size()) return false;
    m_record = m_records[m_uRecordIndex++];
    return true;
  }
  if (m_reader.ReadRecord(m_record, m_uMaxDataBytes)) return true;
  if (m_reader.m_bError) Fail(eUpgradeFileUnreadable);
  return false;
}

// Changes no state, so callers that need another state set it afterwards. When nothing went out,
// m_bAwaitingResponse stays as it was, and in eWaitTargetReady the next ProcessPeriodic call tries
// again.
bool CLindoveFirmwareUpgradeProtocol::SendSBOOT(DWORD now) {
  m_dwNow = now;
  const bool sent =
      Send(Lindove::kSbootId, {Lindove::kSboot, m_bBroadcastSboot ? Lindove::kBroadcastTarget : m_uTarget});
  if (sent) {
    UPGRADE_LOG(eTraceDebug, "Upgrade Firmware: Sent SBOOT");
    m_dwLastSend = now;
    m_bAwaitingResponse = true;
    // Each SBOOT needs a download done of its own, which FinishOnDestruction sends if nothing else
    // has.
    m_bDownloadDoneSent = false;
    m_bSbootSent = true;
  }
  // The broadcast form is followed by a second frame naming the real target. It starts the wait
  // even if the first was refused, though the result is still that of the first.
  if (m_bBroadcastSboot && Send(Lindove::kSecondSbootId, {Lindove::kSboot, m_uTarget})) {
    UPGRADE_LOG(eTraceDebug, "Upgrade Firmware: Sent SBOOT");
    m_dwLastSend = now;
    m_bAwaitingResponse = true;
    m_bDownloadDoneSent = false;
    m_bSbootSent = true;
  }
  return sent;
}

// Also decides what follows when the status is still in progress: wait for the monitor, wait for
// the failsafe copy, or success. A caller that ends in failure therefore has to set the status
// first.
void CLindoveFirmwareUpgradeProtocol::SendBaseDownloadDone() {
  UPGRADE_LOG(eTraceDebug, "Upgrade Firmware: Sending download done");
  Send(Lindove::kSbootId, {Lindove::kDownloadDone});
  m_bDownloadDoneSent = true;
  if (m_lStatus == eUpgradeInProgress) {
    // Only the download done after the last record leads to the monitor step; the one after the
    // version answer comes in another state.
    if (m_bBootToMonitor && m_State == eWaitRecordWritten) {
      m_State = eBootToMonitor;
      m_dwLastSend = m_dwNow;
      m_bAwaitingResponse = true;
      UPGRADE_LOG(eTraceDebug, "Upgrade Firmware: state now eBootToMonitor");
    } else if (!(m_bV2 && m_bFailsafe)) {
      m_dwProgress = 100;
      m_lStatus = eUpgradeSucceeded;
      UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Finished successfully");
    }
  }
  Report();
}

void CLindoveFirmwareUpgradeProtocol::SendDownloadDone() { SendBaseDownloadDone(); }

void CLindoveFirmwareUpgradeProtocol::SendEraseFlash() {
  UPGRADE_LOG(eTraceDebug, "Upgrade Firmware: Send erase flash");
  UPGRADE_LOG(eTraceDebug, "Upgrade Firmware: Device #%X responded with Target_Ready. Sending Erase_Flash",
              m_uResponder);
  m_State = eWaitFlashErased;
  m_dwLastSend = m_dwNow;
  m_bAwaitingResponse = true;
  // A refused frame is only noted; the next ProcessPeriodic call repeats it through
  // ResendAfterRefusal without waiting for the time-out.
  m_bSendRefused = !Send(Lindove::kEraseFlashId, {m_uTarget, m_uTxType});
}

// Announces the address, high byte first, and the length of the current record. Address 0x00081000
// goes out as 00 08 10 00, followed by a zero and the number of data bytes.
void CLindoveFirmwareUpgradeProtocol::SendReadyToSend() {
  const uint32_t a = m_record.address;
  m_State = eWaitClearToSend;
  m_dwLastSend = m_dwNow;
  m_bAwaitingResponse = true;
  m_bSendRefused =
      !Send(Lindove::kReadyToSendId,
            {m_uTarget, m_uTxType, static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16),
             static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a), 0, static_cast<uint8_t>(m_record.DataLength())});
}

// Splits the record into frames of up to eight bytes and closes it with an end-of-record frame: 20
// bytes go out as 8, 8 and 4. A refusal of any of them, the closing one included, makes the whole
// record go again.
void CLindoveFirmwareUpgradeProtocol::SendRecordData() {
  const uint32_t id = m_uTxType == Lindove::kLoaderType ? Lindove::kLoaderDataId : Lindove::kApplicationDataId;
  m_State = eWaitRecordWritten;
  m_dwLastSend = m_dwNow;
  m_bAwaitingResponse = true;
  m_bSendRefused = false;
  const unsigned length = std::min(m_record.DataLength(), SRecord::kMaxData);
  for (m_uDataIndex = 0; m_uDataIndex < length;) {
    CCANFrame frame;
    frame.id = id;
    frame.time = m_dwNow;
    frame.length = static_cast<uint8_t>(std::min(8u, length - m_uDataIndex));
    std::copy_n(m_record.data + m_uDataIndex, frame.length, frame.data);
    if (!SendRawFrame(frame)) {
      // The device would take a record with a gap: the whole record goes again.
      m_bSendRefused = true;
      return;
    }
    m_uDataIndex += frame.length;
  }
  m_bSendRefused = !Send(Lindove::kEndOfRecordId, {m_uTarget});
}

// The state names the step that was refused, and each sender sets m_bSendRefused anew. Other
// states have nothing to repeat, so only the flag is dropped.
void CLindoveFirmwareUpgradeProtocol::ResendAfterRefusal() {
  switch (m_State) {
    case eWaitFlashErased: SendEraseFlash(); break;
    case eWaitClearToSend: SendReadyToSend(); break;
    case eWaitRecordWritten: SendRecordData(); break;
    default: m_bSendRefused = false; break;
  }
}

// Reached when the device has named its protocol version or when the wait for it has run out.
void CLindoveFirmwareUpgradeProtocol::ContinueAfterTargetReady() {
  m_uRetries = 0;
  SendEraseFlash();
}

bool CLindoveFirmwareUpgradeProtocol::IsFromTarget(const CCANFrame& frame) {
  if (m_bAcceptResponder) {
    // Whoever answers becomes the responder for the rest of the upgrade; an empty frame leaves the
    // former one.
    if (frame.length >= 1) m_uResponder = frame.data[0];
    return true;
  }
  return IsFromResponder(frame);
}

// Ends the upgrade with a status that depends on the reason; reasons without a case below, such as
// 4 or 15, stay a device error. No download done is sent from here; one still owed is left to
// FinishOnDestruction.
void CLindoveFirmwareUpgradeProtocol::HandleRejection(uint8_t reason) {
  m_bRejected = true;
  m_uRejectReason = reason;
  UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Firmware was REJECTED and upload canceled.");
  UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Reason given: %d", reason);
  LONG status = eUpgradeDeviceError;
  switch (reason) {
    case 0:
      UPGRADE_LOG(eTraceError, "Upgrade Firmware: Firmware was for the wrong device!");
      status = eUpgradeInvalidFile;
      break;
    case 1:
    case 2:
    case 3:
    case 6:
      UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: File is probably corrupt.");
      status = eUpgradeInvalidFile;
      break;
    case 5:
      UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Could not upgrade monitor.");
      UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Device may be unable to handle monitor upgrades w current firmware.");
      status = eUpgradeMonitorRefused;
      break;
    case 7:
    case 8:
    case 9:
      UPGRADE_LOG(eTraceInfo, "******** INTERNAL ERROR IN DEVICE BEING UPGRADED! ***********");
      UPGRADE_LOG(eTraceInfo, "****** PLEASE SEND THIS LOG BACK TO QUENRIX SUPPORT! ********");
      break;
    default: break;
  }
  m_lStatus = status;
  m_dwProgress = 100;
  m_bAwaitingResponse = false;
  Report();
}

// Returns true when the frame was used as an answer. Frames are ignored unless an answer is
// awaited, and standard frames always are.
bool CLindoveFirmwareUpgradeProtocol::OnCANFrame(const CCANFrame& frame, DWORD now) {
  m_dwNow = now;
  if (!m_bAwaitingResponse || !frame.extended) return false;
  if (m_bV2 && frame.id == Lindove::kRejectedId && IsFromResponder(frame)) {
    // The low four bits are the reason, so 0x35 gives 5; a frame without that byte counts as 15.
    HandleRejection(frame.length >= 2 ? frame.data[1] & 0x0F : 15);
    return true;
  }
  switch (m_State) {
    case eWaitTargetReady:
      if (frame.id != Lindove::kTargetReadyId || !IsFromTarget(frame)) return false;
      m_dwTargetReadyTick = now;
      // A device may send no version at all, so this state ends after kProtocolVersionWaitMs as
      // well. A version frame that comes later is not taken up, and m_bV2 stays false.
      m_State = eWaitProtocolVersion;
      return true;
    case eWaitProtocolVersion:
      if (frame.id == Lindove::kProtocolV2Id) {
        if (!IsFromResponder(frame)) return false;
        m_bV2 = true;
        UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Device is using V2 Lindove Upgrade Protocol");
        if (frame.length >= 2 && (frame.data[1] & 1)) {
          m_bFailsafe = true;
          UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Device is using failsafe upgrade process.");
        }
        ContinueAfterTargetReady();
        return true;
      }
      // Any other frame may also end the wait. The unsigned difference stays right when the tick
      // counter wraps: from 0xFFFFFFF0 to 0x10 is 32.
      if (now - m_dwTargetReadyTick > kProtocolVersionWaitMs) ContinueAfterTargetReady();
      return false;
    case eWaitFlashErased:
      if (frame.id == Lindove::kFlashErasedId) {
        if (IsFromResponder(frame) && frame.length >= 2 && frame.data[1] == m_uRxType) {
          m_uRetries = 0;
          SendReadyToSend();
          return true;
        }
        UPGRADE_LOG(eTraceWarning,
                    "Unhandled IDENT_FLASH_ERASED: received ECU=%d Type=%d when expecting ECU=%d Type=%d",
                    frame.data[0], frame.data[1], m_uTarget, m_uRxType);
      }
      // Progress during a long erase follows the clock, so other traffic on the bus can move it on
      // too.
      if (IsLongEraseResponder()) UpdateProgress();
      return false;
    case eWaitClearToSend:
      if (frame.id != Lindove::kClearToSendId || !IsFromResponder(frame) || frame.length < 2 ||
          frame.data[1] != m_uRxType) {
        return false;
      }
      m_uRetries = 0;
      SendRecordData();
      return true;
    case eWaitRecordWritten:
      if (frame.id == Lindove::kRepeatId) {
        UPGRADE_LOG(eTraceError, "Upgrade Firmware: IDENT_REPEAT received, upgrade incomplete");
        m_uRetries = 0;
        m_bAwaitingResponse = false;
        // Has to come before SendDownloadDone, which would otherwise report success.
        Fail(eUpgradeDeviceError);
        SendDownloadDone();
        return true;
      }
      if (frame.id != Lindove::kRecordWrittenId) return false;
      m_bAwaitingResponse = false;
      m_uRetries = 0;
      if (NextRecord()) {
        m_dwBytesHandled += m_record.LineLength();
        UpdateProgress();
        m_uDataIndex = 0;
        // Starts the next round of the loop and sets m_bAwaitingResponse again.
        SendReadyToSend();
      } else if (m_lStatus != eUpgradeInProgress) {
        SendDownloadDone();  // the file could not be read to its end
      } else {
        UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Sent all data");
        SendDownloadDone();
        // The device still has to copy the image internally, so the status was left in progress
        // and the wait goes on in eFailsafeCopy.
        if (m_bV2 && m_bFailsafe && m_lStatus == eUpgradeInProgress) {
          m_bAwaitingResponse = true;
          m_dwLastSend = now;
          m_State = eFailsafeCopy;
        }
      }
      return true;
    case eFailsafeCopy:
      if (frame.id == Lindove::kFailsafeProgressId && IsFromResponder(frame) && frame.length >= 2 &&
          (frame.data[1] & 7) == 0) {
        // Each progress frame restarts the time-out, so the copy may take as long as the device
        // keeps reporting.
        m_dwLastSend = now;
        const uint8_t bits = frame.data[1] & 0x60;
        // Both values end the copy successfully; 0x00 and 0x40 mean that it is still running.
        if (bits == 0x20 || bits == 0x60) {
          m_dwProgress = 100;
          m_lStatus = eUpgradeSucceeded;
          m_bAwaitingResponse = false;
          UPGRADE_LOG(eTraceInfo, bits == 0x20
                                      ? "Upgrade Firmware: Internal copy finished and device about to reboot."
                                      : "Upgrade Firmware: Failsafe recovery finished. Device will NOT reboot.");
          Report();
        } else {
          m_uFailsafeProgress = frame.length >= 4 ? frame.data[3] : 0;
          UpdateProgress();
        }
        return true;
      }
      // A target-ready frame during the copy is treated like one from a monitor that has started.
      [[fallthrough]];
    case eBootToMonitor:
    case eWaitMonitorReady:
      if (frame.id != Lindove::kTargetReadyId || !IsFromTarget(frame)) return false;
      m_dwLastSend = now;
      m_bAwaitingResponse = true;
      m_State = eWaitMonitorVersion;
      m_uRetries = 0;
      Send(Lindove::kGetMonitorVersionId, {m_uTarget});
      return true;
    case eWaitMonitorVersion:
      if (frame.id != Lindove::kMonitorVersionId) return false;
      // A zero here means that the update failed. With any other value the status stays in
      // progress, and SendDownloadDone can settle it.
      if (IsFromResponder(frame) && frame.length >= 2 && frame.data[1] == 0) {
        UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Failed to update monitor version.");
        Fail(eUpgradeDeviceError);
      }
      m_uRetries = 0;
      SendDownloadDone();
      return true;
    default:
      UPGRADE_LOG(eTraceDebug, "Upgrade Firmware: Received message Id %x when in state %d", frame.id, m_State);
      return false;
  }
}

// Returns true once the upgrade has ended and the mute is lifted. The order matters: cancelling
// and ended states are dealt with before time-outs, and SBOOT is sent only while no answer is
// awaited.
bool CLindoveFirmwareUpgradeProtocol::ProcessPeriodic(DWORD now) {
  m_dwNow = now;
  if (m_State == eLoadFile) {
    LoadFile();
    if (m_lStatus != eUpgradeInProgress) Report();
    return false;
  }
  if (m_State == eFileLoaded) {
    m_State = eWaitTargetReady;
    return false;
  }
  // Checked here too, since on a silent bus OnCANFrame would not be called to end the wait.
  if (m_State == eWaitProtocolVersion && now - m_dwTargetReadyTick > kProtocolVersionWaitMs) ContinueAfterTargetReady();
  if (m_bCancelRequested && !m_bRecordsInMemory && m_lStatus == eUpgradeInProgress) {
    UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Received a cancel update request.");
    // Set before the download done, so that it cannot count as success. Without an SBOOT the
    // device has nothing to be told, and only the report goes out.
    m_lStatus = eUpgradeCancelled;
    if (m_bSbootSent) {
      SendDownloadDone();
    } else {
      m_dwProgress = 100;
      Report();
    }
    EndMute();
    return true;
  }
  // Picks up ends reached elsewhere: a failed load, a rejection, an abort or the last answer.
  if (m_lStatus != eUpgradeInProgress) {
    EndMute();
    return true;
  }
  if (m_bAwaitingResponse) {
    const bool longErase = m_State == eWaitFlashErased && IsLongEraseResponder();
    const DWORD timeout = longErase ? kLongEraseTimeoutMs : kAnswerTimeoutMs;
    if (longErase) UpdateProgress();
    const bool timedOut = now - m_dwLastSend > timeout;
    // A refused send is repeated at once; only a missing answer waits for the time-out.
    if (!timedOut && !m_bSendRefused) return false;
    // Refusals and time-outs share this count, which the device's answers set back to zero.
    ++m_uRetries;
    if (m_uRetries < kMaxRetries) {
      m_dwLastSend = now;
      if (m_bSendRefused) {
        // After a plain time-out only the ready to send is repeated. The other states just wait
        // for another period, so an erase or SBOOT is not sent twice.
        ResendAfterRefusal();
      } else if (m_State == eWaitClearToSend) {
        UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Timeout - retry the ready to send %d", m_uRetries);
        SendReadyToSend();
      }
      return false;
    }
    if (m_State == eBootToMonitor && m_bBootToMonitor && !m_bSendRefused) {
      UPGRADE_LOG(eTraceDebug, "Upgrade Firmware: Marvo's UGLY workaround triggered!");
      UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: No PC_READY, Trying to force to monitor anyways.");
      m_uRetries = 0;
      // Does what OnHandlePCReady would have done. The state is set afterwards, and the retries
      // start again for the monitor's answer.
      SendSBOOT(now);
      m_State = eWaitMonitorReady;
      return false;
    }
    // Also after the fifth erase time-out: data never goes to a flash whose erase was not confirmed.
    m_dwProgress = 100;
    // The status tells a device that never answered SBOOT from one that fell silent later.
    m_lStatus = m_State == eWaitTargetReady ? eUpgradeNoSbootAnswer : eUpgradeNoResponse;
    UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Timed out waiting for a response.");
    SendDownloadDone();
    EndMute();
    return true;
  }
  if (m_State == eWaitTargetReady) {
    SendSBOOT(now);
  } else if (now - m_pRequest->GetCreatedTick() > m_dwStartTimeoutMs) {
    UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Timed out waiting to send.");
    Fail(eUpgradeNoResponse);
    SendDownloadDone();
    EndMute();
    return true;
  }
  return false;
}

// Expected only after a monitor image was sent: the restarted device gets a new SBOOT, and
// eWaitMonitorReady then waits for its target-ready frame. The result is false in either case.
bool CLindoveFirmwareUpgradeProtocol::OnHandlePCReady(DWORD now) {
  m_dwNow = now;
  UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: OnHandlePCReady m_State=%d", m_State);
  if (m_State == eBootToMonitor) {
    SendSBOOT(now);
    m_State = eWaitMonitorReady;
  } else {
    UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: PCReady Ignored - m_State=%d", m_State);
  }
  return false;
}

// Only the value 1 aborts, and it does so even with all records in memory. Nothing is sent here:
// the next ProcessPeriodic call ends the upgrade.
void CLindoveFirmwareUpgradeProtocol::OnRequestUpdate(LONG value) {
  if (value != 1) return;
  UPGRADE_LOG(eTraceInfo, "Upgrade Firmware: Received an abort update request.");
  m_lStatus = eUpgradeCancelled;
}

// Reports only steps of at least five points: after 10, a 14 is dropped and a 15 goes out. The
// value 1 always passes, even when it is lower than the last one.
void CLindoveFirmwareUpgradeProtocol::SetProgress(DWORD progress) {
  if (progress == 1 || progress >= m_dwProgress + 5) {
    m_dwProgress = progress;
    Report();
  }
}

void CLindoveFirmwareUpgradeProtocol::UpdateProgress() {
  // Keeps the divisions below from dividing by zero for an empty file.
  const DWORD length = std::max<DWORD>(m_dwFileLength, 1);
  if (m_uTxType == Lindove::kLoaderType) {
    if (m_bLoading) return SetProgress(30 * m_dwBytesHandled / length);
    // Sending fills the range from 30 to 100: with 100 of 200 records taken, 35 + 30 gives 65.
    return SetProgress(static_cast<DWORD>(70 * m_uRecordIndex / std::max<size_t>(m_records.size(), 1) + 30));
  }
  if (!IsLongEraseResponder()) return SetProgress(100 * m_dwBytesHandled / length);
  if (m_bV2 && m_bFailsafe) {
    // With failsafe devices the erase stands at 2, the data runs from 2 to 72 and the internal
    // copy takes the rest.
    if (m_State == eWaitFlashErased) return SetProgress(2);
    if (m_State == eWaitRecordWritten || m_State == eWaitClearToSend)
      return SetProgress(70 * m_dwBytesHandled / length + 2);
    if (m_State == eFailsafeCopy) {
      // Scales the device's own figure to the last 28 points: 50 gives 14 and so 86 in all, and
      // 100 gives 28 and so 100.
      const uint8_t scaled = static_cast<uint8_t>(static_cast<int>(m_uFailsafeProgress * 0.28));
      const DWORD percent = scaled + 72u;
      WriteTraceIfEnabled(Level(eTraceDebug), "In Failsafe step: Percent Value of Upgrade done: %d (%d)", percent,
                          scaled);
      return SetProgress(percent);
    }
    return;
  }
  if (m_State == eWaitTargetReady || m_State == eWaitProtocolVersion || m_State == eWaitFlashErased) {
    // With no data to count yet, one point stands for 4000 ticks since the last send; 20000 ticks
    // give 5.
    return SetProgress((m_dwNow - m_dwLastSend) / 4000);
  }
  // The first ten points belong to the erase, so half of the file shows as 55.
  SetProgress(90 * m_dwBytesHandled / length + 10);
}

// Without a stack the result is false, which the callers treat like a refused frame.
template <>
bool CLindoveFirmwareUpgradeRequestHandler<CCAN_Stack>::SendRawFrame(const CCANFrame& frame) {
  return m_pStack && m_pStack->SendFrame(frame);
}

// The frame goes out through TransmitFrame as it stands, without becoming a J1939 message, since
// the boot monitor expects the raw identifiers.
template <>
bool CLindoveFirmwareUpgradeRequestHandler<CJ1939_RemoteDeviceHandlerStack>::SendRawFrame(const CCANFrame& frame) {
  return m_pStack && m_pStack->TransmitFrame(frame);
}
