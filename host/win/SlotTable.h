#pragma once
// The core of the host's handle tables: shared objects in slots, each named by its index and a
// generation that changes whenever the slot is reused, so a closed handle never names a newer
// object. Each table encodes index and generation into its own handle values. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace host {

template <class T>
class CSlotTable {
 public:
  struct Key {
    size_t index;
    uint32_t generation;  // never 0 for a live slot
  };

  explicit CSlotTable(size_t capacity) : m_capacity(capacity) {}

  // Enters the object; false when the table is full.
  bool Insert(std::shared_ptr<T> object, Key* key) {
    std::lock_guard<std::mutex> guard(m_lock);
    size_t index;
    if (!m_free.empty()) {
      index = m_free.back();
      m_free.pop_back();
    } else {
      if (m_slots.size() >= m_capacity) return false;
      index = m_slots.size();
      m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    slot.object = std::move(object);
    if (++slot.generation == 0) slot.generation = 1;
    *key = Key{index, slot.generation};
    ++m_live;
    return true;
  }

  std::shared_ptr<T> Find(Key key) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const Slot* slot = SlotFor(key);
    return slot ? slot->object : nullptr;
  }

  // Takes the object out; null when the key names no live object.
  std::shared_ptr<T> Remove(Key key) {
    std::lock_guard<std::mutex> guard(m_lock);
    Slot* slot = const_cast<Slot*>(SlotFor(key));
    if (!slot) return nullptr;
    std::shared_ptr<T> object = std::move(slot->object);
    m_free.push_back(static_cast<uint32_t>(key.index));
    --m_live;
    return object;
  }

  size_t CountLive() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_live;
  }

  // Calls f(const T&) for every live object, under the table's lock: f must not use the table.
  template <class F>
  void ForEachLive(F&& f) const {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Slot& slot : m_slots)
      if (slot.object) f(*slot.object);
  }

 private:
  struct Slot {
    std::shared_ptr<T> object;
    uint32_t generation = 0;
  };

  const Slot* SlotFor(Key key) const {
    if (key.index >= m_slots.size()) return nullptr;
    const Slot& slot = m_slots[key.index];
    return slot.generation == key.generation && slot.object ? &slot : nullptr;
  }

  const size_t m_capacity;
  mutable std::mutex m_lock;
  std::vector<Slot> m_slots;
  std::vector<uint32_t> m_free;
  size_t m_live = 0;
};

}  // namespace host
