/*
 * Turns one laser receiver's frames into readings, and published requests into bench commands,
 * strike collections or a firmware upgrade. OnFrameReceived takes frames as they arrive and
 * restarts the data timer for those it recognises; DoPeriodicProcessing watches that timer,
 * declares the receiver lost when it runs out and ends the request in hand. An acceptable versions
 * answer makes the state eConnected, and strike values reach the sink and the bins only then.
 * m_bDataValid and m_bBenchOutOfRange carry the outcome of the last bench command over to the
 * strike path. m_pCurrentRequest holds one request at a time, and others are ignored until it is
 * released.
 */
#include "devices/handlers/QJ655LindoveDeviceHandler.h"

#include <cmath>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/firmware/LindoveFirmwareUpgradeRequestHandler.h"
#include "devices/framework/1DBenchResponse.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/framework/ReceiverVerticalOffsetRequest.h"
#include "devices/handlers/LiftRequests.h"
#include "devices/sensors/QJ655BenchInfo.h"
#include "devices/sensors/RawLaserStrike.h"

namespace {

// Compared with ==, so it has to be passed on untouched; code that scales a height or position
// checks for it first.
constexpr double kNone = 1e308;
constexpr unsigned kVersionRequestChannel = 0;
// The restart counter in the connection record stops counting here.
constexpr int kRestartCounterLimit = 2;
constexpr uint16_t kFirstConditionCode = 64000;  // strike values from here on are conditions, not strikes
// In 0.1 mm, so 50 mm; the constructor keeps the same 500 free at the upper end of the receiver.
constexpr int32_t kLeastBenchCode = 500;
constexpr DWORD kReportGapMs = 150;  // a condition is reported once the last good strike is this old
constexpr DWORD kNoStrikeMs = 500;

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

// High byte first: 0x7D, 0x00 gives 32000. The caller must have checked the frame length, as there
// is no bounds check here.
uint16_t Big16(const CCANFrame& frame, int at) {
  return static_cast<uint16_t>((frame.data[at] << 8) | frame.data[at + 1]);
}

}  // namespace

namespace QJ655 {

// On false the strike is left as it was, so its fields may be read only after true. The length is
// tested before the payload counts for anything.
bool DecodeStrike(const CCANFrame& frame, CStrike* strike) {
  if (frame.id != kStrikeId || frame.length != 7 || frame.data[2] != kStrikeKind) return false;
  strike->m_wValue = Big16(frame, 0);
  strike->m_wPosition = Big16(frame, 5);
  return true;
}

bool IsBeamLoss(const CCANFrame& frame) {
  return frame.id == kStrikeId && frame.length == 3 && frame.data[0] == 0xFA && frame.data[1] == 0x03;
}

}  // namespace QJ655

// The bench limit is derived once from the receiver's height: 0.3 m gives 0.3 * 10000 - 500 =
// 2500, that is 250 mm in units of 0.1 mm. The frame stack's callback captures this, so the object
// must stay where it was built.
CQJ655LindoveDeviceHandler::CQJ655LindoveDeviceHandler(std::shared_ptr<CCANFrameRouter> port, SensorSink sink,
                                                       const CDeviceHandlerConnectionInfo& info, double receiverHeight,
                                                       bool augmentation, double minimumPlaneDistance, bool firstOffset,
                                                       double benchStrikeHeight)
    : CDeviceHandlerBase(info),
      m_sink(std::move(sink)),
      m_dataTimer(GetCurrentTickCount(), kVersionsTimeoutMs),
      m_pFrameStack(
          std::make_shared<CCAN_Stack>(std::move(port), [this](const CCANFrame& frame) { OnFrameReceived(frame); })),
      m_latestReading(QJ655::kSystemDevice, kNone, kNone, eReadingNoData, GetCurrentTickCount()),
      m_dBenchStrikeHeight(benchStrikeHeight),
      m_dReceiverHeight(receiverHeight),
      m_bAugmentation(augmentation),
      m_dMinimumPlaneDistance(minimumPlaneDistance),
      m_nMaximumBenchCode(static_cast<int32_t>(std::trunc(receiverHeight * 10000 - 500))),
      m_bFirstOffset(firstOffset) {
  // Holding this reference keeps the shared versions requests going; dropping it, as after a good
  // answer, is how this handler stops asking.
  m_pVersionRequester = CRefCountedSingleton<CLindoveSWVersionRequester>::Get(kVersionRequestChannel);
  // From 0.1 mm to millimetres, 1500 becoming 150. A missing height is announced as 0, since 1e308
  // divided by ten would no longer compare equal to kNone.
  PublishBenchInfo(m_dBenchStrikeHeight == kNone ? 0.0 : m_dBenchStrikeHeight / 10);
  SubscribeToMessage<CRequest>(this);
  SubscribeToMessage<CRequestUpdate>(this);
  SubscribeToMessage<CDeviceCommandMessage>(this);
  SubscribeToMessage<CManualRestart>(this);
  m_dataTimer.Start(GetCurrentTickCount(), kVersionsTimeoutMs);
}

