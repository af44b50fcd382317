#pragma once
// CDXFFileReader ("DXFFileReader"): the thread that reads one drawing backdrop, the site-wide
// drawing (kind 0, the site map) or the design folder's (kind 1, the background plan). The
// navigation processor chooses the files, starts the thread and stops it with a 1000 ms wait.
// The thread reads the files in order into one entity store and publishes the result once, as
// a CDXFEntities message; then it idles until it is stopped.
//
// A file that fails ends the read there: the error is logged, the operator is told in a message
// box of the backdrop's kind, and the record goes out without a store. A stop request during the
// read ends it at the parser's next progress check, and then nothing is published and nothing
// shown. Running out of the design memory budget ends the read as well, with the memory texts.
//
// Threads: the reader touches only its own objects and the store it creates until the record is
// published; the message box request is made on the reader's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/threads/ThreadedModule.h"

class CDXFEntities;
class CDesignMemoryCharge;
class CGraphicalEntityStore;
class CIntegerSpace;
namespace Plimvar {
class CKelvorDrawingDXFReader;
}

// Shows a message box on the UI thread: title, text, what to do, box identifier. Any thread.
using BackdropMessageBoxRequest =
    std::function<void(const std::string& title, const std::string& text, const std::string& whatToDo, LONG id)>;

class CDXFFileReader : public CThreadedModule {
 public:
  static constexpr DWORD kThreadNumber = 39;
  static constexpr uint32_t kBufferSize = 4096;
  // Error codes of a read besides the parser's own.
  static constexpr uint32_t kAborted = 0x81060001;  // stopped, or out of memory with the flag
  static constexpr uint32_t kReadFailure = 0x81060003;
  static constexpr uint32_t kEndOfFile = 0x81060005;
  static constexpr uint32_t kBadRecord = 0x81060006;
  static constexpr uint32_t kBadFile = 0x8106000A;

  // `messageBox` shows a box on the UI thread (title, text, what to do, identifier); without
  // one the box is logged as not shown.
  CDXFFileReader(std::vector<std::string> files, int kind, BackdropMessageBoxRequest messageBox,
                 HANDLE startEvent = nullptr);
  ~CDXFFileReader() override;

  std::string GetThreadName() const override { return "DXFFileReader"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override { ReadFiles(); }
  void OnFastSystemShutdown(DWORD startTick) override;

  // The read and its report (the thread body; tests call it on their own thread). Returns the
  // record it published; null when the read was aborted.
  std::shared_ptr<const CDXFEntities> ReadFiles();

  // The parser's progress check: keeps the thread's queue served during a long read and asks
  // the parser to stop (1) once the thread has been told to.
  static int CheckForAbortCallback(void* thread, uint64_t bytesRead);
  // The log text of a read's error code.
  static const char* GetErrorText(uint32_t code, bool outOfMemory);

  int GetKind() const { return m_nKind; }
  const std::vector<std::string>& GetFiles() const { return m_vecFiles; }
  // Unique among the readers of this run; the records it publishes carry it.
  uint64_t GetReaderId() const { return m_nReaderId; }
  bool IsOutOfMemory() const { return m_bOutOfMemory; }

 private:
  // One file into the store: 0, or the read's code (kAborted with the flag set when memory ran
  // out).
  uint32_t ReadFile(const std::string& file, CGraphicalEntityStore& store, CDesignMemoryCharge& charge,
                    CIntegerSpace& space);
  void ReportError(uint32_t code);
  void LogThreadTimes();

  const std::vector<std::string> m_vecFiles;
  const int m_nKind;
  const BackdropMessageBoxRequest m_messageBox;
  const uint64_t m_nReaderId;
  std::string m_strCurrentFile;
  std::unique_ptr<Plimvar::CKelvorDrawingDXFReader> m_pReader;
  bool m_bOutOfMemory = false;
  uint32_t m_nChecks = 0;
};
