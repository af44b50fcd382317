#pragma once
// The sky plot's almanac: one compact orbit record per GPS or GLONASS satellite, read from the
// almanac file "SkyPlotAlmanac.wkz", and the store that checks how old it is.
//
// The file is a sequence of records: a 16-bit kind word (bits 0 to 11 the kind, the rest
// unused), a 16-bit length L of what follows, L - 2 data bytes and a 2-byte trailer, all
// little-endian. The first record is a header (kind 255); almanac records are kind 73 with 42
// data bytes; records of other kinds or lengths are skipped.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kelvor/dialogs/skyplot/GPSTime.h"

// One satellite's almanac, as the file holds it (42 bytes).
struct CAlmanacRecord {
  static constexpr size_t kSize = 42;

  int16_t m_sPRN = 0;                 // 1 to 32 GPS, 52 to 76 GLONASS (slot plus 52)
  float m_fCollectionTimeOfWeek = 0;  // seconds; negative: the record is ignored
  int16_t m_sWeek = 0;                // GPS week of the collection time
  float m_fEccentricity = 0;
  float m_fToa = 0;                // time of almanac, seconds of week
  float m_fInclination = 0;        // radians, the full angle
  float m_fOmegaDot = 0;           // rate of right ascension, radians per second
  float m_fSqrtA = 0;              // square root of metres
  float m_fOmega0 = 0;             // longitude of the ascending node at the week epoch, radians
  float m_fArgumentOfPerigee = 0;  // radians
  float m_fM0 = 0;                 // mean anomaly at toa, radians
  uint8_t m_bIgnore = 0;           // non-zero: the record is dropped
  uint8_t m_bSpare = 0;            // kept, not interpreted

  static CAlmanacRecord FromBytes(const uint8_t* data);
  void ToBytes(uint8_t* data) const;
};

class CAlmanacFileReader {
 public:
  static constexpr int kHeaderKind = 255;
  static constexpr int kAlmanacKind = 73;
  // Files are a few kilobytes; anything far larger is not an almanac.
  static constexpr size_t kMaximumFileSize = 1 << 20;

  // Reads the file's accepted records (the first one of each PRN); false when the file cannot be
  // opened or is malformed, and then `records` is left empty.
  static bool Read(const std::string& path, std::map<int, CAlmanacRecord>* records);
  static bool Read(const uint8_t* data, size_t size, std::map<int, CAlmanacRecord>* records);
};

class CAlmanac {
 public:
  enum EStatus : int { eUnchecked = 0, eInvalid = 1, eOld = 2, eValid = 3 };

  CAlmanac(uint16_t warningAgeDays, uint16_t maximumAgeDays)
      : m_wWarningAgeDays(warningAgeDays), m_wMaximumAgeDays(maximumAgeDays) {}

  // Reads the file into the store and sets the status; returns whether the file was read.
  bool Load(const std::string& path);
  // Adds records as a read file would (tests and benchmarks), then sets the status.
  void LoadRecords(const std::map<int, CAlmanacRecord>& records, bool read = true);

  bool Find(int prn, CAlmanacRecord* record) const;
  const CAlmanacRecord* Get(int prn) const;
  size_t GetRecordCount() const { return m_records.size(); }
  int GetStatus() const { return m_nStatus; }
  const CGPSTimeStamp& GetReferenceTime() const { return m_referenceTime; }
  // The age of the oldest record against the clock now, in days.
  double GetAgeDays() const;

 private:
  CGPSTimeStamp ComputeReferenceTime() const;
  int Validate() const;

  const uint16_t m_wWarningAgeDays;
  const uint16_t m_wMaximumAgeDays;
  std::map<int, CAlmanacRecord> m_records;
  CGPSTimeStamp m_referenceTime;
  int m_nStatus = eUnchecked;
};
