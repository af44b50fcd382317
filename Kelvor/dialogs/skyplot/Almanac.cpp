#include "Kelvor/dialogs/skyplot/Almanac.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "SharedLib/trace/Trace.h"

namespace {

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

float Float(const uint8_t* p) {
  const uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void PutWord(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void PutFloat(uint8_t* p, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

CAlmanacRecord CAlmanacRecord::FromBytes(const uint8_t* d) {
  CAlmanacRecord r;
  r.m_sPRN = static_cast<int16_t>(Word(d));
  r.m_fCollectionTimeOfWeek = Float(d + 2);
  r.m_sWeek = static_cast<int16_t>(Word(d + 6));
  r.m_fEccentricity = Float(d + 8);
  r.m_fToa = Float(d + 12);
  r.m_fInclination = Float(d + 16);
  r.m_fOmegaDot = Float(d + 20);
  r.m_fSqrtA = Float(d + 24);
  r.m_fOmega0 = Float(d + 28);
  r.m_fArgumentOfPerigee = Float(d + 32);
  r.m_fM0 = Float(d + 36);
  r.m_bIgnore = d[40];
  r.m_bSpare = d[41];
  return r;
}

void CAlmanacRecord::ToBytes(uint8_t* d) const {
  PutWord(d, static_cast<uint16_t>(m_sPRN));
  PutFloat(d + 2, m_fCollectionTimeOfWeek);
  PutWord(d + 6, static_cast<uint16_t>(m_sWeek));
  PutFloat(d + 8, m_fEccentricity);
  PutFloat(d + 12, m_fToa);
  PutFloat(d + 16, m_fInclination);
  PutFloat(d + 20, m_fOmegaDot);
  PutFloat(d + 24, m_fSqrtA);
  PutFloat(d + 28, m_fOmega0);
  PutFloat(d + 32, m_fArgumentOfPerigee);
  PutFloat(d + 36, m_fM0);
  d[40] = m_bIgnore;
  d[41] = m_bSpare;
}

bool CAlmanacFileReader::Read(const std::string& path, std::map<int, CAlmanacRecord>* records) {
  records->clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t got;
  bool tooLarge = false;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > kMaximumFileSize) {
      tooLarge = true;
      break;
    }
  }
  std::fclose(file);
  if (tooLarge) return false;
  return Read(bytes.data(), bytes.size(), records);
}

bool CAlmanacFileReader::Read(const uint8_t* data, size_t size, std::map<int, CAlmanacRecord>* records) {
  records->clear();
  size_t at = 0;
  // The kind word and the length of the next record; false at the end of the data.
  auto next = [&](int* kind, size_t* length) {
    if (size - at < 4) return false;
    *kind = Word(data + at) & 0x0FFF;
    *length = Word(data + at + 2);
    at += 4;
    return true;
  };
  int kind = 0;
  size_t length = 0;
  if (!next(&kind, &length) || kind != kHeaderKind) return false;
  // The header's data and trailer are not used.
  at += std::min(length, size - at);
  std::map<int, CAlmanacRecord> accepted;
  while (next(&kind, &length)) {
    if (kind != kAlmanacKind || length < 2 + CAlmanacRecord::kSize) {
      // A kind-73 record shorter than its own trailer is malformed.
      if (kind == kAlmanacKind && length < 2) return false;
      at += std::min(length, size - at);
      continue;
    }
    if (size - at < CAlmanacRecord::kSize) return false;  // the file ends inside the record
    const CAlmanacRecord record = CAlmanacRecord::FromBytes(data + at);
    // A longer record's bytes beyond the 42 of the record are not used.
    at += CAlmanacRecord::kSize;
    at += std::min(length - 2 - CAlmanacRecord::kSize, size - at);
    if (record.m_fCollectionTimeOfWeek >= 0 && record.m_bIgnore == 0) accepted.emplace(record.m_sPRN, record);
    if (size - at < 2) break;  // no trailer: the last record still counts
    at += 2;
  }
  *records = std::move(accepted);
  return true;
}

bool CAlmanac::Load(const std::string& path) {
  std::map<int, CAlmanacRecord> records;
  const bool read = CAlmanacFileReader::Read(path, &records);
  LoadRecords(records, read);
  return read;
}

void CAlmanac::LoadRecords(const std::map<int, CAlmanacRecord>& records, bool read) {
  if (read) {
    for (const auto& [prn, record] : records) m_records[prn] = record;
    m_referenceTime = ComputeReferenceTime();
  } else {
    m_referenceTime = CGPSTimeStamp(0, 0);
  }
  m_nStatus = Validate();
}

bool CAlmanac::Find(int prn, CAlmanacRecord* record) const {
  const CAlmanacRecord* found = Get(prn);
  if (!found) return false;
  *record = *found;
  return true;
}

const CAlmanacRecord* CAlmanac::Get(int prn) const {
  const auto it = m_records.find(prn);
  return it == m_records.end() ? nullptr : &it->second;
}

CGPSTimeStamp CAlmanac::ComputeReferenceTime() const {
  CGPSTimeStamp earliest = CGPSTimeStamp::Now();
  for (const auto& [prn, record] : m_records) {
    const bool gps = prn >= 1 && prn <= 32;
    const bool glonass = prn >= 52 && prn <= 76;
    if ((!gps && !glonass) || record.m_fCollectionTimeOfWeek < 0) continue;
    const CGPSTimeStamp stamp(record.m_sWeek, record.m_fCollectionTimeOfWeek);
    if (stamp < earliest) earliest = stamp;
  }
  return earliest;
}

double CAlmanac::GetAgeDays() const {
  return std::fabs(CGPSTimeStamp::Now().Value() - m_referenceTime.Value()) / 86400.0;
}

int CAlmanac::Validate() const {
  const TraceHandle error{GetDefaultTraceCategory(), eTraceError};
  if (m_records.empty()) {
    WriteTraceIfEnabled(error, "CAlmanac: Almanac File is invalid.  There are no records.");
    return eInvalid;
  }
  const double age = GetAgeDays();
  if (age > m_wMaximumAgeDays) {
    WriteTraceIfEnabled(error, "CAlmanac: Almanac File is invalid.  It is %f days old", age);
    return eInvalid;
  }
  if (age > m_wWarningAgeDays) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                        "CAlmanac: Almanac File is old.  It is %f days old", age);
    return eOld;
  }
  return eValid;
}
