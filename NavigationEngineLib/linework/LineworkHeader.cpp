/*
 * Reads the container header, the named-alignment list and the linework stream header in stored
 * order from a forward stream. The list has to be read straight after the container header, whose
 * minor version tells whether one follows. The container header and the list are built in a local
 * and handed over on success, so a failed read leaves the caller's object unchanged.
 */
#include "NavigationEngineLib/linework/LineworkHeader.h"

#include <cstring>

#include "NavigationEngineLib/storage/SimpleStream.h"

namespace {

constexpr char kContainerTag[8] = {'V', 'K', 'Q', 'I', 'N', 'D', 'E', 'X'};
constexpr char kStreamTag[8] = {'V', 'K', 'Q', 'L', 'I', 'N', 'E', 'S'};
constexpr uint8_t kHighestMinorVersion = 6;
constexpr uint16_t kLongestName = 255;

template <typename T>
bool ReadValue(CSimpleStream& stream, T* value) {
  uint8_t bytes[sizeof(T)];
  if (!stream.Read(bytes, sizeof(T))) return false;
  std::memcpy(value, bytes, sizeof(T));  // the host is little-endian, as the files are
  return true;
}

// Skips by reading into a buffer and dropping the bytes: 600 bytes take one read of 512 and one of
// 88. A count of 0 succeeds without a read.
bool SkipBytes(CSimpleStream& stream, size_t count) {
  uint8_t buffer[512];
  while (count > 0) {
    const size_t chunk = count < sizeof(buffer) ? count : sizeof(buffer);
    if (!stream.Read(buffer, static_cast<UINT>(chunk))) return false;
    count -= chunk;
  }
  return true;
}

}  // namespace

const std::string& CNamedAlignmentNameList::GetName(uint16_t identifier) const {
  for (const CEntry& entry : m_vecEntries)
    if (entry.m_nIdentifier == identifier) return entry.m_strName;
  return m_default.m_strName;
}

bool ReadLineworkHeader(CSimpleStream& stream, CLineworkContainerHeader* header) {
  char tag[8];
  // Starts from the field defaults, which stand for whatever the stored version does not have.
  CLineworkContainerHeader read;
  if (!stream.Read(tag, sizeof(tag)) || std::memcmp(tag, kContainerTag, sizeof(tag)) != 0) return false;
  if (!ReadValue(stream, &read.m_nMajor) || !ReadValue(stream, &read.m_nMinor)) return false;
  if (read.m_nMajor != 1 || read.m_nMinor > kHighestMinorVersion) return false;
  if (!ReadValue(stream, &read.m_nGridOriginX) || !ReadValue(stream, &read.m_nGridOriginY) ||
      !ReadValue(stream, &read.m_nCellSize))
    return false;
  // Later fields must be read by version: 1.2 ends after 20 bytes, 1.3 after 21 and 1.6 after 30.
  // In a 1.2 header the next byte already belongs to the name count.
  if (read.m_nMinor >= 3 && !ReadValue(stream, &read.m_nFlags)) return false;
  if (read.m_nMinor >= 6 && (!ReadValue(stream, &read.m_nExtra) || !ReadValue(stream, &read.m_dValue))) return false;
  *header = read;
  return true;
}

bool ReadNamedAlignmentList(CSimpleStream& stream, CNamedAlignmentNameList* list) {
  uint16_t count = 0;
  if (!ReadValue(stream, &count)) return false;
  CNamedAlignmentNameList read;
  for (uint32_t i = 0; i < count; ++i) {
    CNamedAlignmentNameList::CEntry entry;
    uint8_t flags = 0;
    uint16_t length = 0;
    if (!ReadValue(stream, &entry.m_nIdentifier) || !ReadValue(stream, &flags) || !ReadValue(stream, &length))
      return false;
    entry.m_bFirstFlag = (flags & 0x01) != 0;
    entry.m_bHasRange = (flags & 0x02) != 0;
    // The length counts characters of two bytes, so a name of 300 is passed over as 600 bytes.
    if (length <= kLongestName) {
      if (!ReadWideChars(stream, &entry.m_strName, length)) return false;
    } else if (!SkipBytes(stream, size_t{length} * 2)) {
      return false;
    }
    if (entry.m_bHasRange && (!ReadValue(stream, &entry.m_dFirst) || !ReadValue(stream, &entry.m_dSecond)))
      return false;
    // Entries are kept as they are read, so a count larger than the stream allocates nothing.
    if (list) read.m_vecEntries.push_back(std::move(entry));
  }
  // Replaces earlier entries and leaves the list's default entry alone.
  if (list) list->m_vecEntries = std::move(read.m_vecEntries);
  return true;
}

bool CLineworkStreamHeader::HasValidTag() const { return std::memcmp(m_achTag, kStreamTag, sizeof(kStreamTag)) == 0; }

bool ReadLineworkStreamHeader(CSimpleStream& stream, CLineworkStreamHeader* header) {
  uint8_t bytes[CLineworkStreamHeader::kSize];
  if (!stream.Read(bytes, sizeof(bytes))) return false;
  // Fields are copied from their offsets one by one, because the origin lies at byte 10 in the
  // stream but is aligned to 4 bytes in the struct.
  std::memcpy(header->m_achTag, bytes, 8);
  header->m_nUnused = bytes[8];
  header->m_nVersion = bytes[9];
  std::memcpy(&header->m_nOriginX, bytes + 10, 4);
  std::memcpy(&header->m_nOriginY, bytes + 14, 4);
  return true;
}
