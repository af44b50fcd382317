#include "settings/RegistryValueTypes.h"

std::vector<BYTE> CYawExtent::ToBytes() const {
  std::vector<BYTE> bytes(72, 0);
  std::memcpy(bytes.data(), m_adValues, 40);
  bytes[40] = m_bFlag1;
  std::memcpy(bytes.data() + 48, &m_dScale, 8);
  bytes[56] = m_bFlag2;
  std::memcpy(bytes.data() + 64, &m_dYaw, 8);
  return bytes;
}

CYawExtent CYawExtent::FromBytes(const std::vector<BYTE>& source) {
  std::vector<BYTE> bytes(72, 0);
  std::memcpy(bytes.data(), source.data(), source.size() < 72 ? source.size() : 72);
  CYawExtent extent;
  std::memcpy(extent.m_adValues, bytes.data(), 40);
  extent.m_bFlag1 = bytes[40];
  std::memcpy(&extent.m_dScale, bytes.data() + 48, 8);
  extent.m_bFlag2 = bytes[56];
  std::memcpy(&extent.m_dYaw, bytes.data() + 64, 8);
  return extent;
}

bool CReceiverConfigurationRecord::operator==(const CReceiverConfigurationRecord& other) const {
  if (m_block[0] != other.m_block[0] || m_block[1] != other.m_block[1]) return false;
  const size_t n = m_block[1] < 254 ? m_block[1] : 254;
  return std::memcmp(m_block.data() + 2, other.m_block.data() + 2, n) == 0;
}
