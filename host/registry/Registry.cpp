#include "host/registry/Registry.h"

#include <sqlite3.h>
#include <time.h>

#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "host/file/FileSystem.h"
#include "host/file/SystemRoot.h"
#include "host/kernel/HostLog.h"
#include "host/text/Utf.h"

namespace host {
namespace {

// Rows of the predefined keys. Their ids are fixed by the schema, so resolving a predefined
// HKEY needs no query, and no other key ever has an id this low.
constexpr int64_t kClassesRootId = 1;
constexpr int64_t kCurrentUserId = 2;
constexpr int64_t kLocalMachineId = 3;
constexpr int64_t kLastRootId = 3;

constexpr int kSchemaVersion = 1;

// keys.id is AUTOINCREMENT so that an id is never given out again: a handle that names a
// deleted key keeps answering ERROR_KEY_DELETED even after a key of the same path is made anew.
// Times are FILETIME units (100 ns since 1601).
constexpr const char* kSchema = R"sql(
CREATE TABLE keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER REFERENCES keys(id),
  name TEXT NOT NULL COLLATE NOCASE,
  written INTEGER NOT NULL DEFAULT 0,
  UNIQUE(parent, name));
CREATE TABLE vals(
  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL COLLATE NOCASE,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  seq INTEGER NOT NULL,
  UNIQUE(key, name));
CREATE INDEX vals_by_seq ON vals(key, seq);
INSERT INTO keys(id, parent, name) VALUES
  (1, NULL, 'HKEY_CLASSES_ROOT'), (2, NULL, 'HKEY_CURRENT_USER'), (3, NULL, 'HKEY_LOCAL_MACHINE');
)sql";

enum EStatement {
  kBegin,
  kCommit,
  kRollback,
  kSavepoint,
  kReleaseSavepoint,
  kRollbackToSavepoint,
  kKeyWritten,
  kFindChild,
  kInsertKey,
  kTouchKey,
  kHasChildren,
  kParentOf,
  kDeleteKey,
  kQueryValue,
  kSetValue,
  kDeleteValue,
  kEnumKey,
  kEnumValue,
  kKeyStats,
  kValueStats,
  kStatementCount
};

// In EStatement order. Names are always bound parameters; the NOCASE columns make every name
// comparison and the sub-key order case-insensitive.
const char* const kStatementSql[kStatementCount] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SAVEPOINT call",
    "RELEASE call",
    "ROLLBACK TO call",
    "SELECT written FROM keys WHERE id = ?1",
    "SELECT id FROM keys WHERE parent = ?1 AND name = ?2",
    "INSERT INTO keys(parent, name, written) VALUES(?1, ?2, ?3)",
    "UPDATE keys SET written = ?2 WHERE id = ?1",
    "SELECT EXISTS(SELECT 1 FROM keys WHERE parent = ?1)",
    "SELECT parent FROM keys WHERE id = ?1",
    "DELETE FROM keys WHERE id = ?1",
    "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2",
    "INSERT INTO vals(key, name, type, data, seq)"
    " VALUES(?1, ?2, ?3, ?4, (SELECT IFNULL(MAX(seq), 0) + 1 FROM vals WHERE key = ?1))"
    " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM vals WHERE key = ?1 AND name = ?2",
    "SELECT name, written FROM keys WHERE parent = ?1 ORDER BY name LIMIT 1 OFFSET ?2",
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq LIMIT 1 OFFSET ?2",
    "SELECT COUNT(*), IFNULL(MAX(LENGTH(CAST(name AS BLOB))), 0) FROM keys WHERE parent = ?1",
    ("SELECT COUNT(*), IFNULL(MAX(LENGTH(CAST(name AS BLOB))), 0), IFNULL(MAX(LENGTH(data)), 0)"
     " FROM vals WHERE key = ?1"),
};

// Longest key name component, in UTF-16 code units, as on Windows.
constexpr size_t kMaxKeyNameLength = 255;

// HKEY layout: bits 0..23 slot index + 1, bits 24..47 generation (never 0), bits 48..55 a tag
// that kernel handles do not carry, so a HANDLE passed as an HKEY is refused.
constexpr uintptr_t kIndexBits = 24;
constexpr uintptr_t kIndexMask = (uintptr_t{1} << kIndexBits) - 1;
constexpr uintptr_t kGenerationMask = kIndexMask;
constexpr uintptr_t kTag = 0x52;
constexpr size_t kMaxHandles = kIndexMask - 1;

struct COpenKey {
  int64_t id = 0;
  REGSAM access = 0;
};

struct CHandleSlot {
  COpenKey key;
  uint32_t generation = 0;
  bool used = false;
};

int64_t NowFileTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + 116444736000000000;
}

