/*
 * Takes the YF735 sensor from its version check through configuration to normal running, and works
 * on one averaging, calibration or flash request at a time. OnDeviceEvent moves the handler from
 * the start-up state to the connected one, which sorts incoming messages and hands heading,
 * calibration status and flash data back to the handler. The open request sits in
 * m_pCurrentRequest; sensor messages, updates and the periodic pass act on it and reset it when it
 * closes. Commands are sent without waiting: the sensor's reply arrives later as a message of its
 * own. Fault messages take a separate path through the error handler.
 */
#include "devices/heading/YF735DeviceHandler.h"

#include <cmath>
#include <mutex>
#include <numbers>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939handler/IdentificationStates.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

constexpr uint32_t kPgnProprietaryA = 0xEF00;

// A byte past the end reads as 0, which is also a valid calibration state and the "no error" code.
// Callers that act on such a byte therefore check the length first.
uint8_t ByteAt(const CJ1939Message& message, uint32_t index) {
  return index < message.GetLength() ? message.GetData()[index] : 0;
}

// Checks only the three leading bytes, so a match says nothing about the payload; each caller adds
// the length it needs, 4 bytes during start-up and 8 once connected.
bool IsCommandReply(const CJ1939Message& message, uint8_t type) {
  return message.GetPGN() == kPgnProprietaryA && message.GetLength() >= 3 && ByteAt(message, 0) == yf735::kCommand0 &&
         ByteAt(message, 1) == yf735::kCommand1 && ByteAt(message, 2) == type;
}

// The start-up's parameter writes, tasks 4 to 11: 16-bit values on even tasks, 8-bit on odd.
struct SParameterWrite {
  uint16_t parameter;
  unsigned short value;
};
// Indexed by task - kFirstWriteTask: task 4 writes 400 to parameter 2112, task 11 writes 4 to
// 2126. The order matters, because the parity of the task picks the width. Another entry also
// needs kLastTask raised, and must land on a task of the right parity.
constexpr SParameterWrite kParameterWrites[] = {
    {2112, 400}, {2114, 2}, {2116, 400}, {2118, 2}, {2120, 550}, {2122, 3}, {2124, 650}, {2126, 4},
};
constexpr int kFirstWriteTask = 4;

// Bit of byte 3 of the fault message, its code and text; only bit 7 is "unknown".
struct SFault {
  BYTE code;
  const char* text;
};
// The index is the bit number, so entry 2 belongs to bit 2 and carries code 4. DescribeFault walks
// exactly seven entries; bit 7 has none and falls through to kUnknownFault.
constexpr SFault kFaults[] = {
    {1, "YF735 - Factory compass calibration table is invalid"},
    {2, "YF735 - Machine compass calibration table is invalid"},
    {4, "YF735 - Cross check test (Gyro checking magnetometers) - failed"},
    {8, "YF735 - Cross check test (magnetometers checking Gyro) - failed"},
    {16, "YF735 - Magnetometer-1 rail test failed"},
    {32, "YF735 - Magnetometer-2 rail test failed"},
    {64, "YF735 - Magnetometer-3 rail test failed"},
};
constexpr SFault kUnknownFault{255, "YF735 - Unknown sensor status"};

// The records of the last download that ended complete or aborted, for the dump on the UI thread.
std::mutex& LastFlashDataLock() {
  // A function-local static is built on first use, and C++ makes that initialisation thread-safe,
  // so the lock and the records do not depend on the start-up order of other globals.
  static std::mutex lock;
  return lock;
}
std::vector<CJ1939Message>& LastFlashData() {
  static std::vector<CJ1939Message> records;
  return records;
}

}  // namespace

std::vector<CJ1939Message> GetLastYF735FlashData() {
  // The returned copy is made before the guard is released, so a download that ends meanwhile on
  // the other thread cannot change the vector during copying.
  std::lock_guard<std::mutex> guard(LastFlashDataLock());
  return LastFlashData();
}

namespace yf735 {

// Centred on 32000, in hundredths of a degree, with the fraction cut towards zero: 1.005 degrees
// gives 100.5, cut to 100, so the word is 32100; -1.239 degrees gives -123, so 31877. The word can
// hold about -320 to +335.35 degrees.
std::optional<uint16_t> OffsetWord(double radians) {
  if (!std::isfinite(radians) || radians == CGrunoDualChannelData::kNoValue) return std::nullopt;
  const double word = 32000.0 + std::trunc(radians * 180.0 / std::numbers::pi * 100.0);
  // Must come before the cast: converting a double outside the range of uint16_t is undefined
  // behaviour in C++. A product that overflowed to infinity is refused here too.
  if (!(word >= 0.0 && word <= 65535.0)) return std::nullopt;
  return static_cast<uint16_t>(word);
}

}  // namespace yf735

CDeviceHandlerConnectionInfo CYF735DeviceHandler::MakeConnectionInfo() {
  return CDeviceHandlerConnectionInfo(kSystemDevice, CSoftwareVersionPair::NoRequirement(), kDefaultAddress, "YF735", 2,
                                      false, 1);
}

