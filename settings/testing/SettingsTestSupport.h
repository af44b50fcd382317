#pragma once
// Test support of the settings library: a capture of trace lines (the shared capture is built
// only into the SharedLib tests) and a fresh registry hive per test.

#include <mutex>
#include <string>
#include <vector>

#include "SharedLib/trace/Trace.h"

class CSettingsTraceCapture {
 public:
  CSettingsTraceCapture();
  ~CSettingsTraceCapture();
  CSettingsTraceCapture(const CSettingsTraceCapture&) = delete;
  CSettingsTraceCapture& operator=(const CSettingsTraceCapture&) = delete;

  std::vector<std::string> Lines() const;
  size_t Count(const std::string& text) const;
  bool Contains(const std::string& text) const { return Count(text) > 0; }
  void Clear();

 private:
  static void Sink(const TraceHandle& handle, TraceLineBuffer& line);
  TraceSink m_previous;
};

// Points the registry at a hive in a new temporary folder; at the end closes and removes it and
// puts back the hive path in force before.
class CTemporaryHive {
 public:
  CTemporaryHive();
  ~CTemporaryHive();
  CTemporaryHive(const CTemporaryHive&) = delete;
  CTemporaryHive& operator=(const CTemporaryHive&) = delete;
  const std::string& Folder() const { return m_folder; }

 private:
  std::string m_folder;
  std::string m_previousHive;
};
