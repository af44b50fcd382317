#include "devices/can/CANFrameBuffer.h"

#include <cstring>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/kernel/Handle.h"

namespace {

int ChannelIndex(int channel) { return channel >= 0 && channel < CCANFrameBuffer::kChannels ? channel : 0; }

uint64_t NameOf(const uint8_t data[8]) {
  uint64_t name = 0;
  for (int i = 7; i >= 0; --i) name = name << 8 | data[i];
  return name;
}

bool IsAddressClaim(uint32_t id) { return ((id >> 16) & 0x3FF) == 0x0EE; }

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutRecord(std::vector<uint8_t>& out, uint8_t flags, uint8_t channel, uint32_t time, uint32_t id, uint8_t length,
               const uint8_t* data) {
  out.push_back(static_cast<uint8_t>((flags & 0x1F) | (channel & 0x7) << 5));
  PutU32(out, time);
  PutU32(out, id);
  out.push_back(length);
  out.insert(out.end(), data, data + length);
}

}  // namespace

void CJ1939AddressTable::Track(const CCANFrame& frame) {
  if (!IsAddressClaim(frame.id)) return;
  const uint8_t source = static_cast<uint8_t>(frame.id & 0xFF);
  if (source >= kAddresses) return;
  const uint64_t name = NameOf(frame.data);
  Entry& entry = m_entries[source];
  constexpr uint64_t kAllButTopBit = ~(uint64_t{1} << 63);
  if (entry.name != kNoJ1939Name && (entry.name & kAllButTopBit) == (name & kAllButTopBit)) return;
  entry.name = name;
  entry.record = m_pNames ? m_pNames->FindDevice(name) : nullptr;
}

CCANFrameBuffer::CCANFrameBuffer(size_t capacity) {
  m_ring.Resize(capacity);
  for (auto& table : m_live) table.Link(&m_names);
  for (auto& table : m_snapshot) table.Link(&m_names);
}

void CCANFrameBuffer::Record(int channel, const CCANFrame& frame, bool transmitted) {
  CBufferedCANFrame entry;
  entry.frame = frame;
  entry.channel = static_cast<uint8_t>(ChannelIndex(channel));
  entry.transmitted = transmitted;
  entry.identified = true;
  entry.bufferTime = GetCurrentTickCount();
  std::lock_guard<CCriticalSection> guard(m_lock);
  CJ1939AddressTable& table = m_live[entry.channel];
  table.Track(frame);
  if (transmitted) {
    entry.name = m_names.GetOwn();
  } else {
    const uint8_t source = static_cast<uint8_t>(frame.id & 0xFF);
    bool byMessage = source >= CJ1939AddressTable::kAddresses;
    if (!byMessage) {
      const CJ1939AddressTable::Entry& claim = table.At(source);
      entry.name = claim.record;
      byMessage = !claim.record && claim.name == kNoJ1939Name;
    }
    if (byMessage) {
      entry.name = m_names.FindMessage(frame.id);
      entry.identified = false;
    }
  }
  StoreLocked(entry);
}

void CCANFrameBuffer::StoreLocked(const CBufferedCANFrame& entry) {
  if (!m_bEnabled) return;
  if (entry.transmitted && m_bSentFilter) return;
  if (!entry.transmitted) {
    if (m_bNonJ1939Filter && !entry.identified) return;
    if (!entry.name && m_bUnknownFilter) return;
    if (entry.name && entry.name->excluded) return;
  }
  if (m_dwFirstBufferTime == 0) m_dwFirstBufferTime = entry.bufferTime;
  CBufferedCANFrame evicted;
  // The snapshot tables follow the ring's oldest frame, so they always hold the claims valid
  // just before it.
  if (m_ring.Push(entry, &evicted)) m_snapshot[evicted.channel].Track(evicted.frame);
}

void CCANFrameBuffer::Clear() {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_ring.Clear();
}

void CCANFrameBuffer::SetCapacity(size_t capacity) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_ring.Resize(capacity);
}

size_t CCANFrameBuffer::GetCount() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_ring.GetCount();
}

uint64_t CCANFrameBuffer::GetTotal() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_ring.GetTotal();
}

CCANFrameBuffer::CCounts CCANFrameBuffer::GetCounts() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return CCounts{m_ring.GetCount(), m_ring.GetTotal(), m_dwFirstBufferTime};
}