REGSAM GrantedAccess(REGSAM desired) {
  constexpr REGSAM kMaximumAllowed = 0x02000000;
  constexpr REGSAM kGenericAll = 0x10000000;
  constexpr REGSAM kGenericExecute = 0x20000000;
  constexpr REGSAM kGenericWrite = 0x40000000;
  constexpr REGSAM kGenericRead = 0x80000000;
  REGSAM granted = desired & KEY_ALL_ACCESS;
  if (desired & (kMaximumAllowed | kGenericAll)) granted |= KEY_ALL_ACCESS;
  if (desired & (kGenericRead | kGenericExecute)) granted |= KEY_READ;
  if (desired & kGenericWrite) granted |= KEY_WRITE;
  return granted;
}

LONG ErrorFromSqlite(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK: return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_READONLY: return ERROR_WRITE_PROTECT;
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_CANTOPEN: return ERROR_PATH_NOT_FOUND;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_BAD_FORMAT;
    case SQLITE_TOOBIG: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_GEN_FAILURE;
  }
}

// The path components of a sub-key text. Empty components (doubled or trailing separators) are
// skipped; null and "" give no components.
LONG SplitKeyPath(LPCSTR path, std::vector<std::string_view>* parts) {
  parts->clear();
  if (!path) return ERROR_SUCCESS;
  if (path[0] == '\\') return ERROR_BAD_PATHNAME;
  std::string_view rest(path);
  while (!rest.empty()) {
    size_t end = rest.find('\\');
    std::string_view part = rest.substr(0, end);
    if (!part.empty()) {
      if (part.size() > kMaxKeyNameLength && Utf8ToUtf16(part).size() > kMaxKeyNameLength)
        return ERROR_INVALID_PARAMETER;
      parts->push_back(part);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return ERROR_SUCCESS;
}

std::string_view ValueName(LPCSTR name) { return std::string_view(name ? name : ""); }

// Runs step until it stops answering SQLITE_BUSY, for at most the busy time-out. SQLite's own
// busy handler already waits for a lock held by another connection; this covers the cases it
// leaves to the caller, such as a WAL index that a killed writer left for recovery.
template <class F>
int RetryWhileBusy(F&& step) {
  constexpr int kBusyTimeoutMs = 10000;
  int rc = step();
  for (int waited = 0; (rc & 0xFF) == SQLITE_BUSY && waited < kBusyTimeoutMs; waited += 2) {
    timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    rc = step();
  }
  return rc;
}

// One use of a prepared statement: bindings are cleared and the statement reset when it ends,
// which also ends any read it holds open.
class CStatementUse {
 public:
  explicit CStatementUse(sqlite3_stmt* statement) : m_pStatement(statement) {}
  ~CStatementUse() {
    sqlite3_reset(m_pStatement);
    sqlite3_clear_bindings(m_pStatement);
  }
  CStatementUse(const CStatementUse&) = delete;
  CStatementUse& operator=(const CStatementUse&) = delete;

  CStatementUse& Bind(int index, int64_t value) {
    sqlite3_bind_int64(m_pStatement, index, value);
    return *this;
  }
  // A null data pointer would bind SQL NULL, so an empty text is bound from "".
  CStatementUse& Bind(int index, std::string_view text) {
    sqlite3_bind_text64(m_pStatement, index, text.empty() ? "" : text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
    return *this;
  }
  // The bytes must stay valid until this use ends. An empty blob is bound as a zero-length
  // blob, not as NULL.
  CStatementUse& BindBlob(int index, const void* data, DWORD size) {
    if (size == 0)
      sqlite3_bind_zeroblob(m_pStatement, index, 0);
    else
      sqlite3_bind_blob64(m_pStatement, index, data, size, SQLITE_STATIC);
    return *this;
  }

  int Step() { return sqlite3_step(m_pStatement); }
  int64_t Int(int column) const { return sqlite3_column_int64(m_pStatement, column); }
  std::string_view Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_pStatement, column));
    return text ? std::string_view(text, sqlite3_column_bytes(m_pStatement, column)) : std::string_view();
  }
  // Pointer and size of a blob column; the pointer is valid until the next step or the end.
  const void* Blob(int column, DWORD* size) const {
    const void* data = sqlite3_column_blob(m_pStatement, column);
    *size = static_cast<DWORD>(sqlite3_column_bytes(m_pStatement, column));
    return data;
  }

 private:
  sqlite3_stmt* m_pStatement;
};

// The open hive and the handle table. Every member is guarded by m_lock, which each registry
// call holds from start to end: calls are serialised within the process, and SQLite's locks
// order them against other processes.
class CHive {
 public:
  // Taken before m_lock by every call: a thread that holds a transaction keeps it until the
  // transaction ends, so the calls of other threads wait for it.
  std::recursive_mutex m_writer;
  std::mutex m_lock;
  bool m_bTransaction = false;  // a transaction of the thread that holds m_writer is open

  void SetPath(const std::string& path) {
    Close();
    m_strPath = path;
    m_bPathSet = !path.empty();
  }
  std::string GetPath() const { return m_bPathSet ? m_strPath : std::string(); }

