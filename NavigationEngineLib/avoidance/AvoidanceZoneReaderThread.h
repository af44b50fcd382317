#pragma once
// The "AvoidanceZoneReaderThread": started when a design is loaded with the zone files found
// ("*.avoid.jxl", "*.avoid.dxf"), it reads every file into one zone set, publishes the set in
// a CAvoidanceZoneEntities message and ends. Files are independent: one that fails is logged,
// listed as failed and reported to the operator in a message box (identifier 35, shut down,
// for a file in the program's root folder; 36, unload the design, elsewhere), and the zones of
// the others are still published. A stop request ends the current file at the reader's next
// check and ends the load without publishing.
//
// What the zone set needs from the shell comes with the options: whether zones apply to the
// machine, the memory-test mode, and the owner of message boxes.
//
// Threads: everything is read on the thread; the set is handed on only when complete.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/threads/ThreadedModule.h"

class CAvoidanceZoneEntities;
class CAvoidanceZoneInputReader;

// Shows a message box on the UI thread: title, text, what to do, box identifier.
using AvoidanceMessageBoxRequest =
    std::function<void(const std::string& title, const std::string& text, const std::string& whatToDo, LONG id)>;

struct CAvoidanceZoneReaderOptions {
  bool m_bZonesEnabled = false;    // the machine configuration's avoidance-zone flag
  bool m_bMemoryTestMode = false;  // started with "memtest="
  AvoidanceMessageBoxRequest m_messageBox;
};

class CAvoidanceZoneReaderThread : public CThreadedModule {
 public:
  static constexpr DWORD kThreadNumber = 38;
  static constexpr LONG kShutdownBoxId = 35;
  static constexpr LONG kUnloadDesignBoxId = 36;

  CAvoidanceZoneReaderThread(std::vector<std::string> jxlPaths, std::vector<std::string> dxfPaths,
                             bool designFilesIncluded, CAvoidanceZoneReaderOptions options,
                             HANDLE startEvent = nullptr);
  ~CAvoidanceZoneReaderThread() override;

  std::string GetThreadName() const override { return "AvoidanceZoneReaderThread"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override { LoadZoneFiles(); }
  void OnFastSystemShutdown(DWORD startTick) override;

  // The whole load (the thread body; tests call it on their own thread).
  void LoadZoneFiles();

  // The DXF reader's progress check: yields, dispatches pending messages, and asks to stop (1)
  // once the thread has been told to.
  static int CheckForAbortCallback(void* thread, uint64_t bytesRead);

  const std::vector<std::string>& GetLoaded() const { return m_vecLoaded; }
  const std::vector<std::string>& GetFailed() const { return m_vecFailed; }
  const std::shared_ptr<CAvoidanceZoneEntities>& GetZoneSet() const { return m_pZones; }

 private:
  void LoadLineworkZoneFiles();
  void LoadDxfZoneFiles();
  uint32_t LoadLineworkZoneFile(const std::string& path);
  uint32_t LoadDxfZoneFile(const std::string& path);
  void Finish(const std::string& path, uint32_t code);
  void ReportZoneFileError(const std::string& path, uint32_t code);

  const std::vector<std::string> m_vecJxl;
  const std::vector<std::string> m_vecDxf;
  const bool m_bDesignFilesIncluded;
  const CAvoidanceZoneReaderOptions m_options;
  std::vector<std::string> m_vecLoaded;
  std::vector<std::string> m_vecFailed;
  std::shared_ptr<CAvoidanceZoneEntities> m_pZones;
  int32_t m_nCounter = 0;
  uint32_t m_nJxlProcessed = 0;  // wider than the 8 bits of old: a card may hold more files
  uint32_t m_nDxfProcessed = 0;
  std::unique_ptr<CAvoidanceZoneInputReader> m_pDxfReader;
};
