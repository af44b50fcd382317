/*
 * Runs a thread that wakes periodically to watch free memory, reclaim old settings values, update
 * the operating hours and measure processor use. ThreadBody alternates between handling messages
 * and RunTurn, whose turn counter decides what is due. Turn 0 only sets the starting points of the
 * measurement; later turns add up time differences and publish them as a log line, CAN frames or a
 * load message, each with its own period. Log entries arriving as messages collect in
 * m_programLog, which FinishSystemSnap writes out before it answers the pending request.
 */
#include "ShellLib/SystemMonitorModule.h"

#include <cinttypes>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/text/StringFormat.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceText.h"
#include "ShellLib/CpuLoad.h"
#include "ShellLib/SystemSnap.h"
#include "devices/can/DebugCANFrame.h"
#include "host/file/File.h"
#include "host/kernel/Memory.h"
#include "host/kernel/Thread.h"
#include "settings/AppSettings.h"

namespace {

constexpr LONG kSystemSnapNotification = 4;
constexpr int kLowMemoryEvent = 117;               // eLowMemory
constexpr uint32_t kCpuUsageFrameId = 0x18FFFF16;  // priority 6, PGN 65535, source address 0x16
constexpr size_t kPairsPerFrame = 4;

TraceHandle InfoLine() { return TraceHandle{GetDefaultTraceCategory(), 1}; }

// Counts 1048576 bytes to the megabyte: 1572864 bytes give "1.5 Mb".
std::string FormatMegabytes(ULONGLONG bytes) {
  std::string text;
  AssignFormattedString(&text, "%.1f Mb", static_cast<double>(static_cast<LONGLONG>(bytes)) / 1048576.0);
  return text;
}

}  // namespace

// Packs up to four pairs into a frame, each as a number byte followed by a percentage byte. Six
// pairs give two frames of 8 and 4 data bytes; no pairs give no frame. Only the low 8 bits of each
// value are kept.
std::vector<CCANFrame> BuildCpuUsageFrames(const CpuUsagePairs& pairs) {
  std::vector<CCANFrame> frames;
  for (size_t first = 0; first < pairs.size(); first += kPairsPerFrame) {
    CCANFrame frame;
    frame.id = kCpuUsageFrameId;
    frame.extended = 1;
    frame.channel = 0;
    frame.time = GetCurrentTickCount();
    size_t count = 0;
    for (size_t i = first; i < pairs.size() && count < kPairsPerFrame; ++i, ++count) {
      frame.data[2 * count] = static_cast<uint8_t>(pairs[i].first & 0xFF);
      frame.data[2 * count + 1] = static_cast<uint8_t>(pairs[i].second & 0xFF);
    }
    frame.length = static_cast<uint8_t>(2 * count);
    frames.push_back(frame);
  }
  return frames;
}

// Rounds to the nearest whole percent: 125 ms out of 1000 is 12.5 and becomes 13. No elapsed time
// gives 0 instead of a division by zero.
int CpuPercent(DWORD time, DWORD elapsed) {
  if (elapsed == 0) return 0;
  return static_cast<int>(100.0 * static_cast<double>(time) / static_cast<double>(elapsed) + 0.5);
}

CSystemMonitorModule::CSystemMonitorModule(HANDLE startProcessingEvent, std::string rootFolder,
                                           std::unique_ptr<COperatingHoursCounterInterface> operatingHours)
    : CThreadedModule(startProcessingEvent),
      m_strRootFolder(std::move(rootFolder)),
      m_programLog(),
      m_pOperatingHours(std::move(operatingHours)) {
  m_programLog.Resize(kProgramLogRingSize);
  ULONGLONG available = 0;
  ULONGLONG total = 0;
  // The space is traced only when the query succeeds and both figures count as available.
  if (GetStorageSpace(&available, &total) && IsStorageSpaceAvailable(total) && IsStorageSpaceAvailable(available)) {
    WriteTraceIfEnabled(InfoLine(), "Total external flash drive space = %s", FormatMegabytes(total).c_str());
    WriteTraceIfEnabled(InfoLine(), "Available external flash drive space=%s", FormatMegabytes(available).c_str());
  }
}