// Messages are cut off first, then the upgrade handler goes, because it shares the frame stack.
// The stack is released here rather than left to member destruction: its callback uses members
// declared after it, and those would be destroyed earlier.
CQJ655LindoveDeviceHandler::~CQJ655LindoveDeviceHandler() {
  UnsubscribeFromMessage<CRequest>(this);
  UnsubscribeFromMessage<CRequestUpdate>(this);
  UnsubscribeFromMessage<CDeviceCommandMessage>(this);
  UnsubscribeFromMessage<CManualRestart>(this);
  m_pUpgradeHandler.reset();
  m_pFrameStack.reset();
  m_pVersionRequester.reset();
  m_sink = nullptr;
}

// ---- Messages ----

void CQJ655LindoveDeviceHandler::ProcessMessage(std::shared_ptr<const CDeviceCommandMessage> command) {
  if (!command) return;
  // Mute is obeyed whatever its parameter says, while unmute must name this handler's system
  // device.
  if (command->m_Event == eDeviceCommandMute) {
    // During an upgrade the state is already eSilenced and belongs to the upgrade; only the
    // versions requests are dropped then.
    if (!m_pUpgradeHandler) m_nDeviceState = eSilenced;
    m_pVersionRequester.reset();
  } else if (command->m_Event == eDeviceCommandUnMute &&
             static_cast<int>(command->m_Param) == m_connectionInfo.m_nSystemDevice) {
    StartManualRestart();
  }
}

void CQJ655LindoveDeviceHandler::ProcessMessage(std::shared_ptr<const CManualRestart>) { StartManualRestart(); }

void CQJ655LindoveDeviceHandler::StartManualRestart() {
  WriteTraceIfEnabled(Info(), "%s: Starting Manual restart procedure", GetName().c_str());
  // A running upgrade must not be disturbed, so the restart is traced but otherwise ignored.
  if (m_pUpgradeHandler) return;
  // Set before the call because StartVersionPolling leaves the timer alone in eNotFound; this way
  // a lost receiver also gets a fresh 7.5 s to answer.
  m_nDeviceState = eWaitingForVersions;
  StartVersionPolling();
}

