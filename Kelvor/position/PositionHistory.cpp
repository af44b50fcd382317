/*
 * Keeps a short history of machine positions and guidance parameters, so that a client can ask for
 * a record from around the moment that lies its own tolerance before a given time. Registering the
 * first client creates the history and unregistering the last one deletes it; in between,
 * recording pushes to the front of a ring and prunes the old end. One lock guards it all, and
 * records are shared pointers, so a found record outlives its removal from the ring.
 */
#include "Kelvor/position/PositionHistory.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/time/VirtualTick.h"

class CHistoryClient {
 public:
  explicit CHistoryClient(DWORD tolerance) : m_dwTolerance(tolerance) {}
  // Fixed at registration; each lookup for this client goes back by this many ticks.
  const DWORD m_dwTolerance;
};

namespace {

// A ring of entries, newest first, that only grows: once it has grown to the window, recording
// takes no allocation.
template <class E>
class CEntryRing {
 public:
  size_t size() const { return m_nCount; }
  bool empty() const { return m_nCount == 0; }
  // 0 is the newest entry.
  const E& operator[](size_t index) const { return m_vecSlots[(m_nHead + index) % m_vecSlots.size()]; }
  const E& front() const { return (*this)[0]; }
  const E& back() const { return (*this)[m_nCount - 1]; }
  void push_front(E entry) {
    // Also covers the first push, when there are no slots and the modulo below would divide by
    // zero.
    if (m_nCount == m_vecSlots.size()) Grow();
    // Steps back one slot, adding the size first because size_t cannot go negative: with 16 slots,
    // head 0 becomes 15.
    m_nHead = (m_nHead + m_vecSlots.size() - 1) % m_vecSlots.size();
    m_vecSlots[m_nHead] = std::move(entry);
    ++m_nCount;
  }
  void pop_back() {
    // Overwriting the slot releases its shared pointer now, not when the ring comes round to it.
    // The ring must not be empty.
    m_vecSlots[(m_nHead + m_nCount - 1) % m_vecSlots.size()] = E{};
    --m_nCount;
  }

 private:
  void Grow() {
    std::vector<E> slots(std::max<size_t>(16, m_vecSlots.size() * 2));
    // Unrolls the ring so that the newest entry lands in slot 0; the old slot numbers would be
    // wrong under the new size.
    for (size_t i = 0; i < m_nCount; ++i) slots[i] = std::move(m_vecSlots[(m_nHead + i) % m_vecSlots.size()]);
    m_vecSlots = std::move(slots);
    m_nHead = 0;
  }

  std::vector<E> m_vecSlots;
  size_t m_nHead = 0;
  size_t m_nCount = 0;
};

template <class T>
struct CHistoryQueue {
  struct CEntry {
    std::shared_ptr<const T> pRecord;
    DWORD dwTime = 0;
  };
  CEntryRing<CEntry> entries;  // front newest, back oldest
  DWORD dwWindow = 0;

  // Drops the oldest entry while the second-oldest is older than the window, so one entry older
  // than the window may stay and the newest always stays. Times compare modulo 2^32.
  void Prune(DWORD now) {
    while (entries.size() > 1 && now - entries[entries.size() - 2].dwTime > dwWindow) entries.pop_back();
  }

  // Prunes against the record's own time, not the current tick. Find relies on records arriving in
  // time order.
  void Push(std::shared_ptr<const T> record, DWORD time) {
    entries.push_front(CEntry{std::move(record), time});
    Prune(time);
  }