CSystemMonitorModule::~CSystemMonitorModule() {
  // The thread must have ended first, since its turns use m_pOperatingHours; after that the last
  // values can be saved without it changing them.
  EndThreadBeforeDestruction();
  if (m_pOperatingHours) m_pOperatingHours->Save();
}

void CSystemMonitorModule::OnSubscribe() {
  SubscribeToMessage<CRemovableStorageDeviceEvent>(this);
  SubscribeToMessage<CProgramLogEntry>(this);
}

void CSystemMonitorModule::OnUnsubscribe() {
  UnsubscribeFromMessage<CProgramLogEntry>(this);
  UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this);
}

void CSystemMonitorModule::ProcessMessage(std::shared_ptr<const CProgramLogEntry> payload) {
  if (payload) m_programLog.Push(std::move(payload));
}

void CSystemMonitorModule::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent>) {}

void CSystemMonitorModule::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  // Notifications are answered at once, except the system snapshot kind, which gets no reply here.
  // FinishSystemSnap replies to the pending one once the log is written.
  if (payload && payload->GetKind() != kSystemSnapNotification) payload->Reply(this);
}

// The stop request is tested between waiting and working, so no new turn begins once it's seen.
void CSystemMonitorModule::ThreadBody() {
  for (DWORD turn = 0;; ++turn) {
    WaitAndProcessMessages(kTurnMs);
    if (IsStopRequested()) break;
    RunTurn(turn);
  }
}

void CSystemMonitorModule::OnFastSystemShutdown(DWORD) {
  if (m_pOperatingHours) m_pOperatingHours->Save();
}

// Periods are counted in turns, and 0 switches that output off.
void CSystemMonitorModule::SetPeriods(DWORD reportPeriod, DWORD logPeriod, DWORD framePeriod) {
  m_dwReportPeriod = reportPeriod;
  m_dwLogPeriod = logPeriod;
  m_dwFramePeriod = framePeriod;
}

namespace {
// Two turns make a second, so 5 seconds become 10 turns. Values too large to double are set to the
// largest DWORD instead of wrapping round to a short period; 0 stays 0 and keeps its meaning of
// off.
DWORD SecondsToTurns(DWORD seconds) {
  constexpr DWORD kLargest = 0xFFFFFFFFu;
  return seconds > kLargest / 2 ? kLargest : seconds * 2;
}
}  // namespace

void CSystemMonitorModule::SetCpuUsagePeriods(DWORD reportSeconds, DWORD logSeconds, DWORD frameSeconds) {
  SetPeriods(SecondsToTurns(reportSeconds), SecondsToTurns(logSeconds), SecondsToTurns(frameSeconds));
}

// Turn 0 must come first: it takes the baseline readings that the differences in MeasureCpuUsage
// start from.
void CSystemMonitorModule::RunTurn(DWORD turn) {
  CheckMemory();
  if (turn % kReclaimTurns == 0) ReclaimSettings();
  if (m_pOperatingHours) m_pOperatingHours->Update(GetOperatingMode());
  OnPeriodicCheck();
  if (turn == 0) {
    StartMeasurement();
  } else {
    MeasureCpuUsage(turn);
  }
}

bool CSystemMonitorModule::GetAvailableVirtualMemory(ULONGLONG* bytes) {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx requires the structure's size to be filled in beforehand and fails
  // otherwise.
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return false;
  *bytes = status.ullAvailVirtual;
  return true;
}