void CQJ655LindoveDeviceHandler::ProcessMessage(std::shared_ptr<const CRequest> request) {
  // While a request is in hand any other is dropped without an answer, so each path that takes one
  // must also release it.
  if (!request || m_pCurrentRequest) return;
  const LONG type = request->GetType();
  // Benching needs a connected receiver and a system without augmentation. Otherwise these types
  // fall through to the checks below, match none of them and stay unanswered.
  if (!m_bAugmentation && m_nDeviceState == eConnected) {
    switch (type) {
      case kBenchSearchLeftRequest:
      case kBenchSearchRightRequest:
        // Kept after the search ends: it is the millimetre shift that a later kApplyOffsetRequest
        // works with. Losing the receiver clears it.
        m_nBenchArgument = request->GetArgument();
        // Drops a status 9 left by an earlier refused bench; the next SetBenchStrikeHeight decides
        // it again.
        m_bBenchOutOfRange = false;
        StartCollection(kBenchSearchMs);
        TakeRequest(request);
        return;
      case kSetBenchStrikeHeightRequest: {
        // Stored before the send is tried, so a height that could not be sent stays here and goes
        // out with the next versions answer.
        m_dBenchStrikeHeight = static_cast<double>(static_cast<DWORD>(request->GetArgument()));
        // This request is answered right here and never becomes the current one, so its timeout is
        // cancelled without TakeRequest.
        request->GetTimeoutMessage()->Cancel();
        const ESetBench result = SetBenchStrikeHeight(static_cast<int32_t>(std::trunc(m_dBenchStrikeHeight)));
        // Readings are valid only against a bench the receiver was actually given.
        SetDataValid(result == ESetBench::eSent);
        RespondToRequest(request, result == ESetBench::eSent      ? eResponseDone
                                  : result == ESetBench::eNotSent ? eResponseFailed
                                                                  : kBenchOutOfRangeStatus);
        return;
      }
      case kApplyOffsetRequest: {
        request->GetTimeoutMessage()->Cancel();
        // The two-sided form names each side's offset; the one-offset form of the other lift
        // sensors gives one for every receiver.
        const auto* offsets = dynamic_cast<const CReceiverVerticalOffsetRequest*>(request.get());
        const auto* single = dynamic_cast<const CVerticalOffsetRequest*>(request.get());
        // Without a stored height there is nothing to shift, and the request ends here.
        if ((!offsets && !single) || m_dBenchStrikeHeight == kNone) return;
        m_dOffset = single           ? single->GetOffset(m_bFirstOffset ? 0 : 1)
                    : m_bFirstOffset ? offsets->m_dFirstOffset
                                     : offsets->m_dSecondOffset;
        // The argument is in millimetres and the offset in metres, hence * 1000 and then 10 for
        // units of 0.1 mm: height 1500, argument 20 and offset 0.005 give 1500 + 10 * (20 - 5) =
        // 1650. The stored height is not changed, so a second offset replaces the first instead of
        // adding to it.
        const int32_t code = static_cast<int32_t>(std::trunc(m_dBenchStrikeHeight)) +
                             10 * (m_nBenchArgument - static_cast<int32_t>(std::trunc(m_dOffset * 1000)));
        // An out-of-range code leaves the data valid flag alone; m_bBenchOutOfRange then gives the
        // strikes their own status.
        if (SetBenchStrikeHeight(code) == ESetBench::eNotSent) SetDataValid(false);
        return;
      }
      default: break;
    }
  }
  // Upgrade and average are accepted in any device state and on augmentation systems too.
  if (type == kFirmwareUpgradeRequest) {
    auto upgrade = std::dynamic_pointer_cast<const CFirmwareUpgradeRequest>(request);
    // An upgrade for another system device is not taken, and its timeout is left running.
    if (!upgrade || upgrade->m_target.m_nSystemDevice != QJ655::kSystemDevice) return;
    TakeRequest(request);
    m_pUpgradeHandler = std::make_unique<CLindoveFirmwareUpgradeRequestHandler<CCAN_Stack>>(
        upgrade, m_pFrameStack, kUpgradeStartTimeoutMs, false);
    // The upgrade may silence the receiver for longer than the data timeout, so the timer is
    // disarmed to keep that silence from being taken for a loss. StartVersionPolling arms it again
    // afterwards.
    m_nDeviceState = eSilenced;
    m_dataTimer.Disarm();
  } else if (type == kAverageRequest) {
    TakeRequest(request);
    // The argument is in seconds: 1 collects for 1000 ms.
    StartCollection(static_cast<DWORD>(request->GetArgument()) * 1000);
  }
}