// The heading sink is copied into m_headingSink and then moved into the averager. This relies on
// m_headingSink being declared before m_headingAverager in the class, since members are
// initialised in declaration order; swapped, the copy would be taken from a moved-from sink.
CYF735DeviceHandler::CYF735DeviceHandler(const CDeviceHandlerConnectionInfo& info,
                                         CJ1939_ControlBoxHandlerStack& controlBox, const J1939_NAME& nameTemplate,
                                         const unsigned& functionInstanceMask, const CGrunoSettingsKeys& settings,
                                         HeadingSink headingSink, GyroSink gyroSink, DualChannelSink dualChannelSink)
    : CJ1939GrunoDeviceHandler(info, controlBox, nameTemplate, functionInstanceMask,
                               new CYF735ErrorHandler(info.m_strSystemDeviceName, info.m_bPreferredAddress), settings,
                               std::move(gyroSink), false, std::move(dualChannelSink), false),
      m_headingSink(headingSink),
      m_headingAverager(std::move(headingSink), false, info.m_nSystemDevice) {}

// One success event serves two steps: from the software version state it starts the configuration,
// and from the start-up state it enters the connected state. Each branch returns so that the base
// class does not handle the same event again. An assumed-present device skips both and is left to
// the base class.
void CYF735DeviceHandler::OnDeviceEvent(int event) {
  if (!m_connectionInfo.m_bAssumedPresent && event == eDeviceSucceededEvent) {
    if (GetCurrentStateAs<CGetSoftwareVersionState>()) {
      TransitionTo<CYF735StartupState>();
      return;
    }
    if (GetCurrentStateAs<CYF735StartupState>()) {
      TransitionTo<CYF735ConnectedState>();
      return;
    }
  }
  CJ1939GrunoDeviceHandler::OnDeviceEvent(event);
}

// Responds before the reset because the response needs the request. Afterwards the handler is free
// for the next request, so callers must not use m_pCurrentRequest after this.
void CYF735DeviceHandler::Answer(LONG status) {
  RespondToRequest(m_pCurrentRequest, status);
  m_pCurrentRequest.reset();
}

void CYF735DeviceHandler::EndCalibration(LONG status) {
  // Cleared together with the request: while this flag is set, the connected state keeps its
  // no-data timer disarmed.
  m_bCalibrationRunning = false;
  Answer(status);
}

bool CYF735DeviceHandler::IsCalibrationRequest() const {
  return m_pCurrentRequest && (m_pCurrentRequest->GetType() == yf735::kCanStartCalibrationRequest ||
                               m_pCurrentRequest->GetType() == yf735::kCalibrationRequest);
}

void CYF735DeviceHandler::FailUnconnectedCalibration() {
  WriteTraceIfEnabled(kInfo, "YF735 config status: %d, %s", static_cast<int>(m_connectionInfo.m_nConnectionState),
                      m_connectionInfo.m_strStatusText.c_str());
  EndCalibration(eResponseFailed);
}

void CYF735DeviceHandler::ProcessMessage(std::shared_ptr<const CRequest> request) {
  if (!request) return;
  const LONG kind = request->GetType();
  if (kind == yf735::kAveragePitchRollRequest || kind == yf735::kAverageThenOffsetsRequest) {
    // A request for another sensor, or one that arrives while a request is open, is dropped
    // without an answer. Its time-out is left uncancelled, as the cancelling comes only after this
    // check.
    if (m_pCurrentRequest || request->GetArgument() != m_connectionInfo.m_nSystemDevice) return;
    m_pCurrentRequest = request;
    const auto timeout = request->GetTimeoutMessage();
    if (timeout) timeout->Cancel();
    // The time-out's interval becomes the length of the run, counted from the request's creation
    // rather than its arrival: created at tick 10000 with an interval of 5000, it ends at 15000.
    // Without a time-out the end is the creation tick, so the next periodic pass finishes the run
    // if the sensor is connected.
    StartAveraging(request->GetCreatedTick() + (timeout ? timeout->GetInterval() : 0));
    return;
  }
  if (kind == yf735::kCanStartCalibrationRequest || kind == yf735::kCalibrationRequest) {
    if (m_pCurrentRequest) return;
    m_pCurrentRequest = request;
    if (auto timeout = request->GetTimeoutMessage()) timeout->Cancel();  // the requester cancels it
    if (!IsConnected()) {
      FailUnconnectedCalibration();
    } else if (kind == yf735::kCanStartCalibrationRequest) {
      // The answer comes later, when the sensor's status message reaches HandleCalibrationStatus;
      // until then the request stays open.
      SendCommand({3});
      WriteTraceIfEnabled(kInfo, "Sent request for YF735 calibration status");
    } else {
      SendCalibrationStep(1);
    }
    return;
  }
  if (kind != yf735::kAverageHeadingRequest && kind != yf735::kFlashDownloadRequest) {
    CJ1939GrunoDeviceHandler::ProcessMessage(request);
    return;
  }
  if (m_pCurrentRequest) return;
  m_pCurrentRequest = request;
  if (auto timeout = request->GetTimeoutMessage()) timeout->Cancel();  // taken: answered here
  if (kind == yf735::kAverageHeadingRequest) {
    if (!IsConnected()) {
      Answer(eResponseDone);
      return;
    }
    // The argument is in seconds and ticks are in milliseconds: created at 50000 with argument 10,
    // the run ends at 60000. DoPeriodicProcessing notices the end and answers.
    m_headingAverager.StartAveraging(request->GetCreatedTick() + static_cast<DWORD>(request->GetArgument()) * 1000);
    return;
  }
  if (m_connectionInfo.m_nConnectionState != CDeviceHandlerConnectionInfo::eConnected) {
    WriteTraceIfEnabled(kError, "YF735 not configured, so publishing 'eFailed' response.");
    Answer(eResponseFailed);
    return;
  }
  // Emptied in place, so whoever holds the shared pointer from GetFlashBuffer sees the same
  // vector. It has to happen before the command, or records of an earlier download would be mixed
  // with the new ones.
  m_pFlashBuffer->clear();
  SendCommand({6, 1});
  WriteTraceIfEnabled(kInfo, "'Start YF735 flash Data Download' message sent.");
}

