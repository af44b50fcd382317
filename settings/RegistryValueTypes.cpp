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

CReceiverConfigurationRecord::CReceiverConfigurationRecord(BYTE type, const std::vector<BYTE>& data) : m_bType(type) {
  const size_t n = data.size() < kMaxData ? data.size() : kMaxData;
  if (n > 0) std::memcpy(m_abData.data(), data.data(), n);
  m_bLength = static_cast<BYTE>(n);
}

void CReceiverConfigurationRecord::AppendStored(std::vector<BYTE>* bytes) const {
  bytes->push_back(m_bType);
  bytes->push_back(m_bLength);
  bytes->insert(bytes->end(), m_abData.begin(), m_abData.end());
}

CReceiverConfigurationRecord CReceiverConfigurationRecord::FromStored(const BYTE* bytes) {
  CReceiverConfigurationRecord record;
  record.m_bType = bytes[0];
  record.m_bLength = bytes[1];
  std::memcpy(record.m_abData.data(), bytes + 2, kMaxData);
  return record;
}

bool CReceiverConfigurationRecord::operator==(const CReceiverConfigurationRecord& other) const {
  if (m_bType != other.m_bType || m_bLength != other.m_bLength) return false;
  return std::memcmp(m_abData.data(), other.m_abData.data(), m_bLength) == 0;
}
