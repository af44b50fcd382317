#include "host/gdi/GdiTable.h"

#include <mutex>
#include <vector>

#include "host/win/WinError.h"

namespace host {
namespace {

// Value layout: bits 0..23 slot + 1, bits 24..55 generation, bits 56..59 kind, bit 60 set. Kernel
// handles stay below 2^56, so the two tables never accept each other's handles.
constexpr uintptr_t kIndexBits = 24;
constexpr uintptr_t kIndexMask = (uintptr_t{1} << kIndexBits) - 1;
constexpr uintptr_t kMarker = uintptr_t{1} << 60;
constexpr size_t kMaxObjects = kIndexMask - 1;

struct Slot {
  std::shared_ptr<CGdiObject> object;
  uint32_t generation = 0;
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<uint32_t> freeList;
  size_t live[8] = {};
};

Table& GetTable() {
  static Table* table = new Table;  // never destroyed: late threads may still delete objects
  return *table;
}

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
  Table& table = GetTable();
  std::lock_guard<std::mutex> guard(table.lock);
  size_t index;
  if (!table.freeList.empty()) {
    index = table.freeList.back();
    table.freeList.pop_back();
  } else {
    if (table.slots.size() >= kMaxObjects) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    index = table.slots.size();
    table.slots.emplace_back();
  }
  Slot& slot = table.slots[index];
  auto kind = static_cast<uintptr_t>(object->GetKind());
  ++table.live[kind & 7];
  slot.object = std::move(object);
  slot.generation = slot.generation + 1;
  if (slot.generation == 0) slot.generation = 1;
  uintptr_t value = kMarker | (kind << 56) | (static_cast<uintptr_t>(slot.generation) << kIndexBits) | (index + 1);
  return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<CGdiObject> LookupGdiObject(HGDIOBJ handle) {
  size_t index;
  uint32_t generation;
  EGdiKind kind;
  if (Decode(handle, &index, &generation, &kind)) {
    Table& table = GetTable();
    std::lock_guard<std::mutex> guard(table.lock);
    if (index < table.slots.size() && table.slots[index].generation == generation && table.slots[index].object &&
        table.slots[index].object->GetKind() == kind)
      return table.slots[index].object;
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
  std::shared_ptr<CGdiObject> object;
  if (Decode(handle, &index, &generation, &kind)) {
    Table& table = GetTable();
    std::lock_guard<std::mutex> guard(table.lock);
    if (index < table.slots.size() && table.slots[index].generation == generation && table.slots[index].object) {
      object = std::move(table.slots[index].object);
      table.freeList.push_back(static_cast<uint32_t>(index));
      --table.live[static_cast<int>(kind) & 7];
    }
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

size_t CountGdiHandles(EGdiKind kind) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.live[static_cast<int>(kind) & 7];
}

}  // namespace host
