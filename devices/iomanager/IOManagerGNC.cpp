#include "devices/iomanager/IOManagerGNC.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "settings/AppSettings.h"

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CAutoControlsEvent = CSimpleMessage<EAutoControlsEvent, unsigned int>;

constexpr unsigned kGuidanceSettingsChange = 18;
constexpr unsigned kReconstructManagerChange = 80;

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

}  // namespace

CIOManagerGNC::CIOManagerGNC(std::shared_ptr<HW::CCAN_PortBase> port, bool machineTypeChanged, size_t recordingCapacity,
                             CFactoryFunction factory)
    : CIOManagerBase(std::move(port), recordingCapacity),
      m_factoryFunction(std::move(factory)),
      m_diagnosticsLimiter(kDiagnosticsPeriodMs, kDiagnosticsToleranceMs, GetCurrentTickCount()),
      m_bFirstBuildAfterMachineTypeChange(machineTypeChanged) {
  m_pControlBox =
      std::make_shared<CKelvorControlBoxDeviceHandler>(GetRouter(), std::string(), "Kelvor", CSoftwareVersionRecord{});
  m_pControls = std::make_unique<CControlsStateManager>();
  SubscribeToMessage<store::CRevision>(this);
  SubscribeToMessage<CAutoControlsEvent>(this);
  SubscribeToMessage<CRequest>(this);
}

CIOManagerGNC::~CIOManagerGNC() {
  UnsubscribeFromMessage<CRequest>(this);
  UnsubscribeFromMessage<CAutoControlsEvent>(this);
  UnsubscribeFromMessage<store::CRevision>(this);
  Stop();
  m_pControlBox.reset();
}

void CIOManagerGNC::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  CIOManagerBase::ProcessMessage(payload);
  const int event = static_cast<int>(payload->m_Event);
  if (m_pControls) m_pControls->OnSimpleUIEvent(event, payload->m_Param);
  switch (event) {
    case 65:
    case 66: SelectGNCManager(1); break;
    case 67: SelectGNCManager(4); break;
    case 69: SelectGNCManager(2); break;
    case 70:
      SelectGNCManager(2);
      if (m_pGNCManager) m_pGNCManager->SetModeParameter(payload->m_Param);
      break;
    default: break;  // 68 and the rest: nothing more
  }
}

void CIOManagerGNC::ProcessMessage(std::shared_ptr<const store::CRevision> payload) {
  for (const auto& handler : m_vecDeviceHandlers) handler->SetTarget(static_cast<int>(payload->GetRevision()));
}

void CIOManagerGNC::ProcessMessage(std::shared_ptr<const CAutoControlsEvent> payload) {
  const int value = static_cast<int>(payload->m_Event);
  if (value >= 1 && value <= 4 && m_pControls) m_pControls->SetControlsMode(value);
}

void CIOManagerGNC::ProcessMessage(std::shared_ptr<const CRequest> payload) {
  std::string text;
  if (m_pGNCManager)
    if (CGNCDiagnostics* diagnostics = m_pGNCManager->GetDiagnostics()) text = diagnostics->GetDiagnosticText();
  inner_manager::AnswerRequest(*payload, m_vecDeviceHandlers, text);
}

void CIOManagerGNC::Start() {
  m_vecDeviceHandlers.clear();
  WriteTraceIfEnabled(Trace(eTraceInfo), "CGNCDeviceManager: not built yet - no control system devices");
  SelectGNCManager(1);
  m_dwCycleStart = GetCurrentTickCount();
  m_dwWakeCount = 1;
  m_dwCycleNumber = 1;
  m_dwLastPeriod = 0;
  m_dwPeriod = kWakePeriodMs;
  WriteTraceIfEnabled(Trace(eTraceInfo), "IOManagerTindrell: control cycles, waking every %lu ms",
                      static_cast<unsigned long>(kWakePeriodMs));
}

void CIOManagerGNC::Stop() {
  if (m_pControls)
    WriteTraceIfEnabled(Trace(eTraceInfo), "IOManagerTindrell: stopping after %lu wakes and %lu control cycles",
                        static_cast<unsigned long>(m_dwWakeCount), static_cast<unsigned long>(m_dwCycles));
  // Nothing may keep driving while the parts go: the controls are inactive before any is deleted.
  if (m_pControls) m_pControls->RequestDowngradeToInactive(GetCurrentTickCount(), "IOManagerTindrell stopping");
  for (const auto& handler : m_vecDeviceHandlers) handler->Stop();
  // Reverse order of construction: the blade control manager and its factory hold the handlers
  // and the controls, so they go first.
  m_pGNCManager.reset();
  m_pFactory.reset();
  while (!m_vecDeviceHandlers.empty()) m_vecDeviceHandlers.pop_back();
  m_pDiagnostics.reset();
  m_pControls.reset();
}