void CQJ655LindoveDeviceHandler::ProcessMessage(std::shared_ptr<const CRequestUpdate> update) {
  // Only an update carrying the id of the request in hand counts. Kind 0 ends that request; other
  // kinds are passed to a running upgrade.
  if (!update || !update->m_pRequest || !m_pCurrentRequest || update->m_pRequest->GetId() != m_pCurrentRequest->GetId())
    return;
  const LONG type = m_pCurrentRequest->GetType();
  if (update->m_lUpdateKind == 0 && type == kFirmwareUpgradeRequest && m_pUpgradeHandler) {
    m_pUpgradeHandler.reset();
    ReleaseRequest();
    StartVersionPolling();
  } else if (update->m_lUpdateKind == 0 && type == kAverageRequest) {
    // An average ended early is still published with the strikes collected so far and answered as
    // done.
    PublishAverage(GetCurrentTickCount());
    FinishRequest(eResponseDone);
  } else if (update->m_lUpdateKind == 0 && (type == kBenchSearchLeftRequest || type == kBenchSearchRightRequest)) {
    // A cancelled search ends here without an answer: the one who cancelled has put its offsets
    // back, and clusters arriving after that would bench the receiver behind its back.
    ReleaseRequest();
    // With the request already released, this call sends nothing; it just stops the timer and
    // empties the bins.
    FinishRequest(eResponseFailed);
  } else if (m_pUpgradeHandler) {
    m_pUpgradeHandler->ApplyRequestUpdate(update->m_lUpdateKind);
  }
}

// From here on this handler owes the answer, so the request's own timeout is cancelled.
void CQJ655LindoveDeviceHandler::TakeRequest(const std::shared_ptr<const CRequest>& request) {
  request->GetTimeoutMessage()->Cancel();
  m_pCurrentRequest = request;
}

void CQJ655LindoveDeviceHandler::ReleaseRequest() { m_pCurrentRequest.reset(); }

// ---- Periodic work ----

void CQJ655LindoveDeviceHandler::DoPeriodicProcessing(DWORD tick) {
  // Must come before the look at the current request: a loss found here answers and releases a
  // search or an average.
  CheckDataTimeout(tick);
  if (!m_pCurrentRequest) return;
  switch (m_pCurrentRequest->GetType()) {
    case kFirmwareUpgradeRequest:
      if (m_pUpgradeHandler && m_pUpgradeHandler->ProcessPeriodic(tick)) {
        m_pUpgradeHandler.reset();
        ReleaseRequest();
        StartVersionPolling();
      }
      break;
    case kBenchSearchLeftRequest:
    case kBenchSearchRightRequest:
      // A search runs for its full time even when strikes came early.
      if (!m_collectionTimer.HasExpired(tick)) break;
      if (m_nDeviceState == eConnected) {
        // The clusters are read from the bins, so this has to happen before FinishRequest empties
        // them.
        PublishResponse(new C1DBenchResponse(m_pCurrentRequest->GetId(), CollectClusters()));
      } else {
        RespondToRequest(m_pCurrentRequest, eResponseFailed);
      }
      ReleaseRequest();
      FinishRequest(eResponseDone);
      break;
    case kAverageRequest:
      // An average ends at its time, or at once if the receiver is not connected or no collection
      // is running.
      if (m_nDeviceState == eConnected && m_collectionTimer.IsArmed() && !m_collectionTimer.HasExpired(tick)) break;
      PublishAverage(tick);
      FinishRequest(eResponseDone);
      break;
    default: break;
  }
}

void CQJ655LindoveDeviceHandler::CheckDataTimeout(DWORD tick) {
  // In eNotFound the loss has been announced already; without this test an expired timer would
  // announce it again on each call.
  if (!m_dataTimer.HasExpired(tick) || m_nDeviceState == eNotFound) return;
  // Set before StartVersionPolling below, which then asks for versions with no deadline instead of
  // starting another 7.5 s.
  m_nDeviceState = eNotFound;
  // A receiver that comes back gets no bench until a new one is set, and its strikes read as
  // eReadingNoBench until then.
  m_dBenchStrikeHeight = kNone;
  m_nBenchArgument = 0;
  m_connectionInfo.m_bDataValid = false;
  // The record goes out twice: here with the data marked not valid, and once more below with the
  // state changed to not found.
  PublishDeviceHandlerConnectionInfo();
  PublishBenchInfo(0.0);
  PublishNoDataReading();
  m_connectionInfo.SetStateAndText(CDeviceHandlerConnectionInfo::eNotFound,
                                   m_connectionInfo.GetStateText(CDeviceHandlerConnectionInfo::eNotFound));
  PublishDeviceHandlerConnectionInfo();
  StartVersionPolling();
}

