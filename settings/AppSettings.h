#pragma once
// The key store: typed settings keys with dotted names, an attribute record each and a history of
// values stamped with revision numbers. Writers collect values in a change set and commit it as
// one new revision; readers read a key as of a revision without taking a lock.
//
// Entries live in fixed pages of 256 that never move, so readers may look at an entry while
// another thread appends one. Committed value lists run newest first; a new head is fully built
// before it is published, and the revision counter is raised only after every new head of a
// commit is in place, so a reader that takes revision R from the counter sees all of R.
//
// Old history is freed by PruneHistory only after every reader that could still be walking it has
// left (readers announce themselves in sharded counters of two alternating phases).

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"

struct TraceText;

namespace store {

// Read-the-newest sentinel of every read and prune operation.
constexpr LONG LATEST_REVISION = 2147483647;

// Value type codes.
constexpr DWORD kTypeInt = 1;
constexpr DWORD kTypeDouble = 2;
constexpr DWORD kTypeString = 3;
constexpr DWORD kTypeCoord = 4;

// kNoValue (1e308, SharedLib/numeric): null of double keys, and "no limit" of every bound.
constexpr int kNullInt = INT_MIN;   // null of integer keys (what 1e308 converts to)

constexpr int kPageSize = 256;
constexpr int kPageCount = 256;
constexpr int kMaxKeys = kPageSize * kPageCount;

struct CKeyAttributes {
  bool nullable = false;
  double min = kNoValue;
  double max = kNoValue;
  double minwarning = kNoValue;  // kept for the dialogs; the store does not use them
  double maxwarning = kNoValue;
  double defaultnum = 0;       // default of integer and double keys
  std::string defaultstr;      // default of text keys; "x,y,z" for coordinate keys

  bool operator==(const CKeyAttributes&) const = default;
};

CKeyAttributes InitialiseKeyAttributes();
// nullable exactly when the default is 1e308.
CKeyAttributes MakeKeyAttributes(double defaultValue, double min, double max, double minwarning, double maxwarning);
CKeyAttributes MakeIntegerKeyAttributes(int defaultValue, int min, int max);
CKeyAttributes MakeTextKeyAttributes(const std::string& defaultText);
CKeyAttributes CopyKeyAttributes(const CKeyAttributes& attributes, bool nullable);

// Integer default of a record: defaultnum truncated toward zero, kNullInt outside 32 bits.
int TruncateDefault(double value);

using KeyValue = std::variant<int, double, std::string, C3DCoord>;

// The text form of coordinate values (defaults of coordinate keys, log lines): "x,y,z", each
// "%.15lg" or "%g" for the no-value marker (1e+308).
std::string FormatCoordText(const C3DCoord& coord);
// "" is the invalid coordinate; an empty component is 1e308.
C3DCoord ParseCoordText(const std::string& text);

struct CValueNode {
  std::atomic<CValueNode*> next{nullptr};
  LONG revision = 0;
  KeyValue value;
};

struct CKeyEntry {
  DWORD type = 0;
  std::atomic<const char*> name{nullptr};
  std::atomic<const CKeyAttributes*> attributes{nullptr};
  std::atomic<CValueNode*> committed{nullptr};  // newest first, never empty once the entry exists
  std::atomic<CValueNode*> pending{nullptr};    // uncommitted values of change sets, newest first
};

class CChangeSet;
class CKeyIDBase;

// The payload of the bus message that tells modules a commit made a new revision.
class CRevision {
 public:
  explicit CRevision(LONG revision = 0) : m_lRevision(revision) {}
  LONG GetRevision() const { return m_lRevision; }

 private:
  LONG m_lRevision;
};

class CAppSettings {
 public:
  using PreCommitCallback = std::function<void(CChangeSet&)>;
  using PostCommitCallback = std::function<void(LONG)>;

  CAppSettings();
  ~CAppSettings();
  CAppSettings(const CAppSettings&) = delete;
  CAppSettings& operator=(const CAppSettings&) = delete;

  // Handles of every entry whose current name matches: "*x*" contains, "*x" ends with, "x*"
  // begins with, "x" equals; "", "*" and "**" select every entry. Entry-index order.
  std::vector<CKeyIDBase> FindKeys(const std::string& pattern);

  void Commit(CChangeSet& changeSet, bool notify);