// The event is published once on entering the low state, not on each turn spent in it. Reaching
// the limit again clears the flag, so a later shortage is announced anew. A failed query changes
// nothing.
void CSystemMonitorModule::CheckMemory() {
  ULONGLONG available = 0;
  if (!GetAvailableVirtualMemory(&available)) return;
  if (available < kLowMemoryBytes) {
    if (m_bLowMemory) return;
    m_bLowMemory = true;
    (new CMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(
         MakePooled<CSimpleMessage<ESimpleUIEvent, unsigned int>>(
             CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(kLowMemoryEvent), 0u})))
        ->Publish();
  } else {
    m_bLowMemory = false;
  }
}

store::CAppSettings& CSystemMonitorModule::GetSettingsStore() { return store::GetAppSettings(); }

// The first call only notes the current revision. Each later call prunes up to the revision noted
// by the call before it, then notes the new one; pruning after the update would remove the grace
// period.
void CSystemMonitorModule::ReclaimSettings() {
  store::CAppSettings& settings = GetSettingsStore();
  // A value superseded after the noted revision may still be read by someone who took that
  // revision; it is freed only at the next reclamation, 20 turns on.
  if (m_bRevisionNoted) settings.PruneHistory(m_lNotedRevision);
  m_lNotedRevision = settings.GetRevision();
  m_bRevisionNoted = true;
}

bool CSystemMonitorModule::ReadModuleTimes(CThreadedModule& module, DWORD* kernelDelta, DWORD* userDelta) {
  return module.GetThreadUsage(nullptr, userDelta, nullptr, kernelDelta);
}

// The running total is converted to ms before subtracting, so fractions aren't lost: totals of
// 15000 and 30000 units are 1 and 3 ms, giving differences of 1 and 2. After a failed read the
// stored total stays, and the next successful one covers the whole gap.
bool CSystemMonitorModule::ReadProcessTimes(DWORD* totalDelta) {
  ULONGLONG user = 0, kernel = 0;
  if (!host::GetProcessTimes(&user, &kernel)) return false;
  const ULONGLONG total = (user + kernel) / 10000;  // 100-ns units to ms
  *totalDelta = static_cast<DWORD>(total - m_ullProcessTotal);
  m_ullProcessTotal = total;
  return true;
}

// Reads each source once and discards the result, so that the next differences start here and not
// at the start of the thread or process.
void CSystemMonitorModule::StartMeasurement() {
  const DWORD now = GetCurrentTickCount();
  m_dwStartTick = m_dwLastLogTick = m_dwLastFrameTick = m_dwLastReportTick = now;
  m_dwAllSinceLog = m_dwAllSinceFrame = m_dwAllSinceReport = 0;
  DWORD process = 0;
  ReadProcessTimes(&process);  // primes the process's delta
  m_dwProcessSinceLog = 0;
  // The set and its modules are used directly, so the lock is held for the whole walk.
  LockModuleSet();
  if (const std::set<CThreadedModule*>* modules = GetModuleSet()) {
    for (CThreadedModule* module : *modules) {
      DWORD kernel = 0;
      DWORD user = 0;
      ReadModuleTimes(*module, &kernel, &user);  // primes the module's deltas
      for (DWORD& counter : module->m_adwCpuUse) counter = 0;
    }
  }
  UnlockModuleSet();
  DWORD kernelTotal = 0, kernelDelta = 0, userTotal = 0, userDelta = 0;
  GetUIThreadTimes(&kernelTotal, &kernelDelta, &userTotal, &userDelta);
  m_dwUISinceLog = m_dwUISinceFrame = 0;
}