// Shared by manual restart, the end of an upgrade and a loss. In the first two the state becomes
// eWaitingForVersions with 7.5 s to answer; after a loss the state stays eNotFound until an answer
// arrives.
void CQJ655LindoveDeviceHandler::StartVersionPolling() {
  if (m_nDeviceState != eNotFound) {
    m_dataTimer.Start(GetCurrentTickCount(), kVersionsTimeoutMs);
    m_nDeviceState = eWaitingForVersions;
  }
  if (!m_pVersionRequester)
    m_pVersionRequester = CRefCountedSingleton<CLindoveSWVersionRequester>::Get(kVersionRequestChannel);
  // A bench search cannot finish without the receiver: answer it, so that it does not hold off
  // every later request.
  if (m_pCurrentRequest && (m_pCurrentRequest->GetType() == kBenchSearchLeftRequest ||
                            m_pCurrentRequest->GetType() == kBenchSearchRightRequest)) {
    RespondToRequest(m_pCurrentRequest, eResponseFailed);
    ReleaseRequest();
  }
  // Answers an average in hand as failed; in other cases it only clears the collection.
  FinishRequest(eResponseFailed);
}

// Positions closer together than the minimum plane distance are meant for one bin. With 0.05 m,
// strikes at 0.2000 and 0.1998 share a bin while 0.1 gets its own.
void CQJ655LindoveDeviceHandler::StartCollection(DWORD duration) {
  m_strikeBins.Reset();
  m_strikeBins.m_dBinLimit = m_dMinimumPlaneDistance;
  m_collectionTimer.Start(GetCurrentTickCount(), duration);
}

// Always clears the collection, but answers and releases only an average; the status is unused for
// other types, whose callers answer them. Publish or copy the bins before calling this.
void CQJ655LindoveDeviceHandler::FinishRequest(LONG status) {
  m_collectionTimer.Disarm();
  m_strikeBins.Reset();
  m_strikeBins.m_dBinLimit = m_dMinimumPlaneDistance;
  if (m_pCurrentRequest && m_pCurrentRequest->GetType() == kAverageRequest) {
    RespondToRequest(m_pCurrentRequest, status);
    ReleaseRequest();
  }
}

// The reading itself has neither value nor position; its content is the copy of the bins.
// FinishRequest must follow, not precede.
void CQJ655LindoveDeviceHandler::PublishAverage(DWORD tick) {
  CLiftWithMultiAverageSensorData result(QJ655::kSystemDevice, kNone, kNone, eReadingAverage, tick);
  result.m_binnedAverage = m_strikeBins;
  const std::string name = GetName() + " ave";
  m_strikeBins.Log(name.c_str());
  Emit(result);
}

std::vector<std::pair<double, bool>> CQJ655LindoveDeviceHandler::CollectClusters() const {
  std::vector<std::pair<double, bool>> clusters;
  for (size_t i = 0; i < m_strikeBins.GetBinCount(); ++i) clusters.emplace_back(m_strikeBins.GetBinMean(i), true);
  return clusters;
}

void CQJ655LindoveDeviceHandler::PublishNoDataReading() {
  PublishRawStrike(kNone);
  Emit(CLiftSensorData(QJ655::kSystemDevice, kNone, kNone, eReadingNoData, GetCurrentTickCount()));
}

// ---- Frames ----

void CQJ655LindoveDeviceHandler::OnFrameReceived(const CCANFrame& frame) {
  // The frame's own time is used for the strike gaps and the timer, so a frame handled late does
  // not seem fresher than it was.
  const DWORD t = frame.time;
  bool consumed = false;
  if (frame.id == Lindove::kVersionsId && frame.length >= 1 && frame.data[0] == Lindove::kVersionsAnswer) {
    consumed = HandleVersionsAnswer(frame);
    // Done for a repeated answer as well, so the receiver is given the stored bench again each
    // time it states its versions.
    if (consumed) ResendBenchStrikeHeight();
  } else if (frame.id == QJ655::kStrikeId) {
    consumed = HandleStrikeFrame(t, frame);
  } else if (frame.id == QJ655::kStatusId) {
    HandleStatusFrame(t);
    consumed = true;
  }
  if (consumed) {
    // Any recognised frame proves the receiver alive for another second; the rest can only concern
    // an upgrade.
    m_dataTimer.Start(t, kDataTimeoutMs);
  } else if (m_pUpgradeHandler) {
    m_pUpgradeHandler->OnCANFrame(frame, GetCurrentTickCount());
  }
}

