#pragma once
// Device entries and device sets: the devices of a machine (found on the bus or implied by its
// configuration), as the machine configuration keeps them and as the "Device Set" registry
// entries store them.

#include <cstdint>
#include <set>
#include <string>

// One device: a plain 40-byte record, stored as it stands (ten little-endian 32-bit words).
struct CDeviceEntry {
  int32_t m_nDeviceCode = 0;    // the device's role on this machine; the order of a set
  int32_t m_nModelCode = 0;     // which model fills that role
  int32_t m_nIdentity = -1;     // serial identity; negative = none
  int32_t m_nUniqueIdKind = 95; // what the device is; 95 = not known
  int32_t m_nFifthWord = -1;
  // The raw identity of the device. For a J1939 device words 0 and 1 are the low and high
  // halves of its NAME and word 2 its address.
  int32_t m_anIdentityWords[5] = {-1, -1, -1, -1, -1};

  CDeviceEntry() = default;
  CDeviceEntry(int32_t deviceCode, int32_t modelCode, int32_t identity, int32_t uniqueIdKind)
      : m_nDeviceCode(deviceCode), m_nModelCode(modelCode), m_nIdentity(identity), m_nUniqueIdKind(uniqueIdKind) {}

  // A device that was really identified (or given a synthetic identity).
  bool IsPresent() const { return m_nIdentity >= 0; }
  // An unrecognised J1939 device, shown by its raw identity.
  bool IsUnrecognisedJ1939() const { return m_nDeviceCode == 68 && m_nModelCode == 52; }

  // Device code, model code, identity and unique-id kind all equal.
  bool operator==(const CDeviceEntry& other) const {
    return m_nDeviceCode == other.m_nDeviceCode && m_nModelCode == other.m_nModelCode &&
           m_nIdentity == other.m_nIdentity && m_nUniqueIdKind == other.m_nUniqueIdKind;
  }
};
static_assert(sizeof(CDeviceEntry) == 40, "the stored record is 40 bytes");

bool LessByDeviceCode(const CDeviceEntry& a, const CDeviceEntry& b);
bool LessByUniqueIdKind(const CDeviceEntry& a, const CDeviceEntry& b);

// The entry that stands for a missing one.
const CDeviceEntry& GetDefaultDeviceEntry();

// A new synthetic identity for an entry made from the configuration: 65536, 131072, ... (a
// process-wide counter shifted left by 16 bits).
int32_t NextSyntheticIdentity();

struct CDeviceCodeOrder {
  bool operator()(const CDeviceEntry& a, const CDeviceEntry& b) const { return a.m_nDeviceCode < b.m_nDeviceCode; }
};

// An ordered multiset of entries by device code; entries with one code stay in insertion order
// and an entry inserted twice is held twice.
class CDeviceSet {
 public:
  using Entries = std::multiset<CDeviceEntry, CDeviceCodeOrder>;
  using const_iterator = Entries::const_iterator;

  CDeviceSet() = default;
  CDeviceSet(std::initializer_list<CDeviceEntry> entries);

  void insert(const CDeviceEntry& entry) { m_entries.insert(m_entries.upper_bound(entry), entry); }
  void Insert(const CDeviceEntry& entry) { insert(entry); }
  void clear() { m_entries.clear(); }
  bool empty() const { return m_entries.empty(); }
  size_t size() const { return m_entries.size(); }
  const_iterator begin() const { return m_entries.begin(); }
  const_iterator end() const { return m_entries.end(); }

  bool Contains(int32_t deviceCode) const;
  // The first entry with the code, else the default entry.
  const CDeviceEntry& Find(int32_t deviceCode) const;
  // The first entry with both codes, else null.
  const CDeviceEntry* Find(int32_t deviceCode, int32_t modelCode) const;
  size_t Count(int32_t deviceCode) const { return m_entries.count(CDeviceEntry(deviceCode, 0, -1, 95)); }
  // Removes the first entry with the code; false when there is none.
  bool RemoveFirst(int32_t deviceCode);
  // Removes the first entry for which the test holds.
  template <class Test>
  bool RemoveFirstIf(Test test) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (test(*it)) {
        m_entries.erase(it);
        return true;
      }
    return false;
  }

  // "((16, 2), (18, 2))": device code and model code of each entry.
  std::string ToText() const;

  // The same entries (by entry equality) in the same order.
  bool operator==(const CDeviceSet& other) const;

 private:
  Entries m_entries;
};
