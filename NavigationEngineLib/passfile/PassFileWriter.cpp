/*
 * Writes tagged records and a dictionary that lets a reader map each tag number to a name and
 * type. Tags are defined first and then numbered by FinaliseDictionary, which must happen before
 * Open, because until then all numbers are 0. Open writes the header, WriteTag adds records and
 * marks their tags as used, and Close adds the dictionary of used tags and patches its offset. A
 * growable in-memory sink at the end can take the finished file.
 */
#include "NavigationEngineLib/passfile/PassFileWriter.h"

#include <algorithm>
#include <cstring>

namespace CPassFile {

CWriter::~CWriter() {
  // Whatever whole bytes are buffered still reach the sink; no dictionary is written.
  if (m_pSink) m_buffer.Detach();
}

CTagValue CWriter::DefineTag(const std::string& name, int type, int32_t orderingKey) {
  STagDefinition definition;
  definition.m_strName = name;
  definition.m_nType = type;
  definition.m_nOrderingKey = orderingKey;
  // The handle keeps a pointer to this element, which stays valid because a list does not move its
  // elements when others are added.
  m_definitions.push_front(std::move(definition));
  return CTagValue(&m_definitions.front());
}

void CWriter::FinaliseDictionary() {
  std::vector<STagDefinition*> order;
  order.reserve(m_definitions.size());
  for (STagDefinition& definition : m_definitions) order.push_back(&definition);
  // Stability matters for equal keys: they keep the list order, so the tag defined last gets the
  // smaller number.
  std::stable_sort(order.begin(), order.end(), [](const STagDefinition* a, const STagDefinition* b) {
    return a->m_nOrderingKey < b->m_nOrderingKey;
  });
  // Numbers are capped instead of wrapping to 0; any number above kMaxTagNumber is later refused
  // by WriteTag.
  for (size_t i = 0; i < order.size(); ++i) order[i]->m_nNumber = static_cast<uint16_t>(std::min<size_t>(i, 0xFFFF));
  m_bFinalised = true;
}

bool CWriter::Open(CDataSink* sink, uint16_t fileKind, unsigned headerNibble1, unsigned headerNibble2) {
  if (!sink) return false;
  m_pSink = sink;
  m_buffer.Bind(sink);
  m_nRecordCount = 0;
  for (STagDefinition& definition : m_definitions) definition.m_bUsed = false;
  bool ok = m_buffer.PutNibbles(0x10, 2) && m_buffer.PutNibbles(fileKind, 4) && m_buffer.PutNibble(headerNibble1) &&
            m_buffer.PutNibble(headerNibble2);
  // The nibbles so far, 2 + 4 + 1 + 1, make 4 whole bytes, so the field starts at byte 4.
  m_nDictionaryOffsetField = m_buffer.GetWritten();
  ok = ok && m_buffer.PutNibbles(0, 8);
  // Without seeking there is no way back to the offset field, so it stays 0 and all tags are
  // listed before it is known which will be used.
  if (ok && !sink->CanSeek()) {
    for (STagDefinition& definition : m_definitions) definition.m_bUsed = true;
    ok = PutDictionary(false);
  }
  return ok;
}

bool CWriter::WriteTag(const CTagValue& value) {
  STagDefinition* definition = value.m_pDefinition;
  if (!m_pSink || !definition || definition->m_nNumber > kMaxTagNumber) return false;
  if (!m_buffer.PutCount(definition->m_nNumber)) return false;
  // The definition's type decides the encoding, whatever the handle was copied from.
  CTypedValue typed = value;
  typed.m_nType = definition->m_nType;
  if (!m_buffer.PutTypedValue(typed)) return false;
  // Set only after the whole record was accepted, so a refused value does not bring its tag into
  // the dictionary.
  definition->m_bUsed = true;
  ++m_nRecordCount;
  return true;
}

bool CWriter::PutText(const std::string& text) {
  for (char c : text) {
    if (c == 0) break;
    if (!m_buffer.PutNibbles(static_cast<uint8_t>(c), 2)) return false;
  }
  return m_buffer.PutNibbles(0, 2);
}

// Types below 15 take one nibble. Higher ones take F and then the excess as a count, so type 15
// gives F8 and type 16 gives F9.
bool CWriter::PutDictionary(bool usedOnly) {
  for (const STagDefinition& definition : m_definitions) {
    if (usedOnly && !definition.m_bUsed) continue;
    if (!PutText(definition.m_strName)) return false;
    const bool typed = definition.m_nType < 15 ? m_buffer.PutNibble(static_cast<unsigned>(definition.m_nType))
                                               : m_buffer.PutNibble(0xF) &&
                                                     m_buffer.PutCount(static_cast<unsigned>(definition.m_nType - 15));
    if (!typed || !m_buffer.PutCount(definition.m_nNumber)) return false;
  }
  return m_buffer.PutNibbles(0, 2);  // the empty name that ends the dictionary
}

bool CWriter::Close() {
  if (!m_pSink) return false;
  // A failed write earlier leaves the file without its body: nothing more is written to it, and
  // in particular the header is not patched to point at a dictionary that is not there.
  bool ok = !m_buffer.HasFailed();
  if (m_pSink->CanSeek()) {
    // The offset counts whole bytes, so the dictionary must begin on a byte boundary.
    if (m_buffer.HasPendingNibble()) ok = m_buffer.PutNibble(0) && ok;
    const uint32_t dictionaryOffset = m_buffer.GetWritten();
    ok = PutDictionary(true) && ok;
    if (m_buffer.HasPendingNibble()) ok = m_buffer.PutNibble(0) && ok;
    // Must come before the seek: bytes still buffered would otherwise land on the header.
    ok = m_buffer.Flush() && ok;
    if (ok) ok = m_pSink->Seek(static_cast<int>(m_nDictionaryOffsetField));
    // These 4 bytes only wait in the buffer; the Detach below sends them to the position just
    // sought.
    if (ok) ok = m_buffer.PutNibbles(dictionaryOffset, 8);
  } else if (m_buffer.HasPendingNibble()) {
    ok = m_buffer.PutNibble(0) && ok;
  }
  ok = m_buffer.Detach() && ok;
  m_pSink = nullptr;
  for (STagDefinition& definition : m_definitions) definition.m_bUsed = false;
  m_nRecordCount = 0;
  return ok;
}

}  // namespace CPassFile

int CDeferredFileDataSink::Write(const void* data, int count) {
  if (count <= 0) return 0;
  const size_t end = m_nPosition + static_cast<size_t>(count);
  // Only a write past the end grows the data, so patching earlier bytes leaves the size alone.
  if (end > m_vecData.size()) m_vecData.resize(end, 0);
  std::memcpy(m_vecData.data() + m_nPosition, data, static_cast<size_t>(count));
  m_nPosition = end;
  return count;
}

bool CDeferredFileDataSink::Seek(int position) {
  if (position < 0 || static_cast<size_t>(position) >= m_vecData.size()) return false;
  m_nPosition = static_cast<size_t>(position);
  return true;
}
