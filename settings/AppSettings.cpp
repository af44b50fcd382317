#include "settings/AppSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "SharedLib/trace/TraceText.h"
#include "settings/KeyIDBase.h"

namespace store {

CKeyAttributes InitialiseKeyAttributes() { return CKeyAttributes{}; }

CKeyAttributes MakeKeyAttributes(double defaultValue, double min, double max, double minwarning, double maxwarning) {
  CKeyAttributes a;
  a.nullable = defaultValue == kNoValue;
  a.min = min;
  a.max = max;
  a.minwarning = minwarning;
  a.maxwarning = maxwarning;
  a.defaultnum = defaultValue;
  return a;
}

CKeyAttributes MakeIntegerKeyAttributes(int defaultValue, int min, int max) {
  return MakeKeyAttributes(defaultValue, min, max, kNoValue, kNoValue);
}

CKeyAttributes MakeTextKeyAttributes(const std::string& defaultText) {
  CKeyAttributes a;
  a.defaultstr = defaultText;
  return a;
}

CKeyAttributes CopyKeyAttributes(const CKeyAttributes& attributes, bool nullable) {
  CKeyAttributes a = attributes;
  a.nullable = nullable;
  return a;
}

namespace {

std::string FormatComponent(double value, bool last) {
  char buffer[64];
  if (value == kNoValue)
    std::snprintf(buffer, sizeof buffer, last ? "%g" : "%g,", value);
  else
    std::snprintf(buffer, sizeof buffer, last ? "%.15lg" : "%.15lg,", value);
  return buffer;
}

double ParseComponent(const std::string& text) { return text.empty() ? kNoValue : std::strtod(text.c_str(), nullptr); }

}  // namespace

std::string FormatCoordText(const C3DCoord& coord) {
  return FormatComponent(coord.x, false) + FormatComponent(coord.y, false) + FormatComponent(coord.z, true);
}

C3DCoord ParseCoordText(const std::string& text) {
  if (text.empty()) return GetInvalidCoord();
  const size_t first = text.find(',');
  const std::string x = text.substr(0, first);
  std::string y, z;
  if (first != std::string::npos) {
    const size_t second = text.find(',', first + 1);
    y = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) z = text.substr(second + 1);
  }
  return C3DCoord{ParseComponent(x), ParseComponent(y), ParseComponent(z)};
}

int TruncateDefault(double value) {
  if (!(value >= -2147483648.0 && value < 2147483648.0)) return kNullInt;
  return static_cast<int>(std::trunc(value));
}

namespace {

thread_local int t_iReaderShard = -1;
std::atomic<int> g_iNextShard{0};

int ReaderShard(int shards) {
  if (t_iReaderShard < 0) t_iReaderShard = g_iNextShard.fetch_add(1, std::memory_order_relaxed);
  return t_iReaderShard % shards;
}

void FreeList(CValueNode* node) {
  while (node) {
    CValueNode* next = node->next.load(std::memory_order_relaxed);
    delete node;
    node = next;
  }
}

}  // namespace

// Marks the calling thread as a reader of committed history for its lifetime. A reader counts
// itself in the current phase; PruneHistory flips the phase after unlinking nodes and waits for
// the old phase to drain, so any reader that could hold an unlinked node is gone before the
// node is freed.
class CAppSettings::CReadGuard {
 public:
  explicit CReadGuard(CAppSettings& store) : m_store(store), m_iShard(ReaderShard(kReaderShards)) {
    for (;;) {
      m_iPhase = store.m_iReaderPhase.load(std::memory_order_seq_cst);
      store.m_readers[m_iPhase][m_iShard].count.fetch_add(1, std::memory_order_seq_cst);
      if (store.m_iReaderPhase.load(std::memory_order_seq_cst) == m_iPhase) break;
      store.m_readers[m_iPhase][m_iShard].count.fetch_sub(1, std::memory_order_seq_cst);
    }
  }
  ~CReadGuard() { m_store.m_readers[m_iPhase][m_iShard].count.fetch_sub(1, std::memory_order_release); }

 private:
  CAppSettings& m_store;
  int m_iShard;
  int m_iPhase = 0;
};

CAppSettings::CAppSettings() {
  for (auto& page : m_apPages) page.store(nullptr, std::memory_order_relaxed);
}

