#pragma once
// The program log: every trace line, once the log is running, in a text file of the log folder.
//
// CProgramLogWriter is a threaded module that installs itself as the trace sink. The sink runs on
// the tracing thread: it hands the line to the previous sink (the debugger output), mirrors it to
// the serial output when one is open, and queues it to the writer as a CProgramLogEntry. The
// writer's thread writes queued lines in bursts and keeps the file closed between them.
//
// Files are named "LOG_<serial>_<UTC yyyymmddhhmmss>.txt"; the file being written is the only one
// whose prefix is in capitals, every other begins with "Log". A file continues across runs until
// a burst leaves it above the size limit; it is then renamed to end in "old" (replacing the
// serial's earlier archive) and a new file starts with the remembered header and a note.
//
// Overload: info and warning lines are dropped, counted, while more than 200 of them wait; once
// fewer than 100 wait, "%d messages were not logged" reports the count. Other levels are never
// dropped. A line whose write failed (card pulled, disk full) is kept and written before any later
// line once a write succeeds again.

#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include "SharedLib/threads/ThreadedModule.h"
#include "SharedLib/trace/TraceSink.h"
#include "host/win/WinTypes.h"

// One finished trace line.
class CProgramLogEntry {
 public:
  CProgramLogEntry(std::string text, bool droppable) : m_strText(std::move(text)), m_bDroppable(droppable) {}
  const std::string& GetText() const { return m_strText; }
  DWORD GetLength() const { return static_cast<DWORD>(m_strText.size()); }
  bool IsDroppable() const { return m_bDroppable; }

 private:
  const std::string m_strText;
  const bool m_bDroppable;  // info and warning lines
};

// The header text that starts every file (the writer adds "\r\n").
class CProgramLogHeader {
 public:
  explicit CProgramLogHeader(std::string text) : m_strText(std::move(text)) {}
  const std::string& GetText() const { return m_strText; }

 private:
  const std::string m_strText;
};

class CProgramLogSettingsMessage {
 public:
  LONG m_lSizeLimit = -1;         // bytes; negative leaves the limit, 0 means no limit
  std::string m_strSerialNumber;  // empty leaves it
  bool m_bForceArchive = false;
  HANDLE m_hCompletionEvent = nullptr;  // set once the message has been applied; not owned
  LONG m_lSerialOutputPort = -1;        // 0: no serial port (mirror to the debugger output instead)
  bool m_bChangeSerialOutput = false;   // apply m_lSerialOutputPort
  bool m_bStopDebuggerMirror = false;
};

class CProgramLogWriter : public CThreadedModule {
 public:
  // An empty serial number makes the writer wait, its lines queued, until a settings message
  // brings one. Subscribes and installs the sink at once, on the calling thread.
  CProgramLogWriter(std::string logFolder, std::string filePrefix, std::string serialNumber);
  // Puts the previous sink back and writes what is still queued.
  ~CProgramLogWriter() override;

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CProgramLogSettingsMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CProgramLogHeader> payload) override;
  void ProcessMessage(std::shared_ptr<const CProgramLogEntry> payload) override;
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override;
  void OnFastSystemShutdown(DWORD startTick) override;
  void ThreadBody() override;

  std::string GetThreadName() const override { return "ProgramLogWriter"; }
  DWORD GetThreadNumber() const override { return 33; }

  // Writes every queued message on the calling thread (the writer's thread must not be running).
  // Stops at a write that fails, the unwritten lines staying queued; false then.
  bool FlushQueuedLogEntries();

  // Lines held back by failed writes, waiting for the next successful one.
  size_t GetHeldLineCount() const { return m_heldLines.size(); }
  // The file being written; empty until one has been chosen. Writer's thread only.
  const std::string& GetCurrentFilePath() const { return m_strCurrentFile; }

 private:
  struct HeldLine {
    std::shared_ptr<const CProgramLogEntry> m_pEntry;
  };

  void ChooseLogFileName();
  bool OpenLogFile();
  void CloseLogFile();
  bool WriteToLog(const std::string& bytes);
  // Writes the held lines oldest first; false at the first failure (that line and later stay).
  bool WriteHeldLines();
  bool RollOverLogFile(bool force);
  void RenameLogForNewSerial();
  void RecaseLogs();
  void ApplySerialOutput(LONG port);
  static void LogWriterSink(const TraceHandle& handle, TraceLineBuffer& line);

  DWORD m_dwSizeLimit = 0;
  const std::string m_strLogFolder;
  std::string m_strSerialNumber;
  const std::string m_strFilePrefix;
  std::string m_strCurrentFile;
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  std::atomic<bool> m_bWaitingForSerial;
  std::string m_strHeader;       // the last header and "\r\n"
  std::string m_strPendingNote;  // written below the header at the top of the next file
  bool m_bHeaderDue = false;
  std::deque<HeldLine> m_heldLines;
  TraceSink m_previousSink;
};

// Starts the log in the folder: creates the writer (prefix "Log", the control box serial), runs
// its thread, writes the header of 80 asterisks and "***** Program started %4d *****". False,
// with the previous sink back in place, when the writer's thread could not be started.
bool StartProgramLog(const std::string& logFolder);
// The same with a writer made by the caller, which the log then owns.
bool StartProgramLogWriter(CProgramLogWriter* writer);
// Stops the writer's thread, writes what is queued and destroys the writer.
void StopProgramLog();
CProgramLogWriter* GetProgramLogWriter();

void PublishProgramLogHeader(const std::string& text);
void SetSerialLogOutput(LONG port);
void StopDebuggerLogMirror();

// Counters of the sink: droppable lines queued and not yet written, and lines dropped since the
// last report.
LONG GetPendingDroppableLogLines();
LONG GetDroppedLogLines();

struct ControlBoxSerial {
  std::string m_strSerial;
  DWORD m_dwNumber = 0;
};
// The platform serial number ("NoSerial" when none) and its numeric form.
ControlBoxSerial GetControlBoxSerial();
// First three characters + 1000 x the fourth, which counts 10 more for the "SM" (below 6) and
// "JX"/"SW" (below 9) series; 0 for a text of 3 characters or fewer.
DWORD DecodeSerialNumber(const std::string& serial);

// The fast exit: freezes every module thread, writes what the log holds and ends the process with
// code 0, first starting the program again with the same command line and " /nosplash" when
// `restart` is set.
[[noreturn]] void FastSystemShutdown(bool restart);

// What the fast exit does at its end, replaceable so that its steps can be run inside a test.
struct FastExitActions {
  BOOL (*m_pLaunch)(const std::string& program, const std::string& commandLine, void* context);
  void (*m_pExit)(UINT exitCode, void* context);
  void* m_pContext;
};
// The steps of FastSystemShutdown with the given end; returns only when m_pExit does, with the
// module-set lock still held (the caller unlocks it).
void RunFastSystemShutdown(bool restart, const FastExitActions& actions);
// The command line of the restart: " /nosplash" appended unless already there.
std::string BuildRestartCommandLine(const std::string& commandLine);
