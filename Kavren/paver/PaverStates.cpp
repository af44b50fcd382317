#include "Kavren/paver/PaverStates.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/TamsoInfo.h"
#include "devices/sensors/QYJSensorData.h"

namespace kavren {

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

void PublishFlashingMessage(uint32_t id, uint8_t raise) {
  (new CMessage<CQM_FlashingMessageData>(MakePooled<CQM_FlashingMessageData>(id, raise, std::string())))->Publish();
}

bool IsTargetLost(int32_t status) { return status == 10 || status == 11; }
bool IsTargetTracked(int32_t status) { return status == 12 || status == 13; }
bool IsHeadingPresent(const C3DCoord& h) { return h.x != kNoValue && h.y != kNoValue; }

std::unique_ptr<CPaverState> MakeState(int code) {
  switch (code) {
    case eWaitForStart: return std::make_unique<CWaitForStartState>();
    case eZWJStarting: return std::make_unique<CZWJStartingState>();
    case eZWJSearching: return std::make_unique<CZWJSearchingState>();
    case eCalculatingOrientation: return std::make_unique<CCalculatingOrientationState>();
    case eCalculatingPosition: return std::make_unique<CCalculatingPositionState>();
    default: return nullptr;
  }
}

}  // namespace

CFlashingPaverState::CFlashingPaverState(uint32_t messageId) : m_nMessageId(messageId) {
  PublishFlashingMessage(m_nMessageId, 1);
}

CFlashingPaverState::~CFlashingPaverState() { PublishFlashingMessage(m_nMessageId, 0); }

int CWaitForStartState::ProcessTamsoConnectionInfo(int32_t connectionState) {
  if (connectionState == CDeviceHandlerConnectionInfo::eConfiguring) {
    WriteTraceIfEnabled(kInfo, "CWaitForStartState::ProcessTamsoConnectionInfo()   eSensorConfiguring");
    return eZWJStarting;
  }
  if (connectionState == CDeviceHandlerConnectionInfo::eConnected) {
    WriteTraceIfEnabled(kInfo, "CWaitForStartState::ProcessTamsoConnectionInfo()   eSensorConfigured");
    return eZWJSearching;
  }
  return ePaverStay;
}

int CZWJStartingState::ProcessTamsoConnectionInfo(int32_t connectionState) {
  if (connectionState == CDeviceHandlerConnectionInfo::eConnected) {
    WriteTraceIfEnabled(kInfo, "CZWJStartingState::ProcessTamsoConnectionInfo()   eSensorConfigured");
    return eZWJSearching;
  }
  if (connectionState == CDeviceHandlerConnectionInfo::eConfiguring || connectionState < 0 || connectionState > 5)
    return ePaverStay;
  WriteTraceIfEnabled(kInfo, "CZWJStartingState::ProcessTamsoConnectionInfo()   eSensorStatus = %d", connectionState);
  return eWaitForStart;
}

int CZWJSearchingState::ProcessTamsoConnectionInfo(int32_t connectionState) {
  if (connectionState == CDeviceHandlerConnectionInfo::eConfiguring) {
    WriteTraceIfEnabled(kInfo, "CZWJSearchingState::ProcessTamsoConnectionInfo()   eSensorConfiguring");
    return eZWJStarting;
  }
  if (connectionState == CDeviceHandlerConnectionInfo::eConnected || connectionState < 0 || connectionState > 5)
    return ePaverStay;
  WriteTraceIfEnabled(kInfo, "CZWJSearchingState::ProcessTamsoConnectionInfo()   eSensorStatus = %d", connectionState);
  return eWaitForStart;
}

int CZWJSearchingState::QYJDataReceived(const CQYJSensorData& data, const COrientationSource& buffer) {
  static_cast<void>(buffer);
  return IsTargetTracked(data.m_nStatusCode) ? eCalculatingOrientation : ePaverStay;
}

int CPositioningState::OnConnection(int32_t connectionState) {
  if (connectionState == CDeviceHandlerConnectionInfo::eConfiguring) {
    WriteTraceIfEnabled(kInfo, "CPositioningStateXXX::ProcessTamsoConnectionInfo()   eSensorConfiguring");
    return eZWJStarting;
  }
  if (connectionState == CDeviceHandlerConnectionInfo::eConnected || connectionState < 0 || connectionState > 5)
    return ePaverStay;
  WriteTraceIfEnabled(kInfo, "CPositioningStateXXX::ProcessTamsoConnectionInfo()   eSensorStatus = %d",
                      connectionState);
  return eWaitForStart;
}