CAppSettings::~CAppSettings() {
  const LONG count = m_lCount.load();
  for (LONG i = 0; i < count; ++i) {
    CKeyEntry* entry = Entry(i);
    FreeList(entry->committed.load());
    FreeList(entry->pending.load());
    delete[] entry->name.load();
    delete entry->attributes.load();
  }
  for (auto& page : m_apPages) delete[] page.load();
  for (const char* name : m_retiredNames) delete[] name;
  for (const CKeyAttributes* attributes : m_retiredAttributes) delete attributes;
}

CAppSettings& GetAppSettings() {
  static CAppSettings s_store;
  return s_store;
}

void CAppSettings::EnsurePage(LONG index) {
  if (index < 0 || index >= kMaxKeys) return;
  std::atomic<CKeyEntry*>& page = m_apPages[index >> 8];
  if (page.load(std::memory_order_acquire)) return;
  CKeyEntry* fresh = new CKeyEntry[kPageSize];
  CKeyEntry* expected = nullptr;
  if (!page.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) delete[] fresh;
}

CKeyEntry* CAppSettings::Entry(LONG index) const {
  return &m_apPages[index >> 8].load(std::memory_order_acquire)[index & 0xFF];
}

LONG CAppSettings::FindEntry(const char* name, DWORD type) const {
  const LONG count = GetEntryCount();
  for (LONG i = 0; i < count; ++i) {
    const CKeyEntry* entry = Entry(i);
    if ((type == 0 || entry->type == type) && std::strcmp(entry->name.load(std::memory_order_acquire), name) == 0)
      return i;
  }
  return -1;
}

namespace {
char* CopyName(const std::string& name) {
  char* copy = new char[name.size() + 1];
  std::memcpy(copy, name.c_str(), name.size() + 1);
  return copy;
}
}  // namespace

LONG CAppSettings::AppendEntry(DWORD type, const char* name, const CKeyAttributes& attributes, const KeyValue& first) {
  std::lock_guard<std::recursive_mutex> entryLock(m_entryLock);
  const LONG index = m_lCount.load();
  if (index >= kMaxKeys) return -1;
  EnsurePage(index);
  CKeyEntry* entry = Entry(index);
  entry->type = type;
  entry->name.store(CopyName(name), std::memory_order_release);
  entry->attributes.store(new CKeyAttributes(attributes), std::memory_order_release);
  entry->pending.store(nullptr);
  {
    std::lock_guard<std::recursive_mutex> commitLock(m_commitLock);
    CValueNode* node = new CValueNode;
    node->value = first;
    node->revision = m_lRevision.load() + 1;
    entry->committed.store(node, std::memory_order_release);
    m_lRevision.fetch_add(1, std::memory_order_acq_rel);
  }
  m_lCount.fetch_add(1, std::memory_order_acq_rel);
  return index;
}

const CValueNode* CAppSettings::FindCommitted(const CKeyEntry& entry, LONG revision) const {
  const CValueNode* node = entry.committed.load(std::memory_order_acquire);
  const CValueNode* oldest = node;
  for (; node; node = node->next.load(std::memory_order_acquire)) {
    if (node->revision <= revision) return node;
    oldest = node;
  }
  // Older than everything kept (a revision before the key existed): the oldest value kept is the
  // nearest there is; the newest would show a value from after that revision.
  return oldest;
}

KeyValue CAppSettings::ReadValue(LONG index, LONG revision) {
  const CKeyEntry& entry = *Entry(index);
  if (revision == LATEST_REVISION) revision = GetRevision();
  if (revision < 0) {
    // Pending lists are rearranged by commits of other change sets; they are walked under the
    // commit lock (only a change set's own thread reads as of its temporary revision).
    std::lock_guard<std::recursive_mutex> lock(m_commitLock);
    for (const CValueNode* node = entry.pending.load(); node; node = node->next.load())
      if (node->revision == revision) return node->value;
    revision = GetRevision();
  }
  CReadGuard guard(*this);
  return FindCommitted(entry, revision)->value;
}

LONG CAppSettings::ValueRevision(LONG index, LONG revision) {
  if (index < 0 || index >= GetEntryCount()) return 0;
  if (revision == LATEST_REVISION) revision = GetRevision();
  CReadGuard guard(*this);
  return FindCommitted(*Entry(index), revision)->revision;
}

