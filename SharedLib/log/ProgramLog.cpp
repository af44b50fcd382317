/*
 * Carries trace lines from the threads that write them to a log file, through a queue that one
 * writer thread empties. LogWriterSink publishes a line as a bus message; the writer takes it from
 * its queue, holds it in m_heldLines and removes it once it is in the file. The file is open for
 * one round of processing at a time and its size is checked at the end of the round. Global
 * atomics share the backlog counts, the extra outputs and the current writer between threads.
 * RunFastSystemShutdown stops the writer last, so that the other modules can still log while they
 * end.
 */
#include "SharedLib/log/ProgramLog.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/log/ProgramLogFiles.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/platform/UIThreadInterface.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/threads/WaitForAllHandles.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/HalTrace.h"
#include "SharedLib/trace/Trace.h"
#include "host/comm/SerialPort.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/kernel/Event.h"
#include "host/kernel/HostLog.h"
#include "host/kernel/Process.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"

namespace {

// More droppable lines than this waiting: new ones are counted, not queued.
constexpr LONG kDropAbove = 200;
// The loss is reported once fewer than this wait.
constexpr LONG kReportBelow = 100;
constexpr DWORD kBurstMs = 10000;
constexpr DWORD kSerialWaitMs = 100;
// After a failed open (card out, folder read-only) the writer pauses before it tries again, so
// that it does not spin on its still-signalled queue.
constexpr DWORD kReopenPauseMs = 500;

// Kept outside the writer because the sink is a static function without an object.
std::atomic<TraceSink> g_previousSink{nullptr};
// Droppable lines on their way to the file. The sink adds one, and the place where a line is
// written or discarded must take it off exactly once; a missed one would lower the room in the
// queue for good.
std::atomic<LONG> g_lPendingDroppable{0};
// Lines lost since the last report; WriteHeldLines sets it back to 0 when it reports them.
std::atomic<LONG> g_lDropped{0};
std::atomic<HANDLE> g_hSerialOutput{INVALID_HANDLE_VALUE};
std::atomic<LONG> g_lDebuggerMirror{0};
std::atomic<CProgramLogWriter*> g_pWriter{nullptr};

TraceCategory* HostTrace() {
  static TraceCategory* category = RegisterTraceCategory("Host", 1);
  return category;
}

// The host layer's own lines join the trace at their level in the "Host" category.
void HostLogSink(void*, host::ELogLevel level, const char* text) {
  // The text goes in as an argument, so a percent sign in it is not read as a conversion.
  WriteCategoryTrace(HostTrace(), static_cast<LONG>(level), "%s", text);
}

// Errors and the remaining levels are queued however long the backlog is.
bool IsDroppableLevel(LONG level) { return level == eTraceInfo || level == eTraceWarning; }

void CloseSerialOutput() {
  // The exchange gives the old handle to one caller only, so it is closed once.
  HANDLE old = g_hSerialOutput.exchange(INVALID_HANDLE_VALUE);
  if (old != INVALID_HANDLE_VALUE) CloseHandle(old);
}

// Counts, and removes from a queue, the log's messages; droppable entries leave the counter.
class CLogMessagePurge : public CMessageVisitor, public CNullMessageInterface {
 public:
  // Starts from "keep" and lets the message call the overload for its type. The three overloads
  // for the log's own messages clear the flag; other types leave it set and stay in the queue.
  bool Keep(std::shared_ptr<const CMessageBase> message) override {
    m_bKeep = true;
    message->DeliverTo(static_cast<CNullMessageInterface&>(*this));
    return m_bKeep;
  }
  void ProcessMessage(std::shared_ptr<const CProgramLogEntry> entry) override {
    m_bKeep = false;
    ++m_lLines;
    if (entry && entry->IsDroppable()) --g_lPendingDroppable;
  }
  void ProcessMessage(std::shared_ptr<const CProgramLogHeader>) override { m_bKeep = false; }
  void ProcessMessage(std::shared_ptr<const CProgramLogSettingsMessage>) override { m_bKeep = false; }

