#pragma once
// Composite values that registry entries store as fixed byte images. The owners of the plan
// views' stored extent and the KV655 calibration have no types of their own in the code base
// yet; these stand in for them with exactly the stored layout, so the entries and the stored
// forms are right when the owners arrive. The receiver configuration record is the real one.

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

// One receiver configuration record of an application file: record type, the number of data
// bytes that follow, and 255 data bytes of which those beyond the length are zero. Stored as 257
// bytes in that order; registry values of type 13 hold vectors of them back to back.
struct CReceiverConfigurationRecord {
  static constexpr size_t kMaxData = 255;
  static constexpr size_t kStoredSize = 2 + kMaxData;

  CReceiverConfigurationRecord() = default;
  // The length is the number of data bytes given (at most kMaxData are kept).
  CReceiverConfigurationRecord(BYTE type, const std::vector<BYTE>& data);

  // Appends the 257 stored bytes.
  void AppendStored(std::vector<BYTE>* bytes) const;
  // Reads the 257 stored bytes at bytes.
  static CReceiverConfigurationRecord FromStored(const BYTE* bytes);

  // Type, length and the data bytes within the length decide equality.
  bool operator==(const CReceiverConfigurationRecord& other) const;

  BYTE m_bType = 0;
  BYTE m_bLength = 0;
  std::array<BYTE, kMaxData> m_abData{};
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