bool CAppSettings::ChangedInRevision(LONG index, LONG revision) {
  if (index < 0 || index >= GetEntryCount()) return false;
  const CKeyEntry& entry = *Entry(index);
  if (revision < 0) {
    std::lock_guard<std::recursive_mutex> lock(m_commitLock);
    for (const CValueNode* node = entry.pending.load(); node; node = node->next.load())
      if (node->revision == revision) return true;
    return false;
  }
  CReadGuard guard(*this);
  const CValueNode* node = entry.committed.load(std::memory_order_acquire);
  for (; node; node = node->next.load(std::memory_order_acquire))
    if (node->revision <= revision) return node->revision == revision;
  return false;
}

void CAppSettings::PushPending(LONG index, CChangeSet& changeSet, KeyValue value) {
  CValueNode* node = new CValueNode;
  node->value = std::move(value);
  std::lock_guard<std::recursive_mutex> lock(m_commitLock);
  if (!changeSet.IsBound()) changeSet.Bind(this, m_lTemporaryRevision.fetch_sub(1) - 1);
  node->revision = changeSet.GetTemporaryRevision();
  CKeyEntry& entry = *Entry(index);
  node->next.store(entry.pending.load());
  entry.pending.store(node, std::memory_order_release);
}

void CAppSettings::ReplaceAttributes(LONG index, const CKeyAttributes& attributes) {
  const CKeyAttributes* old = Entry(index)->attributes.exchange(new CKeyAttributes(attributes));
  std::lock_guard<std::mutex> lock(m_retiredLock);
  m_retiredAttributes.push_back(old);
}

void CAppSettings::ReplaceName(LONG index, const std::string& name) {
  const char* old = Entry(index)->name.exchange(CopyName(name));
  std::lock_guard<std::mutex> lock(m_retiredLock);
  m_retiredNames.push_back(old);
}

std::vector<CKeyIDBase> CAppSettings::FindKeys(const std::string& pattern) {
  const bool leading = !pattern.empty() && pattern[0] == '*';
  const bool trailing = pattern.size() >= 2 && pattern.back() == '*';
  std::string p = pattern;
  if (leading) p.erase(0, 1);
  if (trailing) p.pop_back();

  std::vector<CKeyIDBase> result;
  const LONG count = GetEntryCount();
  for (LONG i = 0; i < count; ++i) {
    const char* raw = Entry(i)->name.load(std::memory_order_acquire);
    const size_t length = std::strlen(raw);
    bool match;
    if (p.empty()) {
      match = true;
    } else if (length < p.size()) {
      match = false;
    } else if (leading && trailing) {
      match = std::string_view(raw, length).find(p) != std::string_view::npos;
    } else if (leading) {
      match = std::memcmp(raw + length - p.size(), p.data(), p.size()) == 0;
    } else if (trailing) {
      match = std::memcmp(raw, p.data(), p.size()) == 0;
    } else {
      match = length == p.size() && std::memcmp(raw, p.data(), p.size()) == 0;
    }
    if (match) result.emplace_back(i, this);
  }
  return result;
}

void CAppSettings::AddPreCommitCallback(PreCommitCallback callback, const char* tag) {
  std::lock_guard<std::mutex> lock(m_callbackLock);
  for (const char* t : m_preCommitTags)
    if (std::strcmp(t, tag) == 0) return;
  m_preCommit.push_back(std::move(callback));
  m_preCommitTags.push_back(tag);
}

void CAppSettings::AddPostCommitCallback(PostCommitCallback callback, const char* tag) {
  std::lock_guard<std::mutex> lock(m_callbackLock);
  for (const char* t : m_postCommitTags)
    if (std::strcmp(t, tag) == 0) return;
  m_postCommit.push_back(std::move(callback));
  m_postCommitTags.push_back(tag);
}