  // Looks for the entry nearest to time - tolerance among the two that enclose it. With entries at
  // 1000, 920, 850 and 800, time 1000 and tolerance 100, the target is 900: the scan from the
  // oldest stops at 920, which is 20 away against 50 for 850, so 920 is returned. A tie goes to
  // the newer one.
  std::shared_ptr<const T> Find(DWORD time, DWORD tolerance) const {
    if (entries.size() < 2) return nullptr;
    const DWORD target = time - tolerance;
    // Signed differences keep the comparisons right across the tick's wrap.
    auto after = [target](DWORD t) { return static_cast<int32_t>(t - target); };
    if (after(entries.back().dwTime) >= 0) return nullptr;  // the history does not reach back to the target
    size_t candidate = 0;                                   // the newest entry when none is at or after the target
    for (size_t i = entries.size(); i-- > 0;) {
      if (after(entries[i].dwTime) >= 0) {
        candidate = i;
        break;
      }
    }
    if (candidate == 0) return entries.front().pRecord;
    // candidate + 1 exists: the oldest entry lies before the target, so the scan cannot have
    // stopped there.
    const CEntry& newer = entries[candidate];
    const CEntry& older = entries[candidate + 1];
    const int64_t toNewer = after(newer.dwTime);
    // Widened before negating, as the negative of the lowest int32_t does not fit in 32 bits.
    const int64_t toOlder = -static_cast<int64_t>(after(older.dwTime));
    return toOlder < toNewer ? older.pRecord : newer.pRecord;
  }
};

struct CHistory {
  CHistoryQueue<CMachinePosition> positions;
  CHistoryQueue<CVerticalGuidanceParameters> guidance;
  std::vector<CHistoryClient*> clients;
};

// Guards the pointer and all it leads to. It is not recursive, so a function that holds it must
// not call another that takes it.
std::mutex g_historyLock;
CHistory* g_pHistory = nullptr;  // exists while a client is registered

}  // namespace

// The caller keeps the result until it hands it to UnregisterHistoryClient, which deletes it. A
// window no larger than the current one changes nothing here.
CHistoryClient* RegisterHistoryClient(DWORD tolerance, DWORD window) {
  std::lock_guard<std::mutex> guard(g_historyLock);
  if (!g_pHistory) g_pHistory = new CHistory;
  const DWORD now = GetCurrentTickCount();
  if (g_pHistory->positions.dwWindow < window) {
    g_pHistory->positions.dwWindow = window;
    g_pHistory->positions.Prune(now);
  }
  if (g_pHistory->guidance.dwWindow < window) {
    g_pHistory->guidance.dwWindow = window;
    g_pHistory->guidance.Prune(now);
  }
  auto* client = new CHistoryClient(tolerance);
  g_pHistory->clients.push_back(client);
  return client;
}

void UnregisterHistoryClient(CHistoryClient* client) {
  std::lock_guard<std::mutex> guard(g_historyLock);
  if (!g_pHistory || !client) return;
  auto& clients = g_pHistory->clients;
  const auto found = std::find(clients.begin(), clients.end(), client);
  // A pointer that is not in the list is ignored before anything is deleted.
  if (found == clients.end()) return;
  clients.erase(found);
  delete client;
  if (clients.empty()) {
    delete g_pHistory;
    g_pHistory = nullptr;
    return;
  }
  DWORD largest = 0;
  for (const CHistoryClient* remaining : clients) largest = std::max(largest, remaining->m_dwTolerance);
  const DWORD now = GetCurrentTickCount();
  g_pHistory->positions.dwWindow = largest;
  g_pHistory->guidance.dwWindow = largest;
  g_pHistory->positions.Prune(now);
  g_pHistory->guidance.Prune(now);
}

void RecordMachinePosition(const std::shared_ptr<const CMachinePosition>& position) {
  if (!position) return;
  std::lock_guard<std::mutex> guard(g_historyLock);
  if (g_pHistory) g_pHistory->positions.Push(position, position->GetTimeStamp());
}

void RecordVerticalGuidance(const std::shared_ptr<const CVerticalGuidanceParameters>& parameters) {
  if (!parameters) return;
  std::lock_guard<std::mutex> guard(g_historyLock);
  // Filed under the time of its position, so the same time can be used to look in both queues.
  if (g_pHistory) g_pHistory->guidance.Push(parameters, parameters->GetPositionTime());
}

std::shared_ptr<const CMachinePosition> FindMachinePosition(DWORD time, const CHistoryClient* client) {
  std::lock_guard<std::mutex> guard(g_historyLock);
  if (!g_pHistory || !client) return nullptr;
  return g_pHistory->positions.Find(time, client->m_dwTolerance);
}

std::shared_ptr<const CVerticalGuidanceParameters> FindVerticalGuidance(DWORD time, const CHistoryClient* client) {
  std::lock_guard<std::mutex> guard(g_historyLock);
  if (!g_pHistory || !client) return nullptr;
  return g_pHistory->guidance.Find(time, client->m_dwTolerance);
}

size_t GetMachinePositionHistorySize() {
  std::lock_guard<std::mutex> guard(g_historyLock);
  return g_pHistory ? g_pHistory->positions.entries.size() : 0;
}

// True from the first registration on, even while nothing has been recorded.
bool HasPositionHistory() {
  std::lock_guard<std::mutex> guard(g_historyLock);
  return g_pHistory != nullptr;
}
