#pragma once
// One shared T per CAN channel for as long as handles to it exist. Get hands out a new handle;
// the first handle of a channel creates T with the address of the channel's entry in the J1939
// stack table, and the last one to go deletes it. Handles are made and dropped by device handlers
// on the I/O manager thread only, so the map takes no lock.

#include <map>
#include <memory>

#include "devices/j1939/J1939StackTable.h"

template <class T>
class CRefCountedSingleton {
 public:
  static std::shared_ptr<CRefCountedSingleton> Get(unsigned channel) {
    Entry& entry = Instances()[channel];
    if (entry.count == 0) entry.object = std::make_unique<T>(GetJ1939StackTableEntry(channel));
    ++entry.count;
    return std::shared_ptr<CRefCountedSingleton>(new CRefCountedSingleton(channel, entry.object.get()));
  }

  virtual ~CRefCountedSingleton() {
    auto it = Instances().find(m_uChannel);
    if (it != Instances().end() && --it->second.count == 0) Instances().erase(it);
  }
  CRefCountedSingleton(const CRefCountedSingleton&) = delete;
  CRefCountedSingleton& operator=(const CRefCountedSingleton&) = delete;

  T* operator->() const { return m_pObject; }
  T& operator*() const { return *m_pObject; }
  // How many handles the channel's T has; 0 when it has none.
  static unsigned CountFor(unsigned channel) {
    auto it = Instances().find(channel);
    return it == Instances().end() ? 0 : it->second.count;
  }

 private:
  struct Entry {
    unsigned count = 0;
    std::unique_ptr<T> object;
  };
  static std::map<unsigned, Entry>& Instances() {
    static std::map<unsigned, Entry> instances;
    return instances;
  }

  CRefCountedSingleton(unsigned channel, T* object) : m_uChannel(channel), m_pObject(object) {}

  const unsigned m_uChannel;
  T* const m_pObject;
};