  // The tag is compared by content and kept by pointer: it must live as long as the store.
  void AddPreCommitCallback(PreCommitCallback callback, const char* tag);
  void AddPostCommitCallback(PostCommitCallback callback, const char* tag);
  // Takes the callback of that tag out of its list (nothing when there is none).
  void RemovePreCommitCallback(const char* tag);
  void RemovePostCommitCallback(const char* tag);

  // Frees committed values that no read as of revision (or later) can reach: every key keeps
  // the value that applied at that revision and everything newer.
  void PruneHistory(LONG revision);

  LONG GetRevision() const { return m_lRevision.load(std::memory_order_acquire); }
  LONG GetEntryCount() const { return m_lCount.load(std::memory_order_acquire); }

  // ---- For the key handles ----
  void EnsurePage(LONG index);
  CKeyEntry* Entry(LONG index) const;
  // Index of the first entry named exactly so (and of that type, unless type is 0), or -1.
  LONG FindEntry(const char* name, DWORD type) const;
  // Appends an entry with its first value (a revision of its own); -1 when the store is full.
  LONG AppendEntry(DWORD type, const char* name, const CKeyAttributes& attributes, const KeyValue& first);
  // The value as of a revision (LATEST_REVISION, committed, or a change set's temporary one).
  KeyValue ReadValue(LONG index, LONG revision);
  // Revision of the committed value that applies at revision; 0 for a bad index.
  LONG ValueRevision(LONG index, LONG revision);
  bool ChangedInRevision(LONG index, LONG revision);
  void PushPending(LONG index, CChangeSet& changeSet, KeyValue value);
  void ReplaceAttributes(LONG index, const CKeyAttributes& attributes);
  void ReplaceName(LONG index, const std::string& name);
  std::recursive_mutex& EntryLock() { return m_entryLock; }

 private:
  class CReadGuard;
  friend class CReadGuard;

  void WaitForReaders();
  const CValueNode* FindCommitted(const CKeyEntry& entry, LONG revision) const;
  void LogKeyChange(::TraceText& text, const CKeyEntry& entry) const;

  std::atomic<CKeyEntry*> m_apPages[kPageCount];
  std::atomic<LONG> m_lCount{0};
  std::atomic<LONG> m_lRevision{0};
  std::atomic<LONG> m_lTemporaryRevision{0};
  std::recursive_mutex m_entryLock;
  std::recursive_mutex m_commitLock;
  std::mutex m_pruneLock;

  std::mutex m_callbackLock;
  std::vector<PreCommitCallback> m_preCommit;
  std::vector<const char*> m_preCommitTags;
  std::vector<PostCommitCallback> m_postCommit;
  std::vector<const char*> m_postCommitTags;

  // Replaced names and attribute records: readers may still hold them, so they live to the end.
  std::mutex m_retiredLock;
  std::vector<const char*> m_retiredNames;
  std::vector<const CKeyAttributes*> m_retiredAttributes;

  // Readers in flight, by phase and shard (one cache line per counter).
  static constexpr int kReaderShards = 16;
  struct alignas(64) CReaderCount {
    std::atomic<LONG> count{0};
  };
  std::atomic<int> m_iReaderPhase{0};
  CReaderCount m_readers[2][kReaderShards];
};

// The program's one store.
CAppSettings& GetAppSettings();

class CChangeSet {
 public:
  CChangeSet() = default;
  explicit CChangeSet(bool quiet) : m_bQuiet(quiet) {}
  ~CChangeSet() { Commit(); }
  CChangeSet(const CChangeSet&) = delete;
  CChangeSet& operator=(const CChangeSet&) = delete;

  // Commits what the set holds (nothing when unbound) and unbinds it for reuse.
  void Commit();

  CAppSettings* GetStore() const { return m_pStore; }
  LONG GetTemporaryRevision() const { return m_lTemporaryRevision; }
  bool IsBound() const { return m_pStore != nullptr; }
  bool GetNotify() const { return m_bNotify; }
  // For tests: the program's change sets keep the default and notify.
  void SetNotify(bool notify) { m_bNotify = notify; }
  bool IsQuiet() const { return m_bQuiet; }

  // First write: binds the set and takes a new temporary revision from the store.
  void Bind(CAppSettings* store, LONG temporaryRevision) {
    m_pStore = store;
    m_lTemporaryRevision = temporaryRevision;
  }

 private:
  CAppSettings* m_pStore = nullptr;
  LONG m_lTemporaryRevision = 0;
  bool m_bNotify = true;
  bool m_bQuiet = false;
};

}  // namespace store