void CYF735DeviceHandler::ProcessMessage(std::shared_ptr<const CRequestUpdate> update) {
  // An update belongs to the open request only if the ids match; the pointers need not be equal.
  // Anything else goes to the base class.
  if (!m_pCurrentRequest || !update || !update->m_pRequest ||
      update->m_pRequest->GetId() != m_pCurrentRequest->GetId()) {
    CJ1939GrunoDeviceHandler::ProcessMessage(update);
    return;
  }
  const LONG kind = m_pCurrentRequest->GetType();
  if (kind == yf735::kAveragePitchRollRequest || kind == yf735::kAverageThenOffsetsRequest) {
    if (update->m_lUpdateKind == 0 || update->m_lUpdateKind == 1) {
      // Publishes the averages so far and responds with the cancel code. It closes a request of
      // kind 74 itself but leaves 75 open, which is why the reset follows.
      FinishAveraging(yf735::kCancelled);
      m_pCurrentRequest.reset();
    } else if (kind == yf735::kAverageThenOffsetsRequest && update->m_lUpdateKind == yf735::kWriteOffsetsUpdate) {
      // The offsets close the request; a run still averaging ends with it.
      if (IsAveraging()) CJ1939GrunoDeviceHandler::FinishAveraging(eResponseDone);
      if (!SendOffsets(update->m_dPitch, update->m_dRoll)) RespondToRequest(m_pCurrentRequest, eResponseFailed);
      m_pCurrentRequest.reset();
    }
    return;
  }
  if (kind == yf735::kCanStartCalibrationRequest || kind == yf735::kCalibrationRequest) {
    const LONG action = update->m_lUpdateKind;
    if (action == 0 || action == 1) {
      SendCommand({2});
      WriteTraceIfEnabled(kInfo, "Sent Abort YF735 calibration message");
      // Forgets the last state, so calibration step 1 is refused until a new status message
      // reports state 0 or 1.
      m_bLastCalibrationState = yf735::kNoCalibrationState;
      EndCalibration(yf735::kCancelled);
    } else if (kind == yf735::kCalibrationRequest &&
               (action == yf735::kCalibrationStep2Update || action == yf735::kCalibrationStep3Update)) {
      SendCalibrationStep(action == yf735::kCalibrationStep2Update ? 2 : 3);
    } else if (kind == yf735::kCanStartCalibrationRequest && action == yf735::kWriteOffsetsUpdate) {
      // The request stays open; refused offsets are answered so that the dialog does not wait.
      if (!SendOffsets(update->m_dPitch, update->m_dRoll)) RespondToRequest(m_pCurrentRequest, eResponseFailed);
    } else if (kind == yf735::kCanStartCalibrationRequest) {
      WriteTraceIfEnabled(kError, "Unknown request update action: %d", static_cast<int>(action));
    }
    return;
  }
  if (kind != yf735::kAverageHeadingRequest && kind != yf735::kFlashDownloadRequest) {
    CJ1939GrunoDeviceHandler::ProcessMessage(update);
    return;
  }
  // Update kinds other than 0 and 1 leave the heading or flash request open and unchanged.
  if (update->m_lUpdateKind != 0 && update->m_lUpdateKind != 1) {
    if (kind == yf735::kFlashDownloadRequest) {
      WriteTraceIfEnabled(kError, "Unknown request update action: %d", static_cast<int>(update->m_lUpdateKind));
    }
    return;
  }
  if (kind == yf735::kAverageHeadingRequest) {
    m_headingAverager.StopAveraging();
  } else {
    // Closing the request here means that flash records still on their way are dropped by
    // HandleFlashData, so the copy for GetLastYF735FlashData keeps the previous download.
    SendCommand({6, 2});
    WriteTraceIfEnabled(kInfo, "'Abort YF735 flash Data Download' message sent.");
  }
  Answer(yf735::kCancelled);
}