bool CQJ655LindoveDeviceHandler::HandleVersionsAnswer(const CCANFrame& frame) {
  // The second byte is the address of the receiver that answers; answers from others on the bus
  // are not consumed.
  if (frame.length != 8 || frame.data[1] != m_connectionInfo.m_bPreferredAddress) return false;
  const CSoftwareVersionPair versions{CSoftwareVersion(CSoftwareVersion::kNoBuild, frame.data[2], frame.data[3]),
                                      CSoftwareVersion(CSoftwareVersion::kNoBuild, frame.data[4], frame.data[5])};
  // Known versions that nobody waits for are not published again. Returning true still restarts
  // the data timer and resends the bench.
  if (m_nDeviceState != eWaitingForVersions && versions == m_connectionInfo.m_softwareVersions) return true;
  m_connectionInfo.SetSoftwareVersion(versions);
  if (m_connectionInfo.IsSoftwareVersionAcceptable()) {
    m_connectionInfo.SetConnectionState(CDeviceHandlerConnectionInfo::eConnected);
    m_nDeviceState = eConnected;
    // Unacceptable versions skip this step, so the requests go on and a later answer can still
    // connect the receiver.
    m_pVersionRequester.reset();
  } else {
    m_connectionInfo.SetConnectionState(CDeviceHandlerConnectionInfo::eVersionNotAcceptable);
    m_nDeviceState = eVersionsNotAcceptable;
  }
  const CSoftwareVersionPair& stored = m_connectionInfo.m_softwareVersions;
  const std::string text = "version=" + stored.m_application.Format(CSoftwareVersion::eWithPrefix) +
                           " loader=" + stored.m_loader.Format(CSoftwareVersion::eWithPrefix);
  WriteTraceIfEnabled(Info(), "Received s/w versions response from: %s %s", GetName().c_str(), text.c_str());
  if (m_connectionInfo.m_nRestartCounter < kRestartCounterLimit) ++m_connectionInfo.m_nRestartCounter;
  PublishDeviceHandlerConnectionInfo();
  return true;
}

bool CQJ655LindoveDeviceHandler::HandleStrikeFrame(DWORD t, const CCANFrame& frame) {
  QJ655::CStrike strike;
  if (QJ655::DecodeStrike(frame, &strike)) {
    // Counts for conditions as well, unlike m_dwLastValidStrike; HandleStatusFrame uses it to see
    // whether strike frames still come.
    m_dwLastStrikeFrame = t;
    // Units of 0.1 mm to metres: 1500 is 0.15 m.
    const double position = strike.m_wPosition / 10000.0;
    double value = kNone;
    int status = eReadingStrike;
    bool report = true;
    if (strike.m_wValue < kFirstConditionCode) {
      m_dwLastValidStrike = t;
      // 32000 is the bench itself, so the result is signed: 33000 gives 0.1 m and 31500 gives
      // -0.05 m.
      value = (strike.m_wValue - 32000) / 10000.0;
    } else {
      status = strike.m_wValue == kConditionCode ? eReadingCondition : eReadingNoStrike;
      // A short dropout is not reported: 100 ms after the last good strike the condition is held
      // back, 200 ms after it is emitted. The difference is unsigned and survives the wrap of the
      // tick count.
      report = m_bAugmentation || t - m_dwLastValidStrike > kReportGapMs;
    }
    // Without a usable bench the value means nothing and is removed, but the position stays good.
    // A missing bench takes precedence over one out of range.
    if (!m_connectionInfo.m_bDataValid) {
      status = eReadingNoBench;
      value = kNone;
    } else if (m_bBenchOutOfRange) {
      status = eReadingBenchOutOfRange;
      value = kNone;
    }
    m_latestReading = CLiftSensorData(QJ655::kSystemDevice, value, position, status, t);
    if (position > m_dReceiverHeight) return true;  // beyond the receiver's window
    // The raw position goes out whatever the device state, and also for conditions held back from
    // the sink.
    PublishRawStrike(position);
    if (m_nDeviceState == eConnected) {
      // The bins use the position alone, so a search works without a valid bench.
      if (m_collectionTimer.IsArmed()) m_strikeBins.AddMeasurement(position);
      if (report) Emit(m_latestReading);
    }
    return true;
  }
  if (frame.length == 7) return true;  // another kind of strike frame
  if (QJ655::IsBeamLoss(frame)) {
    if (t - m_dwLastValidStrike > kNoStrikeMs) {
      // The last reading is sent again with a new status; its position is still the one last seen.
      m_latestReading.SetStatus(eReadingNoStrike);
      Emit(m_latestReading);
    }
    return true;
  }
  return false;
}

