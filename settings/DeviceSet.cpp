#include "settings/DeviceSet.h"

#include <algorithm>
#include <atomic>

bool LessByDeviceCode(const CDeviceEntry& a, const CDeviceEntry& b) { return a.m_nDeviceCode < b.m_nDeviceCode; }
bool LessByUniqueIdKind(const CDeviceEntry& a, const CDeviceEntry& b) {
  return a.m_nUniqueIdKind < b.m_nUniqueIdKind;
}

const CDeviceEntry& GetDefaultDeviceEntry() {
  static const CDeviceEntry entry;
  return entry;
}

int32_t NextSyntheticIdentity() {
  static std::atomic<int32_t> counter{0};
  return (counter.fetch_add(1) + 1) << 16;
}

CDeviceSet::CDeviceSet(std::initializer_list<CDeviceEntry> entries) {
  for (const CDeviceEntry& entry : entries) insert(entry);
}

bool CDeviceSet::Contains(int32_t deviceCode) const {
  return m_entries.find(CDeviceEntry(deviceCode, 0, -1, 95)) != m_entries.end();
}

const CDeviceEntry& CDeviceSet::Find(int32_t deviceCode) const {
  auto it = m_entries.lower_bound(CDeviceEntry(deviceCode, 0, -1, 95));
  if (it == m_entries.end() || it->m_nDeviceCode != deviceCode) return GetDefaultDeviceEntry();
  return *it;
}

const CDeviceEntry* CDeviceSet::Find(int32_t deviceCode, int32_t modelCode) const {
  for (const CDeviceEntry& entry : m_entries)
    if (entry.m_nDeviceCode == deviceCode && entry.m_nModelCode == modelCode) return &entry;
  return nullptr;
}

bool CDeviceSet::RemoveFirst(int32_t deviceCode) {
  auto it = m_entries.lower_bound(CDeviceEntry(deviceCode, 0, -1, 95));
  if (it == m_entries.end() || it->m_nDeviceCode != deviceCode) return false;
  m_entries.erase(it);
  return true;
}

std::string CDeviceSet::ToText() const {
  std::string text = "(";
  bool first = true;
  for (const CDeviceEntry& entry : m_entries) {
    if (!first) text += ", ";
    first = false;
    text += "(" + std::to_string(entry.m_nDeviceCode) + ", " + std::to_string(entry.m_nModelCode) + ")";
  }
  return text + ")";
}

bool CDeviceSet::operator==(const CDeviceSet& other) const {
  return m_entries.size() == other.m_entries.size() &&
         std::equal(m_entries.begin(), m_entries.end(), other.m_entries.begin());
}
