#include "settings/testing/SettingsTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "host/registry/Registry.h"

namespace {
std::mutex g_lock;
std::vector<std::string> g_lines;
}  // namespace

CSettingsTraceCapture::CSettingsTraceCapture() : m_previous(SetTraceSink(&Sink)) {}
CSettingsTraceCapture::~CSettingsTraceCapture() {
  SetTraceSink(m_previous);
  Clear();
}

void CSettingsTraceCapture::Sink(const TraceHandle&, TraceLineBuffer& line) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_lines.push_back(line.m_text);
}

std::vector<std::string> CSettingsTraceCapture::Lines() const {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_lines;
}

size_t CSettingsTraceCapture::Count(const std::string& text) const {
  std::lock_guard<std::mutex> lock(g_lock);
  size_t count = 0;
  for (const std::string& line : g_lines)
    if (line.find(text) != std::string::npos) ++count;
  return count;
}

void CSettingsTraceCapture::Clear() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_lines.clear();
}

CTemporaryHive::CTemporaryHive() : m_previousHive(host::GetRegistryHivePath()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "settings_test_XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  m_folder = made ? made : pattern;
  host::SetRegistryHivePath(m_folder + "/hive.db");
}

CTemporaryHive::~CTemporaryHive() {
  host::SetRegistryHivePath(m_previousHive);  // closes this hive
  std::error_code error;
  std::filesystem::remove_all(m_folder, error);
}
