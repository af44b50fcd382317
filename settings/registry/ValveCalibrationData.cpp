#include "settings/registry/ValveCalibrationData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

void CValveCalibrationData::Clear() { std::memset(this, 0, sizeof *this); }

void CValveCalibrationData::SetCount(int count) { m_bCount = static_cast<BYTE>(std::clamp(count, 0, kMaxEntries)); }

namespace {

template <typename Record, typename Entry = std::conditional_t<std::is_const_v<Record>, const CValveCalibrationEntry,
                                                               CValveCalibrationEntry>>
Entry* EntryOf(Record& record, int i, int direction) {
  if (i < 0 || i >= CValveCalibrationData::kMaxEntries) return nullptr;
  if (direction == CValveCalibrationData::kRaise) return &record.m_raise[i];
  if (direction == CValveCalibrationData::kLower) return &record.m_lower[i];
  return nullptr;
}

}  // namespace

void CValveCalibrationData::SetCommand(int i, int direction, BYTE command) {
  if (CValveCalibrationEntry* entry = EntryOf(*this, i, direction)) entry->m_bCommand = command;
}

void CValveCalibrationData::SetSpeed(int i, int direction, WORD speed) {
  if (CValveCalibrationEntry* entry = EntryOf(*this, i, direction)) entry->m_wSpeed = speed;
}

BYTE CValveCalibrationData::GetCommand(int i, int direction) const {
  const CValveCalibrationEntry* entry = i < GetCount() ? EntryOf(*this, i, direction) : nullptr;
  return entry ? entry->m_bCommand : 0;
}

WORD CValveCalibrationData::GetSpeed(int i, int direction) const {
  const CValveCalibrationEntry* entry = i < GetCount() ? EntryOf(*this, i, direction) : nullptr;
  return entry ? entry->m_wSpeed : 0;
}

float CValveCalibrationData::ClampDemand(float demand) const {
  if (demand == 0.0f || !std::isfinite(demand)) return 0.0f;
  const int direction = demand > 0.0f ? kRaise : kLower;
  const float floor = GetSpeed(0, direction);
  const float largest = demand > 0.0f ? m_fMaxRaiseSpeed : m_fMaxLowerSpeed;
  const float size = std::fabs(demand);
  const float held = size < floor ? floor : std::min(size, largest);
  return demand > 0.0f ? held : -held;
}

std::pair<int, int> CValveCalibrationData::CommandForDemand(float demand) const {
  const int count = GetCount();
  if (demand == 0.0f || count == 0 || !std::isfinite(demand)) return {kDriveLower, 0};
  const int direction = demand > 0.0f ? kRaise : kLower;
  const int code = demand > 0.0f ? kDriveRaise : kDriveLower;
  // Beyond the table's range the demand is as fast as the last entry; the cast stays in range.
  const long speed = static_cast<long>(std::min(std::fabs(demand), 65536.0f));
  if (GetSpeed(0, direction) >= speed) return {code, GetCommand(0, direction)};
  for (int i = 1; i < count; ++i) {
    const long v1 = GetSpeed(i, direction);
    if (v1 < speed) continue;
    const long v0 = GetSpeed(i - 1, direction);
    const long c0 = GetCommand(i - 1, direction);
    const long c1 = GetCommand(i, direction);
    if (v1 == v0) return {code, static_cast<int>(c0)};
    const long command = c0 + (c1 - c0) * (speed - v0) / (v1 - v0);
    return {code, static_cast<int>(std::max(command, 0L))};
  }
  return {code, GetCommand(count - 1, direction)};
}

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