// The averages are published before the response, so that they are already out when the requester
// learns of the end. Kind 75 stays open here to wait for its offsets; the base call ends the run
// itself for both kinds.
void CYF735DeviceHandler::FinishAveraging(int responseCode) {
  if (!m_pCurrentRequest) return;
  const LONG kind = m_pCurrentRequest->GetType();
  if (kind != yf735::kAveragePitchRollRequest && kind != yf735::kAverageThenOffsetsRequest) return;
  PublishAverages(GetCurrentTickCount());
  RespondToRequest(m_pCurrentRequest, responseCode);
  if (kind == yf735::kAveragePitchRollRequest) m_pCurrentRequest.reset();
  CJ1939GrunoDeviceHandler::FinishAveraging(responseCode);
}

void CYF735DeviceHandler::DoPeriodicProcessing(DWORD tick) {
  const bool averagingRequest =
      m_pCurrentRequest && (m_pCurrentRequest->GetType() == yf735::kAveragePitchRollRequest ||
                            m_pCurrentRequest->GetType() == yf735::kAverageThenOffsetsRequest);
  if (IsAveraging()) {
    // A sensor that is gone has no averages to give: that is a failure, not a result. A request
    // that the disconnection already answered leaves only the run to stop.
    if (!IsConnected()) {
      if (averagingRequest) {
        FinishAveraging(eResponseFailed);
      } else {
        CJ1939GrunoDeviceHandler::FinishAveraging(eResponseFailed);
      }
    } else if (averagingRequest && static_cast<LONG>(tick - GetAveragingEnd()) >= 0) {
      FinishAveraging(eResponseDone);
    }
  }
  if (!IsConnected() && m_headingAverager.IsAveraging()) m_headingAverager.StopAveraging();
  if (!IsConnected()) {
    // A calibration cannot outlive the connection: its request fails and no-data records resume.
    m_bCalibrationRunning = false;
    if (IsCalibrationRequest()) FailUnconnectedCalibration();
  }
  if (m_pCurrentRequest && m_pCurrentRequest->GetType() == yf735::kAverageHeadingRequest) {
    if (!IsConnected()) {
      m_headingAverager.StopAveraging();
      Answer(eResponseDone);
    } else if (m_headingAverager.CheckAveraging(tick)) {
      Answer(eResponseDone);
    }
  }
  CJ1939GrunoDeviceHandler::DoPeriodicProcessing(tick);
}

void CYF735DeviceHandler::HandleCalibrationStatus(const CJ1939Message& message) {
  if (!m_pCurrentRequest) return;
  const LONG kind = m_pCurrentRequest->GetType();
  const uint8_t state = ByteAt(message, 3);
  const uint8_t error = ByteAt(message, 4);
  if (kind == yf735::kCanStartCalibrationRequest) {
    // A busy sensor leaves request 76 open, so a later status message with state 0 or 1 can still
    // answer it as done. The last calibration state is not updated on this path.
    if (state != 0 && state != 1) {
      CYF735CalibrationStatusResponse::Publish(m_pCurrentRequest->GetId(), yf735::kNotReady, &message);
      return;
    }
    HandleCalibrationState(message);
    if (error != 0 && error != 1) HandleCalibrationError(message);
  } else if (kind == yf735::kCalibrationRequest) {
    HandleCalibrationState(message);
    // The state is handled first and the error second, so one message can produce two responses:
    // state 10 with an error publishes kProgressWaiting and then the mapped error code.
    if (error != 0) HandleCalibrationError(message);
  } else {
    WriteTraceIfEnabled(kInfo,
                        "CYF735ConnectedState::HandleMagneticCompassCalibrationStatusData() - Wrong request type: %d",
                        static_cast<int>(kind));
  }
}

