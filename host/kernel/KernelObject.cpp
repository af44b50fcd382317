#include "host/kernel/detail/KernelObject.h"

#include "host/kernel/Thread.h"
#include "host/win/SlotTable.h"

namespace host {
namespace {

// Handle value layout: bits 0..23 slot index + 1, bits 24..55 generation. Values stay below
// 2^56, so they never collide with INVALID_HANDLE_VALUE or the negative pseudo handles.
constexpr uintptr_t kIndexBits = 24;
constexpr uintptr_t kIndexMask = (uintptr_t{1} << kIndexBits) - 1;
constexpr size_t kMaxHandles = kIndexMask - 1;

CSlotTable<CKernelObject>& Table() {
  // Never destroyed: threads that outlive main's return may still close handles.
  static auto* table = new CSlotTable<CKernelObject>(kMaxHandles);
  return *table;
}

HANDLE Encode(CSlotTable<CKernelObject>::Key key) {
  return reinterpret_cast<HANDLE>((static_cast<uintptr_t>(key.generation) << kIndexBits) | (key.index + 1));
}

bool Decode(HANDLE handle, CSlotTable<CKernelObject>::Key* key) {
  auto value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || (value >> 56) != 0) return false;
  uintptr_t slot = value & kIndexMask;
  if (slot == 0) return false;
  *key = {slot - 1, static_cast<uint32_t>(value >> kIndexBits)};
  return true;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<CKernelObject> object) {
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CKernelObject* raw = object.get();
  ++raw->m_handleCount;
  CSlotTable<CKernelObject>::Key key;
  if (!Table().Insert(std::move(object), &key)) {
    --raw->m_handleCount;
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  return Encode(key);
}

std::shared_ptr<CKernelObject> LookupHandle(HANDLE handle) {
  if (handle == GetCurrentThread()) return CurrentThreadObject();
  CSlotTable<CKernelObject>::Key key;
  if (Decode(handle, &key))
    if (auto object = Table().Find(key)) return object;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

bool ReleaseHandleReference(const std::shared_ptr<CKernelObject>& object) { return --object->m_handleCount == 0; }

size_t CountOpenHandles() { return Table().CountLive(); }

std::map<std::string, size_t> CountOpenHandlesByKind() {
  std::map<std::string, size_t> kinds;
  Table().ForEachLive([&kinds](const CKernelObject& object) { ++kinds[object.GetKindName()]; });
  return kinds;
}

}  // namespace host

using host::CIoObject;
using host::CKernelObject;

BOOL CloseHandle(HANDLE hObject) {
  host::CSlotTable<CKernelObject>::Key key;
  std::shared_ptr<CKernelObject> object;
  if (host::Decode(hObject, &key)) object = host::Table().Remove(key);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Duplicated handles share the object: only the last close tells it. The object itself goes
  // when the last handle and the last call in flight let go of it.
  if (host::ReleaseHandleReference(object)) object->OnLastHandleClosed();
  return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE hSourceHandle, HANDLE, HANDLE* lpTargetHandle, DWORD, BOOL, DWORD dwOptions) {
  constexpr DWORD kCloseSource = 0x1;  // DUPLICATE_CLOSE_SOURCE
  if (!lpTargetHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto object = host::LookupHandle(hSourceHandle);
  if (!object) return FALSE;
  HANDLE duplicate = host::RegisterHandle(object);
  if (!duplicate) return FALSE;
  *lpTargetHandle = duplicate;
  if (dwOptions & kCloseSource) CloseHandle(hSourceHandle);
  return TRUE;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead, void*) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto io = host::LookupHandleAs<CIoObject>(hFile);
  if (!io) return FALSE;
  if (!lpBuffer && nNumberOfBytesToRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD read = 0;
  BOOL ok = io->Read(lpBuffer, nNumberOfBytesToRead, &read);
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = read;
  return ok;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten, void*) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto io = host::LookupHandleAs<CIoObject>(hFile);
  if (!io) return FALSE;
  if (!lpBuffer && nNumberOfBytesToWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD written = 0;
  BOOL ok = io->Write(lpBuffer, nNumberOfBytesToWrite, &written);
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = written;
  return ok;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  auto io = host::LookupHandleAs<CIoObject>(hFile);
  if (!io) return FALSE;
  return io->Flush();
}
