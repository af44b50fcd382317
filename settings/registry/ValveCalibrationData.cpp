#include "settings/registry/ValveCalibrationData.h"

#include <algorithm>
#include <cstring>

void CValveCalibrationData::Clear() { std::memset(this, 0, sizeof *this); }

void CValveCalibrationData::UpdateMaxima() {
  const int count = std::min<int>(m_bCount, kMaxEntries);
  WORD raise = 0;
  WORD lower = 0;
  for (int i = 0; i < count; ++i) {
    raise = std::max(raise, m_raise[i].m_wSpeed);
    lower = std::max(lower, m_lower[i].m_wSpeed);
  }
  m_fMaxRaiseSpeed = raise;
  m_fMaxLowerSpeed = lower;
}

bool ConvertValveCalibrationBlob(const BYTE* bytes, size_t size, LONG timestamp, CValveCalibrationData* record,
                                 LONG* timestampOut) {
  record->Clear();
  *timestampOut = timestamp;
  if (!bytes) return false;
  if (size == CValveCalibrationData::kSize) {
    std::memcpy(record, bytes, size);
    return true;
  }
  if (size == CValveCalibrationData::kOlderSize) {
    std::memcpy(record, bytes, size);
    record->UpdateMaxima();
    return true;
  }
  return false;
}

CRegistryTimestampedBlob MakeValveCalibrationBlob(const CValveCalibrationData& record, LONG timestamp) {
  CRegistryTimestampedBlob blob;
  blob.SetData(static_cast<LONG>(sizeof record), reinterpret_cast<const BYTE*>(&record));
  blob.SetTimestamp(timestamp);
  return blob;
}
