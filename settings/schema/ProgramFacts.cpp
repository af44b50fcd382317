#include "settings/schema/ProgramFacts.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<int> g_brand{0};
std::atomic<bool> g_systemTypeFlag{false};
std::mutex g_officeSyncHostLock;

// A function-local value, so that a caller during static initialisation finds it built.
std::string& OfficeSyncHostName() {
  static std::string name = "sync.quenrix.example";
  return name;
}
}  // namespace

void SetBrandCode(int brand) { g_brand = brand; }
int GetBrandCode() { return g_brand; }
void SetSystemTypeFlag(bool on) { g_systemTypeFlag = on; }
bool GetSystemTypeFlag() { return g_systemTypeFlag; }

void SetOfficeSyncHostName(const std::string& hostName) {
  std::lock_guard<std::mutex> lock(g_officeSyncHostLock);
  OfficeSyncHostName() = hostName;
}
std::string GetOfficeSyncHostName() {
  std::lock_guard<std::mutex> lock(g_officeSyncHostLock);
  return OfficeSyncHostName();
}
