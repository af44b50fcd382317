#pragma once
// Byte-array values of the registry layer: a plain blob with its "hex:" text form, and a blob
// with a 32-bit time stamp, stored as the stamp (little-endian) followed by the data.

#include <string>
#include <vector>

#include "host/win/WinTypes.h"

class CRegistryTimestampedBlob;

class CRegistryBlob {
 public:
  CRegistryBlob() = default;
  CRegistryBlob(const CRegistryBlob& other) { SetData(other.GetSize(), other.GetData()); }
  virtual ~CRegistryBlob() = default;
  CRegistryBlob& operator=(const CRegistryBlob& other);

  // "hex:" then two digits per byte; any other start gives an empty blob.
  static CRegistryBlob FromText(const std::string& text);
  std::string ToText() const;
  // Two lower-case digits per byte, no prefix.
  std::string ToDisplayText() const;

  virtual void Clear() { m_bytes.clear(); }
  // Time stamp from the first 4 bytes, data from the rest. A blob shorter than 4 bytes holds no
  // stamp: the result is stamp 0 and no data.
  virtual void ToTimestamped(CRegistryTimestampedBlob* result) const;

  void SetData(LONG size, const BYTE* bytes);
  LONG GetSize() const { return static_cast<LONG>(m_bytes.size()); }
  const BYTE* GetData() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }

  bool operator==(const CRegistryBlob& other) const { return m_bytes == other.m_bytes; }

 protected:
  std::vector<BYTE> m_bytes;
};

// False when either is null; otherwise equal sizes and bytes.
bool BlobsEqual(const CRegistryBlob* a, const CRegistryBlob* b);

class CRegistryTimestampedBlob : public CRegistryBlob {
 public:
  CRegistryTimestampedBlob() = default;
  CRegistryTimestampedBlob(const CRegistryTimestampedBlob&) = default;
  CRegistryTimestampedBlob& operator=(const CRegistryTimestampedBlob& other) {
    CRegistryBlob::operator=(other);
    m_lTimestamp = other.m_lTimestamp;
    return *this;
  }

  void ToTimestamped(CRegistryTimestampedBlob*) const override {}
  // The 4-byte stamp followed by the data.
  void ToPlain(CRegistryBlob* result) const;

  LONG GetTimestamp() const { return m_lTimestamp; }
  void SetTimestamp(LONG stamp) { m_lTimestamp = stamp; }

  bool operator==(const CRegistryTimestampedBlob& other) const {
    return m_bytes == other.m_bytes && m_lTimestamp == other.m_lTimestamp;
  }

 private:
  LONG m_lTimestamp = 0;
};