// Turns the sensor's state into a response code and keeps the running flag in step with it. States
// without a case of their own, such as 4, 5, 8 and 11, report plain kProgress. Kind is read before
// the switch because some cases reset the request.
LONG CYF735DeviceHandler::HandleCalibrationState(const CJ1939Message& message) {
  if (!m_pCurrentRequest) {
    WriteTraceIfEnabled(kInfo, "CYF735DeviceHandler::HandleCalibrationState() - m_pRequest is NULL");
    return yf735::kNoNewMessage;
  }
  const LONG kind = m_pCurrentRequest->GetType();
  const DWORD id = m_pCurrentRequest->GetId();
  const uint8_t state = ByteAt(message, 3);
  const uint8_t error = ByteAt(message, 4);
  // Saved before the next line overwrites it, as state 6 depends on where it came from: 5 then 6
  // gives kProgressStep6, while a repeated 6 gives kProgress.
  const BYTE previous = m_bLastCalibrationState;
  if (state <= yf735::kCalibrationDone) m_bLastCalibrationState = state;
  LONG code = yf735::kProgress;
  switch (state) {
    case 0:
    case 1:
      if (kind == yf735::kCanStartCalibrationRequest) {
        CYF735CalibrationStatusResponse::Publish(id, eResponseDone, &message);
        m_pCurrentRequest.reset();
        WriteTraceIfEnabled(kInfo, "Published CResponse::eSuccess for eCanStartYF735Calibration");
        code = yf735::kNoNewMessage;
      }
      break;
    case 2:
      if (kind == yf735::kCalibrationRequest) m_bCalibrationRunning = true;
      break;
    case 3:
      if (kind == yf735::kCalibrationRequest) m_bCalibrationRunning = false;
      break;
    case 6: code = previous == 5 ? yf735::kProgressStep6 : yf735::kProgress; break;
    case 7:
    // With an error nothing is published for the state, because HandleCalibrationStatus then
    // passes the message to HandleCalibrationError, which publishes the error code instead.
    case 9: code = error == 0 ? yf735::kProgressWaiting : yf735::kNoNewMessage; break;
    case 10:
      code = yf735::kProgressWaiting;
      m_bCalibrationRunning = true;
      break;
    case yf735::kCalibrationDone:
      CYF735CalibrationStatusResponse::Publish(id, eResponseDone, &message);
      // Resetting here also keeps the common publish after the switch from sending a second
      // response for the same message.
      m_pCurrentRequest.reset();
      m_bCalibrationRunning = false;
      code = yf735::kNoNewMessage;
      break;
    default:
      if (state > yf735::kCalibrationDone) {
        WriteTraceIfEnabled(kError, "CYF735DeviceHandler::HandleCalibrationState() - Wrong calibration state: %d",
                            static_cast<int>(state));
        code = yf735::kNoNewMessage;
      }
      break;
  }
  // Progress goes to request 77 only; request 76 has its answer published in its own case above.
  if (m_pCurrentRequest && kind == yf735::kCalibrationRequest && code != yf735::kNoNewMessage) {
    CYF735CalibrationStatusResponse::Publish(id, code, &message);
  }
  return code;
}

LONG CYF735DeviceHandler::HandleCalibrationError(const CJ1939Message& message) {
  const uint8_t state = ByteAt(message, 3);
  const uint8_t error = ByteAt(message, 4);
  // Stores the state as received, even above 12, whereas HandleCalibrationState leaves such values
  // out.
  m_bLastCalibrationState = state;
  const LONG code = MapYF735CalibrationError(error);
  if (m_pCurrentRequest) {
    // The request stays open: the dialog decides whether the error ends the calibration.
    CYF735CalibrationStatusResponse::Publish(m_pCurrentRequest->GetId(), code, &message);
  } else {
    WriteTraceIfEnabled(kError, "CYF735DeviceHandler::HandleCalibrationError() - m_pRequest is NULL");
  }
  WriteTraceIfEnabled(
      kInfo, "CYF735DeviceHandler::HandleCalibrationError() - State: %d,                Error: %d, Response: %d",
      static_cast<int>(state), static_cast<int>(error), static_cast<int>(code));
  return code;
}

// Start-up and cancelling set the last state to 255, and a finished calibration leaves it at 12,
// so a new status of 0 or 1, such as the one request 76 asks for, must arrive before step 1 is
// sent. Steps 2 and 3 go out without a check of the state.
bool CYF735DeviceHandler::SendCalibrationStep(uint8_t step) {
  if (step == 1 && m_bLastCalibrationState != 0 && m_bLastCalibrationState != 1) {
    WriteTraceIfEnabled(kInfo, "Wrong state to issue start calibration message!\nCurrent State: %d",
                        static_cast<int>(m_bLastCalibrationState));
    return false;
  }
  const bool sent = SendCommand({1, step});
  WriteTraceIfEnabled(kInfo, "Sent YF735 calibration step - %d message", static_cast<int>(step));
  return sent;
}

void CYF735CalibrationStatusResponse::Publish(DWORD requestId, LONG status, const CJ1939Message* message) {
  if (!message) {
    WriteTraceIfEnabled(kInfo,
                        "CYF735CalibrationStatusResponse::Publish() - pMessage is NULL. Request id: %d, Response: %d",
                        static_cast<int>(requestId), static_cast<int>(status));
    PublishResponse(new CYF735CalibrationStatusResponse(requestId, status, 255, 255, 0, CTypicalSensorData::kNoValue));
    return;
  }
  // Low byte first: bytes 0x10 and 0x27 make 0x2710, which is 10000, so the value is 1.0.
  const double value = (ByteAt(*message, 6) | ByteAt(*message, 7) << 8) * 0.0001;
  PublishResponse(new CYF735CalibrationStatusResponse(requestId, status, ByteAt(*message, 3), ByteAt(*message, 4),
                                                      ByteAt(*message, 5), value));
}

