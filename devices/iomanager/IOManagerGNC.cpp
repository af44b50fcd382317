#include "devices/iomanager/IOManagerGNC.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "settings/AppSettings.h"

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

constexpr unsigned kGuidanceSettingsChange = 18;
constexpr unsigned kReconstructManagerChange = 80;

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

}  // namespace

CIOManagerGNC::CIOManagerGNC(std::shared_ptr<HW::CCAN_PortBase> port, bool machineTypeChanged, size_t recordingCapacity,
                             CFactoryFunction factory)
    : CInnerManager(std::move(port), recordingCapacity, 4),
      m_factoryFunction(std::move(factory)),
      m_diagnosticsLimiter(kDiagnosticsPeriodMs, kDiagnosticsToleranceMs, GetCurrentTickCount()),
      m_bFirstBuildAfterMachineTypeChange(machineTypeChanged),
      m_statusPublisher(GetCurrentTickCount()) {
  // The controls state withdraws automatics on a position status that is unhealthy or has not come
  // for a while, so it gets the status at every status period, not only when it changes. The
  // hand-off is direct, on this thread, so the published message is not handled a second time.
  m_statusPublisher.SetStatusSink([this](const std::shared_ptr<const CMachinePositionStatus>& status, DWORD now) {
    if (m_pControls) m_pControls->SetMachinePositionStatus(status, now);
  });
  SubscribeToMessage<CMachinePositionStatus>(this);
}

CIOManagerGNC::~CIOManagerGNC() {
  UnsubscribeFromMessage<CMachinePositionStatus>(this);
  Stop();
}

void CIOManagerGNC::ProcessMessage(std::shared_ptr<const CMachinePositionStatus> payload) {
  if (!payload || m_statusPublisher.IsSupersededPublication(payload)) return;
  if (m_pControls) m_pControls->SetMachinePositionStatus(payload, GetCurrentTickCount());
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

std::string CIOManagerGNC::GetDiagnosticText() const {
  CGNCDiagnostics* diagnostics = m_pGNCManager ? m_pGNCManager->GetDiagnostics() : nullptr;
  return diagnostics ? diagnostics->GetDiagnosticText() : std::string();
}

void CIOManagerGNC::DeleteDevices() {
  // The handlers' outputs point into the assembly.
  StopAndDeleteDeviceHandlers();
  m_pDevices.reset();
  m_wiredSlots.clear();
}

void CIOManagerGNC::RebuildDevices() {
  DeleteDevices();
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack = GetControlBoxStack();
  const CGNCDeviceManagerFactory factory = GetGNCDeviceManagerFactory();
  if (factory && stack) m_pDevices = factory(*stack, *this, m_vecDeviceHandlers);
  if (!m_pDevices)
    WriteTraceIfEnabled(Trace(eTraceInfo), "CGNCDeviceManager: not registered - no control system devices");
  RunDeviceSetUp();
  // No position calculator here: the blade control managers publish the machine positions, and a
  // calculator would publish a second stream and drive the valves through handlers of its own.
  WriteTraceIfEnabled(Trace(eTraceInfo), "IOManagerTindrell: %lu device handlers",
                      static_cast<unsigned long>(m_vecDeviceHandlers.size()));
}

void CIOManagerGNC::SetSensorStatus(int slot, int status) {
  if (slot < 0 || slot >= ePosSensorCount || m_statusPublisher.GetSensorStatus(slot) == status) return;
  m_statusPublisher.SetSensorStatus(slot, status);
  m_bPositionStatusChanged = true;
}

void CIOManagerGNC::Start() {
  RebuildDevices();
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
  DeleteDevices();
  m_pDiagnostics.reset();
  m_pControls.reset();
}

void CIOManagerGNC::SelectGNCManager(int mode) {
  m_nGNCMode = mode;
  std::unique_ptr<CGNCManagerFactoryInterface> factory = m_factoryFunction ? m_factoryFunction(mode) : nullptr;
  if (!factory) factory = std::make_unique<CNoGNCManagerFactory>();
  if (m_pFactory && factory->GetIdentity() == m_pFactory->GetIdentity() && !m_bRebuildRequested) return;
  m_bRebuildRequested = false;
  m_pFactory = std::move(factory);
  // The manager that goes may be driving valves: the controls are inactive before it is deleted,
  // and the new one starts with them inactive.
  if (m_pControls) m_pControls->RequestDowngradeToInactive(GetCurrentTickCount(), "GNC manager replaced");
  if (m_pDevices) m_pDevices->UnwireAllSinks();
  m_pGNCManager.reset();
  if (std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack = GetControlBoxStack())
    m_pGNCManager = m_pFactory->Create(*this, *stack, m_pDevices.get());
  inner_manager::PublishDevicesBuilt();
  if (!m_pGNCManager) {
    WriteTraceIfEnabled(Trace(eTraceInfo), "No GNC manager!");
    if (m_pDevices) m_pDevices->RefreshSwitchInputs();
    return;
  }
  WriteTraceIfEnabled(Trace(eTraceInfo), "New GNC manager '%s'", m_pGNCManager->GetClassName().c_str());
  m_pGNCManager->Start();
  if (m_pDevices) m_pDevices->RefreshSwitchInputs();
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
  // Due at cycle start + cycle number x period less 5% of a period. The scheduled tick is taken
  // modulo the 32-bit tick and compared with now, not the time since the cycle start, which
  // passes 2^31 ms after 24.8 days of one period and would stop the cycles for good.
  const DWORD scheduled = m_dwCycleStart + m_dwCycleNumber * m_dwPeriod;
  if (static_cast<double>(static_cast<int32_t>(now - scheduled)) < -0.05 * m_dwPeriod) return;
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
    m_pGNCManager->CheckCycleTiming();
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