int CPositioningState::OnTracking(int32_t trackingStatus) {
  if (trackingStatus < 9 || trackingStatus > 11) return ePaverStay;
  WriteTraceIfEnabled(kInfo, "CPositioningStateXXX::ProcessTamsoInfo()   eQYJStatus = %d", trackingStatus);
  return eZWJSearching;
}

int CCalculatingOrientationState::QYJDataReceived(const CQYJSensorData& data, const COrientationSource& buffer) {
  const int32_t k = data.m_nStatusCode;
  if (IsTargetLost(k)) {
    WriteTraceIfEnabled(kInfo, "CCalculatingOrientationState::QYJDataReceived()  Data.m_QYJComponentStatus == %d", k);
    return eZWJSearching;
  }
  if (!IsTargetTracked(k)) return ePaverStay;
  if (!IsHeadingPresent(buffer.GetStateHeadingVector())) {
    m_bOrientationGood = false;
    return ePaverStay;
  }
  WriteTraceIfEnabled(kInfo, "CCalculatingOrientationState::QYJDataReceived()  OrientationBuffer is good to go");
  if (!m_bOrientationGood)
    (new CMessage<CUIEvent>(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(kOrientationGoodEvent), 0})))
        ->Publish();
  m_bOrientationGood = true;
  return eCalculatingPosition;
}

int CCalculatingPositionState::QYJDataReceived(const CQYJSensorData& data, const COrientationSource& buffer) {
  const int32_t k = data.m_nStatusCode;
  m_nLastComponentStatus = k;
  if (IsTargetLost(k)) {
    WriteTraceIfEnabled(kInfo, "CCalculatingPositionState::QYJDataReceived()  Data.m_QYJComponentStatus == %d", k);
    return eZWJSearching;
  }
  if (!IsTargetTracked(k)) return ePaverStay;
  if (IsHeadingPresent(buffer.GetStateHeadingVector())) return ePaverStay;
  WriteTraceIfEnabled(kInfo, "CCalculatingPositionState::QYJDataReceived()  OrientationBuffer is BAD");
  return eCalculatingOrientation;
}

CPaverStateManager::CPaverStateManager() : m_heartbeatLimiter(&GetCurrentTickCount) {
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  SubscribeToMessage<CTamsoInfo>(this);
  m_heartbeatLimiter.Start(this);
  Transition(eWaitForStart);
}

CPaverStateManager::~CPaverStateManager() {
  m_heartbeatLimiter.Stop();
  UnsubscribeFromMessage<CTamsoInfo>(this);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  LeaveProxyThread();
  m_pState.reset();
}

void CPaverStateManager::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) {
  if (payload->m_nSystemDevice != kTotalStationDevice) return;
  if (m_pState) Transition(m_pState->ProcessTamsoConnectionInfo(payload->m_nConnectionState));
  if (payload->m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected &&
      payload->m_awFurtherValues[0] == kTargetLostStatusCode)
    PublishRequest(new CRequest(kTargetSearchRequest, 0, 0));
}

void CPaverStateManager::ProcessMessage(std::shared_ptr<const CTamsoInfo> payload) {
  if (m_pState) Transition(m_pState->ProcessTamsoInfo(payload->m_nIdentifier));
}

void CPaverStateManager::ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) {
  if (m_pState) Transition(m_pState->ProcessHeartbeat(payload->m_dwTick));
}

void CPaverStateManager::OnTargetData(const CQYJSensorData& data, const COrientationSource& buffer) {
  if (m_pState) Transition(m_pState->QYJDataReceived(data, buffer));
}

void CPaverStateManager::Transition(int code) {
  if (code < eWaitForStart || code > eCalculatingPosition) return;
  static const char* const kNames[] = {"",
                                       "CWaitForStartState",
                                       "CZWJStartingState",
                                       "CZWJSearchingState",
                                       "CCalculatingOrientationState",
                                       "CCalculatingPositionState"};
  WriteTraceIfEnabled(kInfo, "PaverStateManager: Transitioning from %s to %s", m_pState ? m_pState->GetName() : "none",
                      kNames[code]);
  m_pState.reset();
  m_pState = MakeState(code);
}

}  // namespace kavren