  LONG m_lLines = 0;

 private:
  bool m_bKeep = true;
};

BOOL DefaultLaunch(const std::string& program, const std::string& commandLine, void*) {
  return LaunchProcess(program, commandLine) ? TRUE : FALSE;
}

void DefaultExit(UINT code, void*) { ExitProcess(code); }

// Unsigned subtraction stays right across a wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives
// 32 ms.
DWORD Since(DWORD start) { return GetCurrentTickCount() - start; }

}  // namespace

// An empty serial number makes the writer wait, and it opens no file until a settings message
// brings one. The flag reads the member, not the moved-from parameter, so m_strSerialNumber must
// be declared before m_bWaitingForSerial.
CProgramLogWriter::CProgramLogWriter(std::string logFolder, std::string filePrefix, std::string serialNumber)
    : CThreadedModule(nullptr),
      m_strLogFolder(std::move(logFolder)),
      m_strSerialNumber(std::move(serialNumber)),
      m_strFilePrefix(std::move(filePrefix)),
      m_bWaitingForSerial(m_strSerialNumber.empty()) {
  SubscribeToMessage<CProgramLogEntry>(this);
  SubscribeToMessage<CProgramLogHeader>(this);
  SubscribeToMessage<CProgramLogSettingsMessage>(this);
  m_previousSink = GetTraceSink();
  // Stored before the sink is switched, so that the first line through the new sink already finds
  // the previous one.
  g_previousSink.store(m_previousSink);
  SetTraceSink(&CProgramLogWriter::LogWriterSink);
  host::SetLogSink(&HostLogSink, nullptr);
}

CProgramLogWriter::~CProgramLogWriter() {
  // The thread must be gone before this thread touches the file, the held lines and the queue. The
  // sinks go back next, so that new lines take the old way while the rest is flushed.
  EndThreadBeforeDestruction();
  host::SetLogSink(nullptr, nullptr);
  SetTraceSink(m_previousSink);
  if (!FlushQueuedLogEntries()) {
    // Every line reached the debugger output already; the file is missing them, and says nothing.
    const size_t unwritten = m_heldLines.size() + GetQueueLength();
    // The previous sink is in place again, so this report does not land in the queue that could
    // not be written.
    if (unwritten > 0) {
      WriteCategoryTrace(GetHalTraceCategory(), eTraceError, "%u log lines could not be written to \"%s\"",
                         static_cast<unsigned>(unwritten), m_strCurrentFile.c_str());
    }
  }
  CloseLogFile();
  // Held lines have already left the queue, so the purge below cannot see them and their counts
  // are taken off here.
  for (const HeldLine& held : m_heldLines)
    if (held.m_pEntry->IsDroppable()) --g_lPendingDroppable;
  m_heldLines.clear();
  CLogMessagePurge purge;
  PurgeQueue(purge);
  UnsubscribeFromMessage<CProgramLogEntry>(this);
  UnsubscribeFromMessage<CProgramLogHeader>(this);
  UnsubscribeFromMessage<CProgramLogSettingsMessage>(this);
  CloseSerialOutput();
  g_lDebuggerMirror.store(0);
}