void CYF735DeviceHandler::HandleFlashData(const CJ1939Message& message) {
  if (!m_pCurrentRequest || m_pCurrentRequest->GetType() != yf735::kFlashDownloadRequest) {
    WriteTraceIfEnabled(kInfo, "CYF735ConnectedState::HandleMagneticCompassFlashData() - Wrong request type: %d",
                        m_pCurrentRequest ? static_cast<int>(m_pCurrentRequest->GetType()) : 0);
    return;
  }
  const uint8_t type = ByteAt(message, 2);
  if (type != yf735::kFlashEnd) {
    // Record 4096 is still stored and the next one aborts the download. The copy for
    // GetLastYF735FlashData is not touched on this path, so it keeps the previous download's
    // records.
    if (m_pFlashBuffer->size() >= kFlashRecordCap) {
      // The sensor sends more than any flash holds: stop it rather than grow without end.
      WriteTraceIfEnabled(kError, "%s: flash data beyond %d records, download aborted", GetName().c_str(),
                          static_cast<int>(kFlashRecordCap));
      SendCommand({6, 2});
      Answer(eResponseFailed);
      return;
    }
    m_pFlashBuffer->push_back(message);
    return;
  }
  const uint8_t end = ByteAt(message, 3);
  // The guard lives only in this block, so the lock is released before the answer is published. A
  // receiver that calls GetLastYF735FlashData straight away does not block on it.
  if (end == 1 || end == 2) {
    // Kept before the answer goes out, so that whoever the answer reaches finds the records.
    std::lock_guard<std::mutex> guard(LastFlashDataLock());
    LastFlashData() = *m_pFlashBuffer;
  }
  if (end == 1) {
    Answer(eResponseDone);
  } else if (end == 2) {
    Answer(yf735::kCancelled);
  } else {
    WriteTraceIfEnabled(kError, "Unknown flash dump status: %x", end);
    Answer(eResponseFailed);
  }
}

// Sends an absent heading of this handler's own and leaves the gyro's no-data records to the base
// class, so both kinds of consumer learn that the sensor is silent.
void CYF735DeviceHandler::SendNullData() {
  CTypicalSensorData heading(m_connectionInfo.m_nSystemDevice, CTypicalSensorData::kNoValue,
                             m_connectionInfo.m_nSystemDevice, 0);
  heading.SetTimeStamp(GetCurrentTickCount());
  if (m_headingSink) m_headingSink(heading);
  CJ1939GrunoDeviceHandler::SendNullData();
}

// The leading bytes come first and the arguments follow in order, so {6, 1} travels as 0xDF 0x5F
// 0x06 0x01. The result is that of the stack's SendMessage, not a confirmation from the sensor.
bool CYF735DeviceHandler::SendCommand(std::initializer_list<uint8_t> arguments) {
  CJ1939Message message;
  message.SetHeader(J1939::kDefaultPriority, kPgnProprietaryA, GetStack().GetPeerAddress(), GetStack().GetOwnAddress());
  message.AppendByte(yf735::kCommand0);
  message.AppendByte(yf735::kCommand1);
  for (uint8_t byte : arguments) message.AppendByte(byte);
  return GetStack().SendMessage(message);
}

bool CYF735DeviceHandler::SendReportingRate() {
  const int rate = m_settings.m_reportingRateMs.GetValue();
  CJ1939Message message;
  message.SetHeader(J1939::kDefaultPriority, kPgnProprietaryA, GetStack().GetPeerAddress(), GetStack().GetOwnAddress());
  // The rate goes low byte first: 300 ms is 0x012C and is sent as 0x2C 0x01.
  const uint8_t bytes[] = {0xDD, 1, static_cast<uint8_t>(rate), static_cast<uint8_t>(rate >> 8)};
  message.Append(bytes, sizeof bytes);
  return GetStack().SendMessage(message);
}

bool CYF735DeviceHandler::SendOffsets(double pitchRadians, double rollRadians) {
  const std::optional<uint16_t> pitch = yf735::OffsetWord(pitchRadians);
  const std::optional<uint16_t> roll = yf735::OffsetWord(rollRadians);
  const double pitchDegrees = pitchRadians * 180.0 / std::numbers::pi;
  const double rollDegrees = rollRadians * 180.0 / std::numbers::pi;
  // Both angles are converted before anything is sent, so one unusable angle holds back the pair
  // and the sensor does not get half an offset.
  if (!pitch || !roll) {
    WriteTraceIfEnabled(kError, "%s: pitch/roll calibration offsets not sent - Pitch: %f degrees, Roll: %f degrees",
                        GetName().c_str(), pitchDegrees, rollDegrees);
    return false;
  }
  // Pitch comes before roll, each low byte first: the word 32100 is 0x7D64 and is sent as 0x64
  // 0x7D.
  const bool sent = SendCommand({4, static_cast<uint8_t>(*pitch), static_cast<uint8_t>(*pitch >> 8),
                                 static_cast<uint8_t>(*roll), static_cast<uint8_t>(*roll >> 8)});
  WriteTraceIfEnabled(kInfo, "Sent YF735 pitch/roll calibration offsets - Pitch: %f degrees, Roll: %f degrees",
                      pitchDegrees, rollDegrees);
  return sent;
}

