/*
 * Runs the device side of a guidance-only system in timed epochs. Start fills the handler list,
 * lets the registered factory make a position calculator, announces the devices and sets the first
 * deadline. RunEpoch then waits for each deadline, beats the device side and sets the next one,
 * while it keeps account of the epochs it missed. Stop makes the controls inactive and takes the
 * parts down, the calculator before the handlers it uses. The calculator factory is shared by the
 * process behind a mutex and is read at each Start.
 */
#include "devices/iomanager/KelvorIOManager.h"

#include <mutex>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/controlbox/FerncrestDeviceHandler.h"
#include "devices/iomanager/SerialHandlerFactory.h"
#include "settings/AppSettings.h"
#include "settings/schema/MachineCodes.h"

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// The position calculator of a machine type. The calculators are not in this build; the manager
// names the one it would make.
const char* PositionCalculatorFor(int machineType) {
  // Gives only a name for the log and for GetPositionCalculatorName; the factory decides what is
  // really made. Machine types not listed here get the dozer's name.
  switch (machineType) {
    case eGrader:
    case eMillerPlaner: return "CGraderMachinePositionCalculator";
    case eExcavator:  // chosen by the measure-up flag and the excavator set-up flags
      return "excavator position calculator (C2DHexMachinePositionCalculator and its 3D variants)";
    case eBackhoeLoader: return "C2DHexMachinePositionCalculator";
    default: return "CDozerMachinePositionCalculator";
  }
}

std::mutex g_factoryLock;
CPositionCalculatorFactory g_factory;

}  // namespace

CPositionCalculatorFactory GetPositionCalculatorFactory() {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  // Returns a copy, so the caller runs the factory without holding the lock.
  return g_factory;
}

CPositionCalculatorFactory SetPositionCalculatorFactory(CPositionCalculatorFactory factory) {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  // The swap leaves the previous factory in the parameter, which is then returned so that the
  // caller can put it back later.
  std::swap(g_factory, factory);
  return factory;
}

CKelvorIOManager::CKelvorIOManager(std::shared_ptr<HW::CCAN_PortBase> port, bool allowLateGPSRight,
                                   size_t recordingCapacity, int machineType)
    : CInnerManager(std::move(port), recordingCapacity, 2),
      m_nMachineType(machineType),
      m_bAllowLateGPSRight(allowLateGPSRight) {}

CKelvorIOManager::~CKelvorIOManager() = default;

void CKelvorIOManager::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  // The base class handles the event first, then the controls see it, unless Stop has already
  // released them.
  CIOManagerBase::ProcessMessage(payload);
  if (m_pControls) m_pControls->OnSimpleUIEvent(static_cast<int>(payload->m_Event), payload->m_Param);
}

void CKelvorIOManager::AddDeviceHandler(std::unique_ptr<CDeviceHandlerBase> handler) {
  // Null is dropped because the loops over the list use each entry without a test.
  if (handler) m_vecDeviceHandlers.push_back(std::move(handler));
}

void CKelvorIOManager::Start() {
  WriteTraceIfEnabled(Trace(eTraceInfo), "Crelvane system - expecting positions on CAN");
  // On a repeated Start the old calculator goes before the old handlers, as it may still use them.
  m_pCalculator.reset();
  while (!m_vecDeviceHandlers.empty()) m_vecDeviceHandlers.pop_back();
  // The order of the list is this handler, the set-up's devices, the serial handlers and then
  // whatever the calculator adds. Device records follow this order and deletion runs against it.
  m_vecDeviceHandlers.push_back(std::make_unique<CKelvorFerncrestDeviceHandler>(m_pControlBox->GetStack()));
  RunDeviceSetUp();
  if (const CSerialHandlerFactory serial = GetSerialHandlerFactory()) {
    for (auto& handler : serial(m_nMachineType)) AddDeviceHandler(std::move(handler));
  }
  m_strPositionCalculator = PositionCalculatorFor(m_nMachineType);
  // The calculator appends its device set; the devices-built change that follows (46) gives it its
  // first cycle.
  if (const CPositionCalculatorFactory factory = GetPositionCalculatorFactory())
    m_pCalculator = factory(m_nMachineType, *this);
  if (m_pCalculator) {
    WriteTraceIfEnabled(Trace(eTraceInfo), "IOManager: %s built with %lu device handlers",
                        m_strPositionCalculator.c_str(), static_cast<unsigned long>(m_vecDeviceHandlers.size()));
  } else {
    WriteTraceIfEnabled(Trace(eTraceInfo), "%s: no calculator made - no machine positions (late right GNSS %s)",
                        m_strPositionCalculator.c_str(), m_bAllowLateGPSRight ? "allowed" : "not allowed");
  }
  inner_manager::PublishDevicesBuilt();
  m_dwReportInterval = kMissedEpochReportMs;
  m_dwEpochStart = GetCurrentTickCount();
  // The first epoch is due at once: counting from tick 0 would report thousands of missed epochs.
  m_dwNextEpoch = m_dwEpochStart;
  WriteTraceIfEnabled(Trace(eTraceInfo), "IOManager: guidance-only epochs every %lu ms",
                      static_cast<unsigned long>(m_dwEpochPeriod));
}