  void SetDurable(bool durable) {
    m_bDurable = durable;
    if (m_pDb) sqlite3_exec(m_pDb, SynchronousPragma(), nullptr, nullptr, nullptr);
  }

  void Close() {
    m_bTransaction = false;  // closing the database rolls it back
    for (sqlite3_stmt*& statement : m_statements) {
      sqlite3_finalize(statement);
      statement = nullptr;
    }
    if (m_pDb) sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
    for (size_t i = 0; i < m_slots.size(); ++i) {
      if (m_slots[i].used) FreeSlot(i);
    }
  }

  // Resolves hKey and checks that it carries every right in needed, then makes sure the hive
  // is open.
  LONG Begin(HKEY hKey, REGSAM needed, COpenKey* key) {
    if (!Resolve(hKey, key)) return ERROR_INVALID_HANDLE;
    if ((key->access & needed) != needed) return ERROR_ACCESS_DENIED;
    return EnsureOpen();
  }

  HKEY NewHandle(int64_t id, REGSAM access) {
    size_t index;
    if (!m_freeSlots.empty()) {
      index = m_freeSlots.back();
      m_freeSlots.pop_back();
    } else {
      if (m_slots.size() >= kMaxHandles) return nullptr;
      index = m_slots.size();
      m_slots.emplace_back();
    }
    CHandleSlot& slot = m_slots[index];
    slot.used = true;
    slot.key = COpenKey{id, access};
    uintptr_t value = (kTag << 48) | (static_cast<uintptr_t>(slot.generation) << kIndexBits) | (index + 1);
    return reinterpret_cast<HKEY>(value);
  }

  LONG CloseHandle(HKEY hKey) {
    if (IsPredefined(hKey)) return ERROR_SUCCESS;
    size_t index;
    if (!Decode(hKey, &index)) return ERROR_INVALID_HANDLE;
    FreeSlot(index);
    return ERROR_SUCCESS;
  }

  CStatementUse Use(EStatement statement) { return CStatementUse(m_statements[statement]); }
  LONG Open() { return EnsureOpen(); }

  // Logs what the caller cannot see in the code (SQLite's own message) and maps the code.
  LONG Fail(int rc, const char* what) {
    Log(ELogLevel::Error, "registry: %s failed in %s: %s (%d)", what, m_strOpenPath.c_str(),
        m_pDb ? sqlite3_errmsg(m_pDb) : sqlite3_errstr(rc), rc);
    return ErrorFromSqlite(rc);
  }

  // Runs body in one write transaction, committed only when it succeeds. BEGIN IMMEDIATE takes
  // the write lock at once (waiting up to the busy time-out for another process), so two writers
  // never deadlock upgrading a read.
  template <class F>
  LONG Write(F&& body) {
    if (m_bTransaction) {
      // Inside the caller's transaction: a failed call takes back what it did, and nothing is
      // saved until the transaction commits.
      int rc = Use(kSavepoint).Step();
      if (rc != SQLITE_DONE) return Fail(rc, "savepoint");
      LONG result = body();
      if (result != ERROR_SUCCESS) Use(kRollbackToSavepoint).Step();
      Use(kReleaseSavepoint).Step();
      return result;
    }
    int rc = RetryWhileBusy([this] { return Use(kBegin).Step(); });
    if (rc != SQLITE_DONE) return Fail(rc, "begin");
    LONG result = body();
    if (result == ERROR_SUCCESS) {
      rc = Use(kCommit).Step();
      if (rc != SQLITE_DONE) result = Fail(rc, "commit");
    }
    if (result != ERROR_SUCCESS && !sqlite3_get_autocommit(m_pDb)) Use(kRollback).Step();
    return result;
  }