uint64_t CCANFrameBuffer::DisableBufferingAndGetTotal() {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_bEnabled = false;
  return m_ring.GetTotal();
}

size_t CCANFrameBuffer::GetCapacity() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_ring.GetCapacity();
}

CBufferedCANFrame CCANFrameBuffer::At(size_t index) const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_ring.At(index);
}

void CCANFrameBuffer::EnableBuffering() {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_bEnabled = true;
}

void CCANFrameBuffer::DisableBuffering() {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_bEnabled = false;
}

bool CCANFrameBuffer::IsBufferingEnabled() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_bEnabled;
}

void CCANFrameBuffer::SetSentFilter(bool on) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_bSentFilter = on;
}

void CCANFrameBuffer::SetUnknownFilter(bool on) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_bUnknownFilter = on;
}

void CCANFrameBuffer::SetNonJ1939Filter(bool on) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_bNonJ1939Filter = on;
}

bool CCANFrameBuffer::SetNameExcluded(const std::string& name, bool excluded) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_names.SetExcluded(name, excluded);
}

void CCANFrameBuffer::ResetFilters() {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_bSentFilter = m_bUnknownFilter = m_bNonJ1939Filter = false;
  m_names.ResetExclusions();
}

const CCANNameRecord* CCANFrameBuffer::GetNameByAddress(int channel, uint8_t address) const {
  if (address >= CJ1939AddressTable::kAddresses) return nullptr;
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_live[ChannelIndex(channel)].At(address).record;
}

bool CCANFrameBuffer::GetClaim(int channel, uint8_t address, CJ1939AddressTable::Entry* entry) const {
  if (address >= CJ1939AddressTable::kAddresses) return false;
  std::lock_guard<CCriticalSection> guard(m_lock);
  const CJ1939AddressTable::Entry& claim = m_live[ChannelIndex(channel)].At(address);
  if (claim.name == kNoJ1939Name) return false;
  if (entry) *entry = claim;
  return true;
}

bool CCANFrameBuffer::WriteLog(const std::string& path) {
  std::vector<CBufferedCANFrame> frames;
  std::array<CJ1939AddressTable, kChannels> claims;
  {
    // The frames are copied under the lock the router's clear and resize take, so the ring
    // cannot change under the writer.
    std::lock_guard<CCriticalSection> guard(m_lock);
    if (m_ring.GetCount() == 0) return false;
    m_bEnabled = false;
    claims = m_snapshot;
    frames.reserve(m_ring.GetCount());
    for (size_t i = 0; i < m_ring.GetCount(); ++i) frames.push_back(m_ring.At(i));
  }

  std::vector<uint8_t> bytes;
  bytes.reserve(10 + frames.size() * 18);
  const char header[] = "CANLOGV1.0";
  bytes.insert(bytes.end(), header, header + 10);
  const uint32_t oldestTime = frames.front().bufferTime;
  for (const CJ1939AddressTable& table : claims) {
    for (size_t address = 0; address < CJ1939AddressTable::kAddresses; ++address) {
      const uint64_t name = table.At(static_cast<uint8_t>(address)).name;
      if (name == kNoJ1939Name) continue;
      uint8_t data[8];
      for (int i = 0; i < 8; ++i) data[i] = static_cast<uint8_t>(name >> (8 * i));
      PutRecord(bytes, 0x02, 0, oldestTime, 0x18EEFF00u + static_cast<uint32_t>(address), 8, data);
    }
  }
  for (const CBufferedCANFrame& frame : frames) {
    const uint8_t flags = static_cast<uint8_t>((frame.transmitted ? 0x01 : 0) | (frame.identified ? 0x02 : 0));
    const uint8_t length = frame.frame.length > 8 ? 8 : frame.frame.length;
    PutRecord(bytes, flags, frame.channel, frame.bufferTime, frame.frame.id, length, frame.frame.data);
  }

  bool written = false;
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    written = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
    const DWORD error = GetLastError();
    if (!CloseHandle(file)) written = false;
    SetLastError(error);
  }
  if (!written)
    WriteCategoryTrace(GetDefaultTraceCategory(), 3, "File Exception caught writing file, cause = %d",
                       static_cast<int>(GetLastError()));

  std::lock_guard<CCriticalSection> guard(m_lock);
  m_bEnabled = true;
  if (written) {
    for (int i = 0; i < kChannels; ++i) m_snapshot[i].CopyClaimsFrom(m_live[i]);
    m_ring.Clear();
  }
  return written;
}
