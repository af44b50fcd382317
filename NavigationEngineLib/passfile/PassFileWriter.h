#pragma once
// The pass-file writer: a stream of records, each a tag number and a value whose encoding the
// tag's type fixes, packed in nibbles, with a dictionary of the tags used (name, type, number)
// at the end. Byte 4 of the header holds the dictionary's offset, patched at Close when the sink
// can seek; a sink that cannot seek gets the whole dictionary straight after the header.
//
// One writer and its sink belong to one thread. Definitions are made once, numbered by
// FinaliseDictionary, and live as long as the writer; the callers own their value handles.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "NavigationEngineLib/passfile/DataSink.h"
#include "NavigationEngineLib/passfile/NibbleBuffer.h"

namespace CPassFile {

// The value types of a tag.
enum ETagType : int {
  eSigned4 = 0,
  eUnsigned4 = 1,
  eSigned8 = 2,
  eUnsigned8 = 3,
  eSigned12 = 4,
  eUnsigned12 = 5,
  eSigned16 = 6,
  eUnsigned16 = 7,
  eSigned32 = 8,
  eUnsigned32 = 9,
  eFloat = 10,
  eDouble = 11,
  eNarrowText = 12,
  eWideText = 13,
  eNoValue = 14,
  eCoordinate = 15,
  eBoolean = 16,
};

struct STagDefinition {
  std::string m_strName;
  int m_nType = eNoValue;
  int32_t m_nOrderingKey = 0;
  uint16_t m_nNumber = 0;
  bool m_bUsed = false;  // a record of this tag is in the open file
};

// The handle DefineTag gives: the caller sets the value, then writes the handle.
class CTagValue : public CTypedValue {
 public:
  CTagValue() = default;
  explicit CTagValue(STagDefinition* definition) : m_pDefinition(definition) {
    m_nType = definition ? definition->m_nType : eNoValue;
  }

  void SetInteger(int32_t value) { m_nInteger = value; }
  // For tests: the program's tags take their values through the other setters.
  void SetFloat(float value) { m_fFloat = value; }
  void SetDouble(double value) { m_dDouble = value; }
  void SetText(std::string text) { m_strNarrow = std::move(text); }
  void SetWideText(std::u16string text) { m_strWide = std::move(text); }
  // For tests: the program's tags take their values through the other setters.
  void SetCoordinate(double x, double y, double z) {
    m_adTriple[0] = x;
    m_adTriple[1] = y;
    m_adTriple[2] = z;
  }
  const STagDefinition* GetDefinition() const { return m_pDefinition; }

 private:
  friend class CWriter;
  STagDefinition* m_pDefinition = nullptr;
};

class CWriter {
 public:
  static constexpr unsigned kMaxTagNumber = 4679;

  CWriter() = default;
  virtual ~CWriter();
  CWriter(const CWriter&) = delete;
  CWriter& operator=(const CWriter&) = delete;

  // Adds a definition at the front of the list; smaller ordering keys get smaller numbers.
  CTagValue DefineTag(const std::string& name, int type, int32_t orderingKey);
  // Numbers the tags: stably by ascending key over the list (latest defined first).
  void FinaliseDictionary();
  bool IsFinalised() const { return m_bFinalised; }

  // Binds the sink and writes the 8-byte header (dictionary offset 0). Without seeking, the whole
  // dictionary follows at once. False when that could not be written.
  bool Open(CDataSink* sink, uint16_t fileKind, unsigned headerNibble1, unsigned headerNibble2);
  // One record: the tag number and the handle's value.
  bool WriteTag(const CTagValue& value);
  // Writes the dictionary of the tags used, patches its offset into the header, flushes and
  // releases the sink. False when any step failed (the later steps still run).
  bool Close();

  bool IsOpen() const { return m_pSink != nullptr; }
  uint32_t GetRecordCount() const { return m_nRecordCount; }
  // Whole bytes written since Open: the current position in the file.
  uint32_t GetFilePosition() const { return m_buffer.GetWritten(); }

 private:
  bool PutText(const std::string& text);
  bool PutDictionary(bool usedOnly);

  std::list<STagDefinition> m_definitions;  // latest defined first
  CNibbleBuffer m_buffer;
  CDataSink* m_pSink = nullptr;
  uint32_t m_nRecordCount = 0;
  uint32_t m_nDictionaryOffsetField = 0;
  bool m_bFinalised = false;
};

}  // namespace CPassFile

// A growable file image (each production file is made in one before it goes to the card).
class CDeferredFileDataSink : public CPassFile::CDataSink {
 public:
  int Write(const void* data, int count) override;
  // Only to a position inside the data (never at its end).
  bool Seek(int position) override;
  int GetSize() const override { return static_cast<int>(m_vecData.size()); }
  bool CanSeek() const override { return true; }

  // Size and position 0; the storage is kept for the next file.
  void Clear() {
    m_vecData.clear();
    m_nPosition = 0;
  }
  const std::vector<uint8_t>& GetData() const { return m_vecData; }

 private:
  std::vector<uint8_t> m_vecData;
  size_t m_nPosition = 0;
};
