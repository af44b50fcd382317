#pragma once
// The recent traffic of one CAN port, newest frames kept in a ring: what the router records of
// every frame it delivers or sends. Each frame is named after its sender (from the J1939 address
// claims seen) or its message (from the name table); the traffic viewer filters what is kept and
// reads it from the UI thread, and a worker thread writes it as a CAN log file, so every access
// takes the buffer's lock.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "devices/can/CANFrame.h"
#include "devices/can/RingBuffer.h"
#include "devices/canlog/CANNameTable.h"
#include "host/kernel/Sync.h"

struct CBufferedCANFrame {
  CCANFrame frame;
  uint8_t channel = 0;       // 0..7
  bool transmitted = false;  // sent by this display
  bool identified = false;   // the sender is known by its address claim (or a claim snapshot record)
  const CCANNameRecord* name = nullptr;  // the sender's or the message's name; owned by the buffer
  uint32_t bufferTime = 0;   // program tick when it was recorded
};

constexpr uint64_t kNoJ1939Name = ~uint64_t{0};

// The address claims seen on one channel: the NAME and its name record per source address.
class CJ1939AddressTable {
 public:
  struct Entry {
    uint64_t name = kNoJ1939Name;
    const CCANNameRecord* record = nullptr;
  };
  static constexpr size_t kAddresses = 254;

  virtual ~CJ1939AddressTable() = default;

  void Link(const CCANNameTable* names) { m_pNames = names; }
  // Looks at address claims only; a claim repeated with only the top NAME bit changed is not
  // stored again.
  void Track(const CCANFrame& frame);
  const Entry& At(uint8_t address) const { return m_entries[address]; }
  void CopyClaimsFrom(const CJ1939AddressTable& other) { m_entries = other.m_entries; }

 private:
  std::array<Entry, kAddresses> m_entries{};
  const CCANNameTable* m_pNames = nullptr;
};

class CCANFrameBuffer {
 public:
  static constexpr int kChannels = 8;

  explicit CCANFrameBuffer(size_t capacity);

  // Offers a frame sent or received on a channel (0..7; others count as channel 0).
  void Record(int channel, const CCANFrame& frame, bool transmitted);
  void AddFrame(int channel, const CCANFrame& frame, bool transmitted) { Record(channel, frame, transmitted); }
  // Empty the ring; the address tables stay.
  void Clear();
  void SetCapacity(size_t capacity);

  size_t GetCount() const;
  uint64_t GetTotal() const;
  // The count, the running total and the first frame's buffer time, read in one locked step so
  // that they belong together.
  struct CCounts {
    size_t m_nCount = 0;
    uint64_t m_nTotal = 0;
    uint32_t m_dwFirstBufferTime = 0;
  };
  CCounts GetCounts() const;
  // Stops buffering and returns the running total at that moment, in one locked step.
  uint64_t DisableBufferingAndGetTotal();
  size_t GetCapacity() const;
  // Index 0 is the oldest frame held.
  CBufferedCANFrame At(size_t index) const;
  CBufferedCANFrame GetFrame(size_t index) const { return At(index); }

  void EnableBuffering();
  void DisableBuffering();
  bool IsBufferingEnabled() const;
  void SetSentFilter(bool on);
  void SetUnknownFilter(bool on);
  void SetNonJ1939Filter(bool on);
  // Exclude received frames that carry this name; false when no record has it.
  bool SetNameExcluded(const std::string& name, bool excluded);
  // Clears the three filters and every exclusion.
  void ResetFilters();

  const CCANNameRecord* GetNameByAddress(int channel, uint8_t address) const;
  // The live claim of that address, or false when it is not claimed.
  bool GetClaim(int channel, uint8_t address, CJ1939AddressTable::Entry* entry) const;
  const CCANNameTable& GetNames() const { return m_names; }

  // Writes the buffered frames as a CANLOGV1.0 file (the claims valid at the oldest frame first)
  // and starts a new buffering period. Nothing is written for an empty ring. A failed write is
  // logged and keeps the frames for another try. True when a file was written.
  bool WriteLog(const std::string& path);

 private:
  void StoreLocked(const CBufferedCANFrame& entry);

  mutable CCriticalSection m_lock;
  CRingBuffer<CBufferedCANFrame> m_ring;
  CCANNameTable m_names;
  std::array<CJ1939AddressTable, kChannels> m_live;
  std::array<CJ1939AddressTable, kChannels> m_snapshot;
  bool m_bSentFilter = false;
  bool m_bUnknownFilter = false;
  bool m_bNonJ1939Filter = false;
  bool m_bEnabled = true;
  uint32_t m_dwFirstBufferTime = 0;
};