CYF735ErrorHandler::CYF735ErrorHandler(std::string deviceName, DWORD deviceId)
    : CJ1939ErrorHandler(std::move(deviceName), kErrorDetectedText, deviceId) {}

bool CYF735ErrorHandler::IsFaultMessage(const CJ1939Message& message) {
  return message.GetPGN() == yf735::kFaultPgn && message.GetLength() == 4 && ByteAt(message, 0) == 3;
}

CDeviceError CYF735ErrorHandler::DescribeFault(const CJ1939Message& message) {
  const uint8_t flags = ByteAt(message, 3);
  if (flags == 0) return CDeviceError(m_dwDeviceId, eTraceInfo, "", 0);
  for (int bit = 0; bit < 7; ++bit) {
    // The lowest bit wins when several are set: flags 0x0C have bits 2 and 3, and the fault
    // reported is code 4. Flags 0x80 pass through the whole loop and become the unknown status.
    if (flags >> bit & 1) return CDeviceError(m_dwDeviceId, eTraceError, kFaults[bit].text, kFaults[bit].code);
  }
  return CDeviceError(m_dwDeviceId, eTraceError, kUnknownFault.text, kUnknownFault.code);
}

bool CYF735ErrorHandler::ProcessMessage(const CJ1939Message& message) {
  if (!IsFaultMessage(message)) return false;
  const CDeviceError error = DescribeFault(message);
  PublishDeviceError(error);  // level 1 with code 0 clears the device's error
  // The message that clears the error is published but not traced; real faults are traced at their
  // own level.
  if (error.m_lLevel != eTraceInfo) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), error.m_lLevel}, "%s: reported fault code: %d; %s",
                        m_strDeviceName.c_str(), error.m_bFaultCode, error.m_strText.c_str());
  }
  return true;
}

// The first task starts inside the constructor, so the members it uses must already be
// initialised. Its return value can be ignored because task 1 only sends a request and yields no
// event. The cast requires the handler to be a CYF735DeviceHandler.
CYF735StartupState::CYF735StartupState(CJ1939DeviceHandler& handler)
    : CConfiguringState(handler),
      m_yf735(static_cast<CYF735DeviceHandler&>(handler)),
      m_write16(handler.GetSharedStack()),
      m_write8(handler.GetSharedStack()) {
  WriteTraceIfEnabled(kInfo, "CYF735StartupState::StartTask(%d)", 0);
  const CGrunoSettingsKeys& settings = m_yf735.GetSettings();
  settings.m_filterCutoff.SetValue(1.5, nullptr);
  settings.m_filterPoles.Set(2, nullptr);
  m_yf735.SetLastCalibrationState(yf735::kNoCalibrationState);
  StartTask(1);
}

// Tasks chain by recursion: a task that needs no reply starts the next one at once and returns its
// event. With the sensor in state 5, task 2 sends the abort and goes back to task 1; when the
// state then reads 0, task 2 goes on to task 3, which sends the rate. The returned event tells the
// caller whether the configuration has ended.
int CYF735StartupState::StartTask(int task) {
  WriteTraceIfEnabled(kInfo, "CYF735StartupState::StartTask(%d)", task);
  WriteTraceIfEnabled(kInfo, "%s:, old config state [%d], new state[%d]", m_handler.GetName().c_str(), m_nTask, task);
  m_nTask = task;
  // Restarted for each task, so the limit applies to one step and not to the whole configuration.
  m_timer.Start(GetCurrentTickCount(), kTaskTimeoutMs);
  switch (task) {
    case 1:
      m_nCalibrationState = -1;
      m_yf735.SendCommand({3});
      WriteTraceIfEnabled(kInfo, "Sent request for YF735 calibration status");
      return eNoDeviceEvent;
    case 2:
      if (m_nCalibrationState < 0) return eNoDeviceEvent;
      // States 0 and 1 both mean no calibration runs in the sensor.
      if (m_nCalibrationState > 1) {
        m_yf735.SendCommand({2});
        WriteTraceIfEnabled(kInfo, "Sent Abort YF735 calibration message");
        return StartTask(1);
      }
      return StartTask(3);
    case 3: m_yf735.SendReportingRate(); return eNoDeviceEvent;
    default: break;
  }
  if (task >= kFirstWriteTask && task <= kLastTask) {
    const SParameterWrite& write = kParameterWrites[task - kFirstWriteTask];
    if (task % 2 == 0) {
      m_write16.Write(write.parameter, write.value);
    } else {
      // The narrowing loses nothing, as the values on odd tasks are between 2 and 4.
      m_write8.Write(write.parameter, static_cast<unsigned char>(write.value));
    }
    return eNoDeviceEvent;
  }
  if (task == kLastTask + 1) {
    WriteTraceIfEnabled(kInfo, "%s - Configuration succeeded", m_handler.GetName().c_str());
    return eDeviceSucceededEvent;
  }
  WriteTraceIfEnabled(kInfo, "YF735StartupState: Wrong Task - %d", task);
  return eDeviceFailedEvent;
}

