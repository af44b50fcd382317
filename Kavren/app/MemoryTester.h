#pragma once
// The memory test of "-memtest <file>": loads one design or linework file through the design
// loader, measures the bytes the load left allocated and prints
//
//   "Required: <bytes>\nAvailable: 17568800\n"   ("-1\n" when no file matches the argument)
//
// on the standard output. Office tools decide from it whether a design fits the machine.
//
// The argument may hold wildcards; the first file of its folder that matches is tested. A file
// whose extension is ".JXL" (in any case) is linework; any other must be a design by the design
// loader's file type. The required figure is -1 for an unknown type, a failed load, an empty
// design, or a load that gave no answer within the load time-out. A linework load counts at
// least 4096 bytes.

#include <cstdint>
#include <functional>
#include <string>

#include "host/win/WinTypes.h"

namespace kavren {

// What the design loader reports to the tester while a load runs.
struct SMemoryTestEvent {
  enum EKind { eLoadFinished, eNavigationEngine };
  EKind m_kind = eLoadFinished;
  int m_nLoadResult = 0;        // eLoadFinished: 0 success
  bool m_bDesignValid = false;  // eNavigationEngine: the design reports no error, the entity check passes
  size_t m_nEntityCount = 0;    // eNavigationEngine: the design's entities
};

// The design loader as the tester uses it.
class CMemoryTestLoader {
 public:
  virtual ~CMemoryTestLoader() = default;
  // The design loader's file type of the file (6 a design).
  virtual int GetFileType(const std::string& folder, const std::string& path) = 0;
  // Asks for the load: file kind 9 linework, 6 a design.
  virtual void RequestLoad(const std::string& path, int fileKind) = 0;
  // The next report of the load, waiting up to timeoutMs; false when none came in that time.
  virtual bool WaitForEvent(DWORD timeoutMs, SMemoryTestEvent* event) = 0;
};

// The extension of the file name (from its last "."), in capitals; empty when it has none.
std::string UpperExtension(const std::string& name);

class CMemoryTester {
 public:
  static constexpr int kAvailableBytes = 17568800;
  static constexpr int kLineworkFloor = 4096;
  static constexpr int kDesignFileType = 6;
  static constexpr int kLineworkFileKind = 9;
  // How long a load may take before the test gives up on it (real milliseconds).
  static constexpr DWORD kDefaultLoadTimeoutMs = 120000;

  using CByteCount = std::function<uint32_t()>;

  // allocatedBytes: the program's count of allocated bytes (the counting allocator's by default).
  explicit CMemoryTester(CMemoryTestLoader& loader, CByteCount allocatedBytes = {},
                         DWORD loadTimeoutMs = kDefaultLoadTimeoutMs);

  // The test's output text (not yet printed).
  std::string Run(const std::string& argument);
  // The first file of the argument's folder that matches it; empty when none does.
  static std::string FindMatchingFile(const std::string& argument);

 private:
  int MeasureLinework(const std::string& path);
  int MeasureDesign(const std::string& folder, const std::string& path);
  // Waits for the load's end (and, for a design, its navigation engine) until the deadline.
  bool WaitForLoad(bool needEngine, SMemoryTestEvent* finished, SMemoryTestEvent* engine);

  CMemoryTestLoader& m_loader;
  CByteCount m_allocatedBytes;
  DWORD m_dwLoadTimeoutMs;
};

}  // namespace kavren
