#include "host/gdi/GdiTable.h"

#include <atomic>

#include "host/win/SlotTable.h"
#include "host/win/WinError.h"

namespace host {
namespace {

// Value layout: bits 0..23 slot + 1, bits 24..55 generation, bits 56..59 kind, bit 60 set. Kernel
// handles stay below 2^56, so the two tables never accept each other's handles.
constexpr uintptr_t kIndexBits = 24;
constexpr uintptr_t kIndexMask = (uintptr_t{1} << kIndexBits) - 1;
constexpr uintptr_t kMarker = uintptr_t{1} << 60;
constexpr size_t kMaxObjects = kIndexMask - 1;

CSlotTable<CGdiObject>& GetTable() {
  // Never destroyed: late threads may still delete objects.
  static auto* table = new CSlotTable<CGdiObject>(kMaxObjects);
  return *table;
}

std::atomic<size_t> g_live[8];  // live objects by kind

bool Decode(HGDIOBJ handle, size_t* index, uint32_t* generation, EGdiKind* kind) {
  auto value = reinterpret_cast<uintptr_t>(handle);
  if ((value >> 61) != 0 || (value & kMarker) == 0) return false;
  uintptr_t slot = value & kIndexMask;
  if (slot == 0) return false;
  *index = slot - 1;
  *generation = static_cast<uint32_t>(value >> kIndexBits);
  *kind = static_cast<EGdiKind>((value >> 56) & 0xF);
  return true;
}

}  // namespace

HGDIOBJ RegisterGdiObject(std::shared_ptr<CGdiObject> object) {
  if (!object) return nullptr;
  auto kind = static_cast<uintptr_t>(object->GetKind());
  CSlotTable<CGdiObject>::Key key;
  if (!GetTable().Insert(std::move(object), &key)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ++g_live[kind & 7];
  uintptr_t value = kMarker | (kind << 56) | (static_cast<uintptr_t>(key.generation) << kIndexBits) | (key.index + 1);
  return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<CGdiObject> LookupGdiObject(HGDIOBJ handle) {
  size_t index;
  uint32_t generation;
  EGdiKind kind;
  if (Decode(handle, &index, &generation, &kind)) {
    auto object = GetTable().Find({index, generation});
    if (object && object->GetKind() == kind) return object;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

EGdiKind GetGdiHandleKind(HGDIOBJ handle) {
  size_t index;
  uint32_t generation;
  EGdiKind kind;
  if (!Decode(handle, &index, &generation, &kind)) return EGdiKind::None;
  return kind;
}

bool UnregisterGdiObject(HGDIOBJ handle) {
  size_t index;
  uint32_t generation;
  EGdiKind kind;
  // The kind bits must match too: a forged kind would otherwise miscount the live objects.
  auto object = Decode(handle, &index, &generation, &kind) ? GetTable().Find({index, generation}) : nullptr;
  if (!object || object->GetKind() != kind || !GetTable().Remove({index, generation})) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  --g_live[static_cast<int>(kind) & 7];
  return true;
}

size_t CountGdiHandles(EGdiKind kind) { return g_live[static_cast<int>(kind) & 7]; }

}  // namespace host
