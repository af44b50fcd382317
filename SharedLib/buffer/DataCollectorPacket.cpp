#include "SharedLib/buffer/DataCollectorPacket.h"

#include <cstring>

BYTE CDataCollectorPacket::GetChecksum() const {
  unsigned sum = m_bStatus + m_bType + m_bLength;
  for (int i = 0; i < m_bLength; ++i) sum += m_abData[i];
  return static_cast<BYTE>(sum);
}

int CDataCollectorPacket::ToFrame(BYTE* buffer) const {
  if (!buffer) return 0;
  buffer[0] = kPacketStx;
  buffer[1] = m_bStatus;
  buffer[2] = m_bType;
  buffer[3] = m_bLength;
  std::memcpy(buffer + 4, m_abData, m_bLength);
  buffer[4 + m_bLength] = GetChecksum();
  buffer[5 + m_bLength] = kPacketEtx;
  return m_bLength + kFrameOverhead;
}

int CDataCollectorPacket::ToUnframed(BYTE* buffer) const {
  if (!buffer) return 0;
  buffer[0] = 0;
  buffer[1] = m_bType;
  buffer[2] = m_bLength;
  std::memcpy(buffer + 3, m_abData, m_bLength);
  return m_bLength + kUnframedOverhead;
}

CMultiPageDataCollectorPacket::CMultiPageDataCollectorPacket(BYTE page, BYTE lastPage, const BYTE* payload, size_t n)
    : CDataCollectorPacket(kType, 0) {
  if (!payload || n > static_cast<size_t>(kMaxPagePayload)) n = payload ? kMaxPagePayload : 0;
  m_abData[0] = 0;
  m_abData[1] = page;
  m_abData[2] = lastPage;
  if (n) std::memcpy(m_abData + kPageHeader, payload, n);
  m_bLength = static_cast<BYTE>(n + kPageHeader);
}