void CQJ655LindoveDeviceHandler::HandleStatusFrame(DWORD t) {
  // Status frames matter only when strike frames have stopped for more than 500 ms; before that
  // the strike path reports for itself.
  if (t - m_dwLastStrikeFrame <= kNoStrikeMs) return;
  PublishRawStrike(kNone);
  Emit(CLiftSensorData(QJ655::kSystemDevice, kNone, kNone, eReadingNoStrike, t));
}

// ---- The bench strike height ----

CQJ655LindoveDeviceHandler::ESetBench CQJ655LindoveDeviceHandler::SetBenchStrikeHeight(int32_t code) {
  // Both limits are allowed: a 0.3 m receiver takes 500 to 2500. The flag is renewed by each call,
  // so one code in range ends the status 9 readings.
  m_bBenchOutOfRange = code > m_nMaximumBenchCode || code < kLeastBenchCode;
  if (m_bBenchOutOfRange) return ESetBench::eOutOfRange;
  // Announced before sending, so listeners hear of the height even when the frame is refused.
  PublishBenchInfo(code / 10.0);
  WriteTraceIfEnabled(Info(), "Set bench strike height@%d %d", static_cast<int>(code),
                      static_cast<int>(m_dBenchStrikeHeight == kNone ? 0 : std::trunc(m_dBenchStrikeHeight)));
  CCANFrame frame{};
  frame.id = QJ655::kSetBenchId;
  frame.extended = 1;
  frame.length = 3;
  frame.data[0] = QJ655::kSetBenchCommand;
  // Low byte first, the opposite of the strike frames: 1500 is 0x05DC and goes out as 0xDC, 0x05.
  frame.data[1] = static_cast<uint8_t>(code);
  frame.data[2] = static_cast<uint8_t>(code >> 8);
  return m_pFrameStack->SendFrame(frame) ? ESetBench::eSent : ESetBench::eNotSent;
}

void CQJ655LindoveDeviceHandler::ResendBenchStrikeHeight() {
  if (m_dBenchStrikeHeight == kNone) return;
  switch (SetBenchStrikeHeight(static_cast<int32_t>(std::trunc(m_dBenchStrikeHeight)))) {
    case ESetBench::eSent: m_connectionInfo.m_bDataValid = true; break;
    case ESetBench::eNotSent: m_connectionInfo.m_bDataValid = false; break;
    // A stored height this receiver cannot take is forgotten, so it is not tried again with the
    // next versions answer.
    case ESetBench::eOutOfRange: m_dBenchStrikeHeight = kNone; break;
  }
}

// Publishes even if the flag did not change.
void CQJ655LindoveDeviceHandler::SetDataValid(bool valid) {
  m_connectionInfo.m_bDataValid = valid;
  PublishDeviceHandlerConnectionInfo();
}

// ---- Publications ----

void CQJ655LindoveDeviceHandler::PublishBenchInfo(double millimetres) const {
  (new CMessage<CQJ655BenchInfo>(MakePooled<CQJ655BenchInfo>(millimetres)))->Publish();
}

void CQJ655LindoveDeviceHandler::PublishRawStrike(double position) const {
  // Spares building a message for each strike when nobody listens.
  if (!HasSubscribers<CRawLaserStrike>()) return;
  (new CMessage<CRawLaserStrike>(MakePooled<CRawLaserStrike>(position, QJ655::kSystemDevice)))->Publish();
}

void CQJ655LindoveDeviceHandler::Emit(const CLiftSensorData& reading) {
  // An empty sink is allowed; the reading is then dropped.
  if (m_sink) m_sink(reading);
}