void CIOManagerGNC::SelectGNCManager(int mode) {
  m_nGNCMode = mode;
  std::unique_ptr<CManagerFactory> factory = m_factoryFunction ? m_factoryFunction(mode) : nullptr;
  if (!factory) factory = std::make_unique<CNoGNCManagerFactory>();
  if (m_pFactory && factory->GetIdentity() == m_pFactory->GetIdentity() && !m_bRebuildRequested) return;
  m_bRebuildRequested = false;
  m_pFactory = std::move(factory);
  // The manager that goes may be driving valves: the controls are inactive before it is deleted,
  // and the new one starts with them inactive.
  if (m_pControls) m_pControls->RequestDowngradeToInactive(GetCurrentTickCount(), "GNC manager replaced");
  m_pGNCManager.reset();
  if (std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack = GetControlBoxStack())
    m_pGNCManager = m_pFactory->Create(*this, *stack, nullptr);
  inner_manager::PublishDevicesBuilt();
  if (!m_pGNCManager) {
    WriteTraceIfEnabled(Trace(eTraceInfo), "No GNC manager!");
    return;
  }
  WriteTraceIfEnabled(Trace(eTraceInfo), "New GNC manager '%s'", m_pGNCManager->GetClassName().c_str());
  m_pGNCManager->Start();
  if (m_bFirstBuildAfterMachineTypeChange) {
    m_bFirstBuildAfterMachineTypeChange = false;
    m_pGNCManager->OnMachineTypeChanged();
  }
}

void CIOManagerGNC::RunEpoch(CIOManagerModuleInterface& module) {
  if (!module.IsActive()) return;
  m_pModule = &module;
  module.WaitForEvents(kWakePeriodMs);
  m_pModule = nullptr;
  const DWORD now = GetCurrentTickCount();
  if (m_bRebuildRequested) SelectGNCManager(m_nGNCMode);
  if (!module.IsActive()) return;
  ++m_dwWakeCount;
  const double due = static_cast<double>(m_dwCycleNumber) * m_dwPeriod - 0.05 * m_dwPeriod;
  if (static_cast<double>(static_cast<int32_t>(now - m_dwCycleStart)) < due) return;
  const DWORD period = m_pGNCManager ? m_pGNCManager->GetCyclePeriodMs() : kWakePeriodMs;
  m_dwPeriod = period;
  if (period != m_dwLastPeriod) {
    m_dwLastPeriod = period;
    m_dwCycleStart = now;
    m_dwCycleNumber = 1;
  }
  ++m_dwCycleNumber;
  RunCycle();
}

void CIOManagerGNC::RunCycle() {
  ++m_dwCycles;
  const DWORD tick = GetCurrentTickCount();
  if (m_pGNCManager) {
    m_pGNCManager->ClearCycleFlag();
    m_pGNCManager->DoControlStep(tick);
    if (CGNCDiagnostics* diagnostics = m_pGNCManager->GetDiagnostics()) diagnostics->TakeCycleSample();
  }
  inner_manager::Beat(*this, tick);
  m_bDiagnosticsEnabled = HasSubscribers<CCANSensorDiagnostics>();
  if (m_bDiagnosticsEnabled && m_diagnosticsLimiter.IsDue(tick)) {
    if (m_pDiagnostics) (new CMessage<CCANSensorDiagnostics>(m_pDiagnostics))->Publish();
    // The published record is shared read-only from now on; the next one starts as its copy,
    // without the averaged results, which have now been shown once.
    auto next = std::make_shared<CCANSensorDiagnostics>(m_pDiagnostics.get());
    next->DropAveragedReadings();
    m_pDiagnostics = std::move(next);
  }
}

void CIOManagerGNC::AddCANSensorDiagnosticsSample(const CSensorData& reading) {
  if (m_bDiagnosticsEnabled && m_pDiagnostics) m_pDiagnostics->Add(reading);
}

void CIOManagerGNC::ProcessConfigurationChange(int change, unsigned parameter) {
  if (change == static_cast<int>(kGuidanceSettingsChange) && parameter != 1) SelectGNCManager(m_nGNCMode);
  if (change == static_cast<int>(kReconstructManagerChange)) {
    WriteTraceIfEnabled(Trace(eTraceInfo), "GNC IO Manager - ReconstructManager called");
    m_bRebuildRequested = true;
    if (m_pModule) m_pModule->InterruptWait();
  }
  CIOManagerBase::ProcessConfigurationChange(change);
}

std::shared_ptr<CJ1939_ControlBoxHandlerStack> CIOManagerGNC::GetControlBoxStack() {
  return m_pControlBox ? m_pControlBox->GetSharedStack() : nullptr;
}

const CDeviceHandlerConnectionInfo* CIOManagerGNC::GetControlBoxInfo() const {
  return m_pControlBox ? &m_pControlBox->GetConnectionInfo() : nullptr;
}

const CDeviceHandlerConnectionInfo* CIOManagerGNC::GetDeviceHandlerInfo(size_t index) const {
  return index < m_vecDeviceHandlers.size() ? &m_vecDeviceHandlers[index]->GetConnectionInfo() : nullptr;
}

void CIOManagerGNC::ProcessTrackedNotification(std::shared_ptr<const CTrackedNotificationMessageData> notification,
                                               CMessageInterface* replier) {
  inner_manager::ProcessTrackedNotification(*this, m_pControls.get(), m_vecDeviceHandlers, std::move(notification),
                                            replier);
}
