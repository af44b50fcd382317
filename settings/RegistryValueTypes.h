#pragma once
// Composite values that registry entries store as fixed byte images. The owners of these
// values (the plan views' stored extent, the GNSS receiver set-up, the KV655 calibration)
// have no types of their own in the code base yet; these stand in for them with exactly the
// stored layout, so the entries and the stored forms are right when the owners arrive.

#include <array>
#include <set>
#include <cstring>
#include <vector>

#include "host/win/WinTypes.h"
#include "settings/DeviceSet.h"

// The stored world extent of a view: 72 bytes.
struct CYawExtent {
  double m_adValues[5] = {0, 0, 0, 0, 0};
  BYTE m_bFlag1 = 1;
  double m_dScale = 1.0;
  BYTE m_bFlag2 = 1;
  double m_dYaw = 0;

  // Extents count as equal when their five leading values are.
  bool operator==(const CYawExtent& other) const {
    return std::memcmp(m_adValues, other.m_adValues, sizeof m_adValues) == 0;
  }
  std::vector<BYTE> ToBytes() const;
  static CYawExtent FromBytes(const std::vector<BYTE>& bytes);
};

// One receiver set-up record: a 256-byte block (code, data length n, n data bytes) and one
// further byte; 257 bytes stored.
struct CReceiverConfigurationRecord {
  std::array<BYTE, 256> m_block{};
  BYTE m_bExtra = 0;

  // Code, length and the n data bytes decide equality.
  bool operator==(const CReceiverConfigurationRecord& other) const;
};

// KV655 calibration: observations of two doubles, 16 bytes each.
struct CKV655Observation {
  double m_dFirst = 0;
  double m_dSecond = 0;
  bool operator==(const CKV655Observation&) const = default;
};

struct CKV655CalibrationObservations {
  std::vector<CKV655Observation> m_observations;
  bool operator==(const CKV655CalibrationObservations&) const = default;
};

// The machine configuration's device set: settings/DeviceSet.h.
