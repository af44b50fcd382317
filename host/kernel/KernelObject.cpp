#include "host/kernel/KernelObject.h"

#include <mutex>
#include <vector>

#include "host/kernel/Thread.h"

namespace host {
namespace {

// Handle value layout: bits 0..23 slot index + 1, bits 24..55 generation. Values stay below
// 2^56, so they never collide with INVALID_HANDLE_VALUE or the negative pseudo handles.
constexpr uintptr_t kIndexBits = 24;
constexpr uintptr_t kIndexMask = (uintptr_t{1} << kIndexBits) - 1;
constexpr size_t kMaxHandles = kIndexMask - 1;

struct Slot {
  std::shared_ptr<CKernelObject> object;
  uint32_t generation = 0;
};

struct HandleTable {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<uint32_t> freeList;
  size_t live = 0;
};

HandleTable& Table() {
  // Never destroyed: threads that outlive main's return may still close handles.
  static HandleTable* table = new HandleTable;
  return *table;
}

bool Decode(HANDLE handle, size_t* index, uint32_t* generation) {
  auto value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || (value >> 56) != 0) return false;
  uintptr_t slot = value & kIndexMask;
  if (slot == 0) return false;
  *index = slot - 1;
  *generation = static_cast<uint32_t>(value >> kIndexBits);
  return true;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<CKernelObject> object) {
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  size_t index;
  if (!table.freeList.empty()) {
    index = table.freeList.back();
    table.freeList.pop_back();
  } else {
    if (table.slots.size() >= kMaxHandles) {
      SetLastError(ERROR_TOO_MANY_OPEN_FILES);
      return nullptr;
    }
    index = table.slots.size();
    table.slots.emplace_back();
  }
  Slot& slot = table.slots[index];
  ++object->m_handleCount;
  slot.object = std::move(object);
  slot.generation = (slot.generation + 1) & 0xFFFFFFFFu;
  if (slot.generation == 0) slot.generation = 1;
  ++table.live;
  uintptr_t value = (static_cast<uintptr_t>(slot.generation) << kIndexBits) | (index + 1);
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<CKernelObject> LookupHandle(HANDLE handle) {
  if (handle == GetCurrentThread()) return CurrentThreadObject();
  size_t index;
  uint32_t generation;
  if (Decode(handle, &index, &generation)) {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (index < table.slots.size() && table.slots[index].generation == generation && table.slots[index].object)
      return table.slots[index].object;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

bool ReleaseHandleReference(const std::shared_ptr<CKernelObject>& object) { return --object->m_handleCount == 0; }

size_t CountOpenHandles() {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.live;
}

}  // namespace host

using host::CIoObject;
using host::CKernelObject;

BOOL CloseHandle(HANDLE hObject) {
  size_t index;
  uint32_t generation;
  std::shared_ptr<CKernelObject> object;
  if (host::Decode(hObject, &index, &generation)) {
    host::HandleTable& table = host::Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (index < table.slots.size() && table.slots[index].generation == generation && table.slots[index].object) {
      object = std::move(table.slots[index].object);
      table.freeList.push_back(static_cast<uint32_t>(index));
      --table.live;
    }
  }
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