void CProgramLogWriter::LogWriterSink(const TraceHandle& handle, TraceLineBuffer& line) {
  if (TraceSink previous = g_previousSink.load()) {
    // A copy: the previous sink may take the text it is given.
    TraceLineBuffer copy{line.m_text};
    previous(handle, copy);
  }
  const bool droppable = IsDroppableLevel(handle.m_lLevel);
  // The count goes up before it is compared, so that threads arriving together each test their own
  // number. With 200 waiting, the next line makes 201, is dropped and gives its count back.
  if (droppable && ++g_lPendingDroppable > kDropAbove) {
    ++g_lDropped;
    --g_lPendingDroppable;
    return;
  }
  std::string text = std::move(line.m_text);
  // A moved-from string has no defined content, so the caller's buffer is emptied explicitly.
  line.m_text.clear();
  if (text.empty()) {
    if (droppable) --g_lPendingDroppable;
    return;
  }
  // The mirror and the serial port are written here, on the tracing thread, and not by the writer.
  // Lines dropped above reach neither.
  if (g_lDebuggerMirror.load() != 0) std::fwrite(text.data(), 1, text.size(), stderr);
  HANDLE serial = g_hSerialOutput.load();
  if (serial != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(serial, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  (new CMessage<CProgramLogEntry>(new CProgramLogEntry(std::move(text), droppable)))->Publish();
}

// Looks into settings messages before they are queued. While the writer waits for a serial number
// it does not process its queue, so it would never get to the message that ends the wait.
void CProgramLogWriter::QueueMessage(std::shared_ptr<const CMessageBase> message) {
  if (auto* settings = dynamic_cast<const CMessage<CProgramLogSettingsMessage>*>(message.get())) {
    const auto& payload = settings->GetPayload();
    if (payload && m_bWaitingForSerial.load(std::memory_order_acquire) && !payload->m_strSerialNumber.empty()) {
      m_strSerialNumber = payload->m_strSerialNumber;
      // The release store comes after the string is set, so a thread that reads false with acquire
      // also sees the new serial number.
      m_bWaitingForSerial.store(false, std::memory_order_release);
    }
  }
  // The message is queued all the same for its other settings. Its serial number then equals the
  // stored one and causes no rename.
  CQueuedMessageHandler::QueueMessage(std::move(message));
}

void CProgramLogWriter::ThreadBody() {
  // The writer leaves its queue alone for long stretches, so it cannot answer in time.
  WithdrawFromTrackedNotifications(this);
  while (!IsStopRequested()) {
    // Lines stay in the queue during this time. The wait is short and repeated because a new
    // serial number does not signal the stop event, whereas a stop ends it at once.
    if (m_bWaitingForSerial.load(std::memory_order_acquire)) {
      WaitForSingleObject(GetStopEvent(), kSerialWaitMs);
      continue;
    }
    // The file stays closed until this wait ends, so an idle log holds no open file.
    WaitAndProcessMessages(INFINITE, kWaitReturnOnMessage);
    if (IsStopRequested()) break;
    // The name is kept from round to round; it is chosen again only after an archive or a new
    // serial number has cleared it.
    if (m_strCurrentFile.empty()) ChooseLogFileName();
    if (!OpenLogFile()) {
      WaitForSingleObject(GetStopEvent(), kReopenPauseMs);
      continue;
    }
    // If the held lines fail, WriteToLog has closed the file already. No new messages are taken,
    // and the two calls below find nothing to do.
    if (WriteHeldLines()) WaitAndProcessMessages(kBurstMs, kWaitNormal);
    // The size is checked once per round, so a file can grow past its limit by what one round
    // writes.
    if (!IsStopRequested()) RollOverLogFile(false);
    CloseLogFile();
  }
}

void CProgramLogWriter::OnFastSystemShutdown(DWORD) {
  WriteCategoryTrace(GetHalTraceCategory(), eTraceDebug, "FastSystemShutdown, %d messages to write",
                     static_cast<int>(GetQueueLength()));
  FlushQueuedLogEntries();
}

// Writes the held lines first, which keeps the order, and then takes one message at a time until
// the queue is empty. A failed open or a failed write of held lines ends the loop without another
// try. True means that nothing is left; without a serial number there is no file name, so waiting
// lines give false.
bool CProgramLogWriter::FlushQueuedLogEntries() {
  if (GetQueueLength() == 0 && m_heldLines.empty()) return true;
  if (m_bWaitingForSerial.load(std::memory_order_acquire)) return false;
  bool done = false;
  for (;;) {
    // Checked on each pass, because a message can close the file: an archive, a new serial number
    // or a failed write.
    if (m_hFile == INVALID_HANDLE_VALUE) {
      if (m_strCurrentFile.empty()) ChooseLogFileName();
      if (!OpenLogFile()) break;
    }
    if (!WriteHeldLines()) break;
    if (!ProcessNextMessage()) {
      done = true;
      break;
    }
  }
  CloseLogFile();
  return done && m_heldLines.empty();
}

// Continues the log of this serial number whose name sorts last, ignoring case. Only when there is
// none does it make a new name from the current system time.
void CProgramLogWriter::ChooseLogFileName() {
  std::string best;
  ForEachMatchingFile(m_strLogFolder, m_strFilePrefix + "_" + m_strSerialNumber + "_*.txt",
                      [&best](const std::string& path, ULONGLONG) {
                        if (best.empty() || CompareIgnoreCase(best, path) < 0) best = path;
                        return false;
                      });
  m_strCurrentFile = best;
  // Runs after m_strCurrentFile is set, because it compares the paths with it and may replace it
  // with the recased name.
  RecaseLogs();
  if (m_strCurrentFile.empty()) {
    SYSTEMTIME now;
    GetSystemTime(&now);
    m_strCurrentFile = m_strLogFolder + "\\" + BuildLogFileName(m_strFilePrefix, m_strSerialNumber, now);
  }
}

// Marks the current log by the case of its prefix. With the prefix "Log" the current file starts
// with "LOG_" and the others with "Log_"; the first letter is left alone.
void CProgramLogWriter::RecaseLogs() {
  const size_t nameStart = m_strLogFolder.size() + 1;
  // The paths are collected first, so that no file is renamed while the search is still running.
  std::vector<std::string> paths;
  ForEachMatchingFile(m_strLogFolder, m_strFilePrefix + "_*.txt", [&paths](const std::string& path, ULONGLONG) {
    paths.push_back(path);
    return false;
  });
  for (const std::string& path : paths) {
    const bool current = path == m_strCurrentFile;
    std::string recased = path;
    for (size_t i = nameStart + 1; i < nameStart + m_strFilePrefix.size() && i < recased.size(); ++i) {
      const auto c = static_cast<unsigned char>(recased[i]);
      recased[i] = static_cast<char>(current ? std::toupper(c) : std::tolower(c));
    }
    if (recased == path) continue;
    // The stored name changes only if the rename worked, so it keeps naming a file that exists.
    if (MoveFile(path.c_str(), recased.c_str()) && current) m_strCurrentFile = recased;
  }
}

bool CProgramLogWriter::OpenLogFile() {
  m_hFile = CreateFile(m_strCurrentFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_hFile == INVALID_HANDLE_VALUE) return false;
  // OPEN_ALWAYS keeps the content of an existing file but starts at its beginning; without this
  // move new lines would overwrite old ones.
  SetFilePointer(m_hFile, 0, nullptr, FILE_END);
  if (m_bHeaderDue) {
    // The note and the flag are cleared only after both writes succeeded. If either fails, the
    // next open writes both again.
    if (!WriteToLog(m_strHeader) || !WriteToLog(m_strPendingNote)) return false;
    m_strPendingNote.clear();
    m_bHeaderDue = false;
  }
  return true;
}

void CProgramLogWriter::CloseLogFile() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
}

bool CProgramLogWriter::WriteToLog(const std::string& bytes) {
  if (m_hFile == INVALID_HANDLE_VALUE) return false;
  LONGLONG start = 0;
  // Remembers where the line starts, so that a partial write can be cut off at that place.
  const bool placed = SetFilePointerEx(m_hFile, 0, &start, FILE_CURRENT);
  DWORD written = 0;
  if (WriteFile(m_hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size())
    return true;
  // The line is written again whole later; a fragment of it would stay in the file.
  if (placed && written > 0 && SetFilePointerEx(m_hFile, start, nullptr, FILE_BEGIN)) SetEndOfFile(m_hFile);
  // Closing the file and ending the wait send ThreadBody back to its start, where it opens the
  // file again.
  CloseLogFile();
  RequestEndWait();
  return false;
}

bool CProgramLogWriter::WriteHeldLines() {
  while (!m_heldLines.empty()) {
    // This copy keeps the entry alive after pop_front, since its level is still asked below.
    const std::shared_ptr<const CProgramLogEntry> entry = m_heldLines.front().m_pEntry;
    // The line stays at the front, so the next try starts with it and the order holds.
    if (!WriteToLog(entry->GetText())) return false;
    m_heldLines.pop_front();
    // Dropping starts above 200, but the report waits for fewer than 100, so a queue that hovers
    // at the limit does not add a report for each line. The report is a warning, droppable itself,
    // and has room by then.
    if (entry->IsDroppable() && --g_lPendingDroppable < kReportBelow) {
      const LONG dropped = g_lDropped.exchange(0);
      if (dropped != 0)
        WriteCategoryTrace(GetHalTraceCategory(), eTraceWarning, "%d messages were not logged", dropped);
    }
  }
  return true;
}

bool CProgramLogWriter::RollOverLogFile(bool force) {
  // A limit of 0 turns archiving off, even when it is forced.
  if (m_dwSizeLimit == 0 || m_hFile == INVALID_HANDLE_VALUE) return false;
  if (!force && GetFileSize(m_hFile, nullptr) <= m_dwSizeLimit) return false;
  // The file was opened without delete sharing, so it could not be renamed while the handle is
  // open.
  CloseLogFile();
  // Archiving by size keeps one old file, so earlier ones go first; a forced archive leaves them
  // in place.
  if (!force) {
    ForEachMatchingFile(m_strLogFolder, m_strFilePrefix + "_" + m_strSerialNumber + "_*.old",
                        [](const std::string& path, ULONGLONG) {
                          DeleteFile(path.c_str());
                          return false;
                        });
  }
  const std::string oldPath = m_strCurrentFile;
  // Swaps the last three characters, so "a.txt" becomes "a.old". The search for "*.txt" then no
  // longer finds the archived file.
  const std::string archive = oldPath.substr(0, oldPath.size() >= 3 ? oldPath.size() - 3 : 0) + "old";
  MoveFile(oldPath.c_str(), archive.c_str());
  char note[1024];
  if (force) {
    snprintf(note, sizeof note, "Log archiving has been forced, renamed \"%s\" to \"%s\"\r\n", oldPath.c_str(),
             archive.c_str());
  } else {
    snprintf(note, sizeof note, "File size limit (%d) reached, renamed \"%s\" to \"%s\"\r\n",
             static_cast<int>(m_dwSizeLimit), oldPath.c_str(), archive.c_str());
  }
  // Appended, because an earlier note may still be waiting to be written.
  m_strPendingNote += note;
  m_strCurrentFile.clear();
  ChooseLogFileName();
  m_bHeaderDue = true;
  return true;
}

// Expects m_strSerialNumber to hold the new number already, because ChooseLogFileName builds its
// search from it. Lines logged under the old number move along to the new log.
void CProgramLogWriter::RenameLogForNewSerial() {
  CloseLogFile();
  const std::string oldPath = m_strCurrentFile;
  m_strCurrentFile.clear();
  ChooseLogFileName();
  if (oldPath.empty() || oldPath == m_strCurrentFile) return;
  const DWORD attributes = GetFileAttributes(m_strCurrentFile.c_str());
  // ChooseLogFileName either made up a new name, and the old file can simply take it, or found a
  // log of this serial number, which must be extended and not replaced.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    MoveFile(oldPath.c_str(), m_strCurrentFile.c_str());
  } else if (AppendFileSafely(oldPath, m_strCurrentFile)) {
    // Its lines are in the continuing log now; left in place it would be a second log beside it.
    DeleteFile(oldPath.c_str());
  }
  char note[1024];
  snprintf(note, sizeof note, "Log file renamed from \"%s\" to \"%s\"\r\n", oldPath.c_str(), m_strCurrentFile.c_str());
  m_strPendingNote += note;
}

void CProgramLogWriter::ApplySerialOutput(LONG port) {
  // Closed first because the port is opened without sharing, so opening the same one again would
  // fail.
  CloseSerialOutput();
  if (port == 0) {
    g_lDebuggerMirror.store(1);
    return;
  }
  g_lDebuggerMirror.store(0);
  char name[32];
  snprintf(name, sizeof name, "COM%d:", static_cast<int>(port));
  HANDLE handle = CreateFile(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    WriteCategoryTrace(GetHalTraceCategory(), eTraceError, "Failed to open serial output on %s", name);
    return;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Starts from the port's present settings, so that only the fields set below change.
  GetCommState(handle, &dcb);
  dcb.BaudRate = 115200;
  dcb.ByteSize = 8;
  dcb.StopBits = ONESTOPBIT;
  dcb.fParity = FALSE;
  SetCommState(handle, &dcb);
  // Stored last, so that the sink sends nothing before the port is set up.
  g_hSerialOutput.store(handle);
}

// Applies the settings in a fixed order: the size limit first, because the archive step tests it,
// and the completion event last, so that whoever waits on it finds the rest done. A negative limit
// leaves the old one in force.
void CProgramLogWriter::ProcessMessage(std::shared_ptr<const CProgramLogSettingsMessage> settings) {
  if (!settings) return;
  if (settings->m_lSizeLimit >= 0) m_dwSizeLimit = static_cast<DWORD>(settings->m_lSizeLimit);
  bool changed = RollOverLogFile(settings->m_bForceArchive) || settings->m_bForceArchive;
  if (!settings->m_strSerialNumber.empty() && settings->m_strSerialNumber != m_strSerialNumber) {
    m_strSerialNumber = settings->m_strSerialNumber;
    // Tested before the rename, which closes the file.
    if (m_hFile != INVALID_HANDLE_VALUE) changed = true;
    RenameLogForNewSerial();
  }
  if (changed) RequestEndWait();
  if (settings->m_bChangeSerialOutput) ApplySerialOutput(settings->m_lSerialOutputPort);
  if (settings->m_bStopDebuggerMirror) g_lDebuggerMirror.store(0);
  if (settings->m_hCompletionEvent) SetEvent(settings->m_hCompletionEvent);
}

void CProgramLogWriter::ProcessMessage(std::shared_ptr<const CProgramLogHeader> header) {
  if (!header) return;
  // Kept as well as written, because OpenLogFile repeats it at the top of the file that follows an
  // archive.
  m_strHeader = header->GetText() + "\r\n";
  WriteToLog(m_strHeader);
}

void CProgramLogWriter::ProcessMessage(std::shared_ptr<const CProgramLogEntry> entry) {
  if (!entry) return;
  // Joins the end of the held lines even when the file works, so a new line cannot overtake one
  // whose write failed.
  m_heldLines.push_back(HeldLine{std::move(entry)});
  WriteHeldLines();
}

bool StartProgramLog(const std::string& logFolder) {
  // The serial number is never empty here, as "NoSerial" stands in for a missing one, so this
  // writer does not start out waiting.
  return StartProgramLogWriter(new CProgramLogWriter(logFolder, "Log", GetControlBoxSerial().m_strSerial));
}

// Takes over the writer: it is deleted here if the start fails, and otherwise by StopProgramLog.
bool StartProgramLogWriter(CProgramLogWriter* writer) {
  if (!writer) return false;
  g_pWriter.store(writer);
  bool started = writer->Start();
  if (started) {
    // The thread's handle is signalled when it ends: a thread that ends before it is ready
    // would otherwise leave this wait for ever.
    HANDLE handles[2] = {writer->GetReadyEvent(), writer->GetThreadHandle()};
    // When both handles are signalled the lower index is reported, so a thread that became ready
    // and then ended still counts as started.
    started = WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0;
  }
  if (!started) {
    // Cleared before the delete, so that GetProgramLogWriter does not hand out a pointer to a
    // deleted writer.
    g_pWriter.store(nullptr);
    delete writer;
    WriteCategoryTrace(GetHalTraceCategory(), eTraceError, "Program log writer thread did not start");
    return false;
  }
  PublishProgramLogHeader(std::string(80, '*'));
  SYSTEMTIME now;
  GetSystemTime(&now);
  WriteCategoryTrace(GetHalTraceCategory(), eTraceInfo, "***** Program started %4d *****", now.wYear);
  return true;
}

void StopProgramLog() {
  // The exchange makes a second call find null and return.
  CProgramLogWriter* writer = g_pWriter.exchange(nullptr);
  if (!writer) return;
  writer->Die(1000);
  delete writer;
}

CProgramLogWriter* GetProgramLogWriter() { return g_pWriter.load(); }

void PublishProgramLogHeader(const std::string& text) {
  (new CMessage<CProgramLogHeader>(new CProgramLogHeader(text)))->Publish();
}

void SetSerialLogOutput(LONG port) {
  auto* settings = new CProgramLogSettingsMessage;
  settings->m_lSerialOutputPort = port;
  // The flag tells port 0, which selects the mirror to stderr, from a message that does not
  // concern the output. The change happens when the writer processes the message, not on return.
  settings->m_bChangeSerialOutput = true;
  (new CMessage<CProgramLogSettingsMessage>(settings))->Publish();
}

void StopDebuggerLogMirror() {
  auto* settings = new CProgramLogSettingsMessage;
  settings->m_bStopDebuggerMirror = true;
  (new CMessage<CProgramLogSettingsMessage>(settings))->Publish();
}

LONG GetPendingDroppableLogLines() { return g_lPendingDroppable.load(); }

LONG GetDroppedLogLines() { return g_lDropped.load(); }

ControlBoxSerial GetControlBoxSerial() {
  ControlBoxSerial serial;
  serial.m_strSerial = GetSerialNumber();
  if (serial.m_strSerial.empty()) serial.m_strSerial = "NoSerial";
  serial.m_dwNumber = DecodeSerialNumber(serial.m_strSerial);
  return serial;
}

// Adds the first three digits to 1000 times the fourth, which certain endings raise by 10.
// "1234567SM" gives 123 + 1000 * 14 = 14123; without that ending it would be 4123. Up to three
// characters give 0.
DWORD DecodeSerialNumber(const std::string& serial) {
  if (serial.size() <= 3) return 0;
  // The integer value of a text: its leading digits, as atoi reads them.
  auto value = [](const std::string& text) {
    DWORD result = 0;
    for (char c : text) {
      if (c < '0' || c > '9') break;
      result = result * 10 + static_cast<DWORD>(c - '0');
    }
    return result;
  };
  DWORD d = value(serial.substr(3, 1));
  const std::string tail = serial.substr(serial.size() - 2);
  if ((tail == "SM" && d < 6) || ((tail == "JX" || tail == "SW") && d < 9)) d += 10;
  return value(serial.substr(0, 3)) + 1000 * d;
}

std::string BuildRestartCommandLine(const std::string& commandLine) {
  // The option is added once only, so repeated restarts do not lengthen the command line.
  if (commandLine.find("/nosplash") != std::string::npos) return commandLine;
  return commandLine + " /nosplash";
}

// Ends the program in stages: ask the modules to suspend, wait for them, run their shutdown hooks,
// stop the writer, flush the log, then launch again if wanted and exit. The caller's own thread is
// never waited for, since it could not suspend and go on here.
void RunFastSystemShutdown(bool restart, const FastExitActions& actions) {
  const DWORD t0 = GetCurrentTickCount();
  std::fputs("Exiting\n", stderr);
  CThreadedModule::LockModuleSet();  // kept to the end of the process
  CProgramLogWriter* writer = g_pWriter.load();
  CShutdownManagerUIThread* ui = GetUIThreadInterface();
  const DWORD self = GetCurrentThreadId();
  const bool uiTakesPart = ui && ui->GetUIThreadId() != self;

  // The writer stays out of this: it keeps writing while the others suspend.
  std::vector<CThreadedModule*> stopping;
  std::vector<HANDLE> events;
  if (const std::set<CThreadedModule*>* modules = CThreadedModule::GetModuleSet()) {
    for (CThreadedModule* module : *modules) {
      if (module == writer || module->GetThreadIdentifier() == self) continue;
      module->RequestSuspendOnExit();
      stopping.push_back(module);
      events.push_back(module->GetFinishedEvent());
    }
  }
  if (uiTakesPart) {
    ui->RequestSuspend();
    events.push_back(ui->GetSuspendedEvent());
  }
  WriteCategoryTrace(GetHalTraceCategory(), eTraceDebug, "Waiting for %d threads to suspend after %d ms\n",
                     static_cast<int>(events.size()), static_cast<int>(Since(t0)));
  int failures = 0;
  // One wait of 400 ms covers all events together, not each in turn.
  if (!events.empty() && WaitForAllHandles(static_cast<DWORD>(events.size()), events.data(), 400) != 0) {
    WriteCategoryTrace(GetHalTraceCategory(), eTraceDebug, "Waited for %d ms\n", static_cast<int>(Since(t0)));
    for (CThreadedModule* module : stopping) {
      // A wait of 0 ms only asks whether this module has finished; those that have not are
      // suspended by force.
      if (WaitForSingleObject(module->GetFinishedEvent(), 0) == WAIT_OBJECT_0) continue;
      WriteCategoryTrace(GetHalTraceCategory(), eTraceError, "%s failed to suspend in time. Suspending anyway.",
                         module->GetThreadName().substr(0, 255).c_str());
      SuspendThread(module->GetThreadHandle());
      ++failures;
    }
    if (uiTakesPart && WaitForSingleObject(ui->GetSuspendedEvent(), 0) != WAIT_OBJECT_0) {
      WriteCategoryTrace(GetHalTraceCategory(), eTraceError, "UI Thread failed to suspend in time.");
      ++failures;
    }
  }
  WriteCategoryTrace(GetHalTraceCategory(), eTraceDebug, "Suspended in %d ms, %d failed\n", static_cast<int>(Since(t0)),
                     failures);
  // Covers the module of the calling thread too, which the waiting list above left out.
  if (const std::set<CThreadedModule*>* modules = CThreadedModule::GetModuleSet()) {
    for (CThreadedModule* module : *modules)
      if (module != writer) module->OnFastSystemShutdown(t0);
  }
  if (ui) ui->FinalFastExitStep();

  const DWORD writerStop = GetCurrentTickCount();
  bool writerStopped = true;
  if (writer) {
    writer->RequestSuspendOnExit();
    HANDLE finished = writer->GetFinishedEvent();
    writerStopped = WaitForAllHandles(1, &finished, 1000) == 0;
  }
  const DWORD d = Since(t0);
  // Traced before the flush below, so that it can still get into the file.
  WriteCategoryTrace(GetHalTraceCategory(), eTraceInfo, "***** Program fast-exited (%dms) *****\r\n\r\n",
                     static_cast<int>(d));
  // Writes what is left in the queue, on this thread.
  if (writer) writer->OnFastSystemShutdown(t0);
  if (!writerStopped) {
    WriteCategoryTrace(GetHalTraceCategory(), eTraceDebug,
                       "Exit (Program Log didn't Die() in time!!!! (took %dms) ):%dms\n",
                       static_cast<int>(Since(writerStop)), static_cast<int>(d));
  } else {
    WriteCategoryTrace(GetHalTraceCategory(), eTraceDebug, "Exit + Program Log Finalise:%dms\n",
                       static_cast<int>(Since(writerStop) + d));
  }
  if (restart) {
    // Zeroed and one byte longer than the size passed on, so the path ends in a null even when it
    // is cut off.
    char program[261] = {0};
    GetModuleFileName(nullptr, program, 260);
    const char* commandLine = GetCommandLine();
    actions.m_pLaunch(program, BuildRestartCommandLine(commandLine ? commandLine : ""), actions.m_pContext);
  }
  // An exit function passed in by the caller may return, and then this function returns as well.
  actions.m_pExit(0, actions.m_pContext);
}

void FastSystemShutdown(bool restart) {
  RunFastSystemShutdown(restart, FastExitActions{&DefaultLaunch, &DefaultExit, nullptr});
  ExitProcess(0);
}