  // ERROR_SUCCESS when the key exists, ERROR_KEY_DELETED when it is gone.
  LONG CheckKey(int64_t id, int64_t* written = nullptr) {
    auto use = Use(kKeyWritten);
    use.Bind(1, id);
    int rc = use.Step();
    if (rc == SQLITE_ROW) {
      if (written) *written = use.Int(0);
      return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Fail(rc, "key lookup");
  }

  // Sets the key's last write time; ERROR_KEY_DELETED when it is gone.
  LONG TouchKey(int64_t id) {
    auto use = Use(kTouchKey);
    use.Bind(1, id).Bind(2, NowFileTime());
    int rc = use.Step();
    if (rc != SQLITE_DONE) return Fail(rc, "key update");
    return sqlite3_changes(m_pDb) == 1 ? ERROR_SUCCESS : ERROR_KEY_DELETED;
  }

  // The child of parent called name: ERROR_SUCCESS with *child, or ERROR_FILE_NOT_FOUND.
  LONG FindChild(int64_t parent, std::string_view name, int64_t* child) {
    auto use = Use(kFindChild);
    use.Bind(1, parent).Bind(2, name);
    int rc = use.Step();
    if (rc == SQLITE_ROW) {
      *child = use.Int(0);
      return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : Fail(rc, "key lookup");
  }

  // Follows parts from base as far as they exist: *found is how many did, *id the last key
  // reached. Fails only on a database error.
  LONG Walk(int64_t base, const std::vector<std::string_view>& parts, size_t* found, int64_t* id) {
    *id = base;
    *found = 0;
    for (std::string_view part : parts) {
      int64_t child = 0;
      LONG rc = FindChild(*id, part, &child);
      if (rc == ERROR_FILE_NOT_FOUND) break;
      if (rc != ERROR_SUCCESS) return rc;
      *id = child;
      ++*found;
    }
    return ERROR_SUCCESS;
  }

  // The key at parts below base, which must exist.
  LONG FindKey(int64_t base, const std::vector<std::string_view>& parts, int64_t* id) {
    LONG rc = CheckKey(base);
    if (rc != ERROR_SUCCESS) return rc;
    size_t found = 0;
    rc = Walk(base, parts, &found, id);
    if (rc != ERROR_SUCCESS) return rc;
    return found == parts.size() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  }

  LONG InsertKey(int64_t parent, std::string_view name, int64_t* id) {
    int64_t now = NowFileTime();
    auto use = Use(kInsertKey);
    use.Bind(1, parent).Bind(2, name).Bind(3, now);
    int rc = use.Step();
    if (rc != SQLITE_DONE) return Fail(rc, "key insert");
    *id = sqlite3_last_insert_rowid(m_pDb);
    return TouchKey(parent);
  }

  // Runs a statement that yields nothing.
  LONG Run(CStatementUse& use, const char* what) {
    int rc = use.Step();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : Fail(rc, what);
  }

  // A value's type and bytes (copied, since the caller converts after the lock is gone).
  LONG ReadValue(int64_t key, std::string_view name, DWORD* type, std::vector<uint8_t>* data) {
    auto use = Use(kQueryValue);
    use.Bind(1, key).Bind(2, name);
    int rc = use.Step();
    if (rc == SQLITE_DONE) return MissingOrDeleted(key, ERROR_FILE_NOT_FOUND);
    if (rc != SQLITE_ROW) return Fail(rc, "value query");
    *type = static_cast<DWORD>(use.Int(0));
    DWORD size;
    const auto* bytes = static_cast<const uint8_t*>(use.Blob(1, &size));
    data->assign(bytes, bytes + size);
    return ERROR_SUCCESS;
  }

  // When a lookup in key found nothing: whether that is because the key itself is gone.
  LONG MissingOrDeleted(int64_t key, LONG missing) {
    LONG rc = CheckKey(key);
    return rc == ERROR_SUCCESS ? missing : rc;
  }

  sqlite3* Db() const { return m_pDb; }

 private:
  static bool IsPredefined(HKEY hKey) {
    return hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE;
  }

  bool Decode(HKEY hKey, size_t* index) const {
    auto value = reinterpret_cast<uintptr_t>(hKey);
    if ((value >> 48) != kTag) return false;
    size_t slot = value & kIndexMask;
    auto generation = static_cast<uint32_t>((value >> kIndexBits) & kGenerationMask);
    if (slot == 0 || slot > m_slots.size()) return false;
    const CHandleSlot& entry = m_slots[slot - 1];
    if (!entry.used || entry.generation != generation) return false;
    *index = slot - 1;
    return true;
  }

  bool Resolve(HKEY hKey, COpenKey* key) const {
    if (hKey == HKEY_CLASSES_ROOT) {
      *key = COpenKey{kClassesRootId, KEY_ALL_ACCESS};
    } else if (hKey == HKEY_CURRENT_USER) {
      *key = COpenKey{kCurrentUserId, KEY_ALL_ACCESS};
    } else if (hKey == HKEY_LOCAL_MACHINE) {
      *key = COpenKey{kLocalMachineId, KEY_ALL_ACCESS};
    } else {
      size_t index;
      if (!Decode(hKey, &index)) return false;
      *key = m_slots[index].key;
    }
    return true;
  }

  void FreeSlot(size_t index) {
    CHandleSlot& slot = m_slots[index];
    slot.used = false;
    slot.generation = (slot.generation + 1) & kGenerationMask;
    if (slot.generation == 0) slot.generation = 1;
    m_freeSlots.push_back(index);
  }

  LONG EnsureOpen() {
    if (m_pDb) return ERROR_SUCCESS;
    m_strOpenPath = m_bPathSet ? m_strPath : GetSystemRoot() + "/Registry/hive.db";
    // A first start makes the hive's folder; it must be on the disk before any value in it is
    // reported committed.
    const size_t slash = m_strOpenPath.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !CreateHostFolderPath(m_strOpenPath.substr(0, slash))) {
      const int err = errno;
      Log(ELogLevel::Error, "registry: cannot create the folder of %s: %s", m_strOpenPath.c_str(), strerror(err));
      return static_cast<LONG>(ErrorFromErrno(err));
    }
    int rc = sqlite3_open_v2(m_strOpenPath.c_str(), &m_pDb,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    LONG result = rc == SQLITE_OK ? Configure() : Fail(rc, "open");
    if (result != ERROR_SUCCESS) Close();
    return result;
  }

  LONG Configure() {
    // Other processes may hold the hive locked for the length of one write.
    sqlite3_busy_timeout(m_pDb, 10000);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(m_pDb, "PRAGMA journal_mode=WAL", -1, &statement, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    bool wal = rc == SQLITE_ROW &&
               sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal") == 0;
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW) return Fail(rc, "journal mode");
    if (!wal) Log(ELogLevel::Warning, "registry: %s cannot use a WAL journal", m_strOpenPath.c_str());
    rc = sqlite3_exec(m_pDb, SynchronousPragma(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(m_pDb, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return Fail(rc, "settings");

    rc = RetryWhileBusy([this] { return sqlite3_exec(m_pDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); });
    if (rc != SQLITE_OK) return Fail(rc, "begin");
    LONG result = CreateSchema();
    if (result == ERROR_SUCCESS) {
      rc = sqlite3_exec(m_pDb, "COMMIT", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) result = Fail(rc, "commit");
    }
    if (result != ERROR_SUCCESS) {
      sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
      return result;
    }

    for (int i = 0; i < kStatementCount; ++i) {
      rc = sqlite3_prepare_v3(m_pDb, kStatementSql[i], -1, SQLITE_PREPARE_PERSISTENT, &m_statements[i], nullptr);
      if (rc != SQLITE_OK) return Fail(rc, "prepare");
    }
    return ERROR_SUCCESS;
  }

  LONG CreateSchema() {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(m_pDb, "PRAGMA user_version", -1, &statement, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    int version = rc == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW) return Fail(rc, "schema version");
    if (version == kSchemaVersion) return ERROR_SUCCESS;
    if (version != 0) {
      Log(ELogLevel::Error, "registry: %s has schema version %d, this program knows %d", m_strOpenPath.c_str(),
          version, kSchemaVersion);
      return ERROR_BAD_FORMAT;
    }
    rc = sqlite3_exec(m_pDb, kSchema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(m_pDb, "PRAGMA user_version=1", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? ERROR_SUCCESS : Fail(rc, "schema");
  }

  // With a WAL journal, NORMAL flushes at checkpoints only: a commit survives the program's crash,
  // not necessarily a power cut.
  const char* SynchronousPragma() const { return m_bDurable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL"; }

  std::string m_strPath;
  bool m_bPathSet = false;
  bool m_bDurable = true;
  std::string m_strOpenPath;
  sqlite3* m_pDb = nullptr;
  sqlite3_stmt* m_statements[kStatementCount] = {};
  std::vector<CHandleSlot> m_slots;
  std::vector<size_t> m_freeSlots;
};

// The hive's writer lock, then its lock.
class CHiveGuard {
 public:
  explicit CHiveGuard(CHive& hive) : m_writer(hive.m_writer), m_lock(hive.m_lock) {}

 private:
  std::lock_guard<std::recursive_mutex> m_writer;
  std::lock_guard<std::mutex> m_lock;
};

CHive& Hive() {
  // Never destroyed: threads that outlive main's return may still use the registry.
  static CHive* hive = new CHive;
  return *hive;
}

LONG Result(LONG rc) {
  if (rc != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(rc));
  return rc;
}

// Copies a name into a caller's char buffer of *size chars (terminator included); on success
// *size becomes the name's length without the terminator.
bool CopyName(std::string_view name, LPSTR buffer, LPDWORD size) {
  if (name.size() + 1 > *size) return false;
  memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  *size = static_cast<DWORD>(name.size());
  return true;
}

// The empty class text that RegEnumKeyEx and RegQueryInfoKey report.
LONG CopyEmptyClass(LPSTR lpClass, LPDWORD lpcchClass) {
  if (lpClass && !lpcchClass) return ERROR_INVALID_PARAMETER;
  if (lpClass) {
    if (*lpcchClass < 1) return ERROR_MORE_DATA;
    lpClass[0] = '\0';
  }
  if (lpcchClass) *lpcchClass = 0;
  return ERROR_SUCCESS;
}

LONG OpenKey(HKEY hKey, LPCSTR lpSubKey, REGSAM samDesired, PHKEY phkResult) {
  std::vector<std::string_view> parts;
  LONG rc = SplitKeyPath(lpSubKey, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  COpenKey base;
  rc = hive.Begin(hKey, 0, &base);
  if (rc != ERROR_SUCCESS) return rc;
  int64_t id = 0;
  rc = hive.FindKey(base.id, parts, &id);
  if (rc != ERROR_SUCCESS) return rc;
  HKEY handle = hive.NewHandle(id, GrantedAccess(samDesired));
  if (!handle) return ERROR_TOO_MANY_OPEN_FILES;
  *phkResult = handle;
  return ERROR_SUCCESS;
}

LONG CreateKey(HKEY hKey, LPCSTR lpSubKey, REGSAM samDesired, PHKEY phkResult, LPDWORD lpdwDisposition) {
  std::vector<std::string_view> parts;
  LONG rc = SplitKeyPath(lpSubKey, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  COpenKey base;
  rc = hive.Begin(hKey, KEY_CREATE_SUB_KEY, &base);
  if (rc != ERROR_SUCCESS) return rc;

  // Opening an existing key needs no write transaction.
  int64_t id = 0;
  size_t found = 0;
  rc = hive.CheckKey(base.id);
  if (rc == ERROR_SUCCESS) rc = hive.Walk(base.id, parts, &found, &id);
  if (rc != ERROR_SUCCESS) return rc;
  bool created = false;
  if (found < parts.size()) {
    // Walk again inside the transaction: another process may have changed the path meanwhile.
    rc = hive.Write([&]() -> LONG {
      LONG result = hive.CheckKey(base.id);
      if (result == ERROR_SUCCESS) result = hive.Walk(base.id, parts, &found, &id);
      for (size_t i = found; result == ERROR_SUCCESS && i < parts.size(); ++i) {
        result = hive.InsertKey(id, parts[i], &id);
        created = true;
      }
      return result;
    });
    if (rc != ERROR_SUCCESS) return rc;
  }
  HKEY handle = hive.NewHandle(id, GrantedAccess(samDesired));
  if (!handle) return ERROR_TOO_MANY_OPEN_FILES;
  *phkResult = handle;
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG QueryValue(HKEY hKey, LPCSTR lpValueName, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  COpenKey key;
  LONG rc = hive.Begin(hKey, KEY_QUERY_VALUE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  auto use = hive.Use(kQueryValue);
  use.Bind(1, key.id).Bind(2, ValueName(lpValueName));
  int step = use.Step();
  if (step == SQLITE_DONE) return hive.MissingOrDeleted(key.id, ERROR_FILE_NOT_FOUND);
  if (step != SQLITE_ROW) return hive.Fail(step, "value query");
  DWORD size;
  const void* data = use.Blob(1, &size);
  if (lpType) *lpType = static_cast<DWORD>(use.Int(0));
  if (lpData) {
    if (*lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    if (size) memcpy(lpData, data, size);
  }
  if (lpcbData) *lpcbData = size;
  return ERROR_SUCCESS;
}

LONG SetValue(HKEY hKey, LPCSTR lpValueName, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  COpenKey key;
  LONG rc = hive.Begin(hKey, KEY_SET_VALUE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  return hive.Write([&]() -> LONG {
    LONG result = hive.TouchKey(key.id);
    if (result != ERROR_SUCCESS) return result;
    auto use = hive.Use(kSetValue);
    use.Bind(1, key.id).Bind(2, ValueName(lpValueName)).Bind(3, static_cast<int64_t>(dwType)).BindBlob(4, lpData, cbData);
    return hive.Run(use, "value write");
  });
}

LONG DeleteValue(HKEY hKey, LPCSTR lpValueName) {
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  COpenKey key;
  LONG rc = hive.Begin(hKey, KEY_SET_VALUE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  return hive.Write([&]() -> LONG {
    auto use = hive.Use(kDeleteValue);
    use.Bind(1, key.id).Bind(2, ValueName(lpValueName));
    LONG result = hive.Run(use, "value delete");
    if (result != ERROR_SUCCESS) return result;
    if (sqlite3_changes(hive.Db()) == 0) return hive.MissingOrDeleted(key.id, ERROR_FILE_NOT_FOUND);
    return hive.TouchKey(key.id);
  });
}

LONG DeleteKey(HKEY hKey, LPCSTR lpSubKey) {
  std::vector<std::string_view> parts;
  LONG rc = SplitKeyPath(lpSubKey, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  COpenKey base;
  rc = hive.Begin(hKey, 0, &base);
  if (rc != ERROR_SUCCESS) return rc;
  return hive.Write([&]() -> LONG {
    int64_t id = 0;
    LONG result = hive.FindKey(base.id, parts, &id);
    if (result != ERROR_SUCCESS) return result;
    if (id <= kLastRootId) return ERROR_ACCESS_DENIED;
    int64_t parent = 0;
    {
      auto use = hive.Use(kHasChildren);
      use.Bind(1, id);
      int step = use.Step();
      if (step != SQLITE_ROW) return hive.Fail(step, "sub-key count");
      if (use.Int(0)) return ERROR_ACCESS_DENIED;
    }
    {
      auto use = hive.Use(kParentOf);
      use.Bind(1, id);
      int step = use.Step();
      if (step != SQLITE_ROW) return step == SQLITE_DONE ? ERROR_KEY_DELETED : hive.Fail(step, "key lookup");
      parent = use.Int(0);
    }
    auto use = hive.Use(kDeleteKey);
    use.Bind(1, id);
    result = hive.Run(use, "key delete");
    return result == ERROR_SUCCESS ? hive.TouchKey(parent) : result;
  });
}

LONG EnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPSTR lpClass, LPDWORD lpcchClass,
             FILETIME* lpftLastWriteTime) {
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  COpenKey key;
  LONG rc = hive.Begin(hKey, KEY_ENUMERATE_SUB_KEYS, &key);
  if (rc != ERROR_SUCCESS) return rc;
  auto use = hive.Use(kEnumKey);
  use.Bind(1, key.id).Bind(2, static_cast<int64_t>(dwIndex));
  int step = use.Step();
  // A deleted key has no sub-keys (only leaves are deleted), so a found row proves the key.
  if (step == SQLITE_DONE) return hive.MissingOrDeleted(key.id, ERROR_NO_MORE_ITEMS);
  if (step != SQLITE_ROW) return hive.Fail(step, "sub-key enumeration");
  std::string_view name = use.Text(0);
  if (name.size() + 1 > *lpcchName) return ERROR_MORE_DATA;
  if (lpClass && *lpcchClass < 1) return ERROR_MORE_DATA;
  CopyName(name, lpName, lpcchName);
  CopyEmptyClass(lpClass, lpcchClass);
  if (lpftLastWriteTime) *lpftLastWriteTime = UInt64ToFileTime(static_cast<ULONGLONG>(use.Int(1)));
  return ERROR_SUCCESS;
}

LONG EnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpType, LPBYTE lpData,
               LPDWORD lpcbData) {
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  COpenKey key;
  LONG rc = hive.Begin(hKey, KEY_QUERY_VALUE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  auto use = hive.Use(kEnumValue);
  use.Bind(1, key.id).Bind(2, static_cast<int64_t>(dwIndex));
  int step = use.Step();
  if (step == SQLITE_DONE) return hive.MissingOrDeleted(key.id, ERROR_NO_MORE_ITEMS);
  if (step != SQLITE_ROW) return hive.Fail(step, "value enumeration");
  std::string_view name = use.Text(0);
  DWORD size;
  const void* data = use.Blob(2, &size);
  bool nameFits = name.size() + 1 <= *lpcchValueName;
  bool dataFits = !lpData || size <= *lpcbData;
  if (!nameFits || !dataFits) {
    if (lpcbData && !dataFits) *lpcbData = size;
    return ERROR_MORE_DATA;
  }
  CopyName(name, lpValueName, lpcchValueName);
  if (lpType) *lpType = static_cast<DWORD>(use.Int(1));
  if (lpData && size) memcpy(lpData, data, size);
  if (lpcbData) *lpcbData = size;
  return ERROR_SUCCESS;
}

LONG QueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen,
                  LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                  LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime) {
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  COpenKey key;
  LONG rc = hive.Begin(hKey, KEY_QUERY_VALUE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  int64_t written = 0;
  rc = hive.CheckKey(key.id, &written);
  if (rc != ERROR_SUCCESS) return rc;
  int64_t subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
  {
    auto use = hive.Use(kKeyStats);
    use.Bind(1, key.id);
    int step = use.Step();
    if (step != SQLITE_ROW) return hive.Fail(step, "key statistics");
    subKeys = use.Int(0);
    maxSubKey = use.Int(1);
  }
  {
    auto use = hive.Use(kValueStats);
    use.Bind(1, key.id);
    int step = use.Step();
    if (step != SQLITE_ROW) return hive.Fail(step, "value statistics");
    values = use.Int(0);
    maxValueName = use.Int(1);
    maxValue = use.Int(2);
  }
  rc = CopyEmptyClass(lpClass, lpcchClass);
  if (rc != ERROR_SUCCESS) return rc;
  if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(subKeys);
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(maxSubKey);
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = static_cast<DWORD>(values);
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(maxValueName);
  if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(maxValue);
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = UInt64ToFileTime(static_cast<ULONGLONG>(written));
  return ERROR_SUCCESS;
}

LONG FlushKey(HKEY hKey) {
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  COpenKey key;
  LONG rc = hive.Begin(hKey, 0, &key);
  return rc == ERROR_SUCCESS ? hive.CheckKey(key.id) : rc;
}

LONG QueryString(HKEY hKey, const char* name, std::string* utf8) {
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  {
    CHive& hive = Hive();
    CHiveGuard guard(hive);
    COpenKey key;
    LONG rc = hive.Begin(hKey, KEY_QUERY_VALUE, &key);
    if (rc != ERROR_SUCCESS) return rc;
    rc = hive.ReadValue(key.id, ValueName(name), &type, &data);
    if (rc != ERROR_SUCCESS) return rc;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  std::u16string text = Utf16FromLeBytes(data.data(), data.size());
  if (size_t end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
  *utf8 = Utf16ToUtf8(text);
  return ERROR_SUCCESS;
}

}  // namespace

LONG BeginRegistryTransaction() {
  CHive& hive = Hive();
  hive.m_writer.lock();  // held until the transaction ends
  LONG rc = ERROR_SUCCESS;
  {
    CHiveGuard guard(hive);
    if (hive.m_bTransaction) {
      rc = ERROR_INVALID_FUNCTION;
    } else {
      rc = hive.Open();
      if (rc == ERROR_SUCCESS) {
        const int step = RetryWhileBusy([&] { return hive.Use(kBegin).Step(); });
        if (step != SQLITE_DONE) rc = hive.Fail(step, "begin");
      }
      hive.m_bTransaction = rc == ERROR_SUCCESS;
    }
  }
  if (rc != ERROR_SUCCESS) hive.m_writer.unlock();
  return rc;
}

LONG EndRegistryTransaction(bool commit) {
  CHive& hive = Hive();
  LONG rc = ERROR_SUCCESS;
  {
    CHiveGuard guard(hive);
    if (!hive.m_bTransaction) return ERROR_INVALID_FUNCTION;
    hive.m_bTransaction = false;
    if (commit) {
      const int step = hive.Use(kCommit).Step();
      if (step != SQLITE_DONE) rc = hive.Fail(step, "commit");
    }
    if (!commit || rc != ERROR_SUCCESS) hive.Use(kRollback).Step();
  }
  hive.m_writer.unlock();
  return rc;
}

void SetRegistryHivePath(const std::string& path) {
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  hive.SetPath(path);
}

std::string GetRegistryHivePath() {
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  return hive.GetPath();
}

void SetRegistryDurableCommits(bool durable) {
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  hive.SetDurable(durable);
}

void CloseRegistryHive() {
  CHive& hive = Hive();
  CHiveGuard guard(hive);
  hive.Close();
}

LONG RegSetStringValue(HKEY hKey, const char* name, const std::string& utf8) {
  std::vector<uint8_t> data = Utf8ToUtf16LeBytes(utf8, true);
  if (data.size() > MAXDWORD) return Result(ERROR_INVALID_PARAMETER);
  return RegSetValueEx(hKey, name, 0, REG_SZ, data.data(), static_cast<DWORD>(data.size()));
}

LONG RegQueryStringValue(HKEY hKey, const char* name, std::string* utf8) {
  if (!utf8) return Result(ERROR_INVALID_PARAMETER);
  return Result(QueryString(hKey, name, utf8));
}

}  // namespace host

LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return host::Result(ERROR_INVALID_PARAMETER);
  *phkResult = nullptr;
  return host::Result(host::OpenKey(hKey, lpSubKey, samDesired, phkResult));
}

LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD dwOptions, REGSAM samDesired,
                    const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult) return host::Result(ERROR_INVALID_PARAMETER);
  *phkResult = nullptr;
  if (!lpSubKey || dwOptions != REG_OPTION_NON_VOLATILE) return host::Result(ERROR_INVALID_PARAMETER);
  return host::Result(host::CreateKey(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition));
}

LONG RegCloseKey(HKEY hKey) {
  host::CHive& hive = host::Hive();
  host::CHiveGuard guard(hive);
  return host::Result(hive.CloseHandle(hKey));
}

LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                     LPDWORD lpcbData) {
  if (lpReserved || (lpData && !lpcbData)) return host::Result(ERROR_INVALID_PARAMETER);
  return host::Result(host::QueryValue(hKey, lpValueName, lpType, lpData, lpcbData));
}

LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return host::Result(ERROR_INVALID_PARAMETER);
  return host::Result(host::SetValue(hKey, lpValueName, dwType, lpData, cbData));
}

LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName) { return host::Result(host::DeleteValue(hKey, lpValueName)); }

LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return host::Result(ERROR_INVALID_PARAMETER);
  return host::Result(host::DeleteKey(hKey, lpSubKey));
}

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                  LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return host::Result(ERROR_INVALID_PARAMETER);
  return host::Result(host::EnumKey(hKey, dwIndex, lpName, lpcchName, lpClass, lpcchClass, lpftLastWriteTime));
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                  LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
    return host::Result(ERROR_INVALID_PARAMETER);
  return host::Result(host::EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpType, lpData, lpcbData));
}

LONG RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                     LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                     LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                     FILETIME* lpftLastWriteTime) {
  if (lpReserved || (lpClass && !lpcchClass)) return host::Result(ERROR_INVALID_PARAMETER);
  return host::Result(host::QueryInfoKey(hKey, lpClass, lpcchClass, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen,
                                         lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen, lpcbSecurityDescriptor,
                                         lpftLastWriteTime));
}

LONG RegFlushKey(HKEY hKey) { return host::Result(host::FlushKey(hKey)); }