int CYF735StartupState::OnMessageReceived(const CJ1939Message& message) {
  if (m_nTask == 1) {
    // The length check matters here: without byte 3 the state would read as 0, and the
    // configuration would go on as if no calibration were running.
    if (!IsCommandReply(message, yf735::kCalibrationStatus) || message.GetLength() < 4) return eNoDeviceEvent;
    m_nCalibrationState = ByteAt(message, 3);
    WriteTraceIfEnabled(kInfo, "CYF735StartupState: YF735 calibration state - %d", m_nCalibrationState);
    return StartTask(2);
  }
  // The rate command's reply is not examined; the next message to reach this state, of whatever
  // kind, starts the parameter writes.
  if (m_nTask == 3) return StartTask(4);
  if (m_nTask >= kFirstWriteTask && m_nTask <= kLastTask) {
    // Must use the same parity rule as StartTask, or the reply would be offered to the handler
    // that did not send the write.
    const bool wide = m_nTask % 2 == 0;
    const bool reply = wide ? m_write16.OnMessageReceived(message) : m_write8.OnMessageReceived(message);
    if (!reply) return eNoDeviceEvent;
    const int32_t status = wide ? m_write16.GetStatus() : m_write8.GetStatus();
    // Only a confirmed write moves on; anything else waits for the confirmation or the time-out.
    return status == CUpdateParameterHandler<unsigned short>::eConfirmed ? StartTask(m_nTask + 1) : eNoDeviceEvent;
  }
  if (m_nTask > kLastTask) WriteTraceIfEnabled(kError, "YF735StartupState: Wrong startup task: %d", m_nTask);
  return eNoDeviceEvent;
}

int CYF735StartupState::DoPeriodicProcessing(DWORD tick) {
  if (!m_timer.HasExpired(tick)) return eNoDeviceEvent;
  WriteTraceIfEnabled(kError, "%s - Configuration timed-out", m_handler.GetName().c_str());
  return eDeviceFailedEvent;
}

CYF735ConnectedState::CYF735ConnectedState(CJ1939DeviceHandler& handler)
    : CJ1939GrunoConnectedState(handler, 0), m_yf735(static_cast<CYF735DeviceHandler&>(handler)) {}

// Messages recognised here are consumed and do not reach the base state; the rest, gyro data among
// them, are passed on to it.
int CYF735ConnectedState::OnMessageReceived(const CJ1939Message& message) {
  // Comes before any sorting, so a message that is later ignored still counts as a sign that the
  // sensor is not silent.
  m_noData.Restart(GetCurrentTickCount());
  if (message.GetPGN() == yf735::kVesselHeadingPgn && message.GetLength() == 8) {
    m_yf735.GetHeadingAverager().ProcessHeading(message);
    return eNoDeviceEvent;
  }
  if (IsCommandReply(message, yf735::kCalibrationStatus)) {
    // Bytes 3 to 7 are read further on. In a shorter message the absent ones would read as 0, and
    // an absent state would answer request 76 as if the sensor were idle.
    if (message.GetLength() < 8) {
      WriteTraceIfEnabled(kError, "%s: short calibration status message (%d bytes) ignored",
                          m_handler.GetName().c_str(), static_cast<int>(message.GetLength()));
    } else {
      m_yf735.HandleCalibrationStatus(message);
    }
    return eNoDeviceEvent;
  }
  if (message.GetPGN() == kPgnProprietaryA && message.GetLength() >= 3 && ByteAt(message, 0) == yf735::kCommand0 &&
      ByteAt(message, 1) == yf735::kCommand1 && ByteAt(message, 2) >= 129 && ByteAt(message, 2) <= yf735::kFlashEnd) {
    WriteTraceIfEnabled(kInfo, "Flash data set: %x", ByteAt(message, 2));
    m_yf735.HandleFlashData(message);
    return eNoDeviceEvent;
  }
  return CJ1939GrunoConnectedState::OnMessageReceived(message);
}

// The timer is adjusted before the base class does its periodic work, so that a pass during a
// calibration already finds it disarmed.
int CYF735ConnectedState::DoPeriodicProcessing(DWORD tick) {
  if (m_yf735.IsCalibrationRunning()) {
    m_noData.Disarm();
  } else if (!m_noData.IsArmed()) {
    m_noData.Start(tick, kNoDataMs);
  }
  return CJ1939GrunoConnectedState::DoPeriodicProcessing(tick);
}