void CAppSettings::RemovePreCommitCallback(const char* tag) {
  std::lock_guard<std::mutex> lock(m_callbackLock);
  for (size_t i = 0; i < m_preCommitTags.size(); ++i)
    if (std::strcmp(m_preCommitTags[i], tag) == 0) {
      m_preCommitTags.erase(m_preCommitTags.begin() + static_cast<std::ptrdiff_t>(i));
      m_preCommit.erase(m_preCommit.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void CAppSettings::RemovePostCommitCallback(const char* tag) {
  std::lock_guard<std::mutex> lock(m_callbackLock);
  for (size_t i = 0; i < m_postCommitTags.size(); ++i)
    if (std::strcmp(m_postCommitTags[i], tag) == 0) {
      m_postCommitTags.erase(m_postCommitTags.begin() + static_cast<std::ptrdiff_t>(i));
      m_postCommit.erase(m_postCommit.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void CAppSettings::LogKeyChange(TraceText& text, const CKeyEntry& entry) const {
  const char* name = entry.name.load(std::memory_order_acquire);
  const KeyValue& value = entry.committed.load()->value;
  switch (entry.type) {
    case kTypeInt:
      AppendTraceLine(text, "%s is set to: %d", name, std::get<int>(value));
      break;
    case kTypeDouble:
      AppendTraceLine(text, "%s is set to: %g", name, std::get<double>(value));
      break;
    case kTypeString:
      AppendTraceLine(text, "%s is set to: %s", name, std::get<std::string>(value).c_str());
      break;
    case kTypeCoord:
      AppendTraceLine(text, "%s is set to: %s", name, FormatCoordText(std::get<C3DCoord>(value)).c_str());
      break;
    default:
      break;
  }
}

void CAppSettings::Commit(CChangeSet& changeSet, bool notify) {
  TraceText text(GetDefaultTraceCategory(), eTraceInfo);

  if (notify) {
    std::vector<PreCommitCallback> callbacks;
    {
      std::lock_guard<std::mutex> lock(m_callbackLock);
      callbacks = m_preCommit;
    }
    for (auto& callback : callbacks) callback(changeSet);
  }

  const LONG temporary = changeSet.GetTemporaryRevision();
  LONG newRevision;
  std::vector<CValueNode*> discarded;
  {
    std::lock_guard<std::recursive_mutex> lock(m_commitLock);
    newRevision = m_lRevision.load() + 1;
    const LONG count = GetEntryCount();
    for (LONG i = 0; i < count; ++i) {
      CKeyEntry& entry = *Entry(i);
      CValueNode* moved = nullptr;
      // Unlink every node of this change set: the newest is committed, earlier writes of the
      // same key in the same set are dropped.
      std::atomic<CValueNode*>* link = &entry.pending;
      while (CValueNode* node = link->load()) {
        if (node->revision == temporary) {
          link->store(node->next.load());
          if (moved)
            discarded.push_back(node);
          else
            moved = node;
        } else {
          link = &node->next;
        }
      }
      if (!moved) continue;
      moved->revision = newRevision;
      moved->next.store(entry.committed.load(), std::memory_order_relaxed);
      entry.committed.exchange(moved, std::memory_order_acq_rel);
      if (!changeSet.IsQuiet()) LogKeyChange(text, entry);
    }
    m_lRevision.fetch_add(1, std::memory_order_acq_rel);
  }
  // Dropped pending nodes were reachable only through pending lists, which are walked under the
  // commit lock.
  for (CValueNode* node : discarded) delete node;

  if (notify) {
    std::vector<PostCommitCallback> callbacks;
    {
      std::lock_guard<std::mutex> lock(m_callbackLock);
      callbacks = m_postCommit;
    }
    for (auto& callback : callbacks) callback(newRevision);
  }

  if (changeSet.IsQuiet())
    ReleaseTraceText(text);
  else
    FlushTraceText(text);
}

void CAppSettings::WaitForReaders() {
  const int old = m_iReaderPhase.load(std::memory_order_seq_cst);
  m_iReaderPhase.store(1 - old, std::memory_order_seq_cst);
  for (int shard = 0; shard < kReaderShards; ++shard)
    while (m_readers[old][shard].count.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

void CAppSettings::PruneHistory(LONG revision) {
  std::lock_guard<std::mutex> pruneLock(m_pruneLock);
  if (revision == LATEST_REVISION) revision = GetRevision();
  std::vector<CValueNode*> cut;
  {
    // Commits only ever replace heads; holding the commit lock keeps the walk from racing a
    // head that is being linked in.
    std::lock_guard<std::recursive_mutex> lock(m_commitLock);
    const LONG count = GetEntryCount();
    for (LONG i = 0; i < count; ++i) {
      CValueNode* node = Entry(i)->committed.load();
      // Keep everything newer than the revision and the one value that applies at it, so that a
      // reader that fixed that revision still reads the values that were current then.
      while (node && node->revision > revision) node = node->next.load();
      if (!node) continue;
      CValueNode* older = node->next.exchange(nullptr, std::memory_order_acq_rel);
      if (older) cut.push_back(older);
    }
  }
  if (cut.empty()) return;
  WaitForReaders();
  for (CValueNode* list : cut) FreeList(list);
}

void CChangeSet::Commit() {
  if (m_pStore) m_pStore->Commit(*this, m_bNotify);
  m_pStore = nullptr;
  m_lTemporaryRevision = 0;
  m_bNotify = true;
}

}  // namespace store
