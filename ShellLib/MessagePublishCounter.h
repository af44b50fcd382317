#pragma once
// Diagnostics of the guidance display's input: for five message types, when each of the recent
// messages was published (a ring of 30 entries, or 100 with the long history), written into the
// screen snapshot as text with the approximate rate.
//
// A counter records inside the publication of its type, on the publisher's thread, with that
// type's lock held; dumps and capacity changes take the same lock, so a push never overlaps them.
// Recording is suspended while a screen snapshot is being taken, so that the written history ends
// at the snapshot's reference tick. The collection lives from the main window's creation until
// the program ends (or DeleteMessageCounters).

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/MessageTrigger.h"
#include "host/win/WinTypes.h"

namespace MessageCounter {

class CMessagePublishCounterBase {
 public:
  virtual ~CMessagePublishCounterBase() = default;
  virtual std::string Dump() const = 0;
  virtual void UseLongHistory() = 0;   // 100 entries
  virtual void UseShortHistory() = 0;  // 30 entries
};

// A fixed-capacity ring: a push onto a full ring overwrites the oldest entry. The entries are
// made once with the ring, so a push allocates nothing.
template <class Entry>
class CRingBuffer {
 public:
  explicit CRingBuffer(size_t capacity) : m_entries(capacity) {}
  virtual ~CRingBuffer() = default;

  void Push(Entry entry) {
    if (m_entries.empty()) return;
    m_entries[(m_nOldest + m_nCount) % m_entries.size()] = std::move(entry);
    if (m_nCount == m_entries.size())
      m_nOldest = (m_nOldest + 1) % m_entries.size();
    else
      ++m_nCount;
    ++m_nPushed;
  }
  // A new capacity: the held entries are pushed again oldest first, so the newest ones survive,
  // and the pushed count restarts with them.
  void SetCapacity(size_t capacity) {
    std::vector<Entry> held;
    held.reserve(m_nCount);
    for (size_t i = 0; i < m_nCount; ++i) held.push_back(At(i));
    m_entries.assign(capacity, Entry());
    m_nOldest = m_nCount = m_nPushed = 0;
    for (Entry& entry : held) Push(std::move(entry));
  }
  size_t GetCount() const { return m_nCount; }
  size_t GetCapacity() const { return m_entries.size(); }
  size_t GetPushed() const { return m_nPushed; }
  // 0 is the oldest.
  const Entry& At(size_t index) const { return m_entries[(m_nOldest + index) % m_entries.size()]; }

 private:
  std::vector<Entry> m_entries;
  size_t m_nOldest = 0;
  size_t m_nCount = 0;
  size_t m_nPushed = 0;
};

constexpr size_t kShortHistory = 30;
constexpr size_t kLongHistory = 100;

// Recording suspended and the reference tick, shared with the screen-snapshot request.
bool IsRecordingSuspended();
DWORD GetReferenceTick();
// Stores the tick as the reference, then suspends recording.
void SuspendRecording(DWORD referenceTick);
void ResumeRecording();

template <class T>
class CMessagePublishCounter final : public CMessagePublishCounterBase, public CMessageTrigger {
 public:
  struct CMessageEntry {
    DWORD m_dwTick = 0;
    std::shared_ptr<const T> m_pMessage;
  };

  // The text of one message in the dump; null gives the type's default text form.
  using CDescribe = std::string (*)(const T&);

  // typeName: the type's readable name ("class CMachinePosition"). The ring holds capacity
  // entries until a history length is chosen.
  explicit CMessagePublishCounter(std::string typeName, size_t capacity = kShortHistory, CDescribe describe = nullptr);
  ~CMessagePublishCounter() override;

  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const T> payload) override;
  std::string GetName() const override { return "CMessagePublishCounter"; }

  std::string Dump() const override;
  void UseLongHistory() override { Resize(kLongHistory); }
  void UseShortHistory() override { Resize(kShortHistory); }

 private:
  void Resize(size_t capacity);

  std::string m_strTypeName;
  CDescribe m_pDescribe;
  CRingBuffer<CMessageEntry> m_ring;
  bool m_bSubscribed = false;
};

// The five counters in the order CMachinePosition, CDesignPlaneParameters,
// CVerticalGuidanceParameters, CQXJData, CQXJQYJData.
class CMessageCounters {
 public:
  CMessageCounters();
  std::string DumpAll() const;
  void UseLongHistory();
  void UseShortHistory();
  size_t GetCount() const { return m_counters.size(); }

 private:
  std::vector<std::unique_ptr<CMessagePublishCounterBase>> m_counters;
};

// Made on the first call (recording starts then).
CMessageCounters& GetMessageCounters();
bool HaveMessageCounters();
// Unsubscribes and frees the collection; the next GetMessageCounters makes a new one.
void DeleteMessageCounters();

}  // namespace MessageCounter

// The members of CMessagePublishCounter, for the sources that instantiate it for their types.
#include "ShellLib/MessagePublishCounterImpl.h"
