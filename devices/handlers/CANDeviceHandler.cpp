#include "devices/handlers/CANDeviceHandler.h"

#include "SharedLib/trace/Trace.h"
#include "devices/firmware/LindoveFirmwareUpgradeRequestHandler.h"
#include "devices/framework/FirmwareUpgradeRequest.h"

namespace {

TraceHandle Info() {
  static TraceCategory* category = RegisterTraceCategory("CANDeviceHandler", 1);
  return TraceHandle{category, eTraceInfo};
}

// The raw-CAN devices share the machine's one CAN channel with the control-box stack.
constexpr unsigned kVersionRequestChannel = 0;

}  // namespace

CCANDeviceHandler::CCANDeviceHandler(std::shared_ptr<CCANFrameRouter> port, DWORD noDataTimeoutMs,
                                     const CDeviceHandlerConnectionInfo& info)
    : CDeviceHandlerDEPRECATED(noDataTimeoutMs, info),
      m_pFrameStack(
          std::make_shared<CCAN_Stack>(std::move(port), [this](const CCANFrame& frame) { OnFrameReceived(frame); })) {}

CCANDeviceHandler::~CCANDeviceHandler() {
  m_pRequestHandler.reset();
  m_pFrameStack.reset();
  m_pVersionRequester.reset();
}

void CCANDeviceHandler::RestartCheck(DWORD tick) {
  m_dwStepTick = tick;
  m_nConnectionStep = eStepRecheck;
  RequestVersions();
}

void CCANDeviceHandler::CheckConnection(DWORD tick) {
  CDeviceHandlerDEPRECATED::CheckConnection(tick);
  if (m_bMuted) return;
  const DWORD sinceStep = tick - m_dwStepTick;
  if (!m_bIdentified) {
    switch (m_nConnectionStep) {
      case eStepLost:
        if (sinceStep <= m_dwRecheckIntervalMs) break;
        [[fallthrough]];
      case eStepIdle:
        m_dwStepTick = tick;
        m_nConnectionStep = eStepFirstRequest;
        RequestVersions();
        break;
      default:
        if (sinceStep > m_dwAnswerTimeoutMs) {
          m_dwStepTick = tick;
          m_nConnectionStep = eStepLost;
          OnPollTimeout();
        }
        break;
    }
    return;
  }
  if (m_nConnectionStep == eStepAnswering) {
    if (sinceStep > m_dwRecheckIntervalMs && tick - m_dwLastFrameTick > m_dwSilenceTimeoutMs) RestartCheck(tick);
  } else if (m_nConnectionStep == eStepRecheck && sinceStep > m_dwAnswerTimeoutMs) {
    m_nConnectionStep = eStepLost;
    OnPollTimeout();
  }
}

void CCANDeviceHandler::OnFrameReceived(const CCANFrame& frame) {
  const DWORD t = frame.time;
  bool answered = false;
  if ((m_nConnectionStep == eStepFirstRequest || m_nConnectionStep == eStepRecheck) && HandleVersionsFrame(t, frame)) {
    m_dwStepTick = t;
    m_nConnectionStep = eStepAnswering;
    answered = true;
  }
  if (!answered && !(m_pRequestHandler && m_pRequestHandler->OnCANFrame(frame, t)) && !HandleFrame(t, frame)) return;
  if ((m_nConnectionStep == eStepIdle || m_nConnectionStep == eStepLost) && CanStartVersionRequest()) {
    m_dwStepTick = t;
    m_nConnectionStep = eStepFirstRequest;
    RequestVersions();
  }
  NoteDataReceived(t);
  m_dwLastFrameTick = t;
}

bool CCANDeviceHandler::HandleFrame(DWORD, const CCANFrame&) { return false; }

bool CCANDeviceHandler::HandleVersionsFrame(DWORD tick, const CCANFrame& frame) {
  if (frame.id != Lindove::kVersionsId || frame.length != 8 || frame.data[0] != Lindove::kVersionsAnswer ||
      frame.data[1] != m_connectionInfo.m_bPreferredAddress) {
    return false;
  }
  m_pVersionRequester.reset();
  CheckForConflict();
  if (m_nConnectionStep == eStepFirstRequest) {
    const CSoftwareVersionPair versions{CSoftwareVersion(CSoftwareVersion::kNoBuild, frame.data[2], frame.data[3]),
                                        CSoftwareVersion(CSoftwareVersion::kNoBuild, frame.data[4], frame.data[5])};
    OnSoftwareVersionsReceived(versions, tick, true);
  }
  return true;
}

void CCANDeviceHandler::RequestVersions() {
  m_pVersionRequester = CRefCountedSingleton<CLindoveSWVersionRequester>::Get(kVersionRequestChannel);
}

int CCANDeviceHandler::OnHandleRequest(const std::shared_ptr<const CRequest>& request) {
  if (request->GetType() != kFirmwareUpgradeRequest) return 0;
  auto upgrade = std::dynamic_pointer_cast<const CFirmwareUpgradeRequest>(request);
  if (!upgrade || upgrade->m_target.m_nSystemDevice != m_connectionInfo.m_nSystemDevice) return 0;
  m_pRequestHandler = std::make_unique<CLindoveFirmwareUpgradeRequestHandler<CCAN_Stack>>(
      upgrade, m_pFrameStack, kUpgradeStartTimeoutMs, false);
  return 1;
}

bool CCANDeviceHandler::IsRequestComplete(DWORD tick) {
  if (!m_pRequestHandler || !m_pRequestHandler->ProcessPeriodic(tick)) return false;
  m_bMuted = false;
  return true;
}

int CCANDeviceHandler::ProcessRequestUpdate(const std::shared_ptr<const CRequest>& request, LONG updateKind) {
  if (!m_pRequestHandler || request != m_pCurrentRequest) return 0;
  m_pRequestHandler->ApplyRequestUpdate(updateKind);
  return 1;
}

bool CCANDeviceHandler::IsRequestTimeoutEnabled(DWORD) {
  if (!m_pCurrentRequest) return true;
  const LONG type = m_pCurrentRequest->GetType();
  return type != kLongRequest && type != kFirmwareUpgradeRequest;
}

void CCANDeviceHandler::ClearCurrentRequest() {
  CDeviceHandlerDEPRECATED::ClearCurrentRequest();
  WriteTraceIfEnabled(Info(), "%s: Removing CANRequestHandler.", GetName().c_str());
  m_pRequestHandler.reset();
}

void CCANDeviceHandler::OnNoDataTimeout(DWORD) {}

void CCANDeviceHandler::OnManualRestart(DWORD) { m_nConnectionStep = eStepIdle; }