void CSystemMonitorModule::MeasureCpuUsage(DWORD turn) {
  const bool logDue = m_dwLogPeriod != 0 && turn % m_dwLogPeriod == 0;
  const bool frameDue = m_dwFramePeriod != 0 && turn % m_dwFramePeriod == 0;
  const bool reportDue = m_dwReportPeriod != 0 && turn % m_dwReportPeriod == 0;
  // Nothing is read on a turn without output. The sources report the time since their last
  // reading, so the next due turn picks up the skipped ones.
  if (!logDue && !frameDue && !reportDue) return;

  const DWORD now = GetCurrentTickCount();
  // Unsigned subtraction gives the right interval even when the tick count has wrapped round to 0
  // in between.
  const DWORD sinceStart = now - m_dwStartTick;
  const DWORD sinceLog = now - m_dwLastLogTick;
  const DWORD sinceFrame = now - m_dwLastFrameTick;
  const DWORD sinceReport = now - m_dwLastReportTick;
  // The intervals above are computed before these ticks move; the other way round they would be 0
  // on every due turn.
  if (logDue) m_dwLastLogTick = now;
  if (frameDue) m_dwLastFrameTick = now;
  if (reportDue) m_dwLastReportTick = now;

  std::string usage;
  CpuUsagePairs pairs;
  // Kernel and user pairs of a module's accumulators: since the last log line, since the last
  // frame set.
  enum { kKernelLog, kUserLog, kKernelFrame, kUserFrame };

  // Held until the frames have been published, so a return added in between would have to unlock
  // first.
  LockModuleSet();
  if (const std::set<CThreadedModule*>* modules = GetModuleSet()) {
    for (CThreadedModule* module : *modules) {
      DWORD kernel = 0;
      DWORD user = 0;
      // A module whose times can't be read is left out of this line and this frame set.
      if (!ReadModuleTimes(*module, &kernel, &user)) continue;
      const DWORD delta = kernel + user;
      m_dwAllSinceLog += delta;
      m_dwAllSinceFrame += delta;
      m_dwAllSinceReport += delta;
      // The same difference goes into separate log and frame counters because their periods end
      // independently. With periods of 4 and 6 turns, the log counters restart at turn 4 while the
      // frame counters run on to turn 6.
      DWORD* use = module->m_adwCpuUse;
      use[kKernelLog] += kernel;
      use[kUserLog] += user;
      use[kKernelFrame] += kernel;
      use[kUserFrame] += user;
      if (logDue) {
        std::string entry;
        AssignFormattedString(&entry, "%s %d%%, ", module->GetThreadName().c_str(),
                              CpuPercent(use[kKernelLog] + use[kUserLog], sinceLog));
        usage += entry;
        use[kKernelLog] = use[kUserLog] = 0;
      }
      if (frameDue) {
        pairs.emplace_back(module->GetThreadNumber(),
                           static_cast<DWORD>(CpuPercent(use[kKernelFrame] + use[kUserFrame], sinceFrame)));
        use[kKernelFrame] = use[kUserFrame] = 0;
      }
    }
  }

  DWORD kernelTotal = 0, kernelDelta = 0, userTotal = 0, userDelta = 0;
  // The UI thread isn't one of the modules, so it has counters of its own. Its entry has no
  // trailing comma because the tail added later begins with one.
  if (GetUIThreadTimes(&kernelTotal, &kernelDelta, &userTotal, &userDelta)) {
    const DWORD delta = kernelDelta + userDelta;
    m_dwUISinceLog += delta;
    m_dwUISinceFrame += delta;
    m_dwAllSinceLog += delta;
    m_dwAllSinceFrame += delta;
    m_dwAllSinceReport += delta;
    if (logDue) {
      std::string entry;
      AssignFormattedString(&entry, "UI %d%%", CpuPercent(m_dwUISinceLog, sinceLog));
      usage += entry;
      m_dwUISinceLog = 0;
    }
    if (frameDue) {
      pairs.emplace_back(kUIThreadNumber, static_cast<DWORD>(CpuPercent(m_dwUISinceFrame, sinceFrame)));
      m_dwUISinceFrame = 0;
    }
  }

  DWORD processDelta = 0;
  const bool processRead = ReadProcessTimes(&processDelta);
  // A failed read adds 0 here.
  m_dwProcessSinceLog += processDelta;
  if (logDue) {
    // Other: the threads outside the measured set (the log writer, the host's own threads), the
    // process's time beyond the measured threads'; the two are read at different moments and
    // with different resolutions, so a process reading below the threads' counts as none. The
    // total is then the process's.
    std::string tail;
    if (processRead) {
      // With 450 ms for the process, 300 ms for the measured threads and 1000 ms elapsed, the line
      // ends in "Other 15%, TOTAL 45%". With only 280 ms for the process, Other is 0% and the
      // total 30%. The comparison also keeps the unsigned subtraction from wrapping.
      const DWORD other = m_dwProcessSinceLog > m_dwAllSinceLog ? m_dwProcessSinceLog - m_dwAllSinceLog : 0;
      AssignFormattedString(&tail, ", Other %d%%, TOTAL %d%%", CpuPercent(other, sinceLog),
                            CpuPercent(m_dwAllSinceLog + other, sinceLog));
    } else {
      AssignFormattedString(&tail, ", TOTAL %d%%", CpuPercent(m_dwAllSinceLog, sinceLog));
    }
    usage += tail;
    // Cleared only now, since both the rest and the total are calculated from these sums.
    m_dwAllSinceLog = 0;
    m_dwProcessSinceLog = 0;
    TraceText text(GetDefaultTraceCategory(), 1);
    AppendTraceText(text, "Thread (Kernel) usage at %d ms : ", static_cast<int>(sinceStart));
    AppendTraceText(text, "%s", usage.c_str());
    FlushTraceText(text);
  }

  if (frameDue) {
    // The total is added last, so it's the final pair of the last frame.
    pairs.emplace_back(kTotalNumber, static_cast<DWORD>(CpuPercent(m_dwAllSinceFrame, sinceFrame)));
    m_dwAllSinceFrame = 0;
    for (const CCANFrame& frame : BuildCpuUsageFrames(pairs))
      (new CMessage<CDebugCANFrame_Internal>(MakePooled<CDebugCANFrame_Internal>(frame)))->Publish();
  }
  UnlockModuleSet();

  if (reportDue) {
    const int load = CpuPercent(m_dwAllSinceReport, sinceReport);
    m_dwAllSinceReport = 0;
    (new CMessage<CCpuLoad>(MakePooled<CCpuLoad>(static_cast<double>(load))))->Publish();
    WriteTraceIfEnabled(InfoLine(), "CPU load = %d%%", load);
  }
}

