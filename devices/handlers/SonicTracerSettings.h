#pragma once
// What the two sonic tracer handlers (ZB655 on raw CAN, ZB755 on J1939) share: their settings
// keys read and written by name (a key that is not declared reads as none and is not written),
// the side a sonic system device sits on, the conflict rule between the two models of one side,
// and the deadband byte they send.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "settings/KeyID.h"

namespace sonic {

constexpr double kNone = 1e308;

inline double ReadDoubleSetting(const std::string& name) {
  store::CKeyID<double> key;
  if (name.empty() || !key.Find(store::GetAppSettings(), name)) return kNone;
  return key.GetValue();
}

inline int ReadIntSetting(const std::string& name) {
  store::CKeyID<int> key;
  if (name.empty() || !key.Find(store::GetAppSettings(), name)) return store::kNullInt;
  return key.GetValue();
}

template <class T>
void WriteSetting(const std::string& name, const T& value, store::CChangeSet* changes) {
  store::CKeyID<T> key;
  if (!name.empty() && key.Find(store::GetAppSettings(), name)) key.SetValue(value, changes);
}

// 1 left (76 and 78), 2 right (77 and 79), 3 every other system device.
inline int SideOf(int systemDevice) {
  switch (systemDevice) {
    case 76:
    case 78: return 1;
    case 77:
    case 79: return 2;
    default: return 3;
  }
}

// What another handler's published record does to a sonic handler's conflict: +1 sets it (a
// conflicting device of the same side, both records with a state), -1 clears it (the other
// device of the side is not found), 0 nothing.
inline int ConflictChange(const CDeviceHandlerConnectionInfo& own, const CDeviceHandlerConnectionInfo& other) {
  if (other.m_nSystemDevice == own.m_nSystemDevice || SideOf(other.m_nSystemDevice) != SideOf(own.m_nSystemDevice))
    return 0;
  if (own.IsStateSet() && other.IsStateSet() && !own.m_bConflicting && other.m_bConflicting) return 1;
  if (own.m_bConflicting && other.m_nConnectionState == CDeviceHandlerConnectionInfo::eNotFound) return -1;
  return 0;
}

// The deadband byte for an on-grade deadband in millimetres: truncated, limited to 1 to 20.
inline uint8_t DeadbandByte(double millimetres) {
  if (!(millimetres >= 1.0)) return 1;  // also NaN
  return static_cast<uint8_t>(std::min(std::trunc(millimetres), 20.0));
}

}  // namespace sonic
