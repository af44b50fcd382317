/*
 * Keeps the flags bytes in one mutex-guarded map that is built on first use, so calls from several
 * threads take turns.
 */
#include "gnc/AutotuneRequests.h"

#include <map>
#include <mutex>

namespace GNC {

namespace {

struct CRequestMap {
  std::mutex m_mutex;
  std::map<int, uint8_t> m_map;
};

CRequestMap& Requests() {
  static CRequestMap requests;
  return requests;
}

}  // namespace

void CAutotuneRequests::Set(int key, uint8_t flags) {
  CRequestMap& requests = Requests();
  std::lock_guard lock(requests.m_mutex);
  // Replaces the whole byte rather than merging bits: setting 0x01 and then 0x02 leaves 0x02.
  requests.m_map[key] = flags;
}

void CAutotuneRequests::Remove(int key) {
  CRequestMap& requests = Requests();
  std::lock_guard lock(requests.m_mutex);
  requests.m_map.erase(key);
}

uint8_t CAutotuneRequests::Get(int key) {
  CRequestMap& requests = Requests();
  std::lock_guard lock(requests.m_mutex);
  // A find, unlike operator[], adds no entry for an absent key.
  auto entry = requests.m_map.find(key);
  return entry == requests.m_map.end() ? 0 : entry->second;
}

}  // namespace GNC