void CKelvorIOManager::Stop() {
  const DWORD now = GetCurrentTickCount();
  if (m_pControls)
    WriteTraceIfEnabled(Trace(eTraceInfo), "IOManager: stopping after %lu epochs",
                        static_cast<unsigned long>(m_dwEpochs));
  // Nothing may keep driving while the parts go: the controls are inactive before any is deleted.
  if (m_pControls) m_pControls->RequestDowngradeToInactive(now, "IOManager stopping");
  // The calculator goes first: it stops the valves through the handlers while they still exist.
  m_pCalculator.reset();
  // Reverse order of construction: the handlers Start made, then the controls state manager.
  StopAndDeleteDeviceHandlers();
  // From here on the controls are null, which is why the other methods test the pointer before
  // they use it.
  m_pControls.reset();
}

void CKelvorIOManager::RunEpoch(CIOManagerModuleInterface& module) {
  if (!module.IsActive()) return;
  const DWORD now = GetCurrentTickCount();
  m_dwEpochStart = now;
  // The signed difference stays right when the tick counter wraps: a deadline of 50 seen at tick
  // 0xFFFFFFF0 gives 66 ms to wait. This holds while the two are less than 2^31 ms apart.
  const int32_t d = static_cast<int32_t>(m_dwNextEpoch - now);
  DWORD wait = 0;
  const unsigned frames = TakeReceivedFrameCount();
  if (d < 0) {
    // Only whole periods count: 250 ms late is 2 missed epochs, 99 ms late is none. Widening to 64
    // bits keeps the negation from overflowing at the smallest 32-bit value.
    const DWORD missed = static_cast<DWORD>(-static_cast<int64_t>(d)) / m_dwEpochPeriod;
    // The first miss is logged at once and opens a spell; later misses are only added up until the
    // report interval has passed.
    if (!m_bMissingEpochs) {
      if (missed > 0) {
        WriteTraceIfEnabled(Trace(eTraceWarning), "Missed  %lu Scheduled Epochs, CAN Frames: %lu",
                            static_cast<unsigned long>(missed), static_cast<unsigned long>(frames));
        m_bMissingEpochs = true;
        m_dwMissingSince = now;
        m_dwMissedCount = 0;
      }
    } else {
      m_dwMissedCount += missed;
      // Reached by late epochs only, so a punctual epoch neither reports nor ends the spell. After
      // the interval, a count above zero is logged and starts a new interval, while a count of
      // zero ends the spell silently, and the next miss is logged at once again.
      if (now - m_dwMissingSince > m_dwReportInterval) {
        if (m_dwMissedCount != 0) {
          WriteTraceIfEnabled(Trace(eTraceWarning), "Another %lu Scheduled Epochs Missed, CAN Frames: %lu",
                              static_cast<unsigned long>(m_dwMissedCount), static_cast<unsigned long>(frames));
          m_dwMissedCount = 0;
          m_dwMissingSince = now;
        } else {
          m_bMissingEpochs = false;
          m_dwMissingSince = 0;
        }
      }
    }
  } else {
    wait = static_cast<DWORD>(d);
  }
  // A late epoch passes here too, with a wait of 0.
  module.WaitForEvents(wait);
  // The module can become inactive during the wait; then there is no beat and the deadline stays
  // as it was.
  if (!module.IsActive()) return;
  const DWORD tick = GetCurrentTickCount();
  // Counted from the actual tick, not from the old deadline, so missed epochs are not made up. An
  // epoch due at 1000 that runs at 1250 puts the next one at 1350.
  m_dwNextEpoch = tick + m_dwEpochPeriod;
  ++m_dwEpochs;
  inner_manager::Beat(*this, tick);
}