// Stops when the queue is empty, a message can't be processed or the time is up. The clock is
// checked between messages, so a slow one can run past the limit.
void CSystemMonitorModule::DrainQueue(DWORD limitMs) {
  const DWORD start = GetCurrentTickCount();
  while (GetQueueLength() > 0 && GetCurrentTickCount() - start < limitMs) {
    if (!ProcessNextMessage()) break;
  }
}

// Replaces an existing file. Empty entries are skipped, and the first write that fails or comes up
// short ends the loop with false; the handle is closed either way.
bool CSystemMonitorModule::WriteProgramLog(const std::string& path) const {
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (size_t i = 0; i < m_programLog.GetCount() && ok; ++i) {
    const std::shared_ptr<const CProgramLogEntry> entry = m_programLog.At(i);
    if (!entry) continue;
    DWORD written = 0;
    ok = WriteFile(file, entry->GetText().data(), entry->GetLength(), &written, nullptr) &&
         written == entry->GetLength();
  }
  CloseHandle(file);
  return ok;
}

void CSystemMonitorModule::FinishSystemSnap() {
  // Lets log entries still waiting in the queue reach m_programLog before it's written, for up to
  // about a second.
  DrainQueue(1000);
  WriteProgramLog(std::string(SystemSnap::kSystemSnapFolder) + "\\ProgramLog.txt");
  // The reply comes after the file is closed, so whoever waits for it finds the log finished. It's
  // sent even if writing failed, and the reset prevents a second reply.
  if (m_pPendingSnapshot) {
    m_pPendingSnapshot->Reply(this);
    m_pPendingSnapshot.reset();
  }
}
