#pragma once
// The registry: the Win32 registry calls over a hive kept in one SQLite database.
//
// Every write call is one durable transaction (WAL journal, synchronous=FULL), so a value whose
// call returned ERROR_SUCCESS survives a kill of the process or a power loss, and other processes
// may open the same hive at the same time. All calls are thread-safe.
//
// Names are UTF-8. Key and value names compare case-insensitively (ASCII letters) and keep the
// case they were created with. "\" separates the components of a key path; doubled and trailing
// separators are ignored, a leading one is refused (ERROR_BAD_PATHNAME). Name buffer sizes are in
// chars (UTF-8 bytes) and include the terminating zero on input, as in the ANSI forms of the
// calls; data is moved as raw bytes, so REG_SZ data is whatever the caller stored (UTF-16LE with
// its terminating zero, as Windows keeps it; see RegSetStringValue).
//
// Results are the Windows error codes; the calls never throw. An HKEY is an index into the
// registry's own handle table plus a generation: a closed, stale or made-up HKEY gives
// ERROR_INVALID_HANDLE, and a handle to a key that was deleted since gives ERROR_KEY_DELETED.
// Access rights are those the handle was opened with: querying and enumerating values needs
// KEY_QUERY_VALUE, setting and deleting values KEY_SET_VALUE, creating sub-keys
// KEY_CREATE_SUB_KEY, enumerating sub-keys KEY_ENUMERATE_SUB_KEYS. As on Windows, opening a
// sub-key and deleting one need no particular right on the parent handle (the hive has a single
// user, whom every key's permissions allow).

#include <string>

#include "host/win/WinError.h"
#include "host/win/WinTypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// The predefined keys, with their Windows values (sign-extended, as on 64-bit Windows). They need
// no opening, have every access right, and RegCloseKey on them does nothing.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000000u))))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001u))))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000002u))))

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens a new handle to hKey's sub-key lpSubKey (null or "" opens hKey itself again).
LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);

// Opens lpSubKey, creating every missing component of the path in one transaction. hKey needs
// KEY_CREATE_SUB_KEY. Only REG_OPTION_NON_VOLATILE keys exist here: other options give
// ERROR_INVALID_PARAMETER. lpClass and lpSecurityAttributes are ignored.
LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                    const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition);

LONG RegCloseKey(HKEY hKey);

// lpValueName null or "" names the key's default value. lpData null: only *lpType and *lpcbData
// are filled. A buffer smaller than the data gives ERROR_MORE_DATA with the needed size in
// *lpcbData and leaves the buffer as it was.
LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                     LPDWORD lpcbData);

// Stores cbData bytes exactly as given. A new value goes after the key's existing values in
// enumeration order; replacing a value keeps its place and the case of its name.
LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);

LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName);

// Deletes the sub-key lpSubKey (a path; "" deletes hKey's own key) with its values. A key that
// has sub-keys of its own is not deleted (ERROR_ACCESS_DENIED), nor is a predefined key.
LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey);

// The dwIndex-th sub-key in case-insensitive name order. *lpcchName: buffer size in chars with
// the terminator on input, the name's length without it on output; a short buffer gives
// ERROR_MORE_DATA and is left as it was. lpClass, when given, receives an empty text.
LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                  LPDWORD lpcchClass, FILETIME* lpftLastWriteTime);

// The dwIndex-th value in creation order. Name buffer as for RegEnumKeyEx, data buffer as for
// RegQueryValueEx; when either does not fit, the result is ERROR_MORE_DATA, no buffer is
// written, and a short data buffer gets the needed size in *lpcbData.
LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                  LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

// Counts and longest lengths (names in chars without the terminator, data in bytes). Keys have
// no class here: the class is an empty text and its length 0; the security descriptor size is 0.
LONG RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                     LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                     LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                     FILETIME* lpftLastWriteTime);

// Every write is already durable when its call returns; this only checks the handle.
LONG RegFlushKey(HKEY hKey);

namespace host {

// Switches to the hive at path (a file, created with its folder when missing). The current hive
// is closed and every open HKEY other than the predefined ones becomes invalid; the new one opens
// at the next registry call. The default, in force until the first call and again after a call
// with an empty path, is GetSystemRoot() + "/Registry/hive.db".
// For tests: the program keeps the default.
void SetRegistryHivePath(const std::string& path);

// Closes the hive (invalidating every open HKEY); the next registry call opens it again.
void CloseRegistryHive();

// The path last given to SetRegistryHivePath; empty while the default is in force.
std::string GetRegistryHivePath();

// Whether a commit returns only once it is on the disk (the default), or as soon as the operating
// system holds it: then a crash of the program still loses nothing, a power cut may lose the last
// commits. Test programs, which never outlive a power cut, turn it off to save a disk flush a
// write. Applies to the open hive at once and to every hive opened later.
void SetRegistryDurableCommits(bool durable);

// One transaction for the calls this thread makes until it ends: the writes are saved together
// with one durable save at the commit, or none of them (rollback, or a process killed before the
// commit). A failed call inside takes back only what it did itself. The registry calls of other
// threads wait until the transaction ends. Transactions do not nest (ERROR_INVALID_FUNCTION).
LONG BeginRegistryTransaction();
// Commits (true) or rolls back (false) this thread's transaction; ERROR_INVALID_FUNCTION when none
// is open. A commit that fails rolls back.
LONG EndRegistryTransaction(bool commit);

// A REG_SZ value from UTF-8 text: stored as UTF-16LE with its terminating zero, so an empty text
// takes 2 bytes. Needs KEY_SET_VALUE.
LONG RegSetStringValue(HKEY hKey, const char* name, const std::string& utf8);

// Reads a REG_SZ or REG_EXPAND_SZ value (not expanded) as UTF-8, up to its first zero character.
// Another type gives ERROR_INVALID_DATA. *utf8 is left as it was on failure.
LONG RegQueryStringValue(HKEY hKey, const char* name, std::string* utf8);

}  // namespace host
